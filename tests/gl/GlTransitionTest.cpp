// The OpenGL back end draws transitions (the capture, its cross-fade and its rule mask) and
// animation layers like the software back end.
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

bool LoadPng(const std::string& path, CSurface& surface)
{
    CFile file;
    CPng png;
    return !file.Open(path) && !png.load(&surface, file);
}

test::ProcessResult RunGame(const test::TempDir& work, const std::string& scenario, const std::string& shots,
                        bool software)
{
    std::vector<std::string> arguments = {Scenario(scenario), "-frames", "100", "-input",
                                          Scenario("transitions/input.txt"), "-log", "3", "-savedir", work / "save",
                                          "-shots", shots, "-fixedstep", "-headless"};
    if (software)
        arguments.push_back("-fsr");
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

}  // namespace
}  // namespace velmora
