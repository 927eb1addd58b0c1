// Packing script blocks into an arena and reading them back.
#include "SCRIPT/CScriptFile.h"

#include <cstring>
#include <limits>

namespace velmora {

namespace {

// The first page starts this small and doubles up to a whole page, so that the many small files
// of a game (macros, menus) do not each hold a page.
constexpr size_t kFirstPageBytes = 4096;

// Each byte carries seven bits, so 127 takes one byte and 128 takes two. Add sizes a record with
// this before writing it, so the result must match what PutVarint writes.
size_t VarintSize(uint64_t value)
{
    size_t n = 1;
    while (value >= 0x80) {
        value >>= 7;
        ++n;
    }
    return n;
}

// Low seven bits go first, and a set high bit says another byte follows: 300 is written as AC 02.
char* PutVarint(char* out, uint64_t value)
{
    while (value >= 0x80) {
        *out++ = static_cast<char>(value | 0x80);
        value >>= 7;
    }
    *out++ = static_cast<char>(value);
    return out;
}

// Records are written by this class only, so their varints are well formed.
uint64_t GetVarint(const char*& in)
{
    uint64_t value = 0;
    for (unsigned shift = 0;; shift += 7) {
        const auto byte = static_cast<unsigned char>(*in++);
        value |= static_cast<uint64_t>(byte & 0x7F) << shift;
        if (byte < 0x80)
            return value;
    }
}

// The view points into the arena, nothing is copied, and `in` ends up just past the text, ready
// for the next field.
std::string_view GetString(const char*& in)
{
    const auto size = static_cast<size_t>(GetVarint(in));
    std::string_view text(in, size);
    in += size;
    return text;
}

char* PutString(char* out, std::string_view text)
{
    out = PutVarint(out, text.size());
    // An empty view may hold a null pointer, which memcpy must not be given even for zero bytes.
    if (!text.empty())
        std::memcpy(out, text.data(), text.size());
    return out + text.size();
}

uint64_t Head(int32_t type, int32_t line)
{
    return (uint64_t(static_cast<uint32_t>(line)) << 2) | (static_cast<uint32_t>(type) & 3u);
}

}  // namespace

char* CScriptFile::Allocate(size_t bytes)
{
    m_allocations.push_back(AllocateLarge(bytes));
    return m_allocations.back().get();
}

// Leaves m_end at the record's start, perhaps moved to a new page; Add advances it past the record
// once written.
char* CScriptFile::Room(size_t bytes)
{
    const size_t page = static_cast<size_t>(m_end >> kPageBits);
    const size_t used = static_cast<size_t>(m_end & (kPageSize - 1));
    // The first page, still small: grown in place (its records keep their offsets).
    if (page == 0 && !m_pages.empty() && used + bytes > m_firstPageBytes && used + bytes <= kPageSize) {
        // With 4000 bytes used and 1000 wanted, 4096 doubles to 8192. Doubling from 4096 lands
        // exactly on the page size, so it never overshoots.
        size_t grown = m_firstPageBytes;
        while (grown < used + bytes)
            grown *= 2;
        char* bigger = Allocate(grown);
        // Offsets stay valid but addresses do not: a view taken from the first page earlier must
        // not be used after this.
        std::memcpy(bigger, m_pages[0], used);
        m_pages[0] = bigger;
        m_allocations.front() = std::move(m_allocations.back());
        m_allocations.pop_back();
        m_pageBytes += grown - m_firstPageBytes;
        m_firstPageBytes = grown;
    }
    if (page < m_pages.size() && used + bytes <= (page == 0 ? m_firstPageBytes : kPageSize))
        return m_pages[page] + used;

    // A new page (or run of pages) from the next page boundary.
    const uint64_t start = page < m_pages.size() ? (uint64_t(page) + 1) << kPageBits : m_end;
    // Rounded up, so a record one byte over a page takes two adjoining pages and can be read
    // straight through.
    const size_t pages = (bytes + kPageSize - 1) / kPageSize;
    // Index entries are 32-bit offsets. The check precedes any allocation, so a refused record
    // leaves the pages and m_end untouched.
    if (start + pages * kPageSize > std::numeric_limits<uint32_t>::max())
        return nullptr;
    const bool first = start == 0;
    const size_t size = first && bytes <= kFirstPageBytes ? kFirstPageBytes : pages * kPageSize;
    char* base = Allocate(size);
    for (size_t n = 0; n < pages; ++n)
        m_pages.push_back(base + n * kPageSize);
    m_pageBytes += size;
    if (first)
        m_firstPageBytes = size;
    m_end = start;
    return base;
}

bool CScriptFile::Add(int32_t type, int32_t line, std::string_view text, const AttributeViews& attributes)
{
    size_t bytes = VarintSize(Head(type, line)) + VarintSize(text.size()) + text.size() +
                   VarintSize(attributes.size());
    for (const auto& [name, value] : attributes)
        bytes += VarintSize(name.size()) + name.size() + VarintSize(value.size()) + value.size();
    if (m_index.size() >= std::numeric_limits<uint32_t>::max())
        return true;
    char* out = Room(bytes);
    if (!out)
        return true;
    // m_end is read only after Room, which may have moved it to a page boundary.
    m_index.push_back(static_cast<uint32_t>(m_end));
    out = PutVarint(out, Head(type, line));
    out = PutString(out, text);
    out = PutVarint(out, attributes.size());
    for (const auto& [name, value] : attributes) {
        out = PutString(out, name);
        out = PutString(out, value);
    }
    m_end += bytes;
    return false;
}

bool CScriptFile::Add(const CScriptBlock& block)
{
    AttributeViews attributes;
    attributes.reserve(block.attributes.size());
    for (const auto& [name, value] : block.attributes)
        attributes.emplace_back(name, value);
    return Add(block.type, block.line, block.text, attributes);
}

// Appends the new record, then points entry i at it and drops the extra entry, so the block count
// stays the same. When the arena is full, block i keeps its old content.
void CScriptFile::Replace(size_t i, const CScriptBlock& block)
{
    if (Add(block))
        return;
    m_index[i] = m_index.back();
    m_index.pop_back();
}

int32_t CScriptFile::Type(size_t i) const
{
    const char* in = At(m_index[i]);
    return static_cast<int32_t>(GetVarint(in) & 3u);
}

int32_t CScriptFile::Line(size_t i) const
{
    const char* in = At(m_index[i]);
    return static_cast<int32_t>(GetVarint(in) >> 2);
}

std::string_view CScriptFile::Text(size_t i) const
{
    const char* in = At(m_index[i]);
    GetVarint(in);
    return GetString(in);
}

// Fields have no fixed positions, so the head, the text and each earlier pair are decoded to reach
// a name.
std::string_view CScriptFile::Attribute(size_t i, std::string_view name, bool* found) const
{
    const char* in = At(m_index[i]);
    GetVarint(in);
    GetString(in);
    for (uint64_t n = GetVarint(in); n > 0; --n) {
        std::string_view key = GetString(in);
        std::string_view value = GetString(in);
        if (key == name) {
            if (found)
                *found = true;
            return value;
        }
    }
    if (found)
        *found = false;
    return {};
}

// The head holds line and type together, so the type is left out too. Comparing bytes works
// because attributes are stored in name order and equal values encode alike.
std::string_view CScriptFile::Content(size_t i) const
{
    const char* in = At(m_index[i]);
    GetVarint(in);
    const char* start = in;
    GetString(in);
    for (uint64_t n = GetVarint(in); n > 0; --n) {
        GetString(in);
        GetString(in);
    }
    return std::string_view(start, static_cast<size_t>(in - start));
}

CScriptBlock CScriptFile::Block(size_t i) const
{
    const char* in = At(m_index[i]);
    const uint64_t head = GetVarint(in);
    CScriptBlock block(static_cast<int32_t>(head & 3u), static_cast<int32_t>(head >> 2), std::string(GetString(in)));
    // Must follow the read of the text above, since each read moves `in` to the next field.
    const auto count = static_cast<size_t>(GetVarint(in));
    block.attributes.reserve(count);
    for (size_t n = 0; n < count; ++n) {
        std::string_view key = GetString(in);
        std::string_view value = GetString(in);
        // Stored in name order without repeats: each goes at the end.
        block.attributes.try_emplace(block.attributes.end(), std::string(key), value);
    }
    return block;
}

}  // namespace velmora
