// Image decoders: the interface, and the size limits every decoder checks before allocating.
#pragma once

#include "GRAPHICS/ISurface.h"

#include <cstdint>
#include <string>
#include <vector>

namespace velmora {

class CFile;

class IGraphicLoader {
public:
    virtual ~IGraphicLoader() = default;
    // The file extensions this decoder claims, without the dot, case as listed.
    virtual void getExtensions(std::vector<std::string>& out) const = 0;
    // Decodes the open file from its start into `surface` (which it creates). Returns true on
    // failure; the surface's contents are then undefined.
    virtual bool load(ISurface* surface, CFile& file) = 0;
};

// Limits on what an image header may claim before any pixel memory is allocated, so that a
// tiny or corrupt file cannot make the engine allocate gigabytes:
// - each side 1..kMaxImageSide pixels and at most kMaxImagePixels in all (256 MiB at 32 bits);
// - no more pixels than the compressed size can hold: `bytesPerPixel * pixels` (PNG: the raw
//   scanlines) at most `maxRatio` times the file size. Zlib cannot exceed 1032:1; for
//   Huffman-coded JPEG the decoder picks a bound well above what real encoders reach.
constexpr int64_t kMaxImageSide = 65535;
constexpr int64_t kMaxImagePixels = int64_t(1) << 26;

// True when the claimed image is acceptable. `compressedBytes` < 0 (size unknown) skips the
// ratio test.
bool ImageSizeIsPlausible(int64_t width, int64_t height, int64_t rawBytes, int64_t compressedBytes,
                          int64_t maxRatio);

}  // namespace velmora
