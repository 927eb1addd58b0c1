// Interpreter states: handlers during a click wait, skipping, deferred blocks, change-driven saves.
#include "support/ScenarioDriver.h"
#include "support/TestSupport.h"

#include "SCRIPT/CMainScript.h"
#include "SCRIPT/CPlayModes.h"

#include <gtest/gtest.h>

namespace velmora::test {
namespace {

// Writes a minimal game into dir, with main as its boot script. The caller adds input and hooks to
// the returned run before passing it to RunScenario, and must keep dir alive until then. Each
// input line starts with the frame it belongs to.
ScenarioRun GameRun(const TempDir& dir, const std::string& main, int frames)
{
    dir.Write("system.ini", "[SYSTEM]\nBOOT=main.iet\nCHARSET=utf-8\n");
    dir.Write("main.iet", main);
    ScenarioRun run;
    run.folder = dir.Path();
    run.frames = frames;
    return run;
}

TEST(InterpreterState, HandlerCalledDuringAClickWaitReturnsIntoTheWait)
{
    TempDir dir;
    // Counting up instead of setting 1 shows that the handler ran exactly once.
    dir.Write("handler.iet", "[var name=f.handled data=$f.handled+1]\n[return]\n");
    ScenarioRun run = GameRun(dir, "@\n[var name=f.after data=1]\n", 10);
    std::vector<int> states;
    run.afterFrame = [&](CMainScript& script, int frame) {
        states.push_back(script.GetState());
        if (frame == 1) {
            // What a link does when clicked: its handler block, called.
            CScriptBlock link(CScriptBlock::kTag, 0, "link");
            // The call attribute makes this a call and not a jump, so the handler's [return] has a
            // place to go back to: the click wait.
            link.attributes = {{"file", "handler.iet"}, {"call", "1"}};
            // False means accepted; the refused empty block in a later test returns true.
            EXPECT_FALSE(script.RunHandler(link));
        }
    };
    run.input = "6 click 1 1\n";
    ScenarioResult result = RunScenario(run);
    EXPECT_EQ(result.Var("f.handled"), "1");
    EXPECT_EQ(result.Var("f.after"), "1");
    // Frame 2 ran the handler and stopped in the restored click wait; only the click at
    // frame 6 went on.
    ASSERT_GE(states.size(), 7u);
    EXPECT_EQ(states[2], CMainScript::CLICK);
    EXPECT_EQ(states[5], CMainScript::CLICK);
    EXPECT_TRUE(result.exited);
    // The click ends the wait, and the rest of the script runs to its end within that same frame.
    EXPECT_EQ(result.exitFrame, 6);
}

TEST(InterpreterState, CommandSkipPassesReadBlocksAndStopsAtAnUnreadOne)
{
    TempDir dir;
    // The first pass sets f.pass to 1 and waits at the @. The click in frame 1 takes the jump, and
    // the second pass waits with f.pass at 2. Skipping then takes the jump once more: f.pass
    // becomes 3, the condition fails, and the script goes on to the blocks behind [/if], which
    // have not run before.
    ScenarioRun run = GameRun(dir,
                              "[var name=f.pass data=$f.pass+1]\n"
                              "[if estimate=\"f.pass < 3\"]\n@\n[jump file=main.iet]\n[/if]\n"
                              "[var name=f.unread data=1]\n@\n",
                              4);
    run.input = "1 click 1 1\n";
    run.afterFrame = [](CMainScript& script, int frame) {
        // Switched on only after frame 1, when the loop body including its jump has run once and
        // counts as read.
        if (frame == 1)
            script.GetPlayModes().SetCommandSkip(true);
    };
    ScenarioResult result = RunScenario(run);
    // Frame 2: skipping cut the click wait short and ran through the read blocks; the first
    // unread block turned command skip off, so the next click wait holds.
    EXPECT_EQ(result.Var("f.pass"), "3");
    EXPECT_EQ(result.Var("f.unread"), "1");
    EXPECT_EQ(result.Var("s.status.commandskip"), "0");
    EXPECT_EQ(result.state, CMainScript::CLICK);
}

TEST(InterpreterState, WaitWithInput2PassesWhileSkipping)
{
    for (bool skipping : {false, true}) {
        TempDir dir;
        ScenarioRun run = GameRun(dir, "@\n[wait time=100000 input=2]\n[var name=f.a data=1]\n", 4);
        // Init turns skipping off: command skip starts once the click wait holds, with the
        // blocks after it already read so that it stays on.
        run.afterFrame = [skipping](CMainScript& script, int frame) {
            if (frame != 0 || !skipping)
                return;
            // This is a copy; the marks reach the script only through SetReadBlocks. They must be
            // in place before skipping starts, because an unread block turns command skip off.
            auto table = script.GetReadBlocks();
            for (uint32_t i = 0; i < 8; ++i)
                table[script.FileName()].insert(i);
            script.SetReadBlocks(table);
            script.GetPlayModes().SetCommandSkip(true);
        };
        ScenarioResult result = RunScenario(run);
        EXPECT_EQ(result.Var("f.a"), skipping ? "1" : "<unset>") << skipping;
    }
}

TEST(InterpreterState, LeaveWaitReturnsToThePreviousStateAndRunsDeferredBlocks)
{
    TempDir dir;
    ScenarioRun run = GameRun(dir, "@\n[var name=f.after data=1]\n", 3);
    run.afterFrame = [](CMainScript& script, int frame) {
        if (frame != 0)
            return;
        // Entered on top of the click wait, which is the state LeaveWait has to restore.
        script.SetState(CMainScript::HIDE);
        // Deferred blocks are handler blocks: their action runs, the stored tag is not re-run.
        CScriptBlock deferred(CScriptBlock::kTag, 0, "setonclick");
        deferred.attributes = {{"handler", "var"}, {"name", "f.deferred"}, {"data", "1"}};
        script.RunEventHandler(deferred);
        // In this state the handler is only queued, so its variable is still empty on the next
        // line.
        EXPECT_EQ(script.GetDeferred().size(), 1u);
        EXPECT_EQ(script.GetVariables().GetString("f.deferred"), "");
        // Does two things in one call: it returns to the click wait and runs the queue, without
        // waiting for the next frame.
        script.LeaveWait();
        EXPECT_EQ(script.GetState(), CMainScript::CLICK);
        EXPECT_TRUE(script.GetDeferred().empty());
    };
    ScenarioResult result = RunScenario(run);
    EXPECT_EQ(result.Var("f.deferred"), "1");
    // Leaving the inner wait does not release the click wait below it, so the script has not moved
    // on.
    EXPECT_EQ(result.Var("f.after"), "<unset>");
}

// For each state, checks whether an event handler takes effect at once or is held back until the
// wait is left. The handler here is a jump, so taking effect shows as the state changing to RUN.
TEST(InterpreterState, EventHandlersRunInTheWaitsOfTheScriptAndWaitForTheOthers)
{
    struct Case {
        CMainScript::STAT state;
        bool now;
    } cases[] = {{CMainScript::CLICK, true}, {CMainScript::STOP, true},  {CMainScript::WAIT, true},
                 {CMainScript::EFFECT, false}, {CMainScript::HIDE, false}, {CMainScript::BACKLOG, false},
                 {CMainScript::VIDEO, false}, {CMainScript::HTTP, false}};
    for (const Case& c : cases) {
        TempDir dir;
        // No input is given, so the first [stop] holds, and the label behind it can be reached
        // only through the handler's jump.
        ScenarioRun run = GameRun(dir, "[stop]\n*hit\n[var name=f.jumped data=1][stop]\n", 2);
        run.afterFrame = [&c](CMainScript& script, int frame) {
            if (frame != 0)
                return;
            script.SetState(c.state);
            CScriptBlock handler(CScriptBlock::kTag, 0, "setonclick");
            // No handler attribute this time: the label and the file make it a jump, not a tag to
            // run.
            handler.attributes = {{"label", "hit"}, {"file", "main.iet"}};
            script.RunEventHandler(handler);
            EXPECT_EQ(script.GetState() == CMainScript::RUN, c.now) << c.state;
            if (!c.now) {
                script.LeaveWait();  // the effect ends: the jump happens now
                EXPECT_EQ(script.GetState(), CMainScript::RUN) << c.state;
            }
        };
        // Frame 0 ends with the state at RUN in every case, either directly or through LeaveWait,
        // and the second frame runs the blocks at the label.
        ScenarioResult result = RunScenario(run);
        EXPECT_EQ(result.Var("f.jumped"), "1") << c.state;
    }
}

TEST(InterpreterState, AHandlerTagRunsAtOnceInAWaitAndTheWaitGoesOn)
{
    TempDir dir;
    ScenarioRun run = GameRun(dir, "[stop]\n", 2);
    run.afterFrame = [](CMainScript& script, int frame) {
        if (frame != 0)
            return;
        CScriptBlock handler(CScriptBlock::kTag, 0, "setonpush");
        handler.attributes = {{"handler", "var"}, {"name", "f.handled"}, {"data", "1"}};
        // The tag runs inside this call: the variable is set before the next line, with no frame
        // in between, and the state stays STOP. A handler with a jump target would leave the wait
        // instead.
        EXPECT_FALSE(script.RunHandler(handler));
        EXPECT_EQ(script.GetVariables().GetString("f.handled"), "1");
        EXPECT_EQ(script.GetState(), CMainScript::STOP);
        EXPECT_TRUE(script.RunHandler(CScriptBlock())) << "an empty block is refused";
    };
    ScenarioResult result = RunScenario(run);
    EXPECT_EQ(result.Var("f.handled"), "1");
}

// Each wait gets the same Enter key in frame 2. In the click wait and the stop the bound tag runs
// in place of the key's usual effect; in the timed wait the binding is not used.
TEST(InterpreterState, KeyBindingsActInClickWaitsAndStopsButNotInTimedWaits)
{
    for (const char* wait : {"@", "[stop]", "[wait time=100000]"}) {
        TempDir dir;
        ScenarioRun run = GameRun(dir, std::string(wait) + "\n[var name=f.advanced data=1][stop]\n", 5);
        run.input = "2 key enter\n";
        run.afterFrame = [](CMainScript& script, int frame) {
            if (frame != 0)
                return;
            CScriptBlock binding(CScriptBlock::kTag, 0, "setonpush");
            binding.attributes = {{"key", "13"}, {"handler", "var"}, {"name", "f.bound"}, {"data", "1"}};
            // The table is keyed by key code, 13 being Enter. It is filled after frame 0, well
            // before the key arrives in frame 2.
            script.GetKeyBindings()[13] = binding;
        };
        ScenarioResult result = RunScenario(run);
        // The second character tells the waits apart: 'w' for [wait, 's' for [stop]. For "@" the
        // index equals the string's length, which std::string allows and answers with a null
        // character.
        const bool timed = std::string(wait)[1] == 'w';
        EXPECT_EQ(result.Var("f.bound"), timed ? "<unset>" : "1") << wait;
        EXPECT_EQ(result.Var("f.advanced"), "<unset>") << wait << ": the bound Enter does not advance";
    }
}

// Writes nothing and only counts the calls. The script works with this very object, so it must
// outlive the run.
class CountingSave final : public IScriptSaveData {
public:
    void LoadPersistent() override { ++loads; }
    void WriteGlobal() override { ++global; }
    void WriteSystem() override { ++system; }
    void WriteAutosave() override {}
    void ClearTemporaryRecords() override { ++clears; }
    int loads = 0, global = 0, system = 0, clears = 0;
};

TEST(InterpreterState, ClickWaitsWriteTheFilesWhoseVariablesChanged)
{
    TempDir dir;
    ScenarioRun run = GameRun(dir,
                              "[var name=g.x data=1]\n@\n[var name=s.y data=2]\n@\n"
                              "[var name=f.z data=3]\n@\n[var name=s.y data=2]\n@\n",
                              10);
    // The click waits begin in frames 0, 2, 4 and 6: each click ends one wait, and the script
    // reaches the next within the same frame.
    run.input = "2 click 1 1\n4 click 1 1\n6 click 1 1\n";
    CountingSave save;
    std::vector<std::pair<int, int>> writes;
    // Plugged in by the setup hook, before the first frame, so that the initial load and clear are
    // counted too.
    run.setup = [&save](CMainScript& script) { script.SetSaveData(save); };
    run.afterFrame = [&](CMainScript&, int frame) {
        if (frame == 0 || frame == 2 || frame == 4 || frame == 6)
            writes.push_back({save.global, save.system});
    };
    RunScenario(run);
    EXPECT_EQ(save.loads, 1);
    EXPECT_EQ(save.clears, 1);
    // First wait: g.x and the engine's s. variables; second: s.y; then nothing changed
    // (setting s.y to the value it has is no change).
    std::vector<std::pair<int, int>> expected = {{1, 1}, {1, 2}, {1, 2}, {1, 2}};
    EXPECT_EQ(writes, expected);
}

// An interpreter without an HTTP request, a movie player or a backlog view (a game save may
// still hold such a wait) leaves the wait at its first frame and is back in the one before.
TEST(InterpreterState, WaitsOnAServiceNobodyPluggedInEndAtTheirFirstFrame)
{
    for (CMainScript::STAT wait : {CMainScript::HTTP, CMainScript::VIDEO, CMainScript::BACKLOG}) {
        TempDir dir;
        ScenarioRun run = GameRun(dir, "@\n[var name=f.after data=1]\n", 4);
        std::vector<int> states;
        run.afterFrame = [&](CMainScript& script, int frame) {
            // Recorded before the state is changed below: entry 0 is the click wait itself, and
            // entry 1 is the state after the first frame of the unserved wait.
            states.push_back(script.GetState());
            if (frame == 0)
                script.SetState(wait);
        };
        ScenarioResult result = RunScenario(run);
        // Guards the indexing below and shows that the run lasted all four frames.
        ASSERT_EQ(states.size(), 4u) << wait;
        EXPECT_EQ(states[0], CMainScript::CLICK) << wait;
        EXPECT_EQ(states[1], CMainScript::CLICK) << wait;
        // Only the wait on top ended; the click wait below it still holds, as no click was given.
        EXPECT_EQ(result.Var("f.after"), "<unset>") << wait;
    }
}

}  // namespace
}  // namespace velmora::test
