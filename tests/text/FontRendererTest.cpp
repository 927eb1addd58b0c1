// The glyph renderer over a scripted rasteriser: metrics, cell geometry, spaces, effects,
// glyph codes per encoding, and the shared cache and atlases.
#include "TEXT/CFontRenderer.h"

#include "BASE/Encoding.h"
#include "GRAPHICS/CSurface.h"
#include "TextFixtures.h"
#include "graphics/MemoryFile.h"

#include <gtest/gtest.h>

namespace velmora {
namespace {

using test::Argb;
using test::CFakeRasterizer;
using test::SolidGlyph;

// Runs the glyph renderer over a fake rasteriser whose metrics and glyphs are set by hand, so each
// cell size and ink position can be worked out on paper. A test makes a renderer, selects a font
// with setFont and asks for glyphs; it then checks the image and what the rasteriser was asked
// for. Glyph tables and atlases are shared by all renderers, so they are released around each
// test. Otherwise the counts and cached images of one test would leak into the next.
class FontRendererTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        CFontRenderer::releaseSharedTables();
        rasterizer = std::make_shared<CFakeRasterizer>();
        // The numbers the tests calculate with. An average width of 10 makes a narrow space 10 and
        // a wide one 20; the ascent of 20 is the row of the baseline in the cell.
        rasterizer->metrics.averageWidth = 10;
        rasterizer->metrics.ascent = 20;
        rasterizer->metrics.strikeoutSize = 2;
        rasterizer->metrics.strikeoutPosition = 9;
        rasterizer->metrics.underscoreSize = 1;
        rasterizer->metrics.underscorePosition = -3;
        // Ink of 10 by 12, starting 1 right of the pen and 18 above the baseline, with an advance
        // of 12. In a cell its top left pixel is at (1, 20 - 18) = (1, 2).
        rasterizer->glyphs[U'A'] = SolidGlyph(10, 12, 1, 18, 12);
    }
    void TearDown() override { CFontRenderer::releaseSharedTables(); }

    // The renderer comes without a font, so callers select one with setFont. Renderers made here
    // share the fixture's rasteriser, which is why its list of asked characters counts for them
    // together.
    std::unique_ptr<CFontRenderer> Make(EncodingKind encoding = kEncodingShiftJis)
    {
        auto renderer = std::make_unique<CFontRenderer>(std::make_shared<CSurfaceFactory>(), loaders, files, rasterizer);
        renderer->setEncoding(encoding);
        return renderer;
    }

    // Must stay ahead of `loaders`, whose initializer uses it: members are built in the order of
    // declaration.
    test::CMemoryFileFactory files;
    std::shared_ptr<CGraphicLoaders> loaders = std::make_shared<CGraphicLoaders>(files);
    std::shared_ptr<CFakeRasterizer> rasterizer;
};

TEST_F(FontRendererTest, MetricsGiveBandRowsFromTheTopOfTheCell)
{
    auto renderer = Make();
    // Returns false on success. The four flags are bold, italic, underline and strike-out, in that
    // order.
    ASSERT_FALSE(renderer->setFont(false, "face", 24, true, false, true, true));
    EXPECT_EQ(renderer->getAverageWidth(), 10);
    EXPECT_EQ(renderer->getAscent(), 20);
    // Rows count down from the top of the cell, positions up from the baseline: 20 - 9 = 11.
    EXPECT_EQ(renderer->getStrikeoutTop(), 11);
    EXPECT_EQ(renderer->getStrikeoutSize(), 2);
    // The position is negative because the line lies below the baseline: 20 - (-3) = 23.
    EXPECT_EQ(renderer->getUnderlineTop(), 23);
    EXPECT_EQ(renderer->getUnderlineSize(), 1);
    EXPECT_TRUE(rasterizer->lastRequest.bold);
    EXPECT_FALSE(rasterizer->lastRequest.italic);
    EXPECT_EQ(rasterizer->lastRequest.size, 24);
}

