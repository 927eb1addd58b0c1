// The FreeType rasteriser on the installed IPAex fonts: face lookup, metrics, glyph positions
// and coverage levels (sizes and positions, not exact pixels, which FreeType versions vary).
#include "TEXT/IGlyphRasterizer.h"

#include <gtest/gtest.h>

#include <algorithm>

namespace velmora {
namespace {

// Checks the mapping from requested face names to font families. It depends on the IPAex and
// DejaVu fonts being installed on the machine.
TEST(GlyphRasterizer, WindowsFaceNamesFindTheInstalledJapaneseFaces)
{
    struct Case {
        const char* face;
        const char* family;
    };
    // Gothic and Mincho names each go to their IPAex counterpart, an empty name falls back to
    // Gothic, and the name of an installed family finds that family.
    const Case cases[] = {
        {"ＭＳ ゴシック", "IPAexGothic"}, {"ＭＳ Ｐゴシック", "IPAexGothic"}, {"MeiryoKe_Gothic", "IPAexGothic"},
        {"ＭＳ 明朝", "IPAexMincho"},     {"MS Mincho", "IPAexMincho"},     {"", "IPAexGothic"},
        {"IPAexMincho", "IPAexMincho"},   {"DejaVu Sans", "DejaVu Sans"},
    };
    for (const Case& c : cases) {
        GlyphFontFace face;
        // A false result means success here, as with createFont and getGlyph below.
        ASSERT_FALSE(ResolveGlyphFontFace(c.face, false, false, face)) << c.face;
        EXPECT_EQ(face.family, c.family) << c.face;
        EXPECT_FALSE(face.file.empty());
        EXPECT_FALSE(face.syntheticBold || face.syntheticItalic);
    }
    GlyphFontFace styled;
    ASSERT_FALSE(ResolveGlyphFontFace("ＭＳ ゴシック", true, true, styled));
    EXPECT_TRUE(styled.syntheticBold && styled.syntheticItalic) << "IPAex has no bold or italic face";
    // The object still has syntheticBold set from the previous call, so the lookup must also write
    // the flag back to false.
    ASSERT_FALSE(ResolveGlyphFontFace("DejaVu Sans", true, false, styled));
    EXPECT_FALSE(styled.syntheticBold) << "DejaVu Sans Bold is installed";
}

class RasterizerTest : public ::testing::Test {
protected:
    // Returns the glyph's largest coverage level, or -1 without data.
    int Glyph(char32_t c, GlyphBitmap& bitmap)
    {
        if (rasterizer->getGlyph(c, bitmap, buffer))
            return -1;
        int most = 0;
        for (int32_t y = 0; y < bitmap.blackBoxHeight; ++y) {
            // Rows are pitch bytes apart, which can be more than the box width; the padding is
            // left out of the maximum.
            for (int32_t x = 0; x < bitmap.blackBoxWidth; ++x)
                most = std::max<int>(most, buffer[size_t(y) * size_t(bitmap.pitch) + size_t(x)]);
        }
        return most;
    }
    // Passes on createFont's result, so true means that no font was selected. The metrics are
    // stored in the fixture for the test to read.
    bool Select(int32_t size, bool bold = false, bool italic = false)
    {
        GlyphFontRequest request;
        request.face = "ＭＳ ゴシック";
        request.size = size;
        request.bold = bold;
        request.italic = italic;
        return rasterizer->createFont(request, metrics);
    }

