// Ogg Vorbis decoding: the compressed file held in memory, decoded on demand to 16-bit PCM.
#pragma once

#include "SOUND/ISound.h"

#include <memory>
#include <string>

namespace velmora {

class CVorbis final : public ISound {
public:
    // The compressed file and the decoder's read position in it.
    struct Memory {
        std::string bytes;
        size_t cursor = 0;
    };

    CVorbis();
    ~CVorbis() override;

    // Fails on anything vorbisfile cannot open, more than two channels, or a stream whose
    // length is unknown.
    bool Open(std::shared_ptr<CFile> file) override;
    // 16-bit signed little-endian samples. A hole in the data (a lost page) is skipped; any
    // other decoding error ends the data, as does a chained stream whose format changes.
    int32_t Read(void* buffer, uint32_t bytes) override;
    void Rewind() override;
    uint32_t GetSampleRate() const override { return m_sampleRate; }
    uint32_t GetBitsPerSample() const override { return 16; }
    uint32_t GetChannels() const override { return m_channels; }
    uint32_t GetDataSize() const override { return m_dataSize; }

private:
    struct Decoder;
    bool OpenDecoder();
    void Close();

    std::shared_ptr<CFile> m_file;
    Memory m_memory;
    uint32_t m_sampleRate = 0;
    uint32_t m_channels = 0;
    uint32_t m_dataSize = 0;
    std::unique_ptr<Decoder> m_decoder;  // null when nothing is open
};

}  // namespace velmora
