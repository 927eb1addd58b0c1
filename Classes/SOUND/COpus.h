// Ogg Opus decoding: the compressed file held in memory, decoded on demand to 16-bit PCM at 48 kHz.
#pragma once

#include "FILE/MediaFormats.h"
#include "SOUND/ISound.h"

#include <memory>
#include <string>

namespace velmora {

class IOpusDecoder;

class COpus final : public ISound {
public:
    explicit COpus(std::shared_ptr<const FormatNotice> notice = nullptr);
    ~COpus() override;

    // Fails on anything that is not Ogg Opus (told by its first page, before the decoder
    // module is loaded), on damaged headers, and on a stream too long for the data size.
    bool Open(std::shared_ptr<CFile> file) override;
    // Whole frames only: the players ask for multiples of the block align.
    int32_t Read(void* buffer, uint32_t bytes) override;
    void Rewind() override;
    uint32_t GetSampleRate() const override;
    uint32_t GetBitsPerSample() const override { return 16; }
    uint32_t GetChannels() const override { return m_channels; }
    uint32_t GetDataSize() const override { return m_dataSize; }

private:
    void Close();

    std::shared_ptr<const FormatNotice> m_notice;
    std::shared_ptr<CFile> m_file;
    std::string m_bytes;
    uint32_t m_channels = 0;
    uint32_t m_dataSize = 0;
    std::unique_ptr<IOpusDecoder> m_decoder;  // null when nothing is open
};

}  // namespace velmora
