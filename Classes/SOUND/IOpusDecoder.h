// An Ogg Opus stream as the engine reads it. The decoder lives in a module loaded the first
// time an Opus file is opened.
#pragma once

#include <cstddef>
#include <cstdint>
#include <memory>
#include <string>

namespace velmora {

// Decodes from memory the caller owns and keeps unchanged while the stream is open. Output is
// always at 48 kHz (Opus's own rate; the output device resamples as it needs).
class IOpusDecoder {
public:
    static constexpr uint32_t kSampleRate = 48000;

    virtual ~IOpusDecoder() = default;
    // Opens the stream in data[0, size). Returns true on failure (not Ogg Opus, damaged
    // headers, no known length).
    virtual bool Open(const uint8_t* data, size_t size) = 0;
    // 1 or 2: a stream of more channels, or a chain whose links differ, is mixed to stereo.
    virtual uint32_t GetChannels() const = 0;
    // Samples per channel of the whole stream.
    virtual int64_t GetLength() const = 0;
    // Up to `frames` frames of interleaved 16-bit samples into `out`: the frames decoded, 0 at
    // the end, -1 on damage the decoder cannot pass.
    virtual int32_t Read(int16_t* out, int32_t frames) = 0;
    // To the frame `frame` (0 is the first). Returns true on failure.
    virtual bool Seek(int64_t frame) = 0;
};

// The module's entry: a new decoder into `out`.
using OpusDecoderFactory = void(std::unique_ptr<IOpusDecoder>* out);
constexpr const char* kOpusDecoderFactory = "VelmoraCreateOpusDecoder";

// A new decoder, loading the module the first time. Null when the module cannot be loaded;
// `failure` then says why, the first time only (see CModule::TakeFailure).
std::unique_ptr<IOpusDecoder> CreateOpusDecoder(std::string& failure);

}  // namespace velmora
