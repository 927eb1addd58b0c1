// The glyph renderer on the installed fonts: one character in every encoding, italic cells,
// and pre-rendered files made by velmora-font drawing exactly like the system font.
#include "TEXT/CFontRenderer.h"

#include "BASE/Encoding.h"
#include "FILE/CFile.h"
#include "GRAPHICS/CSurface.h"
#include "GRAPHICS/PNG/CPng.h"
#include "TEXT/CRenderedFontFile.h"
#include "TextFixtures.h"
#include "support/TestSupport.h"

#include <gtest/gtest.h>

namespace velmora {
namespace {

const std::string kSjisGothic = "\x82\x6C\x82\x72\x20\x83\x53\x83\x56\x83\x62\x83\x4E";  // ＭＳ ゴシック

// Pixels as they show: a transparent pixel's colour bytes carry nothing (a pre-rendered cell
// sets them across the whole cell, a system glyph only inside its black box).
std::vector<uint32_t> Visible(const CFontRenderer::CClippedSurface& glyph)
{
    std::vector<uint32_t> pixels = test::GlyphPixels(glyph);
    for (uint32_t& pixel : pixels) {
        if ((pixel >> 24) == 0)
            pixel = 0;
    }
    return pixels;
}

// The renderers share static tables, so they are released before and after each test. Otherwise
// fonts or glyphs loaded by one test could answer the requests of the next.
class SystemFontTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        CFontRenderer::releaseSharedTables();
        loaders->addLoader(std::make_shared<CPng>());
    }
    void TearDown() override { CFontRenderer::releaseSharedTables(); }

    // No rasterizer is passed, unlike in the layout tests, so glyphs come from the default one.
    // The encoding set here governs both the glyph codes and the bytes of the face name, so
    // callers must give setFont a name in that same encoding.
    std::unique_ptr<CFontRenderer> Make(EncodingKind encoding)
    {
        auto renderer = std::make_unique<CFontRenderer>(std::make_shared<CSurfaceFactory>(), loaders, files);
        renderer->setEncoding(encoding);
        return renderer;
    }
    // Any encoding other than UTF-8 gets the Shift_JIS bytes, so this does not serve EUC-JP; the
    // test that needs EUC-JP spells out its own name.
    static std::string Face(EncodingKind encoding) { return encoding == kEncodingUtf8 ? "ＭＳ ゴシック" : kSjisGothic; }

    // Must stay above loaders, whose initializer uses it: members are constructed in the order
    // they are declared.
    CFileFactory files;
    std::shared_ptr<CGraphicLoaders> loaders = std::make_shared<CGraphicLoaders>(files);
};

TEST_F(SystemFontTest, SameCharacterLooksTheSameInEveryEncoding)
{
    struct Case {
        EncodingKind encoding;
        std::string face;
        uint16_t code;
    };
    const Case cases[] = {
        {kEncodingShiftJis, kSjisGothic, 0x82A0},
        {kEncodingEucJp, "\xA3\xCD\xA3\xD3 \xA5\xB4\xA5\xB7\xA5\xC3\xA5\xAF", 0xA4A2},
        {kEncodingUtf8, "ＭＳ ゴシック", 0x3042},
    };
    // Filled by the first case, Shift_JIS, and compared with the later ones. The isEmpty check
    // before it keeps a missing glyph from becoming the reference.
    std::vector<uint32_t> reference;
    for (const Case& c : cases) {
        auto renderer = Make(c.encoding);
        // A result that tests false means success, for setFont as for the rasterizer's createFont
        // and getGlyph.
        ASSERT_FALSE(renderer->setFont(false, c.face, 24, false, false, false, false));
        const auto glyph = renderer->getGlyph(c.code, 0xFFFFFF, 0, 0);
        ASSERT_FALSE(glyph.isEmpty()) << c.encoding;
        EXPECT_EQ(glyph.getRect().getHeight(), 24);
        const std::vector<uint32_t> pixels = test::GlyphPixels(glyph);
        if (reference.empty())
            reference = pixels;
        EXPECT_EQ(pixels, reference) << "encoding " << c.encoding;
    }
}

