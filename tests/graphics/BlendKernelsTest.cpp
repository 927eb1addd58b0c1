// Layer-mode pixel kernels: one row of the blend table per case, pixel in and pixel out.
#include "GRAPHICS/BlendKernels.h"
#include "GRAPHICS/IDisplayObject.h"

#include <gtest/gtest.h>

namespace velmora {
namespace {

struct BlendCase {
    int32_t mode;
    bool srcHasAlpha;
    int32_t alpha;
    uint32_t dst;  // 0xAARRGGBB
    uint32_t src;
    uint32_t expected;
};

// Destination B, G, R, A = C0 80 40 11; source B, G, R, A = 20 90 F0 80 (half transparent).
// Expected values worked out per channel from the mode equations.
const BlendCase kModes[] = {
    {LAYERMODE_NORMAL, true, 255, 0x114080C0, 0x80F09020, 0x11988870},
    {LAYERMODE_NORMAL, true, 128, 0x114080C0, 0x80F09020, 0x116C8498},
    {LAYERMODE_NORMAL, false, 255, 0x114080C0, 0x80F09020, 0x80F09020},  // whole-pixel copy
    {LAYERMODE_NORMAL, false, 128, 0x114080C0, 0x80F09020, 0x11988870},
    {LAYERMODE_ADD, true, 255, 0x114080C0, 0x80F09020, 0x11B8C8D0},
    {LAYERMODE_ADD, true, 128, 0x114080C0, 0x80F09020, 0x117CA4C8},
    {LAYERMODE_ADD, false, 255, 0x114080C0, 0x80F09020, 0x11FFFFE0},  // red clamps
    {LAYERMODE_ADD, false, 128, 0x114080C0, 0x80F09020, 0x11B8C8D0},
    {LAYERMODE_SCREEN, true, 255, 0x114080C0, 0x80F09020, 0x119AA4C4},
    {LAYERMODE_SCREEN, true, 128, 0x114080C0, 0x80F09020, 0x116D92C2},
    {LAYERMODE_SCREEN, false, 255, 0x114080C0, 0x80F09020, 0x11F4C8C8},
    {LAYERMODE_SCREEN, false, 128, 0x114080C0, 0x80F09020, 0x119AA4C4},
    {LAYERMODE_MULTIPLY, true, 255, 0x114080C0, 0x80F09020, 0x113E646C},
    {LAYERMODE_MULTIPLY, true, 128, 0x114080C0, 0x80F09020, 0x113F7296},
    {LAYERMODE_MULTIPLY, false, 255, 0x114080C0, 0x80F09020, 0x113C4818},
    {LAYERMODE_MULTIPLY, false, 128, 0x114080C0, 0x80F09020, 0x113E646C},
    // Extremes: an opaque alpha source is not an exact copy, white on white stays white.
    {LAYERMODE_NORMAL, true, 255, 0x00000000, 0xFFFFFFFF, 0x00FEFEFE},
    {LAYERMODE_NORMAL, true, 255, 0x000000FF, 0xFF000000, 0x00000000},
    {LAYERMODE_ADD, false, 255, 0x00F0F0F0, 0x00202020, 0x00FFFFFF},
    {LAYERMODE_SCREEN, false, 255, 0x00FFFF00, 0x0000FF80, 0x00FFFF80},
    {LAYERMODE_MULTIPLY, false, 255, 0x00FFFFFF, 0x00FFFFFF, 0x00FEFEFE},
    // Zero opacity leaves everything as it was.
    {LAYERMODE_NORMAL, false, 0, 0x114080C0, 0x80F09020, 0x114080C0},
    {LAYERMODE_ADD, true, 0, 0x114080C0, 0x80F09020, 0x114080C0},
};

const BlendCase kTransparentSource[] = {
    {LAYERMODE_NORMAL, true, 255, 0x114080C0, 0x00F09020, 0x114080C0},
    {LAYERMODE_NORMAL, true, 100, 0x114080C0, 0x00F09020, 0x114080C0},
    {LAYERMODE_ADD, true, 255, 0x114080C0, 0x00F09020, 0x114080C0},
    {LAYERMODE_SCREEN, true, 100, 0x114080C0, 0x00F09020, 0x114080C0},
    {LAYERMODE_MULTIPLY, true, 255, 0x114080C0, 0x00F09020, 0x114080C0},
};

void Check(const BlendCase& c, uint32_t key = 0)
{
    const uint32_t got = BlendPixel(c.mode, c.dst, c.src, c.srcHasAlpha, c.alpha, key);
    EXPECT_EQ(got, c.expected) << std::hex << "mode " << c.mode << " alpha-source " << c.srcHasAlpha
                               << " a " << std::dec << c.alpha << ": got 0x" << std::hex << got;
}

TEST(Blend, EveryModeFollowsItsEquation)
{
    for (const BlendCase& c : kModes)
        Check(c);
}

TEST(Blend, FullyTransparentSourcePixelsAreSkipped)
{
    for (const BlendCase& c : kTransparentSource)
        Check(c);
}

TEST(Blend, ColourKeySkipsTheKeyAndIgnoresSourceAlpha)
{
    const uint32_t key = 0xF09020;
    const BlendCase cases[] = {
        {LAYERMODE_COLORKEY, false, 255, 0x114080C0, 0x80F09020, 0x114080C0},  // the key itself
        {LAYERMODE_COLORKEY, true, 255, 0x114080C0, 0x00F09021, 0x11F09021},   // alpha 0 drawn
        {LAYERMODE_COLORKEY, false, 128, 0x114080C0, 0x80F09021, 0x11988870},
        {LAYERMODE_COLORKEY, true, 128, 0x114080C0, 0xFFF09021, 0x11988870},
    };
    for (const BlendCase& c : cases)
        Check(c, key);
    // Only the low 24 bits of the key count.
    EXPECT_EQ(BlendPixel(LAYERMODE_COLORKEY, 0x114080C0, 0x80F09020, false, 255, 0xFFF09020), 0x114080C0u);
}

TEST(Blend, UnknownModesBlendAsNormal)
{
    EXPECT_EQ(BlendPixel(7, 0x114080C0, 0x80F09020, true, 255), 0x11988870u);
}

TEST(Blend, RowsBlendEachPixelWithItsOwnAlpha)
{
    // B, G, R, A per pixel: opaque red, transparent, half green.
    const uint8_t src[] = {0, 0, 255, 255, 9, 9, 9, 0, 0, 255, 0, 128};
    uint8_t dst[] = {10, 20, 30, 40, 50, 60, 70, 80, 100, 100, 100, 100};
    BlendRow(LAYERMODE_NORMAL, dst, src, 3, true, 255);
    const uint8_t expected[] = {0, 0, 254, 40, 50, 60, 70, 80, 50, 177, 50, 100};
    for (int i = 0; i < 12; ++i)
        EXPECT_EQ(dst[i], expected[i]) << "byte " << i;

    uint8_t untouched[] = {1, 2, 3, 4};
    BlendRow(LAYERMODE_NORMAL, untouched, src, 0, false, 255);
    EXPECT_EQ(untouched[0], 1);
}

TEST(Blend, LongRowsMatchPixelByPixelBlending)
{
    // Long rows take the wide vector loops, single pixels the plain one: every byte must agree,
    // including the extremes of colour and alpha and the pixels left over after the vectors.
    // Pixels 8 to 31 have source alpha 0 over coloured bytes: whole groups of sixteen, eight
    // and four that the vector loops pass over, which must leave even a multiplied pixel as it
    // was.
    constexpr int kCount = 16 + 16 + 8 + 4 + 3;
    uint32_t state = 12345;
    auto next = [&state]() {
        state = state * 1103515245u + 12345u;
        const uint32_t r = state >> 8;
        return (r % 7 == 0) ? 0u : (r % 7 == 1) ? 0xFFFFFFFFu : r ^ (r << 13);
    };
    for (int32_t mode : {LAYERMODE_NORMAL, LAYERMODE_ADD, LAYERMODE_SCREEN, LAYERMODE_MULTIPLY}) {
        for (bool srcHasAlpha : {true, false}) {
            for (int32_t alpha : {255, 254, 128, 1, 0}) {
                uint32_t dst[kCount], src[kCount], expected[kCount];
                for (int i = 0; i < kCount; ++i) {
                    dst[i] = next();
                    src[i] = next();
                    if (i >= 8 && i < 32)
                        src[i] = (src[i] & 0xFFFFFF) | 0x808080;
                    expected[i] = BlendPixel(mode, dst[i], src[i], srcHasAlpha, alpha, 0);
                }
                BlendRow(mode, reinterpret_cast<uint8_t*>(dst), reinterpret_cast<const uint8_t*>(src), kCount,
                         srcHasAlpha, alpha);
                for (int i = 0; i < kCount; ++i)
                    ASSERT_EQ(dst[i], expected[i]) << "mode " << mode << " alpha-source " << srcHasAlpha << " alpha "
                                                   << alpha << " pixel " << i;
            }
        }
    }
}

}  // namespace
}  // namespace velmora
