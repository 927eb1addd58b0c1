// The game window through the engine executable: Alt+Enter, full screen, focus, the dialog box.
#include "support/TestSupport.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace velmora::test {
namespace {

struct WindowRun {
    TempDir game;
    TempDir work;
    ProcessResult process;
    std::map<std::string, std::string> vars;

    std::string Var(const std::string& name) const
    {
        auto it = vars.find(name);
        return it == vars.end() ? "<unset>" : it->second;
    }
};

// Runs `script` (UTF-8, 640 x 480) with the scripted `input` on the software back end or on
// OpenGL.
void RunGame(WindowRun& run, const std::string& script, const std::string& input, bool software, int frames = 30,
         const std::vector<std::string>& extra = {})
{
    run.game.Write("system.ini", "[SYSTEM]\nBOOT=main.iet\nCHARSET=utf-8\n[WINDOW]\nWIDTH=640\nHEIGHT=480\n");
    run.game.Write("main.iet", "[&linetag allow=0]\n" + script);
    std::vector<std::string> args{run.game.Path(), "-frames", std::to_string(frames), "-vars", run.work / "vars.txt",
                                  "-log", "2", "-savedir", run.work / "save", "-input",
                                  run.work.Write("input.txt", input)};
    args.insert(args.end(), extra.begin(), extra.end());
    if (software)
        args.push_back("-fsr");
    args.insert(args.end(), {"-fixedstep", "-headless"});
    run.process = RunProcess(VELMORA_EXECUTABLE, args, {"XDG_DATA_HOME=" + run.work.Path()});
    run.vars = ReadVarsFile(run.work / "vars.txt");
}

// A click wait, then what the window says about full screen.
constexpr const char* kWaitThenAsk = "Hello@\n[var name=f.clicked data=1][var name=f.fs system=fullscreen]\n[stop]\n";

TEST(WindowExecutable, AltEnterTogglesFullScreenOnBothBackEndsAndIsNoKeyForTheGame)
{
    struct Case {
        const char* what;
        const char* input;
        const char* clicked;
        const char* fullScreen;
    };
    const Case cases[] = {
        {"Enter alone", "5 key enter\n", "1", "0"},
        {"Alt+Enter", "5 down alt\n6 key enter\n8 up alt\n", "<unset>", "<unset>"},
        {"Alt+Enter, Alt let go first", "5 down alt\n6 down enter\n7 up alt\n9 up enter\n", "<unset>", "<unset>"},
        {"Alt+Enter, then Enter", "5 down alt\n6 key enter\n8 up alt\n12 key enter\n", "1", "1"},
        {"Alt+Enter twice, then Enter", "5 down alt\n6 key enter\n8 key enter\n9 up alt\n12 key enter\n", "1", "0"},
    };
    for (bool software : {true, false}) {
        for (const Case& c : cases) {
            WindowRun run;
            RunGame(run, kWaitThenAsk, c.input, software);
            const std::string what = std::string(c.what) + (software ? " (software)" : " (OpenGL)");
            EXPECT_EQ(run.process.exitCode, 0) << what << "\n" << run.process.err;
            EXPECT_EQ(run.Var("f.clicked"), c.clicked) << what;
            EXPECT_EQ(run.Var("f.fs"), c.fullScreen) << what;
        }
    }
}

TEST(WindowExecutable, ExecFullscreenTogglesOnBothBackEnds)
{
    for (bool software : {true, false}) {
        WindowRun run;
        RunGame(run,
            "[exec command=fullscreen][var name=f.first system=fullscreen]\n"
            "[exec command=fullscreen][var name=f.second system=fullscreen]\n[stop]\n",
            "", software, 10);
        EXPECT_EQ(run.process.exitCode, 0) << run.process.err;
        EXPECT_EQ(run.Var("f.first"), "1") << software;
        EXPECT_EQ(run.Var("f.second"), "0") << software;
    }
}

// The click that focuses the window, and a click with no window manager to give focus at all,
// are clicks for the game; keys wait for the focus.
TEST(WindowExecutable, ClicksCountWithoutTheKeyboardFocusAndKeysDoNot)
{
    struct Case {
        const char* what;
        const char* input;
        const char* clicked;
    };
    const Case cases[] = {
        {"a click on the unfocused window", "5 focus out\n10 click 320 240\n", "1"},
        {"Enter on the unfocused window", "5 focus out\n10 key enter\n", "<unset>"},
        {"Enter once the focus is back", "5 focus out\n8 focus in\n10 key enter\n", "1"},
        {"a wheel step on the unfocused window", "5 focus out\n10 wheel down\n", "1"},
    };
    for (const Case& c : cases) {
        WindowRun run;
        RunGame(run, kWaitThenAsk, c.input, true, 20);
        EXPECT_EQ(run.process.exitCode, 0) << c.what << "\n" << run.process.err;
        EXPECT_EQ(run.Var("f.clicked"), c.clicked) << c.what;
    }
}

}  // namespace
}  // namespace velmora::test
