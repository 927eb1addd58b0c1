// The OpenGL back end draws transitions (the capture, its cross-fade and its rule mask) and
// animation layers like the software back end; a cross-fade's curve, reset's fade and load's
// transitions on both back ends.
#include "FILE/CFile.h"
#include "GRAPHICS/CSurface.h"
#include "GRAPHICS/PNG/CPng.h"
#include "gl/PictureCompare.h"
#include "support/TestSupport.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <map>
#include <string>
#include <vector>

namespace velmora {
namespace {

std::string Scenario(const std::string& name) { return std::string(VELMORA_TEST_DATA) + "/scenarios/" + name; }

test::ProcessResult RunGame(const test::TempDir& work, const std::string& scenario, const std::string& shots,
                        bool software)
{
    std::vector<std::string> arguments = {Scenario(scenario), "-frames", "100", "-input",
                                          Scenario("transitions/input.txt"), "-log", "3", "-savedir", work / "save",
                                          "-shots", shots, "-fixedstep", "-headless"};
    arguments.insert(arguments.end(), {"-renderer", software ? "software" : "opengl"});
    return test::RunProcess(VELMORA_EXECUTABLE, arguments, {"XDG_DATA_HOME=" + work.Path()});
}

// Tolerance: 4 levels per channel (the cross-fade's blend rounds differently on the GPU); the
// rule wipe's boundary must fall on the same column, so no pixel may differ more.
TEST(GlTransition, CrossFadeWipeAndAnimationMatchTheSoftwarePictures)
{
    struct Case {
        const char* scenario;
        int frame;
    } cases[] = {{"transitions", 29}, {"transitions", 31}, {"transitions", 90}, {"anime", 9}, {"anime", 21}};
    for (const Case& c : cases) {
        SCOPED_TRACE(std::string(c.scenario) + " frame " + std::to_string(c.frame));
        test::TempDir work;
        const std::string frame = std::to_string(c.frame);
        const test::ProcessResult gl = RunGame(work, c.scenario, frame + ":" + work / "gl.png", false);
        ASSERT_EQ(gl.exitCode, 0) << gl.err;
        if (gl.err.find("renderer fallback") != std::string::npos)
            GTEST_SKIP() << "OpenGL did not start here, the engine drew in software: " << gl.err;
        const test::ProcessResult sw = RunGame(work, c.scenario, frame + ":" + work / "sw.png", true);
        ASSERT_EQ(sw.exitCode, 0) << sw.err;
        CSurface glPicture, swPicture;
        ASSERT_TRUE(LoadPng(work / "gl.png", glPicture));
        ASSERT_TRUE(LoadPng(work / "sw.png", swPicture));
        EXPECT_TRUE(SamePicture(glPicture, swPicture, 4, 0.0));
    }
}

// From an empty screen to red by a 500 ms cross-fade while a layer without one visible pixel
// stays on screen. The capture's alpha rises by 255 x 16.67 / 500 a frame from the frame
// after the tag: every picture of the fade is that share of red over black, on both back ends
// (drawn over the frame before, the share would compound: 95 % after 13 frames).
TEST(GlTransition, ACrossFadeOverALayerThatStaysIsLinearOnBothBackEnds)
{
    const int frames[] = {2, 4, 7, 10, 16, 22, 28, 31, 33};
    std::string shots;
    for (int frame : frames)
        shots += (shots.empty() ? "" : ",") + std::to_string(frame) + ":@" + std::to_string(frame) + ".png";
    for (bool software : {true, false}) {
        SCOPED_TRACE(software ? "software" : "OpenGL");
        test::TempDir work;
        std::string here = shots;
        for (size_t at = here.find('@'); at != std::string::npos; at = here.find('@'))
            here.replace(at, 1, work.Path() + "/");
        std::vector<std::string> arguments = {Scenario("crossfade"), "-frames", "36", "-log", "3", "-savedir",
                                              work / "save", "-shots", here, "-fixedstep", "-headless"};
        arguments.insert(arguments.end(), {"-renderer", software ? "software" : "opengl"});
        const test::ProcessResult run =
            test::RunProcess(VELMORA_EXECUTABLE, arguments, {"XDG_DATA_HOME=" + work.Path()});
        ASSERT_EQ(run.exitCode, 0) << run.err;
        if (!software && run.err.find("renderer fallback") != std::string::npos)
            GTEST_SKIP() << "OpenGL did not start here, the engine drew in software: " << run.err;
        for (int frame : frames) {
            CSurface picture;
            ASSERT_TRUE(LoadPng(work / (std::to_string(frame) + ".png"), picture));
            const double share = std::min(1.0, (frame - 1) * (17066.0 / 1024.0) / 500.0);
            const uint8_t* p = picture.getRow(120) + 160 * 4;  // B, G, R
            EXPECT_NEAR(p[2], 255.0 * share, 3.0) << "frame " << frame;
            EXPECT_EQ(p[1], 0) << "frame " << frame;
        }
    }
}

// reset: the red first start's picture fades out over 1000 ms from the frame after the
// restart (the restart runs in frame 8, after a 100 ms wait), then the boot script runs again
// and shows blue. A click cuts the fade short and counts as a click skip.
TEST(GlTransition, ResetFadesTheShownPictureOutBeforeTheGameStartsAgain)
{
    struct Shot {
        int frame;
        int red, blue;
    };
    const auto fading = [](int frame) { return int(255.0 * (1.0 - (frame - 9) * (17066.0 / 1024.0) / 1000.0)); };
    struct Case {
        const char* input;
        std::vector<Shot> shots;
        const char* clickskip;
    } cases[] = {
        {"", {{5, 255, 0}, {9, 255, 0}, {25, fading(25), 0}, {40, fading(40), 0}, {55, fading(55), 0},
              {68, fading(68), 0}, {72, 0, 255}}, "<unset>"},
        {"30 click 10 10\n", {{25, fading(25), 0}, {31, 0, 255}}, "1"},
    };
    for (const Case& c : cases) {
        for (bool software : {true, false}) {
            SCOPED_TRACE(std::string(software ? "software" : "OpenGL") + (*c.input ? ", clicked" : ""));
            test::TempDir work;
            std::string shots;
            for (const Shot& shot : c.shots)
                shots += (shots.empty() ? "" : ",") + std::to_string(shot.frame) + ":" +
                         work / (std::to_string(shot.frame) + ".png");
            std::vector<std::string> arguments = {Scenario("resetfade"), "-frames", "80", "-log", "3", "-savedir",
                                                  work / "save", "-vars", work / "vars.txt", "-input",
                                                  work.Write("input.txt", c.input), "-shots", shots, "-fixedstep",
                                                  "-headless"};
            arguments.insert(arguments.end(), {"-renderer", software ? "software" : "opengl"});
            const test::ProcessResult run =
                test::RunProcess(VELMORA_EXECUTABLE, arguments, {"XDG_DATA_HOME=" + work.Path()});
            ASSERT_EQ(run.exitCode, 0) << run.err;
            if (!software && run.err.find("renderer fallback") != std::string::npos)
                GTEST_SKIP() << "OpenGL did not start here, the engine drew in software: " << run.err;
            for (const Shot& shot : c.shots) {
                CSurface picture;
                ASSERT_TRUE(LoadPng(work / (std::to_string(shot.frame) + ".png"), picture));
                const uint8_t* p = picture.getRow(120) + 160 * 4;  // B, G, R
                EXPECT_NEAR(p[2], shot.red, 6) << "frame " << shot.frame;
                EXPECT_NEAR(p[0], shot.blue, 6) << "frame " << shot.frame;
            }
            const std::map<std::string, std::string> vars = test::ReadVarsFile(work / "vars.txt");
            EXPECT_EQ(vars.count("f.restarted"), 1u);
            const auto clickskip = vars.find("s.clickskip");
            EXPECT_EQ(clickskip == vars.end() ? "<unset>" : clickskip->second, c.clickskip);
        }
    }
}

// load with a transition starts from the picture the window showed (red), not from the loaded
// scene: a 1000 ms cross-fade to the saved blue picture (frames 27 to 88), then a rule wipe
// from the left (frames 111 to 172) after a second red page.
TEST(GlTransition, LoadTransitionsStartFromTheShownPicture)
{
    struct Shot {
        int frame;
        int x;
        int red, blue;
    } shots[] = {
        {20, 160, 255, 0},  {40, 160, 200, 55}, {70, 160, 73, 181}, {88, 160, 0, 255},  {110, 160, 255, 0},
        {140, 80, 0, 255},  {140, 240, 255, 0}, {160, 160, 0, 255}, {180, 160, 0, 255},
    };
    for (bool software : {true, false}) {
        SCOPED_TRACE(software ? "software" : "OpenGL");
        test::TempDir work;
        std::string list;
        for (const Shot& shot : shots)
            list += (list.empty() ? "" : ",") + std::to_string(shot.frame) + ":" +
                    work / (std::to_string(shot.frame) + ".png");
        const test::ProcessResult run = test::RunProcess(
            VELMORA_EXECUTABLE,
            {Scenario("loadfade"), "-frames", "200", "-log", "3", "-savedir", work / "save", "-vars",
             work / "vars.txt", "-shots", list, "-fixedstep", "-headless", "-renderer",
             software ? "software" : "opengl"},
            {"XDG_DATA_HOME=" + work.Path()});
        ASSERT_EQ(run.exitCode, 0) << run.err;
        if (!software && run.err.find("renderer fallback") != std::string::npos)
            GTEST_SKIP() << "OpenGL did not start here, the engine drew in software: " << run.err;
        for (const Shot& shot : shots) {
            CSurface picture;
            ASSERT_TRUE(LoadPng(work / (std::to_string(shot.frame) + ".png"), picture));
            const uint8_t* p = picture.getRow(120) + shot.x * 4;  // B, G, R
            EXPECT_NEAR(p[2], shot.red, 6) << "frame " << shot.frame << " x " << shot.x;
            EXPECT_NEAR(p[0], shot.blue, 6) << "frame " << shot.frame << " x " << shot.x;
        }
        EXPECT_EQ(test::ReadVarsFile(work / "vars.txt")["f.done"], "1") << "both loads went on after the save";
    }
}

}  // namespace
}  // namespace velmora
