// Test helpers for text.
#include "TextFixtures.h"

#include "GRAPHICS/CSurface.h"
#include "GRAPHICS/PNG/CPng.h"
#include "TEXT/CRenderedFontFile.h"

#include <cstring>

namespace velmora::test {

// Answers font and glyph requests from values a test has set, and builds and reads the byte images
// that tests compare. The rasteriser's bool results mean failure when true, and a glyph without
// ink also returns true although its advance is filled in. SolidGlyph makes entries for the
// rasteriser's glyph map, with tight rows that getGlyph later pads. BuildRft lays byte strings out
// behind an index, and the PNG helpers write pixels to a surface and share one encoder.
bool CFakeRasterizer::createFont(const GlyphFontRequest& request, GlyphFontMetrics& out)
{
    lastRequest = request;
    out = failFont ? GlyphFontMetrics() : metrics;
    return failFont;
}

bool CFakeRasterizer::getGlyph(char32_t character, GlyphBitmap& bitmap, std::vector<uint8_t>& buffer)
{
    // Recorded before the lookup, so that requests for unknown characters show up too.
    asked.push_back(character);
    auto found = glyphs.find(character);
    if (found == glyphs.end())
        return true;
    const Glyph& glyph = found->second;
    if (glyph.bitmap.blackBoxWidth == 0 || glyph.bitmap.blackBoxHeight == 0) {
        // Clears whatever the caller's bitmap held, so that no old box size survives beside the
        // new advance; the buffer is left as it was.
        bitmap = GlyphBitmap();  // a glyph without ink, as a space: only its advance
        bitmap.cellIncrement = glyph.bitmap.cellIncrement;
        return true;
    }
    bitmap = glyph.bitmap;
    // Rows are padded to a multiple of four bytes: a box 5 wide gets a pitch of 8. The buffer is
    // zeroed first, so the 3 spare bytes are 0.
    bitmap.pitch = (bitmap.blackBoxWidth + 3) & ~3;
    buffer.assign(size_t(bitmap.pitch) * size_t(bitmap.blackBoxHeight), 0);
    // Source rows are tight and target rows padded, hence the copy row by row. The levels must
    // hold at least width * height bytes.
    for (int32_t y = 0; y < bitmap.blackBoxHeight; ++y)
        std::memcpy(&buffer[size_t(y) * size_t(bitmap.pitch)], &glyph.levels[size_t(y) * size_t(bitmap.blackBoxWidth)],
                    size_t(bitmap.blackBoxWidth));
    return false;
}

CFakeRasterizer::Glyph SolidGlyph(int32_t width, int32_t height, int32_t originX, int32_t originY,
                                  int32_t cellIncrement, uint8_t level)
{
    CFakeRasterizer::Glyph glyph;
    glyph.bitmap.blackBoxWidth = width;
    glyph.bitmap.blackBoxHeight = height;
    glyph.bitmap.originX = originX;
    glyph.bitmap.originY = originY;
    glyph.bitmap.cellIncrement = cellIncrement;
    glyph.levels.assign(size_t(width) * size_t(height), level);
    return glyph;
}

namespace {

// Writes the low byte first and overwrites in place, so the string must already reach four bytes
// past `at`.
void PutU32(std::string& out, size_t at, uint32_t value)
{
    for (int i = 0; i < 4; ++i)
        out[at + i] = static_cast<char>(value >> (8 * i) & 0xFF);
}

std::string EncodePng(ISurface& surface)
{
    CPng png;
    std::string out;
    png.saveSimple(surface, out, 1);
    return out;
}

}  // namespace

std::string BuildRft(const std::string& magic, int32_t layout, const std::map<uint16_t, std::string>& entries,
                     uint32_t indexSlots)
{
    const uint32_t slots = indexSlots ? indexSlots : CRenderedFontFile::SlotCount(layout);
    std::string out = magic;
    // Makes room for the index behind a four-byte magic. Slots that get no entry stay at offset 0
    // and length 0.
    out.resize(4 + size_t(8) * slots, '\0');
    for (const auto& [code, bytes] : entries) {
        uint32_t slot = 0;
        // An entry whose code has no slot, or whose slot lies past a shortened index, is left out
        // together with its bytes.
        if (CRenderedFontFile::SlotOf(layout, code, slot) || slot >= slots)
            continue;
        // The offset counts from the start of the file and has to be taken before the bytes are
        // appended. With two slots the index ends at 4 + 16 = 20, which is the first entry's
        // offset.
        PutU32(out, 4 + size_t(8) * slot, static_cast<uint32_t>(out.size()));
        PutU32(out, 8 + size_t(8) * slot, static_cast<uint32_t>(bytes.size()));
        out += bytes;
    }
    return out;
}

std::string GreyPng(int32_t width, int32_t height, const std::vector<uint8_t>& values)
{
    CSurface surface;
    surface.create(width, height, ISurface::PIXEL_GRAY8);
    // Copied by row through getRow, because a surface's rows need not lie tightly behind one
    // another.
    for (int32_t y = 0; y < height; ++y)
        std::memcpy(surface.getRow(y), &values[size_t(y) * size_t(width)], size_t(width));
    return EncodePng(surface);
}

std::string ArgbPng(int32_t width, int32_t height, const std::vector<uint32_t>& pixels)
{
    CSurface surface;
    surface.create(width, height, ISurface::PIXEL_ARGB32);
    for (int32_t y = 0; y < height; ++y)
        std::memcpy(surface.getRow(y), &pixels[size_t(y) * size_t(width)], size_t(width) * 4);  // little-endian words
    return EncodePng(surface);
}

// Coordinates count from the glyph's clip rectangle, not from the surface, and are not checked.
// The four bytes are joined lowest first, so the result does not depend on the machine's byte
// order.
uint32_t GlyphPixel(const CFontRenderer::CClippedSurface& glyph, int32_t x, int32_t y)
{
    const CRect& rect = glyph.getRect();
    const uint8_t* p = glyph.getSurface()->getRow(rect.getTop() + y) + 4 * (rect.getLeft() + x);
    return uint32_t(p[0]) | uint32_t(p[1]) << 8 | uint32_t(p[2]) << 16 | uint32_t(p[3]) << 24;
}

// Pixel (x, y) ends up at index y * width + x; an empty rectangle gives an empty list.
std::vector<uint32_t> GlyphPixels(const CFontRenderer::CClippedSurface& glyph)
{
    std::vector<uint32_t> out;
    for (int32_t y = 0; y < glyph.getRect().getHeight(); ++y) {
        for (int32_t x = 0; x < glyph.getRect().getWidth(); ++x)
            out.push_back(GlyphPixel(glyph, x, y));
    }
    return out;
}

}  // namespace velmora::test
