// The bundled demo games played through the engine, headless, from the first screen to the
// exit on their last label, with a click every few frames.
#include "DemoPlay.h"
#include "support/TestSupport.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>
#include <string>
#include <vector>

namespace velmora {
namespace {

namespace fs = std::filesystem;
using test::Brightness;
using test::Play;
using test::Playthrough;

// The layout `cmake --install` makes: <prefix>/bin/velmora, its modules in <prefix>/lib/velmora
// and <prefix>/share/velmora/demo, with the demo's art tools left out (a player's copy need not
// have them).
void InstallLayout(const test::TempDir& prefix)
{
    fs::create_directories(prefix / "bin");
    fs::copy_file(VELMORA_EXECUTABLE, prefix / "bin/velmora");
    fs::create_directories(prefix / "lib/velmora");
    for (const char* module :
         {"velmora-ffmpeg.so", "velmora-curl.so", "velmora-opus.so", "velmora-webp.so", "velmora-avif.so",
          "velmora-speechd.so"})
        fs::copy_file(fs::path(VELMORA_EXECUTABLE).parent_path() / module, fs::path(prefix / "lib/velmora") / module);
    const fs::path demo = prefix / "share/velmora/demo";
    fs::create_directories(demo);
    for (const fs::directory_entry& entry : fs::directory_iterator(VELMORA_DEMO_DIR)) {
        if (entry.path().filename() != "tools")
            fs::copy(entry.path(), demo / entry.path().filename(), fs::copy_options::recursive);
    }
}

TEST(Demo, AnInstalledEngineWithoutAGameFolderPlaysTheDemoToTheEnd)
{
    test::TempDir prefix;
    InstallLayout(prefix);
    Playthrough run = Play(prefix / "bin/velmora", {});
    EXPECT_TRUE(run.endedBeforeTheLimit) << run.process.err;
    EXPECT_EQ(run.process.exitCode, 1) << run.process.err;  // only for the limit's shot
    EXPECT_TRUE(run.HasVar("s.datapath=" + (prefix / "share/velmora/demo"))) << run.vars;
    // The title, every scene in order, and the last label, whose [exit] ended the run.
    EXPECT_TRUE(run.HasVar("f.route=start,title,morning,room,sound,evening,night,end")) << run.vars;
    // The title's Start button and the first link of the night scene's choice took the clicks.
    EXPECT_TRUE(run.HasVar("f.choice=stars")) << run.vars;
    // The name prompt's OK link took a click and kept the default name.
    EXPECT_TRUE(run.HasVar("f.player=ハル")) << run.vars;
    // No error and no warning: every picture is found, every tag known, every page fits. The
    // one line is the quit question, which a headless run prints.
    EXPECT_EQ(run.process.err, "Velmora: デモを終了しますか？ [yes/no]\n");
}

// In an English environment the demo plays its English translation: the same route to the end,
// the language setting made for the player, and the question in English.
TEST(Demo, AnEnglishEnvironmentPlaysTheDemoInEnglish)
{
    Playthrough run = Play(VELMORA_EXECUTABLE, {VELMORA_DEMO_DIR}, "en_GB.UTF-8");
    EXPECT_TRUE(run.endedBeforeTheLimit) << run.process.err;
    EXPECT_TRUE(run.HasVar("f.route=start,title,morning,room,sound,evening,night,end")) << run.vars;
    EXPECT_TRUE(run.HasVar("f.choice=stars")) << run.vars;
    EXPECT_TRUE(run.HasVar("s.pref.language=en")) << run.vars;
    EXPECT_EQ(run.process.err, "Velmora: Quit the demo? [yes/no]\n");
}

// The speaker's name is the translation's too: the story's second page, Hana's first line,
// copied (Shift+C) in each language.
TEST(Demo, TheSpeakersNameIsShownInThePlayersLanguage)
{
    const std::pair<const char*, const char*> cases[] = {
        {"C.UTF-8", "ハナ 「おはよう！　わたしはハナ。このデモのあんないやくだよ。」"},
        {"en_GB.UTF-8", "Hana \"Good morning! I'm Hana, your guide through this demo.\""},
    };
    for (const auto& [lang, page] : cases) {
        SCOPED_TRACE(lang);
        Playthrough run = Play(VELMORA_EXECUTABLE, {VELMORA_DEMO_DIR}, lang,
                               "5 click 400 300\n60 click 400 300\n150 click 640 360\n"
                               "250 down shift\n250 key c\n251 up shift\n",
                               "", "", 260);
        const std::vector<std::string> pages = test::CopiedPages(run.tts);
        ASSERT_EQ(pages.size(), 1u) << run.tts;
        EXPECT_EQ(pages[0], page);
    }
}

// The config page's English link chooses the language for the player: the choice is kept in the
// system data and stands over a Japanese environment the next time the game starts.
TEST(Demo, TheConfigPagesLanguageSwitchIsKeptForTheNextStart)
{
    test::TempDir work;
    const std::vector<std::string> environment = {"XDG_DATA_HOME=" + work.Path(), "LANG=C.UTF-8", "LC_ALL=",
                                                  "LC_MESSAGES=", "LANGUAGE="};
    auto run = [&](const std::string& place, const std::string& input) {
        return test::RunProcess(VELMORA_EXECUTABLE,
                                {VELMORA_DEMO_DIR, "-warp", place, "-frames", "200", "-input",
                                 work.Write("input.txt", input), "-vars", work / "vars.txt", "-savedir", work / "save",
                                 "-fsr", "-fixedstep", "-headless"},
                                environment);
    };
    test::ProcessResult choose = run("prefs.iet:prefs", "100 click 487 591\n");  // English
    EXPECT_EQ(choose.exitCode, 0) << choose.err;
    EXPECT_EQ(test::ReadVarsFile(work / "vars.txt")["s.pref.language"], "en");
    test::ProcessResult quit = run("title.iet:quit", "0 answer yes\n");
    EXPECT_EQ(quit.err, "Velmora: Quit the demo? [yes/no]\n");
}

TEST(Demo, TheTitleConfigAndBackAreDrivenByKeysAloneAndByThePadAlone)
{
    // The movie skipped, the focus shown on Start, down twice to Config (shot), into Config;
    // the focus shown again on the first slider, the master volume, one step down; Escape (or
    // the pad's B) leaves the page; on the title again the focus is shown on Start, which
    // starts the game.
    struct Case {
        const char* name;
        const char* show;
        const char* down;
        const char* left;
        const char* click;
        const char* back;
    } cases[] = {{"keys", "key tab", "key down", "key left", "key enter", "key escape"},
                 {"pad", "pad down", "pad down", "pad left", "pad a", "pad b"}};
    for (const Case& c : cases) {
        test::TempDir shots;
        const std::string on = std::string(" ") + c.show + "\n", down = std::string(" ") + c.down + "\n";
        const std::string click = std::string(" ") + c.click + "\n";
        std::string input = "5" + click + "60" + on + "70" + down + "80" + down + "90" + click + "140" + on + "150 " +
                            c.left + "\n" + "170 " + c.back + "\n" + "240" + on + "250" + click;
        for (int frame = 280; frame <= 400; frame += 30)
            input += std::to_string(frame) + click;
        Playthrough run = Play(VELMORA_EXECUTABLE, {VELMORA_DEMO_DIR}, "C.UTF-8", input,
                               "88:" + shots / "config.png" + ",248:" + shots / "start.png");
        EXPECT_TRUE(run.HasVar("f.route=start,title,morning")) << c.name << "\n" << run.vars << run.process.err;
        EXPECT_TRUE(run.HasVar("s.pref.mastervol=900")) << c.name << "\n" << run.vars;
        // The focused button has the hover art: its label is brighter than in the other shot.
        const double configFocused = Brightness(shots / "config.png", 340, 425, 140, 30);
        const double configNot = Brightness(shots / "start.png", 340, 425, 140, 30);
        const double startFocused = Brightness(shots / "start.png", 340, 285, 140, 30);
        const double startNot = Brightness(shots / "config.png", 340, 285, 140, 30);
        EXPECT_GT(configFocused, configNot + 20.0) << c.name << ": Config focused";
        EXPECT_GT(startFocused, startNot + 20.0) << c.name << ": Start focused";
    }
}

TEST(Demo, TheShiftJisDemoPlaysToTheEnd)
{
    Playthrough run = Play(VELMORA_EXECUTABLE, {std::string(VELMORA_DEMO_DIR) + "/sjis"});
    EXPECT_TRUE(run.endedBeforeTheLimit) << run.process.err;
    EXPECT_EQ(run.process.exitCode, 1) << run.process.err;  // only for the limit's shot
    // The script's own Shift_JIS bytes for ソフトの表示テスト, two of whose characters end in
    // 0x5C (the backslash byte), copied from a quoted attribute just before [exit].
    EXPECT_TRUE(run.HasVar("f.end=\x83\x5c\x83\x74\x83\x67\x82\xcc\x95\x5c\x8e\xa6\x83\x65\x83\x58\x83\x67"))
        << run.vars;
    EXPECT_EQ(run.process.err, "");
}

}  // namespace
}  // namespace velmora
