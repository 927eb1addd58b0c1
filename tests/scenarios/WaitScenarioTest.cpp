// Scenarios of timed waits, click waits and their input.
#include "support/ScenarioDriver.h"

#include "SCRIPT/CMainScript.h"

#include <gtest/gtest.h>

namespace velmora::test {
namespace {

// The frame in which each variable first appeared.
struct Timeline {
    std::map<std::string, int> first;
    ScenarioResult result;

    int At(const std::string& name) const
    {
        auto found = first.find(name);
        return found != first.end() ? found->second : -1;
    }
};

Timeline RunWaits(const std::string& input, int frames = 200)
{
    Timeline timeline;
    ScenarioRun run;
    run.folder = ScenarioFolder("waits");
    run.frames = frames;
    run.input = input;
    run.afterFrame = [&timeline](CMainScript& script, int frame) {
        script.GetVariables().ForEach([&](const std::string& name, const CVariant&) {
            timeline.first.emplace(name, frame);
        });
    };
    timeline.result = RunScenario(run);
    return timeline;
}

// The first frame whose time is past `frame`'s time plus `ms`.
int FrameAfter(int frame, uint32_t ms)
{
    int f = frame;
    while (!(FrameTime(f) > FrameTime(frame) + ms))
        ++f;
    return f;
}

TEST(WaitScenario, TimedWaitsEndAfterTheirTimeAndAClickWaitWaits)
{
    Timeline t = RunWaits("");
    EXPECT_EQ(t.At("f.a"), 0);
    int b = FrameAfter(0, 500);
    EXPECT_EQ(t.At("f.b"), b);
    EXPECT_EQ(t.At("f.c"), FrameAfter(b, 500));
    EXPECT_EQ(t.At("f.d"), -1);
    EXPECT_EQ(t.result.state, CMainScript::CLICK);
    EXPECT_EQ(t.result.printed, std::vector<std::string>{"Hello"});
}

TEST(WaitScenario, AClickCutsShortOnlyAWaitWithInput)
{
    int b = FrameAfter(0, 500);
    // The click during the first wait (no input) changes nothing; the one during the second
    // ends it at once.
    Timeline t = RunWaits("10 click 5 5\n" + std::to_string(b + 5) + " click 5 5\n");
    EXPECT_EQ(t.At("f.b"), b);
    EXPECT_EQ(t.At("f.c"), b + 5);
}

TEST(WaitScenario, ClickWaitAdvancesOnLeftButtonEnterOrWheelDown)
{
    int b = FrameAfter(0, 500);
    int c = FrameAfter(b, 500);
    struct Case {
        const char* event;
        bool advances;
    } cases[] = {{"click 1 1", true}, {"key enter", true}, {"wheel down", true},
                 {"wheel up", false}, {"rclick 1 1", false}, {"key space", false}};
    for (const Case& k : cases) {
        int at = c + 3;
        Timeline t = RunWaits(std::to_string(at) + " " + k.event + "\n");
        SCOPED_TRACE(k.event);
        if (!k.advances) {
            EXPECT_EQ(t.At("f.d"), -1);
            continue;
        }
        EXPECT_EQ(t.At("f.d"), at);
        // wait scenario 1 ends when the characters have appeared (at once here), in the next
        // frame; scenario 2 with input 1 when the page has disappeared.
        EXPECT_EQ(t.At("f.e"), at + 1);
        EXPECT_EQ(t.At("f.f"), at + 2);
        EXPECT_EQ(t.At("f.never"), -1);
        EXPECT_EQ(t.result.state, CMainScript::STOP);
    }
}

}  // namespace
}  // namespace velmora::test
