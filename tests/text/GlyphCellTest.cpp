// Glyph cell painting: body, shadow and outline placement and blending, bands, clipping.
#include "TEXT/GlyphCell.h"

#include "GRAPHICS/CSurface.h"
#include "TextFixtures.h"

#include <gtest/gtest.h>

#include <vector>

namespace velmora {
namespace {

using test::Argb;

// The three channels differ within each of these colours, so swapped channels would show up in the
// comparisons.
constexpr uint32_t kBody = 0xC86432;    // R 200, G 100, B 50
constexpr uint32_t kShadow = 0x102030;
constexpr uint32_t kOutline = 0x4080F0;

// A cleared 32-bit surface with the cell's area at (2, 3), so writes outside it show.
struct Canvas {
    CSurface surface;
    CRect area;
    Canvas(int32_t width, int32_t height) : area(2, 3, width, height, true)
    {
        // With the area at (2, 3) this leaves margins of 2 columns on the left, 3 rows above, and
        // 4 columns and rows on the right and below.
        surface.create(width + 6, height + 7, ISurface::PIXEL_ARGB32);
        surface.clear();
    }
    // Coordinates count from the area's corner, not the surface's. Building the value from single
    // bytes, blue first and alpha last, gives 0xAARRGGBB whatever the byte order of the machine.
    uint32_t at(int32_t x, int32_t y)
    {
        const uint8_t* p = surface.getRow(area.getTop() + y) + 4 * (area.getLeft() + x);
        return uint32_t(p[0]) | uint32_t(p[1]) << 8 | uint32_t(p[2]) << 16 | uint32_t(p[3]) << 24;
    }
    // Looks at alpha alone, so a colour written into the margin with alpha 0 would pass. Right and
    // bottom belong to the area, hence the inclusive comparisons.
    bool outsideIsClear()
    {
        for (int32_t y = 0; y < surface.getHeight(); ++y) {
            for (int32_t x = 0; x < surface.getWidth(); ++x) {
                const bool inside = x >= area.getLeft() && x <= area.getRight() && y >= area.getTop() &&
                                    y <= area.getBottom();
                if (!inside && surface.getRow(y)[4 * x + 3] != 0)
                    return false;
            }
        }
        return true;
    }
};

// Sets no bands; a test that wants them fills in those fields afterwards.
GlyphCellStyle Style(bool shadow, bool outline)
{
    GlyphCellStyle style;
    style.shadow = shadow;
    style.outline = outline;
    style.color = kBody;
    style.shadowColor = kShadow;
    style.outlineColor = kOutline;
    return style;
}

TEST(GlyphCell, PlainBodyKeepsItsColourAndCarriesCoverageAsAlpha)
{
    const std::vector<uint8_t> coverage = {255, 128};
    Canvas canvas(4, 4);
    // The ink is a single row of two pixels placed at (1, 2) of the cell. GlyphInk is given a bare
    // pointer, so the vector must live until the call returns.
    PaintGlyphCell(canvas.surface, canvas.area, GlyphInk{coverage.data(), 2, 2, 1}, 1, 2, Style(false, false));
    EXPECT_EQ(canvas.at(1, 2), Argb(kBody, 255));
    EXPECT_EQ(canvas.at(2, 2), Argb(kBody, 128)) << "not premultiplied";
    EXPECT_EQ(canvas.at(0, 2), 0u);
    EXPECT_EQ(canvas.at(1, 1), 0u);
    EXPECT_TRUE(canvas.outsideIsClear());
}

TEST(GlyphCell, ShadowSitsOnePixelBehindTheBody)
{
    const std::vector<uint8_t> solid = {255};
    Canvas canvas(2, 2);
    PaintGlyphCell(canvas.surface, canvas.area, GlyphInk{solid.data(), 1, 1, 1}, 0, 0, Style(true, false));
    EXPECT_EQ(canvas.at(0, 0), Argb(kBody, 255));
    // Per channel: 16 x 255 >> 8 = 15, 32 gives 31 and 48 gives 47, so even a fully covered shadow
    // loses one step.
    EXPECT_EQ(canvas.at(1, 1), Argb(0x0F1F2F, 255)) << "shadow colour x 255 >> 8";
    EXPECT_EQ(canvas.at(1, 0), 0u);

    // A half-covered body pixel over nothing keeps the body colour at half alpha:
    // (200 x 128 >> 8) / (128 / 255) = 199.2 -> 199.
    const std::vector<uint8_t> half = {128};
    Canvas faint(2, 2);
    PaintGlyphCell(faint.surface, faint.area, GlyphInk{half.data(), 1, 1, 1}, 0, 0, Style(true, false));
    // Green and blue go the same way: 100 x 128 >> 8 = 50, and 50 / (128 / 255) = 99.6, cut to 99;
    // 50 ends as 49.
    EXPECT_EQ(faint.at(0, 0), Argb(0xC76331, 128));
    // Unlike the body, the shadow is not divided by its alpha afterwards: 16 x 128 >> 8 = 8, and
    // likewise 16 and 24.
    EXPECT_EQ(faint.at(1, 1), Argb(0x081018, 128)) << "the shadow is premultiplied";
}

TEST(GlyphCell, OutlineRingsTheGlyphAndTheBodySitsInside)
{
    const std::vector<uint8_t> solid = {255};
    Canvas canvas(3, 3);
    // The ink is given at (0, 0) but the body lands at (1, 1), since the outline takes one pixel
    // on each side. A 1 x 1 glyph thus needs a 3 x 3 cell.
    PaintGlyphCell(canvas.surface, canvas.area, GlyphInk{solid.data(), 1, 1, 1}, 0, 0, Style(false, true));
    const uint32_t ring = Argb(0x3F7FEF, 255);  // outline colour x 255 >> 8
    for (int32_t y = 0; y < 3; ++y) {
        for (int32_t x = 0; x < 3; ++x)
            EXPECT_EQ(canvas.at(x, y), (x == 1 && y == 1) ? Argb(kBody, 255) : ring) << x << "," << y;
    }
    EXPECT_TRUE(canvas.outsideIsClear());
}

TEST(GlyphCell, OutlineOverShadowPutsTheShadowThreePixelsBehind)
{
    const std::vector<uint8_t> solid = {255};
    // The 1 x 1 glyph plus the 3 pixels that shadow and outline need together. The ring fills
    // columns and rows 0 to 2, and the shadow takes the last corner.
    Canvas canvas(4, 4);
    PaintGlyphCell(canvas.surface, canvas.area, GlyphInk{solid.data(), 1, 1, 1}, 0, 0, Style(true, true));
    EXPECT_EQ(canvas.at(1, 1), Argb(kBody, 255));
    EXPECT_EQ(canvas.at(0, 0), Argb(0x3F7FEF, 255));
    EXPECT_EQ(canvas.at(2, 2), Argb(0x3F7FEF, 255));
    // The merge can cost one step, 255 x 255 >> 8 = 254, so both 254 and 255 are accepted.
    EXPECT_GE(canvas.at(3, 3) >> 24, 254u) << "shadow at +3, merged under a zero mask";
    // These two corners belong to neither the ring nor the shadow.
    EXPECT_EQ(canvas.at(3, 0) >> 24, 0u);
    EXPECT_EQ(canvas.at(0, 3) >> 24, 0u);
    EXPECT_TRUE(canvas.outsideIsClear());
}

// Bands on a blank cell 5 wide and 6 high, top 2, size 1; strike-out and underline alike.
TEST(GlyphCell, BandsFollowTheBodyShadowAndOutlineOffsets)
{
    // One colour per row is enough because a band spans the full width of the cell.
    struct Case {
        bool shadow, outline, strikeout;
        std::vector<uint32_t> rows;  // expected pixel of every column, per row
    };
    const uint32_t body = Argb(kBody, 255);
    const uint32_t shadow = Argb(kShadow, 255);
    const uint32_t outline = Argb(0x3F7FEF, 255);
    // From a band at row 2 a shadow alone falls on row 3. An outline fills rows 2 to 4 and moves
    // the body to row 3. With both, the shadow goes to row 2 + 3 = 5, the last row of the cell.
    const Case cases[] = {
        {false, false, false, {0, 0, body, 0, 0, 0}},
        {true, false, false, {0, 0, body, shadow, 0, 0}},
        {false, true, false, {0, 0, outline, body, outline, 0}},
        {false, false, true, {0, 0, body, 0, 0, 0}},
        // The outline's merge runs over the whole area and scales what lies under a zero
        // mask by 255/256: the shadow band at +3 keeps alpha 254.
        {true, true, true, {0, 0, outline, body, outline, Argb(0x0F1F2F, 254)}},
    };
    for (const Case& c : cases) {
        GlyphCellStyle style = Style(c.shadow, c.outline);
        // The band that is switched off still gets a size covering the whole cell, so painting it
        // in spite of its flag would spoil rows expected to be empty.
        if (c.strikeout) {
            style.strikeout = true;
            style.strikeoutTop = 2;
            style.strikeoutSize = 1;
            style.underlineTop = 0;  // unused: no underline
            style.underlineSize = 6;
        } else {
            style.underline = true;
            style.underlineTop = 2;
            style.underlineSize = 1;
            style.strikeoutSize = 6;  // unused: no strike-out
        }
        Canvas canvas(5, 6);
        // Empty ink, as for a space: the bands must be painted without any glyph.
        PaintGlyphCell(canvas.surface, canvas.area, GlyphInk(), 0, 0, style);
        for (int32_t y = 0; y < 6; ++y) {
            for (int32_t x = 0; x < 5; ++x)
                EXPECT_EQ(canvas.at(x, y), c.rows[size_t(y)]) << "shadow " << c.shadow << " outline " << c.outline << " strike " << c.strikeout
                                                              << " at " << x << "," << y;
        }
    }
}

TEST(GlyphCell, BlankCellWithoutBandsStaysTransparent)
{
    Canvas canvas(5, 6);
    // Shadow and outline are derived from the ink and the bands; with neither present they must
    // leave no trace, even though both are switched on.
    PaintGlyphCell(canvas.surface, canvas.area, GlyphInk(), 0, 0, Style(true, true));
    for (int32_t y = 0; y < 6; ++y) {
        for (int32_t x = 0; x < 5; ++x)
            EXPECT_EQ(canvas.at(x, y), 0u);
    }
}

TEST(GlyphCell, NothingIsWrittenOutsideTheArea)
{
    // Bands reaching above and below the area and ink placed past its edges.
    const std::vector<uint8_t> ink(6 * 6, 255);
    GlyphCellStyle style = Style(true, true);
    style.underline = style.strikeout = true;
    // The underline covers rows 3 to 102 and the strike-out rows -5 to 0, so each has a part
    // inside the four-row area and a part beyond it.
    style.underlineTop = 3;
    style.underlineSize = 100;
    style.strikeoutTop = -5;
    style.strikeoutSize = 6;
    Canvas canvas(4, 4);
    // Ink of 6 x 6 at (1, 1) runs past a 4 x 4 area to the right and below. Without clipping it
    // would land in the margin that outsideIsClear inspects.
    PaintGlyphCell(canvas.surface, canvas.area, GlyphInk{ink.data(), 6, 6, 6}, 1, 1, style);
    EXPECT_TRUE(canvas.outsideIsClear());
    EXPECT_EQ(canvas.at(0, 0) >> 24, 255u) << "strike-out rows from -5 reach row 0";
}

}  // namespace
}  // namespace velmora
