// A growable in-memory byte stream: written in chunks, read back as one flat block.
#include "FILE/CBinaryStream.h"

#include <algorithm>
#include <cstring>
#include <iterator>

namespace velmora {

namespace {
// Smallest chunk a plain write allocates, so that small values share chunks.
constexpr uint32_t kChunkSize = 256;
}  // namespace

// Collects writes in a list of chunks, which Flatten joins into the one block that Read and Take
// walk. m_position serves both phases and Flatten leaves it alone, so a caller that has written
// must set it back before reading. m_fill and m_room describe the last chunk only; a chunk that
// gets a successor must already be full or trimmed to its used bytes. Attach bypasses the chunks
// and reads the caller's memory in place.
CBinaryStream::CMemoryInfo::CMemoryInfo(uint32_t size)
    : m_size(size), m_owned(true), m_storage(std::make_unique<uint8_t[]>(size)), m_capacity(size)
{
    m_data = m_storage.get();
}

// m_storage stays empty, so destroying a view frees nothing; the const_cast only lets views and
// owned blocks share one pointer type.
CBinaryStream::CMemoryInfo::CMemoryInfo(const void* data, uint32_t size)
    : m_size(size), m_data(const_cast<uint8_t*>(static_cast<const uint8_t*>(data)))
{
}

CBinaryStream::CMemoryInfo::CMemoryInfo(CMemoryInfo&& other) noexcept
    : m_size(other.m_size), m_data(other.m_data), m_owned(other.m_owned), m_storage(std::move(other.m_storage)),
      m_capacity(other.m_capacity)
{
    // Moving m_storage leaves the plain members as they were, so they are cleared by hand;
    // otherwise `other` would still point at bytes it no longer owns.
    other.m_capacity = 0;
    other.m_size = 0;
    other.m_data = nullptr;
    other.m_owned = false;
}

CBinaryStream::CMemoryInfo& CBinaryStream::CMemoryInfo::operator=(CMemoryInfo&& other) noexcept
{
    // A self-move would otherwise end by clearing the block's own fields.
    if (this != &other) {
        m_size = other.m_size;
        m_data = other.m_data;
        m_owned = other.m_owned;
        m_storage = std::move(other.m_storage);
        m_capacity = other.m_capacity;
        other.m_capacity = 0;
        other.m_size = 0;
        other.m_data = nullptr;
        other.m_owned = false;
    }
    return *this;
}

CBinaryStream::CMemoryInfo::~CMemoryInfo() = default;

CBinaryStream::CBinaryStream() : m_flat(std::make_unique<CMemoryInfo>()) {}

CBinaryStream::~CBinaryStream() = default;

void CBinaryStream::Write(const void* bytes, uint32_t n, bool ownChunk)
{
    if (n == 0)
        return;
    const uint8_t* source = static_cast<const uint8_t*>(bytes);
    if (ownChunk) {
        // The chunk is full from the start: later writes begin a new chunk after it.
        CloseLastChunk();
        m_chunks.emplace_back(n);
        std::memcpy(m_chunks.back().GetData(), source, n);
        m_fill = n;
        m_position += n;
        return;
    }
    while (n > 0) {
        if (m_room == 0) {
            // With 100 bytes of room, a write of 300 puts 100 in the last chunk, then takes a
            // chunk of max(200, 256) = 256, leaving fill 200 and room 56.
            uint32_t size = std::max(n, kChunkSize);
            m_chunks.emplace_back(size);
            m_fill = 0;
            m_room = size;
        }
        uint32_t part = std::min(n, m_room);
        std::memcpy(m_chunks.back().GetData() + m_fill, source, part);
        m_fill += part;
        m_room -= part;
        m_position += part;
        source += part;
        n -= part;
    }
}

uint32_t CBinaryStream::Read(void* destination, uint32_t n)
{
    if (n == 0)
        return 0;
    const uint8_t* p = Take(n);
    if (!p)
        return 0;
    std::memcpy(destination, p, n);
    return n;
}

void CBinaryStream::CloseLastChunk()
{
    if (!m_chunks.empty())
        m_chunks.back().Trim(m_fill);
    // With no room left, the next plain write starts a new chunk, even if the trimmed one has
    // spare capacity.
    m_room = 0;
}

const CBinaryStream::CMemoryInfo& CBinaryStream::Flatten()
{
    CloseLastChunk();
    uint64_t total = 0;
    for (const CMemoryInfo& chunk : m_chunks)
        total += chunk.GetSize();
    // The joined block is built aside and then replaces the old one, so pointers from an earlier
    // Take or Flatten end here.
    CMemoryInfo flat(static_cast<uint32_t>(total));
    uint8_t* out = flat.GetData();
    for (const CMemoryInfo& chunk : m_chunks) {
        if (chunk.GetSize() > 0)
            std::memcpy(out, chunk.GetData(), chunk.GetSize());
        out += chunk.GetSize();
    }
    *m_flat = std::move(flat);
    return *m_flat;
}

void CBinaryStream::Append(CBinaryStream& other, bool atFront)
{
    // Appending a stream to itself would end in the Reset below and lose everything.
    if (&other == this)
        return;
    other.CloseLastChunk();
    // Sizes are added up before the move, because moved-from chunks report size 0.
    uint32_t added = 0;
    for (const CMemoryInfo& chunk : other.m_chunks)
        added += chunk.GetSize();
    if (!other.m_chunks.empty()) {
        auto first = std::make_move_iterator(other.m_chunks.begin());
        auto last = std::make_move_iterator(other.m_chunks.end());
        if (atFront) {
            // Chunks put before existing ones leave the last chunk, and so its fill and room,
            // unchanged. Only in an empty stream does one of them become the last.
            bool wasEmpty = m_chunks.empty();
            m_chunks.insert(m_chunks.begin(), first, last);
            if (wasEmpty)
                m_fill = m_chunks.back().GetSize();  // room stays 0
        } else {
            CloseLastChunk();
            m_chunks.insert(m_chunks.end(), first, last);
            m_fill = m_chunks.back().GetSize();
        }
        m_position += added;
    }
    other.Reset();
}

uint8_t* CBinaryStream::PrependChunk(uint32_t n)
{
    bool wasEmpty = m_chunks.empty();
    m_chunks.emplace(m_chunks.begin(), n);
    if (wasEmpty) {
        m_fill = n;
        m_room = 0;
    }
    m_position += n;
    // The chunk's bytes are a separate allocation, so this pointer stays good when the vector
    // later moves its chunks.
    return m_chunks.front().GetData();
}

void CBinaryStream::Attach(const void* bytes, uint32_t n)
{
    Reset();
    *m_flat = CMemoryInfo(bytes, n);
}

void CBinaryStream::Reset()
{
    m_chunks.clear();
    *m_flat = CMemoryInfo();
    m_position = 0;
    m_fill = 0;
    m_room = 0;
}

void CBinaryStream::Rewind()
{
    // Only a small first chunk is worth keeping.
    if (m_chunks.empty() || !m_chunks.front().IsOwned() || m_chunks.front().GetCapacity() > 4 * kChunkSize) {
        Reset();
        return;
    }
    m_chunks.erase(m_chunks.begin() + 1, m_chunks.end());
    // The kept chunk may have been trimmed, say from 256 to 10 bytes. Its full size must be back
    // before m_room is taken from it below.
    m_chunks.front().Untrim();
    *m_flat = CMemoryInfo();
    m_position = 0;
    m_fill = 0;
    m_room = m_chunks.front().GetSize();
}

void CBinaryStream::CopyInto(CBinaryStream& destination) const
{
    for (size_t i = 0; i < m_chunks.size(); ++i) {
        const CMemoryInfo& chunk = m_chunks[i];
        // The last chunk may still be untrimmed, and a const method can't close it, so its used
        // length comes from m_fill.
        uint32_t used = i + 1 == m_chunks.size() ? m_fill : chunk.GetSize();
        destination.Write(chunk.GetData(), used);
    }
}

}  // namespace velmora
