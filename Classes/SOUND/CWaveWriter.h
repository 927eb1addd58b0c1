// Writes 16-bit PCM to a RIFF WAVE file (the captured mix of a headless run).
#pragma once

#include <cstdint>
#include <cstdio>
#include <string>

namespace velmora {

class CWaveWriter final {
public:
    ~CWaveWriter() { Close(); }

    // Returns true on failure.
    bool Open(const std::string& path, uint32_t rate, uint16_t channels);
    // `frames` sample frames of interleaved samples.
    void Write(const int16_t* samples, uint32_t frames);
    // Floats in [-1, 1], rounded and clamped.
    void WriteFloat(const float* samples, uint32_t frames);
    // Completes the header's sizes and closes the file.
    void Close();
    bool IsOpen() const { return m_file != nullptr; }

private:
    std::FILE* m_file = nullptr;
    uint16_t m_channels = 0;
    uint32_t m_dataBytes = 0;
};

}  // namespace velmora
