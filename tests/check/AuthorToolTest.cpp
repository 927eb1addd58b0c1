// velmora-check, -tags, -warp and reload, run through the real executables.
#include "support/TestSupport.h"

#include <gtest/gtest.h>

#include <chrono>
#include <filesystem>
#include <fstream>
#include <thread>

namespace velmora {
namespace {

// The scripts written beside this file are UTF-8, as CHARSET says. The Shift_JIS test writes its
// own system.ini for that reason.
const char kSystemIni[] = "[SYSTEM]\nBOOT=main.iet\nCHARSET=utf-8\n[WINDOW]\nWIDTH=320\nHEIGHT=240\n";

// Runs the checker with the game folder as its only argument. The result holds the exit code and
// both output streams, so tests can tell the report from ordinary output.
test::ProcessResult Check(const std::string& game)
{
    return test::RunProcess(VELMORA_CHECK_EXECUTABLE, {game});
}

// One of each problem the checker finds, and beside each a line that must pass.
TEST(Checker, ReportsEachProblemOnceWithItsLine)
{
    test::TempDir game;
    game.Write("system.ini", kSystemIni);
    const std::string data = VELMORA_TEST_DATA;
    game.Write("image/pic.png", test::ReadFileBytes(data + "/graphics/data/sprite.png"));
    game.Write("image/sprite.webp", test::ReadFileBytes(data + "/graphics/data/sprite-lossy.webp"));
    game.Write("image/photo.AVIF", test::ReadFileBytes(data + "/graphics/data/sprite.avif"));
    game.Write("image/fake.png", "text, not a picture");
    game.Write("image/both", "a stray file without extension");
    game.Write("image/both.avif", test::ReadFileBytes(data + "/graphics/data/sprite.avif"));
    game.Write("sound/se.ogg", test::ReadFileBytes(data + "/fuzz/fuzz_sound/short.ogg"));
    game.Write("sound/music.opus", test::ReadFileBytes(data + "/sound/data/music.opus"));
    game.Write("sound/fake.wav", "RIFF....AVI ");
    game.Write("macro.iet", "*mymacro\n[return]\n");
    game.Write("other.iet", "*there\n[return]\n*twice\n*twice\n");
    game.Write("main.iet",
               "[&linetag allow=0]\n"                           // 1
               "[lyc id=bg]\n"                                  // 2 required file missing
               "[nosuchtag a=1]\n"                              // 3 neither tag nor macro
               "[mymacro x=1]\n"                                // 4 a macro: fine
               "[jump target=*x]\n"                             // 5 unknown attribute
               "[jump label=nowhere]\n"                         // 6 missing label
               "[call file=gone.iet label=a]\n"                 // 7 missing file
               "[call file=other.iet label=there]\n"            // 8 fine
               "[lyc id=a file=image/none]\n"                   // 9 missing image
               "[lyc id=b file=image/pic]\n"                    // 10 found with its extension
               "[seplay id=s file=sound/none]\n"                // 11 missing sound
               "[seplay id=s file=sound/se]\n"                  // 12 fine
               "[lyc id=c file=$f.picture]\n"                   // 13 an expression: not judged
               "[jump label=$f.target]\n"                       // 14 not judged either
               "[lytween id=a param=size from=0 to=x msec=100 ease=wobbly]\n"  // 15 three problems
               "[if estimate=1]\n"                              // 16 never closed
               "[/loop]\n"                                      // 17 never opened
               "*start\n"                                       // 18
               "*start\n"                                       // 19 duplicate
               "[lyc id=d file=image/fake]\n"                  // 20 found, but holds no picture
               "[splay file=sound/music]\n"                    // 21 Ogg Opus: fine
               "[lyc id=e file=image/sprite]\n"                // 22 WebP: fine
               "[lyc id=f file=image/photo]\n"                 // 23 AVIF, upper-case extension: fine
               "[seplay id=t file=sound/fake.wav]\n"           // 24 found, but holds no sound
               "[lyc id=g file=image/both]\n"                  // 25 the stray file gives way: fine
               "[exit]\n");
    test::ProcessResult result = Check(game.Path());
    EXPECT_EQ(result.exitCode, 1);
    EXPECT_EQ(result.out, "");
    EXPECT_EQ(result.err,
              "main.iet(2): [ERROR] タグ lyc の必須パラメータ file が見つかりません。このタグは無視されます。\n"
              "main.iet(3): [nosuchtag] is neither a tag nor a macro (the engine logs: 未知のタグ、または未定義のマクロです。)\n"
              "main.iet(5): [jump] has no attribute target\n"
              "main.iet(6): [jump] label *nowhere not found in main.iet\n"
              "main.iet(7): [call] scenario file gone.iet not found\n"
              "main.iet(9): [lyc] image image/none not found\n"
              "main.iet(11): [seplay] sound sound/none not found\n"
              "main.iet(15): [lytween] to=x is not a number\n"
              "main.iet(15): [lytween] unknown ease wobbly\n"
              "main.iet(15): [lytween] unknown param size\n"
              "main.iet(16): [if] without its [/if]\n"
              "main.iet(17): [/loop] without its [loop] (inside the [if] of line 16)\n"
              "main.iet(19): label *start defined again (first at line 18)\n"
              "main.iet(20): [lyc] image image/fake.png is none of the formats the engine reads (PNG, JPEG, WebP or AVIF)\n"
              "main.iet(24): [seplay] sound sound/fake.wav is none of the formats the engine reads (Ogg Vorbis, WAVE or Ogg Opus)\n"
              "other.iet(4): label *twice defined again (first at line 3)\n");
}

// What a tag's row lists is what both the checker and the engine's -log 2 judge: attributes of
// tags that read another reader's list (font), of var's functions, and values a row names.
TEST(Checker, RowsJudgeAttributesAndValuesAsTheEngineDoes)
{
    test::TempDir game;
    game.Write("system.ini", kSystemIni);
    game.Write("main.iet",
               "[&linetag allow=0]\n"                                              // 1
               "[font size=20 sise=3]\n"                                           // 2 a typo
               "[var name=f.a system=substr source=abc position=1 length=1]\n"     // 3 the function's own
               "[var name=f.b system=substr sorce=abc]\n"                          // 4 not the function's
               "[var name=f.c data=1 position=2]\n"                                // 5 with data, no function
               "[exec command=dance]\n"                                            // 6 no such command
               "[chgmsg id=m stack=0 layer=x]\n"                                   // 7 not chgmsg's
               "[scetween mode=add type=sideways param=alpha]\n"                   // 8 no such list
               "[setonclick id=x handler=var name=f.d data=1]\n"                   // 9 the handler's: fine
               "[glyph layer=g homing=1 rpleft=4]\n"                               // 10 fine
               "[setonpush action=rclik handler=var name=f.e data=1]\n"            // 11 no such action
               "[setonpush action=rclick handler=var name=f.e data=1]\n"           // 12 fine
               "[exit]\n");
    test::ProcessResult check = Check(game.Path());
    EXPECT_EQ(check.exitCode, 1);
    EXPECT_EQ(check.err, "main.iet(2): [font] has no attribute sise\n"
                         "main.iet(4): [var] has no attribute sorce\n"
                         "main.iet(5): [var] has no attribute position\n"
                         "main.iet(6): [exec] unknown command dance\n"
                         "main.iet(7): [chgmsg] has no attribute layer\n"
                         "main.iet(8): [scetween] unknown type sideways\n"
                         "main.iet(11): [setonpush] unknown action rclik\n");

    test::ProcessResult run = test::RunProcess(
        VELMORA_EXECUTABLE, {game.Path(), "-frames", "20", "-vars", game / "vars.txt", "-log", "2", "-savedir",
                             game / "save", "-fixedstep", "-headless"});
    EXPECT_EQ(run.exitCode, 0);
    EXPECT_EQ(run.err, "main.iet(2): [font] 未知のパラメータ sise は無視されます。\n"
                       "main.iet(4): [var] 未知のパラメータ sorce は無視されます。\n"
                       "main.iet(5): [var] 未知のパラメータ position は無視されます。\n"
                       "main.iet(6): [exec] 未知のコマンド dance は無視されます。\n"
                       "main.iet(7): [chgmsg] 未知のパラメータ layer は無視されます。\n"
                       "main.iet(11): [setonpush] action=\"rclik\" is not a player action; the tag is ignored\n");
    EXPECT_NE(test::ReadFileBytes(game / "vars.txt").find("f.a=b\n"), std::string::npos);
}

// The flags of a row say which attributes name files and numbers, and its closing tag what
// must close it, for every tag alike.
TEST(Checker, FilesAndNumbersAreJudgedByTheRowsFlags)
{
    test::TempDir game;
    game.Write("system.ini", kSystemIni);
    game.Write("image/pic.png", test::ReadFileBytes(std::string(VELMORA_TEST_DATA) + "/graphics/data/sprite.png"));
    game.Write("other.iet", "*there\n[return]\n");
    game.Write("anim/rgb.mja", "MJA: past its signature not read");
    game.Write("main.iet",
               "[&linetag allow=0]\n"                                                      // 1
               "[anime id=a mode=init file=image/gone]\n"                                  // 2 a frame's image
               "[anime id=a mode=add file=image/pic time=soon]\n"                          // 3 a number
               "[slider id=s x=0 y=0 width=1 background_path=image/pic controller_path=image/knob var_min=0 "
               "var_max=9 var_name=f.v]\n"                                                 // 4 the knob's image
               "[font size=big layermode=glow]\n"                                          // 5 a number, a word
               "[setonclick id=a file=nowhere.iet]\n"                                      // 6 a handler's file
               "[setonclick id=a file=image/pic handler=lyc]\n"                            // 7 lyc's file: fine
               "[rclick allow=1 file=other]\n"                                             // 8 found as other.iet
               "[macroadd file=gone]\n"                                                    // 9 a scenario
               "[trans type=fade time=500]\n"                                              // 10 no such type
               "[ruby text=a]\n"                                                           // 11 never closed
               "[/link]\n"                                                                 // 12 never opened
               "[video file=anim/rgb]\n"                                                   // 13 a movie: no .mja
               "[video id=m file=anim/gone]\n"                                             // 14 an animation
               "[video id=m file=anim/rgb]\n"                                              // 15 found as rgb.mja
               "[lytween id=a param=left from=0 to=1 msec=1 ease=easeinout_bounce]\n"      // 16 a known ease
               "[exit]\n");
    test::ProcessResult check = Check(game.Path());
    EXPECT_EQ(check.exitCode, 1);
    EXPECT_EQ(check.err, "main.iet(2): [anime] image image/gone not found\n"
                         "main.iet(3): [anime] time=soon is not a number\n"
                         "main.iet(4): [slider] image image/knob not found\n"
                         "main.iet(5): [font] size=big is not a number\n"
                         "main.iet(5): [font] unknown layermode glow\n"
                         "main.iet(6): [setonclick] scenario file nowhere.iet not found\n"
                         "main.iet(9): [macroadd] scenario file gone not found\n"
                         "main.iet(10): [trans] unknown type fade\n"
                         "main.iet(11): [ruby] without its [/ruby]\n"
                         "main.iet(12): [/link] without its [link] (inside the [ruby] of line 11)\n"
                         "main.iet(13): [video] movie anim/rgb not found\n"
                         "main.iet(14): [video] animation anim/gone not found\n");
}

// A layer that shows a picture has no children. With the paths written out, a tag that places a
// layer under one is reported, as long as nothing the file does not show could have changed the
// layers between the two (a label, a macro, a condition, a path in an expression); a deletion
// ends the picture. The engine says the same of the lines it reaches.
TEST(Checker, LayersUnderAPictureAreReportedWhenThePathsAreWrittenOut)
{
    test::TempDir game;
    game.Write("system.ini", kSystemIni);
    std::filesystem::create_directories(game / "image");
    std::filesystem::copy_file(std::string(VELMORA_SOURCE_DIR) + "/tests/scenarios/transitions/red.png",
                               game / "image/pic.png");
    game.Write("film.mja", "MJA: only its signature is read by the checker");
    game.Write("macro.iet", "*mymacro\n[return]\n");
    game.Write("main.iet",
               "[&linetag allow=0]\n"                                            // 1
               "[lyc id=ch file=image/pic]\n"                                    // 2
               "[lyc id=ch.face file=image/pic]\n"                               // 3 under an image
               "[anime id=spin mode=init file=image/pic]\n"                      // 4
               "[video id=spin.m file=film]\n"                                   // 5 under an animation
               "[lyc id=box.a file=image/pic][lyc id=box.b file=image/pic]\n"    // 6 box: a container
               "[lyc id=box.a.b.c file=image/pic]\n"                             // 7 under box.a
               "[lydel id=ch][lyc id=ch.face file=image/pic]\n"                  // 8 ch went first
               "[lyc id=pic file=image/pic]\n"                                   // 9
               "[lytween id=pic param=alpha from=0 to=255 msec=10 delete=1]\n"   // 10 goes at its end
               "[lyc id=pic.x file=image/pic]\n"                                 // 11 not judged
               "[lyc id=bg file=image/pic][mymacro][lyc id=bg.x file=image/pic]\n"  // 12 after a macro
               "[lyc id=bg file=image/pic][if estimate=1][/if][lyc id=bg.y file=image/pic]\n"  // 13
               "[lyc id=bg file=image/pic][lyc id=$f.where file=image/pic][lyc id=bg.z file=image/pic]\n"  // 14
               "[lyc id=bg file=image/pic]\n"                                    // 15
               "*there\n"                                                        // 16
               "[lyc id=bg.w file=image/pic]\n"                                  // 17 after a label
               "[lyc id=box file=image/pic][lyc id=box.a.q file=image/pic]\n"    // 18 box replaced
               "[exit]\n");
    const std::string tail = " は画像のレイヤーなので、その下にレイヤーは置けません。)\n";
    test::ProcessResult check = Check(game.Path());
    EXPECT_EQ(check.exitCode, 1);
    EXPECT_EQ(check.err,
              "main.iet(3): [lyc] id=ch.face is under ch, which shows a picture (line 2): it has no children, so "
              "nothing is made (the engine logs: レイヤー ch" + tail +
              "main.iet(5): [video] id=spin.m is under spin, which shows a picture (line 4): it has no children, so "
              "nothing is made (the engine logs: レイヤー spin" + tail +
              "main.iet(7): [lyc] id=box.a.b.c is under box.a, which shows a picture (line 6): it has no children, "
              "so nothing is made (the engine logs: レイヤー box.a" + tail +
              "main.iet(18): [lyc] id=box.a.q is under box, which shows a picture (line 18): it has no children, "
              "so nothing is made (the engine logs: レイヤー box" + tail);

    test::ProcessResult run = test::RunProcess(
        VELMORA_EXECUTABLE, {game.Path(), "-frames", "5", "-log", "2", "-savedir", game / "save", "-fixedstep",
                             "-headless"});
    EXPECT_EQ(run.exitCode, 0);
    for (const char* line : {"main.iet(3): [lyc id=\"ch.face\"] レイヤー ch ", "main.iet(7): [lyc id=\"box.a.b.c\"] レイヤー box.a ",
                             "main.iet(18): [lyc id=\"box.a.q\"] レイヤー box "})
        EXPECT_NE(run.err.find(line), std::string::npos) << line << "\n" << run.err;
}

// The engine's rows give the parser the attributes each tag requires, named in the row's order.
TEST(Checker, TheParserRequiresWhatTheEnginesRowsRequire)
{
    test::TempDir game;
    game.Write("system.ini", kSystemIni);
    game.Write("main.iet",
               "[&linetag allow=0]\n"
               "[trans]\n"
               "[lytween from=1 id=a]\n"
               "[slider x=1 id=s]\n"
               "[var data=1]\n"
               "[sefadein id=a file=x]\n"
               "[print]\n"
               "[exit]\n");
    auto missing = [](int line, const std::string& tag, const std::string& attribute) {
        return "main.iet(" + std::to_string(line) + "): [ERROR] タグ " + tag + " の必須パラメータ " + attribute +
               " が見つかりません。このタグは無視されます。\n";
    };
    test::ProcessResult check = Check(game.Path());
    EXPECT_EQ(check.err, missing(2, "trans", "type") + missing(3, "lytween", "to") + missing(4, "slider", "y") +
                             missing(5, "var", "name") + missing(6, "sefadein", "time"));
}

// Each line of the captions file names a sound of the game, found as a play would find it
// (with its extension, another one, or none).
TEST(Checker, CaptionsNameSoundsTheGameHas)
{
    test::TempDir game;
    game.Write("system.ini", kSystemIni);
    game.Write("main.iet", "[exit]\n");
    game.Write("sound/door.wav", "RIFF");
    game.Write("captions.txt",
               "# sounds\n"
               "sound/door\tA door\n"
               "sound\\door.ogg\tA door\n"
               "sound/gone.ogg\tNothing\n"
               "a line without a tab\n");
    test::ProcessResult check = Check(game.Path());
    EXPECT_EQ(check.exitCode, 1);
    EXPECT_EQ(check.err, "captions.txt(4): sound sound/gone.ogg not found\n"
                         "captions.txt(5): a line needs the sound's name, a tab and its caption\n");
}

TEST(Checker, CleanGamesExitZero)
{
    for (const char* game : {"demo", "demo/sjis", "templates/starter"}) {
        // Names the game in a failure message, since the loop body is the same for all three.
        SCOPED_TRACE(game);
        test::ProcessResult result = Check(std::string(VELMORA_SOURCE_DIR) + "/" + game);
        EXPECT_EQ(result.exitCode, 0);
        EXPECT_EQ(result.err, "");
    }
}

// The README's first game: the starter folder copied, started from its title and played with
// clicks to its choice, which the keys answer: once more from the start (Down shows the focus
// on the first button, Enter picks it), then with Tab, Down and Enter the end.
TEST(Starter, CopiedStarterRunsToItsEndWithoutMessages)
{
    test::TempDir work;
    const std::string game = work / "mygame";
    std::filesystem::copy(std::string(VELMORA_SOURCE_DIR) + "/templates/starter", game,
                          std::filesystem::copy_options::recursive);
    std::string input = "10 click 640 270\n";  // the title's Start
    for (int frame = 30; frame <= 300; frame += 30)
        input += std::to_string(frame) + " click 640 360\n";
    input += "330 key down\n340 key enter\n";
    for (int frame = 370; frame <= 640; frame += 30)
        input += std::to_string(frame) + " click 640 360\n";
    input += "700 key tab\n710 key down\n720 key enter\n";
    test::ProcessResult result = test::RunProcess(
        VELMORA_EXECUTABLE, {game, "-frames", "900", "-input", work.Write("input.txt", input), "-vars",
                             work / "vars.txt", "-log", "2", "-savedir", work / "save", "-fixedstep", "-headless"},
        {"XDG_DATA_HOME=" + work.Path()});
    EXPECT_EQ(result.exitCode, 0);
    EXPECT_EQ(result.err, "");
    EXPECT_NE(test::ReadFileBytes(work / "vars.txt").find("f.visits=2"), std::string::npos)
        << test::ReadFileBytes(work / "vars.txt");
    EXPECT_EQ(Check(game).exitCode, 0);
}

// The README's system.ini example, copied as it stands, boots a game.
TEST(Readme, SystemIniExampleBoots)
{
    const std::string readme = test::ReadFileBytes(std::string(VELMORA_SOURCE_DIR) + "/README.md");
    const size_t start = readme.find("```ini\n");
    // Must stop the test here: npos + 7 would wrap round to 6 and the search below would go on
    // from a wrong place.
    ASSERT_NE(start, std::string::npos);
    // The opening fence with its newline is seven characters long. Searching from start + 7 skips
    // it; from start, the search would find the opening fence itself. With start 100 and end 160
    // the example is the 53 characters from 107.
    const size_t end = readme.find("```", start + 7);
    ASSERT_NE(end, std::string::npos);
    test::TempDir game;
    game.Write("system.ini", readme.substr(start + 7, end - start - 7));
    // This is the only script in the folder, so f.booted appears only if the example boots it.
    game.Write("main.iet", "[var name=f.booted data=1]\n[exit]\n");
    test::ProcessResult result = test::RunProcess(
        VELMORA_EXECUTABLE, {game.Path(), "-frames", "30", "-vars", game / "vars.txt", "-log", "1", "-savedir",
                             game / "save", "-fixedstep", "-headless"});
    EXPECT_EQ(result.exitCode, 0) << result.err;
    EXPECT_NE(test::ReadFileBytes(game / "vars.txt").find("f.booted=1"), std::string::npos) << result.err;
}

// A Shift_JIS game's names are reported in UTF-8, beside the engine's own UTF-8 messages.
TEST(Checker, ShiftJisNamesComeOutInUtf8)
{
    test::TempDir game;
    game.Write("system.ini", "[SYSTEM]\nBOOT=main.iet\nCHARSET=Shift_JIS\n");
    // The label is given as raw Shift_JIS bytes, two for each of its three characters, while the
    // expected report holds the same label in UTF-8.
    game.Write("main.iet", "[jump label=\x82\xc8\x82\xa2\x82\xe6]\n[lyc id=a]\n");  // ないよ
    test::ProcessResult result = Check(game.Path());
    EXPECT_EQ(result.exitCode, 1);
    EXPECT_EQ(result.err, "main.iet(1): [jump] label *ないよ not found in main.iet\n"
                          "main.iet(2): [ERROR] タグ lyc の必須パラメータ file が見つかりません。このタグは無視されます。\n");
}

TEST(Checker, EngineSwitchGivesTheSameReport)
{
    test::TempDir game;
    game.Write("system.ini", kSystemIni);
    game.Write("main.iet", "[jump label=nowhere]\n");
    // The engine's own -check switch must give the same exit code and wording as the separate
    // checker.
    test::ProcessResult result = test::RunProcess(VELMORA_EXECUTABLE, {game.Path(), "-check", "-headless"});
    EXPECT_EQ(result.exitCode, 1);
    EXPECT_EQ(result.err, "main.iet(1): [jump] label *nowhere not found in main.iet\n");
}

// The committed reference is what the engine writes now, and every tag has its line and owner.
TEST(TagReference, CommittedReferenceMatchesTheEngine)
{
    test::TempDir work;
    test::ProcessResult result = test::RunProcess(VELMORA_EXECUTABLE, {"-tags", work / "tags.md", "-headless"});
    EXPECT_EQ(result.exitCode, 0);
    EXPECT_EQ(result.err, "") << "every tag needs a description, a subsystem and a meaning for each attribute";
    std::string written = test::ReadFileBytes(work / "tags.md");
    for (const char* row : {
             "| `lyc` | `id` (required): the layer's path: parent names and its own, joined by dots; the parents are "
             "containers (a layer that shows a picture has no layers under it)<br>"
             "`file` (required): the image (.png, .jpg and .jpeg are tried after the name)<br>`mask`: ",
             "| `print` | `data`: the text | ",
             "| `reset` | none | ",
             "| `seplay` | `id` (required): ",
             "| Saved in |",
             " | page, loop |\n",
             "| `substr` | `position`: ",
         })
        EXPECT_NE(written.find(row), std::string::npos) << row;
    EXPECT_EQ(written.find("not listed"), std::string::npos);
    EXPECT_EQ(written, test::ReadFileBytes(std::string(VELMORA_SOURCE_DIR) + "/docs/tags.md"))
        << "docs/tags.md is out of date: run `make tags`";
}

TEST(Warp, StartsAtTheLabelWithMacrosKnown)
{
    test::TempDir game;
    game.Write("system.ini", kSystemIni);
    game.Write("macro.iet", "*mark\n[var name=f.macro data=1]\n[return]\n");
    game.Write("main.iet", "[var name=f.boot data=1]\n[exit]\n");
    // The two labels show where the run begins: f.early is set before *late and must stay unset,
    // while [mark] works only if the macros of macro.iet were loaded although main.iet never ran.
    game.Write("late.iet", "*early\n[var name=f.early data=1]\n*late\n[mark]\n[var name=f.late data=1]\n[exit]\n");
    test::ProcessResult result = test::RunProcess(
        VELMORA_EXECUTABLE, {game.Path(), "-frames", "30", "-vars", game / "vars.txt", "-log", "2", "-warp",
                             "late.iet:late", "-fixedstep", "-headless"});
    EXPECT_EQ(result.exitCode, 0);
    EXPECT_EQ(result.err, "");
    std::string vars = test::ReadFileBytes(game / "vars.txt");
    EXPECT_NE(vars.find("f.late=1"), std::string::npos) << vars;
    EXPECT_NE(vars.find("f.macro=1"), std::string::npos) << vars;
    // The search text stops at the equals sign, so the variable must be absent whatever its value.
    EXPECT_EQ(vars.find("f.boot="), std::string::npos) << vars;
    EXPECT_EQ(vars.find("f.early="), std::string::npos) << vars;

    // A label that does not exist has to make the run fail instead of starting somewhere else.
    result = test::RunProcess(VELMORA_EXECUTABLE, {game.Path(), "-frames", "5", "-warp", "late.iet:nowhere", "-headless"});
    EXPECT_NE(result.exitCode, 0);
}

TEST(ErrorMirror, ErrorBlocksReachStderrWithTheTraceOff)
{
    test::TempDir game;
    game.Write("system.ini", kSystemIni);
    // Two mistakes of different weight: the missing required attribute is an error and appears at
    // level 1, the unknown attribute is a warning that appears from level 2 on.
    game.Write("main.iet", "[lyc id=x]\n[jump target=x label=end]\n*end\n[exit]\n");
    test::ProcessResult one = test::RunProcess(
        VELMORA_EXECUTABLE, {game.Path(), "-frames", "10", "-log", "1", "-fixedstep", "-headless"});
    EXPECT_EQ(one.err, "main.iet(1): [ERROR] タグ lyc の必須パラメータ file が見つかりません。このタグは無視されます。\n");
    test::ProcessResult two = test::RunProcess(
        VELMORA_EXECUTABLE, {game.Path(), "-frames", "10", "-log", "2", "-fixedstep", "-headless"});
    EXPECT_EQ(two.err, "main.iet(1): [ERROR] タグ lyc の必須パラメータ file が見つかりません。このタグは無視されます。\n"
                       "main.iet(2): [jump] 未知のパラメータ target は無視されます。\n");
}

// The game waits on its first line; the test changes the second line on disk, then F5 (the
// input's reload) and a click show the new text where the old one would have been.
const char kReloadGame[] =
    "[&linetag allow=0]\n"
    "[chgmsg id=m]\n"
    "[font face=IPAexGothic size=40 color=ffffff left=0 top=0 width=320 height=200]\n"
    "*scene\n"
    "[var name=f.before data=1]\n"
    "Wait[@]\n"
    "[rp]\n"
    "[var name=f.after data=OLD]\n"
    "OLD TEXT[@]\n"
    "[stop]\n";

std::string ReplaceOld(std::string text)
{
    // The condition both searches and stores the position that the body uses. The loop ends
    // because NEW contains no OLD, and since both are three letters long each line keeps its
    // place. In kReloadGame it changes the value of f.after and the shown text.
    for (size_t at; (at = text.find("OLD")) != std::string::npos;)
        text.replace(at, 3, "NEW");
    return text;
}

TEST(Reload, ChangedLineShowsAfterReload)
{
    // Real-time frames (no fixed step): frame 240 comes no sooner than four seconds after the
    // start, long after the test has seen frame 5's shot and rewritten the file.
    const std::string input = "240 reload\n260 click 10 10\n";
    // Plays `first` and swaps in `second` once the engine has shown its opening line. If both are
    // equal the file is left alone, which gives the reference run.
    auto run = [&](const test::TempDir& game, const std::string& first, const std::string& second) {
        game.Write("system.ini", kSystemIni);
        game.Write("main.iet", first);
        std::string marker = game / "marker.png";
        test::ProcessResult result;
        // RunProcess hands back its result only when the engine has ended, so it runs on its own
        // thread while this one edits the file. `result` belongs to that thread until the join.
        std::thread engine([&] {
            result = test::RunProcess(VELMORA_EXECUTABLE,
                                      {game.Path(), "-frames", "320", "-input", game.Write("input.txt", input),
                                       "-shots", "5:" + marker + ",300:" + game / "after.png", "-vars",
                                       game / "vars.txt", "-headless"});
        });
        // The shot of frame 5 is the signal that the first line is on screen. The wait sleeps for
        // at most 4000 times 5 ms, about 20 seconds.
        for (int i = 0; i < 4000 && !std::filesystem::exists(marker); ++i)
            std::this_thread::sleep_for(std::chrono::milliseconds(5));
        // A failure here must not leave the lambda: destroying a std::thread that was not joined
        // ends the whole test program.
        EXPECT_TRUE(std::filesystem::exists(marker)) << "the engine never showed its first line";
        if (second != first)
            game.Write("main.iet", second);
        engine.join();
        return result;
    };
    test::TempDir reloaded, reference;
    test::ProcessResult result = run(reloaded, kReloadGame, ReplaceOld(kReloadGame));
    EXPECT_EQ(result.exitCode, 0) << result.err;
    std::string vars = test::ReadFileBytes(reloaded / "vars.txt");
    EXPECT_NE(vars.find("f.before=1"), std::string::npos) << vars;  // the variables stayed
    // OLD here would mean that the caret went on through the blocks loaded before the reload.
    EXPECT_NE(vars.find("f.after=NEW"), std::string::npos) << vars;

    // The game written with the new text from the start shows the same picture.
    run(reference, ReplaceOld(kReloadGame), ReplaceOld(kReloadGame));
    std::string after = test::ReadFileBytes(reloaded / "after.png");
    // Two empty results would compare equal and pass without any picture.
    ASSERT_FALSE(after.empty());
    // Compared inside EXPECT_TRUE so that a failure does not print the bytes of both pictures.
    EXPECT_TRUE(after == test::ReadFileBytes(reference / "after.png"));
}

}  // namespace
}  // namespace velmora
