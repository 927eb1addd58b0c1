// Captions of sounds through the engine executable: the strip in shots for the sound's time on
// both back ends, left out of a kept thumbnail, the attribute and the captions file, what
// self-voicing says, the player's switch, and where the strip stands beside message text.
#include "GRAPHICS/CSurface.h"
#include "GRAPHICS/PNG/CPng.h"
#include "gl/PictureCompare.h"
#include "sound/SoundFixtures.h"
#include "support/TestSupport.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstring>
#include <filesystem>
#include <iostream>
#include <map>
#include <sstream>
#include <string>
#include <utility>
#include <vector>

namespace velmora::test {
namespace {

constexpr int kWidth = 320, kHeight = 240;

// A 320 x 240 UTF-8 game with a white picture, a two-second effect (sound/door.wav) and
// one-second sounds (bell, theme, step); each test adds its script and captions.
class CaptionGame {
public:
    CaptionGame()
    {
        m_dir.Write("game/system.ini",
                    "[SYSTEM]\nBOOT=main.iet\nCHARSET=utf-8\n[WINDOW]\nWIDTH=320\nHEIGHT=240\n");
        CSurface white;
        EXPECT_FALSE(white.create(kWidth, kHeight, ISurface::PIXEL_ARGB32));
        white.fill(0xFFFFFFFFu);
        std::string png;
        EXPECT_FALSE(CPng().saveSimple(white, png, -1));
        m_dir.Write("game/white.png", png);
        m_dir.Write("game/sound/door.wav", Wave(Tone(440, 2.0, 8000), 1, 8000));
        m_dir.Write("game/sound/bell.wav", Wave(Tone(880, 1.0, 8000), 1, 8000));
        m_dir.Write("game/sound/theme.wav", Wave(Tone(220, 1.0, 8000), 1, 8000));
        m_dir.Write("game/sound/step.wav", Wave(Tone(330, 1.0, 8000), 1, 8000));
    }

    void Write(const std::string& name, const std::string& bytes) { m_dir.Write("game/" + name, bytes); }
    std::string operator/(const std::string& name) const { return m_dir / name; }

    // Runs `frames` frames; `shots` are "FRAME:NAME" pairs written beside the game.
    ProcessResult Run(int frames, const std::string& input, const std::vector<std::string>& shots,
                      const std::string& renderer = "software")
    {
        std::string list;
        for (const std::string& shot : shots) {
            const size_t colon = shot.find(':');
            list += (list.empty() ? "" : ",") + shot.substr(0, colon + 1) + m_dir / shot.substr(colon + 1);
        }
        std::vector<std::string> args{m_dir / "game", "-frames", std::to_string(frames), "-vars", m_dir / "vars.txt",
                                      "-log", "3", "-savedir", m_dir / "save", "-input",
                                      m_dir.Write("input.txt", input), "-tts", m_dir / "tts.txt", "-renderer",
                                      renderer};
        if (!list.empty())
            args.insert(args.end(), {"-shots", list});
        args.insert(args.end(), {"-fixedstep", "-headless"});
        ProcessResult run = RunProcess(VELMORA_EXECUTABLE, args, {"XDG_DATA_HOME=" + m_dir.Path()});
        EXPECT_EQ(run.exitCode, 0) << run.err;
        return run;
    }

