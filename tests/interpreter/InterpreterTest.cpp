// The dispatcher: dereferencing, text hand-off, tags built at run time, limits.
#include "support/ScenarioDriver.h"
#include "support/TestSupport.h"

#include "FILE/CSerializer.h"
#include "SCRIPT/CMainScript.h"

#include <gtest/gtest.h>

namespace velmora::test {
namespace {

// A game folder written by the test: UTF-8 scripts.
struct Game {
    TempDir dir;
    explicit Game(const std::string& main) { Add("main.iet", main); }
    Game& Add(const std::string& name, const std::string& text)
    {
        dir.Write(name, text);
        return *this;
    }
    ScenarioRun Run(int frames = 5) const
    {
        // The ini makes main.iet the boot script and has it read as UTF-8. It is written on every
        // call, before the folder is handed to the run.
        dir.Write("system.ini", "[SYSTEM]\nBOOT=main.iet\nCHARSET=utf-8\n");
        ScenarioRun run;
        run.folder = dir.Path();
        run.frames = frames;
        return run;
    }
};

TEST(Interpreter, DollarSignsDereferenceOncePerSign)
{
    // Here a holds the text b and b holds 7, so $a gives b, while $$a goes one step further and
    // gives 7. In $b+1 the fetched value goes on into the sum, 7 + 1 = 8. The unclosed quote in
    // $'open is what makes that evaluation fail.
    Game game("[var name=a data=b]\n[var name=b data=7]\n"
              "[var name=f.one data=$a]\n[var name=f.two data=$$a]\n"
              "[var name=f.sum data=$b+1]\n[var name=f.undefined data=$nothing]\n"
              "[var name=f.failed data=$'open]\n[var name=f.plain data=a$b]\n");
    ScenarioResult result = RunScenario(game.Run());
    struct Case {
        const char* name;
        const char* value;
    } cases[] = {
        {"f.one", "b"}, {"f.two", "7"}, {"f.sum", "8"},
        {"f.undefined", "0"}, {"nothing", "0"},  // an undefined name is created as 0
        {"f.failed", ""},                        // a failed evaluation gives the empty text
        {"f.plain", "a$b"},                      // only a leading dollar sign counts
    };
    for (const Case& c : cases)
        EXPECT_EQ(result.Var(c.name), c.value) << c.name;
}

// A message layer that holds `capacity` bytes per page; the test's `rp` clears it. With no
// capacity at all, text is refused as wider than a line.
class SmallPage final : public ITextOutput {
public:
    explicit SmallPage(size_t capacity) : m_capacity(capacity) {}
    PrintResult Print(const std::string& text) override
    {
        // What is taken is never more than the room left, so m_used cannot pass m_capacity and the
        // unsigned subtraction cannot wrap. With capacity 5, abcdefgh gives n = 5, and after a
        // Clear the remaining fgh gives n = 3.
        size_t n = std::min(text.size(), m_capacity - m_used);
        m_used += n;
        // The piece is kept even when it is empty, which lets a test see a call that met a full
        // page.
        printed.push_back(text.substr(0, n));
        PrintResult result{n};
        // Text that ends exactly at the page's edge is not a stop; the next non-empty block is the
        // one that reports the full page.
        if (n < text.size())
            result.stop = m_capacity == 0 ? PrintResult::kWiderThanLine : PrintResult::kPageFull;
        return result;
    }
    // Kept apart from printed: this is what the interpreter chooses to record, so an empty piece
    // can show up in printed and be absent here.
    void RecordPage(const CScriptBlock& block) override { page.push_back(block.text); }
    void StartTextAnimation(bool) override {}
    bool IsAppearFinished() override { return true; }
    bool IsDisappearFinished() override { return true; }
    void FinishAppearTweens() override {}
    void ShowGlyph() override {}
    void HideGlyph() override {}
    // Gives the room back but leaves printed and page alone, so they cover the whole run and not
    // just the last page.
    void Clear() { m_used = 0; }

