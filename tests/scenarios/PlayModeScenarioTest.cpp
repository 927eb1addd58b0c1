// Play modes through the interpreter with scripted input: automode, skipping, hiding, the rclick script.
#include "support/ScenarioDriver.h"
#include "support/TestSupport.h"

#include "SCRIPT/CMainScript.h"
#include "SCRIPT/CPlayModes.h"
#include "SCRIPT/CScriptBlock.h"

#include <gtest/gtest.h>

#include <map>
#include <string>

namespace velmora::test {
namespace {

// Runs small scripts through the interpreter with scripted input and checks in which frame each
// step happened. A test writes its script so that setting a variable marks a point reached, and
// RunModes builds the game folder, runs it and fills a ModeRun. After each frame a callback
// records new variables and the interpreter state, then hands control to the test's own hook.
// Tests use that hook after frame 0 to install handlers with SetHandler or to mark blocks as read,
// which has to happen before the scripted key or the next tag relies on it.
struct ModeRun {
    TempDir dir;
    std::map<std::string, int> first;  // the frame in which each variable first appeared
    std::map<int, int> states;          // the interpreter state after each frame
    ScenarioResult result;

    // Returns -1 for a variable that never appeared. Frames count from 0, so -1 cannot be a real
    // frame, and the tests use it to show that a script line was never reached.
    int At(const std::string& name) const
    {
        auto found = first.find(name);
        return found != first.end() ? found->second : -1;
    }
};

// Files in `files` get the same leading linetag as the main script. `after` may be null; otherwise
// it runs at the end of each frame with the live interpreter and may change it.
void RunModes(ModeRun& run, const std::string& script, const std::string& input, int frames = 120,
              const std::map<std::string, std::string>& files = {},
              std::function<void(CMainScript&, int)> after = nullptr)
{
    run.dir.Write("system.ini", "[SYSTEM]\nBOOT=main.iet\nCHARSET=utf-8\n");
    run.dir.Write("main.iet", "[&linetag allow=0]\n" + script);
    for (const auto& [name, text] : files)
        run.dir.Write(name, "[&linetag allow=0]\n" + text);
    ScenarioRun scenario;
    scenario.folder = run.dir.Path();
    scenario.frames = frames;
    scenario.input = input;
    scenario.afterFrame = [&run, after](CMainScript& script, int frame) {
        // emplace leaves an existing entry alone, so a variable keeps the frame it was first seen
        // in, however often it is written later.
        script.GetVariables().ForEach([&](const std::string& name, const CVariant&) { run.first.emplace(name, frame); });
        run.states[frame] = script.GetState();
        // The hook comes after the recording, so whatever it changes shows up in `first` and
        // `states` from the next frame on.
        if (after)
            after(script, frame);
    };
    run.result = RunScenario(scenario);
}

// The first frame whose time is past `frame`'s time plus `ms`.
int FrameAfter(int frame, uint32_t ms)
{
    int f = frame;
    // The comparison is strict: a frame landing exactly on the wake time does not count, and even
    // with ms 0 the result is later than `frame`.
    while (!(FrameTime(f) > FrameTime(frame) + ms))
        ++f;
    return f;
}

// Each f.pN is set just after the wait of page N, so the frame it appears in is the frame that
// page was left. The caller must put an automode tag with allow=1 in front.
const char* const kAutomodePages =
    "[var name=s.automodewait data=300]\n"
    "[exec command=automode]\n"
    "A@\n[var name=f.p1 data=1]\n"
    "B@\n[var name=f.p2 data=1]\n"
    "C@\n[var name=f.p3 data=1]\n"
    "[stop]\n";

TEST(PlayModeScenario, AutomodeAdvancesEachPageAfterTheWait)
{
    ModeRun run;
    RunModes(run, std::string("[automode allow=1]\n") + kAutomodePages, "");
    // exec ends frame 0; A's wait starts in frame 1 and its wake time is set in frame 2.
    int p1 = FrameAfter(2, 300);
    EXPECT_EQ(run.At("f.p1"), p1);
    // B's wait starts in frame p1, right after f.p1 is set, and its wake time is set one frame
    // later, just as for A in frames 1 and 2. That is why counting starts from p1 + 1.
    int p2 = FrameAfter(p1 + 1, 300);
    EXPECT_EQ(run.At("f.p2"), p2);
    EXPECT_EQ(run.At("f.p3"), FrameAfter(p2 + 1, 300));
    // The stop at the end turned automode off.
    EXPECT_EQ(run.result.Var("s.status.automode"), "0");
    EXPECT_EQ(run.result.state, CMainScript::STOP);
}

TEST(PlayModeScenario, AClickStopsAutomodeOrAdvancesWithStopByClickOff)
{
    struct Case {
        const char* allow;
        const char* automodeAfter;
        bool advanced;
    } cases[] = {{"[automode allow=1 stopbyclick=1]\n", "1", false}, {"[automode allow=1 stopbyclick=0]\n", "1", true}};
    for (const Case& c : cases) {
        ModeRun run;
        RunModes(run, std::string(c.allow) + kAutomodePages, "5 click 10 10\n", 8);
        // Only an advance in frame 5, the click's own frame, counts. With stopbyclick=1 the click
        // is used up by ending automode, and A stays on screen.
        EXPECT_EQ(run.At("f.p1") == 5, c.advanced) << c.allow << run.At("f.p1");
        // Stopped by the click: the status says so at once.
        bool stillOn = run.result.Var("s.status.automode") == "1";
        // The two outcomes go together: a click that advances leaves automode on, and a click that
        // stops it does not advance.
        EXPECT_EQ(stillOn, c.advanced) << c.allow;
        (void)c.automodeAfter;
    }
}

// The handler tags come with the scene's event tags; here the handlers are set directly once
// the first frame has run.
void SetHandler(CMainScript& script, CMainScript::SYSTEM_EVENT event, const std::string& attributes)
{
    CScriptBlock block(CScriptBlock::kTag, 0, "handler");
    // Splits at spaces, then at the first equals sign. "label=out call=1" gives the item
    // "label=out", stored as label and out, and leaves "call=1"; that has no space, so it is taken
    // whole and the loop ends. Items need the form key=value, parted by single spaces, with no
    // space inside a value.
    std::string rest = attributes;
    while (!rest.empty()) {
        size_t space = rest.find(' ');
        std::string item = rest.substr(0, space);
        size_t equals = item.find('=');
        block.attributes.emplace(item.substr(0, equals), item.substr(equals + 1));
        rest = space == std::string::npos ? std::string() : rest.substr(space + 1);
    }
    // Replaces the whole handler block, so attributes of an earlier handler do not survive.
    script.GetHandler(event) = block;
}

TEST(PlayModeScenario, StopWithACallingAutomodeOutHandlerEndsInStop)
{
    ModeRun run;
    // Enter in frame 2 passes A and reaches the exec. The stop then ends automode, which calls
    // *out through the handler. The return has to lead back to the stop and not past it, or
    // f.after would be set.
    RunModes(run,
             "[automode allow=1]\nA@\n[exec command=automode]\n"
             "[stop]\n[var name=f.after data=1]\n*out\n[var name=f.out data=1]\n[return]\n",
             "2 key enter\n", 10, {}, [](CMainScript& script, int frame) {
                 if (frame == 0)
                     SetHandler(script, CMainScript::EVENT_AUTOMODE_OUT, "label=out call=1");
             });
    EXPECT_EQ(run.At("f.out"), 4);
    EXPECT_EQ(run.At("f.after"), -1);
    EXPECT_EQ(run.result.state, CMainScript::STOP);
}

TEST(PlayModeScenario, CtrlSkipsPagesInOneFrameAndReleasingStops)
{
    std::string pages;
    for (int i = 0; i < 50; ++i)
        pages += "Page" + std::to_string(i) + "@\n";
    ModeRun run;
    // Ctrl is held from frame 3 to 6, yet f.end must appear in frame 3 itself: all 50 page waits
    // are passed within one frame. The count of 50 printed texts shows that skipped pages are
    // still printed.
    RunModes(run, pages + "[var name=f.end data=1]\n[stop]\n", "3 down ctrl\n6 up ctrl\n", 10);
    EXPECT_EQ(run.At("f.end"), 3);
    EXPECT_EQ(run.At("s.status.controlskip"), 0);  // Init writes it
    EXPECT_EQ(run.result.Var("s.status.controlskip"), "0");
    EXPECT_EQ(run.result.printed.size(), 50u);
}

TEST(PlayModeScenario, ShiftSkipsUpToTheFirstUnreadBlock)
{
    ModeRun run;
    RunModes(run, "A@\nB@\nC@\n*unread\nD@\n[var name=f.d data=1]\nE@\n", "3 key shift\n", 10, {},
             [](CMainScript& script, int frame) {
                 if (frame != 0)
                     return;
                 // Everything before the label was read in an earlier run.
                 auto table = script.GetReadBlocks();
                 // The loop includes the label's own index, so the text D behind it is the first
                 // unread block. `table` is a copy, and marking blocks has no effect until
                 // SetReadBlocks stores it.
                 int32_t end = script.GetScripts().FindLabel("main.iet", "unread");
                 for (int32_t i = 0; i <= end; ++i)
                     table["main.iet"].insert(static_cast<uint32_t>(i));
                 script.SetReadBlocks(table);
             });
    // D is shown and waits: the skip stopped at the unread text.
    EXPECT_EQ(run.At("f.d"), -1);
    EXPECT_EQ(run.result.printed.back(), "D");
    EXPECT_EQ(run.result.Var("s.status.commandskip"), "0");
    EXPECT_EQ(run.result.state, CMainScript::CLICK);
}

TEST(PlayModeScenario, SpaceHidesAndAClickShowsWithoutAdvancing)
{
    ModeRun run;
    RunModes(run, "[hide allow=1]\nA@\n[var name=f.next data=1]\n[stop]\n", "3 key space\n6 click 10 10\n", 10, {},
             [](CMainScript& script, int frame) {
                 if (frame != 0)
                     return;
                 SetHandler(script, CMainScript::EVENT_HIDE_IN, "handler=debugprint data=hide-in");
                 SetHandler(script, CMainScript::EVENT_HIDE_OUT, "handler=debugprint data=hide-out");
             });
    // The state is read one frame after the key in frame 3, and again one frame after the click in
    // frame 6. f.next staying unset shows that the click only ended the hiding.
    EXPECT_EQ(run.states[4], CMainScript::HIDE);
    EXPECT_EQ(run.states[7], CMainScript::CLICK);
    EXPECT_EQ(run.At("f.next"), -1);
    EXPECT_TRUE(run.result.Logged("hide-in"));
    EXPECT_TRUE(run.result.Logged("hide-out"));
}

TEST(PlayModeScenario, RightClickCallsTheRclickScriptAndAgainLeavesIt)
{
    ModeRun run;
    bool modeAt5 = false;
    // The first right click runs rclick.iet up to its stop. The second, in frame 8, gets from that
    // stop to *leave, whose return ends the script.
    RunModes(run, "[rclick allow=1]\nA@\n[var name=f.next data=1]\n[stop]\n", "3 rclick 10 10\n8 rclick 10 10\n", 14,
             {{"rclick.iet", "[var name=f.menu data=1]\n[var name=s.menu data=1]\n[stop]\n*leave\n"
                             "[var name=f.left data=1]\n[return]\n"}},
             [&modeAt5](CMainScript& script, int frame) {
                 // Frame 5 lies between the two right clicks, while the rclick script is waiting
                 // in its stop.
                 if (frame == 5)
                     modeAt5 = script.GetPlayModes().IsRclickMode();
             });
    EXPECT_EQ(run.At("f.menu"), 3);
    EXPECT_TRUE(modeAt5);
    EXPECT_EQ(run.At("f.left"), 8);
    // Back in the click wait of the main script.
    EXPECT_EQ(run.result.state, CMainScript::CLICK);
    EXPECT_EQ(run.At("f.next"), -1);
}

TEST(PlayModeScenario, ExecSkipTwiceReturnsCommandSkipToOff)
{
    ModeRun run;
    std::string afterFirst;
    RunModes(run, "[exec command=skip]\n[exec command=skip]\n[stop]\n", "", 5, {},
             [&afterFirst](CMainScript& script, int frame) {
                 if (frame != 0)
                     return;
                 // An exec ends the frame, so after frame 0 only the first one has run and its
                 // effect can be read before the second undoes it.
                 afterFirst = std::to_string(script.GetVariables().GetInt("s.status.commandskip"));
                 // The second exec was read before: meeting it does not end the skip.
                 auto table = script.GetReadBlocks();
                 for (uint32_t i = 0; i < 8; ++i)
                     table["main.iet"].insert(i);
                 script.SetReadBlocks(table);
             });
    EXPECT_EQ(afterFirst, "1");
    EXPECT_EQ(run.result.Var("s.status.commandskip"), "0");
}

// Forbidding a mode that is on turns it off (its status and its out handler) before the
// setting changes, and the mode's key no longer turns it on.
TEST(PlayModeScenario, ForbiddingAModeTurnsItOffAndItsKeyNoLongerActs)
{
    struct Case {
        const char* on;
        const char* forbid;
        const char* status;
        CMainScript::SYSTEM_EVENT out;
        const char* key;
    };
    const Case cases[] = {
        {"[automode allow=1]\n[var name=s.automodewait data=50]\n[exec command=automode]\n", "[automode allow=0]",
         "s.status.automode", CMainScript::EVENT_AUTOMODE_OUT, "a"},
        {"[exec command=skip]\n", "[skip allow=0]", "s.status.commandskip", CMainScript::EVENT_COMMANDSKIP_OUT,
         "shift"},
    };
    for (const Case& c : cases) {
        ModeRun run;
        std::string modeOn;
        // The mode carries the script past A to the forbidding tag, and B then waits for input.
        // The key comes in frame 20, during that wait, with frames left over in which a mode
        // turned on again would pass B and set f.after.
        RunModes(run, std::string(c.on) + "A@\n" + c.forbid + "\nB@\n[var name=f.after data=1]\n[stop]\n",
                 std::string("20 key ") + c.key + "\n", 30, {}, [&](CMainScript& script, int frame) {
                     if (frame != 0)
                         return;
                     // Read before the forbidding tag is reached, to prove that the mode really
                     // was on; without this, a final status of 0 would prove little.
                     modeOn = std::to_string(script.GetVariables().GetInt(c.status));
                     SetHandler(script, c.out, "handler=debugprint data=mode-out");
                     // Read in an earlier run: meeting the blocks does not end command skip.
                     auto table = script.GetReadBlocks();
                     for (uint32_t i = 0; i < 16; ++i)
                         table["main.iet"].insert(i);
                     script.SetReadBlocks(table);
                 });
        EXPECT_EQ(modeOn, "1") << c.forbid;
        EXPECT_TRUE(run.result.Logged("mode-out")) << c.forbid;
        EXPECT_EQ(run.result.Var(c.status), "0") << c.forbid;
        // Calling back() on an empty list is undefined, so this check ends the test instead of
        // going on.
        ASSERT_FALSE(run.result.printed.empty()) << c.forbid;
        EXPECT_EQ(run.result.printed.back(), "B") << c.forbid;
        EXPECT_EQ(run.result.state, CMainScript::CLICK) << c.forbid;
        EXPECT_EQ(run.At("f.after"), -1) << c.forbid;
    }
}

}  // namespace
}  // namespace velmora::test
