// PNG decoding of every colour type and depth, text chunks, encoding, and damaged files.
#include "GRAPHICS/CSurface.h"
#include "GRAPHICS/PNG/CPng.h"
#include "ImageFixtures.h"
#include "MemoryFile.h"

#include <gtest/gtest.h>

namespace velmora {
namespace {

using test::CMemoryFileFactory;
using test::PngImage;
using test::SpySurface;

// Loads `bytes` as one in-memory file through a fresh decoder.
bool Load(CPng& png, ISurface* surface, const std::string& bytes)
{
    CMemoryFileFactory files;
    files.Add("f", bytes);
    auto file = files.Create();
    // Open and load both return true on failure, so false is the good result throughout these
    // tests.
    EXPECT_FALSE(file->Open("f"));
    return png.load(surface, *file);
}

PngImage Pattern(int colorType, int depth, bool interlaced)
{
    PngImage image;
    image.width = 13;  // odd sizes exercise every interlace pass and partial bytes
    image.height = 7;
    image.colorType = colorType;
    image.bitDepth = depth;
    image.interlaced = interlaced;
    image.rows.resize(test::PngRowBytes(image) * image.height);
    for (size_t i = 0; i < image.rows.size(); ++i)
        image.rows[i] = test::Noise(uint32_t(i), 3, 0);
    // The palette values wrap at 256: entry 0 is 0, 7, 14 and entry 1 is 21, 28, 35.
    if (colorType == 3) {
        // 2^depth entries: every index the rows can hold is in the palette.
        for (int i = 0; i < (1 << depth) * 3; ++i)
            image.palette.push_back(uint8_t(i * 7));
    }
    return image;
}

// Sample `index` of a row in PNG's packing: 1, 2 and 4 bits from the high end of each byte,
// 16-bit samples big-endian (their high byte is what an 8-bit surface keeps).
int Sample(const uint8_t* row, int index, int depth)
{
    if (depth == 16)
        return row[index * 2];
    if (depth == 8)
        return row[index];
    // With depth 2, sample 5 starts at bit 10, which is byte 1, bit 2 from its high end. The shift
    // is 8 - 2 - 2 = 4 and the mask is 3.
    const int bit = index * depth;
    return (row[bit / 8] >> (8 - depth - bit % 8)) & ((1 << depth) - 1);
}

// The B, G, R, A bytes (or the grey byte) a pixel of `image` should decode to.
std::vector<uint8_t> ExpectedPixel(const PngImage& image, const uint8_t* row, int x)
{
    const int depth = image.bitDepth;
    auto sample = [&](int channel, int channels) { return Sample(row, x * channels + channel, depth); };
    // Small grey samples are stretched to the full byte range: at depth 2 the values 0, 1, 2, 3
    // become 0, 85, 170, 255. Samples of 8 or 16 bits are already one byte here.
    auto scaled = [&](int value) { return depth >= 8 ? value : value * 255 / ((1 << depth) - 1); };
    switch (image.colorType) {
    case 0: return {uint8_t(scaled(sample(0, 1)))};
    // The file stores R, G, B and the surface B, G, R, so the channels are read backwards; the
    // missing alpha becomes 255.
    case 2: return {uint8_t(sample(2, 3)), uint8_t(sample(1, 3)), uint8_t(sample(0, 3)), 255};
    case 3: {
        // A palette index is used as it is, never scaled; each palette entry takes three bytes.
        const int index = sample(0, 1);
        const int i = index * 3;
        // The alpha table may be shorter than the palette, and entries beyond its end are opaque.
        const uint8_t alpha = size_t(index) < image.paletteAlpha.size() ? image.paletteAlpha[index] : 255;
        return {image.palette[i + 2], image.palette[i + 1], image.palette[i], alpha};
    }
    case 4: {
        const uint8_t grey = uint8_t(sample(0, 2));
        return {grey, grey, grey, uint8_t(sample(1, 2))};
    }
    default: return {uint8_t(sample(2, 4)), uint8_t(sample(1, 4)), uint8_t(sample(0, 4)), uint8_t(sample(3, 4))};
    }
}

TEST(Png, DecodesEveryColourTypeAndDepth)
{
    struct Case {
        int colorType, depth;
        bool interlaced;
        // The surface format to expect: 0 for grey, 1 for colour without alpha, 2 for colour with
        // alpha. A palette image moves from 1 to 2 when it has an alpha table.
        int format;
        bool transparentPalette = false;
    };
    const Case cases[] = {
        {0, 1, false, 0}, {0, 2, false, 0}, {0, 4, false, 0}, {0, 8, false, 0}, {0, 16, false, 0},
        {2, 8, false, 1}, {2, 16, false, 1},
        {3, 1, false, 1}, {3, 2, false, 1}, {3, 4, false, 1}, {3, 8, false, 1}, {3, 8, true, 1},
        {4, 8, false, 2}, {4, 16, false, 2},
        {6, 8, false, 2}, {6, 16, false, 2},
        {0, 8, true, 0},  {2, 8, true, 1},  {6, 8, true, 2},  {6, 16, true, 2}, {0, 2, true, 0},
        {3, 4, false, 2, true}, {3, 8, true, 2, true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << "colour type " << c.colorType << ", depth " << c.depth
                                        << (c.interlaced ? ", interlaced" : ""));
        PngImage image = Pattern(c.colorType, c.depth, c.interlaced);
        // Four entries are fewer than the 16 or 256 colours of these palettes, so both the listed
        // alphas and the opaque default are exercised.
        if (c.transparentPalette)
            image.paletteAlpha = {0, 128, 255, 7};
        CPng png;
        CSurface surface;
        ASSERT_FALSE(Load(png, &surface, test::WritePng(image))) << png.getLastError();
        ASSERT_EQ(surface.getFormat(), c.format);
        ASSERT_EQ(surface.getWidth(), 13);
        ASSERT_EQ(surface.getHeight(), 7);
        for (int y = 0; y < 7; ++y) {
            const uint8_t* in = image.rows.data() + y * test::PngRowBytes(image);
            const uint8_t* out = surface.getRow(y);
            for (int x = 0; x < 13; ++x) {
                const std::vector<uint8_t> expected = ExpectedPixel(image, in, x);
                // The length of the expected pixel is also the surface's bytes per pixel: 1 for
                // grey and 4 otherwise.
                for (size_t b = 0; b < expected.size(); ++b)
                    ASSERT_EQ(out[x * expected.size() + b], expected[b]) << x << "," << y << " byte " << b;
            }
        }
    }
}

TEST(Png, ReadsTextChunksAndANullSurfaceReadsOnlyThem)
{
    PngImage image = Pattern(6, 8, false);
    image.text = {{"Title", "first"}, {"Comment", "sample"}};
    CPng png;
    ASSERT_FALSE(Load(png, nullptr, test::WritePng(image)));
    EXPECT_EQ(png.getTexts(), (CPng::TextMap{{"Title", "first"}, {"Comment", "sample"}}));

    // The decoder is used a second time on purpose, so texts left from the first load would show
    // up.
    image.text = {{"Other", "x"}};
    CSurface surface;
    ASSERT_FALSE(Load(png, &surface, test::WritePng(image)));
    EXPECT_EQ(png.getTexts(), (CPng::TextMap{{"Other", "x"}})) << "replaced, not merged";
    EXPECT_EQ(surface.getWidth(), 13);
}

TEST(Png, SavedSurfacesDecodeToTheSamePixels)
{
    const int32_t formats[] = {ISurface::PIXEL_GRAY8, ISurface::PIXEL_XRGB32, ISurface::PIXEL_ARGB32};
    const int colorTypes[] = {0, 2, 6};
    for (int i = 0; i < 3; ++i) {
        SCOPED_TRACE(formats[i]);
        CSurface source;
        ASSERT_FALSE(source.create(9, 5, formats[i]));
        for (int y = 0; y < 5; ++y)
            for (int b = 0; b < source.getPitch(); ++b)
                source.getRow(y)[b] = test::Noise(b, y, 9);
        CPng png;
        std::string out;
        // A PNG keyword has 1 to 79 bytes, so the empty one and the one of 80 are left out while
        // the save still succeeds.
        const CPng::TextMap text = {{"Software", "velmora"}, {"", "no keyword"}, {std::string(80, 'k'), "too long"}};
        ASSERT_FALSE(png.save(source, out, 9, text));
        ASSERT_GT(out.size(), 26u);
        // Offset 25 is 8 bytes of signature, 4 of length, 4 of chunk type, 4 of width, 4 of height
        // and 1 of bit depth.
        EXPECT_EQ(out[25], char(colorTypes[i])) << "IHDR colour type";
        EXPECT_LT(out.find("tEXt"), out.find("IDAT")) << "text before the image data";

        CSurface back;
        ASSERT_FALSE(Load(png, &back, out)) << png.getLastError();
        EXPECT_EQ(png.getTexts(), (CPng::TextMap{{"Software", "velmora"}}));
        ASSERT_EQ(back.getFormat(), formats[i]);
        for (int y = 0; y < 5; ++y) {
            for (int x = 0; x < 9; ++x) {
                const int32_t want = source.getPixel(CPoint(x, y));
                const int32_t got = back.getPixel(CPoint(x, y));
                if (formats[i] == ISurface::PIXEL_XRGB32)  // the meaningless byte comes back as 255
                    ASSERT_EQ(uint32_t(got), (uint32_t(want) & 0xFFFFFF) | 0xFF000000u);
                else
                    ASSERT_EQ(got, want);
            }
        }
    }
}

TEST(Png, SavingASurfaceWithoutPixelsFails)
{
    CSurface empty;
    // Format 7 is not one of the surface formats, so the surface is left without pixels to save.
    empty.create(4, 4, 7);
    CPng png;
    std::string out;
    EXPECT_TRUE(png.saveSimple(empty, out, -1));
}

TEST(Png, DamagedFilesFailWithoutCrashing)
{
    const std::string good = test::NoisePng(64, 64, 6);
    // A chunk begins with its 4-byte length, just before the type name, so this is the start of
    // the whole IDAT chunk.
    const size_t idat = good.find("IDAT") - 4;
    struct Case {
        const char* what;
        std::string bytes;
    };
    std::vector<Case> cases = {
        {"empty", ""},
        {"signature only", good.substr(0, 8)},
        {"no IHDR first", std::string("\x89PNG\r\n\x1a\n\0\0\0\0IEND", 16)},
        {"a GIF", "GIF89a\x01\x00\x01\x00\x00\x00\x00;"},
        {"cut after IHDR", good.substr(0, idat)},
        {"cut inside the image data", good.substr(0, idat + 100)},
        {"cut near the end of the image data", good.substr(0, good.size() - 40)},
    };
    std::string crc = good;
    // The chunk's data starts 8 bytes in, so this changes compressed bytes and the stored CRC no
    // longer matches.
    crc[idat + 200] ^= 0x55;
    cases.push_back({"image data with a bad CRC", crc});
    std::string header = good;
    // Byte 17 belongs to the width field, which starts at 16, so the header's CRC no longer
    // matches.
    header[17] ^= 1;
    cases.push_back({"header with a bad CRC", header});
    for (const Case& c : cases) {
        // Each file is tried with both ways of reading, since a cut or damaged file must fail in
        // either.
        for (bool whole : {false, true}) {
            SCOPED_TRACE(testing::Message() << c.what << (whole ? " (read whole)" : ""));
            CPng png;
            png.setReadWholeFile(whole);
            CSurface surface;
            EXPECT_TRUE(Load(png, &surface, c.bytes));
            EXPECT_FALSE(png.getLastError().empty());
        }
    }
}

TEST(Png, ImplausibleHeadersAreRefusedBeforeAnyAllocation)
{
    const std::string good = test::NoisePng(16, 16, 6);
    struct Case {
        const char* what;
        uint32_t width, height;
    };
    // Some cases break a limit on one side, others only on the total. 8000 x 8000 pixels of 4
    // bytes need 256,000,000 bytes, far more than a file of about a kilobyte can inflate to at
    // 1032:1.
    const Case cases[] = {
        {"100000 x 100000", 100000, 100000},
        {"65536 wide", 65536, 1},
        {"zero width", 0, 16},
        {"zero height", 16, 0},
        {"8000 x 8000 in a file of a kilobyte", 8000, 8000},
        {"65535 x 65535", 65535, 65535},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        std::string bytes = good;
        // The IHDR chunk starts at 8, right after the signature, with the width at 16 and the
        // height at 20.
        test::PatchPngWord(bytes, 8, 16, c.width);
        test::PatchPngWord(bytes, 8, 20, c.height);
        CPng png;
        SpySurface surface;
        EXPECT_TRUE(Load(png, &surface, bytes));
        // The spy counts calls to create; none means the header was refused before pixel memory
        // was asked for.
        EXPECT_EQ(surface.creates, 0);
    }
}

TEST(Png, HighlyCompressedImagesWithinTheDeflateLimitStillLoad)
{
    // A flat image compresses close to zlib's 1032:1 limit and must not be taken for a lie.
    PngImage flat;
    flat.width = 2048;
    flat.height = 1024;
    flat.colorType = 6;
    flat.level = 9;
    // 2048 x 1024 pixels of 4 bytes make 8,388,608 zero bytes, so the check below wants a file of
    // at most about 9,320 bytes.
    flat.rows.assign(test::PngRowBytes(flat) * flat.height, 0);
    const std::string bytes = test::WritePng(flat);
    ASSERT_LT(bytes.size() * 900, flat.rows.size()) << "the fixture should be near the limit";
    CPng png;
    CSurface surface;
    EXPECT_FALSE(Load(png, &surface, bytes)) << png.getLastError();
}

}  // namespace
}  // namespace velmora