TEST_F(FontRendererTest, FaceNamesReachThePlatformInUtf8)
{
    auto renderer = Make(kEncodingShiftJis);
    const std::string sjisGothic = "\x82\x6C\x82\x72\x20\x83\x53\x83\x56\x83\x62\x83\x4E";  // ＭＳ ゴシック
    ASSERT_FALSE(renderer->setFont(false, sjisGothic, 24, false, false, false, false));
    // The rasteriser sees the name converted from the game's encoding to UTF-8.
    EXPECT_EQ(rasterizer->lastRequest.face, "ＭＳ ゴシック");
    EXPECT_EQ(renderer->getFace(), sjisGothic) << "the renderer keeps the game's bytes";
}

TEST_F(FontRendererTest, CellHoldsAdvanceAndBlackBox)
{
    struct Case {
        const char* what;
        CFakeRasterizer::Glyph glyph;
        // The expected cell size, and the place of the glyph's top left ink pixel within it.
        int32_t width, height, inkX, inkY;
    };
    // The width covers both the advance and the ink: in the last row the ink ends at 5 + 9 = 14,
    // past the advance of 8. Ink left of the pen or above the ascent moves the start to 0 instead
    // of being cut, so the third row, with a top of 25 over an ascent of 20, needs a cell 30 high.
    // The last row's ink starts at 20 - 2 = 18.
    const Case cases[] = {
        {"ordinary", SolidGlyph(10, 12, 1, 18, 12), 12, 24, 1, 2},
        {"starts left of the pen (italic)", SolidGlyph(14, 12, -2, 18, 12), 14, 24, 0, 2},
        {"reaches above the ascent", SolidGlyph(5, 30, 0, 25, 6), 6, 30, 0, 0},
        {"wider than its advance", SolidGlyph(9, 4, 5, 2, 8), 14, 24, 5, 18},
    };
    for (const Case& c : cases) {
        // Each case draws the same character in the same font, so without the release the first
        // image would come back from the cache.
        CFontRenderer::releaseSharedTables();
        rasterizer->glyphs[U'B'] = c.glyph;
        auto renderer = Make();
        renderer->setFont(false, "face", 24, false, false, false, false);
        const auto glyph = renderer->getGlyph('B', 0xFFFFFF, 0, 0);
        ASSERT_FALSE(glyph.isEmpty()) << c.what;
        EXPECT_EQ(glyph.getRect().getWidth(), c.width) << c.what;
        EXPECT_EQ(glyph.getRect().getHeight(), c.height) << c.what;
        EXPECT_EQ(test::GlyphPixel(glyph, c.inkX, c.inkY), Argb(0xFFFFFF, 255)) << c.what;
        // The pixel just before the ink must be transparent, which pins down where the ink starts.
        // At column 0 there is no such pixel to look at.
        if (c.inkX > 0) {
            EXPECT_EQ(test::GlyphPixel(glyph, c.inkX - 1, c.inkY) >> 24, 0u) << c.what;
        }
        if (c.inkY > 0) {
            EXPECT_EQ(test::GlyphPixel(glyph, c.inkX, c.inkY - 1) >> 24, 0u) << c.what;
        }
    }
}

TEST_F(FontRendererTest, ShadowAndOutlineGrowTheImage)
{
    struct Case {
        bool shadow, outline;
        // Added to both width and height: 1 for the shadow, 2 for the outline, and 3 for both
        // together.
        int32_t grow;
    };
    for (const Case& c : {Case{false, false, 0}, Case{true, false, 1}, Case{false, true, 2}, Case{true, true, 3}}) {
        auto renderer = Make();
        renderer->setFont(false, "face", 24, false, false, false, false);
        // Effects are switched on after setFont, which clears them.
        renderer->setShadow(c.shadow);
        renderer->setOutline(c.outline);
        // A letter with data and the two Shift JIS spaces, which have none: blank cells grow just
        // like drawn ones.
        for (uint16_t code : {uint16_t('A'), uint16_t(32), uint16_t(0x8140)}) {
            const auto glyph = renderer->getGlyph(code, 0xFFFFFF, 0, 0);
            // The letter takes its advance of 12, the narrow space the average width of 10, and
            // the wide space twice that.
            const int32_t width = code == 'A' ? 12 : code == 32 ? 10 : 20;
            EXPECT_EQ(glyph.getRect().getWidth(), width + c.grow) << code;
            EXPECT_EQ(glyph.getRect().getHeight(), 24 + c.grow) << code;
        }
    }
}

