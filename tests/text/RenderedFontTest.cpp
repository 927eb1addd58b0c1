// Pre-rendered fonts: the .rft index and entry window, header keys, glyph images and spaces,
// and files that are cut short or corrupt.
#include "TEXT/CRenderedFontFile.h"

#include "BASE/Encoding.h"
#include "GRAPHICS/CSurface.h"
#include "GRAPHICS/PNG/CPng.h"
#include "TEXT/CFontRenderer.h"
#include "TextFixtures.h"
#include "graphics/MemoryFile.h"

#include <gtest/gtest.h>

#include <cstring>

namespace velmora {
namespace {

using test::Argb;
using test::BuildRft;

// Overwrites four bytes in place, lowest byte first, as the index stores its numbers. The string
// must already reach to at + 3.
void PutU32(std::string& out, size_t at, uint32_t value)
{
    for (int i = 0; i < 4; ++i)
        out[at + i] = static_cast<char>(value >> (8 * i) & 0xFF);
}

TEST(RenderedFontFile, SlotsFollowTheCodeRanges)
{
    struct Case {
        int32_t layout;
        uint32_t code;
        int64_t slot;  // -1: none
    };
    // Slots run on without gaps across the code ranges. In "rft0", 33 to 126 take slots 0 to 93,
    // 161 to 223 take 94 to 156, and 0x8141 follows at 157. "rft1" starts that range one code
    // earlier, at 0x8140, so its later slots move up by one. The "rft3" layouts reserve slot 0 for
    // the header, which is code 0 there. In the UTF-8 layout the surrogates from 0xD800 have no
    // slot, and 0xFFFF takes the very last one.
    const Case cases[] = {
        {CRenderedFontFile::kLayoutRft0, 33, 0},
        {CRenderedFontFile::kLayoutRft0, 161, 94},
        {CRenderedFontFile::kLayoutRft0, 0x8140, -1},
        {CRenderedFontFile::kLayoutRft0, 0x8141, 157},
        {CRenderedFontFile::kLayoutRft0, 0xE040, 157 + 7868},
        {CRenderedFontFile::kLayoutRft1, 0x8140, 157},
        {CRenderedFontFile::kLayoutRft1, 0xF9FC, 94 + 63 + 7869 + 2661 + 2492},
        {CRenderedFontFile::kLayoutRft1, 32, -1},
        {CRenderedFontFile::kLayoutRft1, 0, -1},
        {CRenderedFontFile::kLayoutRft3ShiftJis, 0, 0},
        {CRenderedFontFile::kLayoutRft3ShiftJis, 0x8140, 158},
        {CRenderedFontFile::kLayoutRft3Utf8, 'A', 1 + 65 - 33},
        {CRenderedFontFile::kLayoutRft3Utf8, 127, -1},
        {CRenderedFontFile::kLayoutRft3Utf8, 0x3042, 12321},
        {CRenderedFontFile::kLayoutRft3Utf8, 0xD800, -1},
        {CRenderedFontFile::kLayoutRft3Utf8, 0xFFFF, 1 + 94 + 55168 + 8191},
    };
    for (const Case& c : cases) {
        uint32_t slot = 0;
        // SlotOf returns true when the code has no slot; the slot value is read only in the other
        // case.
        const bool none = CRenderedFontFile::SlotOf(c.layout, c.code, slot);
        EXPECT_EQ(none, c.slot < 0) << c.layout << " " << std::hex << c.code;
        if (!none) {
            EXPECT_EQ(slot, uint32_t(c.slot)) << c.layout << " " << std::hex << c.code;
        }
    }
    // The counts are the sums of the range lengths, so the highest slot is one less: 8191 in the
    // last UTF-8 range of 8192.
    EXPECT_EQ(CRenderedFontFile::SlotCount(CRenderedFontFile::kLayoutRft0), 94u + 63 + 7868 + 2661 + 2493);
    EXPECT_EQ(CRenderedFontFile::SlotCount(CRenderedFontFile::kLayoutRft3Utf8), 1u + 94 + 55168 + 8192);
}

// Runs the renderer on font files built in memory, so every byte of the index, header and images
// is chosen by the test.
class RenderedFontTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        // The tables are shared between renderers, so they are released before and after each test
        // to keep one test's fonts out of the next.
        CFontRenderer::releaseSharedTables();
        // Glyph images are stored as PNG data, which needs this loader to decode.
        loaders->addLoader(std::make_shared<CPng>());
    }
    void TearDown() override { CFontRenderer::releaseSharedTables(); }

