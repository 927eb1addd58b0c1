// Sound fixtures made by the tests: PCM tones, RIFF WAVE files chunk by chunk, Ogg Vorbis files.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

namespace velmora::test {

// Interleaved 16-bit little-endian PCM: a sine of `frequency` Hz on every channel.
std::string Tone(double frequency, double seconds, uint32_t rate = 44100, uint16_t channels = 1,
                 double amplitude = 0.5);
// Bytes that differ at every position (a ramp), for exact comparisons.
std::string Ramp(size_t bytes, uint8_t seed = 0);

// A chunk: id, little-endian size, body, and the pad byte after an odd body.
std::string Chunk(const std::string& id, const std::string& body);
// The 16-byte "fmt " chunk; block align and byte rate are derived unless given.
std::string FormatChunk(uint16_t tag, uint16_t channels, uint32_t rate, uint16_t bits, int32_t blockAlign = -1,
                        int64_t bytesPerSecond = -1);
// "RIFF", size, "WAVE" and the chunks.
std::string Riff(const std::string& chunks);
// A plain PCM WAVE file.
std::string Wave(const std::string& pcm, uint16_t channels = 1, uint32_t rate = 44100, uint16_t bits = 16);

// Encodes 16-bit PCM with libvorbisenc (quality 0.4).
std::string EncodeVorbis(const std::string& pcm, uint16_t channels = 1, uint32_t rate = 44100);

// 16-bit samples of a PCM byte string.
std::vector<int16_t> Samples(const std::string& pcm);

}  // namespace velmora::test
