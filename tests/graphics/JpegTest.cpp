// JPEG decoding: baseline, progressive and grey images, alpha streams, damaged and lying files.
#include "GRAPHICS/CSurface.h"
#include "GRAPHICS/JPEG/CJpg.h"
#include "ImageFixtures.h"
#include "MemoryFile.h"

#include <gtest/gtest.h>

#include <cstdlib>

namespace velmora {
namespace {

using test::JpegImage;
using test::SpySurface;

// Runs JPEG streams through the engine's decoder and compares the surface with a separate libjpeg
// decode of the same bytes, then checks that damaged, unsupported or implausible input is refused.
// Streams come from the fixture writers or from files on disk, and the small helpers pass them on
// as colour alone or colour plus alpha. Decoding, loading and opening return true on failure, so
// success is asserted as false. Where one decoder object serves several calls, the test also
// covers state left by the call before.
bool Decode(CJpg& jpg, ISurface* surface, const std::string& bytes)
{
    return jpg.decode(surface, reinterpret_cast<const uint8_t*>(bytes.data()), bytes.size(), nullptr, 0);
}

bool DecodeWithAlpha(CJpg& jpg, ISurface& surface, const std::string& colour, const std::string& alpha)
{
    return jpg.decode(&surface, reinterpret_cast<const uint8_t*>(colour.data()), colour.size(),
                      reinterpret_cast<const uint8_t*>(alpha.data()), alpha.size());
}

std::string ReadFixture(const std::string& name)
{
    CFile file;
    std::string bytes;
    // A file that did not open is never read, as the second operand is then skipped. The failure
    // is recorded without leaving the function, because the fatal ASSERT macros cannot be used in
    // a function that returns a value.
    if (file.Open(std::string(VELMORA_TEST_DATA) + "/graphics/data/" + name) || ReadAll(file, bytes))
        ADD_FAILURE() << "missing fixture " << name;
    return bytes;
}

// Four flat quadrants, red, green, blue and white, of a 2w x 2h image.
JpegImage Quadrants(int w, int h, int components)
{
    JpegImage image;
    image.width = 2 * w;
    image.height = 2 * h;
    image.components = components;
    image.quality = 95;
    // The row is picked by (y >= h) * 2 + (x >= w), so the lower left quadrant takes index 2,
    // blue. With one component the table is not used: the image is a left-to-right ramp, where
    // column 15 of 16 gets 15 * 255 / 16 = 239. The table has three channels, so this works for
    // one or three components only.
    const uint8_t colours[4][3] = {{255, 0, 0}, {0, 255, 0}, {0, 0, 255}, {255, 255, 255}};
    for (int y = 0; y < 2 * h; ++y)
        for (int x = 0; x < 2 * w; ++x)
            for (int c = 0; c < components; ++c)
                image.pixels.push_back(components == 1 ? uint8_t(x * 255 / (2 * w)) : colours[(y >= h) * 2 + (x >= w)][c]);
    return image;
}

// The engine's surface must hold exactly what plain libjpeg decodes, channels in B, G, R order.
void ExpectSameAsPlainDecode(const std::string& bytes, ISurface& surface)
{
    int w = 0, h = 0, components = 0;
    const std::vector<uint8_t> plain = test::DecodeJpegPlain(bytes, w, h, components);
    // The sizes are asserted before the loops, which index surface rows by the plain decode's
    // width and height. A fatal assertion leaves only this helper, and the calling test goes on.
    ASSERT_EQ(surface.getWidth(), w);
    ASSERT_EQ(surface.getHeight(), h);
    for (int y = 0; y < h; ++y) {
        const uint8_t* row = surface.getRow(y);
        for (int x = 0; x < w; ++x) {
            const uint8_t* p = plain.data() + (size_t(y) * w + x) * components;
            // Grey surfaces hold one byte a pixel. Colour ones hold four, and the fourth is not
            // compared here because the plain decode has nothing to match it with.
            if (components == 1) {
                ASSERT_EQ(row[x], p[0]) << x << "," << y;
            } else {
                ASSERT_EQ(row[x * 4 + 0], p[2]) << x << "," << y;
                ASSERT_EQ(row[x * 4 + 1], p[1]) << x << "," << y;
                ASSERT_EQ(row[x * 4 + 2], p[0]) << x << "," << y;
            }
        }
    }
}

TEST(Jpeg, DecodesBaselineProgressiveAndArithmeticImagesExactlyLikeLibjpeg)
{
    struct Case {
        const char* what;
        int components;
        bool progressive, arithmetic;
        int format;
    };
    const Case cases[] = {
        {"baseline colour", 3, false, false, ISurface::PIXEL_XRGB32},
        {"progressive colour", 3, true, false, ISurface::PIXEL_XRGB32},
        {"arithmetic colour", 3, false, true, ISurface::PIXEL_XRGB32},
        {"baseline grey", 1, false, false, ISurface::PIXEL_GRAY8},
        {"progressive grey", 1, true, false, ISurface::PIXEL_GRAY8},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        // The image is 38 x 26, neither side a multiple of 8, so the blocks at the right and
        // bottom are only partly visible and the quadrant borders at 19 and 13 fall inside blocks.
        JpegImage image = Quadrants(19, 13, c.components);  // edges cut through blocks
        image.progressive = c.progressive;
        image.arithmetic = c.arithmetic;
        const std::string bytes = test::WriteJpeg(image);
        CJpg jpg;
        CSurface surface;
        ASSERT_FALSE(Decode(jpg, &surface, bytes)) << jpg.getLastError();
        ASSERT_EQ(surface.getFormat(), c.format);
        ExpectSameAsPlainDecode(bytes, surface);
    }
}

TEST(Jpeg, FilesFromImageMagickDecodeToTheirColours)
{
    // 32 x 32, quadrants red, green / blue, white, 4:2:0, written by ImageMagick's convert.
    for (const char* name : {"quadrants-baseline.jpg", "quadrants-progressive.jpg"}) {
        SCOPED_TRACE(name);
        CJpg jpg;
        CFile file;
        ASSERT_FALSE(file.Open(std::string(VELMORA_TEST_DATA) + "/graphics/data/" + name));
        CSurface surface;
        ASSERT_FALSE(jpg.load(&surface, file)) << jpg.getLastError();
        ASSERT_EQ(surface.getFormat(), ISurface::PIXEL_XRGB32);
        ASSERT_EQ(surface.getWidth(), 32);
        // The points lie well inside their quadrants, whose borders meet at 16, so colour bleeding
        // at the edges does not reach them.
        const struct {
            int x, y;
            uint32_t rgb;
        } samples[] = {{4, 4, 0xFF0000}, {27, 4, 0x00FF00}, {4, 27, 0x0000FF}, {27, 27, 0xFFFFFF}};
        for (const auto& s : samples) {
            // The pixel value has blue in its low byte and red in the third. Comparing channel by
            // channel lets each be off by up to 12 from lossy coding and leaves the top byte out.
            const uint32_t got = uint32_t(surface.getPixel(CPoint(s.x, s.y)));
            for (int shift : {0, 8, 16})
                EXPECT_NEAR(int((got >> shift) & 255), int((s.rgb >> shift) & 255), 12)
                    << s.x << "," << s.y << " shift " << shift;
        }
        // The tolerance above shows that the colours are plausible; this comparison then pins down
        // each byte.
        ExpectSameAsPlainDecode(ReadFixture(name), surface);
    }
}

TEST(Jpeg, AlphaStreamFillsTheFourthByte)
{
    const std::string colour = test::WriteJpeg(Quadrants(8, 8, 3));
    const std::string alpha = test::WriteJpeg(Quadrants(8, 8, 1));
    CJpg jpg;
    // A larger alpha plane first, so the reused buffer holds stale bytes beyond the next plane.
    CSurface big;
    ASSERT_FALSE(DecodeWithAlpha(jpg, big, test::WriteJpeg(Quadrants(24, 24, 3)), test::WriteJpeg(Quadrants(24, 24, 1))));
    // Decoded by the same object as the 48 x 48 pair above, whose alpha plane held 2304 bytes
    // against the 256 needed now.
    CSurface surface;
    ASSERT_FALSE(DecodeWithAlpha(jpg, surface, colour, alpha)) << jpg.getLastError();
    ASSERT_EQ(surface.getFormat(), ISurface::PIXEL_ARGB32);
    ExpectSameAsPlainDecode(colour, surface);
    int w, h, components;
    // The alpha stream is a ramp that changes with x, so values written to the wrong column would
    // show up.
    const std::vector<uint8_t> plainAlpha = test::DecodeJpegPlain(alpha, w, h, components);
    for (int y = 0; y < h; ++y)
        for (int x = 0; x < w; ++x)
            ASSERT_EQ(surface.getRow(y)[x * 4 + 3], plainAlpha[size_t(y) * w + x]) << x << "," << y;
}

TEST(Jpeg, RefusesWhatItCannotShow)
{
    const std::string colour = test::WriteJpeg(Quadrants(8, 8, 3));
    const std::string grey = test::WriteJpeg(Quadrants(8, 8, 1));
    // Quadrants has no colours for a fourth channel, so only its size is used here, and the
    // samples are replaced by 16 * 16 * 4 equal bytes.
    JpegImage cmyk = Quadrants(8, 8, 1);
    cmyk.components = 4;
    cmyk.pixels.clear();
    cmyk.pixels.resize(16 * 16 * 4, 99);
    // One decoder and one surface serve all the refusals, so each call after the first starts from
    // what a failed one left behind.
    CJpg jpg;
    CSurface surface;
    EXPECT_TRUE(Decode(jpg, &surface, test::WriteJpeg(cmyk))) << "four components";
    EXPECT_TRUE(DecodeWithAlpha(jpg, surface, colour, colour)) << "a colour alpha stream";
    EXPECT_TRUE(DecodeWithAlpha(jpg, surface, grey, grey)) << "a grey image with alpha";
    // 16 x 18 against 16 x 16: the planes must agree in both sides for each pixel to have an alpha
    // value.
    EXPECT_TRUE(DecodeWithAlpha(jpg, surface, colour, test::WriteJpeg(Quadrants(8, 9, 1))))
        << "an alpha plane of another size";
    EXPECT_TRUE(DecodeWithAlpha(jpg, surface, colour, "\xFF")) << "a one-byte alpha stream";
    // A missing surface and an empty stream are reported as ordinary failures too.
    EXPECT_TRUE(jpg.decode(nullptr, reinterpret_cast<const uint8_t*>(colour.data()), colour.size(), nullptr, 0));
    EXPECT_TRUE(jpg.decode(&surface, nullptr, 0, nullptr, 0));
}

TEST(Jpeg, DamagedFilesFail)
{
    for (bool progressive : {false, true}) {
        const std::string good = test::NoiseJpeg(64, 48, progressive);
        std::string markerInScan = good;
        // 0xFF 0xD9 is the end-of-image marker. Halfway through the file it falls into the
        // compressed data and ends the scan before the rows are complete.
        markerInScan[good.size() / 2] = char(0xFF);
        markerInScan[good.size() / 2 + 1] = char(0xD9);
        // The start marker is right and the rest is noise, generated from fixed inputs so that
        // each run sees the same bytes.
        std::string garbage = "\xFF\xD8";
        for (int i = 0; i < 300; ++i)
            garbage += char(test::Noise(i, 1, 1));
        // libjpeg by itself only warns when data ends early and fills in the rest, so the
        // truncated files fail only if the decoder counts such damage as an error. Even the loss
        // of the two-byte end marker has to be refused.
        const struct {
            const char* what;
            std::string bytes;
        } cases[] = {
            {"empty", ""},
            {"one byte", "\xFF"},
            {"not a JPEG", "\x89PNG\r\n\x1a\n"},
            {"start marker only", "\xFF\xD8"},
            {"garbage after the start marker", garbage},
            {"cut in the header", good.substr(0, 120)},
            {"cut in half", good.substr(0, good.size() / 2)},
            {"end marker missing", good.substr(0, good.size() - 2)},
            {"an end marker inside the scan", markerInScan},
        };
        for (const auto& c : cases) {
            SCOPED_TRACE(testing::Message() << c.what << (progressive ? " (progressive)" : ""));
            // A new decoder for each case, so the error text checked below can only come from this
            // decode.
            CJpg jpg;
            CSurface surface;
            EXPECT_TRUE(Decode(jpg, &surface, c.bytes));
            EXPECT_FALSE(jpg.getLastError().empty());
        }
        CJpg jpg;
        CSurface surface;
        // Without this, a decoder that refused everything would pass the cases above.
        EXPECT_FALSE(Decode(jpg, &surface, good)) << "the undamaged file";
    }
}

TEST(Jpeg, ImplausibleHeadersAreRefusedBeforeAnyAllocation)
{
    const std::string good = test::NoiseJpeg(16, 16);
    // 60000 x 60000 is 3.6 billion pixels, more than a signed 32-bit product can hold. 8000 x 8000
    // passes as a pair of sides but claims 64 million pixels from about a kilobyte, some 64000 a
    // byte, which is several times the best ratio expected of the flat pictures in the next test.
    const struct {
        const char* what;
        uint16_t width, height;
    } cases[] = {
        {"60000 x 60000", 60000, 60000},
        {"8000 x 8000 in a file of a kilobyte", 8000, 8000},
        {"zero height", 16, 0},
        {"zero width", 0, 16},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        // The patch edits in place, so each case works on its own copy of the good file.
        std::string bytes = good;
        test::PatchJpegSize(bytes, c.width, c.height);
        CJpg jpg;
        SpySurface surface;
        EXPECT_TRUE(Decode(jpg, &surface, bytes));
        // A failed decode alone would not show when the refusal came; a count of zero shows that
        // the header was judged before the surface was asked for memory.
        EXPECT_EQ(surface.creates, 0);
    }
}

TEST(Jpeg, FlatPicturesAtTheLimitsOfEachEntropyCoderStillLoad)
{
    // Flat pictures compress best: about 160 pixels a byte with optimised Huffman tables,
    // about 10000 with arithmetic coding.
    for (bool arithmetic : {false, true}) {
        SCOPED_TRACE(arithmetic ? "arithmetic" : "progressive Huffman");
        // The counterpart of the refusals above: a limit on pixels per byte must not reject real
        // pictures. At the quoted rates these 2,073,600 pixels shrink to about 13 KB with Huffman
        // tables and to a few hundred bytes with arithmetic coding.
        JpegImage flat;
        flat.width = 1920;
        flat.height = 1080;
        flat.pixels.assign(size_t(1920) * 1080 * 3, 128);
        // libjpeg optimises the Huffman tables whenever it writes a progressive file, which gives
        // the first case its high ratio.
        flat.progressive = !arithmetic;
        flat.arithmetic = arithmetic;
        const std::string bytes = test::WriteJpeg(flat);
        CJpg jpg;
        CSurface surface;
        EXPECT_FALSE(Decode(jpg, &surface, bytes)) << jpg.getLastError() << " (" << bytes.size() << " bytes)";
    }
}

TEST(Jpeg, LoadReadsTheWholeFileFromItsStart)
{
    test::CMemoryFileFactory files;
    files.Add("x", test::NoiseJpeg(24, 8));
    auto file = files.Create();
    ASSERT_FALSE(file->Open("x"));
    char skip[5];
    file->Read(skip, 5);  // a previous decoder may have left the position anywhere
    CJpg jpg;
    CSurface surface;
    // Reading on from byte 5 would miss the start marker, so success here means that load went
    // back to the beginning.
    ASSERT_FALSE(jpg.load(&surface, *file)) << jpg.getLastError();
    EXPECT_EQ(surface.getWidth(), 24);
    std::vector<std::string> extensions;
    jpg.getExtensions(extensions);
    // The order matters as well as the content, because the registry tries a decoder's extensions
    // in the order given here.
    EXPECT_EQ(extensions, (std::vector<std::string>{"jpg", "jpeg", "JPG", "JPEG"}));
}

}  // namespace
}  // namespace velmora
