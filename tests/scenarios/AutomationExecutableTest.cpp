// What automated runs and the start-up trace tell an author: unreached shots, the back end that
// draws and why, the window's first title.
#include "support/TestSupport.h"

#include <gtest/gtest.h>

#include <regex>
#include <string>
#include <vector>

namespace velmora {
namespace {

// A 320 x 240 game in `folder` below `work` whose script waits `waitMs` and ends.
std::string WriteGame(const test::TempDir& work, const std::string& folder, const std::string& ini = "",
                      int waitMs = 50)
{
    work.Write(folder + "/system.ini", "[SYSTEM]\nCHARSET=utf-8\n" + ini + "\n[WINDOW]\nWIDTH=320\nHEIGHT=240\n");
    work.Write(folder + "/main.iet", "[&linetag allow=0]\n[wait time=" + std::to_string(waitMs) + "]\n");
    return work / folder;
}

test::ProcessResult RunGame(const test::TempDir& work, const std::string& game, std::vector<std::string> extra,
                            const std::string& environment = "")
{
    std::vector<std::string> args{game, "-savedir", work / "save"};
    args.insert(args.end(), extra.begin(), extra.end());
    args.insert(args.end(), {"-fixedstep", "-headless"});
    std::vector<std::string> env{"XDG_DATA_HOME=" + work.Path()};
    if (!environment.empty())
        env.push_back(environment);
    return test::RunProcess(VELMORA_EXECUTABLE, args, env);
}

// A shot whose frame the run never got to is a missing result, however the run ended: named on
// stderr, exit status 1. The shots that were reached are still written.
TEST(AutomationExecutable, AShotOfAFrameNeverReachedIsNamedAndFailsTheRun)
{
    struct Case {
        const char* how;
        std::vector<std::string> extra;  // besides -shots
        const char* input;
        uint32_t lateFrame;
        uint32_t framesRun;  // as the message says
    } cases[] = {
        // The wait of 50 ms ends in frame 3; the script's end closes the game after frame 4.
        {"the game ended", {}, "", 40, 5},
        {"-frames stopped it", {"-frames", "3"}, "", 3, 3},
        {"the window was closed", {"-frames", "100"}, "2 close\n", 2, 2},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.how);
        test::TempDir work;
        const std::string game = WriteGame(work, "game");
        std::vector<std::string> extra = c.extra;
        extra.insert(extra.end(), {"-shots", "1:" + work / "early.png" + "," + std::to_string(c.lateFrame) + ":" +
                                                 work / "late.png" + ",900:" + work / "later.png"});
        if (*c.input)
            extra.insert(extra.end(), {"-input", work.Write("input.txt", c.input)});
        const test::ProcessResult run = RunGame(work, game, extra);
        EXPECT_EQ(run.exitCode, 1) << run.err;
        EXPECT_FALSE(test::ReadFileBytes(work / "early.png").empty());
        EXPECT_TRUE(test::ReadFileBytes(work / "late.png").empty());
        const std::string ended = " was never reached, the run ended after " + std::to_string(c.framesRun) + " frames\n";
        EXPECT_NE(run.err.find("velmora: no shot " + work / "late.png" + ": frame " + std::to_string(c.lateFrame) +
                               ended),
                  std::string::npos)
            << run.err;
        EXPECT_NE(run.err.find("velmora: no shot " + work / "later.png" + ": frame 900" + ended), std::string::npos)
            << run.err;
    }
    // Every shot reached: nothing said, status 0.
    test::TempDir work;
    const test::ProcessResult run =
        RunGame(work, WriteGame(work, "game"), {"-shots", "0:" + work / "a.png" + ",4:" + work / "b.png"});
    EXPECT_EQ(run.exitCode, 0) << run.err;
    EXPECT_EQ(run.err, "");
    EXPECT_FALSE(test::ReadFileBytes(work / "b.png").empty());
}

// The step where the renderer started says which back end draws and, for the software one, why
// OpenGL does not.
TEST(AutomationExecutable, TheStartUpTraceSaysWhichBackEndDrawsAndWhy)
{
    struct Case {
        const char* how;
        const char* ini;
        std::vector<std::string> extra;
        const char* environment;
        const char* line;  // a pattern for the rest of the trace line
    } cases[] = {
        {"-fsr", "", {"-fsr"}, "", "renderer: software \\(-fsr given\\)"},
        {"-renderer software", "RENDERER=opengl", {"-renderer", "software"}, "",
         "renderer: software \\(-renderer software given\\)"},
        {"system.ini", "FORCE_SOFTWARE_RENDER=1", {}, "",
         "renderer: software \\(FORCE_SOFTWARE_RENDER in system.ini\\)"},
        {"RENDERER in system.ini", "RENDERER=Software", {}, "", "renderer: software \\(RENDERER=software in system.ini\\)"},
        // The probe finds no render node: the window is made without OpenGL.
        {"no hardware", "", {}, "VELMORA_RENDER_NODES=/nonexistent",
         "renderer: software \\(no OpenGL hardware: no DRM render node \\(/nonexistent: No such file or directory\\)\\)"},
        // SDL's dummy video driver makes windows without OpenGL.
        {"no OpenGL", "", {"-renderer", "opengl"}, "SDL_VIDEODRIVER=dummy",
         "renderer: software; OpenGL did not start: renderer 0: .*the game window cannot take an OpenGL context"},
        // Asked for by name, OpenGL draws whatever the driver is.
        {"-renderer opengl", "RENDERER=software", {"-renderer", "opengl"}, "",
         "renderer: OpenGL [0-9]+\\.[0-9]+.*, .+ \\(-renderer opengl given\\)"},
        {"RENDERER=opengl", "RENDERER=opengl", {}, "", "renderer: OpenGL [0-9]+\\.[0-9]+.*, .+ \\(RENDERER=opengl in system.ini\\)"},
        // A render node that opens (here a plain file) passes the probe; a context on a driver
        // that draws on the processor then hands over to the software back end.
        {"probe passed", "", {}, "VELMORA_RENDER_NODES=@",
         "renderer: (OpenGL [0-9]+\\.[0-9]+.*, .+|software; OpenGL did not start: renderer 0: .*GL_RENDERER - .+ is a "
         "software rasteriser)"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.how);
        test::TempDir work;
        std::vector<std::string> extra = c.extra;
        extra.insert(extra.end(), {"-log", "3", "-frames", "2"});
        std::string environment = c.environment;
        if (!environment.empty() && environment.back() == '@') {  // a folder with one render node
            work.Write("dri/renderD128", "");
            environment.replace(environment.size() - 1, 1, work / "dri");
        }
        const test::ProcessResult run = RunGame(work, WriteGame(work, "game", c.ini), extra, environment);
        ASSERT_EQ(run.exitCode, 0) << run.err;
        const std::regex line(std::string("(^|\n)startup +[0-9.]+ ms: ") + c.line + "\n");
        EXPECT_TRUE(std::regex_search(run.err, line)) << run.err;
        // In its place among the steps: after the window, before the sound.
        const size_t renderer = run.err.find(" ms: renderer: ");
        EXPECT_LT(run.err.find(" ms: window opened"), renderer);
        EXPECT_LT(renderer, run.err.find(" ms: sound started"));
    }
}

// Before any caption the window is called after the game's folder, not left without a title.
TEST(AutomationExecutable, TheWindowIsCalledAfterTheGameFolder)
{
    for (const char* folder : {"My Story", "tale-2"}) {
        test::TempDir work;
        const std::string game = WriteGame(work, folder);
        for (const std::string& path : {game, game + "/"}) {
            const test::ProcessResult run = RunGame(work, path, {"-fsr", "-log", "3", "-frames", "1"});
            ASSERT_EQ(run.exitCode, 0) << run.err;
            EXPECT_NE(run.err.find(std::string(" ms: window opened, titled \"") + folder + "\"\n"), std::string::npos)
                << run.err;
        }
    }
}

}  // namespace
}  // namespace velmora
