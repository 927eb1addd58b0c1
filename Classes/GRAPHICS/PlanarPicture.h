// A picture in separate luma and chroma planes, as movie decoders give it, for a back end that
// converts to RGB while it draws.
#pragma once

#include <cstdint>

namespace velmora {

// 8-bit Y, U and V planes; the chroma planes are the luma size shifted right by the chroma
// shifts, rounded up. The picture is letter-boxed into an output of outWidth x outHeight at
// `box` (left, top, width, height); the rest of the output is black. Null planes: all black.
struct PlanarPicture {
    const uint8_t* planes[3] = {nullptr, nullptr, nullptr};
    int32_t pitches[3] = {0, 0, 0};
    int32_t width = 0, height = 0;
    int32_t chromaShiftX = 1, chromaShiftY = 1;
    bool bt709 = false;     // else BT.601
    bool fullRange = false; // else 16-235 luma, 16-240 chroma
    int32_t outWidth = 0, outHeight = 0;
    int32_t box[4] = {0, 0, 0, 0};
    // Changes whenever the planes hold another picture: a back end uploads them only then.
    uint64_t serial = 0;
};

}  // namespace velmora