    std::shared_ptr<IGlyphRasterizer> rasterizer = CreateGlyphRasterizer();
    GlyphFontMetrics metrics;
    std::vector<uint8_t> buffer;
};

TEST_F(RasterizerTest, SizeIsTheCellHeightAndMetricsComeFromTheFace)
{
    // IPAexGothic: Windows ascent 1802 + descent 401 units scale to 24 pixels.
    ASSERT_FALSE(Select(24));
    // 24 * 1802 / 2203 is 19.6, which rounds to 20.
    EXPECT_EQ(metrics.ascent, 20);
    EXPECT_EQ(metrics.averageWidth, 10);
    EXPECT_EQ(metrics.underscorePosition, -3);
    EXPECT_EQ(metrics.underscoreSize, 1);
    EXPECT_EQ(metrics.strikeoutPosition, 9);
    EXPECT_EQ(metrics.strikeoutSize, 2);
    ASSERT_FALSE(Select(48));
    // 48 * 1802 / 2203 is 39.3, hence 39 and not twice the rounded 20.
    EXPECT_EQ(metrics.ascent, 39);
    EXPECT_NEAR(metrics.averageWidth, 21, 1);
    EXPECT_TRUE(Select(0)) << "no font of size 0";
}

TEST_F(RasterizerTest, GlyphsSitOnTheBaselineWithSixtyFiveLevels)
{
    ASSERT_FALSE(Select(24));
    GlyphBitmap bitmap;
    // あ: a full-width glyph about the em (22 pixels) wide, from near the ascent to the baseline.
    EXPECT_EQ(Glyph(U'あ', bitmap), 64);
    EXPECT_NEAR(bitmap.cellIncrement, 22, 1);
    EXPECT_NEAR(bitmap.blackBoxWidth, 18, 2);
    EXPECT_NEAR(bitmap.blackBoxHeight, 19, 2);
    EXPECT_NEAR(bitmap.originY, 18, 2);
    EXPECT_GE(bitmap.originX, 0);
    // Rows are padded to a multiple of four bytes: a box 18 pixels wide needs a pitch of at least
    // 20.
    EXPECT_EQ(bitmap.pitch % 4, 0);
    EXPECT_GE(bitmap.pitch, bitmap.blackBoxWidth);
    // Some level strictly between 0 and 64 must occur; a plain black and white glyph would have
    // only the two ends.
    bool antialiased = false;
    for (int32_t i = 0; i < bitmap.blackBoxHeight * bitmap.pitch; ++i)
        antialiased |= buffer[size_t(i)] > 0 && buffer[size_t(i)] < 64;
    EXPECT_TRUE(antialiased);

    // A: cap height about 16 pixels, resting on the baseline.
    EXPECT_EQ(Glyph(U'A', bitmap), 64);
    EXPECT_NEAR(bitmap.originY, 16, 1);
    // originY counts up from the baseline to the top row, so when it equals the height the last
    // row rests on the baseline.
    EXPECT_EQ(bitmap.originY, bitmap.blackBoxHeight);
    // g descends below the baseline.
    EXPECT_GT(Glyph(U'g', bitmap), 0);
    EXPECT_GT(bitmap.blackBoxHeight, bitmap.originY + 2);
}

TEST_F(RasterizerTest, SpacesAndMissingCharactersHaveNoData)
{
    ASSERT_FALSE(Select(24));
    GlyphBitmap bitmap;
    // Two kinds of space and two characters without a glyph give the same result, so a caller
    // can't tell them apart by it.
    for (char32_t c : {U' ', U'　', U'\u0E01', U'\uFFFF'})
        EXPECT_EQ(Glyph(c, bitmap), -1) << std::hex << uint32_t(c);
    rasterizer->deleteFont();
    EXPECT_EQ(Glyph(U'A', bitmap), -1) << "no font selected";
}

TEST_F(RasterizerTest, BoldAndItalicAreMadeUpForFacesWithoutThem)
{
    GlyphBitmap regular, bold, italic;
    ASSERT_FALSE(Select(24));
    // The returned level is ignored, as only the box sizes matter. The narrow upright "l" makes
    // added width easy to see.
    Glyph(U'l', regular);
    ASSERT_FALSE(Select(24, true));
    Glyph(U'l', bold);
    ASSERT_FALSE(Select(24, false, true));
    Glyph(U'l', italic);
    EXPECT_GT(bold.blackBoxWidth, regular.blackBoxWidth);
    EXPECT_GT(italic.blackBoxWidth, regular.blackBoxWidth + 2) << "slanted";
    // Slanting moves rows sideways only, so the height must not change.
    EXPECT_EQ(italic.blackBoxHeight, regular.blackBoxHeight);
}

}  // namespace
}  // namespace velmora
