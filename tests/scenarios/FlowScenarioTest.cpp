// Scenarios of jumps, calls and returns across files, macros, failed jumps and unknown tags.
#include "support/ScenarioDriver.h"

#include <gtest/gtest.h>

namespace velmora::test {
namespace {

ScenarioResult RunFolder(const std::string& name, int frames = 10)
{
    ScenarioRun run;
    run.folder = ScenarioFolder(name);
    run.frames = frames;
    return RunScenario(run);
}

TEST(FlowScenario, CallsReturnAndJumpAcrossFilesThenEndsWithTheTopLevelFile)
{
    ScenarioResult result = RunFolder("flow");
    ASSERT_FALSE(result.bootFailed);
    // 1 main, 2 sub (called by label, name without .iet), 3 main after the return,
    // 4 other (jumped to), 5 tail (called, ends without return), 6 other after it.
    EXPECT_EQ(result.Var("f.order"), "123456");
    EXPECT_EQ(result.Var("f.never"), "<unset>");
    // The top-level file ran out in the first frame: the game ended.
    EXPECT_TRUE(result.exited);
    EXPECT_EQ(result.exitFrame, 0);
    EXPECT_EQ(result.LogText(), "");
}

TEST(FlowScenario, ReturnWithEmptyCallStackEndsTheGame)
{
    ScenarioResult result = RunFolder("toplevelreturn");
    EXPECT_TRUE(result.exited);
    EXPECT_EQ(result.Var("f.before"), "1");
    EXPECT_EQ(result.Var("f.after"), "<unset>");
}

TEST(FlowScenario, FailedJumpsAndUnknownTagsAreLoggedAndSkipped)
{
    ScenarioResult result = RunFolder("errors");
    EXPECT_EQ(result.Var("f.afterjump"), "1");
    EXPECT_EQ(result.Var("f.aftercall"), "1");
    EXPECT_EQ(result.Var("f.afterunknown"), "1");
    // `exit` ends the game at once.
    EXPECT_EQ(result.Var("f.afterexit"), "<unset>");
    EXPECT_TRUE(result.exited);
    std::vector<std::string> expected = {
        "main.iet(1): [jump file=\"\" label=\"nowhere\"] 指定された場所は見つかりません。",
        "main.iet(3): [call file=\"missing.iet\" label=\"x\"] 指定された場所は見つかりません。",
        "main.iet(5): [call file=\"macro.iet\" label=\"nolabel\"] 指定された場所は見つかりません。",
        "main.iet(6): [nosuchtag] 未知のタグ、または未定義のマクロです。",
    };
    EXPECT_EQ(result.log, expected);
}

TEST(FlowScenario, MacroParametersAreLocalVariablesOfTheCall)
{
    ScenarioResult result = RunFolder("macros");
    // Parameters are seen as plain names; assigning `a` changes the store's own variable,
    // which the parameter hides until the return.
    EXPECT_EQ(result.Var("f.seenA.first"), "1");
    EXPECT_EQ(result.Var("f.seenB.first"), "from-x");
    EXPECT_EQ(result.Var("f.seenAAfterAssign.first"), "1");
    EXPECT_EQ(result.Var("f.afterA"), "assigned");
    // A macro called from a macro sees only its own scope; after its return the outer one
    // sees its own parameters again, and an undefined name there is the store's.
    EXPECT_EQ(result.Var("f.seenA.nested"), "outer-param");
    EXPECT_EQ(result.Var("f.seenB.nested"), "nested");
    EXPECT_EQ(result.Var("f.outerSeesA"), "outer-param");
    EXPECT_EQ(result.Var("f.outerSeesCall"), "0");
    EXPECT_EQ(result.Var("f.afterOuterA"), "assigned");
    EXPECT_EQ(result.Var("a"), "assigned");
    // macroadd twice keeps one entry: one macrodel removes the file.
    EXPECT_EQ(result.Var("f.extra"), "5");
    ASSERT_EQ(result.log.size(), 1u) << result.LogText();
    EXPECT_EQ(result.log[0], "main.iet(11): [extra] 未知のタグ、または未定義のマクロです。");
    EXPECT_TRUE(result.exited);
}

}  // namespace
}  // namespace velmora::test
