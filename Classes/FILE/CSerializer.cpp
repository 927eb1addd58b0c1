// The field-id keyed binary encoding of archive indexes, save files and online saves.
#include "FILE/CSerializer.h"

#include <algorithm>

namespace velmora {

namespace {

// Nested documents up to this size are copied into their parent rather than moved in chunks.
constexpr uint32_t kCopyLimit = 4096;

void StoreU32(uint8_t* p, uint32_t value)
{
    p[0] = uint8_t(value);
    p[1] = uint8_t(value >> 8);
    p[2] = uint8_t(value >> 16);
    p[3] = uint8_t(value >> 24);
}

uint32_t LoadU32(const uint8_t* p)
{
    return uint32_t(p[0]) | uint32_t(p[1]) << 8 | uint32_t(p[2]) << 16 | uint32_t(p[3]) << 24;
}

template <typename Table>
auto LowerBound(Table& table, uint32_t id)
{
    return std::lower_bound(table.begin(), table.end(), id,
                            [](const std::pair<uint32_t, uint32_t>& entry, uint32_t key) { return entry.first < key; });
}

std::vector<std::shared_ptr<ISerializerExtension>>& Extensions()
{
    static std::vector<std::shared_ptr<ISerializerExtension>> list;
    return list;
}

}  // namespace

const std::vector<std::shared_ptr<ISerializerExtension>>& GetSerializerExtensions()
{
    return Extensions();
}

void AddSerializerExtension(std::shared_ptr<ISerializerExtension> extension)
{
    if (extension)
        Extensions().push_back(std::move(extension));
}

void RemoveSerializerExtension(const std::shared_ptr<ISerializerExtension>& extension)
{
    auto& list = Extensions();
    list.erase(std::remove(list.begin(), list.end(), extension), list.end());
}

CSerializer::CSerializer(bool keyed) : m_keyed(keyed) {}

CSerializer::~CSerializer() = default;

const uint32_t* CSerializer::FindField(uint32_t id) const
{
    auto it = LowerBound(m_table, id);
    return it != m_table.end() && it->first == id ? &it->second : nullptr;
}

void CSerializer::MarkField(uint32_t id)
{
    if (!m_keyed || id == 0)
        return;
    uint32_t position = m_stream.GetPosition();
    if (m_table.empty() || m_table.back().first < id) {  // fields usually come in id order
        m_table.emplace_back(id, position);
        return;
    }
    auto it = LowerBound(m_table, id);
    if (it->first == id)
        it->second = position;  // a repeated id points at its last value
    else
        m_table.emplace(it, id, position);
}

CSerializer& CSerializer::BeginNested()
{
    if (!m_child)
        m_child = std::make_unique<CSerializer>(true);
    // The child writes one nested value after another: keep its memory between them.
    m_child->m_stream.Rewind();
    m_child->m_table.clear();
    m_child->m_finished = false;
    return *m_child;
}

void CSerializer::EndNested()
{
    CSerializer& child = *m_child;
    if (child.m_finished || child.m_stream.GetPosition() > kCopyLimit) {
        WriteU32(child.PlaceTable());
        m_stream.Append(child.m_stream);
        return;
    }
    // A small document is copied: the same bytes as placing its table in front and moving
    // its chunks over, without a chunk allocation per nested value.
    uint32_t count = static_cast<uint32_t>(child.m_table.size());
    uint32_t header = 4 + 8 * count;
    WriteU32(header + child.m_stream.GetPosition());
    WriteU32(count);
    for (const auto& entry : child.m_table) {
        uint8_t pair[8];
        StoreU32(pair, entry.first);
        StoreU32(pair + 4, entry.second + header);
        m_stream.Write(pair, 8);
    }
    child.m_stream.CopyInto(m_stream);
}

CSerializer* CSerializer::BeginReadNested(uint32_t& length)
{
    length = 0;
    if (ReadU32(length))
        return nullptr;
    const uint8_t* body = m_stream.Take(length);
    if (!body)
        return nullptr;
    if (!m_child)
        m_child = std::make_unique<CSerializer>(true);
    // The child reads the nested document where it lies; the attached bytes outlive it.
    m_child->Attach(body, length);
    return m_child.get();
}

uint32_t CSerializer::PlaceTable()
{
    if (m_keyed && !m_finished) {
        // Offsets were taken while writing the body; the table goes in front of it.
        uint32_t header = 4 + 8 * static_cast<uint32_t>(m_table.size());
        uint8_t* out = m_stream.PrependChunk(header);
        StoreU32(out, static_cast<uint32_t>(m_table.size()));
        out += 4;
        for (auto& entry : m_table) {
            entry.second += header;
            StoreU32(out, entry.first);
            StoreU32(out + 4, entry.second);
            out += 8;
        }
    }
    m_finished = true;
    return m_stream.GetPosition();
}

const CBinaryStream::CMemoryInfo& CSerializer::Finish()
{
    PlaceTable();
    return m_stream.Flatten();
}

void CSerializer::Clear()
{
    m_stream.Reset();
    m_table.clear();
    m_finished = false;
}

bool CSerializer::Attach(const void* bytes, uint32_t size)
{
    Clear();
    m_finished = true;
    m_stream.Attach(bytes, size);
    if (!m_keyed)
        return false;
    uint32_t count;
    if (ReadU32(count))
        return true;
    uint32_t fitting = std::min(count, m_stream.GetRemaining() / 8);
    const uint8_t* p = m_stream.Take(fitting * 8);
    m_table.resize(fitting);
    bool ascending = true;
    for (uint32_t i = 0; i < fitting; ++i, p += 8) {
        m_table[i] = {LoadU32(p), LoadU32(p + 4)};
        if (i > 0 && m_table[i - 1].first >= m_table[i].first)
            ascending = false;
    }
    if (!ascending) {
        // A writer keeps ids unique and ascending; for any other table the last entry of an id wins.
        std::stable_sort(m_table.begin(), m_table.end(),
                         [](const auto& a, const auto& b) { return a.first < b.first; });
        auto out = m_table.begin();
        for (auto it = m_table.begin(); it != m_table.end(); ++it) {
            if (it + 1 != m_table.end() && (it + 1)->first == it->first)
                continue;
            *out++ = *it;
        }
        m_table.erase(out, m_table.end());
    }
    return fitting < count;
}

}  // namespace velmora
