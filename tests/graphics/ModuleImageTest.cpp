// WebP and AVIF pictures through their modules: the pixels against the same picture as PNG,
// the surface format, damaged and oversized files, and a module that cannot be loaded.
#include "FILE/CFile.h"
#include "FILE/MediaFormats.h"
#include "GRAPHICS/CModuleImageLoader.h"
#include "GRAPHICS/CSurface.h"
#include "GRAPHICS/PNG/CPng.h"
#include "MemoryFile.h"
#include "support/TestSupport.h"

#include <gtest/gtest.h>

#include <cstdlib>

namespace velmora {
namespace {

std::string Fixture(const std::string& name)
{
    return test::ReadFileBytes(std::string(VELMORA_TEST_DATA) + "/graphics/data/" + name);
}

// Decodes `bytes` with `loader`; true on failure, like the loaders.
bool Decode(IGraphicLoader& loader, const std::string& bytes, CSurface& surface)
{
    test::CMemoryFileFactory files;
    files.Add("picture", bytes);
    std::unique_ptr<CFile> file = files.Create();
    return file->Open("picture") || loader.load(&surface, *file);
}

// The largest difference of any byte (alpha only where both pictures have it), and the mean
// difference of the colour bytes of pixels that are not fully transparent.
struct Difference {
    int largest = 0;
    double mean = 0;
};
Difference Compare(const ISurface& actual, const ISurface& reference)
{
    Difference result;
    int64_t sum = 0, count = 0;
    const bool alpha = actual.getFormat() == ISurface::PIXEL_ARGB32 && reference.getFormat() == ISurface::PIXEL_ARGB32;
    for (int32_t y = 0; y < reference.getHeight(); ++y) {
        const uint8_t* a = const_cast<ISurface&>(actual).getRow(y);
        const uint8_t* r = const_cast<ISurface&>(reference).getRow(y);
        for (int32_t x = 0; x < reference.getWidth(); ++x, a += 4, r += 4) {
            for (int i = 0; i < 4; ++i) {
                if (i == 3 && !alpha)
                    continue;
                // Colour under full transparency shows nowhere, and lossy coders drop it.
                if (i < 3 && alpha && r[3] == 0)
                    continue;
                const int d = std::abs(a[i] - r[i]);
                result.largest = std::max(result.largest, d);
                if (i < 3) {
                    sum += d;
                    ++count;
                }
            }
        }
    }
    result.mean = count ? double(sum) / double(count) : 0.0;
    return result;
}

TEST(ModuleImage, DecodesLikeTheSamePictureAsPng)
{
    CSurface reference;
    CPng png;
    ASSERT_FALSE(Decode(png, Fixture("sprite.png"), reference));
    ASSERT_EQ(reference.getFormat(), ISurface::PIXEL_ARGB32);
    const struct {
        const char* file;
        const ModuleImageFormat& format;
        int largest;  // 0: exact
        double mean;
    } cases[] = {
        {"sprite-lossless.webp", WebpImageFormat(), 0, 0.0},
        {"sprite-animated.webp", WebpImageFormat(), 0, 0.0},  // the first frame
        {"sprite-lossy.webp", WebpImageFormat(), 16, 2.0},
        {"sprite.avif", AvifImageFormat(), 16, 2.0},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.file);
        CModuleImageLoader loader(c.format);
        CSurface surface;
        ASSERT_FALSE(Decode(loader, Fixture(c.file), surface)) << loader.getLastError();
        ASSERT_EQ(surface.getWidth(), reference.getWidth());
        ASSERT_EQ(surface.getHeight(), reference.getHeight());
        EXPECT_EQ(surface.getFormat(), ISurface::PIXEL_ARGB32);
        const Difference d = Compare(surface, reference);
        EXPECT_LE(d.largest, c.largest) << "mean " << d.mean;
        EXPECT_LE(d.mean, c.mean);
    }
}

TEST(ModuleImage, APictureWithoutAlphaIsFormatOne)
{
    CModuleImageLoader loader(WebpImageFormat());
    CSurface surface;
    ASSERT_FALSE(Decode(loader, Fixture("opaque.webp"), surface)) << loader.getLastError();
    EXPECT_EQ(surface.getFormat(), ISurface::PIXEL_XRGB32);
    EXPECT_EQ(surface.getWidth(), 40);
    // A green-to-yellow ramp.
    const uint32_t pixel = uint32_t(surface.getPixel(CPoint(0, 0)));
    EXPECT_GT((pixel >> 8) & 0xFF, 0x80u);
    EXPECT_LT(pixel & 0xFF, 0x80u);
}

// A lossless WebP whose header claims `width` x `height` (sides minus one in 14 bits each),
// followed by a few bytes of nothing.
std::string WebpClaiming(uint32_t width, uint32_t height)
{
    const uint32_t bits = (width - 1) | (height - 1) << 14 | 1u << 28;
    std::string chunk = "VP8L";
    chunk += std::string("\x0D\x00\x00\x00", 4);
    chunk += '\x2F';
    for (int i = 0; i < 4; ++i)
        chunk.push_back(char((bits >> (8 * i)) & 0xFF));
    chunk += std::string(8, '\0');
    chunk += '\0';  // chunks are padded to even sizes
    const std::string body = "WEBP" + chunk;
    std::string size(4, '\0');
    for (int i = 0; i < 4; ++i)
        size[i] = char((body.size() >> (8 * i)) & 0xFF);
    return "RIFF" + size + body;
}

TEST(ModuleImage, DamagedAndOversizedFilesFailWithAReason)
{
    const std::string webp = Fixture("sprite-lossless.webp");
    const std::string avif = Fixture("sprite.avif");
    const struct {
        const char* what;
        const ModuleImageFormat& format;
        std::string bytes;
        const char* reason;  // a part of the reason given, or null
    } cases[] = {
        {"webp cut short", WebpImageFormat(), webp.substr(0, webp.size() / 2), nullptr},
        {"webp header only", WebpImageFormat(), webp.substr(0, 30), nullptr},
        {"webp bits flipped", WebpImageFormat(), webp.substr(0, 40) + std::string(webp.size() - 40, '\xA5'), nullptr},
        // 2^28 pixels from 34 bytes: refused before anything is allocated
        {"webp of 16384 x 16384", WebpImageFormat(), WebpClaiming(16384, 16384), "implausible image size"},
        {"webp of 16384 x 1", WebpImageFormat(), WebpClaiming(16384, 1), nullptr},  // passes the size check, then fails
        {"avif cut short", AvifImageFormat(), avif.substr(0, avif.size() / 2), "Truncated"},
        {"avif header only", AvifImageFormat(), avif.substr(0, 40), "Truncated"},
        {"png bytes", WebpImageFormat(), Fixture("sprite.png"), "not WebP"},
        {"webp bytes to the avif decoder", AvifImageFormat(), webp, "not AVIF"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        CModuleImageLoader loader(c.format);
        CSurface surface;
        EXPECT_TRUE(Decode(loader, c.bytes, surface));
        EXPECT_NE(loader.getLastError(), "");
        if (c.reason) {
            EXPECT_NE(loader.getLastError().find(c.reason), std::string::npos) << loader.getLastError();
        }
    }
}

// A missing module turns its format off: the load fails and the notice hears why, once.
TEST(ModuleImage, AModuleThatCannotBeLoadedIsToldOnce)
{
    CModule missing("velmora-no-such-format.so", "VelmoraCreateWebpDecoder");
    const ModuleImageFormat format{MediaFormat::kWebp, {"webp"}, missing};
    std::vector<std::string> notices;
    CModuleImageLoader loader(format, std::make_shared<const FormatNotice>(
                                          [&](const std::string& reason) { notices.push_back(reason); }));
    CSurface surface;
    EXPECT_TRUE(Decode(loader, Fixture("sprite-lossless.webp"), surface));
    EXPECT_TRUE(Decode(loader, Fixture("sprite-lossless.webp"), surface));
    ASSERT_EQ(notices.size(), 1u);
    EXPECT_EQ(notices[0].rfind("velmora-no-such-format.so cannot be loaded: ", 0), 0u) << notices[0];
    EXPECT_NE(notices[0].find("; WebP pictures are not shown"), std::string::npos) << notices[0];
    // Another format's file never asks for the module.
    CModule untouched("velmora-no-such-format-either.so", "VelmoraCreateWebpDecoder");
    const ModuleImageFormat other{MediaFormat::kWebp, {"webp"}, untouched};
    CModuleImageLoader quiet(other);
    EXPECT_TRUE(Decode(quiet, Fixture("sprite.png"), surface));
    EXPECT_EQ(untouched.GetPath(), "");
    EXPECT_EQ(untouched.TakeFailure(), "");
}

TEST(MediaFormats, TellsEachFormatByItsFirstBytes)
{
    const struct {
        std::string bytes;
        MediaFormat format;
    } cases[] = {
        {Fixture("sprite.png"), MediaFormat::kPng},
        {Fixture("quadrants-baseline.jpg"), MediaFormat::kJpeg},
        {Fixture("sprite-lossy.webp"), MediaFormat::kWebp},
        {Fixture("sprite-animated.webp"), MediaFormat::kWebp},
        {Fixture("sprite.avif"), MediaFormat::kAvif},
        {test::ReadFileBytes(std::string(VELMORA_TEST_DATA) + "/sound/data/music.opus"), MediaFormat::kOggOpus},
        {test::ReadFileBytes(std::string(VELMORA_TEST_DATA) + "/sound/data/music-44100.wav"), MediaFormat::kWave},
        {test::ReadFileBytes(std::string(VELMORA_TEST_DATA) + "/fuzz/fuzz_sound/short.ogg"), MediaFormat::kOggVorbis},
        {std::string("\0\0\0\x18" "ftypmif1\0\0\0\0mif1heic", 24), MediaFormat::kUnknown},  // HEIF, not AVIF
        {std::string("\0\0\0\x1C" "ftypmif1\0\0\0\0mif1miafavif", 28), MediaFormat::kAvif},  // a compatible brand
        {std::string("\0\0\0\x10" "ftypavis\0\0\0\0", 16), MediaFormat::kAvif},
        {std::string("\0\0\0\x14" "ftypmp42\0\0\0\0avif", 20).substr(0, 16), MediaFormat::kUnknown},  // brand cut off
        {"OggS", MediaFormat::kUnknown},
        {"RIFF\x10\0\0\0AVI LIST", MediaFormat::kUnknown},
        {"GIF89a", MediaFormat::kUnknown},
        {"", MediaFormat::kUnknown},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.bytes.substr(0, 12));
        EXPECT_EQ(SniffMediaFormat(reinterpret_cast<const uint8_t*>(c.bytes.data()), c.bytes.size()), c.format);
    }
}

}  // namespace
}  // namespace velmora
