// Scenario folders run through the real engine executable, headless, with scripted input.
#include "support/TestSupport.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <map>
#include <sstream>
#include <string>
#include <vector>

namespace velmora {
namespace {

struct EngineRun {
    test::ProcessResult process;
    std::map<std::string, std::string> vars;
    bool varsWritten = false;

    std::string Var(const std::string& name) const
    {
        auto it = vars.find(name);
        return it == vars.end() ? "<unset>" : it->second;
    }
};

// velmora FOLDER -frames N [-input FILE] -vars FILE -log LEVEL -savedir DIR [extra] -fixedstep -headless
EngineRun RunEngine(const std::string& folder, int frames, const std::string& input = "", int logLevel = 2,
                    const std::vector<std::string>& extra = {})
{
    test::TempDir work;
    std::vector<std::string> args{folder, "-frames", std::to_string(frames), "-vars", work / "vars.txt",
                                  "-log", std::to_string(logLevel), "-savedir", work / "save"};
    if (!input.empty())
        args.insert(args.end(), {"-input", work.Write("input.txt", input)});
    args.insert(args.end(), extra.begin(), extra.end());
    args.insert(args.end(), {"-fixedstep", "-headless"});
    EngineRun run;
    run.process = test::RunProcess(VELMORA_EXECUTABLE, args, {"XDG_DATA_HOME=" + work.Path()});
    std::string text = test::ReadFileBytes(work / "vars.txt");
    run.varsWritten = !text.empty();
    run.vars = test::ReadVarsFile(work / "vars.txt");
    return run;
}

std::string Scenario(const std::string& name) { return std::string(VELMORA_TEST_DATA) + "/scenarios/" + name; }

TEST(ExecutableScenario, CallsAndJumpsRunToTheEndOfTheGame)
{
    EngineRun run = RunEngine(Scenario("flow"), 600);
    EXPECT_EQ(run.process.exitCode, 0) << run.process.err;
    EXPECT_EQ(run.Var("f.order"), "123456");
    EXPECT_EQ(run.Var("f.never"), "<unset>");
    EXPECT_EQ(run.Var("s.savedataversion"), "1000");  // the engine variables are there too
    EXPECT_EQ(run.process.err, "");
    EXPECT_EQ(run.process.out, "");  // the engine never prints to stdout
}

// A boot scenario large enough to be parsed a piece at a time runs as if it had been parsed at
// once: its start runs at once, the rest is parsed between frames, a jump to a label near its
// end finds it before the parse has got there, and an error there carries its own line.
TEST(ExecutableScenario, ALargeBootScenarioRunsWhileTheRestIsParsed)
{
    test::TempDir game;
    game.Write("system.ini", "[SYSTEM]\nBOOT=main.iet\nCHARSET=utf-8\n");
    std::string script = "[&linetag allow=0][var name=f.order data=1]\n[wait time=50]\n"
                         "[var name=f.order data=$f.order*10+2]\n[jump label=end]\n";
    for (int i = 0; script.size() < (3u << 20); ++i)
        script += "*scene" + std::to_string(i) + "\n[var name=f.never data=1]\nA line of scene " +
                  std::to_string(i) + ", which the jump passes over.@\n";
    const size_t endLine = static_cast<size_t>(std::count(script.begin(), script.end(), '\n')) + 1;
    script += "*end\n[var name=f.order data=$f.order*10+3]\n[nosuchtag]\n[jump label=scene1]\n";
    game.Write("main.iet", script);

    EngineRun run = RunEngine(game.Path(), 20, "", 1);
    EXPECT_EQ(run.process.exitCode, 0) << run.process.err;
    EXPECT_EQ(run.Var("f.order"), "123");
    EXPECT_EQ(run.Var("f.never"), "1");  // scene 1, reached by the last jump, waits for a click
    EXPECT_EQ(run.process.err, "main.iet(" + std::to_string(endLine + 2) +
                                   "): [nosuchtag] 未知のタグ、または未定義のマクロです。\n");
}

TEST(ExecutableScenario, ScriptErrorsReachStandardErrorInOrder)
{
    EngineRun run = RunEngine(Scenario("errors"), 600, "", 1);
    EXPECT_EQ(run.process.exitCode, 0);
    EXPECT_EQ(run.process.err,
              "main.iet(1): [jump file=\"\" label=\"nowhere\"] 指定された場所は見つかりません。\n"
              "main.iet(3): [call file=\"missing.iet\" label=\"x\"] 指定された場所は見つかりません。\n"
              "main.iet(5): [call file=\"macro.iet\" label=\"nolabel\"] 指定された場所は見つかりません。\n"
              "main.iet(6): [nosuchtag] 未知のタグ、または未定義のマクロです。\n");
    EXPECT_EQ(run.Var("f.afterunknown"), "1");
    EXPECT_EQ(run.Var("f.afterexit"), "<unset>");
}

TEST(ExecutableScenario, TimedWaitsFollowTheFixedStepClock)
{
    // Frame n runs at 1000 ms + n × 17066 / 1024 ms: the first 500 ms wait ends in frame 31,
    // the second in frame 62. -frames N runs frames 0 to N-1.
    struct Case {
        int frames;
        const char* b;
        const char* c;
    } cases[] = {{31, "<unset>", "<unset>"}, {32, "1", "<unset>"}, {62, "1", "<unset>"}, {63, "1", "1"}};
    for (const Case& k : cases) {
        EngineRun run = RunEngine(Scenario("waits"), k.frames);
        EXPECT_EQ(run.Var("f.a"), "1") << k.frames;
        EXPECT_EQ(run.Var("f.b"), k.b) << k.frames;
        EXPECT_EQ(run.Var("f.c"), k.c) << k.frames;
    }
}

TEST(ExecutableScenario, AScriptedClickEndsTheClickWaitInItsFrame)
{
    // The click wait starts in frame 62; the click is in frame 70.
    EngineRun before = RunEngine(Scenario("waits"), 70, "70 click 5 5\n");
    EXPECT_EQ(before.Var("f.c"), "1");
    EXPECT_EQ(before.Var("f.d"), "<unset>");
    EngineRun at = RunEngine(Scenario("waits"), 71, "70 click 5 5\n");
    EXPECT_EQ(at.Var("f.d"), "1");
    // Without a click the wait outlasts any number of frames.
    EngineRun never = RunEngine(Scenario("waits"), 600);
    EXPECT_EQ(never.Var("f.d"), "<unset>");
    EXPECT_EQ(never.process.exitCode, 0);
}

TEST(ExecutableScenario, ClosingTheWindowTakesTheClosingPath)
{
    // Closed before frame 40 runs: the first wait ended in frame 31, the second never did.
    EngineRun run = RunEngine(Scenario("waits"), 600, "40 close\n");
    EXPECT_EQ(run.process.exitCode, 0);
    ASSERT_TRUE(run.varsWritten);
    EXPECT_EQ(run.Var("f.b"), "1");
    EXPECT_EQ(run.Var("f.c"), "<unset>");
}

TEST(ExecutableScenario, StartUpFailuresAreReportedAndEndTheRun)
{
    const std::string startup =
        "起動エラー: ウィンドウの生成に失敗したか、起動スクリプトの読み込みに失敗したため、エンジンを起動できません。\n";
    struct Case {
        const char* name;
        std::string ini;
        std::string input;
        std::vector<std::string> extra;
        std::string message;  // printed before the start-up message; @ stands for the game folder
    } cases[] = {
        {"missing boot script", "[SYSTEM]\nBOOT=missing.iet\n", "", {},
         "velmora: the boot script missing.iet was found neither in the game folder @ nor in an archive "
         "(no root.pfs or archive named like the engine there)\n"},
        {"bad input file", "", "1 jump\n", {}, "velmora: input line 1: 1 jump\n"},
    };
    for (const Case& c : cases) {
        test::TempDir game;
        game.Write("system.ini", c.ini);
        game.Write("main.iet", "[wait time=100000]\n");
        EngineRun run = RunEngine(game.Path(), 5, c.input, 2, c.extra);
        std::string message = c.message;
        if (size_t at = message.find('@'); at != std::string::npos)
            message.replace(at, 1, game.Path());
        EXPECT_NE(run.process.exitCode, 0) << c.name;
        EXPECT_EQ(run.process.err, message + startup) << c.name;
        EXPECT_FALSE(run.varsWritten) << c.name;
    }
}

TEST(ExecutableScenario, AGameLargerThanTheDesktopStartsOnBothBackEnds)
{
    for (const char* renderer : {"opengl", "software"}) {
        SCOPED_TRACE(renderer);
        test::TempDir game;
        game.Write("system.ini", std::string("[SYSTEM]\nRENDERER=") + renderer + "\n[WINDOW]\nWIDTH=5000\nHEIGHT=3000\n");
        game.Write("main.iet", "[var name=f.ran data=1]\n");
        EngineRun run = RunEngine(game.Path(), 5);
        EXPECT_EQ(run.process.exitCode, 0) << run.process.err;
        EXPECT_EQ(run.Var("f.ran"), "1");
    }
}

// An endless tween on left, then a second one on left: the second one's value is what the
// layer shows while it runs, and the endless one moves the layer again after it.
TEST(ExecutableScenario, TheLaterTweenOnAPropertyWins)
{
    EngineRun run = RunEngine(Scenario("tweenorder"), 80);
    EXPECT_EQ(run.process.exitCode, 0) << run.process.err;
    EXPECT_EQ(run.process.err, "");
    const int early = std::stoi(run.Var("f.early.box.left"));
    const int late = std::stoi(run.Var("f.late.box.left"));
    const int after = std::stoi(run.Var("f.after.box.left"));
    EXPECT_GT(early, 300);
    EXPECT_LT(early, late);
    EXPECT_LT(late, 400);
    EXPECT_GE(after, 0);
    EXPECT_LE(after, 100);
}

// A PCM WAVE file of `samples` silent 16-bit mono samples at `rate` Hz.
std::string SilentWave(uint32_t rate, uint32_t samples)
{
    auto le = [](uint32_t value, int bytes) {
        std::string out;
        for (int i = 0; i < bytes; ++i)
            out.push_back(static_cast<char>((value >> (8 * i)) & 0xFF));
        return out;
    };
    const uint32_t data = samples * 2;
    return "RIFF" + le(36 + data, 4) + "WAVEfmt " + le(16, 4) + le(1, 2) + le(1, 2) + le(rate, 4) + le(rate * 2, 4) +
           le(2, 2) + le(16, 2) + "data" + le(data, 4) + std::string(data, '\0');
}

// What used to end without a word says so at level 2, and the script goes on after each.
TEST(ExecutableScenario, FailuresThatChangeNothingSayWhy)
{
    test::TempDir game;
    game.Write("system.ini", "[SYSTEM]\nBOOT=main.iet\nCHARSET=utf-8\n");
    game.Write("fast.wav", SilentWave(384000, 1000));
    game.Write("main.iet",
               "[&linetag allow=0][trans type=fade time=100][var name=f.a data=1]\n"
               "[trans type=1x time=100][var name=f.b data=1]\n"
               "[splay file=fast][sxfade file=fast time=100][var name=f.c system=get_sound_info name=f.music]\n"
               "[video file=nosuchmovie.wmv][var name=f.d data=1]\n[stop]\n");
    EngineRun run = RunEngine(game.Path(), 10);
    EXPECT_EQ(run.process.exitCode, 0) << run.process.err;
    EXPECT_EQ(run.process.err,
              "main.iet(1): [trans type=\"fade\"] 未知の値です。\n"
              "main.iet(2): [trans type=\"1x\"] 未知の値です。\n"
              "main.iet(3): [splay file=\"fast\"] 384000 Hz is more than the sound output plays (192000 Hz at most); "
              "the music is not played\n"
              "main.iet(3): [sxfade file=\"fast\"] 384000 Hz is more than the sound output plays (192000 Hz at most); "
              "the music is not played\n"
              "main.iet(4): [video file=\"nosuchmovie.wmv\"] 指定されたファイルは見つかりません。\n");
    for (const char* name : {"f.a", "f.b", "f.d"})
        EXPECT_EQ(run.Var(name), "1") << name;
    EXPECT_EQ(run.Var("f.music.playing"), "0");
}

}  // namespace
}  // namespace velmora