TEST_F(FontRendererTest, SpacesWithoutDataAreBlankCellsOtherCodesHaveNoImage)
{
    struct Case {
        EncodingKind encoding;
        uint16_t code;
        int32_t width;  // 0: no image
    };
    // The wide space has a different code in each encoding: 0x8140, 0x3000 and 0xA1A1. The codes
    // 0x82A0, 0x3042 and 0xA4A2 are all the same kana, which the fake rasteriser has no glyph for,
    // so they give no image.
    const Case cases[] = {
        {kEncodingShiftJis, 32, 10},       {kEncodingShiftJis, 0x8140, 20}, {kEncodingShiftJis, 0x82A0, 0},
        {kEncodingUtf8, 32, 10},           {kEncodingUtf8, 0x3000, 20},     {kEncodingUtf8, 0x3042, 0},
        {kEncodingEucJp, 0xA1A1, 20},      {kEncodingEucJp, 0xA4A2, 0},     {kEncodingShiftJis, 0, 0},
    };
    for (const Case& c : cases) {
        auto renderer = Make(c.encoding);
        renderer->setFont(false, "face", 24, false, false, false, false);
        const auto glyph = renderer->getGlyph(c.code, 0xFFFFFF, 0, 0);
        // Without an image there is no cell to measure, so the case ends here.
        if (c.width == 0) {
            EXPECT_TRUE(glyph.isEmpty()) << std::hex << c.code;
            continue;
        }
        ASSERT_FALSE(glyph.isEmpty()) << std::hex << c.code;
        EXPECT_EQ(glyph.getRect().getWidth(), c.width) << std::hex << c.code;
        for (uint32_t pixel : test::GlyphPixels(glyph))
            ASSERT_EQ(pixel, 0u) << "a space has no ink";
    }
}

TEST_F(FontRendererTest, UnderlinedNarrowSpaceDrawsOnlyTheBands)
{
    // Underline at row 23 (ascent 20 + 3), strike-out rows 11 and 12 (20 - 9, two high).
    auto renderer = Make();
    renderer->setFont(false, "face", 24, false, false, true, true);
    // The space itself has no ink, so any coloured pixel must come from a band.
    const auto glyph = renderer->getGlyph(32, 0x00FF00, 0, 0);
    ASSERT_EQ(glyph.getRect().getWidth(), 10);
    for (int32_t y = 0; y < 24; ++y) {
        // The bands run across the full width of the cell, and the rows between them stay fully
        // transparent.
        const bool band = y == 23 || y == 11 || y == 12;
        for (int32_t x = 0; x < 10; ++x)
            EXPECT_EQ(test::GlyphPixel(glyph, x, y), band ? Argb(0x00FF00, 255) : 0u) << x << "," << y;
    }
}

