// The parsed form of one script file: every block packed into one arena, read back on demand.
#pragma once

#include <cstddef>
#include <cstdint>
#include <iterator>
#include <memory>
#include <string_view>
#include <utility>
#include <vector>

#include "BASE/LargeBuffer.h"
#include "SCRIPT/CScriptBlock.h"

namespace velmora {

// A large scenario has hundreds of thousands of blocks and is kept for the whole game, so a block
// costs an index entry and its bytes, not separate strings and maps. A block is a record in the
// arena: varint (line << 2 | type), varint text length, the text, varint attribute count, then
// per attribute varint name length, name, varint value length, value (in name order). The arena
// is allocated in pages that never move, so growing it copies nothing.
//
// The interpreter takes blocks as CScriptBlock copies (Block); scans that only look at types and
// names read them in place (Type, Line, Text, Attribute).
class CScriptFile final {
public:
    CScriptFile() = default;
    CScriptFile(CScriptFile&&) noexcept = default;
    CScriptFile& operator=(CScriptFile&&) noexcept = default;
    CScriptFile(const CScriptFile&) = delete;
    CScriptFile& operator=(const CScriptFile&) = delete;

    size_t size() const { return m_index.size(); }
    bool empty() const { return m_index.empty(); }

    int32_t Type(size_t i) const;
    int32_t Line(size_t i) const;
    std::string_view Text(size_t i) const;
    // The value of attribute `name` of block i; `found` (when given) tells an empty value from
    // a missing one.
    std::string_view Attribute(size_t i, std::string_view name, bool* found = nullptr) const;
    // A copy of block i.
    CScriptBlock Block(size_t i) const;
    // Block i's text and attributes as stored, without its line: equal for blocks that say the
    // same wherever they stand.
    std::string_view Content(size_t i) const;

    // Appending. `attributes` must be sorted by name without repeats. Returns true when the
    // arena is full (4 GiB) and the block was not added.
    bool Add(int32_t type, int32_t line, std::string_view text, const AttributeViews& attributes = {});
    bool Add(const CScriptBlock& block);
    // Block i becomes `block` (its old bytes stay unused in the arena).
    void Replace(size_t i, const CScriptBlock& block);
    // Room in the index for `blocks` more blocks.
    void Reserve(size_t blocks) { m_index.reserve(m_index.size() + blocks); }
    // Gives back the index's unused room once the file is complete.
    void Shrink() { m_index.shrink_to_fit(); }

    // Bytes held: the arena's pages and the index.
    size_t MemoryUsed() const { return m_pageBytes + m_index.capacity() * sizeof(uint32_t); }

    // Blocks as copies, front to back: `for (const CScriptBlock& block : file)`.
    class const_iterator {
    public:
        using iterator_category = std::input_iterator_tag;
        using value_type = CScriptBlock;
        using difference_type = std::ptrdiff_t;
        using pointer = void;
        using reference = CScriptBlock;

        const_iterator(const CScriptFile& file, size_t i) : m_file(&file), m_i(i) {}
        CScriptBlock operator*() const { return m_file->Block(m_i); }
        const_iterator& operator++()
        {
            ++m_i;
            return *this;
        }
        bool operator==(const const_iterator& other) const { return m_i == other.m_i; }
        bool operator!=(const const_iterator& other) const { return m_i != other.m_i; }

    private:
        const CScriptFile* m_file;
        size_t m_i;
    };
    const_iterator begin() const { return const_iterator(*this, 0); }
    const_iterator end() const { return const_iterator(*this, size()); }
    std::vector<CScriptBlock> ToVector() const { return std::vector<CScriptBlock>(begin(), end()); }

private:
    static constexpr unsigned kPageBits = 21;  // a huge page (kHugePageSize)
    static constexpr size_t kPageSize = size_t(1) << kPageBits;
    static_assert(kPageSize == kHugePageSize);

    std::vector<uint32_t> m_index;  // arena offset of each block's record
    // Page n of the arena's address space starts at m_pages[n]. A record larger than a page gets
    // an allocation of whole pages, each entered here.
    std::vector<char*> m_pages;
    std::vector<LargeBuffer> m_allocations;
    size_t m_pageBytes = 0;       // all allocations
    size_t m_firstPageBytes = 0;  // the first page's, which grows up to a whole page
    uint64_t m_end = 0;  // arena offset where the next record goes

    const char* At(uint32_t offset) const
    {
        return m_pages[offset >> kPageBits] + (offset & (kPageSize - 1));
    }
    // Room for a record of `bytes` at m_end, in one piece; null when the arena is full.
    char* Room(size_t bytes);
    char* Allocate(size_t bytes);
};

}  // namespace velmora
