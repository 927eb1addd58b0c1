// Transitions and animation layers through the engine on the software back end: shots of a
// cross-fade cut short by a click, a refused rule, a rule wipe no click cuts, and a looping
// animation.
#include "support/SceneScenario.h"

#include "FILE/CFile.h"
#include "GRAPHICS/CSurface.h"
#include "GRAPHICS/CSurfaceManager.h"
#include "GRAPHICS/LayerTags.h"
#include "GRAPHICS/PNG/CPng.h"
#include "GRAPHICS/TransitionTags.h"
#include "SCRIPT/CMainScript.h"
#include "support/TestSupport.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <string>
#include <vector>

namespace velmora {
namespace {

std::string Scenario(const std::string& name) { return std::string(VELMORA_TEST_DATA) + "/scenarios/" + name; }

struct Colour {
    int r, g, b;
};

// The pixel's colour is `want` within `tolerance` per channel.
::testing::AssertionResult PixelIs(const std::string& path, int32_t x, int32_t y, Colour want, int tolerance = 2)
{
    CSurface picture;
    CFile file;
    CPng png;
    if (file.Open(path) || png.load(&picture, file))
        return ::testing::AssertionFailure() << "no picture at " << path;
    const uint8_t* p = picture.getRow(y) + x * 4;  // B, G, R in memory
    if (std::abs(p[2] - want.r) > tolerance || std::abs(p[1] - want.g) > tolerance || std::abs(p[0] - want.b) > tolerance)
        return ::testing::AssertionFailure() << path << " (" << x << ", " << y << ") is " << int(p[2]) << ","
                                             << int(p[1]) << "," << int(p[0]) << ", wanted " << want.r << ","
                                             << want.g << "," << want.b;
    return ::testing::AssertionSuccess();
}

size_t Count(const std::string& text, const std::string& part)
{
    size_t count = 0;
    for (size_t at = text.find(part); at != std::string::npos; at = text.find(part, at + 1))
        ++count;
    return count;
}

// White is shown; red comes by a 1000 ms cross-fade that the click at frame 30 cuts short; a
// rule of the wrong size is refused at once; black comes by a hard wipe from the left (a
// horizontal grey ramp) that the click at frame 75 cannot cut.
TEST(TransitionScenario, CrossFadeRuleWipeAndTheirInputs)
{
    test::TempDir work;
    const std::string game = Scenario("transitions");
    const test::ProcessResult run = test::RunProcess(
        VELMORA_EXECUTABLE,
        {game, "-frames", "200", "-input", game + "/input.txt", "-vars", work / "vars.txt", "-log", "2", "-savedir",
         work / "save", "-shots",
         "0:" + work / "white.png,29:" + work / "half.png,31:" + work / "cut.png,90:" + work / "wipe.png", "-fsr",
         "-fixedstep", "-headless"},
        {"XDG_DATA_HOME=" + work.Path()});
    ASSERT_EQ(run.exitCode, 0) << run.err;
    const std::string vars = test::ReadFileBytes(work / "vars.txt");
    EXPECT_NE(vars.find("f.a=1\n"), std::string::npos) << vars;
    EXPECT_NE(vars.find("f.b=1\n"), std::string::npos) << "the wipe ended and the script went on";
    EXPECT_NE(vars.find("s.clickskip=1\n"), std::string::npos);
    // The one message: the refused rule, with its line.
    EXPECT_EQ(Count(run.err, "\n"), 1u) << run.err;
    EXPECT_NE(run.err.find("main.iet(6): エクスターナルトランジション用のルール画像のサイズ"), std::string::npos) << run.err;

    EXPECT_TRUE(PixelIs(work / "white.png", 160, 120, {255, 255, 255}));
    // Frame 29 of a fade that began at frame 1: about half way from white to red.
    EXPECT_TRUE(PixelIs(work / "half.png", 10, 10, {255, 136, 136}, 12));
    EXPECT_TRUE(PixelIs(work / "half.png", 310, 230, {255, 136, 136}, 12));
    EXPECT_TRUE(PixelIs(work / "cut.png", 160, 120, {255, 0, 0}, 0));
    // Half way through the wipe: black up to a vertical boundary, red beyond it.
    for (int32_t y : {0, 120, 239}) {
        EXPECT_TRUE(PixelIs(work / "wipe.png", 20, y, {0, 0, 0}, 0));
        EXPECT_TRUE(PixelIs(work / "wipe.png", 120, y, {0, 0, 0}, 0));
        EXPECT_TRUE(PixelIs(work / "wipe.png", 200, y, {255, 0, 0}, 0));
        EXPECT_TRUE(PixelIs(work / "wipe.png", 300, y, {255, 0, 0}, 0));
    }
}

// Frames at 0, 100 and 200 ms with the loop end at 300 ms: each shows for 100 ms (six frames
// at 60 fps), and the fourth 100 ms is the first frame again. `anime mode=add` before `init`
// and `mode=end` without a time are refused with a message.
TEST(TransitionScenario, AnimationLayerCyclesItsFrames)
{
    test::TempDir work;
    const test::ProcessResult run = test::RunProcess(
        VELMORA_EXECUTABLE,
        {Scenario("anime"), "-frames", "30", "-log", "2", "-savedir", work / "save", "-shots",
         "3:" + work / "a.png,9:" + work / "b.png,15:" + work / "c.png,21:" + work / "d.png", "-fsr", "-fixedstep",
         "-headless"},
        {"XDG_DATA_HOME=" + work.Path()});
    ASSERT_EQ(run.exitCode, 0) << run.err;
    EXPECT_NE(run.err.find("main.iet(4): [anime id=\"a\"] 指定されたアニメーションが見つかりません。"), std::string::npos)
        << run.err;
    EXPECT_NE(run.err.find("main.iet(11): [anime id=\"b\"]"), std::string::npos) << run.err;
    EXPECT_EQ(Count(run.err, "\n"), 2u) << run.err;
    const Colour red{255, 0, 0}, green{0, 255, 0}, blue{0, 0, 255}, black{0, 0, 0};
    EXPECT_TRUE(PixelIs(work / "a.png", 160, 120, red, 0));
    EXPECT_TRUE(PixelIs(work / "b.png", 160, 120, green, 0));
    EXPECT_TRUE(PixelIs(work / "c.png", 160, 120, blue, 0));
    EXPECT_TRUE(PixelIs(work / "d.png", 160, 120, red, 0));
    // Animation b has no loop end: its only frame is never shown.
    EXPECT_TRUE(PixelIs(work / "b.png", 20, 20, black, 0));
}

// The trans tags on a scene without a renderer, with `observe` after each frame's step.
struct TransitionRun {
    test::LayerResult result;  // its tween registry outlives the tags
    std::unique_ptr<CLayerTags> layerTags;
    std::unique_ptr<CTransitionTags> tags;