TEST_F(SystemFontTest, ItalicGlyphStartingLeftOfThePenWidensItsCell)
{
    // The rasterizer is asked directly for the raw measures of the glyph. Its request has to match
    // the setFont call below in face, size and italic, or the expected width would belong to
    // another glyph.
    auto rasterizer = CreateGlyphRasterizer();
    GlyphFontRequest request;
    request.face = "ＭＳ ゴシック";
    request.size = 24;
    request.italic = true;
    GlyphFontMetrics metrics;
    ASSERT_FALSE(rasterizer->createFont(request, metrics));
    GlyphBitmap j;
    std::vector<uint8_t> buffer;
    ASSERT_FALSE(rasterizer->getGlyph(U'j', j, buffer));
    // Guards the premise: with a face whose italic j starts at or right of the pen, the checks
    // below would prove nothing.
    ASSERT_LT(j.originX, 0) << "the hook of an italic j lies left of the pen";

    auto renderer = Make(kEncodingUtf8);
    ASSERT_FALSE(renderer->setFont(false, "ＭＳ ゴシック", 24, false, true, false, false));
    const auto glyph = renderer->getGlyph('j', 0xFFFFFF, 0, 0);
    // The cell takes the larger of advance and ink width. With an advance of 10 and ink 13 wide it
    // would be 13, so the hook is not cut off.
    EXPECT_EQ(glyph.getRect().getWidth(), std::max(j.cellIncrement, j.blackBoxWidth));
    // Alpha is the top byte of a pixel, so any row with a nonzero alpha at x = 0 shows ink there.
    bool inkInFirstColumn = false;
    for (int32_t y = 0; y < glyph.getRect().getHeight(); ++y)
        inkInFirstColumn |= (test::GlyphPixel(glyph, 0, y) >> 24) != 0;
    EXPECT_TRUE(inkInFirstColumn) << "drawn from the cell's left edge";
}

// The face's space is an inkless glyph with an advance; with font spaces the narrow space is
// exactly that wide, and in a Japanese face that is well below the average character width
// that spaces take otherwise.
TEST_F(SystemFontTest, FontSpacesAreTheFacesOwnAdvance)
{
    auto rasterizer = CreateGlyphRasterizer();
    GlyphFontRequest request;
    request.face = "IPAexGothic";
    request.size = 24;
    GlyphFontMetrics metrics;
    ASSERT_FALSE(rasterizer->createFont(request, metrics));
    GlyphBitmap space;
    std::vector<uint8_t> buffer;
    // A true result means no bitmap, yet the advance is still filled in, and the next lines rely
    // on that. A caller must not treat this result as leaving the metrics unusable.
    EXPECT_TRUE(rasterizer->getGlyph(U' ', space, buffer)) << "a space has no ink";
    ASSERT_GT(space.cellIncrement, 0);
    // The two widths have to differ, or the loop below could not tell which one the renderer took.
    EXPECT_LT(space.cellIncrement, metrics.averageWidth);

    for (const bool fontSpaces : {false, true}) {
        auto renderer = Make(kEncodingUtf8);
        renderer->setFontSpaces(fontSpaces);
        ASSERT_FALSE(renderer->setFont(false, "IPAexGothic", 24, false, false, false, false));
        EXPECT_EQ(renderer->getGlyph(32, 0xFFFFFF, 0, 0).getRect().getWidth(),
                  fontSpaces ? space.cellIncrement : metrics.averageWidth)
            << fontSpaces;
    }
}

