// A growable in-memory byte stream: written in chunks, read back as one flat block.
#pragma once

#include <cstdint>
#include <memory>
#include <string>
#include <vector>

namespace velmora {

class CBinaryStream {
public:
    // A block of bytes, either owned (freed with the block) or a view of bytes someone else keeps.
    class CMemoryInfo {
    public:
        CMemoryInfo() = default;
        // `size` owned bytes, zero-filled.
        explicit CMemoryInfo(uint32_t size);
        // A view of the caller's bytes; they must outlive the block.
        CMemoryInfo(const void* data, uint32_t size);
        // A view of another block's bytes.
        static CMemoryInfo ViewOf(const CMemoryInfo& other) { return CMemoryInfo(other.m_data, other.m_size); }
        CMemoryInfo(CMemoryInfo&& other) noexcept;
        CMemoryInfo& operator=(CMemoryInfo&& other) noexcept;
        virtual ~CMemoryInfo();

        uint32_t GetSize() const { return m_size; }
        const uint8_t* GetData() const { return m_data; }
        uint8_t* GetData() { return m_data; }
        bool IsOwned() const { return m_owned; }
        uint32_t GetCapacity() const { return m_capacity; }
        std::string ToString() const { return std::string(reinterpret_cast<const char*>(m_data), m_size); }
        // Shortens the block to its first `size` bytes; the allocation stays as it is.
        void Trim(uint32_t size) { m_size = size < m_size ? size : m_size; }
        // Gives an owned block back the full size it was allocated with.
        void Untrim() { m_size = m_owned ? m_capacity : m_size; }

    private:
        uint32_t m_size = 0;
        uint8_t* m_data = nullptr;
        bool m_owned = false;
        std::unique_ptr<uint8_t[]> m_storage;  // set exactly when m_owned
        uint32_t m_capacity = 0;  // bytes allocated for an owned block
    };

    CBinaryStream();
    CBinaryStream(const CBinaryStream&) = delete;
    CBinaryStream& operator=(const CBinaryStream&) = delete;
    virtual ~CBinaryStream();

    // Appends n bytes. With `ownChunk` they go into a chunk of exactly n bytes; otherwise they
    // fill the last chunk and spill into new chunks of max(rest, 256) bytes.
    void Write(const void* bytes, uint32_t n, bool ownChunk = false);
    // Copies n bytes from the flat block at the position and advances. When fewer than n bytes
    // remain (or nothing is flat), copies nothing, keeps the position and returns 0; else n.
    uint32_t Read(void* destination, uint32_t n);
    // Like Read without the copy: the address of the next n flat bytes (valid while the flat
    // block lives), or nullptr when fewer than n remain.
    const uint8_t* Take(uint32_t n)
    {
        if (GetRemaining() < n)
            return nullptr;
        const uint8_t* p = m_flat->GetData() + m_position;
        m_position += n;
        return p;
    }
    // Flat bytes after the position (0 when the position lies past the end).
    uint32_t GetRemaining() const
    {
        uint32_t size = m_flat->GetSize();
        return m_position < size ? size - m_position : 0;
    }

    // While writing, the number of bytes written; while reading, the offset in the flat block.
    uint32_t GetPosition() const { return m_position; }
    void SetPosition(uint32_t offset) { m_position = offset; }

    // The flat block: every byte written, in order (empty when nothing was written). The chunks
    // stay; the block is rebuilt on every call.
    const CMemoryInfo& Flatten();
    // Moves all of other's chunks after this stream's chunks (or before them, keeping their
    // order), adds their size to the position and resets other.
    void Append(CBinaryStream& other, bool atFront = false);
    // Puts a chunk of n bytes in front of all chunks (position += n) and returns its bytes for
    // the caller to fill.
    uint8_t* PrependChunk(uint32_t n);
    // Resets, then reads from the caller's bytes without copying them (keep them alive).
    void Attach(const void* bytes, uint32_t n);
    // Frees every chunk and the flat block; position, fill and room become 0.
    void Reset();
    // Like Reset, but keeps the first chunk's memory for the next writes: a stream that writes
    // many small documents one after the other allocates once.
    void Rewind();
    // Writes every byte written into this stream so far into `destination`.
    void CopyInto(CBinaryStream& destination) const;

    const std::vector<CMemoryInfo>& GetChunks() const { return m_chunks; }

private:
    // Ends the last chunk at its fill so that a chunk placed after it follows its bytes.
    void CloseLastChunk();

    std::vector<CMemoryInfo> m_chunks;  // written in order; owned
    std::unique_ptr<CMemoryInfo> m_flat;  // never null: an empty block at first
    uint32_t m_position = 0;
    uint32_t m_fill = 0;  // bytes used in the last chunk
    uint32_t m_room = 0;  // bytes still free in the last chunk
};

}  // namespace velmora
