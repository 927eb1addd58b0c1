// The software back end's image preparation and blending: positions, mirroring, filtering,
// masks, clips and rotation, the composing back buffer, and the composite renderer's selection.
#include "APPLICATION/WindowSystem.h"
#include "GRAPHICS/CGraphicRenderer.h"
#include "GRAPHICS/CSoftwareLayer.h"
#include "GRAPHICS/CSurface.h"

#include <gtest/gtest.h>

#include <cstring>
#include <vector>

namespace velmora {
namespace {

// A width x height image whose pixel (x, y) is 0xAA000000 | (y << 8) | x, alpha `alpha`.
std::shared_ptr<CSurface> Numbered(int32_t width, int32_t height, int32_t format, uint8_t alpha = 255)
{
    auto image = std::make_shared<CSurface>();
    image->create(width, height, format);
    for (int32_t y = 0; y < height; ++y)
        for (int32_t x = 0; x < width; ++x) {
            // Four bytes per pixel, so this works for the two 32-bit formats only. The bytes go in
            // as blue, green, red, alpha: pixel (3, 1) reads back as the word 0xFFAA0103 with the
            // default alpha.
            uint8_t* p = image->getRow(y) + x * 4;
            p[0] = uint8_t(x), p[1] = uint8_t(y), p[2] = 0xAA, p[3] = alpha;
        }
    return image;
}

CMatrix2D Translation(float x, float y)
{
    CMatrix2D m;
    m.translate(x, y);
    return m;
}

// Draws a prepared layer into a black width x height target; returns the target.
std::shared_ptr<CSurface> Compose(const CLayer& layer, const CMatrix2D& world, int32_t width, int32_t height)
{
    auto target = std::make_shared<CSurface>();
    target->create(width, height, ISurface::PIXEL_ARGB32);
    target->clear();
    PreparedImage prepared;
    // When nothing is prepared the target stays cleared, so a caller sees zeros rather than an
    // error.
    if (PrepareLayerImage(layer, world, true, prepared))
        BlendPrepared(*target, prepared, layer.getLayerMode(), 255, 0);
    return target;
}

// getPixel answers a signed number; as unsigned it compares directly with words such as
// 0xFFAA0000. A surface without pixels answers -1, which becomes 0xFFFFFFFF here, the same as
// opaque white.
uint32_t Pixel(ISurface& s, int32_t x, int32_t y) { return static_cast<uint32_t>(s.getPixel(CPoint(x, y))); }

TEST(SoftwareLayer, WholePixelPositionsLandExactlyOnBothSidesOfTheOrigin)
{
    CLayer layer;
    layer.setSurface(Numbered(4, 2, ISurface::PIXEL_XRGB32));
    // At -2 the target columns 0 and 1 show source columns 2 and 3, at 0 columns 0 to 3 show all
    // four, and at 3 they move to columns 3 to 6.
    for (int32_t left : {-2, 0, 3}) {
        SCOPED_TRACE(left);
        auto target = Compose(layer, Translation(float(left), 1.0f), 8, 4);
        for (int32_t x = 0; x < 8; ++x) {
            const int32_t sx = x - left;
            // Target row 1 shows source row 0, so the green byte is 0 and the low byte is the
            // source column. Columns the layer does not reach must keep the cleared 0.
            const uint32_t expected = sx >= 0 && sx < 4 ? (0xFFAA0000u | sx) : 0u;
            EXPECT_EQ(Pixel(*target, x, 1), expected) << "x " << x;
        }
    }
}

TEST(SoftwareLayer, MirroringReversesColumnsWithoutLosingAnEdge)
{
    CLayer layer;
    layer.setSurface(Numbered(4, 1, ISurface::PIXEL_XRGB32));
    CMatrix2D world;  // reversex about the centre, as lyc's anchor does
    // The call made last acts on a point first: x becomes x - 2, then 2 - x, then 4 - x. The edges
    // 0 and 4 swap places, so the picture still covers exactly columns 0 to 3. An error of one
    // pixel in the bounds would lose column 0 or 3.
    world.translate(2.0f, 0.0f);
    world.scale(-1.0f, 1.0f);
    world.translate(-2.0f, 0.0f);
    auto target = Compose(layer, world, 4, 1);
    for (int32_t x = 0; x < 4; ++x)
        EXPECT_EQ(Pixel(*target, x, 0), 0xFFAA0000u | uint32_t(3 - x)) << "x " << x;
}

TEST(SoftwareLayer, BilinearWeightsNeverOverflowAByte)
{
    // White stays white under any fraction: a wrap past 255 would show as a dark pixel.
    auto white = std::make_shared<CSurface>();
    white->create(7, 5, ISurface::PIXEL_ARGB32);
    white->fill(0xFFFFFFFFu);
    CLayer layer;
    layer.setSurface(white);
    // None of these factors keeps source and target pixels aligned, so the weights vary from pixel
    // to pixel. At 1.5 the 7 x 5 picture spans 10.5 x 7.5 pixels and ends in the middle of a
    // target pixel.
    for (float scale : {1.5f, 2.37f, 0.7f}) {
        CMatrix2D world;
        world.scale(scale, scale);
        PreparedImage prepared;
        ASSERT_TRUE(PrepareLayerImage(layer, world, true, prepared));
        ISurface& image = *prepared.image;
        // Every pixel inside the source keeps at least 252 in each byte: each of the four
        // shifted products may lose one, but nothing wraps.
        for (int32_t y = 0; y < image.getHeight(); ++y)
            for (int32_t x = 0; x < image.getWidth(); ++x) {
                const uint8_t* p = image.getRow(y) + x * 4;
                // Pixels the source does not reach hold no white and would fail the check below.
                // The alpha byte tells them apart, because every source pixel has alpha 255.
                if (p[3] == 0)
                    continue;  // outside the source
                for (int c = 0; c < 4; ++c)
                    ASSERT_GE(p[c], 252) << "scale " << scale << " at " << x << "," << y;
            }
    }
}

TEST(SoftwareLayer, BilinearBlendsNeighboursInBetween)
{
    // Two columns 0 and 200, doubled: the pixels between lie between them, in order.
    auto image = std::make_shared<CSurface>();
    image->create(2, 2, ISurface::PIXEL_XRGB32);
    for (int32_t y = 0; y < 2; ++y) {
        // Only the blue byte is set, at byte 0 for the left pixel and byte 4 for the right one.
        // Both rows are equal, so blending between rows cannot change a value and the result
        // depends on x alone.
        image->getRow(y)[0] = 0;
        image->getRow(y)[4] = 200;
    }
    CLayer layer;
    layer.setSurface(image);
    CMatrix2D world;
    // Stretches only x: two columns spread over eight target pixels, enough to hold several steps
    // between 0 and 200.
    world.scale(4.0f, 1.0f);
    PreparedImage prepared;
    ASSERT_TRUE(PrepareLayerImage(layer, world, true, prepared));
    const uint8_t* row = prepared.image->getRow(0);
    // Starts below every byte value, so the first pixel passes even when it is 0.
    int previous = -1;
    for (int32_t x = 0; x < prepared.image->getWidth(); ++x) {
        const int value = row[x * 4];
        EXPECT_GE(value, previous) << "x " << x;
        previous = value;
    }
    // The order check alone would accept a row of one constant value. These two make sure the left
    // end stays near 0 and the right end near 200.
    EXPECT_LT(row[0], 50);
    EXPECT_GT(row[(prepared.image->getWidth() - 1) * 4], 150);
}

TEST(SoftwareLayer, MaskScalesAlphaAndAClipPicksThePart)
{
    auto mask = std::make_shared<CSurface>();
    mask->create(4, 1, ISurface::PIXEL_GRAY8);
    const uint8_t values[4] = {0, 127, 200, 255};
    std::copy(values, values + 4, mask->getRow(0));
    CLayer layer;
    layer.setSurface(Numbered(4, 1, ISurface::PIXEL_XRGB32));
    layer.setMask(mask);
    PreparedImage prepared;
    ASSERT_TRUE(PrepareLayerImage(layer, CMatrix2D(), true, prepared));
    // The source format has no alpha of its own; the mask alone makes the prepared image
    // translucent, and the flag has to say so.
    EXPECT_TRUE(prepared.hasAlpha);
    // Adding one to the mask value makes the shift by 8 exact at both ends: 0 gives 255 >> 8 = 0
    // and 255 gives 65280 >> 8 = 255. In between, 127 gives 32640 >> 8 = 127 and 200 gives 51255
    // >> 8 = 200.
    for (int32_t x = 0; x < 4; ++x)  // an opaque source counts as alpha 255
        EXPECT_EQ(prepared.image->getRow(0)[x * 4 + 3], (255 * (values[x] + 1)) >> 8) << "x " << x;

    CLayer clipped;
    clipped.setSurface(Numbered(6, 4, ISurface::PIXEL_XRGB32));
    // The last two numbers act as width and height here: the part is source columns 2 to 4 and
    // rows 1 to 2.
    clipped.setClip(CRect(2, 1, 3, 2, true));
    auto target = Compose(clipped, Translation(10.0f, 0.0f), 16, 4);
    // The corner of the clip, not that of the whole image, lands at the translation. Source pixel
    // (2, 1) therefore shows at (10, 0) and (4, 2) at (12, 1), while columns 9 and 13 and row 2
    // stay black.
    EXPECT_EQ(Pixel(*target, 9, 0), 0u);
    EXPECT_EQ(Pixel(*target, 10, 0), 0xFFAA0102u);
    EXPECT_EQ(Pixel(*target, 12, 1), 0xFFAA0204u);
    EXPECT_EQ(Pixel(*target, 13, 0), 0u);
    EXPECT_EQ(Pixel(*target, 10, 2), 0u);
}

TEST(SoftwareLayer, RotatedOpaqueImagesKeepTheirCornersTransparent)
{
    CLayer layer;
    layer.setSurface(Numbered(3, 2, ISurface::PIXEL_XRGB32));
    // A quarter turn maps pixels onto pixels: nothing empty, no alpha needed.
    CMatrix2D quarter;
    quarter.translate(2.0f, 0.0f);
    // The float angle only comes close to a quarter turn, so its cosine is not exactly zero. The
    // bounds must still come out as 2 x 3, without an extra row or column that would need alpha.
    quarter.rotate(3.1415927f / 2.0f);
    PreparedImage prepared;
    ASSERT_TRUE(PrepareLayerImage(layer, quarter, true, prepared));
    EXPECT_FALSE(prepared.hasAlpha);
    EXPECT_EQ(prepared.image->getWidth(), 2);
    EXPECT_EQ(prepared.image->getHeight(), 3);
    // An eighth turn leaves empty corners: they must not cover what lies below.
    CMatrix2D eighth;
    // Moves the picture well inside the 20 x 20 target. Turned by 45 degrees, the 3 x 2 image
    // spans about 3.5 pixels each way, (3 + 2) / sqrt(2), with empty triangles at the corners of
    // its bounds.
    eighth.translate(10.0f, 10.0f);
    eighth.rotate(3.1415927f / 4.0f);
    auto target = std::make_shared<CSurface>();
    target->create(20, 20, ISurface::PIXEL_ARGB32);
    target->fill(0xFF123456u);
    // Reuses the PreparedImage of the quarter turn, so preparing has to replace what it held,
    // including hasAlpha, which goes from false to true.
    ASSERT_TRUE(PrepareLayerImage(layer, eighth, true, prepared));
    EXPECT_TRUE(prepared.hasAlpha);
    BlendPrepared(*target, prepared, LAYERMODE_NORMAL, 255, 0);
    // The top left corner of the bounds lies outside the turned picture, so the background colour
    // must survive there.
    EXPECT_EQ(Pixel(*target, prepared.bounds.left, prepared.bounds.top), 0xFF123456u);
}

// Bytes from a fixed sequence; one pixel in five fully transparent, one in five opaque.
std::shared_ptr<CSurface> Noise(int32_t width, int32_t height, int32_t format, uint32_t seed)
{
    auto image = std::make_shared<CSurface>();
    image->create(width, height, format);
    for (int32_t y = 0; y < height; ++y) {
        uint8_t* p = image->getRow(y);
        for (int32_t x = 0; x < width * 4; ++x) {
            // Unsigned arithmetic wraps at 32 bits by definition, so one seed gives the same bytes
            // on every platform. The low bits of such a generator repeat quickly, which is why the
            // byte is taken from bit 16 upward.
            seed = seed * 1103515245u + 12345u;
            p[x] = static_cast<uint8_t>(seed >> 16);
            // Byte 3 of each pixel is its alpha. A remainder of 0 makes it 0, a remainder of 1
            // makes it 255, and 2 to 4 leave the random byte.
            if (x % 4 == 3 && (seed >> 8) % 5 < 2)
                p[x] = (seed >> 8) % 5 == 0 ? 0 : 255;
        }
    }
    return image;
}

TEST(ComposingSurface, BandsGiveTheBytesOfBlendingEachLayerAtOnce)
{
    // A target many bands tall; layers of every mode that cover it, cross band edges, overhang
    // each side, carry transparent corners (the rotated one) or lie outside it.
    constexpr int32_t kWidth = 300, kHeight = 160;
    struct Draw {
        std::shared_ptr<CSurface> image;
        CMatrix2D world;
        int32_t mode, alpha;
    };
    CMatrix2D turned = Translation(150.0f, 20.0f);
    turned.rotate(0.5f);
    // The order matters, since each blend works on the result of those before it. The second draw
    // starts at x -10, the third ends at x 330 and y 180, the fifth starts at y -20, and the last
    // begins at x 400, past the right edge.
    const Draw draws[] = {
        {Noise(kWidth, kHeight, ISurface::PIXEL_ARGB32, 1), CMatrix2D(), LAYERMODE_NORMAL, 255},
        {Noise(50, 60, ISurface::PIXEL_XRGB32, 2), Translation(-10.0f, 20.0f), LAYERMODE_ADD, 200},
        {Noise(80, 50, ISurface::PIXEL_ARGB32, 3), Translation(250.0f, 130.0f), LAYERMODE_MULTIPLY, 255},
        {Noise(90, 70, ISurface::PIXEL_ARGB32, 4), turned, LAYERMODE_SCREEN, 128},
        {Noise(40, 150, ISurface::PIXEL_XRGB32, 5), Translation(100.0f, -20.0f), LAYERMODE_NORMAL, 255},
        {Noise(30, 30, ISurface::PIXEL_XRGB32, 6), Translation(5.0f, 100.0f), LAYERMODE_COLORKEY, 90},
        {Noise(64, 64, ISurface::PIXEL_ARGB32, 7), Translation(0.0f, 0.0f), LAYERMODE_NORMAL, 77},
        {Noise(20, 20, ISurface::PIXEL_ARGB32, 8), Translation(400.0f, 10.0f), LAYERMODE_NORMAL, 255},
    };
    const uint32_t key = 0x2A2A2A;
    for (bool clearFirst : {true, false}) {
        SCOPED_TRACE(clearFirst ? "cleared" : "over the last frame");
        const std::shared_ptr<CSurface> last = Noise(kWidth, kHeight, ISurface::PIXEL_ARGB32, 9);
        CSurface expected;
        CComposingSurface composed;
        // The cast gives both list entries one pointer type; without it the list would not
        // compile.
        for (CSurface* target : {&expected, static_cast<CSurface*>(&composed)}) {
            // create answers true on failure, hence ASSERT_FALSE.
            ASSERT_FALSE(target->create(kWidth, kHeight, ISurface::PIXEL_ARGB32));
            std::memcpy(target->getRow(0), last->getRow(0), last->getByteSize());
            // Clearing comes after the noise is written, so a clear that got lost or ran too late
            // would leave noise in the result.
            if (clearFirst)
                target->clear();
        }
        for (const Draw& draw : draws) {
            // The layer and its PreparedImage end with each pass of the loop, while the queued
            // blend runs later. The queue must hold on to the image itself.
            CLayer layer;
            layer.setSurface(draw.image);
            PreparedImage prepared;
            ASSERT_TRUE(PrepareLayerImage(layer, draw.world, true, prepared));
            BlendPrepared(expected, prepared, draw.mode, draw.alpha, key);
            composed.queueBlend(prepared, draw.mode, draw.alpha, key);
        }
        // The first getRow of the composing surface runs all waiting blends. The comparison is
        // byte for byte, with no tolerance for rounding, and the row in the message shows whether
        // a band edge is involved.
        for (int32_t y = 0; y < kHeight; ++y)
            ASSERT_EQ(std::memcmp(composed.getRow(y), expected.getRow(y), kWidth * 4), 0) << "row " << y;
    }
}

TEST(ComposingSurface, WaitingWorkRunsBeforeAnyReadAndOverwritesDropIt)
{
    CComposingSurface target;
    ASSERT_FALSE(target.create(4, 2, ISurface::PIXEL_ARGB32));
    target.fill(0xFF102030u);
    auto prepare = [](const CMatrix2D& world) {
        CLayer layer;
        layer.setSurface(Numbered(2, 1, ISurface::PIXEL_XRGB32));
        PreparedImage prepared;
        // EXPECT and not ASSERT: the ASSERT macros return without a value, which does not compile
        // in a lambda that returns a PreparedImage.
        EXPECT_TRUE(PrepareLayerImage(layer, world, true, prepared));
        return prepared;
    };
    // The waiting blend holds the only reference to its image.
    target.queueBlend(prepare(Translation(1.0f, 1.0f)), LAYERMODE_NORMAL, 255, 0);
    // This read triggers the waiting blend. The image is two pixels wide at (1, 1), so column 0
    // keeps the fill while columns 1 and 2 show source columns 0 and 1.
    EXPECT_EQ(Pixel(target, 0, 1), 0xFF102030u);
    EXPECT_EQ(Pixel(target, 1, 1), 0xFFAA0000u);
    EXPECT_EQ(Pixel(target, 2, 1), 0xFFAA0001u);

    // A clear drops the blends before it and waits itself; the blend after it lands on black.
    target.queueBlend(prepare(Translation(0.0f, 0.0f)), LAYERMODE_NORMAL, 255, 0);
    target.clear();
    target.queueBlend(prepare(Translation(2.0f, 0.0f)), LAYERMODE_ADD, 255, 0);
    EXPECT_EQ(Pixel(target, 0, 0), 0u);
    // Adding changes the colour bytes but leaves the target's alpha at the cleared 0, so the word
    // is 0x00AA0000 although the source counts as opaque.
    EXPECT_EQ(Pixel(target, 2, 0), 0x00AA0000u);
    EXPECT_EQ(Pixel(target, 3, 1), 0u);

    // A fill overwrites every pixel: what waited never shows.
    target.queueBlend(prepare(Translation(0.0f, 0.0f)), LAYERMODE_NORMAL, 255, 0);
    target.fill(0xFF00FF00u);
    for (int32_t y = 0; y < 2; ++y)
        for (int32_t x = 0; x < 4; ++x)
            EXPECT_EQ(Pixel(target, x, y), 0xFF00FF00u) << x << "," << y;
}

// A back end whose start succeeds or fails as the test decides. Its width, 1 when failing and 2
// when working, shows which back end the composite passes a question on to.
class FakeRenderer final : public IGraphicRenderer {
public:
    explicit FakeRenderer(bool fails) : m_fails(fails) {}
    // True means failure, as with the surfaces' create.
    bool Init(const RenderWindow&) override { return m_fails; }
    void RenderStart() override {}
    void RenderEnd() override {}
    void Clear() override {}
    int32_t getWidth() const override { return m_fails ? 1 : 2; }
    int32_t getHeight() const override { return 0; }
    std::shared_ptr<ISurface> getRenderTarget() const override { return nullptr; }
    void setRenderTarget(std::shared_ptr<ISurface>) override {}
    void takeScreenshot(ISurface&) override {}
    std::string getLastError() const override { return m_fails ? "no device" : ""; }

private:
    bool m_fails;
};

TEST(GraphicRenderer, SelectsTheFirstBackEndThatStarts)
{
    CGraphicRenderer composite;
    auto broken = std::make_shared<FakeRenderer>(true);
    auto working = std::make_shared<FakeRenderer>(false);
    auto layers = std::make_shared<CLayerFactory>();
    auto surfaces = std::make_shared<CSurfaceFactory>();
    // True means refused: a back end needs its layer factory. The refused call must not count, so
    // index 0 goes to the next line's entry.
    EXPECT_TRUE(composite.addBackend(broken, nullptr, surfaces));
    EXPECT_FALSE(composite.addBackend(broken, layers, surfaces));
    EXPECT_FALSE(composite.addBackend(broken, layers, surfaces));  // not added twice
    EXPECT_FALSE(composite.addBackend(working, layers, surfaces));
    // Adding the same renderer again is no error, but it makes no second entry either.
    EXPECT_EQ(composite.getBackendCount(), 2u);
    // Before Init everything answers nothing.
    EXPECT_EQ(composite.getSelectedIndex(), -1);
    EXPECT_EQ(composite.getWidth(), 0);
    EXPECT_EQ(composite.getLayerFactory(), nullptr);

    const RenderWindow window{};
    // The broken back end at index 0 is tried first and its failure is only recorded. Init as a
    // whole reports success because the one at index 1 starts.
    EXPECT_FALSE(composite.Init(window));
    EXPECT_EQ(composite.getSelectedIndex(), 1);
    EXPECT_EQ(composite.getSelected(), working);
    EXPECT_EQ(composite.getWidth(), 2);
    EXPECT_EQ(composite.getLayerFactory(), layers);
    // ASSERT, because the next line reads element 0. That entry has to contain the back end's own
    // error text and may hold more around it.
    ASSERT_EQ(composite.getFailures().size(), 1u);
    EXPECT_NE(composite.getFailures()[0].find("no device"), std::string::npos);
}

}  // namespace
}  // namespace velmora