    std::unique_ptr<CFontRenderer> Make(EncodingKind encoding = kEncodingShiftJis)
    {
        auto renderer = std::make_unique<CFontRenderer>(std::make_shared<CSurfaceFactory>(), loaders, files,
                                                        std::make_shared<test::CFakeRasterizer>());
        renderer->setEncoding(encoding);
        return renderer;
    }
    // Builds an "rft3" header. The four line sizes and positions all differ, so a value read from
    // the wrong key shows up in a test.
    static std::string Header(const std::string& charset, int color = 0)
    {
        return "[FONT]\r\nCHARSET=" + charset + "\r\nCOLOR_32=" + std::to_string(color) +
               "\r\nSTRIKEOUT_SIZE=2\r\nSTRIKEOUT_POSITION=5\r\nUNDERSCORE_SIZE=1\r\nUNDERSCORE_POSITION=7\r\n";
    }

    // Must stay declared before the loaders, whose initializer uses it.
    test::CMemoryFileFactory files;
    std::shared_ptr<CGraphicLoaders> loaders = std::make_shared<CGraphicLoaders>(files);
};

TEST_F(RenderedFontTest, Utf8HeaderSelectsTheUtf8Index)
{
    // あ (U+3042) has slot 1 + 94 + (12354 - 128) = 12321: its index entry is at 98572.
    const std::string entry = "entry of a";
    const std::string file = BuildRft("rft3", CRenderedFontFile::kLayoutRft3Utf8, {{0, Header("UTF-8")}, {0x3042, entry}});
    uint32_t offset = 0;
    // 98572 is the 4 magic bytes plus 8 bytes for each of the 12321 slots before it. The first
    // half of an index entry is the offset of its data.
    std::memcpy(&offset, file.data() + 98572, 4);
    ASSERT_EQ(file.substr(offset, entry.size()), entry);
    files.Add("F_20.rft", file);

    CRenderedFontFile rft(files);
    // Opening returns false on success and true on failure.
    ASSERT_FALSE(rft.openEntry("F_20.rft", 0x3042));
    EXPECT_EQ(rft.getFormat(), 3);
    EXPECT_FALSE(rft.isColor());
    std::string read;
    ASSERT_FALSE(ReadAll(rft, read));
    EXPECT_EQ(read, entry);
    EXPECT_TRUE(rft.openEntry("F_20.rft", 0xD800)) << "no slot";
    EXPECT_TRUE(rft.openEntry("F_20.rft", 0x3043)) << "empty slot";
}

TEST_F(RenderedFontTest, EntryWindowKeepsReadsAndSeeksInside)
{
    // The second entry gives the file more data outside the window of "A", so a read or size that
    // ignores the window would show.
    files.Add("w.rft", BuildRft("rft1", CRenderedFontFile::kLayoutRft1, {{'A', "0123456789"}, {'B', "neighbour"}}));
    CRenderedFontFile rft(files);
    EXPECT_TRUE(rft.Open("w.rft")) << "only entries open";
    ASSERT_FALSE(rft.openEntry("w", 'A')) << "the .rft extension is added when the name fails";
    EXPECT_EQ(rft.GetSize(), 10);
    EXPECT_EQ(rft.Tell(), 0);
    char buffer[32] = {};
    EXPECT_EQ(rft.Seek(4, 0), 0);
    // The read asks for 32 bytes, but from position 4 only 10 - 4 = 6 are left in the entry.
    EXPECT_EQ(rft.Read(buffer, sizeof buffer), 6u) << "capped at the entry's end";
    EXPECT_EQ(std::string(buffer, 6), "456789");
    EXPECT_EQ(rft.Tell(), 10);
    EXPECT_EQ(rft.Read(buffer, 1), 0u);
    // Origin 2 counts from the entry's end, not the file's: 10 - 3 = 7.
    EXPECT_EQ(rft.Seek(-3, 2), 0);
    EXPECT_EQ(rft.Tell(), 7);
    // Origin 1 counts from the current position 7, so this asks for 11, one past the size of 10.
    // The next one asks for -1.
    EXPECT_EQ(rft.Seek(4, 1), -1) << "past the end";
    EXPECT_EQ(rft.Seek(-8, 1), -1) << "before the start";
    EXPECT_EQ(rft.Seek(11, 0), -1);
    EXPECT_EQ(rft.Tell(), 7) << "a refused seek does not move";
    // A clone takes over the entry window and the position, not just the file.
    auto clone = rft.Clone(true);
    EXPECT_EQ(clone->GetSize(), 10);
    EXPECT_EQ(clone->Tell(), 7);
}

