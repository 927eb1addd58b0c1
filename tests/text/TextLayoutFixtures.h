// Test helpers for text layout: a rasteriser with fixed metrics, a text renderer over it, and
// the text of each laid-out line.
#pragma once

#include "GRAPHICS/CSurface.h"
#include "GRAPHICS/CTweenRegistry.h"
#include "TEXT/CTextRenderer.h"
#include "TEXT/IGlyphRasterizer.h"
#include "graphics/MemoryFile.h"

#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

namespace velmora::test {

// Every glyph is a solid cell as high as the font size: ASCII half as wide, everything else
// as wide as the size. Spaces have no ink (the glyph renderer gives them the average width,
// size / 2, or twice that for the wide space); U+25A0 (■) has no glyph at all.
class CFixedRasterizer final : public IGlyphRasterizer {
public:
    bool createFont(const GlyphFontRequest& request, GlyphFontMetrics& metrics) override;
    void deleteFont() override {}
    bool getGlyph(char32_t character, GlyphBitmap& bitmap, std::vector<uint8_t>& buffer) override;

private:
    int32_t m_size = 0;
};

// A renderer with default properties, sprites from plain layers, over the fixed rasteriser.
class TextLayoutTest : public ::testing::Test {
protected:
    void SetUp() override;
    void TearDown() override;
    std::shared_ptr<CTextRenderer> Make(EncodingKind encoding);

    // The characters of `text` in `encoding`, one string each, in order: what the character
    // indices of a page laid out from `text` alone refer to.
    static std::vector<std::string> Characters(const std::string& text, EncodingKind encoding);
    // Each line's body characters, joined.
    static std::vector<std::string> LineTexts(const CTextRenderer& renderer, const std::vector<std::string>& chars);
    // Runs the update pass, which lays out and computes every world matrix.
    static void Update(CTextRenderer& renderer);
    // Where a character's own origin lands on screen.
    static void WorldOrigin(const CTextRenderer::COneLine::COneBlock::COneChar& c, float& x, float& y);

    CTweenRegistry tweens;  // the text's tweens; outlives every renderer of a test
    CMemoryFileFactory files;
    std::shared_ptr<CGraphicLoaders> loaders = std::make_shared<CGraphicLoaders>(files);
    std::shared_ptr<CTextRenderer> renderer;
};

}  // namespace velmora::test
