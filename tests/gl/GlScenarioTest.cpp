// The engine on its default (OpenGL) back end draws the render scene like the software back end.
#include "FILE/CFile.h"
#include "GRAPHICS/CSurface.h"
#include "GRAPHICS/PNG/CPng.h"
#include "gl/PictureCompare.h"
#include "support/TestSupport.h"

#include <gtest/gtest.h>

#include <string>

namespace velmora {
namespace {

std::string Scenario(const std::string& name) { return std::string(VELMORA_TEST_DATA) + "/scenarios/" + name; }

// The scenario's picture of frame `frame` in `shot`; `input` is a file in the scenario folder.
test::ProcessResult RunScene(const test::TempDir& work, const std::string& shot, bool software,
                             const std::string& scenario = "render", int frame = 4, const std::string& input = "")
{
    std::vector<std::string> arguments = {Scenario(scenario), "-frames", std::to_string(frame + 2), "-log", "3",
                                          "-savedir", work / "save", "-shots", std::to_string(frame) + ":" + shot,
                                          "-fixedstep", "-headless"};
    if (!input.empty())
        arguments.insert(arguments.begin() + 1, {"-input", Scenario(scenario + "/" + input)});
    arguments.insert(arguments.end() - 2, {"-renderer", software ? "software" : "opengl"});
    return test::RunProcess(VELMORA_EXECUTABLE, arguments, {"XDG_DATA_HOME=" + work.Path()});
}

// The scene has every layer mode, alpha, rotation, scaling, mirroring, a clip, a mask and a
// faded container. Tolerance: 4 levels per channel, except on at most 1 % of the pixels, which
// must lie within two pixels of an edge (scaled and rotated quads cover their border
// half-pixels differently on the two back ends).
TEST(GlScenario, TheRenderSceneMatchesTheSoftwarePicture)
{
    test::TempDir work;
    const test::ProcessResult gl = RunScene(work, work / "gl.png", false);
    ASSERT_EQ(gl.exitCode, 0) << gl.err;
    if (gl.err.find("renderer fallback") != std::string::npos)
        GTEST_SKIP() << "OpenGL did not start here, the engine drew in software: " << gl.err;
    const test::ProcessResult sw = RunScene(work, work / "sw.png", true);
    ASSERT_EQ(sw.exitCode, 0) << sw.err;
    CSurface glPicture, swPicture;
    ASSERT_TRUE(LoadPng(work / "gl.png", glPicture));
    ASSERT_TRUE(LoadPng(work / "sw.png", swPicture));
    ASSERT_EQ(glPicture.getBytesPerPixel(), 4);
    EXPECT_TRUE(SamePicture(glPicture, swPicture, 4, 0.01));
}

// Text on a message layer: glyph sprites with shadow, outline and ruby over an image, drawn by
// the back end's layers.
TEST(GlScenario, MessageLayerTextMatchesTheSoftwarePicture)
{
    test::TempDir work;
    const test::ProcessResult gl = RunScene(work, work / "gl.png", false, "message_utf8", 5, "input.txt");
    ASSERT_EQ(gl.exitCode, 0) << gl.err;
    if (gl.err.find("renderer fallback") != std::string::npos)
        GTEST_SKIP() << "OpenGL did not start here, the engine drew in software: " << gl.err;
    const test::ProcessResult sw = RunScene(work, work / "sw.png", true, "message_utf8", 5, "input.txt");
    ASSERT_EQ(sw.exitCode, 0) << sw.err;
    CSurface glPicture, swPicture;
    ASSERT_TRUE(LoadPng(work / "gl.png", glPicture));
    ASSERT_TRUE(LoadPng(work / "sw.png", swPicture));
    EXPECT_TRUE(SamePicture(glPicture, swPicture, 4, 0.001));
}

}  // namespace
}  // namespace velmora
