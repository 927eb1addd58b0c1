// The rule-mask kernel, the transition state and the animation layer's frame choice.
#include "GRAPHICS/CAnimationLayer.h"
#include "GRAPHICS/CLayer.h"
#include "GRAPHICS/CSurface.h"
#include "GRAPHICS/CTransition.h"

#include <gtest/gtest.h>

#include <string>

namespace velmora {
namespace {

// Mask values for a few rule levels at a threshold and a soft edge.
TEST(RuleMask, LevelsBelowTheEdgeShowAboveItHideAndBetweenRamp)
{
    struct Case {
        int32_t pos, vague, level, mask;
    } cases[] = {
        // A hard edge: exactly the levels at or below pos show.
        {100, 0, 100, 255}, {100, 0, 101, 0}, {-1, 0, 0, 0}, {0, 0, 0, 255}, {255, 0, 255, 255},
        // Soft edge 16 around 100: 84 and below show, 116 and above do not.
        {100, 16, 84, 255}, {100, 16, 116, 0}, {100, 16, 100, 128}, {100, 16, 85, 248}, {100, 16, 115, 8},
        // The start and the end of a wipe with an edge: nothing shows, everything shows.
        {-16, 16, 0, 0}, {271, 16, 255, 255},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE("pos " + std::to_string(c.pos) + " vague " + std::to_string(c.vague) + " level " +
                     std::to_string(c.level));
        uint8_t table[256];
        BuildRuleTable(c.pos, c.vague, table);
        EXPECT_EQ(table[c.level], c.mask);
    }
}

TEST(RuleMask, FillsTheByteOfAGreyMaskAndTheAlphaOfA32BitOne)
{
    CSurface rule;
    ASSERT_FALSE(rule.create(4, 2, ISurface::PIXEL_GRAY8));
    const uint8_t levels[2][4] = {{0, 50, 51, 255}, {10, 60, 200, 50}};
    for (int32_t y = 0; y < 2; ++y)
        for (int32_t x = 0; x < 4; ++x)
            rule.getRow(y)[x] = levels[y][x];
    CSurface grey, colour;
    ASSERT_FALSE(grey.create(4, 2, ISurface::PIXEL_GRAY8));
    ASSERT_FALSE(colour.create(4, 2, ISurface::PIXEL_ARGB32));
    colour.fill(0x00123456u);
    FillRuleMask(rule, grey, 50, 0);
    FillRuleMask(rule, colour, 50, 0);
    for (int32_t y = 0; y < 2; ++y) {
        for (int32_t x = 0; x < 4; ++x) {
            const int want = levels[y][x] <= 50 ? 255 : 0;
            EXPECT_EQ(grey.getRow(y)[x], want) << x << "," << y;
            EXPECT_EQ(colour.getRow(y)[x * 4 + 3], want) << x << "," << y;
            EXPECT_EQ(colour.getRow(y)[x * 4], 0x56) << "colour bytes stay";
        }
    }
}

TEST(TransitionState, EveryBeginAndEndMovesTheSerialOn)
{
    CTransition transition;
    EXPECT_FALSE(transition.active);
    const uint32_t fade = transition.Begin(nullptr, 0);
    EXPECT_TRUE(transition.active);
    EXPECT_EQ(transition.alpha, 0) << "a cross-fade starts with the capture unseen";
    auto rule = std::make_shared<CSurface>();
    const uint32_t wipe = transition.Begin(rule, 8);
    EXPECT_NE(fade, wipe);
    EXPECT_EQ(transition.threshold, -8);
    EXPECT_EQ(transition.alpha, 255);
    transition.captureNeeded = false;
    transition.End();
    EXPECT_FALSE(transition.active);
    EXPECT_TRUE(transition.captureNeeded);
    EXPECT_FALSE(transition.rule);
    EXPECT_NE(transition.serial, wipe);
}

std::shared_ptr<IDisplayObject> Frame(const char* name)
{
    auto layer = std::make_shared<CLayer>();
    layer->setLeft(name[0]);  // tells the frames apart
    return layer;
}

const char* Shown(CAnimationLayer& animation, uint32_t now)
{
    std::shared_ptr<IDisplayObject> frame = animation.frameAt(now);
    if (!frame)
        return "-";
    static std::string name;
    name = std::string(1, static_cast<char>(frame->getLeft()));
    return name.c_str();
}

TEST(AnimationLayer, ShowsEachFrameUntilTheNextEntryAndLoopsAtTheEnd)
{
    uint32_t clock = 1000;
    CAnimationLayer animation([&clock] { return clock; });
    animation.restart(Frame("r"));
    animation.addFrame(Frame("g"), 100);
    animation.addFrame(Frame("b"), 200);
    animation.addFrame(nullptr, 300);
    struct Case {
        uint32_t now;
        const char* frame;
    } cases[] = {{1000, "r"}, {1099, "r"}, {1100, "g"}, {1250, "b"}, {1299, "b"}, {1300, "r"}, {1420, "g"},
                 // Many loops later, in one step: the loop start moves on by whole loops.
                 {1000 + 300 * 100000 + 210, "b"}};
    for (const Case& c : cases)
        EXPECT_STREQ(Shown(animation, c.now), c.frame) << c.now;
    EXPECT_EQ(animation.getStart(), 1000u + 300u * 100000u);
}

TEST(AnimationLayer, EdgesOfTheFrameMap)
{
    uint32_t clock = 0xFFFFFF00u;  // the clock wraps during the run
    CAnimationLayer animation([&clock] { return clock; });
    animation.restart(Frame("r"));
    animation.addFrame(Frame("g"), 100);
    // Without a loop end the last frame never shows: nothing is drawn past its time.
    EXPECT_STREQ(Shown(animation, 0xFFFFFF00u + 50), "r");
    EXPECT_STREQ(Shown(animation, 0xFFFFFF00u + 150), "-");
    // A later frame at the same time replaces the earlier one.
    animation.addFrame(Frame("x"), 100);
    animation.addFrame(Frame("y"), 200);
    EXPECT_STREQ(Shown(animation, 0xFFFFFF00u + 150), "x");
    // A loop end before a frame: that frame is never reached. 0x100 + 40 is past the wrap.
    animation.addFrame(nullptr, 150);
    EXPECT_STREQ(Shown(animation, 0xFFFFFF00u + 150 + 40), "r");
    EXPECT_STREQ(Shown(animation, 0xFFFFFF00u + 300 + 140), "x");
    // The size is that of the frame at 0.
    EXPECT_EQ(animation.getWidth(), 0);
    EXPECT_EQ(animation.getRight(), animation.getLeft());
}

}  // namespace
}  // namespace velmora
