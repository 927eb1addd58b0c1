// .mja files for the tests: solid-colour JPEG frames, optionally each with a grey mask.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

namespace velmora::test {

// A width x height JPEG of one colour (0xRRGGBB), or a grey one when `grey`.
std::string SolidJpeg(int width, int height, uint32_t rgb, bool grey = false);

// Block contents as written: each frame's image, then its mask when `masks`.
struct MjaFrame {
    std::string image;
    std::string mask;
};
// "MJA", the flags byte, the rate, then every frame's blocks (length-prefixed).
std::string WriteMja(uint8_t flags, uint32_t rate, const std::vector<MjaFrame>& frames);

// The colours the tests animate: red, green, blue.
constexpr uint32_t kMjaColours[3] = {0xFF0000u, 0x00FF00u, 0x0000FFu};
// Three frames red, green, blue of side x side; with masks the mask levels are 255, 128, 64.
std::string RgbMja(uint32_t rate, bool masks, int side = 16);

}  // namespace velmora::test
