// The demo's screens driven headless as a player drives them, and what the player trying the demo
// first tripped over: each case shows, in shots, variables or the page copied, that it no longer
// happens.
#include "DemoPlay.h"
#include "support/TestSupport.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <string>
#include <vector>

namespace velmora {
namespace {

using test::Brightness;
using test::CopiedPages;
using test::MeanDifference;
using test::Play;
using test::Playthrough;

// The movie skipped at frame 5 and the title's Start at 60: the first line of the story is
// whole on the screen by frame 150.
const std::string kToTheStory = "5 click 400 300\n60 click 400 300\n";
// The text of the message window, and its top edge where no slot or link of a screen lies.
constexpr int32_t kTextLeft = 90, kTextTop = 530, kTextWidth = 1100, kTextHeight = 160;

// Shift+C at FRAME: the page on show is copied, and the -tts file records it.
std::string CopyPageAt(int frame)
{
    const std::string f = std::to_string(frame);
    return f + " down shift\n" + f + " key c\n" + std::to_string(frame + 1) + " up shift\n";
}

std::string Shot(const test::TempDir& dir, int frame, const std::string& name)
{
    return std::to_string(frame) + ":" + (dir / (name + ".png"));
}

// Each screen the menu opens over the story (save, load, history, config) closes with Escape,
// the right button, the pad's B or its own Back, also after turning a page of the saves. The
// story is then as it was (the text where it stood, shot against the shot before the menu),
// the window was not over the screen while it showed, and the next click prints the next line
// alone on the page.
TEST(DemoScreens, EveryScreenOfTheMenuClosesCleanlyAndTheStoryGoesOnWhereItWas)
{
    struct Screen {
        const char* name;
        int menuRow;      // y of its entry in the menu
        const char* back;  // a click on its Back
    } const save{"save", 112, "click 85 566"}, load{"load", 160, "click 85 566"},
        history{"history", 304, "click 1140 644"}, config{"config", 448, "click 387 635"};
    struct Case {
        const Screen& screen;
        const char* close;  // at frame 250
        const char* before = "";
    } cases[] = {
        {save, "key escape"},
        {save, "rclick 640 360"},
        {save, "pad b"},
        {save, save.back},
        {save, "key escape", "230 click 298 507\n"},  // on page 2
        {load, "rclick 640 360"},
        {load, load.back},
        {history, "key escape"},
        {history, "pad b"},
        {history, history.back},
        {config, "rclick 640 360"},
        {config, "pad b"},
        {config, config.back},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(std::string(c.screen.name) + ", " + c.close);
        test::TempDir shots;
        const std::string input = kToTheStory + "160 rclick 640 360\n200 click 640 " +
                                  std::to_string(c.screen.menuRow) + "\n" + c.before + "250 " + c.close +
                                  "\n300 click 640 360\n" + CopyPageAt(360);
        Playthrough run = Play(VELMORA_EXECUTABLE, {VELMORA_DEMO_DIR}, "C.UTF-8", input,
                               Shot(shots, 150, "before") + "," + Shot(shots, 240, "open") + "," +
                                   Shot(shots, 290, "after"),
                               "", 400);
        EXPECT_EQ(run.process.err, "");
        const std::vector<std::string> pages = CopiedPages(run.tts);
        ASSERT_EQ(pages.size(), 1u) << run.tts;
        EXPECT_EQ(pages[0], "ハナ 「おはよう！　わたしはハナ。このデモのあんないやくだよ。」");
        EXPECT_LT(MeanDifference(shots / "before.png", shots / "after.png", kTextLeft, kTextTop, kTextWidth,
                                 kTextHeight),
                  1.0);
        // The window's bright top edge, right of every screen's text and left of the history's
        // buttons: gone under the screen.
        EXPECT_LT(Brightness(shots / "open.png", 700, 512, 300, 6),
                  Brightness(shots / "before.png", 700, 512, 300, 6) - 40);
    }
}

// The title's Continue (the load screen) and Config close with Escape, the right button and the
// pad's B as with their Back; the title is then whole again and its Start starts the story.
TEST(DemoScreens, TheTitlesScreensCloseByEveryKey)
{
    for (const char* open : {"click 400 370", "click 400 440"}) {
        for (const char* close : {"key escape", "rclick 640 360", "pad b"}) {
            SCOPED_TRACE(std::string(open) + ", " + close);
            Playthrough run = Play(VELMORA_EXECUTABLE, {VELMORA_DEMO_DIR}, "C.UTF-8",
                                   std::string("5 click 400 300\n60 ") + open + "\n120 " + close +
                                       "\n200 click 450 305\n",
                                   "", "", 260);
            EXPECT_EQ(run.process.err, "");
            EXPECT_TRUE(run.HasVar("f.route=start,title,morning")) << run.vars;
        }
    }
}

// Config from the title: a click where Start was does nothing while the page is open, Back
// comes to the title, and the story then starts exactly as it does without a visit to Config:
// no slider, no text of the page stays over its scenes.
TEST(DemoScreens, ConfigFromTheTitleLeavesNothingBehind)
{
    test::TempDir shots;
    Playthrough visit = Play(VELMORA_EXECUTABLE, {VELMORA_DEMO_DIR}, "C.UTF-8",
                             "5 click 400 300\n60 click 400 440\n100 click 400 300\n130 click 387 635\n"
                             "200 click 400 300\n",
                             Shot(shots, 330, "visit"), "", 340);
    Playthrough straight = Play(VELMORA_EXECUTABLE, {VELMORA_DEMO_DIR}, "C.UTF-8", "5 click 400 300\n200 click 400 300\n",
                                Shot(shots, 330, "straight"), "", 340);
    EXPECT_EQ(visit.process.err, "");
    EXPECT_TRUE(visit.HasVar("f.route=start,title,morning")) << visit.vars;
    EXPECT_LT(MeanDifference(shots / "visit.png", shots / "straight.png", 0, 0, 1280, 720), 0.5);
}

// Exit and then No: the title stays as it was, drawn once (a title printed again lands a second
// name below the first, where the shot before Exit shows only the sky).
TEST(DemoScreens, ExitAndNoLeaveTheTitleAsItWas)
{
    test::TempDir shots;
    Playthrough run = Play(VELMORA_EXECUTABLE, {VELMORA_DEMO_DIR}, "C.UTF-8",
                           "5 click 400 300\n60 answer no\n70 click 400 510\n", Shot(shots, 65, "before") + "," +
                                                                                   Shot(shots, 130, "after"),
                           "", 140);
    EXPECT_EQ(run.process.err, "Velmora: デモを終了しますか？ [yes/no]\n");
    EXPECT_TRUE(run.HasVar("f.route=start")) << run.vars;
    EXPECT_LT(MeanDifference(shots / "before.png", shots / "after.png", 830, 400, 320, 200), 0.5);
}

// Scene 5 turns the music down for two lines. The game closed on the quiet line keeps the
// player's music volume as it was, for the next start too.
TEST(DemoScreens, ClosingWhileTheMusicIsDownKeepsThePlayersVolume)
{
    test::TempDir save;
    Playthrough quiet = Play(VELMORA_EXECUTABLE, {VELMORA_DEMO_DIR, "-warp", "scene5.iet:quiet"}, "C.UTF-8",
                             "60 close\n", "", save.Path(), 100);
    EXPECT_TRUE(quiet.HasVar("s.bgmvol=1000")) << quiet.vars;
    Playthrough next = Play(VELMORA_EXECUTABLE, {VELMORA_DEMO_DIR}, "C.UTF-8", "1 move 0 0\n", "", save.Path(), 3);
    EXPECT_TRUE(next.HasVar("s.bgmvol=1000")) << next.vars;
}

// A slot saved from the menu shows the scene in its thumbnail: its colours are the scene's
// (kept before the menu showed), not those of the dimmed menu.
TEST(DemoScreens, TheSlotsThumbnailShowsTheSceneNotTheMenu)
{
    test::TempDir shots, save;
    Playthrough run = Play(VELMORA_EXECUTABLE, {VELMORA_DEMO_DIR}, "C.UTF-8",
                           kToTheStory + "160 rclick 640 360\n200 click 640 107\n240 click 300 74\n",
                           Shot(shots, 150, "scene") + "," + Shot(shots, 190, "menu"), save.Path(), 300);
    EXPECT_EQ(run.process.err, "");
    ASSERT_TRUE(std::filesystem::exists(save / "slot1.png"));
    const double scene = test::MeanLevel(shots / "scene.png"), menu = test::MeanLevel(shots / "menu.png");
    const double thumbnail = test::MeanLevel(save / "slot1.png");
    EXPECT_NEAR(thumbnail, scene, 6.0);
    EXPECT_GT(std::abs(thumbnail - menu), 40.0);
}

// The save screen's slots are whole buttons and its Delete asks before it empties a slot, in
// the demo's own dialog: slot 1 saved from the first line (a ruby line, kept whole, its bases
// without their readings, in the language shown) with a click on the empty corner of its box;
// then the save screen again, Delete, the slot's thumbnail, and the dialog's Yes, No or Escape.
TEST(DemoScreens, TheWholeSlotSavesAndDeleteAsksFirst)
{
    const std::string saved = kToTheStory + "160 rclick 640 360\n200 click 640 107\n240 click 600 150\n";
    const std::string deleting = "280 rclick 640 360\n320 click 640 107\n360 click 165 566\n400 click 100 100\n";
    struct Case {
        const char* name;
        const char* lang;
        std::string input;
        bool kept;
        const char* line;  // g.slot1.line at the end
    } cases[] = {
        {"saved", "C.UTF-8", saved, true, "朝の丘に、やわらかな光がさしている。"},
        {"saved in English", "en_GB.UTF-8", saved, true, "Soft light falls across the hill this morning."},
        {"deleted", "C.UTF-8", saved + deleting + "440 click 500 414\n480 key escape\n", false, ""},
        {"kept by No", "C.UTF-8", saved + deleting + "440 click 780 414\n480 key escape\n", true,
         "朝の丘に、やわらかな光がさしている。"},
        {"kept by Escape", "C.UTF-8", saved + deleting + "440 key escape\n480 key escape\n", true,
         "朝の丘に、やわらかな光がさしている。"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        test::TempDir save;
        Playthrough run = Play(VELMORA_EXECUTABLE, {VELMORA_DEMO_DIR}, c.lang, c.input, "", save.Path(), 520);
        EXPECT_EQ(run.process.err, "");
        EXPECT_EQ(std::filesystem::exists(save / "slot1.dat"), c.kept);
        EXPECT_EQ(std::filesystem::exists(save / "slot1.png"), c.kept);
        EXPECT_TRUE(run.HasVar("g.slot1.line=" + std::string(c.line))) << run.vars;
    }
}

// With Auto on, a line with a voice stays until the voice has ended (the demo's voices play
// on the channel automode waits for), and then the page turns. The mix is in frame time
// (-audio), so the voice of 3.8 s from about frame 151 ends near frame 377.
TEST(DemoScreens, AutoWaitsForTheVoiceBeforeTurningThePage)
{
    test::TempDir shots;
    Playthrough run = Play(VELMORA_EXECUTABLE, {VELMORA_DEMO_DIR, "-audio", shots / "mix.wav"}, "C.UTF-8",
                           kToTheStory + "150 click 640 360\n200 key a\n",
                           Shot(shots, 210, "start") + "," + Shot(shots, 360, "late") + "," + Shot(shots, 480, "after"),
                           "", 490);
    EXPECT_EQ(run.process.err, "");
    EXPECT_LT(MeanDifference(shots / "start.png", shots / "late.png", kTextLeft, kTextTop, kTextWidth, kTextHeight),
              0.5);
    EXPECT_GT(MeanDifference(shots / "start.png", shots / "after.png", kTextLeft, kTextTop, kTextWidth, kTextHeight),
              2.0);
}

// With captions on (turned on in the Shift+A menu, kept for the next start), the first voiced
// line shows its caption above the message window: the name and the line read exactly as they
// do with captions off.
TEST(DemoScreens, CaptionsLeaveTheMessageWindowsTextAsItIs)
{
    test::TempDir shots, captionsOn, captionsOff;
    const std::string menu = "2 down shift\n2 key a\n3 up shift\n8 key down\n13 key down\n18 key down\n"
                             "23 key enter\n28 key escape\n";
    Playthrough turnOn = Play(VELMORA_EXECUTABLE, {VELMORA_DEMO_DIR}, "C.UTF-8", menu, "", captionsOn.Path(), 40);
    EXPECT_TRUE(turnOn.HasVar("s.pref.captions=1")) << turnOn.vars;
    const std::string toTheVoice = kToTheStory + "150 click 640 360\n";
    Playthrough on = Play(VELMORA_EXECUTABLE, {VELMORA_DEMO_DIR}, "C.UTF-8", toTheVoice, Shot(shots, 210, "on"),
                          captionsOn.Path(), 220);
    Playthrough off = Play(VELMORA_EXECUTABLE, {VELMORA_DEMO_DIR}, "C.UTF-8", toTheVoice, Shot(shots, 210, "off"),
                           captionsOff.Path(), 220);
    EXPECT_EQ(on.process.err, "");
    // The box of the layer the scenes print on (macro.iet's fontdefault).
    constexpr int32_t kBoxLeft = 96, kBoxTop = 534, kBoxWidth = 1090, kBoxHeight = 160;
    EXPECT_EQ(MeanDifference(shots / "on.png", shots / "off.png", kBoxLeft, kBoxTop, kBoxWidth, kBoxHeight), 0.0);
    EXPECT_GT(MeanDifference(shots / "on.png", shots / "off.png", 0, 0, 1280, kBoxTop), 1.0) << "a caption shows";
}

// The Config's page of text options switches captions too, in either language.
TEST(DemoScreens, TheTextOptionsPageSwitchesCaptions)
{
    struct Case {
        const char* lang;
        const char* row;
    } cases[] = {{"C.UTF-8", "字幕（音の説明）：オン"}, {"en_GB.UTF-8", "Captions of sounds: on"}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.lang);
        Playthrough run = Play(VELMORA_EXECUTABLE, {VELMORA_DEMO_DIR, "-warp", "prefs.iet:prefs_text"}, c.lang,
                               "20 click 250 341\n" + CopyPageAt(40), "", "", 50);
        EXPECT_EQ(run.process.err, "");
        EXPECT_TRUE(run.HasVar("s.pref.captions=1")) << run.vars;
        const std::vector<std::string> pages = CopiedPages(run.tts);
        ASSERT_EQ(pages.size(), 1u) << run.tts;
        EXPECT_NE(pages[0].find(c.row), std::string::npos) << pages[0];
    }
}

// The night scene's choice lays its options on buttons of their own, one a row: played to the
// end clicking by turns on the title's Start (also the name entry's OK) and on the second row,
// the second option is the one taken, in Japanese and in English (whose options come from
// tl/en.po, the script writing them once).
TEST(DemoScreens, TheChoicesOptionsAreButtonsOnRowsOfTheirOwn)
{
    std::string input;
    for (int frame = 10; frame < test::kFrameLimit; frame += 5)
        input += std::to_string(frame) + (frame % 10 ? " click 830 277\n" : " click 450 305\n");
    for (const char* lang : {"C.UTF-8", "en_GB.UTF-8"}) {
        SCOPED_TRACE(lang);
        Playthrough run = Play(VELMORA_EXECUTABLE, {VELMORA_DEMO_DIR}, lang, input);
        EXPECT_TRUE(run.endedBeforeTheLimit) << run.process.err;
        EXPECT_TRUE(run.HasVar("f.route=start,title,morning,room,sound,evening,night,end")) << run.vars;
        EXPECT_TRUE(run.HasVar("f.choice=home")) << run.vars;
    }
}

// The name entry's OK, highlighted under the pointer on the light morning scene, reads: its
// letters stand well above what lies around them.
TEST(DemoScreens, TheNameEntrysHighlightedOkReadsOnTheLightScene)
{
    test::TempDir shots;
    std::string input = kToTheStory;
    for (int frame = 150; frame <= 330; frame += 30)
        input += std::to_string(frame) + " click 640 650\n";  // on to the name's question
    Playthrough run = Play(VELMORA_EXECUTABLE, {VELMORA_DEMO_DIR}, "C.UTF-8", input + "380 move 500 318\n",
                           Shot(shots, 400, "ok"), "", 410);
    EXPECT_EQ(run.process.err, "");
    const std::string ok = shots / "ok.png";
    EXPECT_GT(Brightness(ok, 430, 298, 145, 40) - test::MeanLevel(ok, 430, 298, 145, 40), 80.0);
}

// The moon halo of the night scene glows out to nothing inside its frames: along the top, the
// bottom and the left edge of its layer (the right one is the screen's) the picture just inside
// is the sky just outside, at every size the glow takes.
TEST(DemoScreens, TheMoonHaloHasNoSquareEdge)
{
    constexpr int32_t kLeft = 1032, kTop = 62, kSide = 256;  // scene4.iet's sky.moon
    test::TempDir shots;
    std::string list;
    // The wipe ends near frame 60 and the fireflies, which wander at random, start after the
    // falling star's 1.1 s: the shots in between see a quarter of the halo's 1 s cycle apart.
    const int frames[] = {70, 85, 100, 115};
    for (int frame : frames)
        list += (list.empty() ? "" : ",") + Shot(shots, frame, std::to_string(frame));
    Playthrough run = Play(VELMORA_EXECUTABLE, {VELMORA_DEMO_DIR, "-warp", "scene4.iet:night", "-seed", "1"},
                           "C.UTF-8", "1 move 0 0\n", list, "", 120);
    for (int frame : frames) {
        SCOPED_TRACE(frame);
        const std::string shot = shots / (std::to_string(frame) + ".png");
        struct Edge {
            const char* name;
            int32_t insideLeft, insideTop, outsideLeft, outsideTop, width, height;
        } edges[] = {
            {"top", kLeft, kTop, kLeft, kTop - 3, kSide - 8, 2},
            // Right of the sparkle that crosses the bottom edge near x 1113.
            {"bottom", kLeft + 110, kTop + kSide - 2, kLeft + 110, kTop + kSide + 1, kSide - 118, 2},
            {"left", kLeft, kTop, kLeft - 3, kTop, 2, kSide},
        };
        for (const Edge& e : edges) {
            const double inside = test::MeanLevel(shot, e.insideLeft, e.insideTop, e.width, e.height);
            const double outside = test::MeanLevel(shot, e.outsideLeft, e.outsideTop, e.width, e.height);
            ASSERT_GE(inside, 0.0) << run.process.err;
            EXPECT_NEAR(inside, outside, 4.0) << e.name;
        }
    }
}

// The README's picture is the Config screen as the engine draws it now, in English (made by
// demo/tools/make-screenshot.sh: run it again when the screen changes).
TEST(DemoScreens, TheReadmesPictureIsTheConfigScreenAsDrawnNow)
{
    test::TempDir shots;
    Playthrough run = Play(VELMORA_EXECUTABLE, {VELMORA_DEMO_DIR}, "en_GB.UTF-8", "5 click 400 300\n60 click 400 440\n",
                           Shot(shots, 100, "config"), "", 110);
    EXPECT_EQ(run.process.err, "");
    const std::string readme = std::string(VELMORA_DEMO_DIR) + "/../docs/preferences.png";
    EXPECT_LT(MeanDifference(shots / "config.png", readme, 0, 0, 1280, 720), 0.5)
        << "demo/tools/make-screenshot.sh writes docs/preferences.png again";
}

// The about page names the engine by its own version, the one -version prints; the version
// games compare against stays as it was.
TEST(DemoScreens, TheAboutPageShowsTheEnginesOwnVersion)
{
    const test::ProcessResult version = test::RunProcess(VELMORA_EXECUTABLE, {"-version"});
    const std::string number = version.out.substr(8, version.out.find(' ', 8) - 8);  // "velmora 0.1.0 (build ...)"
    Playthrough run = Play(VELMORA_EXECUTABLE, {VELMORA_DEMO_DIR, "-warp", "prefs.iet:prefs"}, "en_GB.UTF-8",
                           "60 click 250 635\n" + CopyPageAt(100), "", "", 110);
    EXPECT_TRUE(run.HasVar("s.velmoraversion=" + number)) << run.vars;
    EXPECT_TRUE(run.HasVar("s.engineversion=1.40.0.1169")) << run.vars;
    const std::vector<std::string> pages = CopiedPages(run.tts);
    ASSERT_EQ(pages.size(), 1u) << run.tts;
    EXPECT_NE(pages[0].find("Engine: Velmora " + number), std::string::npos) << pages[0];
}

// The screens' own words are written once, in Japanese, and read in English from tl/en.po: an
// empty slot of the save screen, reached with Tab, is said as its word in the language shown,
// and the history's Back button shows other words in English than in Japanese.
TEST(DemoScreens, TheScreensWordsReadInThePlayersLanguage)
{
    struct Case {
        const char* lang;
        const char* said;  // the first slot, focused with self-voicing on
    } cases[] = {{"C.UTF-8", "No.1 空き"}, {"en_GB.UTF-8", "No.1 empty"}};
    std::string back[2];
    test::TempDir shots;
    for (int k = 0; k < 2; ++k) {
        const Case& c = cases[k];
        SCOPED_TRACE(c.lang);
        Playthrough slots = Play(VELMORA_EXECUTABLE, {VELMORA_DEMO_DIR}, c.lang,
                                 kToTheStory + "150 key v\n160 rclick 640 360\n200 click 640 107\n240 key tab\n", "",
                                 "", 280);
        EXPECT_EQ(slots.process.err, "");
        EXPECT_NE(slots.tts.find(std::string("\n") + c.said + "\n"), std::string::npos) << slots.tts;
        back[k] = Shot(shots, 240, "history" + std::to_string(k));
        Playthrough history = Play(VELMORA_EXECUTABLE, {VELMORA_DEMO_DIR}, c.lang,
                                   kToTheStory + "160 rclick 640 360\n200 click 640 304\n", back[k], "", 260);
        EXPECT_EQ(history.process.err, "");
    }
    const std::string path[2] = {shots / "history0.png", shots / "history1.png"};
    EXPECT_GT(MeanDifference(path[0], path[1], 1040, 620, 200, 48), 1.0) << "the Back button's words";
    EXPECT_LT(MeanDifference(path[0], path[1], 1040, 50, 200, 48), 0.5) << "the arrows stay as they are";
}

}  // namespace
}  // namespace velmora
