// The accessibility menu through the engine executable: Shift+A, the pad and the mouse on it,
// the game standing still behind it, what self-voicing says, the settings kept for the next
// run, and its picture on both back ends.
#include "GRAPHICS/CSurface.h"
#include "GRAPHICS/PNG/CPng.h"
#include "gl/PictureCompare.h"
#include "support/TestSupport.h"

#include <gtest/gtest.h>

#include <initializer_list>
#include <iostream>
#include <map>
#include <sstream>
#include <string>
#include <vector>

namespace velmora::test {
namespace {

// Two pages: f.after is set once the first one's click wait is passed.
const char kTwoPages[] = "[&linetag allow=0][rp]Page one.@[var name=f.after data=1]\n[rp]Page two.@\n[stop]\n";

struct MenuRun {
    std::map<std::string, std::string> vars;
    std::vector<std::string> spoken;
    ProcessResult process;
};

MenuRun RunGame(const TempDir& dir, const std::string& script, const std::string& input, int frames,
                const std::string& shots = "", const std::string& renderer = "software",
                const std::string& locale = "C")
{
    dir.Write("game/system.ini", "[SYSTEM]\nBOOT=main.iet\nCHARSET=utf-8\n[WINDOW]\nWIDTH=320\nHEIGHT=240\n");
    dir.Write("game/main.iet", script);
    std::vector<std::string> args{dir / "game", "-frames", std::to_string(frames), "-vars", dir / "vars.txt",
                                  "-log", "3", "-savedir", dir / "save", "-input", dir.Write("input.txt", input),
                                  "-tts", dir / "tts.txt", "-renderer", renderer};
    if (!shots.empty())
        args.insert(args.end(), {"-shots", shots});
    args.insert(args.end(), {"-fixedstep", "-headless"});
    MenuRun run;
    run.process = RunProcess(VELMORA_EXECUTABLE, args, {"XDG_DATA_HOME=" + dir.Path(), "LC_ALL=" + locale});
    EXPECT_EQ(run.process.exitCode, 0) << run.process.err;
    run.vars = ReadVarsFile(dir / "vars.txt");
    std::istringstream text(ReadFileBytes(dir / "tts.txt"));
    for (std::string line; std::getline(text, line);)
        run.spoken.push_back(line);
    return run;
}

std::string Get(const std::map<std::string, std::string>& vars, const std::string& name)
{
    auto found = vars.find(name);
    return found == vars.end() ? "<unset>" : found->second;
}

const char kShiftA[] = "2 down shift\n2 key a\n3 up shift\n";

// Input events two frames apart from frame `from` on: "5 key down\n7 key enter\n".
std::string Steps(int from, std::initializer_list<const char*> events)
{
    std::string input;
    for (const char* event : events) {
        input += std::to_string(from) + " " + event + "\n";
        from += 2;
    }
    return input;
}

// The rows, top to bottom: self-voicing, reading speed, reading volume, captions, text font,
// text size, high contrast, Close. The game waits at its first page throughout, unless said: no
// key or click of the menu's reaches it.
TEST(AccessMenuExecutable, KeysPadAndMouseChangeTheSettings)
{
    struct Case {
        const char* name;
        std::string input;
        std::map<std::string, std::string> expected;
        const char* script = kTwoPages;
    };
    const Case cases[] = {
        {"keyboard: Down, Enter, Left and Right; Escape closes, then a click goes on in the game",
         kShiftA + Steps(5, {"key down", "key down", "key down", "key enter", "key down", "key down", "key right",
                             "key right", "key left", "key escape", "click 5 5"}),
         {{"s.pref.captions", "1"}, {"s.pref.text.scale", "125"}, {"s.pref.selfvoicing", "0"},
          {"f.after", "1"}, {"s.status.commandskip", "0"}}},
        {"Up from the first row is Close; Enter there closes, and the next Enter is the game's again",
         kShiftA + Steps(5, {"key up", "key enter", "key up", "key enter"}),
         {{"s.pref.text.contrast", "0"}, {"s.pref.selfvoicing", "0"}, {"f.after", "1"}}},
        {"reading speed and volume step both ways from their defaults, wrapping round",
         kShiftA + Steps(5, {"key down", "key left", "key left", "key down", "key right", "key left", "key left",
                             "key escape"}),
         {{"s.pref.speech.rate", "-50"}, {"s.pref.speech.volume", "75"}}},
        {"pad: Back opens, the D-pad and A change, B closes",
         Steps(2, {"pad back", "pad down", "pad down", "pad down", "pad a", "pad up", "pad up", "pad up",
                   "pad right", "pad down", "pad down", "pad down", "pad down", "pad a", "pad a", "pad b"}),
         {{"s.pref.captions", "1"}, {"s.pref.selfvoicing", "1"}, {"s.pref.text.font", "opendyslexic"},
          {"f.after", "<unset>"}}},
        {"mouse: a click on the fifth row (text font) steps it; the right button closes",
         kShiftA + Steps(5, {"move 160 140", "click 160 140", "rclick 5 5"}),
         {{"s.pref.text.font", "dejavu"}, {"f.after", "<unset>"}}},
        {"rebound to F: Shift+F opens, F closes, Shift+A no longer opens",
         "2 down shift\n2 key f\n3 up shift\n" + Steps(5, {"key down", "key down", "key down", "key enter", "key f"}) +
             "20 down shift\n20 key a\n21 up shift\n" + Steps(23, {"key down", "key enter"}),
         {{"s.pref.captions", "1"}, {"s.pref.selfvoicing", "0"}},
         "[&linetag allow=0][var name=s.pref.key.accessmenu data=f][rp]Page one.@[var name=f.after data=1]\n[stop]\n"},
        {"a text field keeps its keys",
         kShiftA + Steps(5, {"key down", "key down", "key down", "key enter"}),
         {{"s.pref.captions", "0"}},
         "[&linetag allow=0][ime varname=f.name type=field left=10 top=10 width=200 height=30][stop]\n"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        TempDir dir;
        const MenuRun run = RunGame(dir, c.script, c.input, 40);
        for (const auto& [name, value] : c.expected) {
            // An off switch may be unset or 0.
            const std::string got = Get(run.vars, name);
            EXPECT_EQ(got == "<unset>" && name.rfind("s.pref.", 0) == 0 ? "0" : got, value) << name;
        }
    }
}

// A timed wait does not run out behind the menu: 500 ms of it pass before the menu opens for a
// second (frames 2 to 62), so it ends some 90 frames in, not at frame 30.
TEST(AccessMenuExecutable, TheGameStandsStillWhileTheMenuIsOpen)
{
    struct Case {
        int frames;
        const char* after;
    } cases[] = {{70, "<unset>"}, {100, "1"}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.frames);
        TempDir dir;
        const MenuRun run = RunGame(dir, "[wait time=500][var name=f.after data=1][stop]\n",
                                    std::string(kShiftA) + "62 key escape\n", c.frames);
        EXPECT_EQ(Get(run.vars, "f.after"), c.after);
    }
}

// With self-voicing on, opening says the title and the row, then each row moved to and each
// change; a faster reading speed reaches the speech service before the row is said at it. The
// menu speaks the desktop's language.
TEST(AccessMenuExecutable, SelfVoicingSaysEachFocusedRow)
{
    struct Case {
        const char* locale;
        std::vector<std::string> spoken;
    } cases[] = {
        {"C",
         {"Page one.", "Accessibility. Self-voicing: On", "Reading speed: Normal",
          "[settings] rate=25 volume=100 voice=", "Reading speed: +25"}},
        {"ja_JP.UTF-8",
         {"Page one.", "アクセシビリティ。読み上げ: オン", "読み上げの速さ: 標準", "[settings] rate=25 volume=100 voice=",
          "読み上げの速さ: +25"}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.locale);
        TempDir dir;
        const MenuRun run = RunGame(dir, kTwoPages,
                                    "1 key v\n4 down shift\n4 key a\n5 up shift\n7 key down\n9 key right\n11 key escape\n",
                                    20, "", "software", c.locale);
        EXPECT_EQ(run.spoken, c.spoken);
    }
}

// Self-voicing switched in the menu: off, it cuts what is being said at once, while the menu is
// still open (the cut comes before the menu says it is on again); on, the menu says so and the
// page waiting behind it is said once the menu closes.
TEST(AccessMenuExecutable, SelfVoicingSwitchedInTheMenu)
{
    struct Case {
        const char* name;
        std::string input;
        std::vector<std::string> spoken;
    } cases[] = {
        {"turned off while the menu speaks, then on again",
         "1 key v\n4 down shift\n4 key a\n5 up shift\n7 key right\n9 key right\n11 key escape\n",
         {"Page one.", "Accessibility. Self-voicing: On", "[cancel]", "Self-voicing: On"}},
        {"turned on", std::string(kShiftA) + "5 key right\n7 key escape\n", {"Self-voicing: On", "Page one."}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        TempDir dir;
        const MenuRun run = RunGame(dir, kTwoPages, c.input, 20);
        EXPECT_EQ(run.spoken, c.spoken);
    }
}

// The settings are player settings: a second run of the game (no input) starts with them.
TEST(AccessMenuExecutable, TheSettingsLastToTheNextRun)
{
    TempDir dir;
    RunGame(dir, kTwoPages,
            kShiftA + Steps(5, {"key down", "key down", "key down", "key enter", "key down", "key down", "key right",
                                "key down", "key enter", "key escape"}),
            30);
    const MenuRun second = RunGame(dir, kTwoPages, "", 4);
    EXPECT_EQ(Get(second.vars, "s.pref.captions"), "1");
    EXPECT_EQ(Get(second.vars, "s.pref.text.scale"), "125");
    EXPECT_EQ(Get(second.vars, "s.pref.text.contrast"), "1");
}

// The menu over a white game: the game dimmed around a dark box whose focused row is blue; once
// closed, the game's picture again. Both back ends draw the same menu.
TEST(AccessMenuExecutable, TheMenuIsDrawnOverTheGameOnBothBackEnds)
{
    CSurface software, opengl;
    for (const char* renderer : {"software", "opengl"}) {
        SCOPED_TRACE(renderer);
        TempDir dir;
        CSurface white;
        ASSERT_FALSE(white.create(320, 240, ISurface::PIXEL_ARGB32));
        white.fill(0xFFFFFFFFu);
        std::string png;
        ASSERT_FALSE(CPng().saveSimple(white, png, -1));
        dir.Write("game/white.png", png);
        const MenuRun run = RunGame(dir, "[lyc id=bg file=white][flip][stop]\n",
                                    std::string(kShiftA) + "5 key down\n12 key escape\n", 16,
                                    "8:" + dir / "open.png,14:" + dir / "closed.png", renderer);
        if (std::string(renderer) == "opengl" && run.process.err.find("renderer: software") != std::string::npos) {
            std::cout << "OpenGL did not start here; only the software back end was checked\n";
            break;
        }
        CSurface& open = std::string(renderer) == "software" ? software : opengl;
        ASSERT_TRUE(LoadPng(dir / "open.png", open));
        const uint8_t* corner = open.getRow(2) + 4 * 2;
        EXPECT_NEAR(corner[1], 128, 8) << "the game dimmed";
        const uint8_t* box = open.getRow(25) + 4 * 200;  // in the box, right of its title
        EXPECT_LT(box[1], 60) << "the box is dark";
        int blue = 0;
        for (int32_t y = 0; y < 240; ++y) {
            for (int32_t x = 0; x < 320; ++x) {
                const uint8_t* p = open.getRow(y) + 4 * x;  // B, G, R
                blue += p[0] > 140 && p[2] < 90 ? 1 : 0;
            }
        }
        EXPECT_GT(blue, 2000) << "the focused row";
        CSurface closed;
        ASSERT_TRUE(LoadPng(dir / "closed.png", closed));
        EXPECT_GT(closed.getRow(120)[4 * 160 + 1], 250) << "the game again";
    }
    if (opengl.getWidth() > 0) {
        EXPECT_TRUE(SamePicture(opengl, software, 8, 0.01));
    }
}

}  // namespace
}  // namespace velmora::test
