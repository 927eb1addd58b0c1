// The software renderer through the engine: a scene of every layer feature against golden
// pictures, screenshots and thumbnails, and how the game picture is fitted into a window.
#include "APPLICATION/Automation.h"
#include "FILE/CFile.h"
#include "GRAPHICS/CSceneRenderer.h"
#include "GRAPHICS/CSurface.h"
#include "GRAPHICS/PNG/CPng.h"
#include "support/TestSupport.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <string>
#include <vector>

namespace velmora {
namespace {

std::string Scenario(const std::string& name) { return std::string(VELMORA_TEST_DATA) + "/scenarios/" + name; }

bool LoadPng(const std::string& path, CSurface& surface)
{
    CFile file;
    CPng png;
    return !file.Open(path) && !png.load(&surface, file);
}

// Every channel of every pixel within `tolerance`; reports the first pixel that is not.
::testing::AssertionResult SamePicture(const std::string& actualPath, const std::string& goldenPath, int tolerance)
{
    CSurface actual, golden;
    if (!LoadPng(actualPath, actual))
        return ::testing::AssertionFailure() << "no picture at " << actualPath;
    if (!LoadPng(goldenPath, golden))
        return ::testing::AssertionFailure() << "no golden picture at " << goldenPath;
    if (actual.getWidth() != golden.getWidth() || actual.getHeight() != golden.getHeight())
        return ::testing::AssertionFailure() << "size " << actual.getWidth() << "x" << actual.getHeight()
                                             << ", golden " << golden.getWidth() << "x" << golden.getHeight();
    for (int32_t y = 0; y < golden.getHeight(); ++y) {
        const uint8_t* a = actual.getRow(y);
        const uint8_t* g = golden.getRow(y);
        for (int32_t x = 0; x < golden.getWidth() * 4; ++x) {
            if (x % 4 == 3 && actual.getFormat() != ISurface::PIXEL_ARGB32)
                continue;  // no alpha channel: the fourth byte means nothing
            if (std::abs(a[x] - g[x]) > tolerance)
                return ::testing::AssertionFailure() << "pixel (" << x / 4 << ", " << y << ") byte " << x % 4 << ": "
                                                     << int(a[x]) << ", golden " << int(g[x]);
        }
    }
    return ::testing::AssertionSuccess();
}

struct RenderRun {
    test::ProcessResult process;
    test::TempDir work;
};

void RunRenderScene(RenderRun& run, const std::string& shots, const std::string& window = "")
{
    std::vector<std::string> args{Scenario("render"), "-frames", "6", "-log", "2", "-savedir", run.work / "save",
                                  "-shots", shots, "-fsr", "-fixedstep", "-headless"};
    if (!window.empty())
        args.insert(args.end(), {"-window", window});
    run.process = test::RunProcess(VELMORA_EXECUTABLE, args, {"XDG_DATA_HOME=" + run.work.Path()});
}

// Windows the 320 x 240 game is fitted into: its own size, twice it, one and a half times
// it, and an odd size with bars left and right. Shots and screenshots are the game's picture
// at its own size whatever the window.
const char* const kWindowSizes[] = {"", "640x480", "480x360", "487x301"};

TEST(RenderScenario, EveryLayerFeatureMatchesTheGoldenPicture)
{
    for (const char* window : kWindowSizes) {
        SCOPED_TRACE(window);
        RenderRun run;
        RunRenderScene(run, "4:" + run.work / "frame4.png", window);
        ASSERT_EQ(run.process.exitCode, 0) << run.process.err;
        EXPECT_EQ(run.process.err, "");
        EXPECT_EQ(run.process.out, "");
        EXPECT_TRUE(SamePicture(run.work / "frame4.png", Scenario("render/golden/frame4.png"), 2));
    }
}

TEST(RenderScenario, SavessWritesThumbnailsOfTheTakenScreenshot)
{
    for (const char* window : kWindowSizes) {
        SCOPED_TRACE(window);
        RenderRun run;
        RunRenderScene(run, "0:" + run.work / "first.png", window);
        ASSERT_EQ(run.process.exitCode, 0) << run.process.err;
        // width 160 height 120 after takess of the 320 x 240 game; ".png" appended.
        EXPECT_TRUE(SamePicture(run.work / "save/thumb.png", Scenario("render/golden/thumb.png"), 2));
        // Without a size, the game's; folders of the name are created. The screenshot was taken
        // after the scene was shown, so it is the scene's picture.
        EXPECT_TRUE(SamePicture(run.work / "save/sub/full.png", Scenario("render/golden/frame4.png"), 2));
    }
}

// Text on a message layer in a UTF-8 and a Shift_JIS game: ruby, font changes and the homing
// click-wait indicator; a click advances, an overflowing text waits and continues on a new page.
// Both encodings draw the same pages.
TEST(RenderScenario, MessageLayerPagesMatchTheGoldenPictures)
{
    struct Case {
        std::string game;
        const char* window;  // the text is composed at the game's size for shots in any window
    } cases[] = {{"message_utf8", ""}, {"message_sjis", ""}, {"message_utf8", "1280x720"}, {"message_sjis", "487x301"}};
    for (const Case& c : cases) {
        const std::string& game = c.game;
        SCOPED_TRACE(game + " " + c.window);
        RenderRun run;
        std::vector<std::string> args{
            Scenario(game), "-frames", "45", "-input", Scenario(game + "/input.txt"), "-vars", run.work / "vars.txt",
            "-log", "1", "-savedir", run.work / "save", "-shots",
            "5:" + run.work / "page1.png,15:" + run.work / "overflow.png,25:" + run.work / "continued.png", "-fsr",
            "-fixedstep", "-headless"};
        if (*c.window)
            args.insert(args.end(), {"-window", c.window});
        run.process = test::RunProcess(VELMORA_EXECUTABLE, args, {"XDG_DATA_HOME=" + run.work.Path()});
        ASSERT_EQ(run.process.exitCode, 0) << run.process.err;
        EXPECT_EQ(run.process.err, "");
        const std::string vars = test::ReadFileBytes(run.work / "vars.txt");
        EXPECT_NE(vars.find("f.end=1\n"), std::string::npos) << "the game ran to its end";
        EXPECT_NE(vars.find("s.overflowed=1\n"), std::string::npos);
        EXPECT_TRUE(SamePicture(run.work / "page1.png", Scenario(game + "/golden/page1.png"), 2));
        EXPECT_TRUE(SamePicture(run.work / "overflow.png", Scenario("message_utf8/golden/overflow.png"), 2));
        EXPECT_TRUE(SamePicture(run.work / "continued.png", Scenario("message_utf8/golden/continued.png"), 2));
    }
}

// The software back end places a layer where a tween moved it, though the update pass already
// recomputed its world matrix before the draw.
TEST(RenderScenario, TweenedLayerIsDrawnWhereTheTweenPutsIt)
{
    RenderRun run;
    run.process = test::RunProcess(VELMORA_EXECUTABLE,
                                   {Scenario("tweenmove"), "-frames", "20", "-log", "2", "-savedir", run.work / "save",
                                    "-shots", "15:" + run.work / "moved.png", "-fsr", "-fixedstep", "-headless"},
                                   {"XDG_DATA_HOME=" + run.work.Path()});
    ASSERT_EQ(run.process.exitCode, 0) << run.process.err;
    CSurface picture;
    ASSERT_TRUE(LoadPng(run.work / "moved.png", picture));
    auto red = [&picture](int32_t x, int32_t y) {
        const uint8_t* p = picture.getRow(y) + x * 4;
        return p[2] == 0xFF && p[1] == 0 && p[0] == 0;  // B, G, R in memory
    };
    EXPECT_TRUE(red(60, 20)) << "the box at its end position";
    EXPECT_FALSE(red(260, 20)) << "the box is not left at its start";
}

TEST(ScreenFit, FitsTheGamePictureIntoAnyBackBuffer)
{
    struct Case {
        int32_t rw, rh, gw, gh;
        bool sideCut;
        float scale, offsetX, offsetY, inputScale;
        bool bars;
        int32_t bar0Left, bar0Top, bar0Width, bar0Height, bar1Left, bar1Top;
    } cases[] = {
        // Wider window: bands left and right, 160 pixels each.
        {1280, 720, 800, 600, false, 1.2f, 160.0f, 0.0f, 600.0f / 720.0f, true, 0, 0, 160, 720, 1120, 0},
        // Side cut fills the width and cuts the top and bottom off.
        {1280, 720, 800, 600, true, 1.6f, 0.0f, -120.0f, 800.0f / 1280.0f, false, 0, 0, 0, 0, 0, 0},
        // Taller window: bands above and below.
        {800, 800, 800, 600, false, 1.0f, 0.0f, 100.0f, 1.0f, true, 0, 0, 800, 100, 0, 700},
        // The same aspect: scaled, no bands.
        {1600, 1200, 800, 600, false, 2.0f, 0.0f, 0.0f, 0.5f, false, 0, 0, 0, 0, 0, 0},
        // Odd band: rounded across.
        {801, 600, 800, 600, false, 1.0f, 0.5f, 0.0f, 1.0f, true, 0, 0, 1, 600, 800, 0},
        // The game's own size: identity.
        {800, 600, 800, 600, false, 1.0f, 0.0f, 0.0f, 1.0f, false, 0, 0, 0, 0, 0, 0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(std::to_string(c.rw) + "x" + std::to_string(c.rh) + (c.sideCut ? " side cut" : ""));
        const ScreenFit fit = ComputeScreenFit(c.rw, c.rh, c.gw, c.gh, c.sideCut);
        EXPECT_FLOAT_EQ(fit.scale, c.scale);
        EXPECT_FLOAT_EQ(fit.offsetX, c.offsetX);
        EXPECT_FLOAT_EQ(fit.offsetY, c.offsetY);
        EXPECT_FLOAT_EQ(fit.inputScale, c.inputScale);
        EXPECT_FLOAT_EQ(fit.matrix.m00, c.scale);
        EXPECT_FLOAT_EQ(fit.matrix.m11, c.scale);
        EXPECT_FLOAT_EQ(fit.matrix.tx, c.offsetX);
        EXPECT_FLOAT_EQ(fit.matrix.ty, c.offsetY);
        // The game's bottom-right corner lands on the far edge of the picture.
        float x, y;
        fit.matrix.transformPoint(static_cast<float>(c.gw), static_cast<float>(c.gh), x, y);
        EXPECT_FLOAT_EQ(x, c.offsetX + c.scale * c.gw);
        ASSERT_EQ(fit.barsVisible, c.bars);
        if (!c.bars)
            continue;
        EXPECT_EQ(fit.bars[0].getLeft(), c.bar0Left);
        EXPECT_EQ(fit.bars[0].getTop(), c.bar0Top);
        EXPECT_EQ(fit.bars[0].getWidth(), c.bar0Width);
        EXPECT_EQ(fit.bars[0].getHeight(), c.bar0Height);
        EXPECT_EQ(fit.bars[1].getLeft(), c.bar1Left);
        EXPECT_EQ(fit.bars[1].getTop(), c.bar1Top);
        EXPECT_EQ(fit.bars[1].getWidth(), c.bar0Width);
        EXPECT_EQ(fit.bars[1].getHeight(), c.bar0Height);
    }
}

TEST(ShotsSwitch, ParsesFramesAndFiles)
{
    const auto shots = ParseShots("3:a.png,10:dir/b.png,x:c.png,nocolon,5:,3:again.png");
    ASSERT_EQ(shots.size(), 2u);
    EXPECT_EQ(shots.at(3), "again.png");
    EXPECT_EQ(shots.at(10), "dir/b.png");
}

// Scales and positions at the ends of their ranges: nothing overflows (the sanitizer build
// traps on it), a layer far off screen draws nothing, and one scaled past any picture size is
// drawn where it meets the screen.
TEST(RenderScenario, ExtremeScalesAndPositionsDrawWhatIsVisible)
{
    test::TempDir game;
    game.Write("system.ini", "[SYSTEM]\nBOOT=main.iet\nCHARSET=utf-8\n[WINDOW]\nWIDTH=64\nHEIGHT=48\n");
    CSurface red;
    ASSERT_FALSE(red.create(4, 4, ISurface::PIXEL_ARGB32));
    red.fill(0xFFFF0000u);
    std::string png;
    ASSERT_FALSE(CPng().saveSimple(red, png, -1));
    game.Write("red.png", png);
    game.Write("main.iet",
               "[&linetag allow=0]"
               "[lyc id=far file=red][lyprop id=far left=2147483647 top=-2147483648 xscale=300]"
               "[lyc id=big file=red][lyprop id=big left=32 top=24 xscale=99999999 yscale=400000][flip]"
               "[lytween id=far param=xscale from=100 to=100000000 msec=50]"
               "[lytween id=far param=yscale from=-100000000 to=100 msec=50]"
               "[wait time=200][exit]");
    test::TempDir work;
    test::ProcessResult process = test::RunProcess(
        VELMORA_EXECUTABLE,
        {game.Path(), "-frames", "30", "-log", "2", "-savedir", work / "save", "-shots", "2:" + work / "shot.png",
         "-fsr", "-fixedstep", "-headless"},
        {"XDG_DATA_HOME=" + work.Path()});
    ASSERT_EQ(process.exitCode, 0) << process.err;
    EXPECT_EQ(process.err, "");
    CSurface shot;
    ASSERT_TRUE(LoadPng(work / "shot.png", shot));
    ASSERT_EQ(shot.getWidth(), 64);
    // Red, give or take the resampling's rounding.
    for (const CPoint& point : {CPoint(0, 0), CPoint(63, 47), CPoint(32, 24)}) {
        const uint32_t pixel = shot.getPixel(point);
        EXPECT_GE((pixel >> 16) & 0xFF, 0xF0u) << point.getX() << "," << point.getY();
        EXPECT_EQ(pixel & 0xFFFFu, 0u) << point.getX() << "," << point.getY();
    }
}

// A picture with alpha composes the same whatever format it ships in: the scene drawn with the
// sprite as WebP or AVIF (the game names it without extension) against the same scene with the
// sprite as PNG. Exact for lossless WebP; within the codec's loss for lossy WebP and AVIF.
TEST(RenderScenario, WebpAndAvifPicturesComposeLikeTheSamePng)
{
    const std::string data = std::string(VELMORA_TEST_DATA) + "/graphics/data/";
    const struct {
        const char* fixture;
        const char* extension;
        int tolerance;
    } cases[] = {
        {"sprite.png", "png", 0},  // the reference run
        {"sprite-lossless.webp", "webp", 0},
        // img2webp drops the colour under full transparency, which the scaled layer's filter reads.
        {"sprite-animated.webp", "WEBP", 2},
        {"sprite-lossy.webp", "webp", 12},
        {"sprite.avif", "avif", 12},
    };
    test::TempDir work;
    for (const auto& c : cases) {
        SCOPED_TRACE(c.fixture);
        test::TempDir game;
        game.Write("system.ini", "[SYSTEM]\nBOOT=main.iet\nCHARSET=utf-8\n[WINDOW]\nWIDTH=128\nHEIGHT=64\n");
        game.Write("bg.png", test::ReadFileBytes(Scenario("render/bg.png")));
        game.Write(std::string("sprite.") + c.extension, test::ReadFileBytes(data + c.fixture));
        game.Write("main.iet",
                   "[&linetag allow=0][lyc id=bg file=bg]"
                   "[lyc id=a file=sprite][lyprop id=a left=4 top=4]"
                   "[lyc id=b file=sprite][lyprop id=b left=40 top=8 alpha=160 layermode=add]"
                   "[lyc id=c file=sprite][lyprop id=c left=70 top=20 xscale=150 yscale=150 rotate=20]"
                   "[flip][wait time=200][exit]");
        const std::string shot = work / (std::string(c.fixture) + ".png");
        const test::ProcessResult process = test::RunProcess(
            VELMORA_EXECUTABLE,
            {game.Path(), "-frames", "6", "-log", "2", "-savedir", work / "save", "-shots", "3:" + shot, "-fsr",
             "-fixedstep", "-headless"},
            {"XDG_DATA_HOME=" + work.Path()});
        ASSERT_EQ(process.exitCode, 0) << process.err;
        EXPECT_EQ(process.err, "");
        EXPECT_TRUE(SamePicture(shot, work / "sprite.png.png", c.tolerance));
    }
}

}  // namespace
}  // namespace velmora
