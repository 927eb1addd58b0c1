// Test helpers for text: a scripted rasteriser, .rft files built in memory, and pixel reads of
// glyph images.
#pragma once

#include "TEXT/CFontRenderer.h"
#include "TEXT/IGlyphRasterizer.h"

#include <cstdint>
#include <map>
#include <string>
#include <vector>

namespace velmora::test {

// Hands out made-up glyphs by character and records what it was asked.
class CFakeRasterizer final : public IGlyphRasterizer {
public:
    struct Glyph {
        GlyphBitmap bitmap;          // pitch is filled in
        std::vector<uint8_t> levels;  // blackBoxWidth x blackBoxHeight, 0..64, tight rows
    };

    bool createFont(const GlyphFontRequest& request, GlyphFontMetrics& out) override;
    void deleteFont() override {}
    bool getGlyph(char32_t character, GlyphBitmap& bitmap, std::vector<uint8_t>& buffer) override;

    GlyphFontMetrics metrics;
    std::map<char32_t, Glyph> glyphs;
    bool failFont = false;
    GlyphFontRequest lastRequest;
    std::vector<char32_t> asked;  // every character getGlyph was called with
};

// A solid black box of `level` coverage.
CFakeRasterizer::Glyph SolidGlyph(int32_t width, int32_t height, int32_t originX, int32_t originY,
                                  int32_t cellIncrement, uint8_t level = 64);

// An .rft file: `magic`, an index for `layout` (only its first `indexSlots` slots when that is
// not 0), then each entry by glyph code (code 0: the "rft3" header text).
std::string BuildRft(const std::string& magic, int32_t layout, const std::map<uint16_t, std::string>& entries,
                     uint32_t indexSlots = 0);

// PNG images: 8-bit grey, and 32-bit with alpha from 0xAARRGGBB words.
std::string GreyPng(int32_t width, int32_t height, const std::vector<uint8_t>& values);
std::string ArgbPng(int32_t width, int32_t height, const std::vector<uint32_t>& pixels);

// The 0xAARRGGBB word at (x, y) of a glyph image, and all of them row by row.
uint32_t GlyphPixel(const CFontRenderer::CClippedSurface& glyph, int32_t x, int32_t y);
std::vector<uint32_t> GlyphPixels(const CFontRenderer::CClippedSurface& glyph);

// The word of a colour 0xRRGGBB with alpha.
constexpr uint32_t Argb(uint32_t rgb, uint32_t alpha) { return alpha << 24 | (rgb & 0xFFFFFF); }

}  // namespace velmora::test
