// Rollback and the player's keys through the engine executable: stepping back and forward over
// pages and a choice, a new branch, what stays as it was, the step limit, a fixed point and the
// keys; the quick slot and the screenshot key.
#include "support/TestSupport.h"

#include "GRAPHICS/CSurface.h"
#include "GRAPHICS/PNG/CPng.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <map>
#include <string>
#include <vector>

namespace velmora::test {
namespace {

// A 320 x 240 UTF-8 game with a picture of its own colour for every page and two buttons.
class RollbackGame {
public:
    explicit RollbackGame(const std::string& script, const std::string& system = "")
    {
        m_dir.Write("game/system.ini",
                    "[SYSTEM]\nBOOT=main.iet\nCHARSET=utf-8\n" + system + "[WINDOW]\nWIDTH=320\nHEIGHT=240\n");
        m_dir.Write("game/main.iet", "[&linetag allow=0]\n" + script);
        const uint32_t colours[] = {0xFF800000u, 0xFF008000u, 0xFF000080u, 0xFF808000u, 0xFF008080u,
                                    0xFF800080u, 0xFF404040u, 0xFFC0C0C0u};
        for (int i = 0; i < 8; ++i)
            Picture("c" + std::to_string(i + 1) + ".png", 320, 240, colours[i]);
        Picture("button.png", 160, 80, 0xFFFFFF00u);
        m_dir.Write("game/music.wav", Silence(2));
    }

    // Runs `frames` frames with `input`; `shots` are FRAME:NAME pairs, written in the game's folder.
    std::map<std::string, std::string> Run(int frames, const std::string& input,
                                           const std::vector<std::pair<int, std::string>>& shots = {})
    {
        std::vector<std::string> args{m_dir / "game", "-frames", std::to_string(frames), "-vars", m_dir / "vars.txt",
                                      "-log", "2", "-savedir", m_dir / "save", "-input",
                                      m_dir.Write("input.txt", input)};
        std::string list;
        for (const auto& [frame, name] : shots)
            list += (list.empty() ? "" : ",") + std::to_string(frame) + ":" + (m_dir / name);
        if (!list.empty())
            args.insert(args.end(), {"-shots", list});
        args.insert(args.end(), {"-fixedstep", "-headless"});
        m_process = RunProcess(VELMORA_EXECUTABLE, args, {"XDG_DATA_HOME=" + m_dir.Path()});
        EXPECT_EQ(m_process.exitCode, 0) << m_process.err;
        return ReadVarsFile(m_dir / "vars.txt");
    }
    void Write(const std::string& name, const std::string& text) { m_dir.Write("game/" + name, text); }
    std::string Shot(const std::string& name) const { return ReadFileBytes(m_dir / name); }
    bool Exists(const std::string& name) const { return std::filesystem::exists(m_dir / name); }
    const std::string& Err() const { return m_process.err; }

private:
    // A WAV file of `seconds` of 16-bit mono silence at 22,050 Hz.
    static std::string Silence(int seconds)
    {
        const uint32_t rate = 22050, bytes = rate * 2 * static_cast<uint32_t>(seconds);
        auto u32 = [](uint32_t v) { return std::string{char(v), char(v >> 8), char(v >> 16), char(v >> 24)}; };
        auto u16 = [](uint16_t v) { return std::string{char(v), char(v >> 8)}; };
        return "RIFF" + u32(36 + bytes) + "WAVEfmt " + u32(16) + u16(1) + u16(1) + u32(rate) + u32(rate * 2) + u16(2) +
               u16(16) + "data" + u32(bytes) + std::string(bytes, '\0');
    }
    void Picture(const std::string& name, int width, int height, uint32_t argb)
    {
        CSurface surface;
        EXPECT_FALSE(surface.create(width, height, ISurface::PIXEL_ARGB32));
        surface.fill(argb);
        std::string png;
        EXPECT_FALSE(CPng().saveSimple(surface, png, -1));
        m_dir.Write("game/" + name, png);
    }

