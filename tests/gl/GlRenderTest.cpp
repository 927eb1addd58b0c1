// The OpenGL back end against the software back end: every layer mode at full and partial
// opacity, transforms, clips, masks, colour keys, render targets, re-uploads and fallback.
#include "APPLICATION/SDL/CSdlWindowSystem.h"
#include "GRAPHICS/CGraphicRenderer.h"
#include "GRAPHICS/CSoftwareLayer.h"
#include "GRAPHICS/CSurface.h"
#include "GRAPHICS/OpenGL/CGlLayer.h"
#include "GRAPHICS/OpenGL/CGlRenderer.h"
#include "GRAPHICS/OpenGL/CGlSurface.h"
#include "GRAPHICS/SDL/CSdlRenderer.h"
#include "gl/PictureCompare.h"

#include <epoxy/gl.h>
#include <gtest/gtest.h>

#include <cstdlib>
#include <cstring>
#include <functional>
#include <regex>
#include <vector>

namespace velmora {
namespace {

// Size of the window, both back buffers and the background. Background's colour formulas rely on
// it: x * 2 reaches 190 and 255 - y * 3 falls to 42, so neither wraps in a byte.
constexpr int32_t kWidth = 96, kHeight = 72;

// Opaque colour bands with a grid: the destination every case draws over.
std::shared_ptr<CSurface> Background()
{
    auto image = std::make_shared<CSurface>();
    image->create(kWidth, kHeight, ISurface::PIXEL_XRGB32);
    for (int32_t y = 0; y < kHeight; ++y)
        for (int32_t x = 0; x < kWidth; ++x) {
            // Pixels are four bytes with blue first, as the key colour stored in Sprite shows.
            uint8_t* p = image->getRow(y) + x * 4;
            // Cells are 12 pixels square, giving a checkerboard of 8 by 6 cells in the green
            // channel.
            const bool grid = ((x / 12) + (y / 12)) % 2 == 0;
            p[0] = uint8_t(x * 2), p[1] = uint8_t(grid ? 200 : 40), p[2] = uint8_t(255 - y * 3), p[3] = 255;
        }
    return image;
}

// A 24 x 16 image: smooth colours, alpha from 0 (left column) to 255, or opaque; pixels of the
// key colour 0x102030 in a stripe.
std::shared_ptr<CSurface> Sprite(int32_t format)
{
    auto image = std::make_shared<CSurface>();
    image->create(24, 16, format);
    for (int32_t y = 0; y < 16; ++y)
        for (int32_t x = 0; x < 24; ++x) {
            uint8_t* p = image->getRow(y) + x * 4;
            // The ranges stay within a byte over 24 x 16 pixels: blue ends at 224, green at 80,
            // red at 235 and alpha at 23 * 11 = 253.
            p[0] = uint8_t(40 + x * 8), p[1] = uint8_t(230 - y * 10), p[2] = uint8_t(120 + x * 5), p[3] = uint8_t(x * 11);
            if (format == ISurface::PIXEL_XRGB32)
                p[3] = 255;
            // Runs last so the stripe overrides the gradient. It replaces colour but not alpha: in
            // the ARGB format columns 8 and 9 keep alpha 88 and 99.
            if (x == 8 || x == 9)
                p[0] = 0x30, p[1] = 0x20, p[2] = 0x10;
        }
    return image;
}

// A mask of the same size as Sprite, fading by row from 255 at the top to 15 at the bottom, so a
// mask applied upside down would change the picture.
std::shared_ptr<CSurface> Ramp()
{
    auto mask = std::make_shared<CSurface>();
    mask->create(24, 16, ISurface::PIXEL_GRAY8);
    for (int32_t y = 0; y < 16; ++y)
        for (int32_t x = 0; x < 24; ++x)
            mask->getRow(y)[x] = uint8_t(255 - y * 16);
    return mask;
}

// One layer over the background, described once for both back ends.
struct LayerCase {
    const char* name;
    int32_t format;
    int32_t mode;
    int32_t alpha;
    // Applied after the surface, alpha and mode are set, and run once for each back end, so it
    // must give the same result on a second layer.
    std::function<void(ILayer&)> setup;
    // Selects the limits passed to Compare: a tolerance of 3 with no edge share when true, 4 with
    // a share of 0.03 when false. The mirrored cases count as inexact too.
    bool exact;  // no scaling or rotation: no edge allowance
};

// The window system, window and OpenGL renderer are started once and shared by the whole suite,
// while each test gets its own software renderer. Tests therefore start with whatever state
// earlier ones left in the OpenGL renderer and clear the picture themselves.
class GlRender : public ::testing::Test {
protected:
    static void SetUpTestSuite()
    {
        std::string error;
        s_system = CSdlWindowSystem::Create(true, error);
        if (!s_system) {
            s_reason = "no video: " + error;
            return;
        }
        NativeWindowParams params;
        params.width = kWidth;
        params.height = kHeight;
        params.title = "gl test";
        params.showCommand = show::kHide;
        s_window = s_system->CreateNativeWindow(params);
        s_gl = std::make_shared<CGlRenderer>();
        // Init returns true on failure. The window is tested first because describing it for the
        // renderer needs one.
        if (!s_window || s_gl->Init(s_window->DescribeForRenderer())) {
            s_reason = s_gl->getLastError();
            // A null s_gl is the sign SetUp looks for to skip the tests.
            s_gl.reset();
        }
    }
    static void TearDownTestSuite()
    {
        // Released in reverse order of creation: the renderer draws to the window, and the window
        // came from the system.
        s_gl.reset();
        s_window.reset();
        s_system.reset();
    }
    void SetUp() override
    {
        // Skipping in SetUp also keeps the test body from running, so the bodies can use s_gl and
        // m_sw without checking them.
        if (!s_gl)
            GTEST_SKIP() << "OpenGL back end did not start here, nothing to compare: " << s_reason;
        m_sw = std::make_shared<CSdlRenderer>();
        // The software side has no window; its back buffer just takes the same size so the two
        // screenshots can be compared pixel by pixel.
        m_sw->resize(kWidth, kHeight);
    }

