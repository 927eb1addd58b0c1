// Writes 16-bit PCM to a RIFF WAVE file (the captured mix of a headless run).
#include "SOUND/CWaveWriter.h"

#include <cmath>
#include <vector>

namespace velmora {

namespace {

// Writes a 44-byte header with provisional sizes, then the samples, low byte first whatever the
// host's byte order. Write counts the bytes, WriteFloat converts and passes through Write, and
// Close puts the final sizes into the header, so the header is right only after Close.
void PutLe(std::FILE* file, uint32_t value, int bytes)
{
    for (int i = 0; i < bytes; ++i)
        std::fputc(static_cast<int>((value >> (8 * i)) & 0xFF), file);
}

}  // namespace

bool CWaveWriter::Open(const std::string& path, uint32_t rate, uint16_t channels)
{
    Close();
    m_file = std::fopen(path.c_str(), "wb");
    if (!m_file)
        return true;
    m_channels = channels;
    m_dataBytes = 0;
    std::fwrite("RIFF", 1, 4, m_file);
    // The RIFF size leaves out the file's first 8 bytes: 44 - 8 = 36 with no data yet.
    PutLe(m_file, 36, 4);  // completed by Close
    std::fwrite("WAVEfmt ", 1, 8, m_file);
    PutLe(m_file, 16, 4);
    PutLe(m_file, 1, 2);
    PutLe(m_file, channels, 2);
    PutLe(m_file, rate, 4);
    PutLe(m_file, rate * channels * 2, 4);
    PutLe(m_file, channels * 2u, 2);
    PutLe(m_file, 16, 2);
    std::fwrite("data", 1, 4, m_file);
    PutLe(m_file, 0, 4);
    return false;
}

void CWaveWriter::Write(const int16_t* samples, uint32_t frames)
{
    if (!m_file)
        return;
    const uint32_t count = frames * m_channels;
    for (uint32_t i = 0; i < count; ++i)
        PutLe(m_file, static_cast<uint16_t>(samples[i]), 2);
    m_dataBytes += count * 2;
}

void CWaveWriter::WriteFloat(const float* samples, uint32_t frames)
{
    std::vector<int16_t> pcm(size_t(frames) * m_channels);
    for (size_t i = 0; i < pcm.size(); ++i) {
        // 1.0 becomes 32767 and -1.0 becomes -32767. The clamp comes before the cast, because
        // converting an out-of-range float to int16_t is undefined.
        const float v = std::round(samples[i] * 32767.0f);
        pcm[i] = static_cast<int16_t>(v > 32767.0f ? 32767.0f : v < -32768.0f ? -32768.0f : v);
    }
    Write(pcm.data(), frames);
}

void CWaveWriter::Close()
{
    if (!m_file)
        return;
    // Offset 4 is the RIFF size, offset 40 the data size.
    std::fseek(m_file, 4, SEEK_SET);
    PutLe(m_file, 36 + m_dataBytes, 4);
    std::fseek(m_file, 40, SEEK_SET);
    PutLe(m_file, m_dataBytes, 4);
    std::fclose(m_file);
    m_file = nullptr;
}

}  // namespace velmora