    TransitionRun(const test::Game& game, std::function<void(CMainScript&, CMainScreen&, int)> observe = nullptr)
    {
        CMainScreen* scene = nullptr;
        test::LayerRun run;
        run.game = &game;
        run.frames = 150;
        run.input = "5 click 10 10\n";
        run.prepare = [&scene](CMainScreen& s) { scene = &s; };
        run.setup = [&](CMainScript& script) {
            layerTags = std::make_unique<CLayerTags>(script, *scene);
            tags = std::make_unique<CTransitionTags>(
                script, *scene, *layerTags, [] { return test::FrameTime(0); }, 64, 48);
            tags->RegisterTags(script.GetTags());
        };
        run.observe = std::move(observe);
        result = test::RunLayers(run);
    }
};

// A missing rule image waits for nothing; time 0 commits within two sweeps; `input=2` is not
// cut by a click unless skipping; an unknown type only ends the step; type 0 commits at once.
TEST(TransitionTags, WaitsAndTheirEnds)
{
    test::Game game = test::Game::Script(
                                "[lyc id=bg file=a][trans type=2 rule=missing time=100][var name=f.same data=1]\n"
                                "[trans type=1 time=0][var name=f.zero data=1]\n"
                                "[trans type=1 time=300 input=2][var name=f.two data=1]\n"
                                "[trans type=9][var name=f.unknown data=1]\n"
                                "[lyc id=bg2 file=a][trans type=0][var name=f.instant data=1][stop]\n");
    game.Image("a", 64, 48);
    std::map<int, int> alpha;
    TransitionRun run(game, [&](CMainScript&, CMainScreen& scene, int frame) {
        if (scene.GetTransition().active)
            alpha[frame] = scene.GetTransition().alpha;
    });
    const test::LayerResult& r = run.result;
    EXPECT_EQ(r.At("f.same"), 0) << "the next block ran in the frame of the tag";
    EXPECT_TRUE(r.result.Logged("main.iet(2): [trans rule=\"missing\"]")) << r.result.LogText();
    EXPECT_EQ(alpha[0], 0) << "the frame of the tag draws the capture unseen";
    EXPECT_GE(r.At("f.zero"), 1);
    EXPECT_LE(r.At("f.zero"), 2);
    // 300 ms is 18 frames; the click at frame 5 changed nothing.
    EXPECT_GE(r.At("f.two") - r.At("f.zero"), 18);
    EXPECT_EQ(r.result.Var("s.clickskip"), "<unset>");
    EXPECT_EQ(r.At("f.unknown"), r.At("f.two") + 1);
    EXPECT_TRUE(r.result.Logged("main.iet(5): [trans type=\"9\"] 未知の値です。")) << r.result.LogText();
    EXPECT_EQ(r.At("f.instant"), r.At("f.unknown") + 1);
    ASSERT_TRUE(r.scene->GetRoot()->findLayerRaw("bg2"));
    EXPECT_EQ(r.scene->GetRoot()->getFrontChildren().count("bg2"), 1u);
    EXPECT_FALSE(r.scene->GetTransition().active);
}

// A transition's end leaves only its own wait: when something else (Lua, a key binding) left
// it already and the script went on into a timed wait, that wait runs its full time. A flip
// during a transition commits and ends the transition, but not the wait.
TEST(TransitionTags, TheEndLeavesOnlyItsOwnWait)
{
    test::Game game = test::Game::Script(
                                "[lyc id=bg file=a][trans type=1 time=200 input=0][var name=f.left data=1]"
                                "[wait time=1000][var name=f.waited data=1][stop]\n");
    game.Image("a", 64, 48);
    TransitionRun left(game, [](CMainScript& script, CMainScreen&, int frame) {
        if (frame == 3)
            script.LeaveWait();
    });
    EXPECT_EQ(left.result.At("f.left"), 4);
    EXPECT_GE(left.result.At("f.waited") - left.result.At("f.left"), 59);

    bool activeAfterFlip = true;
    int stateAfterFlip = -1;
    TransitionRun flipped(game, [&](CMainScript& script, CMainScreen& scene, int frame) {
        if (frame == 3) {
            scene.Flip();
            activeAfterFlip = scene.GetTransition().active;
            stateAfterFlip = script.GetState();
        }
    });
    EXPECT_FALSE(activeAfterFlip);
    EXPECT_EQ(stateAfterFlip, CMainScript::WAIT);
    // The wait ends with the tween, 200 ms (12 frames) after the tag.
    EXPECT_GE(flipped.result.At("f.left"), 12);
    EXPECT_LE(flipped.result.At("f.left"), 14);
}

// An animation holds one use of each distinct frame image: a replaced frame gives its image
// back once no other frame shows it, and when the node goes every image goes back to the
// cache, however many frames showed it.
TEST(TransitionTags, DeletingAnAnimationGivesBackEveryFrameImage)
{
    test::Game game = test::Game::Script(
        "[anime id=a mode=init file=a][anime id=a mode=add file=b time=100][anime id=a mode=add file=a time=200]\n"
        "[anime id=a mode=end time=300][flip][anime id=a mode=add file=c time=250][anime id=a mode=add file=a "
        "time=50]\n"
        // b replaced: the front generation still draws it, but the animation no longer has it.
        "[anime id=a mode=add file=c time=100][wait time=50]\n"
        "[flip][anime id=a mode=add file=a time=250][anime id=a mode=add file=a time=100][flip][wait time=50]\n"
        "[animedel id=a][flip][stop]\n");
    game.Image("a", 8, 8).Image("b", 8, 8).Image("c", 8, 8);
    std::map<int, std::string> active;
    TransitionRun run(game, [&](CMainScript&, CMainScreen& scene, int frame) {
        for (const auto& entry : scene.GetSurfaceManager()->getActive())
            active[frame] += entry.first;
    });
    EXPECT_EQ(active[0], "ac");
    EXPECT_EQ(active[5], "a") << "c replaced twice";
    EXPECT_TRUE(run.result.scene->GetSurfaceManager()->getActive().empty());
    EXPECT_EQ(run.result.scene->GetSurfaceManager()->getCached().size(), 3u);
    EXPECT_EQ(run.result.result.LogText(), "");
}

}  // namespace
}  // namespace velmora