TEST_F(RenderedFontTest, FaceAndSizeNameTheFile)
{
    files.Add("F_20.rft", BuildRft("rft1", CRenderedFontFile::kLayoutRft1, {{'A', test::GreyPng(1, 1, {255})}}));
    auto renderer = Make();
    // The file name is built from the face, an underscore and the size; the extension is found by
    // the renderer.
    EXPECT_FALSE(renderer->setFont(true, "F", 20, false, false, false, false));
    EXPECT_TRUE(renderer->isPrerendered());
    EXPECT_EQ(renderer->getRenderedFileName(), "F_20.rft");
    EXPECT_TRUE(renderer->setFont(true, "F", 21, false, false, false, false)) << "no F_21.rft";
    // After the failed call the renderer stays usable: characters give empty glyphs, while a space
    // still gets a cell.
    EXPECT_TRUE(renderer->getGlyph('A', 0xFFFFFF, 0, 0).isEmpty());
    const auto space = renderer->getGlyph(32, 0xFFFFFF, 0, 0);
    // Half of 21 rounded up; at size 20 the same space is 10 wide.
    EXPECT_EQ(space.getRect().getWidth(), 11) << "the space rules still hold";
}

TEST_F(RenderedFontTest, GreyGlyphsGetTheBodyColourAndEffects)
{
    files.Add("G_20.rft", BuildRft("rft3", CRenderedFontFile::kLayoutRft3ShiftJis,
                                   {{0, Header("Shift_JIS")}, {'A', test::GreyPng(3, 2, {0, 128, 255, 255, 64, 0})}}));
    auto renderer = Make();
    ASSERT_FALSE(renderer->setFont(true, "G", 20, false, false, false, false));
    // These values come from the file's header, as no font is opened through the rasterizer for
    // them.
    EXPECT_EQ(renderer->getStrikeoutSize(), 2);
    EXPECT_EQ(renderer->getStrikeoutTop(), 5);
    EXPECT_EQ(renderer->getUnderlineSize(), 1);
    EXPECT_EQ(renderer->getUnderlineTop(), 7);
    EXPECT_FALSE(renderer->hasColorGlyphs());

    const auto glyph = renderer->getGlyph('A', 0x112233, 0, 0);
    ASSERT_EQ(glyph.getRect().getWidth(), 3);
    ASSERT_EQ(glyph.getRect().getHeight(), 2);
    // The grey level becomes the alpha value and the colour is the same everywhere, even where
    // alpha is 0.
    const std::vector<uint32_t> expected = {Argb(0x112233, 0),   Argb(0x112233, 128), Argb(0x112233, 255),
                                            Argb(0x112233, 255), Argb(0x112233, 64),  Argb(0x112233, 0)};
    EXPECT_EQ(test::GlyphPixels(glyph), expected);

    renderer->setShadow(true);
    renderer->setOutline(true);
    const auto framed = renderer->getGlyph('A', 0x112233, 0, 0);
    // The shadow adds 1 and the outline 2 in each direction: 3 + 3 = 6 wide and 2 + 3 = 5 high.
    EXPECT_EQ(framed.getRect().getWidth(), 6);
    EXPECT_EQ(framed.getRect().getHeight(), 5);
}