// A Latin face without 永 draws it from a face that has it and goes on with its own letters; a
// character no installed face has stays without data.
TEST_F(SystemFontTest, ACharacterTheFaceLacksComesFromAnotherFace)
{
    auto rasterizer = CreateGlyphRasterizer();
    GlyphFontRequest request;
    request.face = "DejaVu Sans";
    request.size = 24;
    GlyphFontMetrics metrics;
    ASSERT_FALSE(rasterizer->createFont(request, metrics));
    GlyphBitmap kanji, letter;
    std::vector<uint8_t> buffer;
    ASSERT_FALSE(rasterizer->getGlyph(U'永', kanji, buffer));
    EXPECT_GT(kanji.blackBoxWidth, 8);
    EXPECT_GT(kanji.cellIncrement, 12);
    ASSERT_FALSE(rasterizer->getGlyph(U'A', letter, buffer)) << "the face's own glyphs after a fallback one";
    EXPECT_LT(letter.cellIncrement, kanji.cellIncrement);
    // U+10FFFD is a private-use code point with no standard character, so the search through other
    // faces ends without a glyph and the result is true.
    GlyphBitmap none;
    EXPECT_TRUE(rasterizer->getGlyph(U'\U0010FFFD', none, buffer));
}

// Runs the font tool as a separate process and reads its files back through the renderer. The
// directory belongs to the fixture object, which gtest creates anew for each test, so no test
// finds another's files.
class FontToolTest : public SystemFontTest {
protected:
    test::ProcessResult Tool(const std::vector<std::string>& arguments)
    {
        return test::RunProcess(VELMORA_FONT_TOOL, arguments);
    }

    test::TempDir dir;
};

// Grey pre-rendered glyphs hold the system font's coverage and cell, so with any effect the
// engine draws them pixel for pixel like the system font.
TEST_F(FontToolTest, GreyFilesDrawLikeTheSystemFont)
{
    struct Charset {
        const char* name;
        EncodingKind encoding;
        std::vector<uint16_t> codes;  // あ, A, 漢, g, 、
    };
    // Each list holds the same five characters as the --text argument below, in the codes of its
    // charset: あ is 0x82A0 in one and 0x3042 in the other.
    const Charset charsets[] = {
        {"sjis", kEncodingShiftJis, {0x82A0, 'A', 0x8ABF, 'g', 0x8141}},
        {"utf-8", kEncodingUtf8, {0x3042, 'A', 0x6F22, 'g', 0x3001}},
    };
    for (const Charset& charset : charsets) {
        CFontRenderer::releaseSharedTables();
        // The name follows the pattern by which setFont finds the file: face "Presjis" at size 24
        // is looked up as Presjis_24.rft.
        const std::string file = dir / ("Pre" + std::string(charset.name) + "_24.rft");
        // The text is given in UTF-8 for both charsets; --charset decides which codes the glyphs
        // are stored under.
        const auto run = Tool({file, "--face", "ＭＳ ゴシック", "--size", "24", "--charset", charset.name,
                               "--text", "あA漢g、"});
        ASSERT_EQ(run.exitCode, 0) << run.err;
        const std::string bytes = test::ReadFileBytes(file);
        ASSERT_EQ(bytes.substr(0, 4), "rft3");

        // setFont gets a bare face name without a directory, so the file is found through the
        // current directory. The scope restores the old one at the end of each charset.
        test::ScopedCurrentDir cwd(dir.Path());
        // Variant 0 draws plain glyphs; variant 1 turns on underline and strikeout through
        // setFont, then shadow and outline through their setters.
        for (int variant = 0; variant < 2; ++variant) {
            const bool effects = variant == 1;
            auto system = Make(charset.encoding);
            auto rendered = Make(charset.encoding);
            ASSERT_FALSE(system->setFont(false, Face(charset.encoding), 24, false, false, effects, effects));
            ASSERT_FALSE(rendered->setFont(true, "Pre" + std::string(charset.name), 24, false, false, effects, effects));
            EXPECT_FALSE(rendered->hasColorGlyphs());
            EXPECT_EQ(rendered->getUnderlineTop(), system->getUnderlineTop());
            EXPECT_EQ(rendered->getStrikeoutSize(), system->getStrikeoutSize());
            for (auto* renderer : {system.get(), rendered.get()}) {
                renderer->setShadow(effects);
                renderer->setOutline(effects);
            }
            for (uint16_t code : charset.codes) {
                // Three distinct colours, each with unequal channels, so swapped colours or
                // channels would show up as a pixel difference.
                const auto expected = system->getGlyph(code, 0xFFEEDD, 0x112233, 0x445566);
                const auto actual = rendered->getGlyph(code, 0xFFEEDD, 0x112233, 0x445566);
                ASSERT_FALSE(actual.isEmpty()) << charset.name << " " << std::hex << code;
                EXPECT_EQ(actual.getRect().getWidth(), expected.getRect().getWidth()) << std::hex << code;
                EXPECT_EQ(actual.getRect().getHeight(), expected.getRect().getHeight()) << std::hex << code;
                EXPECT_EQ(Visible(actual), Visible(expected))
                    << charset.name << " " << std::hex << code << " effects " << effects;
            }
            // Both codes stand for 一, which was not in the text given to the tool. A pre-rendered
            // font yields an empty glyph here and does not fall back to an installed face.
            EXPECT_TRUE(rendered->getGlyph(charset.encoding == kEncodingUtf8 ? 0x4E00 : 0x88EA, 0xFFFFFF, 0, 0).isEmpty())
                << "a character not in the file";
        }
    }
}

