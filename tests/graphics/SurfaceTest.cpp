// Memory surfaces: formats, row addressing, pixel reads, fill and clear, refused formats.
#include "GRAPHICS/CSurface.h"

#include <gtest/gtest.h>

#include <cstring>
#include <string>

namespace velmora {
namespace {

TEST(Surface, FormatsDecidePixelSizePitchAndByteSize)
{
    struct Case {
        int32_t format, bytesPerPixel;
    };
    const Case cases[] = {{ISurface::PIXEL_GRAY8, 1}, {ISurface::PIXEL_XRGB32, 4}, {ISurface::PIXEL_ARGB32, 4}};
    for (const Case& c : cases) {
        CSurface s;
        ASSERT_FALSE(s.create(640, 480, c.format));
        EXPECT_EQ(s.getFormat(), c.format);
        EXPECT_EQ(s.getWidth(), 640);
        EXPECT_EQ(s.getHeight(), 480);
        EXPECT_EQ(s.getBytesPerPixel(), c.bytesPerPixel);
        EXPECT_EQ(s.getPitch(), 640 * c.bytesPerPixel);
        EXPECT_EQ(s.getByteSize(), size_t(c.bytesPerPixel) * 640 * 480);
        ASSERT_NE(s.getRow(0), nullptr);
        EXPECT_EQ(s.getRow(479), s.getRow(0) + 479 * s.getPitch()) << "rows back to back";
    }
}

TEST(Surface, RefusedCreationLeavesNoPixels)
{
    const int32_t cases[][3] = {{4, 4, 3}, {4, 4, -1}, {-1, 4, 2}, {4, -5, 0}};
    for (const auto& c : cases) {
        CSurface s;
        ASSERT_FALSE(s.create(2, 2, ISurface::PIXEL_ARGB32));
        EXPECT_TRUE(s.create(c[0], c[1], c[2]));
        EXPECT_EQ(s.getRow(0), nullptr);
        EXPECT_EQ(s.getPixel(CPoint(0, 0)), -1);
        EXPECT_EQ(s.getByteSize(), 0u);
        s.fill(0xFFFFFFFF);  // harmless without pixels
        s.clear();
    }
}

TEST(Surface, FillWritesLittleEndianWordsOrTheLowByte)
{
    CSurface argb;
    ASSERT_FALSE(argb.create(3, 2, ISurface::PIXEL_ARGB32));
    argb.fill(0x11223344);
    EXPECT_EQ(argb.getPixel(CPoint(2, 1)), 0x11223344);
    const uint8_t* row = argb.getRow(1);
    EXPECT_EQ(row[8], 0x44);  // B
    EXPECT_EQ(row[11], 0x11);  // A

    CSurface gray;
    ASSERT_FALSE(gray.create(3, 2, ISurface::PIXEL_GRAY8));
    gray.fill(0x1F0);
    EXPECT_EQ(gray.getPixel(CPoint(1, 1)), 0xF0) << "zero-extended, not sign-extended";
    gray.getRow(0)[2] = 7;
    EXPECT_EQ(gray.getPixel(CPoint(2, 0)), 7);
    gray.clear();
    EXPECT_EQ(gray.getPixel(CPoint(1, 1)), 0);
    EXPECT_EQ(gray.getPixel(CPoint(2, 0)), 0);
}

// Small pictures start as zeroed memory and skip the clear's memset until a row was handed
// out; large ones sit on huge pages. Whatever the size, a clear after writing leaves zeros, and
// so does a clear of a surface re-created over written pixels.
TEST(Surface, ClearLeavesZerosAtEverySizeAfterAnyWrite)
{
    auto allZero = [](CSurface& s) {
        for (int32_t y = 0; y < s.getHeight(); ++y) {
            const uint8_t* row = s.getRow(y);
            for (int32_t x = 0; x < s.getPitch(); ++x) {
                if (row[x] != 0)
                    return false;
            }
        }
        return true;
    };
    // 16 KiB, 1 MiB (below 7/8 of a huge page), 1.92 MB (a whole huge page), 2 MiB + 16 KiB
    // (one huge page and a tail on ordinary pages), 4 MiB.
    const int32_t sizes[][2] = {{64, 64}, {512, 512}, {800, 600}, {1024, 516}, {1024, 1024}};
    for (const auto& size : sizes) {
        SCOPED_TRACE(std::to_string(size[0]) + "x" + std::to_string(size[1]));
        CSurface s;
        ASSERT_FALSE(s.create(size[0], size[1], ISurface::PIXEL_ARGB32));
        s.clear();
        EXPECT_TRUE(allZero(s)) << "fresh";

        s.getRow(size[1] - 1)[s.getPitch() - 1] = 9;
        s.clear();
        EXPECT_TRUE(allZero(s)) << "after a row was written";

        s.fill(0x01020304);
        s.clear();
        EXPECT_TRUE(allZero(s)) << "after a fill";

        std::memset(s.getRow(0), 0xAB, s.getByteSize());
        ASSERT_FALSE(s.create(size[0], size[1], ISurface::PIXEL_ARGB32));
        s.clear();
        EXPECT_TRUE(allZero(s)) << "re-created over written pixels";
    }
}

TEST(Surface, ZeroSizedSurfacesHaveNoRows)
{
    CSurface s;
    EXPECT_FALSE(s.create(0, 10, ISurface::PIXEL_ARGB32));
    EXPECT_EQ(s.getByteSize(), 0u);
    EXPECT_EQ(s.getRow(0), nullptr);
}

TEST(Surface, FactoryMakesEmptyMemorySurfaces)
{
    CSurfaceFactory factory;
    auto s = factory.createSurface();
    ASSERT_NE(s, nullptr);
    EXPECT_EQ(s->getWidth(), 0);
    EXPECT_EQ(s->getRow(0), nullptr);
    EXPECT_NE(factory.createSurface(), s);
}

}  // namespace
}  // namespace velmora