// With the face's own space widths, a space the face has takes its advance; one it lacks keeps
// the width from the average character. Off, every space keeps that width. Both kinds of
// renderer share the glyph table without taking each other's spaces.
TEST_F(FontRendererTest, FontSpacesTakeTheFacesOwnAdvance)
{
    // Spaces without ink but with an advance. 6 and 22 differ from the 10 and 20 of the average
    // width, so the result shows which source was used.
    rasterizer->glyphs[U' '] = SolidGlyph(0, 0, 0, 0, 6);
    rasterizer->glyphs[U'\u3000'] = SolidGlyph(0, 0, 0, 0, 22);
    struct Case {
        EncodingKind encoding;
        uint16_t code;
        bool fontSpaces;
        int32_t width;
    };
    const Case cases[] = {
        {kEncodingUtf8, 32, true, 6},          {kEncodingUtf8, 0x3000, true, 22},
        {kEncodingShiftJis, 0x8140, true, 22}, {kEncodingUtf8, 32, false, 10},
        {kEncodingUtf8, 0x3000, false, 20},    {kEncodingShiftJis, 0x8140, false, 20},
    };
    // The tables are deliberately not released between the cases: the same space is asked for with
    // font spaces on and then off, and a shared entry would give the wrong width.
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << std::hex << c.code << " " << c.fontSpaces);
        auto renderer = Make(c.encoding);
        renderer->setFontSpaces(c.fontSpaces);
        renderer->setFont(false, "face", 24, false, false, false, false);
        const auto glyph = renderer->getGlyph(c.code, 0xFFFFFF, 0, 0);
        ASSERT_FALSE(glyph.isEmpty());
        EXPECT_EQ(glyph.getRect().getWidth(), c.width);
    }
    // Takes the space out of the face. The tables have to go as well, or the width of 6 cached
    // above would still be found.
    rasterizer->glyphs.erase(U' ');
    CFontRenderer::releaseSharedTables();
    auto lacking = Make(kEncodingUtf8);
    lacking->setFontSpaces(true);
    lacking->setFont(false, "face", 24, false, false, false, false);
    EXPECT_EQ(lacking->getGlyph(32, 0xFFFFFF, 0, 0).getRect().getWidth(), 10) << "a face without a space";
}

TEST_F(FontRendererTest, CodesReachTheRasteriserAsUnicode)
{
    struct Case {
        EncodingKind encoding;
        std::string bytes;
        uint16_t code;
        char32_t character;
    };
    // Two-byte codes are the bytes with the first one high, so 82 A0 becomes 0x82A0. For UTF-8
    // text the code is the Unicode value instead. The single byte 0xB1 stands for a half-width
    // kana in Shift JIS.
    const Case cases[] = {
        {kEncodingShiftJis, "\x82\xA0", 0x82A0, U'あ'},
        {kEncodingShiftJis, "\xB1", 0xB1, U'ｱ'},
        {kEncodingEucJp, "\xA4\xA2", 0xA4A2, U'あ'},
        {kEncodingUtf8, "あ", 0x3042, U'あ'},
        {kEncodingUtf8, "A", 'A', U'A'},
    };
    for (const Case& c : cases) {
        auto renderer = Make(c.encoding);
        renderer->setFont(false, "face", 24, false, false, false, false);
        EXPECT_EQ(renderer->charCode(c.bytes), c.code);
        // Cleared just before the glyph is requested, so that only this request is counted.
        rasterizer->asked.clear();
        renderer->getGlyph(c.code, 0xFFFFFF, 0, 0);
        ASSERT_EQ(rasterizer->asked.size(), 1u);
        EXPECT_EQ(rasterizer->asked[0], c.character) << std::hex << c.code;
    }
}

TEST_F(FontRendererTest, EachDistinctGlyphIsDrawnOnceForEveryRenderer)
{
    // Two renderers with the same font, to show that the cache belongs to neither of them.
    auto first = Make();
    auto second = Make();
    first->setFont(false, "face", 24, false, false, false, false);
    second->setFont(false, "face", 24, false, false, false, false);

    const auto a = first->getGlyph('A', 0xFFFFFF, 0, 0);
    const auto again = second->getGlyph('A', 0xFFFFFF, 0, 0);
    // Asked once for two requests: the second renderer got the first one's image, in the same
    // place on the same page.
    EXPECT_EQ(rasterizer->asked.size(), 1u);
    EXPECT_EQ(again.getSurface(), a.getSurface());
    EXPECT_EQ(again.getRect(), a.getRect());

    // Anything that changes the pixels makes a new glyph: a colour, even an unused shadow
    // colour, a style flag, the size, the face.
    first->getGlyph('A', 0xFFFFFF, 1, 0);
    first->getGlyph('A', 0xFFFFFE, 0, 0);
    first->setShadow(true);
    first->getGlyph('A', 0xFFFFFF, 0, 0);
    second->setFont(false, "face", 25, false, false, false, false);
    second->getGlyph('A', 0xFFFFFF, 0, 0);
    second->setFont(false, "other", 24, false, false, false, false);
    second->getGlyph('A', 0xFFFFFF, 0, 0);
    // The first drawing and five variants: shadow colour, text colour, shadow flag, size 25 and
    // the other face. Each was rasterised once and each has its own cache entry.
    EXPECT_EQ(rasterizer->asked.size(), 6u);
    EXPECT_EQ(CFontRenderer::getCachedGlyphCount(), 6u);
}

