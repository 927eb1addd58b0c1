// Test helpers for text layout.
#include "TextLayoutFixtures.h"

#include "BASE/Encoding.h"
#include "GRAPHICS/CLayer.h"
#include "GRAPHICS/CTweenRegistry.h"

namespace velmora::test {

// Supplies glyphs whose sizes follow from the font size alone, so that layout tests can work out
// positions by hand. createFont stores the size that getGlyph builds its boxes from and so has to
// run first. Every renderer from Make registers its tweens in the fixture's one registry. The
// static helpers turn a laid-out page back into text and screen positions.
bool CFixedRasterizer::createFont(const GlyphFontRequest& request, GlyphFontMetrics& metrics)
{
    m_size = request.size;
    metrics = GlyphFontMetrics();
    metrics.averageWidth = m_size / 2;
    metrics.ascent = m_size;
    return false;
}

bool CFixedRasterizer::getGlyph(char32_t character, GlyphBitmap& bitmap, std::vector<uint8_t>& buffer)
{
    // Reports no glyph and leaves the caller's bitmap and buffer untouched.
    if (character == U' ' || character == 0x3000 || character == 0x25A0)
        return true;
    bitmap = GlyphBitmap();
    bitmap.blackBoxWidth = character < 0x80 ? m_size / 2 : m_size;
    bitmap.blackBoxHeight = m_size;
    bitmap.originY = m_size;  // the ascent: the box fills the cell from its top
    bitmap.cellIncrement = bitmap.blackBoxWidth;
    bitmap.pitch = (bitmap.blackBoxWidth + 3) & ~3;
    buffer.assign(size_t(bitmap.pitch) * size_t(bitmap.blackBoxHeight), 64);
    return false;
}

void TextLayoutTest::SetUp()
{
    // Released before the renderer is made, so that tables left by earlier tests cannot affect it.
    CFontRenderer::releaseSharedTables();
    renderer = Make(kEncodingShiftJis);
}

void TextLayoutTest::TearDown()
{
    // The renderer goes first, while the registry that holds its tweens still exists.
    renderer.reset();
    tweens.Clear();
    CFontRenderer::releaseSharedTables();
}

std::shared_ptr<CTextRenderer> TextLayoutTest::Make(EncodingKind encoding)
{
    auto glyphs = std::make_shared<CFontRenderer>(std::make_shared<CSurfaceFactory>(), loaders, files,
                                                  std::make_shared<CFixedRasterizer>());
    auto text = std::make_shared<CTextRenderer>(tweens, glyphs, MakeLayerSpriteFactory(std::make_shared<CLayerFactory>()));
    text->setEncoding(encoding);
    return text;
}

std::vector<std::string> TextLayoutTest::Characters(const std::string& text, EncodingKind encoding)
{
    std::vector<std::string> out;
    for (size_t pos = 0; pos < text.size();) {
        // The text's size is passed as the limit, so a character cut off at the end stays within
        // the string.
        const size_t length = CharacterLength(text.data(), pos, text.size(), encoding);
        out.push_back(text.substr(pos, length));
        pos += length;
    }
    return out;
}

std::vector<std::string> TextLayoutTest::LineTexts(const CTextRenderer& renderer, const std::vector<std::string>& chars)
{
    std::vector<std::string> lines;
    for (const auto& line : renderer.getLines()) {
        std::string text;
        // Ruby is skipped. An index outside the list, negative ones included since the cast makes
        // them huge, shows as "?" in place of a bad read.
        for (const auto& block : line->blocks())
            for (const auto& c : block->body())
                text += size_t(c->index()) < chars.size() ? chars[size_t(c->index())] : "?";
        lines.push_back(text);
    }
    if (lines.size() > 1 && lines.back().empty())
        lines.pop_back();  // the line that would receive the next block
    return lines;
}

void TextLayoutTest::Update(CTextRenderer& renderer) { renderer.update(CMatrix2D(), 255.0f); }

// Reads the matrix from the last update pass, so Update has to run first.
void TextLayoutTest::WorldOrigin(const CTextRenderer::COneLine::COneBlock::COneChar& c, float& x, float& y)
{
    c.getWorldMatrix().transformPoint(0.0f, 0.0f, x, y);
}

}  // namespace velmora::test
