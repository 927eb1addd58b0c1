// Frames that would show what the window already shows are neither composed nor shown, on both
// back ends; a tween, new text and an expose bring drawing back, and shots stay exact. A game
// started in a window traces its boot steps and shows what a headless run shows.
#include "FILE/CFile.h"
#include "GRAPHICS/CSurface.h"
#include "GRAPHICS/PNG/CPng.h"
#include "support/TestSupport.h"

#include <gtest/gtest.h>

#include <cstdio>
#include <cstring>
#include <sstream>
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

bool SamePixels(CSurface& a, CSurface& b)
{
    if (a.getWidth() != b.getWidth() || a.getHeight() != b.getHeight() || a.getWidth() < 1)
        return false;
    for (int32_t y = 0; y < a.getHeight(); ++y) {
        for (int32_t x = 0; x < a.getWidth(); ++x) {
            if (std::memcmp(a.getRow(y) + x * 4, b.getRow(y) + x * 4, 3) != 0)
                return false;
        }
    }
    return true;
}

// The frames where drawing stopped (false) and started again (true), from the level-3 trace.
struct Switch {
    uint32_t frame;
    bool drawn;
};

std::vector<Switch> ReadSwitches(const std::string& log, uint32_t& run, uint32_t& drawn)
{
    std::vector<Switch> switches;
    std::istringstream lines(log);
    std::string line;
    run = drawn = 0;
    while (std::getline(lines, line)) {
        unsigned frame = 0, a = 0, b = 0;
        const size_t at = line.find("frame ");
        if (at != std::string::npos && std::sscanf(line.c_str() + at, "frame %u:", &frame) == 1) {
            if (line.find("drawn again") != std::string::npos)
                switches.push_back({frame, true});
            else if (line.find("not drawn") != std::string::npos)
                switches.push_back({frame, false});
        }
        const size_t total = line.find("frames: ");
        if (total != std::string::npos && std::sscanf(line.c_str() + total, "frames: %u run, %u drawn", &a, &b) == 2) {
            run = a;
            drawn = b;
        }
    }
    return switches;
}

// Drawing resumes at the first switch to `true` in [from, to] and has stopped again by `until`.
bool DrawsBetween(const std::vector<Switch>& switches, uint32_t from, uint32_t to, uint32_t until)
{
    for (size_t i = 0; i < switches.size(); ++i) {
        if (switches[i].drawn && switches[i].frame >= from && switches[i].frame <= to)
            return i + 1 < switches.size() && !switches[i + 1].drawn && switches[i + 1].frame <= until;
    }
    return false;
}

TEST(RedrawScenario, UnchangedFramesAreNotDrawnUntilSomethingMoves)
{
    for (const bool software : {true, false}) {
        SCOPED_TRACE(software ? "software" : "OpenGL");
        test::TempDir work;
        std::vector<std::string> arguments = {Scenario("redraw"), "-frames", "240", "-input",
                                              Scenario("redraw/input.txt"), "-vars", work / "vars.txt", "-log", "3",
                                              "-savedir", work / "save", "-shots",
                                              "190:" + work / "idle.png,201:" + work / "exposed.png,45:" + work /
                                                  "before.png"};
        arguments.insert(arguments.end(), {"-renderer", software ? "software" : "opengl"});
        arguments.push_back("-fixedstep");
        arguments.push_back("-headless");
        const test::ProcessResult process =
            test::RunProcess(VELMORA_EXECUTABLE, arguments, {"XDG_DATA_HOME=" + work.Path()});
        ASSERT_EQ(process.exitCode, 0) << process.err;
        const std::string vars = test::ReadFileBytes(work / "vars.txt");
        EXPECT_NE(vars.find("f.moved=1\n"), std::string::npos) << "the tween ran";

        uint32_t run = 0, drawn = 0;
        const std::vector<Switch> switches = ReadSwitches(process.err, run, drawn);
        EXPECT_EQ(run, 240u);
        // The first picture, a 200 ms tween (12 frames), the text and the expose: nothing else.
        EXPECT_GT(drawn, 4u);
        EXPECT_LT(drawn, 40u) << process.err;
        ASSERT_FALSE(switches.empty()) << process.err;
        EXPECT_FALSE(switches.front().drawn);
        EXPECT_LE(switches.front().frame, 4u) << "the still picture of the first wait";
        // The tween starts after a second of waiting; the text a second after it ends.
        EXPECT_TRUE(DrawsBetween(switches, 55, 70, 90)) << process.err;
        EXPECT_TRUE(DrawsBetween(switches, 130, 150, 190)) << process.err;
        // The expose during frame 200 draws the next frame only.
        EXPECT_TRUE(DrawsBetween(switches, 201, 201, 202)) << process.err;

        // A shot of a frame that was not drawn is the picture on screen, exactly.
        CSurface before, idle, exposed;
        ASSERT_TRUE(LoadPng(work / "before.png", before));
        ASSERT_TRUE(LoadPng(work / "idle.png", idle));
        ASSERT_TRUE(LoadPng(work / "exposed.png", exposed));
        EXPECT_TRUE(SamePixels(idle, exposed));
        EXPECT_FALSE(SamePixels(before, idle)) << "the box moved and the text appeared";
    }
}

// A game in a window (not headless) boots through every traced step in order and shows the same
// first picture, text included, as a headless run.
TEST(StartupScenario, AWindowedRunTracesItsBootAndShowsWhatAHeadlessRunShows)
{
    test::TempDir work;
    work.Write("game/system.ini", "[SYSTEM]\nCHARSET=utf-8\n\n[WINDOW]\nWIDTH=320\nHEIGHT=240\n");
    work.Write("game/main.iet", "[&linetag allow=0][chgmsg id=msg][lyprop id=~msg left=10 top=150]\n"
                                "[font width=300 height=80 size=24]\nThe first line.@\n");
    std::string windowedErr;
    for (const bool headless : {false, true}) {
        SCOPED_TRACE(headless ? "headless" : "windowed");
        std::vector<std::string> arguments = {work / "game", "-frames", "4", "-log", "3", "-fsr", "-savedir",
                                              work / "save", "-shots",
                                              "3:" + work / (headless ? "headless.png" : "windowed.png"),
                                              "-fixedstep"};
        if (headless)
            arguments.push_back("-headless");
        const test::ProcessResult process =
            test::RunProcess(VELMORA_EXECUTABLE, arguments, {"XDG_DATA_HOME=" + work.Path()});
        ASSERT_EQ(process.exitCode, 0) << process.err;
        if (!headless)
            windowedErr = process.err;
    }
    size_t at = 0;
    for (const char* step : {"main entered", "window system started", "window opened", "boot script loaded",
                             "first frame's script run", "first frame shown"}) {
        const size_t found = windowedErr.find(std::string(" ms: ") + step, at);
        ASSERT_NE(found, std::string::npos) << step << "\n" << windowedErr;
        at = found;
    }
    CSurface windowed, headless, blank;
    ASSERT_TRUE(LoadPng(work / "windowed.png", windowed));
    ASSERT_TRUE(LoadPng(work / "headless.png", headless));
    EXPECT_TRUE(SamePixels(windowed, headless));
    blank.create(windowed.getWidth(), windowed.getHeight(), windowed.getFormat());
    blank.clear();
    EXPECT_FALSE(SamePixels(windowed, blank)) << "the line is shown";
}

}  // namespace
}  // namespace velmora