// A glyph drawn again at the window's scale: the face is asked for at the scaled size, each
// character once per scale, into pages apart from the scale-1 ones; another scale drops the
// old one's images, and the renderer's own font and its scale-1 glyphs are as they were.
TEST_F(FontRendererTest, ScaledGlyphsAreDrawnOncePerScaleAndOnlyTheShownScaleIsKept)
{
    auto renderer = Make();
    ASSERT_FALSE(renderer->setFont(false, "face", 24, false, false, false, false));
    const auto plain = renderer->getGlyph('A', 0xFFFFFF, 0, 0);
    // The source records what is needed to draw the glyph again later, including the font it came
    // from. A negative font means there is nothing to draw from.
    const CFontRenderer::GlyphSource source = renderer->getGlyphSource('A', 0xFFFFFF, 0, 0);
    ASSERT_GE(source.font, 0);
    // Another font is selected on purpose: the scaled glyph must follow its source and not the
    // renderer's current font.
    ASSERT_FALSE(renderer->setFont(false, "other", 12, false, false, false, false));

    // Twice the source's size of 24, so the rasteriser is asked for 48.
    const auto doubled = renderer->getScaledGlyph(source, 2.0f);
    ASSERT_FALSE(doubled.isEmpty());
    EXPECT_EQ(rasterizer->lastRequest.size, 48);
    EXPECT_EQ(rasterizer->lastRequest.face, "face");
    EXPECT_NE(doubled.getSurface(), plain.getSurface()) << "scaled images have pages of their own";
    EXPECT_EQ(doubled.getRect().getHeight(), 48) << "the cell is the scaled size high";
    // Noted after the first scaled drawing; the same request again must not raise it.
    const size_t asked = rasterizer->asked.size();
    EXPECT_EQ(renderer->getScaledGlyph(source, 2.0f).getSurface(), doubled.getSurface());
    EXPECT_EQ(rasterizer->asked.size(), asked) << "drawn once per scale";
    EXPECT_EQ(CFontRenderer::getScaledGlyphCount(), 1u);
    // The scale is reported in 64ths: 2.0 * 64 = 128, and 1.5 * 64 = 96 further down.
    EXPECT_EQ(CFontRenderer::getScaledGlyphScale(), 128);

    // 24 * 1.5 = 36. The count stays at 1 because the new scale's image takes the place of the old
    // one.
    renderer->getScaledGlyph(source, 1.5f);
    EXPECT_EQ(rasterizer->lastRequest.size, 36);
    EXPECT_EQ(CFontRenderer::getScaledGlyphCount(), 1u) << "the 2x image went with its scale";
    EXPECT_EQ(CFontRenderer::getScaledGlyphScale(), 96);

    // Nothing to draw again at scale 1, for a pre-rendered font, or without a font.
    EXPECT_TRUE(renderer->getScaledGlyph(source, 1.0f).isEmpty());
    EXPECT_TRUE(renderer->getScaledGlyph(CFontRenderer::GlyphSource(), 2.0f).isEmpty());
    // Selecting a pre-rendered font that does not exist fails, which returns true and leaves the
    // renderer without a font to name as a source.
    ASSERT_TRUE(renderer->setFont(true, "missing", 24, false, false, false, false));
    EXPECT_LT(renderer->getGlyphSource('A', 0xFFFFFF, 0, 0).font, 0);

    // The renderer's font is its own again: its glyphs come from the face at scale 1.
    ASSERT_FALSE(renderer->setFont(false, "other", 12, false, false, false, false));
    // Taken before the request, as the plain glyph at the top is already in the table.
    const size_t before = CFontRenderer::getCachedGlyphCount();
    renderer->getGlyph('A', 0xFFFFFF, 0, 0);
    // The last size asked for was a scaled one, so seeing 12 here shows that the renderer selected
    // its own font again before drawing.
    EXPECT_EQ(rasterizer->lastRequest.face, "other");
    EXPECT_EQ(rasterizer->lastRequest.size, 12);
    // Only the new scale-1 glyph is added; scaled images are counted separately.
    EXPECT_EQ(CFontRenderer::getCachedGlyphCount(), before + 1);
}

