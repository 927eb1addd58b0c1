// Scenarios of the log: the execution trace, debug modes and levels, and encodings.
#include "support/ScenarioDriver.h"
#include "support/TestSupport.h"

#include "SCRIPT/CMainScript.h"

#include <gtest/gtest.h>

#include <algorithm>

namespace velmora::test {
namespace {

class CollectingWindow final : public ILogWindow {
public:
    void AppendLine(const std::string& line) override { lines.push_back(line); }
    bool Has(const std::string& line) const
    {
        return std::find(lines.begin(), lines.end(), line) != lines.end();
    }
    bool Mentions(const std::string& text) const
    {
        return std::any_of(lines.begin(), lines.end(),
                           [&](const std::string& l) { return l.find(text) != std::string::npos; });
    }
    std::vector<std::string> lines;
};

ScenarioResult RunWithWindow(const std::string& folder, CollectingWindow& window, int logLevel = 3)
{
    ScenarioRun run;
    run.folder = folder;
    run.frames = 5;
    run.logLevel = logLevel;
    run.setup = [&window](CMainScript& script) { script.GetLog().SetWindow(window); };
    return RunScenario(run);
}

TEST(LogScenario, TraceShowsBlocksResolvedValuesAndCallDepth)
{
    CollectingWindow window;
    ScenarioResult result = RunWithWindow(ScenarioFolder("debuglog"), window);
    ASSERT_TRUE(result.exited);
    // Attributes in key order; a `$` value is followed by what it resolved to.
    EXPECT_TRUE(window.Has("main.iet(3): var data=\"$f.y\"(7) name=\"f.x\""));
    // Called file: two spaces; a macro called from it: four.
    EXPECT_TRUE(window.Has("main.iet(4): call file=\"sub.iet\""));
    EXPECT_TRUE(window.Has("  sub.iet(1): mymacro"));
    EXPECT_TRUE(window.Has("    macro.iet(2): var data=\"1\" name=\"f.inmacro\""));
    EXPECT_TRUE(window.Has("  sub.iet(2): return"));
    // debugprint without level is shown; a percent sign in the data stays as it is.
    EXPECT_TRUE(window.Has("main.iet(5): debugprint 100%s done"));
}

TEST(LogScenario, LevelAndModeChooseWhatTheWindowShowsButNotTheMirror)
{
    CollectingWindow window;
    ScenarioResult result = RunWithWindow(ScenarioFolder("debuglog"), window);
    // Before the first `debug`, nothing is traced anywhere.
    EXPECT_FALSE(result.Logged("main.iet(1)"));
    // After level 1 the window shows errors only.
    EXPECT_FALSE(window.Mentions("f.quiet"));
    EXPECT_TRUE(window.Has("main.iet(8): [jump file=\"\" label=\"gone\"] 指定された場所は見つかりません。"));
    // Mode 0 stops all window output, errors included.
    EXPECT_FALSE(window.Mentions("silent"));
    // The mirror takes every line produced at or below its level, whatever the tags say.
    EXPECT_TRUE(result.Logged("main.iet(7): var data=\"1\" name=\"f.quiet\""));
    EXPECT_TRUE(result.Logged("main.iet(10): [jump file=\"\" label=\"silent\"]"));
}

TEST(LogScenario, MirrorLevelFiltersLines)
{
    CollectingWindow window;
    ScenarioResult result = RunWithWindow(ScenarioFolder("debuglog"), window, 1);
    // debugprint without level is level 0.
    std::vector<std::string> expected = {
        "main.iet(5): debugprint 100%s done",
        "main.iet(8): [jump file=\"\" label=\"gone\"] 指定された場所は見つかりません。",
        "main.iet(10): [jump file=\"\" label=\"silent\"] 指定された場所は見つかりません。",
    };
    EXPECT_EQ(result.log, expected);
}

TEST(LogScenario, ShiftJisGameLogsInItsEncodingAndMirrorsUtf8)
{
    TempDir game;
    game.Write("system.ini", "[SYSTEM]\nBOOT=main.iet\n");
    game.Write("main.iet", ConvertEncoding("[debug mode=1 level=1]\n[jump label=ない]\n[exit]\n",
                                           "UTF-8", "CP932"));
    CollectingWindow window;
    ScenarioResult result = RunWithWindow(game.Path(), window, 1);
    std::string message = "main.iet(2): [jump file=\"\" label=\"ない\"] 指定された場所は見つかりません。";
    EXPECT_EQ(result.log, std::vector<std::string>{message});
    // The window line is one encoding throughout: the game's.
    EXPECT_EQ(window.lines, std::vector<std::string>{ConvertEncoding(message, "UTF-8", "CP932")});
}

TEST(LogScenario, ControlCharactersReachNeitherTheWindowNorTheMirror)
{
    // Escapes, a bell, a backspace and (in UTF-8) the one-character CSI U+009B become '?';
    // the characters around them, tab included, stay.
    struct Case {
        const char* charset;
        std::string data;
        std::string window;  // in the game's encoding
        std::string mirror;  // UTF-8
    } cases[] = {
        {"utf-8", "a\x1B[2J\x07\x08\tb\xC2\x9B" "31mあ", "a?[2J??\tb?31mあ", "a?[2J??\tb?31mあ"},
        {"Shift_JIS", "\x82\xA0\x1B]0;title\x07\x82\xA2", "\x82\xA0?]0;title?\x82\xA2", "あ?]0;title?い"},
    };
    for (const Case& c : cases) {
        TempDir game;
        game.Write("system.ini", std::string("[SYSTEM]\nBOOT=main.iet\nCHARSET=") + c.charset + "\n");
        game.Write("main.iet", "[debug mode=1 level=0]\n[debugprint data=\"" + c.data + "\"]\n[exit]\n");
        CollectingWindow window;
        ScenarioResult result = RunWithWindow(game.Path(), window, 0);
        EXPECT_EQ(window.lines, std::vector<std::string>{"main.iet(2): debugprint " + c.window}) << c.charset;
        EXPECT_EQ(result.log, std::vector<std::string>{"main.iet(2): debugprint " + c.mirror}) << c.charset;
    }
}

}  // namespace
}  // namespace velmora::test
