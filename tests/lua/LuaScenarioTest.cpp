// Lua through the engine executable, headless with a fixed step: calllua, the hooks, the log.
#include "support/TestSupport.h"

#include <gtest/gtest.h>

#include <map>
#include <sstream>
#include <string>
#include <vector>

namespace velmora {
namespace {

struct EngineRun {
    test::ProcessResult process;
    std::map<std::string, std::string> vars;

    std::string Var(const std::string& name) const
    {
        auto it = vars.find(name);
        return it == vars.end() ? "<unset>" : it->second;
    }
};

// velmora FOLDER -frames N [-input FILE] -vars FILE -log LEVEL -savedir DIR [extra] -fixedstep -headless
EngineRun RunEngine(const std::string& name, int frames, int logLevel, const std::string& input = "",
                    const std::vector<std::string>& extra = {})
{
    test::TempDir work;
    std::string folder = std::string(VELMORA_TEST_DATA) + "/lua/scenarios/" + name;
    std::vector<std::string> args{folder, "-frames", std::to_string(frames), "-vars", work / "vars.txt",
                                  "-log", std::to_string(logLevel), "-savedir", work / "save"};
    if (!input.empty())
        args.insert(args.end(), {"-input", work.Write("input.txt", input)});
    args.insert(args.end(), extra.begin(), extra.end());
    args.insert(args.end(), {"-fixedstep", "-headless"});
    EngineRun run;
    run.process = test::RunProcess(VELMORA_EXECUTABLE, args, {"XDG_DATA_HOME=" + work.Path()});
    run.vars = test::ReadVarsFile(work / "vars.txt");
    return run;
}

// setup registers the hook in frame 0's execution, after that frame's hook call; the 200 ms
// wait from 1000 ms ends in frame 13 (1216 ms; frame 12 runs at 1199 ms), whose hook call
// comes before the report: frames 1 to 13 were counted.
TEST(LuaScenario, CallluaHooksAndTheLogThroughTheEngine)
{
    EngineRun run = RunEngine("host", 600, 1);
    EXPECT_EQ(run.process.exitCode, 0) << run.process.err;
    EXPECT_EQ(run.Var("f.v"), "42");
    EXPECT_EQ(run.Var("f.start"), "1000");
    EXPECT_EQ(run.Var("f.end"), "1216");
    EXPECT_EQ(run.Var("f.frames"), "13");
    // The one error line, and report's print (a level-0 line, which every -log level shows).
    EXPECT_EQ(run.process.err, "main.iet(23): [Lua] (error object is a table value)\nLua: report\t13\n");
    EXPECT_EQ(run.process.out, "");
}

// A lua block runs once, when its file is read: also one the script jumps over, and not again
// when its file is called a second time. Inside it there is no host object.
TEST(LuaScenario, ABlockRunsOnceWhenItsFileIsRead)
{
    EngineRun run = RunEngine("blocks", 30, 2);
    EXPECT_EQ(run.process.exitCode, 0) << run.process.err;
    EXPECT_EQ(run.process.err, "");
    EXPECT_EQ(run.Var("f.loads"), "1");
    EXPECT_EQ(run.Var("f.sub"), "1");
    EXPECT_EQ(run.Var("f.host"), "nil");
}

TEST(LuaScenario, PrintIsALevelZeroLogLine)
{
    EngineRun run = RunEngine("host", 600, 0);
    EXPECT_EQ(run.process.err, "Lua: report\t13\n");
    EXPECT_EQ(run.process.out, "");
}

TEST(LuaScenario, RandomFollowsTheSeedSwitch)
{
    EngineRun first = RunEngine("host", 600, 1, "", {"-seed", "77"});
    EngineRun again = RunEngine("host", 600, 1, "", {"-seed", "77"});
    EngineRun other = RunEngine("host", 600, 1, "", {"-seed", "78"});
    ASSERT_NE(first.Var("f.random"), "<unset>");
    EXPECT_EQ(again.Var("f.random"), first.Var("f.random"));
    EXPECT_NE(other.Var("f.random"), first.Var("f.random"));
}

// The hooks see both click waits begin and end, the second one begun by Lua's own `@`; the
// pointer is where the click put it.
TEST(LuaScenario, ClickWaitHooksAndTagClickStopsInClick)
{
    EngineRun waiting = RunEngine("clicks", 30, 1, "10 click 100 50\n");
    EXPECT_EQ(waiting.process.err, "");
    EXPECT_EQ(waiting.Var("f.first"), "1");
    EXPECT_EQ(waiting.Var("f.second"), "<unset>");  // stopped in the wait Lua's `@` began

    EngineRun run = RunEngine("clicks", 60, 1, "10 click 100 50\n20 click 30 40\n");
    EXPECT_EQ(run.process.exitCode, 0) << run.process.err;
    EXPECT_EQ(run.process.err, "");
    EXPECT_EQ(run.Var("f.second"), "1");
    EXPECT_EQ(run.Var("f.log"), "in1,out100:50,in1,out30:40,");
}

}  // namespace
}  // namespace velmora