    TempDir m_dir;
    ProcessResult m_process;
};

std::string Get(const std::map<std::string, std::string>& vars, const std::string& name)
{
    auto found = vars.find(name);
    return found == vars.end() ? "<unset>" : found->second;
}

// Page N shows picture cN and sets f.page; g.last and s.last say the furthest page reached.
std::string Page(int n)
{
    const std::string number = std::to_string(n);
    return "[rp][lyc id=bg file=c" + number + "][flip][var name=f.page data=" + number + "][var name=g.last data=" +
           number + "][var name=s.last data=" + number + "]page " + number + "@\n";
}

// Five pages, then a choice: the left button leads to branch A, the right one to branch B.
std::string FivePagesAndAChoice(const std::string& head)
{
    std::string script = "[backlog allow=1][setonbacklogin handler=debugprint data=backlog-in]\n" + head;
    for (int n = 1; n <= 5; ++n)
        script += Page(n);
    script +=
        "[rp]choose\n"
        "[lyc id=left file=button][lyprop id=left left=0 top=160][setonclick id=left label=A]\n"
        "[lyc id=right file=button][lyprop id=right left=160 top=160][setonclick id=right label=B]\n"
        "[flip][stop]\n"
        "*A\n[lydel id=left][lydel id=right][lyc id=bg file=c6][flip][var name=f.branch data=A][var name=g.sawA data=1]"
        "[splay file=music][var name=t.x system=get_sound_info name=g.musicA][rp]branch A@\n[stop]\n"
        "*B\n[lydel id=left][lydel id=right][lyc id=bg file=c7][flip][var name=f.branch data=B]"
        "[var name=t.x system=get_sound_info name=f.musicB][rp]branch B@\n[stop]\n";
    return script;
}

// Clicks at frames 2 … 10 show pages 2 to 5 and the choice (frame 11 on); frame 12 takes A.
const char kToBranchA[] = "2 click 5 5\n4 click 5 5\n6 click 5 5\n8 click 5 5\n10 click 5 5\n12 click 40 200\n";

TEST(RollbackExecutable, StepsBackToEarlierFramesForwardAgainAndIntoTheOtherBranch)
{
    RollbackGame game(FivePagesAndAChoice("[rollback allow=1]\n"));
    // Three steps back from branch A: the choice, page 5, page 4. Two forward: page 5, the
    // choice. Then B.
    const std::string input = std::string(kToBranchA) +
                              "15 wheel up\n17 wheel up\n19 wheel up\n"
                              "23 wheel down\n25 key pagedown\n"
                              "29 click 200 200\n";
    auto vars = game.Run(34, input,
                         {{7, "page4.png"}, {11, "choice.png"}, {13, "branchA.png"}, {21, "back3.png"},
                          {27, "forward2.png"}, {31, "branchB.png"}});
    EXPECT_TRUE(game.Shot("back3.png") == game.Shot("page4.png")) << "three steps back is page 4 as it was drawn";
    EXPECT_TRUE(game.Shot("forward2.png") == game.Shot("choice.png")) << "two steps on is the choice again";
    EXPECT_FALSE(game.Shot("branchB.png") == game.Shot("branchA.png"));
    EXPECT_EQ(Get(vars, "f.branch"), "B");
    EXPECT_EQ(Get(vars, "f.page"), "5");
    // g. and s. variables are not rolled back; the backlog was never opened.
    EXPECT_EQ(Get(vars, "g.sawA"), "1");
    EXPECT_EQ(Get(vars, "g.last"), "5");
    EXPECT_EQ(Get(vars, "s.last"), "5");
    // Branch A's music stopped with the steps back: branch B plays none.
    EXPECT_EQ(Get(vars, "g.musicA.playing"), "2");
    EXPECT_EQ(Get(vars, "f.musicB.playing"), "0");
    EXPECT_EQ(game.Err().find("backlog-in"), std::string::npos) << game.Err();
}

TEST(RollbackExecutable, TheNewBranchDropsTheSnapshotsAheadAndTheWheelThenAdvances)
{
    RollbackGame game(FivePagesAndAChoice("[rollback allow=1]\n"));
    // Back to the choice, B instead; wheel down has nothing ahead, so it advances branch B's
    // click wait (to its stop) instead of re-entering branch A.
    auto vars = game.Run(24, std::string(kToBranchA) + "15 wheel up\n17 click 200 200\n19 wheel down\n");
    EXPECT_EQ(Get(vars, "f.branch"), "B");
    EXPECT_EQ(Get(vars, "g.sawA"), "1");
}

// A line too long for its page waits in its middle: the step back to that wait shows the part the
// page held, as it was drawn.
TEST(RollbackExecutable, AStepBackToTheMiddleOfALineShowsItsFirstPage)
{
    RollbackGame game("[rollback allow=1][chgmsg id=m][font width=96 height=70]\n"
                      "あいうえかきくけさしすせ@\n[stop]\n");
    game.Run(16, "4 click 5 5\n8 wheel up\n", {{3, "first.png"}, {6, "rest.png"}, {12, "back.png"}});
    EXPECT_TRUE(game.Shot("back.png") == game.Shot("first.png")) << "the step back is the line's first page";
    EXPECT_FALSE(game.Shot("rest.png") == game.Shot("first.png"));
}

TEST(RollbackExecutable, TheTagsSettingsAndTheKeysThatStayWithTheBacklog)
{
    struct Case {
        const char* what;
        std::string head;     // before page 1
        std::string between;  // between pages 2 and 3
        const char* input;    // after the clicks that reach page 5 (frame 9 on)
        const char* page;     // f.page at the end
        bool backlog;         // the backlog opened
    };
    const Case cases[] = {
        {"four steps back", "[rollback allow=1]", "", "11 wheel up\n13 key pageup\n15 wheel up\n17 wheel up\n", "1",
         false},
        {"past the first wait there is nothing", "[rollback allow=1]", "", "11 wheel up\n13 wheel up\n15 wheel up\n"
         "17 wheel up\n19 wheel up\n21 wheel up\n", "1", false},
        {"a step limit of two", "[rollback allow=1 steps=2]", "", "11 wheel up\n13 wheel up\n15 wheel up\n", "3", false},
        {"a fixed point", "[rollback allow=1]", "[rollback fix=1]", "11 wheel up\n13 wheel up\n15 wheel up\n", "3",
         false},
        {"turned off again", "[rollback allow=1]", "[rollback allow=0]", "11 wheel up\n", "5", true},
        {"without the tag the wheel opens the backlog", "", "", "11 wheel up\n", "5", true},
        {"Up still opens the backlog", "[rollback allow=1]", "", "11 key up\n", "5", true},
        {"the pad's left shoulder", "[rollback allow=1]", "", "11 pad lshoulder\n13 pad lshoulder\n", "3", false},
        {"the player's own key", "[rollback allow=1][var name=s.pref.key.rollback data=b]", "",
         "11 key b\n13 wheel up\n", "4", true},
    };
    for (const Case& c : cases) {
        std::string script = "[backlog allow=1][setonbacklogin handler=debugprint data=backlog-in]\n" + c.head + "\n";
        for (int n = 1; n <= 5; ++n)
            script += (n == 3 ? c.between : "") + Page(n);
        RollbackGame game(script);
        auto vars = game.Run(24, std::string("2 click 5 5\n4 click 5 5\n6 click 5 5\n8 click 5 5\n") + c.input);
        EXPECT_EQ(Get(vars, "f.page"), c.page) << c.what;
        EXPECT_EQ(game.Err().find("backlog-in") != std::string::npos, c.backlog) << c.what << "\n" << game.Err();
        EXPECT_EQ(Get(vars, "g.last"), "5") << c.what;
    }
}

// The rclick script's waits are a menu, not steps: back from it, one step is the page before.
TEST(RollbackExecutable, TheRightClickMenuIsNoStep)
{
    std::string script = "[rollback allow=1][rclick allow=1]\n";
    for (int n = 1; n <= 3; ++n)
        script += Page(n);
    RollbackGame game(script);
    game.Write("rclick.iet", "[&linetag allow=0][var name=f.menu data=1]menu@\n[return]\n*leave\n[return]\n");
    auto vars = game.Run(16, "2 click 5 5\n4 click 5 5\n6 rclick 5 5\n8 click 5 5\n11 wheel up\n");
    EXPECT_EQ(Get(vars, "f.page"), "2");
}

// With PLAYER_KEYS on, F6 writes the quick slot, F9 in a later run brings its scene back
// through a 500 ms cross-fade from the picture shown before (about 30 frames), and F12 writes
// the frame's picture as the next numbered screenshot. Without it those keys do nothing.
TEST(RollbackExecutable, TheQuickSlotAndTheScreenshotKey)
{
    std::string script;
    for (int n = 1; n <= 3; ++n)
        script += Page(n);
    script += "[var name=f.after data=1][stop]\n";
    for (const bool on : {true, false}) {
        RollbackGame game(script, on ? "PLAYER_KEYS=1\n" : "");
        auto first = game.Run(10, "2 click 5 5\n4 click 5 5\n6 key f6\n", {{7, "saved.png"}});
        EXPECT_EQ(game.Exists("save/quicksave.dat"), on);
        auto second = game.Run(45, "3 key f9\n9 key f12\n10 key f12\n",
                               {{2, "before.png"}, {18, "fading.png"}, {40, "loaded.png"}, {9, "nine.png"}});
        if (!on) {
            EXPECT_EQ(Get(second, "f.page"), "1");
            EXPECT_FALSE(game.Exists("save/screenshots/screenshot-0001.png"));
            continue;
        }
        EXPECT_EQ(Get(second, "f.page"), "3");
        EXPECT_EQ(second.count("f.after"), 0u) << "after the fade the restored click wait still waits";
        EXPECT_TRUE(game.Shot("before.png") != game.Shot("saved.png"));
        EXPECT_TRUE(game.Shot("fading.png") != game.Shot("saved.png")) << "mid-fade the old picture still shows";
        EXPECT_TRUE(game.Shot("fading.png") != game.Shot("before.png")) << "mid-fade the saved scene shows through";
        EXPECT_TRUE(game.Shot("loaded.png") == game.Shot("saved.png")) << "the quick load shows the saved scene";
        EXPECT_TRUE(game.Shot("save/screenshots/screenshot-0001.png") == game.Shot("nine.png"));
        EXPECT_TRUE(game.Exists("save/screenshots/screenshot-0002.png")) << "a second screenshot is numbered on";
    }
}

}  // namespace
}  // namespace velmora::test