    // Draws background and layers through a back end; the back buffer read back.
    std::shared_ptr<CSurface> Draw(IGraphicRenderer& renderer, ILayerFactory& factory,
                                   const std::vector<std::function<void(ILayer&)>>& layers)
    {
        // Keeps the layers alive until the frame has ended and the screenshot is taken.
        std::vector<std::shared_ptr<ILayer>> made;
        auto background = factory.createLayer();
        background->setSurface(Background());
        renderer.RenderStart();
        renderer.Clear();
        background->draw(CMatrix2D(), 255.0f);
        for (const auto& setup : layers) {
            made.push_back(factory.createLayer());
            setup(*made.back());
            made.back()->draw(CMatrix2D(), 255.0f);
        }
        auto shot = std::make_shared<CSurface>();
        // Taken before RenderEnd, while the frame is still open.
        renderer.takeScreenshot(*shot);
        renderer.RenderEnd();
        return shot;
    }
    ::testing::AssertionResult Compare(const std::vector<std::function<void(ILayer&)>>& layers, int tolerance,
                                       double edgeShare)
    {
        // Each back end gets layers from its own factory, but the same setup functions run on
        // both, so differences come from the drawing and not from the scene.
        CGlLayerFactory glLayers(s_gl);
        CSoftwareLayerFactory swLayers(m_sw);
        auto gl = Draw(*s_gl, glLayers, layers);
        auto sw = Draw(*m_sw, swLayers, layers);
        return SamePicture(*gl, *sw, tolerance, edgeShare);
    }

