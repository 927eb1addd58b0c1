// The play modes through the engine executable: automode's timing, what stops it, the rclick
// script, hiding, control and command skip (which a handler's own blocks do not end), and stop
// with an automode-out handler; keys and player actions bound by setonpush.
#include "support/TestSupport.h"

#include "GRAPHICS/CSurface.h"
#include "GRAPHICS/PNG/CPng.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <map>
#include <string>
#include <vector>

namespace velmora::test {
namespace {

// A 320 x 240 UTF-8 game in its own folder, with a save folder that outlives single runs.
class ModeGame {
public:
    ModeGame()
    {
        m_dir.Write("game/system.ini", "[SYSTEM]\nBOOT=main.iet\nCHARSET=utf-8\n[WINDOW]\nWIDTH=320\nHEIGHT=240\n");
        // A red bar for the layers that hiding fades.
        CSurface bar;
        EXPECT_FALSE(bar.create(320, 40, ISurface::PIXEL_ARGB32));
        bar.fill(0xFFFF0000u);
        std::string png;
        EXPECT_FALSE(CPng().saveSimple(bar, png, -1));
        m_dir.Write("game/red.png", png);
    }
    ModeGame& Script(const std::string& name, const std::string& text)
    {
        m_dir.Write("game/" + name, "[&linetag allow=0]\n" + text);
        return *this;
    }
    // The system file as scripts name it for file_crc.
    std::string SystemFile() const { return m_dir / "save/system.dat"; }
    std::string Path(const std::string& name) const { return m_dir / name; }