TEST_F(RenderedFontTest, ColourGlyphsAreCopiedWithoutEffects)
{
    // The third pixel is fully transparent but has blue in it; a straight copy keeps that,
    // blending would not.
    const std::vector<uint32_t> pixels = {0x80FF0000, 0xFF00FF00, 0x000000FF, 0x40102030};
    files.Add("C_20.rft", BuildRft("rft2", CRenderedFontFile::kLayoutRft1, {{'A', test::ArgbPng(2, 2, pixels)}}));
    auto renderer = Make();
    // The flag set here, the shadow, the outline and the requested white must all leave the stored
    // pixels and size as they are.
    ASSERT_FALSE(renderer->setFont(true, "C", 20, false, false, true, false));
    EXPECT_TRUE(renderer->hasColorGlyphs());
    renderer->setShadow(true);
    renderer->setOutline(true);
    const auto glyph = renderer->getGlyph('A', 0xFFFFFF, 0, 0);
    ASSERT_EQ(glyph.getRect().getWidth(), 2);
    ASSERT_EQ(glyph.getRect().getHeight(), 2);
    EXPECT_EQ(test::GlyphPixels(glyph), pixels);
}

TEST_F(RenderedFontTest, SpacesWithoutEntriesAreBlankCells)
{
    // "rft0" has no slot for the wide space 0x8140.
    files.Add("Z_20.rft", BuildRft("rft0", CRenderedFontFile::kLayoutRft0, {{'A', test::GreyPng(1, 1, {255})}}));
    struct Case {
        bool shadow, outline;
        uint16_t code;
        int32_t width, height;
    };
    // A wide space is as wide as the size, the narrow one half as wide. A shadow adds 1 and an
    // outline 2 to both sides: with both, 20 becomes 23.
    const Case cases[] = {
        {false, false, 0x8140, 20, 20}, {true, false, 0x8140, 21, 21}, {true, true, 0x8140, 23, 23},
        {false, false, 32, 10, 20},     {false, true, 32, 12, 22},
    };
    for (const Case& c : cases) {
        auto renderer = Make();
        ASSERT_FALSE(renderer->setFont(true, "Z", 20, false, false, false, false));
        renderer->setShadow(c.shadow);
        renderer->setOutline(c.outline);
        const auto glyph = renderer->getGlyph(c.code, 0xFFFFFF, 0, 0);
        ASSERT_FALSE(glyph.isEmpty());
        EXPECT_EQ(glyph.getRect().getWidth(), c.width) << std::hex << c.code;
        EXPECT_EQ(glyph.getRect().getHeight(), c.height) << std::hex << c.code;
        // Only spaces get a blank cell; a missing character must come back empty so that a caller
        // can tell.
        EXPECT_TRUE(renderer->getGlyph(0x889F, 0xFFFFFF, 0, 0).isEmpty()) << "no entry, not a space";
    }
}

TEST_F(RenderedFontTest, GlyphLargerThanAPageGetsASurfaceOfItsOwn)
{
    files.Add("L_20.rft", BuildRft("rft1", CRenderedFontFile::kLayoutRft1,
                                   {{'A', test::GreyPng(600, 2, std::vector<uint8_t>(1200, 255))},
                                    {'B', test::GreyPng(2, 2, {255, 255, 255, 255})}}));
    auto renderer = Make();
    ASSERT_FALSE(renderer->setFont(true, "L", 20, false, false, false, false));
    const auto wide = renderer->getGlyph('A', 0xFFFFFF, 0, 0);
    ASSERT_FALSE(wide.isEmpty());
    // 600 pixels don't fit in a page of 512, so the surface takes the glyph's own width and the
    // rectangle covers it from the origin.
    EXPECT_EQ(wide.getSurface()->getWidth(), 600);
    EXPECT_EQ(wide.getRect(), CRect(0, 0, 600, 2, true));
    const auto small = renderer->getGlyph('B', 0xFFFFFF, 0, 0);
    EXPECT_NE(small.getSurface(), wide.getSurface());
    // The small glyph goes to an ordinary page, unaffected by the large one before it.
    EXPECT_EQ(small.getSurface()->getWidth(), 512);
}