    static std::unique_ptr<CSdlWindowSystem> s_system;
    static std::unique_ptr<INativeWindow> s_window;
    static std::shared_ptr<CGlRenderer> s_gl;
    static std::string s_reason;
    std::shared_ptr<CSdlRenderer> m_sw;
};

std::unique_ptr<CSdlWindowSystem> GlRender::s_system;
std::unique_ptr<INativeWindow> GlRender::s_window;
std::shared_ptr<CGlRenderer> GlRender::s_gl;
std::string GlRender::s_reason;

TEST_F(GlRender, EveryLayerModeMatchesTheSoftwareKernels)
{
    // Whole-pixel placement: the only differences are the kernels' truncating shifts.
    for (int32_t format : {ISurface::PIXEL_XRGB32, ISurface::PIXEL_ARGB32})
        for (int32_t mode : {LAYERMODE_NORMAL, LAYERMODE_ADD, LAYERMODE_MULTIPLY, LAYERMODE_SCREEN, LAYERMODE_COLORKEY})
            for (int32_t alpha : {255, 200, 128, 1}) {
                // Forty combinations run through one assertion; the trace names the one that
                // failed.
                SCOPED_TRACE(::testing::Message() << "format " << format << " mode " << mode << " alpha " << alpha);
                auto sprite = Sprite(format);
                EXPECT_TRUE(Compare({[&](ILayer& l) {
                                        l.setSurface(sprite);
                                        l.setLeft(30);
                                        l.setTop(20);
                                        l.setAlpha(alpha);
                                        l.setLayerMode(mode);
                                        // The colour key is set through CLayer, hence the cast.
                                        // The key equals the stripe in Sprite's columns 8 and 9,
                                        // which land on screen columns 38 and 39 with the layer at
                                        // 30.
                                        if (auto* layer = dynamic_cast<CLayer*>(&l))
                                            layer->setColorKey(0x102030);
                                    }},
                                    3, 0.0));
            }
}

TEST_F(GlRender, TransformsClipsAndMasksMatchTheSoftwarePicture)
{
    // Scales are fixed point with 65536 as 1.0. The "scaled" case uses 98304 = 1.5 and 131072 =
    // 2.0, turning 24 x 16 into 36 x 32; "scaled down" uses 0.5 and about 0.69, giving roughly 12
    // x 11.
    const LayerCase cases[] = {
        {"translated with a clip", ISurface::PIXEL_XRGB32, LAYERMODE_NORMAL, 255,
         [](ILayer& l) { l.setLeft(5); l.setTop(7); l.setClip(CRect(4, 2, 12, 9, true)); }, true},
        {"clip past the image edge", ISurface::PIXEL_ARGB32, LAYERMODE_NORMAL, 255,
         [](ILayer& l) { l.setLeft(40); l.setTop(30); l.setClip(CRect(16, 10, 30, 30, true)); }, true},
        {"masked", ISurface::PIXEL_XRGB32, LAYERMODE_NORMAL, 255,
         [](ILayer& l) { l.setLeft(50); l.setTop(40); l.setMask(Ramp()); }, true},
        {"masked, half opaque, added", ISurface::PIXEL_ARGB32, LAYERMODE_ADD, 128,
         [](ILayer& l) { l.setLeft(50); l.setTop(40); l.setMask(Ramp()); }, true},
        {"mirrored both ways", ISurface::PIXEL_ARGB32, LAYERMODE_NORMAL, 255,
         [](ILayer& l) { l.setLeft(20); l.setTop(20); l.setReverseX(true); l.setReverseY(true); }, false},
        {"mirrored about its anchor", ISurface::PIXEL_XRGB32, LAYERMODE_SCREEN, 200,
         [](ILayer& l) { l.setLeft(20); l.setTop(20); l.setAnchorX(12); l.setReverseX(true); }, false},
        {"scaled", ISurface::PIXEL_XRGB32, LAYERMODE_NORMAL, 255,
         [](ILayer& l) { l.setLeft(10); l.setTop(10); l.setXScale(98304); l.setYScale(131072); }, false},
        {"scaled down with alpha", ISurface::PIXEL_ARGB32, LAYERMODE_MULTIPLY, 255,
         [](ILayer& l) { l.setLeft(10); l.setTop(10); l.setXScale(32768); l.setYScale(45000); }, false},
        {"rotated", ISurface::PIXEL_XRGB32, LAYERMODE_NORMAL, 255,
         [](ILayer& l) { l.setLeft(40); l.setTop(20); l.setRotate(30); }, false},
        {"rotated, scaled, masked, clipped", ISurface::PIXEL_ARGB32, LAYERMODE_NORMAL, 180,
         [](ILayer& l) {
             // About 1.83 across and 1.53 down, so the sprite covers roughly 44 x 24 pixels before
             // the turn.
             l.setLeft(40); l.setTop(10); l.setRotate(-40); l.setXScale(120000); l.setYScale(100000);
             l.setMask(Ramp()); l.setClip(CRect(2, 1, 20, 14, true));
         }, false},
    };
    for (const LayerCase& c : cases) {
        SCOPED_TRACE(c.name);
        auto sprite = Sprite(c.format);
        EXPECT_TRUE(Compare({[&](ILayer& l) {
                                l.setSurface(sprite);
                                l.setAlpha(c.alpha);
                                l.setLayerMode(c.mode);
                                // Comes last, so a case can override the common settings above.
                                c.setup(l);
                            }},
                            c.exact ? 3 : 4, c.exact ? 0.0 : 0.03));
    }
}

TEST_F(GlRender, PureTranslationsSampleNearestAndScalesFilterLinearly)
{
    // Two columns, black and white.
    auto image = std::make_shared<CSurface>();
    image->create(2, 1, ISurface::PIXEL_XRGB32);
    // Bytes 0 to 2 are the colour of the first pixel and bytes 4 to 6 that of the second.
    image->getRow(0)[0] = image->getRow(0)[1] = image->getRow(0)[2] = 0;
    image->getRow(0)[4] = image->getRow(0)[5] = image->getRow(0)[6] = 255;
    image->getRow(0)[3] = image->getRow(0)[7] = 255;
    CGlLayerFactory factory(s_gl);
    auto layer = factory.createLayer();
    layer->setSurface(image);
    CSurface shot;
    // Reads the blue byte, which is enough because the image has equal colour channels. It refers
    // to shot, so it shows whichever screenshot was taken last.
    const auto drawn = [&](int32_t x) { return shot.getRow(0)[x * 4] ; };

    s_gl->RenderStart();
    s_gl->Clear();
    layer->draw(CMatrix2D(), 255.0f);
    s_gl->takeScreenshot(shot);
    EXPECT_EQ(drawn(0), 0);
    EXPECT_EQ(drawn(1), 255);
    EXPECT_EQ(drawn(2), 0);  // cleared

    layer->setXScale(4 * 65536);  // 8 pixels wide: the middle ones lie between the columns
    // Still the same frame, so the first picture has to be cleared before the wider one is drawn.
    s_gl->Clear();
    layer->draw(CMatrix2D(), 255.0f);
    s_gl->takeScreenshot(shot);
    s_gl->RenderEnd();
    EXPECT_EQ(drawn(0), 0);
    EXPECT_EQ(drawn(7), 255);
    // Pixel 2 has its centre at 2.5 / 4 = 0.625 in image columns, an eighth of the way from the
    // first column's centre at 0.5 to the second's at 1.5, so about 32. Pixel 5 comes to about
    // 223. Nearest sampling would give 0 or 255 and fail the bounds.
    for (int32_t x = 2; x <= 5; ++x)
        EXPECT_TRUE(drawn(x) > 10 && drawn(x) < 245) << "x " << x << ": " << int(drawn(x));
}

TEST_F(GlRender, RenderTargetsAreDrawnIntoAndServeAsImages)
{
    // Into a target surface, then that surface as the image of a rotated layer.
    const auto scene = [](IGraphicRenderer& renderer, ILayerFactory& factory, std::shared_ptr<ISurface> target) {
        target->create(40, 30, ISurface::PIXEL_ARGB32, 1);
        // Alpha 0x80 over red 0x40, green 0x20 and blue 0x10: a half-transparent ground, so the
        // target's own alpha matters when it is later drawn as an image.
        target->fill(0x80402010u);
        renderer.RenderStart();
        // Clears the back buffer, since the target isn't set yet; clearing after the switch would
        // put the fill at risk.
        renderer.Clear();
        renderer.setRenderTarget(target);
        auto inner = factory.createLayer();
        inner->setSurface(Sprite(ISurface::PIXEL_ARGB32));
        inner->setLeft(8);
        inner->setTop(6);
        inner->draw(CMatrix2D(), 255.0f);
        // Drawing must return to the back buffer before the target serves as an image, or the
        // target would be source and destination at once.
        renderer.setRenderTarget(nullptr);
        auto outer = factory.createLayer();
        outer->setSurface(target);
        outer->setLeft(30);
        outer->setTop(10);
        outer->setRotate(15);
        outer->draw(CMatrix2D(), 255.0f);
        auto shot = std::make_shared<CSurface>();
        renderer.takeScreenshot(*shot);
        renderer.RenderEnd();
        return shot;
    };
    CGlLayerFactory glLayers(s_gl);
    CSoftwareLayerFactory swLayers(m_sw);
    // The OpenGL target is a surface tied to the renderer's context, while the software scene uses
    // a plain CSurface.
    auto glTarget = std::make_shared<CGlSurface>(s_gl->GetContext());
    auto gl = scene(*s_gl, glLayers, glTarget);
    auto sw = scene(*m_sw, swLayers, std::make_shared<CSurface>());
    EXPECT_TRUE(SamePicture(*gl, *sw, 4, 0.03));
    // Reading the target brings the drawn pixels back into memory.
    EXPECT_EQ(static_cast<uint32_t>(glTarget->getPixel(CPoint(0, 0))), 0x80402010u);
    // The sprite covers columns 8 to 31 and rows 6 to 21 of the target. Point (0, 0) lies outside
    // and keeps the fill, while (20, 12) is sprite column 12 with alpha 132, so it must have
    // changed.
    EXPECT_NE(static_cast<uint32_t>(glTarget->getPixel(CPoint(20, 12))), 0x80402010u);
}

TEST_F(GlRender, ChangedPixelsReachTheScreen)
{
    // A surface of this back end re-uploads after any write; a plain one when its layer is told.
    CGlLayerFactory factory(s_gl);
    auto own = std::make_shared<CGlSurface>(s_gl->GetContext());
    auto plain = std::make_shared<CSurface>();
    // The casts give both pointers the common base type that the initializer list needs.
    for (ISurface* s : {static_cast<ISurface*>(own.get()), static_cast<ISurface*>(plain.get())}) {
        s->create(4, 4, ISurface::PIXEL_XRGB32);
        s->fill(0xFF0000FFu);
    }
    auto first = factory.createLayer(), second = factory.createLayer();
    first->setSurface(own);
    second->setSurface(plain);
    second->setLeft(10);
    CSurface shot;
    const auto frame = [&]() {
        s_gl->RenderStart();
        s_gl->Clear();
        first->draw(CMatrix2D(), 255.0f);
        second->draw(CMatrix2D(), 255.0f);
        s_gl->takeScreenshot(shot);
        s_gl->RenderEnd();
    };
    // Draws the blue images once, so that the second frame tests a change to images already in use
    // and not a first upload.
    frame();
    EXPECT_EQ(static_cast<uint32_t>(shot.getPixel(CPoint(1, 1))) & 0xFFFFFF, 0x0000FFu);
    // The second layer starts at column 10, so this is its pixel (1, 1). The mask drops the top
    // byte and compares colour alone.
    EXPECT_EQ(static_cast<uint32_t>(shot.getPixel(CPoint(11, 1))) & 0xFFFFFF, 0x0000FFu);
    // The first layer isn't told about this write; its surface has to notice by itself.
    own->fill(0xFF00FF00u);
    plain->fill(0xFF00FF00u);
    second->setSurface(plain);  // how the engine says an image changed
    frame();
    EXPECT_EQ(static_cast<uint32_t>(shot.getPixel(CPoint(1, 1))) & 0xFFFFFF, 0x00FF00u);
    EXPECT_EQ(static_cast<uint32_t>(shot.getPixel(CPoint(11, 1))) & 0xFFFFFF, 0x00FF00u);
}

// The window shows the back buffer as it is, upright: its top row is the window's top row (the
// bottom one in OpenGL's numbering).
TEST_F(GlRender, TheWindowShowsTheBackBufferUpright)
{
    CGlLayerFactory factory(s_gl);
    auto background = factory.createLayer();
    background->setSurface(Background());
    CSurface shot;
    s_gl->RenderStart();
    s_gl->Clear();
    background->draw(CMatrix2D(), 255.0f);
    s_gl->takeScreenshot(shot);
    s_gl->RenderEnd();

    // An offscreen window's swap keeps its pixels.
    std::vector<uint8_t> window(size_t(kWidth) * kHeight * 4);
    // Framebuffer 0 is the window itself, so this reads what was presented and not the renderer's
    // own back buffer. These direct calls need the renderer's context to be current.
    glBindFramebuffer(GL_READ_FRAMEBUFFER, 0);
    glReadBuffer(GL_BACK);
    // Rows are packed without padding, to match the buffer of exactly kWidth * 4 bytes a row.
    glPixelStorei(GL_PACK_ALIGNMENT, 1);
    // GL_BGRA gives the same byte order as the surface, so the rows can be compared directly.
    glReadPixels(0, 0, kWidth, kHeight, GL_BGRA, GL_UNSIGNED_BYTE, window.data());
    ASSERT_EQ(glGetError(), static_cast<GLenum>(GL_NO_ERROR));
    int wrong = 0;
    for (int32_t y = 0; y < kHeight; ++y) {
        // OpenGL returns the bottom row first, so picture row 0 is found in buffer row 71.
        const uint8_t* row = window.data() + size_t(kHeight - 1 - y) * kWidth * 4;
        for (int32_t x = 0; x < kWidth; ++x)
            wrong += std::memcmp(row + x * 4, shot.getRow(y) + x * 4, 3) != 0;
    }
    // One count for the picture, so an upside-down image gives a single failure and not thousands.
    EXPECT_EQ(wrong, 0);
}

TEST_F(GlRender, ScreenshotsAreFormatOneOfTheBackBufferSize)
{
    // Has no size or format yet, so the values checked below must come from takeScreenshot.
    CGlSurface shot(s_gl->GetContext());
    s_gl->RenderStart();
    s_gl->Clear();
    s_gl->takeScreenshot(shot);
    s_gl->RenderEnd();
    EXPECT_EQ(shot.getFormat(), ISurface::PIXEL_XRGB32);
    EXPECT_EQ(shot.getWidth(), kWidth);
    EXPECT_EQ(shot.getHeight(), kHeight);
    // The far corner is in range only if the full size was created, and after a clear its whole
    // value, top byte included, is 0.
    EXPECT_EQ(shot.getPixel(CPoint(kWidth - 1, kHeight - 1)), 0);
}

// Doesn't use the fixture, so it also runs on machines where OpenGL can't start.
TEST(GlRenderFallback, AWindowWithoutOpenGLFallsBackWithTheReasonStored)
{
    // A window with handle 0, 32 wide and 24 high, which the OpenGL back end is expected to
    // refuse.
    const RenderWindow window{0, 32, 24};
    CGraphicRenderer composite;
    auto gl = std::make_shared<CGlRenderer>();
    auto sw = std::make_shared<CSdlRenderer>();
    // The surface factory gets a function instead of a context, because the context is asked for
    // when needed and not at registration, before Init has run.
    composite.addBackend(gl, std::make_shared<CGlLayerFactory>(gl),
                         std::make_shared<CGlSurfaceFactory>([gl]() { return gl->GetContext(); }));
    composite.addBackend(sw, std::make_shared<CSoftwareLayerFactory>(sw), std::make_shared<CSurfaceFactory>());
    // False means success: Init as a whole succeeds although the first back end failed.
    EXPECT_FALSE(composite.Init(window));
    // Index 1 is the second back end added, the software one.
    EXPECT_EQ(composite.getSelectedIndex(), 1);
    EXPECT_EQ(composite.getWidth(), 32);
    // Must match the whole text: source file and line, function, one word without spaces, then a
    // non-empty message.
    EXPECT_TRUE(std::regex_match(gl->getLastError(),
                                 std::regex(R"(CGlRenderer\.cpp\(\d+\): velmora::CGlRenderer::Init\(\) \S+ - .+)")))
        << gl->getLastError();
    ASSERT_EQ(composite.getFailures().size(), 1u);
    // The composite's own record must include the back end's error text, so the reason can be
    // reported after the fallback.
    EXPECT_NE(composite.getFailures()[0].find(gl->getLastError()), std::string::npos);
}

}  // namespace
}  // namespace velmora
