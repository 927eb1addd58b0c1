// RIFF WAVE decoding: uncompressed 8- and 16-bit PCM, streamed from its file.
#include "SOUND/CWave.h"

#include "FILE/CFile.h"

#include <algorithm>
#include <cstring>

namespace velmora {

namespace {

// Reads a WAVE file by walking its chunks, and streams the samples straight from the file. Open
// checks the header and the format, then notes where the data starts and how long it is; Read and
// Rewind work from those and from m_bytesRead, which must stay in step with the file position. The
// helpers and Open return true on failure.
uint32_t Le32(const uint8_t* p) { return p[0] | (p[1] << 8) | (p[2] << 16) | (uint32_t(p[3]) << 24); }
uint16_t Le16(const uint8_t* p) { return static_cast<uint16_t>(p[0] | (p[1] << 8)); }

// A short read counts as a failure.
bool ReadExact(CFile& file, void* buffer, uint32_t size) { return file.Read(buffer, size) != size; }

}  // namespace

// Searches forward from the current position and stops at the start of the matching body, with its
// length in size.
bool CWave::FindChunk(const char* id, uint32_t& size)
{
    // A chunk is a 4-byte id, a 4-byte size and its body, padded to an even length.
    for (;;) {
        uint8_t header[8];
        if (ReadExact(*m_file, header, 8))
            return true;
        size = Le32(header + 4);
        if (std::memcmp(header, id, 4) == 0)
            return false;
        // A 7-byte body at offset 20 puts the next chunk at 28. The sum is made in 64 bits and
        // checked against the file size before it is narrowed for Seek.
        const int64_t next = int64_t(m_file->Tell()) + size + (size & 1);
        if (next > m_file->GetSize() || m_file->Seek(static_cast<int32_t>(next), 0) != 0)
            return true;
    }
}

bool CWave::Open(std::shared_ptr<CFile> file)
{
    // Cleared first, so after a failed Open Read returns 0 and Rewind does nothing.
    m_open = false;
    if (!file || file->Seek(0, 0) != 0)
        return true;
    m_file = std::move(file);
    uint8_t riff[12];
    if (ReadExact(*m_file, riff, 12) || std::memcmp(riff, "RIFF", 4) != 0 || std::memcmp(riff + 8, "WAVE", 4) != 0)
        return true;

    uint32_t size = 0;
    if (FindChunk("fmt ", size) || size < 16)
        return true;
    // Taken before the format is read, since reading moves the position. A longer format chunk,
    // say 18 bytes, is then skipped whole.
    const int64_t formatEnd = int64_t(m_file->Tell()) + size + (size & 1);
    uint8_t format[16];
    if (ReadExact(*m_file, format, 16))
        return true;
    const uint16_t tag = Le16(format);
    const uint16_t channels = Le16(format + 2);
    const uint32_t rate = Le32(format + 4);
    const uint32_t bytesPerSecond = Le32(format + 8);
    const uint16_t blockAlign = Le16(format + 12);
    const uint16_t bits = Le16(format + 14);
    // Only PCM whose fields agree gets through: 16-bit stereo at 44100 must state 176400 bytes per
    // second and a block of 4.
    if (tag != 1 || (channels != 1 && channels != 2) || (bits != 8 && bits != 16) || rate == 0 ||
        uint64_t(channels) * rate * (bits / 8) != bytesPerSecond || blockAlign != channels * (bits / 8))
        return true;
    if (formatEnd > m_file->GetSize() || m_file->Seek(static_cast<int32_t>(formatEnd), 0) != 0)
        return true;

    // Other chunks between format and data are passed over; data placed before the format is not
    // found.
    if (FindChunk("data", size))
        return true;
    m_dataStart = static_cast<uint32_t>(m_file->Tell());
    const uint32_t available = static_cast<uint32_t>(m_file->GetSize()) - m_dataStart;
    // A cut-off file may promise more data than it holds, so the smaller count is used.
    m_dataSize = std::min(size, available);
    // With a block of 4, 1003 bytes become 1000.
    m_dataSize -= m_dataSize % blockAlign;  // whole sample frames only
    m_sampleRate = rate;
    m_channels = channels;
    m_bitsPerSample = bits;
    m_bytesRead = 0;
    m_open = true;
    return false;
}

int32_t CWave::Read(void* buffer, uint32_t bytes)
{
    if (!m_open)
        return 0;
    uint8_t* out = static_cast<uint8_t*>(buffer);
    uint32_t total = 0;
    while (total < bytes) {
        const uint32_t want = std::min(bytes - total, m_dataSize - m_bytesRead);
        const uint32_t got = want ? m_file->Read(out + total, want) : 0;
        total += got;
        m_bytesRead += got;
        // Without this, a read that gives nothing would repeat forever.
        if (got < want)
            m_dataSize = m_bytesRead;  // the file shrank under us: this is the end
        if (m_bytesRead < m_dataSize)
            continue;
        // The end of this file's data: an intro goes on with its loop part of the same layout.
        if (!ContinueIntoLoopPart(m_file, [this] {
                // Count and position both go to the end of the data, so a further Read wants 0
                // bytes from this file.
                m_bytesRead = m_dataSize;
                m_file->Seek(static_cast<int32_t>(m_dataStart + m_dataSize), 0);
            }))
            break;
    }
    return static_cast<int32_t>(total);
}

void CWave::Rewind()
{
    if (!m_open)
        return;
    m_file->Seek(static_cast<int32_t>(m_dataStart), 0);
    // Reset together with the seek, or Read would still take the data as used up.
    m_bytesRead = 0;
}

}  // namespace velmora
