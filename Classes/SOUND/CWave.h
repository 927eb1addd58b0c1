// RIFF WAVE decoding: uncompressed 8- and 16-bit PCM, streamed from its file.
#pragma once

#include "SOUND/ISound.h"

namespace velmora {

class CWave final : public ISound {
public:
    // Chunks are walked by their sizes (plus RIFF's pad byte after an odd one) until "fmt " and
    // then "data". Anything but PCM with 1 or 2 channels of 8 or 16 bits, whose block align and
    // byte rate agree, fails. A data size past the end of the file (streamed recordings write
    // 0xFFFFFFFF) is cut to what the file holds.
    bool Open(std::shared_ptr<CFile> file) override;
    int32_t Read(void* buffer, uint32_t bytes) override;
    void Rewind() override;
    uint32_t GetSampleRate() const override { return m_sampleRate; }
    uint32_t GetBitsPerSample() const override { return m_bitsPerSample; }
    uint32_t GetChannels() const override { return m_channels; }
    uint32_t GetDataSize() const override { return m_dataSize; }

private:
    // Positions the file after the header of chunk `id`; its size in `size`. True on failure.
    bool FindChunk(const char* id, uint32_t& size);

    std::shared_ptr<CFile> m_file;
    bool m_open = false;
    uint32_t m_sampleRate = 0;
    uint16_t m_bitsPerSample = 0;
    uint16_t m_channels = 0;
    uint32_t m_dataSize = 0;
    uint32_t m_dataStart = 0;
    uint32_t m_bytesRead = 0;
};

}  // namespace velmora