TEST_F(FontRendererTest, AReleasedCacheIsDrawnAgainByEveryRenderer)
{
    auto renderer = Make();
    renderer->setFont(false, "face", 24, false, false, false, false);
    const auto before = renderer->getGlyph('A', 0xFFFFFF, 0, 0);
    // The second request is served from the cache, so the count below stays at 1.
    EXPECT_EQ(renderer->getGlyph('A', 0xFFFFFF, 0, 0).getSurface(), before.getSurface());
    EXPECT_EQ(rasterizer->asked.size(), 1u);

    // Released while the renderer is still in use. It must notice this and not hand out glyphs it
    // remembers from the old tables.
    CFontRenderer::releaseSharedTables();
    const auto after = renderer->getGlyph('A', 0xFFFFFF, 0, 0);
    EXPECT_EQ(rasterizer->asked.size(), 2u) << "the renderer forgot the glyphs it had seen";
    ASSERT_FALSE(after.isEmpty());
    EXPECT_NE(after.getSurface(), before.getSurface()) << "a fresh atlas page";
    EXPECT_EQ(CFontRenderer::getCachedGlyphCount(), 1u);
}

// Body and ruby text take turns all the time: a font selected before comes back with what its
// selection found, without asking the platform again, and the platform gets it back before
// it draws a glyph.
TEST_F(FontRendererTest, SwitchingBackToAFontReusesItsSelection)
{
    auto renderer = Make();
    ASSERT_FALSE(renderer->setFont(false, "face", 24, false, false, false, false));
    // The platform now answers with other metrics. If "face" were looked up a second time it would
    // come back with an ascent of 9, so the 20 below can only be the remembered value.
    rasterizer->metrics.ascent = 9;
    rasterizer->metrics.averageWidth = 5;
    ASSERT_FALSE(renderer->setFont(false, "ruby", 12, true, false, false, false));
    EXPECT_EQ(renderer->getAscent(), 9);

    // Same face, size, bold and italic as the first call, with only underline changed. Underline
    // is no part of the remembered selection.
    ASSERT_FALSE(renderer->setFont(false, "face", 24, false, false, true, false));
    EXPECT_EQ(rasterizer->lastRequest.face, "ruby") << "not asked again";
    EXPECT_EQ(renderer->getAscent(), 20);
    EXPECT_EQ(renderer->getAverageWidth(), 10);
    EXPECT_EQ(renderer->getFace(), "face");
    EXPECT_EQ(renderer->getSize(), 24);
    EXPECT_FALSE(renderer->isBold());
    EXPECT_TRUE(renderer->isUnderline()) << "underline and strike-out are the new call's";

    const auto glyph = renderer->getGlyph('A', 0xFFFFFF, 0, 0);
    // The rasteriser was still set to "ruby"; it is given the old font only now, when a glyph has
    // to be drawn.
    EXPECT_EQ(rasterizer->lastRequest.face, "face");
    EXPECT_EQ(rasterizer->lastRequest.size, 24);
    EXPECT_FALSE(rasterizer->lastRequest.bold);
    EXPECT_EQ(glyph.getRect().getHeight(), 24);
    // Still 10, although the rasteriser's average width is now 5.
    EXPECT_EQ(renderer->getGlyph(32, 0xFFFFFF, 0, 0).getRect().getWidth(), 10) << "the face's width at 24";
    EXPECT_EQ(rasterizer->asked, (std::vector<char32_t>{U'A', U' '}));

    // Fonts that could not be selected are looked for again.
    rasterizer->failFont = true;
    // The failure must not be remembered, or the retry below would fail without asking.
    EXPECT_TRUE(renderer->setFont(false, "late", 24, false, false, false, false));
    rasterizer->failFont = false;
    EXPECT_FALSE(renderer->setFont(false, "late", 24, false, false, false, false));
    EXPECT_EQ(rasterizer->lastRequest.face, "late");
}

