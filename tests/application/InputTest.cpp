// The input object: key edges and repeat, wheel steps, focus, buttons, the mouse mapping.
#include "APPLICATION/CInput.h"
#include "GRAPHICS/CSceneRenderer.h"
#include "application/FakePlatform.h"

#include <gtest/gtest.h>

#include <string>

namespace velmora {
namespace {

constexpr uint32_t kFrameMs[] = {16, 17, 17};  // 60 frames per second

TEST(Input, KeyStatesFollowPressHoldRepeatAndRelease)
{
    test::FakeInputSource source;
    CInput input(&source);
    uint32_t now = 1000;
    // A held key: pressed, held, then repeating once held longer than 500 ms; released.
    std::string trace;
    for (int frame = 0; frame < 40; ++frame) {
        source.keys['A'] = frame < 36;  // held for 36 frames (600 ms)
        input.update(now);
        trace += std::to_string(input.getState('A'));
        bool push = input.isPush('A');
        bool repeating = now - 1000 > 500 && frame < 36;
        EXPECT_EQ(push, frame == 0 || repeating) << "frame " << frame << " at " << now - 1000 << " ms";
        EXPECT_EQ(input.isDownEdge('A'), frame == 0) << frame;
        EXPECT_EQ(input.isDecide('A'), frame == 0) << frame;
        EXPECT_EQ(input.isDown('A'), frame < 36) << frame;
        EXPECT_EQ(input.isUpEdge('A'), frame == 36) << frame;
        now += kFrameMs[frame % 3];
    }
    // Frame 30 is at 500 ms: the delay must be exceeded, so repeat starts at frame 31.
    EXPECT_EQ(trace, "1" + std::string(30, '2') + "33333" "4" "000");
}

TEST(Input, AWheelStepIsSeenOnceByWhicheverTestSeesItFirst)
{
    test::FakeInputSource source;
    CInput input(&source);
    using Test = bool (CInput::*)(int);
    const Test consuming[] = {&CInput::isDownEdge, &CInput::isDown, &CInput::isPush};
    for (Test first : consuming) {
        EXPECT_EQ(input.wheel(false), vk::kWheelDown);
        input.update(2000);  // frames do not clear a step nobody has seen yet
        input.update(2016);
        EXPECT_FALSE(input.isUpEdge(vk::kWheelDown));
        EXPECT_TRUE((input.*first)(vk::kWheelDown));
        for (Test again : consuming)
            EXPECT_FALSE((input.*again)(vk::kWheelDown));
    }
    EXPECT_EQ(input.wheel(true), vk::kWheelUp);
    EXPECT_FALSE(input.isDownEdge(vk::kWheelDown));
    EXPECT_TRUE(input.isDownEdge(vk::kWheelUp));
}

// Keys go to the window with the keyboard focus. The mouse goes to the window under the
// pointer: the click that focuses the window (or one when no window manager gives focus at all)
// is a click for the game.
TEST(Input, KeysNeedTheFocusButTheMouseOnlyThePointerOverTheWindow)
{
    test::FakeInputSource source;
    CInput input(&source);
    source.keys[vk::kReturn] = source.keys[vk::kLButton] = true;
    input.update(1000);
    source.focus = false;
    EXPECT_FALSE(input.isDownEdge(vk::kReturn));
    EXPECT_FALSE(input.isDown(vk::kReturn));
    EXPECT_FALSE(input.isPush(vk::kReturn));
    EXPECT_TRUE(input.isDownEdge(vk::kLButton));
    EXPECT_TRUE(input.isDown(vk::kLButton));
    input.wheel(true);
    EXPECT_TRUE(input.isDownEdge(vk::kWheelUp));
    source.pointerX = -5;  // over another window
    EXPECT_TRUE(input.isDownEdge(vk::kLButton));  // the pointer is read once a frame
    input.update(1016);
    EXPECT_FALSE(input.isDown(vk::kLButton));
    source.focus = true;
    EXPECT_TRUE(input.isDown(vk::kReturn));
}

TEST(Input, MouseButtonsCountOnlyWithThePointerInTheClientArea)
{
    struct Case {
        int32_t x, y;
        bool inside;
    } cases[] = {{0, 0, true}, {800, 600, true}, {400, 300, true}, {-1, 10, false},
                 {10, -1, false}, {801, 10, false}, {10, 601, false}};
    for (const Case& c : cases) {
        test::FakeInputSource source;
        CInput input(&source);
        source.keys[vk::kLButton] = source.keys[vk::kRButton] = source.keys[vk::kSpace] = true;
        source.pointerX = c.x;
        source.pointerY = c.y;
        input.update(1000);
        EXPECT_EQ(input.isDownEdge(vk::kLButton), c.inside) << c.x << "," << c.y;
        EXPECT_EQ(input.isDown(vk::kRButton), c.inside) << c.x << "," << c.y;
        EXPECT_TRUE(input.isDownEdge(vk::kSpace));  // keys do not care where the pointer is
    }
}

TEST(Input, SwappedButtonsStillReportThePrimaryButtonAsCodeOne)
{
    test::FakeInputSource source;
    source.swapped = true;
    CInput input(&source);
    source.keys[vk::kRButton] = true;  // the physical button that is primary when swapped
    input.update(1000);
    EXPECT_TRUE(input.isDownEdge(vk::kLButton));
    EXPECT_FALSE(input.isDown(vk::kRButton));
}

TEST(Input, ClientPointsMapToGamePoints)
{
    // A 1280 x 720 window showing an 800 x 600 game: scaled by 1.2, centred with 160-pixel bars.
    const ScreenFit mapping = ComputeScreenFit(1280, 720, 800, 600, false);
    EXPECT_FLOAT_EQ(mapping.inputScale, 600.0f / 720.0f);
    EXPECT_FLOAT_EQ(mapping.offsetX, 160.0f);
    EXPECT_FLOAT_EQ(mapping.offsetY, 0.0f);
    struct Case {
        int32_t clientX, clientY, gameX, gameY;
    } cases[] = {{640, 360, 400, 300}, {160, 0, 0, 0}, {1120, 720, 800, 600}, {0, 0, -133, 0},
                 {161, 1, 1, 1}};
    test::FakeInputSource source;
    CInput input(&source);
    input.setMapping(mapping.inputScale);
    input.setOffset(mapping.offsetX, mapping.offsetY);
    for (const Case& c : cases) {
        source.pointerX = c.clientX;
        source.pointerY = c.clientY;
        input.update(1000);
        EXPECT_EQ(input.getGameMousePoint(), CPoint(c.gameX, c.gameY)) << c.clientX << "," << c.clientY;
        EXPECT_EQ(input.getClientMousePoint(), CPoint(c.clientX, c.clientY));
    }
    // A window of the game's own size maps one to one.
    const ScreenFit same = ComputeScreenFit(800, 600, 800, 600, false);
    EXPECT_FLOAT_EQ(same.inputScale, 1.0f);
    EXPECT_FLOAT_EQ(same.offsetX, 0.0f);
}

// At a whole factor k every window pixel of a game pixel's k x k square maps to that pixel,
// the first and the last of the square alike, for factors whose reciprocal a float rounds.
TEST(Input, WholeFactorSquaresMapToTheirGamePixel)
{
    struct Case {
        int32_t windowWidth, windowHeight, gameWidth, gameHeight, k;
    } cases[] = {{1000, 700, 320, 240, 2}, {1279, 1000, 320, 240, 3}, {3840, 2160, 640, 360, 6},
                 {3000, 1700, 400, 240, 7}, {1600, 1200, 320, 240, 5}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.k);
        const ScreenFit fit = ComputeScreenFit(c.windowWidth, c.windowHeight, c.gameWidth, c.gameHeight, false, true);
        ASSERT_EQ(fit.wholeFactor, c.k);
        test::FakeInputSource source;
        CInput input(&source);
        input.setMapping(fit.inputScale);
        input.setOffset(fit.inputOffsetX, fit.inputOffsetY);
        const int32_t left = static_cast<int32_t>(fit.offsetX), top = static_cast<int32_t>(fit.offsetY);
        int wrong = 0;
        for (int32_t x = left - c.k; x < left + c.k * c.gameWidth + c.k; ++x) {
            source.pointerX = x;
            source.pointerY = top + (x - left) % (c.k * c.gameHeight);
            input.update(1000);
            const int32_t dx = x - left, dy = source.pointerY - top;
            const CPoint want(dx < 0 ? -1 : dx / c.k, dy < 0 ? -1 : dy / c.k);
            const CPoint got = input.getGameMousePoint();
            // Left of the picture any negative column is outside: only the sign matters there.
            wrong += dx < 0 ? got.getX() >= 0 : got != want;
        }
        EXPECT_EQ(wrong, 0);
    }
    // Without a whole factor that fits the fit is the smooth one.
    const ScreenFit below = ComputeScreenFit(300, 200, 320, 240, false, true);
    EXPECT_EQ(below.wholeFactor, 0);
    EXPECT_FLOAT_EQ(below.inputOffsetX, below.offsetX);
}

TEST(Input, ThePointerIsReadOncePerFrame)
{
    test::FakeInputSource source;
    CInput input(&source);
    source.pointerX = 5;
    input.update(1000);
    EXPECT_EQ(input.getGameMousePoint().getX(), 5);
    source.pointerX = 50;
    EXPECT_EQ(input.getGameMousePoint().getX(), 5);
    input.update(1016);
    EXPECT_EQ(input.getGameMousePoint().getX(), 50);
}

}  // namespace
}  // namespace velmora