    // Runs `frames` frames; returns the variables at exit.
    std::map<std::string, std::string> Run(int frames, const std::string& input, ProcessResult* process = nullptr,
                                           const std::vector<std::string>& extra = {}) const
    {
        std::vector<std::string> args{m_dir / "game", "-frames", std::to_string(frames), "-vars", m_dir / "vars.txt",
                                      "-log", "2", "-savedir", m_dir / "save", "-input",
                                      m_dir.Write("input.txt", input)};
        args.insert(args.end(), extra.begin(), extra.end());
        args.insert(args.end(), {"-fixedstep", "-headless"});
        ProcessResult result = RunProcess(VELMORA_EXECUTABLE, args, {"XDG_DATA_HOME=" + m_dir.Path()});
        EXPECT_EQ(result.exitCode, 0) << result.err;
        if (process)
            *process = result;
        return ReadVarsFile(m_dir / "vars.txt");
    }

private:
    TempDir m_dir;
};

std::string Get(const std::map<std::string, std::string>& vars, const std::string& name)
{
    auto found = vars.find(name);
    return found == vars.end() ? "<unset>" : found->second;
}

// The fixed-step clock: frame n runs at 1000 + n × 17066 / 1024 milliseconds.
uint32_t FrameTime(int frame) { return 1000u + static_cast<uint32_t>(frame) * 17066u / 1024u; }

// The first frame whose time is past `frame`'s time plus `ms`: when a wait begun in `frame` ends.
int FrameAfter(int frame, uint32_t ms)
{
    int f = frame;
    while (!(FrameTime(f) > FrameTime(frame) + ms))
        ++f;
    return f;
}

TEST(PlayModeExecutable, AutomodeAdvancesEachPageAtThePredictedFrame)
{
    ModeGame game;
    game.Script("main.iet", "[var name=s.automodewait data=300]\n[automode allow=1]\n[exec command=automode]\n"
                  "A@\n[var name=f.p1 data=1]\nB@\n[var name=f.p2 data=1]\nC@\n[stop]\n");
    // exec ends frame 0. A is printed in frame 1 and has appeared by the next frame's update
    // pass, when the wait for automode begins; B likewise one frame after A advanced.
    const int first = FrameAfter(2, 300);
    const int second = FrameAfter(first + 1, 300);
    struct Case {
        int frames;
        const char* p1;
        const char* p2;
    } cases[] = {{first, "<unset>", "<unset>"}, {first + 1, "1", "<unset>"}, {second, "1", "<unset>"},
                 {second + 1, "1", "1"}};
    for (const Case& c : cases) {
        auto vars = game.Run(c.frames, "");
        EXPECT_EQ(Get(vars, "f.p1"), c.p1) << c.frames;
        EXPECT_EQ(Get(vars, "f.p2"), c.p2) << c.frames;
    }
}

TEST(PlayModeExecutable, TheAutomodeIndicatorShowsWhileAutomodeIsOn)
{
    // The handlers see the indicator as switching the mode left it.
    ModeGame game;
    game.Script("main.iet", "[lyc id=auto file=red]\n[lyprop id=auto visible=0]\n[flip]\n"
                            "[automode allow=1 layer=auto]\n"
                            "[setonautomodein handler=var name=f.on system=get_layer_info]\n"
                            "[setonautomodeout handler=var name=f.off system=get_layer_info]\n"
                            "[var name=s.automodewait data=100000]\nA@\n[stop]\n");
    auto vars = game.Run(12, "3 key a\n8 click 10 10\n");
    EXPECT_EQ(Get(vars, "f.on.0.visible"), "1");
    EXPECT_EQ(Get(vars, "f.off.0.visible"), "0");
}

TEST(PlayModeExecutable, AClickStopsAutomodeOrAdvancesWithStopByClickOff)
{
    struct Case {
        const char* stopByClick;
        const char* advanced;
        const char* automode;
    } cases[] = {{"1", "<unset>", "0"}, {"0", "1", "1"}};
    for (const Case& c : cases) {
        ModeGame game;
        game.Script("main.iet", std::string("[var name=s.automodewait data=100000]\n[automode allow=1 stopbyclick=") +
                                    c.stopByClick + "]\n[exec command=automode]\nA@\n[var name=f.next data=1]\nB@\n[stop]\n");
        auto vars = game.Run(12, "5 click 10 10\n");
        EXPECT_EQ(Get(vars, "f.next"), c.advanced) << c.stopByClick;
        EXPECT_EQ(Get(vars, "s.status.automode"), c.automode) << c.stopByClick;
    }
}

TEST(PlayModeExecutable, RightClicksCallTheRclickScriptThenLeaveItAndItsChangesAreWritten)
{
    ModeGame game;
    const std::string crc = " system=file_crc file=" + game.SystemFile() + "]\n";
    game.Script("main.iet", "[rclick allow=1]\nA@\n[var name=f.crc2" + crc + "[var name=f.next data=1]\n[stop]\n")
        .Script("rclick.iet", "[var name=f.menu data=1]\n[stop]\n*leave\n[var name=f.crc1" + crc +
                                  "[var name=s.menu data=1]\n[var name=f.left data=1]\n[return]\n");
    // First, while the save folder is fresh: s.menu is new to the system file.
    auto next = game.Run(14, "3 rclick 10 10\n8 rclick 10 10\n12 click 10 10\n");
    EXPECT_EQ(Get(next, "f.next"), "1");
    // The change after the menu's last wait was written when the rclick script returned.
    EXPECT_NE(Get(next, "f.crc1"), "");
    EXPECT_NE(Get(next, "f.crc1"), Get(next, "f.crc2"));

    auto inside = game.Run(6, "3 rclick 10 10\n");
    EXPECT_EQ(Get(inside, "f.menu"), "1");
    EXPECT_EQ(Get(inside, "f.left"), "<unset>");
    auto left = game.Run(12, "3 rclick 10 10\n8 rclick 10 10\n");
    EXPECT_EQ(Get(left, "f.left"), "1");
    EXPECT_EQ(Get(left, "f.next"), "<unset>") << "back in the click wait";
}

TEST(PlayModeExecutable, SpaceFadesTheHideListOutAndTheShowingClickDoesNotAdvance)
{
    // The hide-out handler sees the layers as hiding left them; B, bound later, as showing did.
    ModeGame game;
    game.Script("main.iet", "[lyc id=bar file=red]\n[flip]\n[hide allow=1 window=bar]\n"
                            "[setonhidein handler=debugprint data=hide-in]\n"
                            "[setonhideout handler=var name=f.hidden system=get_layer_info]\n"
                            "[setonpush key=66 handler=var name=f.shown system=get_layer_info]\n"
                            "A@\n[var name=f.next data=1]\n[stop]\n");
    ProcessResult process;
    auto vars = game.Run(160, "5 key space\n75 click 10 10\n150 key b\n", &process);
    EXPECT_EQ(Get(vars, "f.next"), "<unset>") << "the showing click does not advance";
    EXPECT_NE(process.err.find("hide-in\n"), std::string::npos);
    EXPECT_EQ(Get(vars, "f.hidden.0.id"), "bar");
    EXPECT_EQ(Get(vars, "f.hidden.0.alpha"), "0");
    EXPECT_EQ(Get(vars, "f.hidden.0.visible"), "1");
    EXPECT_EQ(Get(vars, "f.shown.0.alpha"), "255");
}

TEST(PlayModeExecutable, CtrlSkipsManyPagesInOneFrameWithoutWritingSaveFiles)
{
    ModeGame game;
    const std::string crc = " system=file_crc file=" + game.SystemFile() + "]\n";
    std::string script = "Start@\n[var name=f.crc1" + crc;
    for (int i = 0; i < 50; ++i)
        script += "Page" + std::to_string(i) + "@\n[var name=s.page data=" + std::to_string(i) + "]\n";
    game.Script("main.iet", script + "[var name=f.crc2" + crc + "[var name=f.end data=1]\n[stop]\n");
    auto before = game.Run(3, "3 down ctrl\n");
    EXPECT_EQ(Get(before, "f.end"), "<unset>");
    auto after = game.Run(4, "3 down ctrl\n");
    EXPECT_EQ(Get(after, "f.end"), "1") << "every page in frame 3";
    EXPECT_EQ(Get(after, "s.page"), "49");
    EXPECT_NE(Get(after, "f.crc1"), "");
    EXPECT_EQ(Get(after, "f.crc1"), Get(after, "f.crc2")) << "no system file written while skipping";
}

TEST(PlayModeExecutable, ShiftSkipsWhatAnEarlierRunReadAndStopsAtTheFirstUnreadText)
{
    ModeGame game;
    game.Script("main.iet", "A@\n[var name=f.a data=1]\nB@\n[var name=f.b data=1]\nC@\n[var name=f.c data=1]\nD@\n");
    // The first run reads A and B (closing keeps the read table in the global file).
    auto first = game.Run(8, "3 click 10 10\n");
    EXPECT_EQ(Get(first, "f.a"), "1");
    EXPECT_EQ(Get(first, "f.pasta"), "<unset>");
    struct Case {
        const char* input;
        const char* b;
    } cases[] = {{"3 key shift\n", "1"}, {"", "<unset>"}};
    for (const Case& c : cases) {
        auto second = game.Run(12, c.input);
        EXPECT_EQ(Get(second, "f.b"), c.b) << c.input;
        EXPECT_EQ(Get(second, "f.c"), "<unset>") << c.input << ": C was never read, the skip stops there";
        EXPECT_EQ(Get(second, "s.status.commandskip"), "0") << c.input;
    }
}

TEST(PlayModeExecutable, AHandlersOwnUnreadBlocksDoNotEndTheCommandSkipItTurnedOn)
{
    // A Skip button, and a command-skip-in handler, whose calls (and the call the button's
    // handler makes) are unread: skipping still goes on through the read story (B) and stops
    // at its first unread text (C).
    struct Case {
        const char* name;
        const char* handlers;
        const char* input;
    } cases[] = {
        {"a layer's click handler", "", "3 click 10 10\n"},
        {"a system event's handler", "[setoncommandskipin label=skipin call=1]\n", "3 key shift\n"},
        {"both", "[setoncommandskipin label=skipin call=1]\n", "3 click 10 10\n"},
    };
    for (const Case& c : cases) {
        ModeGame game;
        game.Script("main.iet", std::string("[lyc id=skip file=red]\n[flip]\n") +
                                    "[setonclick id=skip label=button call=1]\n" + c.handlers +
                                    "A@\n[var name=f.pasta data=1]\nB@\n[var name=f.pastb data=1]\nC@\n[stop]\n"
                                    "*button\n[exec command=skip]\n[call label=sub]\n[var name=f.button data=1]\n[return]\n"
                                    "*sub\n[var name=f.sub data=1]\n[return]\n"
                                    "*skipin\n[var name=f.skipin data=1]\n[return]\n");
        // The first run reads A and B with a click below the button.
        auto first = game.Run(8, "3 click 10 200\n");
        ASSERT_EQ(Get(first, "f.pasta"), "1") << c.name;
        ASSERT_EQ(Get(first, "f.pastb"), "<unset>") << c.name;
        auto second = game.Run(12, c.input);
        EXPECT_EQ(Get(second, "f.pastb"), "1") << c.name << ": B was skipped with one press";
        EXPECT_EQ(Get(second, "s.status.commandskip"), "0") << c.name << ": C was never read";
        const bool button = std::string(c.input).find("click") != std::string::npos;
        EXPECT_EQ(Get(second, "f.sub"), button ? "1" : "<unset>") << c.name;
        EXPECT_EQ(Get(second, "f.button"), button ? "1" : "<unset>") << c.name;
        EXPECT_EQ(Get(second, "f.skipin"), *c.handlers ? "1" : "<unset>") << c.name;
    }
}

// The player's skip mode s.pref.skipmode: 1 skips text never read too, up to the stop; 0 stops
// at the first unread text as command skip does.
TEST(PlayModeExecutable, TheSkipModeOfEverythingGoesPastUnreadText)
{
    struct Case {
        const char* mode;
        const char* b;
        const char* c;
    } cases[] = {{"1", "1", "1"}, {"0", "<unset>", "<unset>"}};
    for (const Case& c : cases) {
        ModeGame game;
        game.Script("main.iet", std::string("[var name=s.pref.skipmode data=") + c.mode +
                                    "]\nA@\n[var name=f.a data=1]\nB@\n[var name=f.b data=1]\nC@\n"
                                    "[var name=f.c data=1]\n[stop]\n");
        auto vars = game.Run(12, "3 key shift\n");
        EXPECT_EQ(Get(vars, "f.b"), c.b) << c.mode;
        EXPECT_EQ(Get(vars, "f.c"), c.c) << c.mode;
    }
}

// A screen closed by the player's right click: `action=rclick` follows the keys the player has
// for it when one is pressed (after the binding was made), the right button always among them;
// `key=27` stays Escape alone, and a pad B then opens the rclick script as before.
TEST(PlayModeExecutable, AnActionBindingClosesWithTheKeysThePlayerHasForTheAction)
{
    struct Case {
        const char* bind;
        const char* remap;  // s.pref.key.rclick set after the binding; nullptr leaves it unset
        const char* input;
        const char* closed;
        const char* menu;  // the rclick script opened
    } cases[] = {
        {"action=rclick", nullptr, "rclick 10 10", "1", "<unset>"},
        {"action=rclick", nullptr, "key escape", "1", "<unset>"},
        {"action=rclick", nullptr, "pad b", "1", "<unset>"},
        {"action=rclick", nullptr, "pad start", "1", "<unset>"},
        {"action=rclick", nullptr, "key backspace", "<unset>", "<unset>"},
        {"action=rclick", "backspace", "key backspace", "1", "<unset>"},
        {"action=rclick", "backspace", "key escape", "<unset>", "<unset>"},
        {"action=rclick", "backspace", "rclick 10 10", "1", "<unset>"},
        {"action=rclick", "", "pad b", "<unset>", "<unset>"},
        {"key=27", nullptr, "key escape", "1", "<unset>"},
        {"key=27", nullptr, "pad b", "<unset>", "1"},
        {"key=27", "backspace", "key escape", "1", "<unset>"},
        {"key=27", "backspace", "key backspace", "<unset>", "1"},
        {"action=hide", "f", "key f", "1", "<unset>"},
    };
    for (const Case& c : cases) {
        const std::string what = std::string(c.bind) + " " + (c.remap ? c.remap : "-") + " " + c.input;
        ModeGame game;
        game.Script("rclick.iet", "[var name=f.menu data=1]\n[stop]\n");
        game.Script("main.iet", std::string("[rclick allow=1][hide allow=1]\n[lyc id=menu file=red]\n[flip]\n") +
                                    "[setonpush " + c.bind + " label=close]\n[wait time=50]\n" +
                                    (c.remap ? std::string("[var name=s.pref.key.rclick data=\"") + c.remap +
                                                   "\"][var name=s.pref.key.hide data=\"" + c.remap + "\"]\n"
                                             : std::string()) +
                                    "[stop]\n*close\n[lydel id=menu]\n[flip]\n[delonpush " + c.bind +
                                    "]\n[var name=f.closed data=1]\n[stop]\n");
        ProcessResult process;
        auto vars = game.Run(14, std::string("8 ") + c.input + "\n", &process);
        EXPECT_EQ(Get(vars, "f.closed"), c.closed) << what;
        EXPECT_EQ(Get(vars, "f.menu"), c.menu) << what;
        EXPECT_EQ(process.err, "") << what;
    }
}

// An action no player has binds nothing, says so, and leaves Escape to the rclick script; the
// delonpush of a bound action lets its keys mean what they did.
TEST(PlayModeExecutable, AnUnknownActionBindsNothingAndDelonpushUnbindsAnAction)
{
    struct Case {
        const char* script;
        const char* closed;
        const char* menu;
        const char* log;
    } cases[] = {
        {"[setonpush action=close label=close]\n", "<unset>", "1", "action=\"close\" is not a player action"},
        {"[setonpush action=RClick label=close]\n", "<unset>", "1", "action=\"RClick\" is not a player action"},
        {"[setonpush action=rclick label=close]\n[delonpush action=rclick]\n", "<unset>", "1", ""},
        {"[setonpush action=rclick key=13 label=close]\n[delonpush key=13]\n", "1", "<unset>", ""},
    };
    for (const Case& c : cases) {
        ModeGame game;
        game.Script("rclick.iet", "[var name=f.menu data=1]\n[stop]\n");
        game.Script("main.iet", std::string("[rclick allow=1]\n") + c.script +
                                    "[stop]\n*close\n[var name=f.closed data=1]\n[stop]\n");
        ProcessResult process;
        auto vars = game.Run(10, "5 key escape\n", &process);
        EXPECT_EQ(Get(vars, "f.closed"), c.closed) << c.script;
        EXPECT_EQ(Get(vars, "f.menu"), c.menu) << c.script;
        if (*c.log)
            EXPECT_NE(process.err.find(c.log), std::string::npos) << process.err;
        else
            EXPECT_EQ(process.err, "") << c.script;
    }
}

TEST(PlayModeExecutable, StopWithACallingAutomodeOutHandlerEndsInTheStop)
{
    ModeGame game;
    game.Script("main.iet", "[automode allow=1]\n[setonautomodeout label=out call=1]\nA@\n[exec command=automode]\n"
                            "[stop]\n[var name=f.after data=1]\n*out\n[var name=f.out data=1]\n[return]\n");
    auto vars = game.Run(30, "2 key enter\n10 click 10 10\n");
    EXPECT_EQ(Get(vars, "f.out"), "1");
    EXPECT_EQ(Get(vars, "f.after"), "<unset>") << "the handler returned into the stop";
    EXPECT_EQ(Get(vars, "s.status.automode"), "0");
}

}  // namespace
}  // namespace velmora::test
