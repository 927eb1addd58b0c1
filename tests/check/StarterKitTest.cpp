// The starter kit's screens played through the engine executable with scripted input: the
// title, preferences, menu, saves, confirm dialog, history, choice and name entry, by mouse,
// keys alone and pad alone, and a game made from the kit by editing its text and a picture.
#include "support/TestSupport.h"

#include "FILE/CFile.h"
#include "GRAPHICS/CSurface.h"
#include "GRAPHICS/PNG/CPng.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <cstring>
#include <filesystem>
#include <map>
#include <string>
#include <utility>
#include <vector>

namespace velmora {
namespace {

// The starter copied into WORK/mygame with FILES added (name and bytes) and played headless
// with INPUT for FRAMES frames, its saves in WORK/save and EXTRA switches (shots, the mix); it
// must end cleanly and, unless ERR takes what it says, silently. Returns the variables at its
// end.
std::string PlayCopiedStarter(const test::TempDir& work, const std::string& input, int frames,
                              const std::vector<std::string>& extra = {},
                              const std::vector<std::pair<std::string, std::string>>& files = {},
                              std::string* err = nullptr)
{
    const std::string game = work / "mygame";
    std::filesystem::copy(std::string(VELMORA_SOURCE_DIR) + "/templates/starter", game,
                          std::filesystem::copy_options::recursive);
    for (const auto& [name, bytes] : files)
        work.Write("mygame/" + name, bytes);
    std::vector<std::string> args{game, "-frames", std::to_string(frames), "-input", work.Write("input.txt", input),
                                  "-vars", work / "vars.txt", "-log", "2", "-savedir", work / "save"};
    args.insert(args.end(), extra.begin(), extra.end());
    args.insert(args.end(), {"-fixedstep", "-headless"});
    test::ProcessResult result = test::RunProcess(VELMORA_EXECUTABLE, args, {"XDG_DATA_HOME=" + work.Path()});
    EXPECT_EQ(result.exitCode, 0);
    if (err)
        *err = result.err;
    else
        EXPECT_EQ(result.err, "");
    return test::ReadFileBytes(work / "vars.txt");
}

// The loudness (RMS of the left channel, 0 to 1) of the engine's 16-bit stereo mix between
// FROM and TO seconds.
double Loudness(const std::string& wav, double from, double to)
{
    const size_t data = wav.find("data");
    if (data == std::string::npos)
        return -1;
    const size_t first = data + 8, frameBytes = 4;
    const size_t begin = first + static_cast<size_t>(from * 44100) * frameBytes;
    const size_t end = std::min(wav.size(), first + static_cast<size_t>(to * 44100) * frameBytes);
    double sum = 0;
    size_t count = 0;
    for (size_t at = begin; at + 1 < end; at += frameBytes, ++count) {
        int16_t sample;
        std::memcpy(&sample, wav.data() + at, sizeof sample);
        sum += (sample / 32768.0) * (sample / 32768.0);
    }
    return count ? std::sqrt(sum / count) : 0;
}

bool SamePicture(const std::string& a, const std::string& b)
{
    const std::string first = test::ReadFileBytes(a);
    return !first.empty() && first == test::ReadFileBytes(b);
}

bool LoadPng(const std::string& path, CSurface& surface)
{
    CFile file;
    CPng png;
    return !file.Open(path) && !png.load(&surface, file);
}

// Whether two shots agree on every pixel of the rectangle.
bool SameRegion(const std::string& a, const std::string& b, int32_t left, int32_t top, int32_t width, int32_t height)
{
    CSurface first, second;
    if (!LoadPng(a, first) || !LoadPng(b, second))
        return false;
    for (int32_t y = top; y < top + height; ++y) {
        for (int32_t x = left; x < left + width; ++x) {
            if (first.getPixel(CPoint(x, y)) != second.getPixel(CPoint(x, y)))
                return false;
        }
    }
    return true;
}

// The starter's title and preferences: opened, used and closed with the mouse, with keys alone
// and with the pad alone; each run turns the master volume down, leaves the preferences for the
// title, starts the story and reads on to the line after the first page.
TEST(Starter, TitleAndPreferencesWorkWithMouseKeysAndPad)
{
    std::string pad = "10 pad down\n20 pad down\n25 pad down\n30 pad a\n60 pad down\n70 pad left\n";
    for (int frame = 80; frame <= 135; frame += 5)
        pad += std::to_string(frame) + " pad down\n";  // from the first slider down to Back
    // Back on the title, up three times lands on Start whether the focus came back hidden or on
    // Preferences.
    pad += "140 pad a\n155 pad up\n160 pad up\n165 pad up\n170 pad a\n200 pad a\n230 pad a\n";
    struct Case {
        const char* name;
        std::string input;
        const char* mute;
    } cases[] = {
        // Preferences, the mute link, the master slider's left end pressed, a click where the
        // title's Quit was (the title's links are gone under the page), Back.
        {"mouse",
         "30 click 640 398\n60 click 200 369\n90 click 562 105\n100 click 640 462\n120 click 190 589\n"
         "150 click 640 270\n180 click 640 360\n210 click 640 360\n",
         "s.pref.mute=1"},
        // Down twice to Preferences, the first slider one step left, Escape; Start; Enter reads on.
        {"keys", "10 key tab\n20 key down\n25 key down\n30 key enter\n60 key tab\n70 key left\n80 key escape\n110 key tab\n"
                 "120 key enter\n150 key enter\n180 key enter\n",
         "s.pref.mute=0"},
        {"pad", pad, "s.pref.mute=0"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        test::TempDir work;
        const std::string vars = PlayCopiedStarter(work, c.input, 260);
        EXPECT_NE(vars.find(std::string("s.pref.mastervol=") + (c.name == std::string("mouse") ? "0\n" : "900\n")),
                  std::string::npos)
            << vars;
        EXPECT_NE(vars.find(std::string(c.mute) + "\n"), std::string::npos) << vars;
        EXPECT_NE(vars.find("f.visits=1\n"), std::string::npos) << vars;
    }
}

// The starter's menu and save screens with the mouse. In the story: Escape opens the menu and
// closes it; the right button opens it, Save, page 2, its first slot (No.7); a click reads on;
// then the menu's Load, page 2, slot 7 goes back to the saved line. From the title: slot 1
// saved, the menu's Title starts over, the title's Load, slot 1; the right button and Escape
// open and close the menu again; a click then reads on from the saved line. The quick slot from
// the menu, loaded again. A slot keeps the scene's thumbnail and the line that was being read.
TEST(Starter, MenuSavesOnAPageAndLoadsItBack)
{
    struct Case {
        const char* name;
        const char* input;
        const char* slot;
        const char* line;
    } cases[] = {
        {"in the story",
         "10 click 640 270\n40 key escape\n60 key escape\n80 click 640 360\n100 rclick 640 360\n"
         "120 click 640 63\n150 click 258 493\n180 click 300 80\n210 click 640 360\n240 rclick 640 360\n"
         "260 click 640 119\n290 click 258 493\n320 click 300 80\n370 click 640 360\n",
         "slot7", "Hello! This is your first Velmora game.こんにちは。はじめてのゲームへようこそ。"},
        {"from the title",
         "10 click 640 270\n40 rclick 640 360\n60 click 640 63\n90 click 300 80\n120 rclick 640 360\n"
         "140 click 640 511\n220 click 640 334\n250 click 300 80\n300 click 640 360\n330 click 640 360\n"
         "360 rclick 640 360\n380 key escape\n",
         "slot1", "Hello! This is your first Velmora game."},
        // The menu's Quick save on the first line, two clicks on past the visit's count, the
        // menu's Quick load: the count is gone again with the line it was saved on.
        {"quick slot",
         "10 click 640 270\n40 rclick 640 360\n60 click 640 175\n90 click 640 360\n110 click 640 360\n"
         "140 rclick 640 360\n160 click 640 231\n",
         "quicksave", nullptr},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        test::TempDir work;
        const std::string vars = PlayCopiedStarter(work, c.input, 420);
        EXPECT_TRUE(std::filesystem::exists(work / ("save/" + std::string(c.slot) + ".dat")));
        if (!c.line) {
            EXPECT_EQ(vars.find("f.visits="), std::string::npos) << vars;
        } else {
            EXPECT_NE(vars.find("f.visits=1\n"), std::string::npos) << vars;
            EXPECT_NE(vars.find("g." + std::string(c.slot) + ".line=" + c.line + "\n"), std::string::npos) << vars;
            EXPECT_TRUE(std::filesystem::exists(work / ("save/" + std::string(c.slot) + ".png")));
        }
    }
}

// A save slot is one button, its whole plate: a click on its thumbnail or on the empty part of
// its box does what a click on its text does (saves, asks before overwriting, loads, deletes in
// delete mode), the plate lights under the pointer, and Tab passes each slot once, which
// self-voicing names. Slot 1 is saved first from the first page with a click on its text,
// where the cases need a save.
TEST(Starter, TheWholeSlotIsItsButton)
{
    const std::string saved = "10 click 640 270\n40 rclick 640 360\n60 click 640 63\n90 click 300 80\n";
    const std::string readOn = "130 click 640 360\n160 click 640 360\n";
    const char* const kSecondPage = "g.slot1.line=Change main.iet, press F5, and the new text shows at once.\n";
    struct Case {
        const char* name;
        std::string input;
        const char* file;  // in the save folder at the end, or not
        bool exists;
        const char* var;  // a line of the variables at the end, or one that must be absent
        bool present;
    } cases[] = {
        {"the box's empty corner saves", "10 click 640 270\n40 rclick 640 360\n60 click 640 63\n90 click 600 150\n",
         "slot1.dat", true, "g.slot1.line=Hello! This is your first Velmora game.\n", true},
        {"the thumbnail overwrites after asking",
         saved + readOn + "190 rclick 640 360\n210 click 640 63\n240 click 100 100\n270 click 500 414\n", "slot1.dat",
         true, kSecondPage, true},
        {"the thumbnail loads", saved + readOn + "190 rclick 640 360\n210 click 640 119\n240 click 100 100\n",
         "slot1.dat", true, "f.visits=", false},
        {"the thumbnail deletes in delete mode",
         saved + "120 rclick 640 360\n140 click 640 63\n170 click 196 546\n200 click 100 100\n230 click 500 414\n"
                 "260 key escape\n",
         "slot1.dat", false, "g.slot1.line=Hello", false},
        // The menu's Save by the keys; the second Tab is on the second slot.
        {"Tab passes a slot once", "10 click 640 270\n40 key escape\n50 key tab\n55 key enter\n90 key tab\n95 key tab\n"
                                   "100 key enter\n",
         "slot2.dat", true, "g.slot2.line=Hello! This is your first Velmora game.\n", true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        test::TempDir work;
        const std::string vars = PlayCopiedStarter(work, c.input, 300);
        EXPECT_EQ(std::filesystem::exists(work / ("save/" + std::string(c.file))), c.exists);
        EXPECT_EQ(vars.find(c.var) != std::string::npos, c.present) << vars;
    }
    // The pointer on the first slot's thumbnail lights its plate and no other.
    test::TempDir work;
    PlayCopiedStarter(work, "10 click 640 270\n40 rclick 640 360\n60 click 640 63\n80 move 640 700\n100 move 100 100\n",
                      130, {"-shots", "95:" + work / "rest.png,120:" + work / "lit.png"});
    EXPECT_FALSE(SameRegion(work / "rest.png", work / "lit.png", 30, 40, 600, 124)) << "the first slot lights";
    EXPECT_TRUE(SameRegion(work / "rest.png", work / "lit.png", 650, 40, 600, 124)) << "the second does not";
    // With self-voicing on, each slot the focus reaches is said once: its number and state.
    test::TempDir spoken;
    PlayCopiedStarter(spoken, "5 key v\n10 click 640 270\n40 key escape\n50 key tab\n55 key enter\n90 key tab\n95 key tab\n",
                      120, {"-tts", spoken / "tts.txt"});
    EXPECT_NE(test::ReadFileBytes(spoken / "tts.txt").find("\nNo.1 empty\nNo.2 empty\n"), std::string::npos)
        << test::ReadFileBytes(spoken / "tts.txt");
}

// What a slot keeps as the line being read: the last line of the page as it shows, whole
// (a ruby's base without its reading, a voice tag before it, the second of two lines), in
// the language shown. Each case is a story of one page, saved from the menu into slot 1.
TEST(Starter, ASaveKeepsTheLastLineAsItReads)
{
    const std::string head = "[&linetag allow=0]\n[&autoinsert target=lineend command=\"[rt]\"]\n[setup]\n"
                             "[rclick allow=1]\n";
    const std::string po = "msgid \"\"\nmsgstr \"\"\n\"Language: ja\\n\"\n"
                           "\"Content-Type: text/plain; charset=UTF-8\\n\"\n\n"
                           "msgctxt \"main.iet::0\"\nmsgid \"Good morning.\"\nmsgstr \"おはよう。\"\n";
    struct Case {
        const char* name;
        std::string story;
        const char* line;
        bool translated = false;
    } cases[] = {
        {"ruby", "[ruby text=あさ]朝[/ruby]の[ruby text=ひかり]光[/ruby]がさしている。[@][rp]\n",
         "朝の光がさしている。"},
        {"a voice first", "[voice id=voice file=sound/hello]Hello there.[@][rp]\n", "Hello there."},
        {"two lines", "The first line.\nThe second line.[@][rp]\n", "The second line."},
        {"translated", "[var name=s.pref.language data=ja]\nGood morning.[@][rp]\n", "おはよう。", true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        test::TempDir work;
        std::vector<std::pair<std::string, std::string>> files{{"main.iet", head + c.story}};
        if (c.translated)
            files.emplace_back("tl/ja.po", po);
        const std::string vars =
            PlayCopiedStarter(work, "120 rclick 640 360\n140 click 640 63\n170 click 300 80\n", 200, {}, files);
        EXPECT_NE(vars.find("g.slot1.line=" + std::string(c.line) + "\n"), std::string::npos) << vars;
    }
}

// The story to its second choice: Start, three clicks, "Yes, again" (the voiced first page once
// more), three clicks; the backlog then holds five pages, the first and the fourth voiced.
const char* const kToTheSecondChoice =
    "10 click 640 270\n40 click 640 360\n70 click 640 360\n100 click 640 360\n110 click 640 224\n"
    "140 click 640 360\n170 click 640 360\n200 click 640 360\n";

// With self-voicing on, the choice's buttons say their options as the focus comes to them (a
// button says its text when it has no alt of its own).
TEST(Starter, TheChoicesButtonsSayTheirOptions)
{
    test::TempDir work;
    PlayCopiedStarter(work,
                      "10 click 640 270\n40 click 640 360\n70 click 640 360\n100 click 640 360\n104 key v\n"
                      "110 key tab\n116 key tab\n",
                      130, {"-tts", work / "tts.txt"});
    const std::string said = test::ReadFileBytes(work / "tts.txt");
    const size_t first = said.find("Yes, again\n");
    ASSERT_NE(first, std::string::npos) << said;
    EXPECT_NE(said.find("No, the end\n", first), std::string::npos) << said;
}

// The history from the menu, with the mouse, with keys alone and with the pad alone: opened on
// the newest four pages, scrolled back to the oldest, the oldest page's voice played again (the
// mix is quiet before and sounds after), closed by the right button, Escape or pad B. The scene
// is then exactly as it was before the menu opened, and "No, the end" prints the last line as
// a run that never opened the menu does.
TEST(Starter, HistoryScrollsAndPlaysAVoiceAgainByMouseKeysAndPad)
{
    test::TempDir reference;
    PlayCopiedStarter(reference, std::string(kToTheSecondChoice) + "500 click 640 296\n", 580,
                      {"-shots", "320:" + reference / "before.png,560:" + reference / "end.png"});
    struct Case {
        const char* name;
        const char* open;    // the menu, then its History
        const char* use;     // a step back, then the top entry's voice button
        const char* close;   // the history, then "No, the end"
    } cases[] = {
        {"mouse", "330 rclick 640 360\n350 click 640 287\n", "380 wheel up\n400 click 84 74\n",
         "470 rclick 640 360\n500 click 640 296\n"},
        {"keys",
         "330 key escape\n340 key tab\n344 key down\n348 key down\n352 key down\n356 key down\n362 key enter\n",
         "380 key up\n396 key tab\n400 key enter\n", "470 key escape\n500 key tab\n505 key down\n510 key enter\n"},
        {"pad", "330 pad b\n340 pad down\n344 pad down\n348 pad down\n352 pad down\n356 pad down\n362 pad a\n",
         "380 pad lshoulder\n396 pad down\n400 pad a\n", "470 pad b\n500 pad down\n505 pad down\n510 pad a\n"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        test::TempDir work;
        const std::string vars =
            PlayCopiedStarter(work, std::string(kToTheSecondChoice) + c.open + c.use + c.close, 580,
                              {"-audio", work / "mix.wav", "-shots",
                               "375:" + work / "newest.png,395:" + work / "oldest.png,490:" + work / "closed.png,560:" +
                                   work / "end.png"});
        EXPECT_NE(vars.find("t.h.first=0\n"), std::string::npos) << vars;
        EXPECT_FALSE(SamePicture(work / "newest.png", work / "oldest.png")) << "the history scrolled";
        const std::string mix = test::ReadFileBytes(work / "mix.wav");
        EXPECT_LT(Loudness(mix, 6.0, 6.6), 0.002) << "the story's voices have ended";
        EXPECT_GT(Loudness(mix, 6.8, 8.0), 0.02) << "the voice plays again";
        EXPECT_TRUE(SamePicture(work / "closed.png", reference / "before.png")) << "the scene is as it was";
        EXPECT_TRUE(SamePicture(work / "end.png", reference / "end.png")) << "the last line prints where it should";
        EXPECT_NE(vars.find("t.choice=2\n"), std::string::npos) << vars;
    }
}

// The name entry at the story's end, with the default selected: typed over and taken with the
// OK button, typed over and taken with Enter, and kept with the pad alone (the D-pad shows the
// focus on OK, A presses it). Nothing of the entry stays where it was drawn, and OK and Enter
// leave the same picture.
TEST(Starter, TheNameEntryTakesTypingOrKeepsItsDefault)
{
    const std::string toTheEnd = "10 click 640 270\n40 click 640 360\n70 click 640 360\n100 click 640 360\n"
                                 "130 click 640 296\n";
    struct Case {
        const char* name;
        const char* input;
        const char* stored;
    } cases[] = {
        {"mouse", "160 text Mio\n200 click 960 422\n", "f.name=Mio\n"},
        {"keys", "160 text Mio\n200 key enter\n", "f.name=Mio\n"},
        {"pad", "160 pad down\n170 pad a\n", "f.name=Hal\n"},
    };
    test::TempDir first;
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        test::TempDir work;
        const std::string vars = PlayCopiedStarter(work, toTheEnd + c.input + "260 move 10 10\n", 280,
                                                   {"-shots", "125:" + work / "before.png,270:" + work / "end.png"});
        EXPECT_NE(vars.find(c.stored), std::string::npos) << vars;
        EXPECT_TRUE(SameRegion(work / "before.png", work / "end.png", 400, 380, 700, 90)) << "the entry is gone";
        if (c.name == std::string("mouse")) {
            std::filesystem::copy_file(work / "end.png", first / "end.png");
        } else if (c.name == std::string("keys")) {
            EXPECT_TRUE(SamePicture(work / "end.png", first / "end.png")) << "OK and Enter end alike";
        }
    }
}

// The preferences' language link: absent while the game has no translation (a click right of
// Display meets nothing), and with a tl/ja.po it switches to Japanese, whose words the page
// shows at once, and back to the script's own.
TEST(Starter, TheLanguageRowShowsWithATranslationAndSwitchesTheLanguage)
{
    const std::string po = "msgid \"\"\nmsgstr \"\"\n\"Language: ja\\n\"\n"
                           "\"Content-Type: text/plain; charset=UTF-8\\n\"\n\n"
                           "msgctxt \"prefs.iet:prefs_page:0\"\nmsgid \"Preferences\"\nmsgstr \"設定\"\n";
    struct Case {
        const char* name;
        std::vector<std::pair<std::string, std::string>> files;
        const char* clicks;  // on the display's line, where the language shows
        const char* language;
    } cases[] = {
        {"no translation", {}, "40 click 460 457\n", nullptr},
        {"Japanese", {{"tl/ja.po", po}}, "40 click 460 457\n", "s.pref.language=ja\n"},
        {"and back", {{"tl/ja.po", po}}, "40 click 460 457\n60 click 460 457\n", "s.pref.language=\n"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        test::TempDir work;
        // Preferences, the language, Escape, Start, the first page.
        const std::string vars = PlayCopiedStarter(
            work,
            std::string("10 click 640 398\n") + c.clicks +
                "90 key escape\n120 click 640 270\n150 click 640 360\n180 click 640 360\n",
            210, {}, c.files);
        EXPECT_NE(vars.find("f.visits=1\n"), std::string::npos) << "the story started: " << vars;
        if (c.language) {
            EXPECT_NE(vars.find(c.language), std::string::npos) << vars;
        } else {
            EXPECT_EQ(vars.find("s.pref.language="), std::string::npos) << vars;
        }
    }
}

// Escape and the right button close every screen of the kit from every state, a confirm
// dialog inside a screen first and then the screen (pad B too, tried on the menu, a screen and
// a dialog: every screen binds the three alike): each state is opened from the first page of
// the story and closed, and then the scene is exactly as it was before, and the next line
// prints exactly as in a run that never opened a screen.
TEST(Starter, EscapeTheRightButtonAndPadBCloseEveryScreenFromEveryState)
{
    const std::string start = "10 click 640 270\n";
    const std::string readOn = "310 click 640 360\n";
    test::TempDir reference;
    PlayCopiedStarter(reference, start + readOn, 350,
                      {"-shots", "80:" + reference / "before.png,340:" + reference / "next.png"});
    // Slot 1 saved from the menu, back in the story by frame 141.
    const std::string saved = "90 rclick 640 360\n110 click 640 63\n140 click 300 80\n";
    struct State {
        const char* name;
        std::string open;
        int presses;  // of the closing key to be back in the story
        bool pad;     // pad B is tried too
    } states[] = {
        {"the menu", "90 rclick 640 360\n", 1, true},
        {"the save screen", "90 rclick 640 360\n110 click 640 63\n", 1, true},
        {"the save screen's second page", "90 rclick 640 360\n110 click 640 63\n140 click 258 493\n", 1, false},
        {"the save screen deleting", "90 rclick 640 360\n110 click 640 63\n140 click 196 546\n", 1, false},
        {"the overwrite question", saved + "170 rclick 640 360\n190 click 640 63\n220 click 300 80\n", 2, true},
        {"the load screen", "90 rclick 640 360\n110 click 640 119\n", 1, false},
        {"the delete question", saved + "170 rclick 640 360\n190 click 640 119\n220 click 196 546\n250 click 300 80\n",
         2, false},
        {"the history", "90 rclick 640 360\n110 click 640 287\n", 1, false},
        {"the preferences", "90 rclick 640 360\n110 click 640 455\n", 1, false},
        {"the quit question", "90 rclick 640 360\n110 click 640 567\n", 1, true},
    };
    const struct {
        const char* name;
        const char* key;  // the input after "FRAME "
        bool pad;
    } closers[] = {{"Escape", "key escape", false}, {"the right button", "rclick 640 360", false}, {"pad B", "pad b", true}};
    for (const State& state : states) {
        for (const auto& closer : closers) {
            if (closer.pad && !state.pad)
                continue;
            SCOPED_TRACE(std::string(state.name) + ", " + closer.name);
            test::TempDir work;
            std::string input = start + state.open;
            for (int i = 0; i < state.presses; ++i)
                input += std::to_string(270 + 15 * i) + " " + closer.key + "\n";
            PlayCopiedStarter(work, input + readOn, 350,
                              {"-shots", "265:" + work / "open.png,300:" + work / "after.png,340:" + work / "next.png"});
            EXPECT_FALSE(SamePicture(work / "open.png", reference / "before.png")) << "the screen was open";
            EXPECT_TRUE(SamePicture(work / "after.png", reference / "before.png")) << "the scene is as it was";
            EXPECT_TRUE(SamePicture(work / "next.png", reference / "next.png")) << "the next line prints where it should";
        }
    }
}

// The menu, the save and load screens and the confirm dialog with keys alone and with the pad
// alone: Start; the menu, Save, slot 1 (the first item of the screen) on the first page; two
// pages read on; the menu, Save, slot 1 again, which asks, and Yes (the dialog's first item);
// a page read on; the menu, Load, slot 1: the story is back on the second page, as it was when
// it was saved over.
TEST(Starter, MenuSavesAndLoadsWithKeysAloneAndThePadAlone)
{
    struct Case {
        const char* name;
        const char* input;
    } cases[] = {
        {"keys", "10 key tab\n15 key enter\n60 key escape\n70 key tab\n75 key enter\n100 key tab\n105 key enter\n"
                 "130 key enter\n160 key enter\n190 key escape\n200 key tab\n205 key enter\n230 key tab\n"
                 "235 key enter\n260 key tab\n265 key enter\n300 key enter\n330 key escape\n340 key tab\n"
                 "345 key down\n350 key enter\n380 key tab\n385 key enter\n"},
        {"pad", "10 pad down\n15 pad a\n60 pad b\n70 pad down\n75 pad a\n100 pad down\n105 pad a\n130 pad a\n"
                "160 pad a\n190 pad b\n200 pad down\n205 pad a\n230 pad down\n235 pad a\n260 pad down\n"
                "265 pad a\n300 pad a\n330 pad b\n340 pad down\n345 pad down\n350 pad a\n380 pad down\n"
                "385 pad a\n"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        test::TempDir work;
        const std::string vars = PlayCopiedStarter(
            work, c.input, 440,
            {"-shots", "185:" + work / "second.png,320:" + work / "third.png,430:" + work / "loaded.png"});
        EXPECT_TRUE(std::filesystem::exists(work / "save/slot1.dat"));
        EXPECT_NE(vars.find("g.slot1.line=Change main.iet, press F5, and the new text shows at once.\n"),
                  std::string::npos)
            << "saved over: " << vars;
        EXPECT_FALSE(SamePicture(work / "third.png", work / "second.png")) << "the story had read on";
        EXPECT_TRUE(SamePicture(work / "loaded.png", work / "second.png")) << "the load is back on the saved page";
    }
}

// A box average of `shot` down to the size of `small`, and the mean difference of the two per
// colour channel (0 to 255).
double MeanDifference(CSurface& small, CSurface& shot)
{
    const int32_t w = small.getWidth(), h = small.getHeight();
    double total = 0;
    for (int32_t y = 0; y < h; ++y) {
        for (int32_t x = 0; x < w; ++x) {
            double sum[3] = {0, 0, 0};
            int count = 0;
            for (int32_t sy = y * shot.getHeight() / h; sy < (y + 1) * shot.getHeight() / h; ++sy) {
                for (int32_t sx = x * shot.getWidth() / w; sx < (x + 1) * shot.getWidth() / w; ++sx, ++count) {
                    const uint32_t p = static_cast<uint32_t>(shot.getPixel(CPoint(sx, sy)));
                    for (int c = 0; c < 3; ++c)
                        sum[c] += (p >> (16 - 8 * c)) & 0xFF;
                }
            }
            const uint32_t q = static_cast<uint32_t>(small.getPixel(CPoint(x, y)));
            for (int c = 0; c < 3; ++c)
                total += std::abs(sum[c] / count - static_cast<double>((q >> (16 - 8 * c)) & 0xFF));
        }
    }
    return total / (3.0 * w * h);
}

// The thumbnail of a save made from the menu shows the scene as it was before the menu opened
// (its text and window included), not the menu's plate and words.
TEST(Starter, TheSaveThumbnailShowsTheSceneWithoutTheMenu)
{
    test::TempDir work;
    PlayCopiedStarter(work, "10 click 640 270\n90 rclick 640 360\n110 click 640 63\n140 click 300 80\n", 170,
                      {"-shots", "80:" + work / "scene.png,100:" + work / "menu.png"});
    CSurface thumbnail, scene, menu;
    ASSERT_TRUE(LoadPng(work / "save/slot1.png", thumbnail));
    ASSERT_TRUE(LoadPng(work / "scene.png", scene));
    ASSERT_TRUE(LoadPng(work / "menu.png", menu));
    EXPECT_EQ(thumbnail.getWidth(), 192);
    EXPECT_EQ(thumbnail.getHeight(), 108);
    const double fromScene = MeanDifference(thumbnail, scene), fromMenu = MeanDifference(thumbnail, menu);
    EXPECT_LT(fromScene, 4.0);
    EXPECT_GT(fromMenu, 10 * fromScene) << fromScene << " " << fromMenu;
}

// The example game of docs/screens.md: the kit with its story's text, its title and its button
// picture changed, nothing else. Each edit replaces one text of the kit (it must be there).
struct KitEdit {
    const char* file;
    const char* from;
    const char* to;
};
const KitEdit kLighthouse[] = {
    {"title.iet", "My Velmora Game\n", "The Lighthouse\n"},
    {"main.iet", "[voice id=voice file=sound/hello]Hello! This is your first Velmora game.[/voice][@]\n"
                 "こんにちは。はじめてのゲームへようこそ。[@][rp]\n",
     "The lamp at the top of the lighthouse has gone dark.[@]\nSomebody has to climb the stairs tonight.[@][rp]\n"},
    {"main.iet", "Change main.iet, press F5, and the new text shows at once.", "The wind pulls at the door as you open it."},
    {"main.iet", "Once more from the start?\n[choice text1=\"Yes, again\" text2=\"No, the end\"]",
     "Do you climb, or wait for the morning boat?\n[choice text1=\"Climb the stairs\" text2=\"Wait for the boat\"]"},
    {"main.iet", "Before you go: what is your name?", "The keeper will want to thank you. What is your name?"},
    {"main.iet", "The end. Thank you for playing, [print data=$f.name]!", "The lamp burns again. Thank you, [print data=$f.name]!"},
};

// The example game checks clean and plays through: the title's Start, a save from the menu,
// the choice's second button, the name typed, the last line.
TEST(Starter, AGameMadeByEditingOnlyTheKitsTextAndPicturesPlaysThrough)
{
    const std::string kit = std::string(VELMORA_SOURCE_DIR) + "/templates/starter/";
    std::map<std::string, std::string> edited;
    for (const KitEdit& edit : kLighthouse) {
        if (!edited.count(edit.file))
            edited[edit.file] = test::ReadFileBytes(kit + edit.file);
        std::string& text = edited[edit.file];
        const size_t at = text.find(edit.from);
        ASSERT_NE(at, std::string::npos) << edit.file << ": " << edit.from;
        text.replace(at, std::strlen(edit.from), edit.to);
    }
    std::vector<std::pair<std::string, std::string>> files(edited.begin(), edited.end());
    files.emplace_back("image/button.png", test::ReadFileBytes(std::string(VELMORA_SOURCE_DIR) +
                                                               "/tests/check/data/lighthouse/image/button.png"));
    test::TempDir work;
    const std::string vars = PlayCopiedStarter(work,
                                               "10 click 640 270\n40 rclick 640 360\n60 click 640 63\n90 click 300 80\n"
                                               "120 click 640 360\n150 click 640 360\n180 click 640 360\n"
                                               "210 click 640 296\n240 text Mio\n280 click 960 422\n",
                                               320, {}, files);
    EXPECT_TRUE(std::filesystem::exists(work / "save/slot1.dat"));
    EXPECT_NE(vars.find("g.slot1.line=The lamp at the top of the lighthouse has gone dark.\n"), std::string::npos)
        << vars;
    EXPECT_NE(vars.find("t.choice=2\n"), std::string::npos) << vars;
    EXPECT_NE(vars.find("f.name=Mio\n"), std::string::npos) << vars;
    test::ProcessResult check = test::RunProcess(VELMORA_CHECK_EXECUTABLE, {work / "mygame"});
    EXPECT_EQ(check.exitCode, 0) << check.err;
    EXPECT_EQ(check.err, "");
}

// Automatic reading waits for the voice: A on the first page, whose voice lasts about 3.3 s,
// leaves the page as it is past its auto pause (1 s after the text) and goes on once the voice
// has ended. The mix is captured, so the sound's clock is the frames'.
TEST(Starter, AutoWaitsForTheVoiceToEnd)
{
    test::TempDir work;
    PlayCopiedStarter(work, "10 click 640 270\n20 key a\n", 330,
                      {"-audio", work / "mix.wav", "-shots", "80:" + work / "page.png,170:" + work / "voiced.png,320:" + work / "after.png"});
    EXPECT_TRUE(SamePicture(work / "voiced.png", work / "page.png")) << "the voice still plays";
    EXPECT_FALSE(SamePicture(work / "after.png", work / "page.png")) << "the voice has ended";
}

// A player who moved the right click to Backspace (s.pref.key.rclick) closes every screen and
// the confirm dialog with it, and Escape, no longer theirs for it, leaves them open.
TEST(Starter, TheScreensCloseWithTheKeyThePlayerGaveTheRightClick)
{
    const std::string kit = std::string(VELMORA_SOURCE_DIR) + "/templates/starter/";
    std::string main = test::ReadFileBytes(kit + "main.iet");
    const size_t at = main.find("[setup]\n");
    ASSERT_NE(at, std::string::npos);
    main.insert(at, "[var name=s.pref.key.rclick data=backspace]\n");
    const std::string start = "10 click 640 270\n";
    test::TempDir reference;
    PlayCopiedStarter(reference, start, 300, {"-shots", "80:" + reference / "before.png"}, {{"main.iet", main}});
    const struct {
        const char* name;
        const char* open;
    } screens[] = {
        {"the save screen", "90 rclick 640 360\n110 click 640 63\n"},
        {"the history", "90 rclick 640 360\n110 click 640 287\n"},
        {"the preferences", "90 rclick 640 360\n110 click 640 455\n"},
        {"the quit question", "90 rclick 640 360\n110 click 640 567\n"},
    };
    for (const auto& screen : screens) {
        for (const char* key : {"backspace", "escape"}) {
            SCOPED_TRACE(std::string(screen.name) + ", " + key);
            test::TempDir work;
            PlayCopiedStarter(work, start + screen.open + "270 key " + key + "\n", 300,
                              {"-shots", "265:" + work / "open.png,295:" + work / "after.png"}, {{"main.iet", main}});
            EXPECT_FALSE(SamePicture(work / "open.png", reference / "before.png")) << "the screen was open";
            EXPECT_EQ(SamePicture(work / "after.png", reference / "before.png"), std::string(key) == "backspace");
        }
    }
}

// The words the kit's screens take as attributes are translated as the story is: a choice and
// the confirm dialog (its question and its own Yes and No) in a translated language look
// exactly as the same screens do when the game writes the translation's words itself, and the
// option picked still counts.
TEST(Starter, TheChoiceAndTheConfirmDialogShowTheirWordsInThePlayersLanguage)
{
    const std::string po = "msgid \"\"\nmsgstr \"\"\n\"Language: fr\\n\"\n"
                           "\"Content-Type: text/plain; charset=UTF-8\\n\"\n\n"
                           "msgctxt \"choice:text1\"\nmsgid \"Stay\"\nmsgstr \"Rester\"\n\n"
                           "msgctxt \"choice:text2\"\nmsgid \"Go\"\nmsgstr \"Partir\"\n\n"
                           "msgctxt \"confirm:text\"\nmsgid \"Really?\"\nmsgstr \"Vraiment ?\"\n\n"
                           "msgctxt \"confirm_words:yes\"\nmsgid \"Yes\"\nmsgstr \"Oui\"\n\n"
                           "msgctxt \"confirm_words:no\"\nmsgid \"No\"\nmsgstr \"Non\"\n";
    const std::string head = "[&linetag allow=0]\n[setup]\n[var name=s.pref.language data=fr]\n";
    const std::string translated =
        head + "[choice text1=Stay text2=Go]\n[var name=f.picked data=$t.choice]\n[confirm text=Really?]\n";
    const std::string written = head + "[choice text1=Rester text2=Partir]\n[var name=f.picked data=$t.choice]\n"
                                       "[confirm text=\"Vraiment ?\" yes=Oui no=Non]\n";
    const std::string input = "20 click 640 224\n";
    std::string shots[2][2];
    const std::string* stories[2] = {&translated, &written};
    test::TempDir work[2];
    for (int k = 0; k < 2; ++k) {
        shots[k][0] = work[k] / "choice.png";
        shots[k][1] = work[k] / "confirm.png";
        const std::string vars = PlayCopiedStarter(work[k], input, 60, {"-shots", "15:" + shots[k][0] + ",50:" + shots[k][1]},
                                                   {{"main.iet", *stories[k]}, {"tl/fr.po", po}});
        EXPECT_NE(vars.find("f.picked=1\n"), std::string::npos) << vars;
    }
    EXPECT_TRUE(SameRegion(shots[0][0], shots[1][0], 420, 196, 440, 128)) << "the choice's options";
    EXPECT_TRUE(SameRegion(shots[0][1], shots[1][1], 320, 220, 640, 280)) << "the confirm dialog";
    // Without the translation the words differ: the comparisons see the words.
    test::TempDir source;
    PlayCopiedStarter(source, input, 60, {"-shots", "15:" + source / "choice.png,50:" + source / "confirm.png"},
                      {{"main.iet", translated}});
    EXPECT_FALSE(SameRegion(source / "choice.png", shots[1][0], 420, 196, 440, 128));
    EXPECT_FALSE(SameRegion(source / "confirm.png", shots[1][1], 320, 220, 640, 280));
}

}  // namespace
}  // namespace velmora
