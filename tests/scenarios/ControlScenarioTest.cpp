// Scenarios of conditions, loops and tags built at run time.
#include "support/ScenarioDriver.h"

#include <gtest/gtest.h>

namespace velmora::test {
namespace {

class ControlScenario : public ::testing::Test {
protected:
    static void SetUpTestSuite()
    {
        ScenarioRun run;
        run.folder = ScenarioFolder("control");
        run.frames = 5;
        s_result = new ScenarioResult(RunScenario(run));
    }
    static void TearDownTestSuite()
    {
        delete s_result;
        s_result = nullptr;
    }
    static ScenarioResult* s_result;
};
ScenarioResult* ControlScenario::s_result = nullptr;

TEST_F(ControlScenario, BranchesOfIfElseifElse)
{
    const ScenarioResult& result = *s_result;
    ASSERT_TRUE(result.exited);
    struct Case {
        const char* variable;
        const char* branch;
    } cases[] = {
        {"f.case1", "outer-else"},  // nested if inside the skipped branch is skipped whole
        {"f.case2", "elseif"},      // the else after a taken elseif is skipped
        {"f.case3", "else"},
        {"f.case4", "then"},
        {"f.case5", "two"},         // the first true elseif only
        {"f.case8", "else"},        // a condition that cannot be evaluated is false
    };
    for (const Case& c : cases)
        EXPECT_EQ(result.Var(c.variable), c.branch) << c.variable;
    // An elseif after a taken branch is not evaluated (evaluating would create the name).
    EXPECT_EQ(result.Var("f.probe4"), "<unset>");
}

TEST_F(ControlScenario, NestedLoopsReturnToTheirOwnLoop)
{
    const ScenarioResult& result = *s_result;
    EXPECT_EQ(result.Var("f.i"), "3");
    EXPECT_EQ(result.Var("f.j"), "4");
    EXPECT_EQ(result.Var("f.total"), "12");
    EXPECT_EQ(result.Var("f.case7"), "<unset>");
    EXPECT_EQ(result.Var("f.case7after"), "1");
}

TEST_F(ControlScenario, TagExecutesABlockBuiltFromItsData)
{
    const ScenarioResult& result = *s_result;
    EXPECT_EQ(result.Var("f.built"), "yes");
    EXPECT_EQ(result.Var("f.built2"), "dynamic");
    EXPECT_EQ(result.Var("f.escaped"), "a,b");
    std::vector<std::string> printed = {"printed by tag", "printed by print"};
    EXPECT_EQ(result.printed, printed);
    // Case 8's condition cannot be evaluated: a warning names it. "var,name" has an even item
    // count: a tag needs a name and pairs.
    ASSERT_EQ(result.log.size(), 2u) << result.LogText();
    EXPECT_EQ(result.log[0], "main.iet: the expression \"'unterminated\" has no value (malformed)");
    EXPECT_EQ(result.log[1], "main.iet(76): パラメータが不正です。");
}

}  // namespace
}  // namespace velmora::test
