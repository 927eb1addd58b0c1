// In-memory files behind the engine's file interface, for decoder tests, the fuzzer and benchmarks.
#pragma once

#include "FILE/CFile.h"

#include <algorithm>
#include <cstring>
#include <map>
#include <memory>
#include <string>
#include <vector>

namespace velmora::test {

// A shared table of named byte strings; every open is logged so tests can check lookup order.
struct MemoryFiles {
    std::map<std::string, std::string> files;
    std::vector<std::string> opened;  // every name Open was asked for, found or not
};

class CMemoryFile final : public CFile {
public:
    explicit CMemoryFile(std::shared_ptr<MemoryFiles> table) : m_table(std::move(table)) {}

    // The copy shares the table. With copyState it also reads the same bytes from the same
    // position, and then moves on independently; without it the copy starts closed.
    std::unique_ptr<CFile> Clone(bool copyState) const override
    {
        auto copy = std::make_unique<CMemoryFile>(m_table);
        if (copyState) {
            copy->m_data = m_data;
            copy->m_position = m_position;
            copy->m_name = m_name;
        }
        return copy;
    }
    // Returns true on failure. The previous file is closed first, so a failed Open leaves nothing
    // open, and the name is logged before the lookup so that misses are recorded too.
    bool Open(const std::string& name) override
    {
        Close();
        m_table->opened.push_back(name);
        auto found = m_table->files.find(name);
        if (found == m_table->files.end())
            return true;
        m_data = &found->second;
        m_name = name;
        return false;
    }
    uint32_t Read(void* buffer, uint32_t count) override
    {
        if (!m_data)
            return 0;
        // The position never passes the size, so the subtraction cannot wrap; at the end of the
        // data the count is 0.
        const size_t n = std::min<size_t>(count, m_data->size() - m_position);
        std::memcpy(buffer, m_data->data() + m_position, n);
        m_position += n;
        return static_cast<uint32_t>(n);
    }
    int Seek(int32_t offset, int origin) override
    {
        if (!m_data || origin < 0 || origin > 2)
            return -1;
        // Origins 0, 1 and 2 are start, current position and end. The sum is made in 64 bits so
        // that it cannot overflow.
        const int64_t base = origin == 0 ? 0 : origin == 1 ? int64_t(m_position) : int64_t(m_data->size());
        const int64_t target = base + offset;
        if (target < 0)
            return -1;
        // A target past the end stops at the end: with 100 bytes, moving 20 on from 90 gives 100.
        // A negative target has already failed without moving the position.
        m_position = static_cast<size_t>(std::min<int64_t>(target, int64_t(m_data->size())));
        return 0;
    }
    int32_t Tell() override { return m_data ? int32_t(m_position) : -1; }
    int32_t GetSize() override { return m_data ? int32_t(m_data->size()) : -1; }
    int Close() override
    {
        const bool wasOpen = m_data != nullptr;
        m_data = nullptr;
        m_position = 0;
        m_name.clear();
        return wasOpen ? 0 : -1;
    }

private:
    std::shared_ptr<MemoryFiles> m_table;
    // Points into the table and is null while closed. std::map keeps entries in place when others
    // are added, but an entry must not be removed or replaced while a file is open on it.
    const std::string* m_data = nullptr;
    size_t m_position = 0;
};

class CMemoryFileFactory final : public CFileFactory {
public:
    CMemoryFileFactory() : m_table(std::make_shared<MemoryFiles>()) {}
    // Files made here share one table, so a later Add is visible to files that already exist.
    std::unique_ptr<CFile> Create() const override { return std::make_unique<CMemoryFile>(m_table); }

    void Add(const std::string& name, const std::string& bytes) { m_table->files[name] = bytes; }
    void Remove(const std::string& name) { m_table->files.erase(name); }
    std::vector<std::string>& Opened() { return m_table->opened; }

private:
    std::shared_ptr<MemoryFiles> m_table;
};

}  // namespace velmora::test
