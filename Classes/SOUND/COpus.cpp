// Ogg Opus decoding: the compressed file held in memory, decoded on demand to 16-bit PCM at 48 kHz.
#include "SOUND/COpus.h"

#include "FILE/CFile.h"
#include "FILE/MediaFormats.h"
#include "SOUND/IOpusDecoder.h"

#include <algorithm>
#include <cstdint>

namespace velmora {

COpus::COpus(std::shared_ptr<const FormatNotice> notice) : m_notice(std::move(notice)) {}

COpus::~COpus() = default;

void COpus::Close()
{
    m_decoder.reset();
    m_bytes.clear();
    m_bytes.shrink_to_fit();
}

uint32_t COpus::GetSampleRate() const { return IOpusDecoder::kSampleRate; }

bool COpus::Open(std::shared_ptr<CFile> file)
{
    Close();
    // Other files never load the module.
    if (!file || SniffMediaFile(*file) != MediaFormat::kOggOpus || ReadAll(*file, m_bytes))
        return true;
    std::string failure;
    std::unique_ptr<IOpusDecoder> decoder = CreateOpusDecoder(failure);
    if (!failure.empty() && m_notice && *m_notice)
        (*m_notice)(failure + "; Opus sounds are not played");
    if (!decoder || decoder->Open(reinterpret_cast<const uint8_t*>(m_bytes.data()), m_bytes.size())) {
        Close();
        return true;
    }
    const int64_t bytes = decoder->GetLength() * decoder->GetChannels() * 2;
    if (bytes > INT32_MAX) {
        Close();
        return true;
    }
    m_channels = decoder->GetChannels();
    m_dataSize = static_cast<uint32_t>(bytes);
    m_decoder = std::move(decoder);
    m_file = std::move(file);
    return false;
}

int32_t COpus::Read(void* buffer, uint32_t bytes)
{
    if (!m_decoder)
        return -1;
    int16_t* out = static_cast<int16_t*>(buffer);
    const uint32_t frameBytes = m_channels * 2;
    uint32_t total = 0;
    while (bytes - total >= frameBytes) {
        const uint32_t frames = std::min<uint32_t>((bytes - total) / frameBytes, 1 << 18);
        const int32_t got = m_decoder->Read(out + total / 2, static_cast<int32_t>(frames));
        if (got > 0) {
            total += static_cast<uint32_t>(got) * frameBytes;
            continue;
        }
        // The end (or damage, which ends the data too): an intro goes on with its loop part.
        if (!ContinueIntoLoopPart(m_file, [this] { m_decoder->Seek(m_decoder->GetLength()); }))
            break;
    }
    return static_cast<int32_t>(total);
}

// Opened afresh rather than seeked: a seek decodes its pre-roll into a decoder state that
// differs slightly from a fresh one, and a looping track should repeat exactly.
void COpus::Rewind()
{
    if (m_decoder && m_decoder->Open(reinterpret_cast<const uint8_t*>(m_bytes.data()), m_bytes.size()))
        m_decoder.reset();
}

}  // namespace velmora