    std::vector<std::string> printed;
    std::vector<std::string> page;

private:
    size_t m_capacity;
    size_t m_used = 0;
};

// The run holds a bare pointer to the page, and the lambdas' copies of the shared pointer keep the
// page alive. Any setup already in the run is replaced.
ScenarioRun WithPage(ScenarioRun run, const std::shared_ptr<SmallPage>& page)
{
    run.textOutput = page.get();
    run.setup = [page](CMainScript& script) {
        script.GetTags().Register("rp", [page](CMainScript&, const CScriptBlock&, bool) {
            page->Clear();
            return false;
        });
    };
    return run;
}

TEST(Interpreter, OverflowingTextWaitsClearsThePageAndPrintsTheRest)
{
    // Five of the eight bytes fit, so fgh is left over and is quoted in the log. The scripted
    // click ends the wait, rp clears the page, and the rest is printed before the script reaches
    // f.done.
    Game game("[&linetag allow=0]\nabcdefgh\n[var name=f.done data=1]\n");
    auto page = std::make_shared<SmallPage>(5);
    ScenarioRun run = WithPage(game.Run(10), page);
    run.input = "4 click 1 1\n";
    ScenarioResult result = RunScenario(run);
    EXPECT_EQ(page->printed, (std::vector<std::string>{"abcde", "fgh"}));
    EXPECT_EQ(page->page, (std::vector<std::string>{"abcde", "fgh"}));
    EXPECT_EQ(result.Var("s.overflowed"), "1");
    EXPECT_EQ(result.Var("f.done"), "1");
    EXPECT_EQ(result.log, std::vector<std::string>{"main.iet(2): メッセージレイヤがあふれました。(fgh)"});
}

// A block that meets a page without room left is continued like one that overflows it.
TEST(Interpreter, TextArrivingOnAFullPageWaitsClearsThePageAndPrintsItWhole)
{
    Game game("[&linetag allow=0]\nabcde\nfgh\n[var name=f.done data=1]\n");
    auto page = std::make_shared<SmallPage>(5);
    ScenarioRun run = WithPage(game.Run(10), page);
    run.input = "4 click 1 1\n";
    ScenarioResult result = RunScenario(run);
    EXPECT_EQ(page->printed, (std::vector<std::string>{"abcde", "", "fgh"}));
    EXPECT_EQ(page->page, (std::vector<std::string>{"abcde", "fgh"}));
    EXPECT_EQ(result.Var("s.overflowed"), "1");
    EXPECT_EQ(result.Var("f.done"), "1");
    EXPECT_EQ(result.log, std::vector<std::string>{"main.iet(3): メッセージレイヤがあふれました。(fgh)"});
}

TEST(Interpreter, TextThatFitsNowhereIsDropped)
{
    // No click is scripted: text wider than a line must not start a wait, since clearing the page
    // could never make room for it.
    Game game("[&linetag allow=0]\nabc\n[var name=f.done data=1]\n");
    auto page = std::make_shared<SmallPage>(0);
    ScenarioResult result = RunScenario(WithPage(game.Run(), page));
    EXPECT_EQ(result.Var("f.done"), "1");
    EXPECT_TRUE(page->page.empty());
    EXPECT_EQ(result.log, std::vector<std::string>{
        "main.iet(2): このシナリオブロックは単体で一行に収まらないため無視されます。(abc)"});
}

TEST(Interpreter, TagWithEmptyNameEndsTheFrame)
{
    Game game("[var name=f.a data=1]\n[tag data=\"\"]\n[var name=f.b data=1]\n");
    ScenarioRun run = game.Run(2);
    std::string bAfterFrame0;
    // The value has to be read between frames, because the result shows just the end of the run.
    // An unset name reads as empty text here, whereas the result's Var gives <unset>.
    run.afterFrame = [&](CMainScript& script, int frame) {
        if (frame == 0)
            bAfterFrame0 = script.GetVariables().GetString("f.b");
    };
    ScenarioResult result = RunScenario(run);
    EXPECT_EQ(bAfterFrame0, "");
    EXPECT_EQ(result.Var("f.b"), "1");
}

TEST(Interpreter, ErrorBlocksAreTracedAsErrors)
{
    Game game("[debug mode=1]\n[]\n[exit]\n");
    ScenarioRun run = game.Run();
    run.logLevel = 1;
    ScenarioResult result = RunScenario(run);
    EXPECT_EQ(result.log, std::vector<std::string>{"main.iet(2): 不正なタグです。"});
}

TEST(Interpreter, LongElseifChainsRunWithoutDeepRecursion)
{
    // The last condition is the one that holds, so all 20,000 branches are tested within a single
    // frame. Handling that nested one call per elseif would be 20,000 calls deep by then.
    std::string main = "[var name=f.n data=19999]\n[if estimate=\"0\"]\n";
    for (int i = 0; i < 20000; ++i)
        main += "[elseif estimate=\"f.n == " + std::to_string(i) + "\"][var name=f.hit data=" +
                std::to_string(i) + "]\n";
    main += "[/if]\n";
    Game game(main);
    EXPECT_EQ(RunScenario(game.Run(1)).Var("f.hit"), "19999");
}

// The scans of if and loop count tags only: text lines and labels that read like them do not
// open or close a level.
TEST(Interpreter, TextAndLabelsNamedLikeControlTagsAreNotNested)
{
    // If the text line or the label counted as an opening if, the lone [/if] would close that
    // inner level and f.afterIf would never be set. The last loop runs with f.i at 0, 1 and 2 and
    // stops at 3.
    Game game("[if estimate=\"0\"]\nif\n*if\n[var name=f.wrong data=1]\n[/if]\n[var name=f.afterIf data=1]\n"
              "[loop estimate=\"0\"]\n*loop\n[/loop]\n[var name=f.afterSkip data=1]\n"
              "[var name=f.i data=0]\n[loop estimate=\"f.i < 3\"]\n*loop\n[var name=f.i data=$f.i+1]\n[/loop]\n"
              "[var name=f.afterLoop data=1]\n");
    ScenarioResult result = RunScenario(game.Run(2));
    EXPECT_EQ(result.Var("f.wrong"), "<unset>");
    EXPECT_EQ(result.Var("f.afterIf"), "1");
    EXPECT_EQ(result.Var("f.afterSkip"), "1");
    EXPECT_EQ(result.Var("f.i"), "3");
    EXPECT_EQ(result.Var("f.afterLoop"), "1");
}

TEST(Interpreter, EndlessRecursionIsRefusedAtTheCallDepthLimit)
{
    Game game("[rec]\n[var name=f.after data=1]\n");
    // Every accepted call adds 1 to f.depth before calling again, so the final value is the number
    // of calls let in. After the refusal, the [return] tags unwind the levels and main.iet goes on
    // to f.after.
    game.Add("macro.iet", "*rec\n[var name=f.depth data=$f.depth+1]\n[rec]\n[return]\n");
    ScenarioRun run = game.Run(1);
    run.logLevel = 1;
    ScenarioResult result = RunScenario(run);
    EXPECT_EQ(result.Var("f.after"), "1");
    EXPECT_EQ(result.Var("f.depth"), std::to_string(CMainScript::kMaxCallDepth));
    // An ASSERT, because the next check reads the first entry.
    ASSERT_EQ(result.log.size(), 1u);
    EXPECT_NE(result.log[0].find("macro.iet(3): [rec] 呼び出しが深すぎるため無視されます。"),
              std::string::npos);
    EXPECT_TRUE(result.exited);
}

TEST(Interpreter, AScriptThatNeverWaitsStillEndsEachFrame)
{
    Game game("*top\n[var name=f.n data=$f.n+1]\n[jump label=top]\n");
    ScenarioRun run = game.Run(2);
    int afterFirst = 0;
    // Just growth is checked, not a number of rounds, so the per-frame limit can change without
    // touching this test.
    run.afterFrame = [&](CMainScript& script, int frame) {
        if (frame == 0)
            afterFirst = script.GetVariables().GetInt("f.n");
    };
    ScenarioResult result = RunScenario(run);
    EXPECT_EQ(result.frames, 2);
    EXPECT_GT(afterFirst, 0);
    EXPECT_GT(std::stoi(result.Var("f.n")), afterFirst);
}

// The block count is not all: a frame's run also ends once it has spent its time, read from
// the start record's clock (here one microsecond later at every reading), which it reads from
// its thousandth block on.
TEST(Interpreter, AFrameRunEndsOnceItsTimeIsSpent)
{
    Game game("*top\n[var name=f.n data=$f.n+1]\n[jump label=top]\n");
    ScenarioRun run = game.Run(3);
    // The clock keeps rising from frame to frame, so equal shares per frame show that the time is
    // measured from each frame's own start.
    uint64_t now = 0;
    run.frameRunBudget = 100;
    run.runClock = [&now] { return ++now; };
    std::vector<int> counts;
    // The counts add up over the frames. The var is the second block of a round, so N blocks hold
    // (N + 1) / 3 of them, rounded down: 1,099 give 366, 2,198 give 733 and 3,297 give 1,099.
    run.afterFrame = [&](CMainScript& script, int) { counts.push_back(script.GetVariables().GetInt("f.n")); };
    ScenarioResult result = RunScenario(run);
    EXPECT_EQ(result.frames, 3);
    // 999 blocks before the clock counts, then 100 more: 1,099 blocks a frame, three a
    // round (the label, the var, the jump).
    EXPECT_EQ(counts, (std::vector<int>{366, 733, 1099}));
}

TEST(Interpreter, CaretSurvivesASaveRoundTrip)
{
    CMainScript::CCaret caret;
    caret.file = "scene.iet";
    caret.index = 42;
    caret.wakeTime = 1234;
    // The two states differ on purpose, so a swap between saving and loading would be noticed.
    caret.state = CMainScript::CLICK;
    caret.previousState = CMainScript::WAIT;
    caret.pending.emplace_back(CScriptBlock::kTag, 0, "@");
    caret.pending.emplace_back(CScriptBlock::kText, 0, "rest");
    CSerializer out;
    caret.Save(out);
    std::string bytes = out.FinishToString();
    CSerializer in;
    // Attach returns true on failure. The ASSERT stops the test before Load reads from a
    // serializer without data.
    ASSERT_FALSE(in.Attach(bytes));
    CMainScript::CCaret loaded;
    loaded.Load(in);
    EXPECT_EQ(loaded.file, caret.file);
    EXPECT_EQ(loaded.index, 42u);
    EXPECT_EQ(loaded.wakeTime, 1234u);
    EXPECT_EQ(loaded.state, CMainScript::CLICK);
    EXPECT_EQ(loaded.previousState, CMainScript::WAIT);
    EXPECT_EQ(loaded.pending, caret.pending);
}

}  // namespace
}  // namespace velmora::test
