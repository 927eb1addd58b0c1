// Lua that would hold the game, through the engine executable: endless loops in a lua block, a
// calllua and a hook, a memory bomb, os.exit, and the player closing the game or signalling the
// engine while Lua runs.
#include "support/TestSupport.h"

#include <gtest/gtest.h>

#include <csignal>
#include <chrono>
#include <filesystem>
#include <functional>
#include <map>
#include <string>
#include <thread>
#include <vector>

namespace velmora::test {
namespace {

struct LimitsRun {
    ProcessResult process;
    std::map<std::string, std::string> vars;

    std::string Var(const std::string& name) const
    {
        auto it = vars.find(name);
        return it == vars.end() ? "<unset>" : it->second;
    }
};

// velmora tests/lua/scenarios/NAME -frames N [-input] -vars -log LEVEL -savedir SAVES -fixedstep -headless
LimitsRun RunGame(const std::string& name, const std::string& saves, int frames, int logLevel,
                  const std::string& input = "",
                  const std::function<void(int pid, const std::string& errPath)>& whileRunning = nullptr)
{
    TempDir work;
    std::vector<std::string> args{std::string(VELMORA_TEST_DATA) + "/lua/scenarios/" + name, "-frames",
                                  std::to_string(frames), "-vars", work / "vars.txt", "-log", std::to_string(logLevel),
                                  "-savedir", saves};
    if (!input.empty())
        args.insert(args.end(), {"-input", work.Write("input.txt", input)});
    args.insert(args.end(), {"-fixedstep", "-headless"});
    LimitsRun run;
    run.process = RunProcess(VELMORA_EXECUTABLE, args, {"XDG_DATA_HOME=" + work.Path()}, whileRunning);
    run.vars = ReadVarsFile(work / "vars.txt");
    return run;
}

bool Exists(const std::string& path)
{
    std::error_code error;
    return std::filesystem::exists(path, error);
}

// Each endless call is stopped at the game's 200 ms and logged where the caller logs Lua errors;
// the hook is stopped once and dropped, and the game plays on to its end.
TEST(LuaLimitsExecutable, EndlessLuaIsStoppedAtTheTimeLimitAndTheGameGoesOn)
{
    TempDir saves;
    LimitsRun run = RunGame("stuck", saves.Path(), 60, 1);
    EXPECT_EQ(run.process.exitCode, 0) << run.process.err;
    EXPECT_EQ(run.process.err,
              "main.iet(7): [Lua] main.iet:6: stopped after running for more than 200 ms\n"
              "main.iet(13): [Lua] main.iet:10: stopped after running for more than 200 ms\n"
              "[Lua] OnEnterFrame -> spin(): main.iet:9: stopped after running for more than 200 ms\n");
    EXPECT_EQ(run.Var("f.loaded"), "1");
    EXPECT_EQ(run.Var("f.after"), "1");
}

// Distinct strings fill the 16 MiB ceiling long before the time limit: a Lua error, and the
// state has room again for the next call.
TEST(LuaLimitsExecutable, AMemoryBombEndsInALuaErrorAndTheGameGoesOn)
{
    TempDir saves;
    LimitsRun run = RunGame("bomb", saves.Path(), 30, 1);
    EXPECT_EQ(run.process.exitCode, 0) << run.process.err;
    EXPECT_EQ(run.process.err,
              "main.iet(6): [Lua] not enough memory (Lua may use 16 MiB)\n"
              "main.iet(11): [Lua] not enough memory (Lua may use 16 MiB)\n");
    EXPECT_EQ(run.Var("f.after"), "100000");
    EXPECT_EQ(run.Var("f.done"), "1");
}

// With a hook that never returns and a time limit of a minute, the scripted close is heard
// while the hook runs: the game closes through its closing path, with the automatic save and
// the g. variables, and the hook is told at level 2, not dropped as a failure.
TEST(LuaLimitsExecutable, ClosingTheWindowEndsAHookThatNeverReturns)
{
    TempDir saves;
    LimitsRun run = RunGame("closing", saves.Path(), 600, 2, "5 close\n");
    EXPECT_EQ(run.process.exitCode, 0) << run.process.err;
    EXPECT_EQ(run.process.err, "[Lua] spin(): stopped, the game is closing\n");
    EXPECT_TRUE(Exists(saves / "autosave.dat"));
    EXPECT_TRUE(Exists(saves / "saveg.dat"));
    EXPECT_EQ(run.Var("g.kept"), "1");
}

// os.exit closes the game as its window does: the automatic save and the g. variables are
// written (the next run reads g.bye back), and nothing after the call runs.
TEST(LuaLimitsExecutable, OsExitClosesTheGameWithItsSaves)
{
    TempDir saves;
    LimitsRun first = RunGame("exit", saves.Path(), 600, 1);
    EXPECT_EQ(first.process.exitCode, 0) << first.process.err;
    EXPECT_EQ(first.process.err, "");
    EXPECT_EQ(first.Var("g.bye"), "1");
    EXPECT_EQ(first.Var("g.after"), "<unset>");
    EXPECT_EQ(first.Var("f.next"), "<unset>");
    EXPECT_TRUE(Exists(saves / "autosave.dat"));
    LimitsRun second = RunGame("exit", saves.Path(), 600, 1);
    EXPECT_EQ(second.Var("f.seen"), "1");
}

// SIGTERM or SIGINT sent to an engine stuck in Lua closes the game through its closing path:
// the call is stopped, the frame ends, and the automatic save is written.
TEST(LuaLimitsExecutable, ASignalEndsAnEngineStuckInLua)
{
    for (int signal : {SIGTERM, SIGINT}) {
        SCOPED_TRACE(signal);
        TempDir saves;
        bool signalled = false;
        LimitsRun run = RunGame("signal", saves.Path(), 1000000, 1, "", [&](int pid, const std::string& errPath) {
            // The engine says it is in the loop; 30 s is far beyond any start.
            for (int i = 0; i < 3000 && !signalled; ++i) {
                if (ReadFileBytes(errPath).find("Lua: spinning") != std::string::npos) {
                    ::kill(pid, signal);
                    signalled = true;
                } else {
                    std::this_thread::sleep_for(std::chrono::milliseconds(10));
                }
            }
            if (!signalled)
                ::kill(pid, SIGKILL);
        });
        ASSERT_TRUE(signalled) << run.process.err;
        EXPECT_EQ(run.process.exitCode, 0) << run.process.err;
        EXPECT_EQ(run.process.err,
                  "Lua: spinning\nmain.iet(8): [Lua] main.iet:6: stopped: the game is closing\n");
        EXPECT_TRUE(Exists(saves / "autosave.dat"));
        EXPECT_EQ(run.Var("g.kept"), "1");
        EXPECT_EQ(run.Var("f.after"), "1");  // the frame went on after the stopped call
    }
}

}  // namespace
}  // namespace velmora::test