// Every broken file fails to open its entry and gives no glyph; none crashes or reads outside.
TEST_F(RenderedFontTest, CorruptFilesFailCleanly)
{
    const std::string png = test::GreyPng(1, 1, {255});
    const std::string good = BuildRft("rft1", CRenderedFontFile::kLayoutRft1, {{'A', png}});
    // 'A' is 65 - 33 = 32 slots in, after the 4 magic bytes and at 8 bytes a slot, so the entry
    // starts at 260.
    const size_t indexA = 4 + 8 * 32;  // slot of 'A' in "rft1"
    struct Case {
        const char* what;
        std::string bytes;
    };
    std::vector<Case> cases;
    cases.push_back({"empty", ""});
    cases.push_back({"magic only", "rft1"});
    cases.push_back({"cut magic", "rf"});
    cases.push_back({"unknown magic", "rft9" + good.substr(4)});
    // Keeps the offset of A's entry and cuts off its size.
    cases.push_back({"index cut before the entry of A", good.substr(0, indexA + 4)});
    cases.push_back({"entry cut short", good.substr(0, good.size() - 1)});
    std::string beyond = good;
    // Still positive as a signed 32-bit number, so a check for negative offsets alone would not
    // catch it.
    PutU32(beyond, indexA, 0x7FFFFFF0);
    cases.push_back({"offset beyond the file", beyond});
    std::string wrap = good;
    PutU32(wrap, indexA, 0xFFFFFFFF);
    // Added in 32 bits, the two give 0xFFFFFFFE, so the end of the entry must not be worked out in
    // that width.
    PutU32(wrap, indexA + 4, 0xFFFFFFFF);
    cases.push_back({"offset and size wrapping around", wrap});
    std::string zero = good;
    PutU32(zero, indexA + 4, 0);
    cases.push_back({"empty entry", zero});
    std::string garbage = good;
    // The image is the last thing in the file. Replacing it at equal length leaves the index
    // valid, so only decoding can fail.
    garbage.replace(garbage.size() - png.size(), png.size(), std::string(png.size(), 'x'));
    cases.push_back({"undecodable image", garbage});
    // A's own entry is intact; the absent header alone has to make the open fail.
    cases.push_back({"rft3 without header", BuildRft("rft3", CRenderedFontFile::kLayoutRft3ShiftJis, {{'A', png}})});
    cases.push_back({"rft3 with a huge header",
                     BuildRft("rft3", CRenderedFontFile::kLayoutRft3ShiftJis,
                              {{0, std::string(CRenderedFontFile::kMaxHeaderSize + 1, ';')}, {'A', png}})});
    // The explicit length is needed because the literal contains zero bytes, which would otherwise
    // end the string after five characters.
    cases.push_back({"rft3 with the index cut inside the header slot", std::string("rft3\x04\x00\x00", 7)});

    int n = 0;
    for (const Case& c : cases) {
        // Each case gets a face name of its own, so tables shared between renderers can't carry
        // one case over to the next.
        const std::string face = "bad" + std::to_string(n++);
        files.Add(face + "_20.rft", c.bytes);
        CRenderedFontFile rft(files);
        // This entry opens normally, since the window doesn't look at the image; it is left to the
        // glyph check below.
        if (std::string(c.what) != "undecodable image") {
            EXPECT_TRUE(rft.openEntry(face + "_20.rft", 'A')) << c.what;
            EXPECT_EQ(rft.GetSize(), -1) << c.what;
        }
        auto renderer = Make();
        // The result is not checked, because what counts for all the cases is that no glyph comes
        // out.
        renderer->setFont(true, face, 20, false, false, false, false);
        EXPECT_TRUE(renderer->getGlyph('A', 0xFFFFFF, 0, 0).isEmpty()) << c.what;
    }
}

}  // namespace
}  // namespace velmora