TEST_F(FontToolTest, ColourFilesHoldFinishedGlyphs)
{
    // The outline colour has a leading # and the other two do not; the pixel comparison below
    // holds for both spellings.
    const auto run = Tool({dir / "Col_20.rft", "--face", "ＭＳ 明朝", "--size", "20", "--charset", "utf-8", "--text",
                           "字", "--color", "ff0000", "--shadow", "00ff00", "--outline", "#0000ff"});
    ASSERT_EQ(run.exitCode, 0) << run.err;
    test::ScopedCurrentDir cwd(dir.Path());
    auto system = Make(kEncodingUtf8);
    ASSERT_FALSE(system->setFont(false, "ＭＳ 明朝", 20, false, false, false, false));
    system->setShadow(true);
    system->setOutline(true);
    // Shadow and outline are not switched on for this renderer, since the file's glyphs already
    // contain them.
    auto rendered = Make(kEncodingUtf8);
    ASSERT_FALSE(rendered->setFont(true, "Col", 20, false, false, false, false));
    EXPECT_TRUE(rendered->hasColorGlyphs());
    const auto expected = system->getGlyph(0x5B57, 0xFF0000, 0x00FF00, 0x0000FF);
    // Asks for white on purpose: the result must still equal the red, green and blue glyph, so the
    // colours passed in have no effect on a colour file.
    const auto actual = rendered->getGlyph(0x5B57, 0xFFFFFF, 0, 0);
    ASSERT_FALSE(actual.isEmpty());
    EXPECT_EQ(actual.getRect().getWidth(), expected.getRect().getWidth());
    // Compared without Visible, so even the colour bytes of transparent pixels have to agree.
    EXPECT_EQ(test::GlyphPixels(actual), test::GlyphPixels(expected));
}

TEST_F(FontToolTest, RefusesIncompleteCommands)
{
    // One fault per command, in order: no arguments, no face, size 0, no text, an unknown charset,
    // and a shadow colour without --color.
    const std::vector<std::vector<std::string>> commands = {
        {},
        {dir / "x.rft", "--size", "24", "--text", "a"},
        {dir / "x.rft", "--face", "A", "--size", "0", "--text", "a"},
        {dir / "x.rft", "--face", "A", "--size", "24"},
        {dir / "x.rft", "--face", "A", "--size", "24", "--text", "a", "--charset", "latin1"},
        {dir / "x.rft", "--face", "A", "--size", "24", "--text", "a", "--shadow", "000000"},
    };
    for (const auto& command : commands) {
        const auto run = Tool(command);
        // The guard is needed because back() on the empty first command would be undefined
        // behaviour.
        EXPECT_EQ(run.exitCode, 2) << (command.empty() ? "" : command.back());
        EXPECT_NE(run.err.find("usage"), std::string::npos);
    }
}

}  // namespace
}  // namespace velmora