    std::vector<std::string> Spoken() const
    {
        std::vector<std::string> lines;
        std::istringstream text(ReadFileBytes(m_dir / "tts.txt"));
        for (std::string line; std::getline(text, line);)
            lines.push_back(line);
        return lines;
    }

private:
    TempDir m_dir;
};

// What the bottom quarter of a white game shows: pixels darkened by a plate, and light ones
// among them (the caption's text).
struct Strip {
    int dark = 0;
    int light = 0;
    int top = kHeight;  // the first row holding a darkened pixel
};

Strip ReadStrip(CSurface& picture)
{
    Strip strip;
    for (int32_t y = kHeight * 3 / 4; y < picture.getHeight(); ++y) {
        const uint8_t* row = picture.getRow(y);
        for (int32_t x = 0; x < picture.getWidth(); ++x) {
            const int level = row[4 * x + 1];
            if (level < 128) {
                ++strip.dark;
                strip.top = std::min(strip.top, static_cast<int>(y));
            } else if (level >= 200 && strip.top <= y) {
                ++strip.light;
            }
        }
    }
    return strip;
}

Strip ShotStrip(const std::string& path)
{
    CSurface picture;
    EXPECT_TRUE(LoadPng(path, picture)) << path;
    return picture.getWidth() > 0 ? ReadStrip(picture) : Strip();
}

const char kWhiteBackground[] = "[&linetag allow=0][lyc id=bg file=white][flip]";

// The door's two seconds (120 frames): the strip stands at the bottom from the play on, the
// whole game wide, and is gone once the sound has ended; both back ends draw it alike. The
// thumbnail takess keeps in the middle of it shows the game without the caption.
TEST(CaptionExecutable, AnEffectsCaptionStandsForTheSoundsLengthOnBothBackEnds)
{
    CSurface software, opengl;
    for (const char* renderer : {"software", "opengl"}) {
        SCOPED_TRACE(renderer);
        CaptionGame game;
        game.Write("main.iet", std::string(kWhiteBackground) +
                                   "[var name=s.pref.captions data=1][seplay id=a file=sound/door cc=\"A door slams\"]"
                                   "[wait time=500][takess][savess file=thumb][wait time=100000]\n");
        const ProcessResult run = game.Run(150, "", {"10:early.png", "110:late.png", "140:after.png"}, renderer);
        if (std::string(renderer) == "opengl" && run.err.find("renderer: software") != std::string::npos) {
            std::cout << "OpenGL did not start here; only the software back end was checked\n";
            break;
        }
        for (const char* shot : {"early.png", "late.png"}) {
            const Strip strip = ShotStrip(game / shot);
            EXPECT_GT(strip.dark, kWidth * 10) << shot << ": a plate across the game";
            EXPECT_GT(strip.light, 20) << shot << ": light text on it";
            EXPECT_GT(strip.top, kHeight * 3 / 4) << shot;
        }
        EXPECT_EQ(ShotStrip(game / "after.png").dark, 0) << "gone after the sound";
        EXPECT_EQ(ShotStrip(game / "save/thumb.png").dark, 0) << "not in the thumbnail";
        EXPECT_TRUE(LoadPng(game / "early.png", std::string(renderer) == "software" ? software : opengl));
    }
    if (opengl.getWidth() > 0) {
        EXPECT_TRUE(SamePicture(opengl, software, 8, 0.01));
    }
}

// Which caption a play shows, and what self-voicing (on in every case) says of it: the
// attribute wins over the captions file; the file's line is found with or without the
// extension; an empty attribute, a sound without a line and captions off show nothing.
TEST(CaptionExecutable, TheAttributeOrTheCaptionsFileGivesTheCaption)
{
    const char kFile[] =
        "# sound effects\n"
        "sound/door.wav\tThe door creaks\n"
        "SOUND\\Bell\tA bell rings\n"
        "no tab on this line\n"
        "sound/theme.ogg\tQuiet piano\n";
    struct Case {
        const char* name;
        const char* play;
        const char* captions;  // s.pref.captions
        std::vector<std::string> spoken;
        bool readsFile;  // the play looks into captions.txt, which has a line without a tab
    };
    const Case cases[] = {
        {"the attribute", "[seplay id=a file=sound/door cc=\"Knock knock\"]", "1", {"Knock knock"}, false},
        {"the file, by the name without its extension", "[seplay id=a file=sound/door]", "1", {"The door creaks"},
         true},
        {"the file, by the name with it", "[seplay id=a file=sound/door.wav]", "1", {"The door creaks"}, true},
        {"the file, whatever the case and the slash", "[seplay id=a file=sound/bell.wav]", "1", {"A bell rings"},
         true},
        {"music (its line names another extension) and a voice",
         "[splay file=sound/theme][voice id=v file=sound/bell cc=\"(whispers)\"]", "1",
         {"Quiet piano", "(whispers)"}, true},
        {"an empty attribute hides the file's line", "[seplay id=a file=sound/door cc=\"\"]", "1", {}, false},
        {"a sound without a line", "[seplay id=a file=sound/step]", "1", {}, true},
        {"captions off", "[seplay id=a file=sound/door cc=\"Knock knock\"]", "0", {}, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        CaptionGame game;
        game.Write("captions.txt", kFile);
        game.Write("main.iet", std::string(kWhiteBackground) +
                                   "[var name=s.pref.selfvoicing data=1][var name=s.pref.captions data=" + c.captions +
                                   "]" + c.play + "[wait time=100000]\n");
        // Two captions are said one after the other: the second once the first (about a second)
        // has been said.
        const ProcessResult run = game.Run(80, "", {"10:shot.png"});
        EXPECT_EQ(game.Spoken(), c.spoken);
        const Strip strip = ShotStrip(game / "shot.png");
        EXPECT_EQ(strip.dark > 0, !c.spoken.empty());
        if (c.spoken.size() > 1) {
            EXPECT_LT(strip.top, kHeight - 40) << "two captions stacked";
        }
        const bool told =
            run.err.find("captions.txt(4): a line needs the sound's name, a tab and its caption") != std::string::npos;
        EXPECT_EQ(told, c.readsFile) << run.err;
    }
}

// A Shift_JIS game (no CHARSET) writes its captions in Shift_JIS, in the script and in the
// captions file: they are drawn and said in that encoding.
TEST(CaptionExecutable, AShiftJisGameCaptionsInItsOwnEncoding)
{
    CaptionGame game;
    game.Write("system.ini", "[SYSTEM]\nBOOT=main.iet\n[WINDOW]\nWIDTH=320\nHEIGHT=240\n");
    game.Write("captions.txt", "sound/bell\t\x83\x78\x83\x8B\n");  // ベル
    game.Write("main.iet", std::string(kWhiteBackground) +
                               "[var name=s.pref.selfvoicing data=1][var name=s.pref.captions data=1]"
                               "[seplay id=a file=sound/door cc=\"\x83\x68\x83\x41\"][seplay id=b file=sound/bell]"  // ドア
                               "[wait time=100000]\n");
    game.Run(40, "", {"10:shot.png"});  // the bell's caption is said after the door's, 0.6 s long
    EXPECT_EQ(game.Spoken(), (std::vector<std::string>{"\x83\x68\x83\x41", "\x83\x78\x83\x8B"}));
    const Strip strip = ShotStrip(game / "shot.png");
    EXPECT_GT(strip.light, 40) << "both captions drawn";
}

// Music's caption and a looping effect's stand for four seconds (240 frames), a stopped
// effect's caption goes with it, and the player's switch turned off takes the captions away.
TEST(CaptionExecutable, OpenEndedSoundsShowTheirCaptionForAFewSeconds)
{
    struct Case {
        const char* name;
        const char* script;
        std::map<int, bool> shown;  // frame: whether the strip stands
    };
    const Case cases[] = {
        {"music", "[splay file=sound/theme cc=\"Quiet piano\"]", {{200, true}, {250, false}}},
        {"a looping effect", "[seplay id=r file=sound/bell loop=1 cc=\"Rain\"]", {{200, true}, {250, false}}},
        {"a stopped effect", "[seplay id=r file=sound/door cc=\"Steps\"][wait time=500][sestop id=r]",
         {{20, true}, {40, false}}},
        {"captions turned off", "[seplay id=r file=sound/door cc=\"Steps\"][wait time=500]"
                                "[var name=s.pref.captions data=0]", {{20, true}, {40, false}}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        CaptionGame game;
        game.Write("main.iet", std::string(kWhiteBackground) + "[var name=s.pref.captions data=1]" + c.script +
                                   "[wait time=100000]\n");
        std::vector<std::string> shots;
        for (const auto& [frame, shown] : c.shown)
            shots.push_back(std::to_string(frame) + ":f" + std::to_string(frame) + ".png");
        game.Run(c.shown.rbegin()->first + 2, "", shots);
        for (const auto& [frame, shown] : c.shown)
            EXPECT_EQ(ShotStrip(game / ("f" + std::to_string(frame) + ".png")).dark > 0, shown) << "frame " << frame;
    }
}

// With self-voicing on, a caption never cuts the page being read: it is said once the page has
// been (the page lasts 0.3 s and 20 units at 14 a second, 1.73 s: 104 frames), unless a click
// goes on first, which drops it with the page. A button starts the music whenever it is clicked.
TEST(CaptionExecutable, ACaptionWaitsForThePageBeingRead)
{
    const char kScript[] =
        "[lyc id=b file=button][lyprop id=b left=10 top=180][flip]"
        "[setonclick id=b label=music call=1]\n"
        "[rp]The page being read.@\n[rp]Next.@\n[stop]\n"
        "*music\n[splay file=sound/theme cc=\"Quiet piano\"][return]\n";
    struct Case {
        const char* name;
        const char* input;
        int frames;
        std::vector<std::string> spoken;
    };
    const Case cases[] = {
        {"while the page is read, the caption waits", "10 click 20 190\n", 60, {"The page being read."}},
        {"and follows it", "10 click 20 190\n", 150, {"The page being read.", "Quiet piano"}},
        {"a click that goes on drops it", "10 click 20 190\n20 click 5 5\n", 150,
         {"The page being read.", "[cancel]", "Next."}},
        {"after the page, at once", "120 click 20 190\n", 122, {"The page being read.", "Quiet piano"}},
    };
    CSurface button;
    ASSERT_FALSE(button.create(40, 30, ISurface::PIXEL_ARGB32));
    button.fill(0xFFFF0000u);
    std::string png;
    ASSERT_FALSE(CPng().saveSimple(button, png, -1));
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        CaptionGame game;
        game.Write("button.png", png);
        game.Write("main.iet", std::string(kWhiteBackground) +
                                   "[var name=s.pref.selfvoicing data=1][var name=s.pref.captions data=1]" + kScript);
        game.Run(c.frames, c.input, {});
        EXPECT_EQ(game.Spoken(), c.spoken);
    }
}

// The player's text options reach the captions too: a larger text size makes a taller strip,
// and high contrast an opaque plate (the translucent one lets the white game show through).
TEST(CaptionExecutable, CaptionsFollowThePlayersTextOptions)
{
    struct Case {
        const char* name;
        const char* options;
        bool taller;
        int plate;  // the plate's level over white, at the strip's bottom left
    };
    const Case cases[] = {
        {"as the game sets them", "", false, 255 - 0xB8},
        {"text size 200 %", "[var name=s.pref.text.scale data=200]", true, 255 - 0xB8},
        {"high contrast", "[var name=s.pref.text.contrast data=1]", false, 0},
    };
    int plain = 0;
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        CaptionGame game;
        game.Write("main.iet", std::string(kWhiteBackground) + "[var name=s.pref.captions data=1]" + c.options +
                                   "[seplay id=a file=sound/door cc=\"A door slams\"][wait time=100000]\n");
        game.Run(12, "", {"10:shot.png"});
        CSurface picture;
        ASSERT_TRUE(LoadPng(game / "shot.png", picture));
        const Strip strip = ReadStrip(picture);
        if (plain == 0)
            plain = kHeight - strip.top;
        else
            EXPECT_EQ(kHeight - strip.top > plain, c.taller);
        EXPECT_NEAR(picture.getRow(kHeight - 2)[4 * 2 + 1], c.plate, 3);
    }
}

// The rows of a shot of the white game the strip's plate covers: those darkened across nearly
// the whole width (a line of black text darkens only a few pixels of its rows). {-1, -1} when
// none is.
std::pair<int, int> PlateRows(CSurface& picture)
{
    int first = -1, last = -1;
    for (int32_t y = 0; y < picture.getHeight(); ++y) {
        const uint8_t* row = picture.getRow(y);
        int dark = 0;
        for (int32_t x = 0; x < picture.getWidth(); ++x)
            dark += row[4 * x + 1] < 128;
        if (dark * 10 < picture.getWidth() * 9)
            continue;
        if (first < 0)
            first = y;
        last = y;
    }
    return {first, last};
}

// Whether the rectangle's pixels are the same in two shots.
bool SameRectangle(CSurface& a, CSurface& b, int top, int height)
{
    for (int32_t y = std::max(0, top); y < std::min(top + height, kHeight); ++y) {
        if (std::memcmp(a.getRow(y), b.getRow(y), 4 * kWidth) != 0)
            return false;
    }
    return true;
}

// The strip stays off the text being read: at the bottom when no message layer shows text
// there, else just above the highest box it would cover (and above a box that place covers in
// turn), at the top when no place is left; an empty layer counts for nothing. The strip rises
// in the frame text comes under it, keeps a raised place between pages and leaves it once that
// place holds text. Where it can keep off the text, each box's pixels are
// those of the same run with captions off; both back ends place it alike.
TEST(CaptionExecutable, TheStripKeepsOffTheTextBeingRead)
{
    const std::string line = "[font size=14 color=000000 left=10 top=%T width=300 height=%H]Reading this line";
    auto box = [&line](int top, int height) {
        std::string text = line;
        text.replace(text.find("%T"), 2, std::to_string(top));
        text.replace(text.find("%H"), 2, std::to_string(height));
        return text;
    };
    struct Case {
        const char* name;
        std::string before;  // what the game shows before the sound
        std::string after;   // and after it
        std::map<int, int> bottom;         // frame: the strip's last row
        std::vector<std::pair<int, int>> boxes;  // top, height: text that must show unchanged
    };
    const Case cases[] = {
        {"a message window at the bottom", box(190, 50), "", {{10, 189}}, {{190, 50}}},
        {"the name's box above the window's: above both",
         box(200, 40) + "[chgmsg id=name][font size=14 color=000000 left=10 top=170 width=100 height=24]Hana[/chgmsg]",
         "", {{10, 169}}, {{170, 24}, {200, 40}}},
        {"a box as tall as the game: at the top", box(0, 240), "", {{10, -1}}, {}},
        {"text only at the top: at the bottom", box(10, 40), "", {{10, kHeight - 1}}, {{10, 40}}},
        {"a window with no text on it: at the bottom", "[font left=10 top=190 width=300 height=50]", "",
         {{10, kHeight - 1}}, {}},
        {"text that comes under the strip later lifts it", "", "[wait time=300]" + box(190, 50),
         {{10, kHeight - 1}, {40, 189}}, {}},
        {"the raised strip stays between pages, and goes down when its place comes to hold text",
         "[chgmsg id=win]" + box(190, 50) + "[/chgmsg]",
         "[wait time=300][chgmsg id=win][rp][/chgmsg][wait time=300][chgmsg id=top]" + box(150, 30) + "[/chgmsg]",
         {{10, 189}, {30, 189}, {50, kHeight - 1}}, {}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        std::map<std::string, CSurface> software;
        for (const char* renderer : {"software", "opengl"}) {
            SCOPED_TRACE(renderer);
            std::map<std::string, CSurface> shots;
            for (const char* captions : {"0", "1"}) {
                CaptionGame game;
                game.Write("main.iet", std::string(kWhiteBackground) + c.before + "[var name=s.pref.captions data=" +
                                           captions + "][seplay id=a file=sound/door cc=\"A door slams\"]" +
                                           c.after + "[wait time=100000]\n");
                std::vector<std::string> names;
                for (const auto& [frame, row] : c.bottom)
                    names.push_back(std::to_string(frame) + ":f" + std::to_string(frame) + ".png");
                const ProcessResult run = game.Run(c.bottom.rbegin()->first + 2, "", names, renderer);
                if (std::string(renderer) == "opengl" && run.err.find("renderer: software") != std::string::npos) {
                    std::cout << "OpenGL did not start here; only the software back end was checked\n";
                    break;
                }
                for (const auto& [frame, row] : c.bottom)
                    EXPECT_TRUE(LoadPng(game / ("f" + std::to_string(frame) + ".png"),
                                        shots[std::string(captions) + std::to_string(frame)]));
            }
            if (shots.empty())
                break;
            for (const auto& [frame, row] : c.bottom) {
                const std::string at = std::to_string(frame);
                CSurface& off = shots["0" + at];
                CSurface& on = shots["1" + at];
                const auto [top, last] = PlateRows(on);
                EXPECT_EQ(PlateRows(off).first, -1) << "frame " << frame;
                ASSERT_GE(top, 0) << "frame " << frame << ": a strip";
                if (row < 0)
                    EXPECT_EQ(top, 0) << "frame " << frame;
                else
                    EXPECT_EQ(last, row) << "frame " << frame;
                for (const auto& [boxTop, height] : c.boxes)
                    EXPECT_TRUE(SameRectangle(on, off, boxTop, height)) << "frame " << frame << ": box at " << boxTop;
            }
            const std::string first = "1" + std::to_string(c.bottom.begin()->first);
            if (std::string(renderer) == "software")
                software = std::move(shots);
            else
                EXPECT_TRUE(SamePicture(shots[first], software[first], 8, 0.01));
        }
    }
}

const std::string kTranslateTool =
    (std::filesystem::path(VELMORA_EXECUTABLE).parent_path() / "velmora-translate").string();

// velmora-translate writes each caption of a sound: the cc attributes under ids of their own
// kind, so the lines' ids stay as they were, and each line of the captions file by its sound's
// name; an empty caption and an expression are no texts. Debian's msgfmt reads the file.
TEST(CaptionExecutable, TheToolWritesTheCaptionsWithIdsOfTheirOwn)
{
    CaptionGame game;
    game.Write("main.iet", "[&linetag allow=0]\n*start\n"
                           "[seplay id=a file=sound/door cc=\"ドアが閉まる\"]\n朝です。@\n"
                           "[voice id=v file=sound/bell cc=\"（ささやき）\"][seplay id=b file=sound/step cc=\"\"]\n"
                           "[seplay id=c file=sound/step cc=$f.step][seplay id=d file=sound/step cc=\"足音\"]\n"
                           "夜です。@\n*next\n[splay file=sound/theme cc=\"♪ 夜の曲\"]\n");
    game.Write("captions.txt", "# the game's sounds\nsound/theme.wav\t♪ ピアノ\n");
    const ProcessResult extract = RunProcess(kTranslateTool, {"extract", game / "game", "-o", game / "game/tl/en.po"});
    ASSERT_EQ(extract.exitCode, 0) << extract.err;
    const std::string po = ReadFileBytes(game / "game/tl/en.po");
    for (const char* entry : {"#: main.iet:4\nmsgctxt \"main.iet:start:0\"\nmsgid \"朝です。\"\n",
                              "#: main.iet:7\nmsgctxt \"main.iet:start:1\"\nmsgid \"夜です。\"\n",
                              "#: main.iet:3\nmsgctxt \"cc:main.iet:start:0\"\nmsgid \"ドアが閉まる\"\n",
                              "#: main.iet:5\nmsgctxt \"cc:main.iet:start:1\"\nmsgid \"（ささやき）\"\n",
                              "#: main.iet:6\nmsgctxt \"cc:main.iet:start:4\"\nmsgid \"足音\"\n",
                              "#: main.iet:9\nmsgctxt \"cc:main.iet:next:0\"\nmsgid \"♪ 夜の曲\"\n",
                              "#: captions.txt:2\nmsgctxt \"captions.txt:sound/theme.wav\"\nmsgid \"♪ ピアノ\"\n"})
        EXPECT_NE(po.find(entry), std::string::npos) << entry << "\n" << po;
    EXPECT_EQ(po.find("f.step"), std::string::npos) << po;
    EXPECT_EQ(po.find("cc:main.iet:start:2"), std::string::npos) << po;
    if (!std::filesystem::exists("/usr/bin/msgfmt")) {
        std::cout << "msgfmt is not installed; the file's form was not checked by it\n";
        return;
    }
    const ProcessResult check = RunProcess("/usr/bin/msgfmt", {"-c", "-o", "/dev/null", game / "game/tl/en.po"});
    EXPECT_EQ(check.exitCode, 0) << check.err;
}

// In the player's language a caption shows and is said translated, from the attribute and from
// the captions file alike; one the translation lacks shows its source. The picture is the one a
// game written in English shows.
TEST(CaptionExecutable, CaptionsShowAndAreSaidInThePlayersLanguage)
{
    const std::string script = "[var name=s.pref.selfvoicing data=1][var name=s.pref.captions data=1]"
                               "[seplay id=a file=sound/door cc=\"%DOOR\"][seplay id=b file=sound/bell]"
                               "[voice id=v file=sound/step cc=\"足音\"][wait time=100000]\n";
    auto play = [&script](CaptionGame& game, const std::string& door, const std::string& bell,
                          const std::string& language) {
        std::string text = script;
        text.replace(text.find("%DOOR"), 5, door);
        game.Write("main.iet", std::string(kWhiteBackground) + "[var name=s.pref.language data=" + language + "]" +
                                   text);
        game.Write("captions.txt", "sound/bell\t" + bell + "\n");
        // The captions are said one after the other, each well within a second.
        game.Run(200, "", {"10:shot.png"});
        return ReadFileBytes(game / "shot.png");
    };
    const char kEnglish[] = "msgctxt \"cc:main.iet::0\"\nmsgid \"ドア\"\nmsgstr \"A door\"\n\n"
                            "msgctxt \"captions.txt:sound/bell\"\nmsgid \"ベル\"\nmsgstr \"A bell\"\n";
    CaptionGame english, japanese, written;
    english.Write("tl/en.po", kEnglish);
    japanese.Write("tl/en.po", kEnglish);
    const std::string translated = play(english, "ドア", "ベル", "en");
    EXPECT_EQ(english.Spoken(), (std::vector<std::string>{"A door", "A bell", "足音"}));
    const std::string source = play(japanese, "ドア", "ベル", "ja");
    EXPECT_EQ(japanese.Spoken(), (std::vector<std::string>{"ドア", "ベル", "足音"}));
    EXPECT_TRUE(play(written, "A door", "A bell", "en") == translated) << "not the English game's picture";
    EXPECT_FALSE(source == translated);
}

// The starter's preferences switch captions on the line of reading aloud: one click turns them
// on, a second off again.
TEST(CaptionExecutable, TheStartersPreferencesSwitchCaptions)
{
    for (const auto& [input, expected] : std::map<std::string, std::string>{
             {"20 click 600 480\n", "1"}, {"20 click 600 480\n40 click 600 480\n", "0"}}) {
        SCOPED_TRACE(input);
        TempDir work;
        std::filesystem::copy(std::string(VELMORA_SOURCE_DIR) + "/templates/starter", work / "game",
                              std::filesystem::copy_options::recursive);
        const ProcessResult run = RunProcess(
            VELMORA_EXECUTABLE,
            {work / "game", "-warp", "prefs.iet:prefs", "-frames", "60", "-input", work.Write("input.txt", input),
             "-vars", work / "vars.txt", "-log", "2", "-savedir", work / "save", "-fsr", "-fixedstep", "-headless"},
            {"XDG_DATA_HOME=" + work.Path()});
        EXPECT_EQ(run.err, "");
        EXPECT_EQ(ReadVarsFile(work / "vars.txt")["s.pref.captions"], expected);
    }
}

}  // namespace
}  // namespace velmora::test