TEST_F(FontRendererTest, SizesShareAnAtlasPerEightPixels)
{
    auto renderer = Make();
    std::shared_ptr<ISurface> pages[3];
    // The atlas index is the size divided by 8, rounded down: 16 and 23 give 2, and 24 gives 3.
    const uint8_t sizes[] = {16, 23, 24};
    for (int i = 0; i < 3; ++i) {
        renderer->setFont(false, "face", sizes[i], false, false, false, false);
        pages[i] = renderer->getGlyph('A', 0xFFFFFF, 0, 0).getSurface();
    }
    // Sizes 16 and 23 share a page, and 24 starts one of its own.
    EXPECT_EQ(pages[0], pages[1]);
    EXPECT_NE(pages[1], pages[2]);
    ASSERT_TRUE(CFontRenderer::getAtlas(2));
    ASSERT_TRUE(CFontRenderer::getAtlas(3));
    // The page found through the atlas index is the very surface the glyphs were drawn on.
    EXPECT_EQ(CFontRenderer::getAtlas(2)->getPage(), pages[0]);
    EXPECT_EQ(pages[0]->getWidth(), 512);
    EXPECT_EQ(pages[0]->getFormat(), ISurface::PIXEL_ARGB32);
}

TEST_F(FontRendererTest, NoFontMeansNoImagesAndEmptySpaces)
{
    rasterizer->failFont = true;
    auto renderer = Make();
    // True means the selection failed. The renderer can still be asked for glyphs and answers with
    // empty ones.
    EXPECT_TRUE(renderer->setFont(false, "face", 24, false, false, false, false));
    EXPECT_TRUE(renderer->getGlyph('A', 0xFFFFFF, 0, 0).isEmpty());
    // The width of a space comes from the average character, and without a font that is 0, so no
    // cell is made.
    EXPECT_TRUE(renderer->getGlyph(32, 0xFFFFFF, 0, 0).isEmpty()) << "a space of width 0";

    // setFont is never called here, so this covers a renderer that was just created.
    auto unnamed = Make();
    EXPECT_TRUE(unnamed->getGlyph('A', 0xFFFFFF, 0, 0).isEmpty()) << "no face yet";
}

TEST_F(FontRendererTest, SetFontReplacesEveryFlag)
{
    auto renderer = Make();
    // All flags are switched on first, so that the call below has something to clear.
    renderer->setFont(false, "face", 24, true, true, true, true);
    renderer->setShadow(true);
    renderer->setOutline(true);
    EXPECT_TRUE(renderer->isBold() && renderer->isItalic() && renderer->isUnderline() && renderer->isStrikeout());
    // Shadow and outline are not among its arguments, yet they are cleared too. Code that wants
    // them must set them again after each setFont.
    renderer->setFont(false, "face", 24, false, false, false, false);
    EXPECT_FALSE(renderer->isBold() || renderer->isItalic() || renderer->isUnderline() || renderer->isStrikeout() ||
                 renderer->isShadow() || renderer->isOutline() || renderer->isPrerendered());
}

}  // namespace
}  // namespace velmora
