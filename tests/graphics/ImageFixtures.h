// Test images written with libpng and libjpeg themselves, and byte-level patches of them.
#pragma once

#include "GRAPHICS/CSurface.h"

#include <cstdint>
#include <map>
#include <string>
#include <vector>

namespace velmora::test {

// A surface that counts its allocations, to prove that refused headers never reach `create`.
class SpySurface final : public CSurface {
public:
    int creates = 0;
    bool create(int32_t width, int32_t height, int32_t format, int32_t flags) override
    {
        ++creates;
        return CSurface::create(width, height, format, flags);
    }
};

// A PNG in any colour type and depth libpng writes. `rows` holds the packed scanlines in the
// PNG's own layout (RGB order, big-endian 16-bit samples), back to back; `palette` is RGB
// triples for colour type 3.
struct PngImage {
    int width = 0;
    int height = 0;
    int colorType = 0;
    int bitDepth = 8;
    bool interlaced = false;
    std::vector<uint8_t> rows;
    std::vector<uint8_t> palette;
    std::vector<uint8_t> paletteAlpha;  // tRNS alphas of the first palette entries
    std::map<std::string, std::string> text;
    int level = 6;
};
std::string WritePng(const PngImage& image);
// Bytes per packed scanline of `image`.
size_t PngRowBytes(const PngImage& image);

// A JPEG from interleaved samples: 1 component (grey), 3 (RGB) or 4 (CMYK).
struct JpegImage {
    int width = 0;
    int height = 0;
    int components = 3;
    std::vector<uint8_t> pixels;
    int quality = 90;
    bool progressive = false;
    bool arithmetic = false;
};
std::string WriteJpeg(const JpegImage& image);

// Decodes with plain libjpeg at the engine's speed settings into tightly packed rows of
// `components` bytes (3: RGB order). Empty on failure.
std::vector<uint8_t> DecodeJpegPlain(const std::string& jpeg, int& width, int& height, int& components);

// Overwrites the big-endian word at `offset` of a PNG and fixes the CRC of the chunk that
// starts at `chunkStart` (the chunk's length field).
void PatchPngWord(std::string& png, size_t chunkStart, size_t offset, uint32_t value);
// Sets the height and width fields of the first SOF marker of a JPEG.
void PatchJpegSize(std::string& jpeg, uint16_t width, uint16_t height);

// An 8-bit PNG of noise (colour type 0, 2 or 6) and a colour JPEG of noise, for tests that
// need some valid file of a given size.
std::string NoisePng(int width, int height, int colorType = 6, uint32_t seed = 0);
std::string NoiseJpeg(int width, int height, bool progressive = false);

// A deterministic pseudo-random byte pattern (so compressed images are not trivially small).
uint8_t Noise(uint32_t x, uint32_t y, uint32_t c);

}  // namespace velmora::test
