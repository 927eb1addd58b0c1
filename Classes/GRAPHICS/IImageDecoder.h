// A picture format decoded by a module of its own (WebP, AVIF), loaded the first time a file of
// that format is decoded; the engine side is CModuleImageLoader.
#pragma once

#include <cstddef>
#include <cstdint>
#include <memory>
#include <string>

namespace velmora {

// Decodes from memory the caller owns and keeps unchanged from Open to Decode. The engine checks
// the size Open reports against its limits before it allocates the pixels Decode fills.
class IImageDecoder {
public:
    struct Header {
        int64_t width = 0;
        int64_t height = 0;
        bool alpha = false;  // the picture has an alpha channel (an animation's canvas always has)
    };

    virtual ~IImageDecoder() = default;
    // Reads the picture's header from data[0, size). Returns true on failure.
    virtual bool Open(const uint8_t* data, size_t size, Header& header) = 0;
    // Decodes the opened picture (an animation's first frame) into rows of 4 bytes a pixel,
    // B, G, R, A (A 255 where the picture has no alpha), `pitch` bytes apart, and forgets it;
    // with null `pixels` it only forgets it. Returns true on failure.
    virtual bool Decode(uint8_t* pixels, int64_t pitch) = 0;
    // Why the last Open or Decode failed.
    virtual std::string GetLastError() const = 0;
};

// A module's entry: a new decoder into `out`.
using ImageDecoderFactory = void(std::unique_ptr<IImageDecoder>* out);

}  // namespace velmora
