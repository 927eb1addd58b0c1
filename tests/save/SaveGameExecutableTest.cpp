// Game saves through the engine: a whole game saved, changed and loaded back; automatic saves.
#include "FILE/CFile.h"
#include "FILE/CSerializer.h"
#include "GRAPHICS/CSurface.h"
#include "GRAPHICS/PNG/CPng.h"
#include "SAVE/SaveFile.h"
#include "SCRIPT/CMainScript.h"
#include "graphics/ImageFixtures.h"
#include "sound/SoundFixtures.h"
#include "support/TestSupport.h"
#include "video/MjaFixtures.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <set>

namespace velmora {
namespace {

std::string Png(int width, int height, uint8_t r, uint8_t g, uint8_t b)
{
    test::PngImage image;
    image.width = width;
    image.height = height;
    image.colorType = 6;
    for (int i = 0; i < width * height; ++i)
        image.rows.insert(image.rows.end(), {r, g, b, 255});
    return test::WritePng(image);
}

test::ProcessResult RunGame(const std::string& game, const std::string& saves, const std::string& vars,
                        const char* frames, const std::string& input = "/dev/null")
{
    return test::RunProcess(VELMORA_EXECUTABLE, {game, "-savedir", saves, "-vars", vars, "-frames", frames, "-input",
                                                 input, "-log", "2", "-fixedstep", "-headless"});
}

uint32_t U32At(const std::string& bytes, size_t offset)
{
    uint32_t value = 0;
    for (int i = 0; i < 4; ++i)
        value |= uint32_t(static_cast<unsigned char>(bytes[offset + i])) << (8 * i);
    return value;
}

std::string Str(const std::string& text)
{
    std::string out;
    for (int shift = 0; shift < 32; shift += 8)
        out += char((text.size() >> shift) & 0xFF);
    return out + text;
}

// The field ids of a save file's document.
std::set<uint32_t> FieldIds(const std::string& file)
{
    std::set<uint32_t> ids;
    if (file.size() < 12)
        return ids;
    const uint32_t count = U32At(file, 8);
    for (uint32_t i = 0; i < count && 12 + 8 * i + 4 <= file.size(); ++i)
        ids.insert(U32At(file, 12 + 8 * i));
    return ids;
}

const char kSystemIni[] = "[SYSTEM]\nCHARSET=utf-8\n\n[WINDOW]\nWIDTH=320\nHEIGHT=240\n";

// Everything a save keeps, built in main.iet; the save is made two calls deep (a file and a
// macro scope). The first pass changes everything and loads; the pass after the load records
// what it finds. g.phase tells the passes apart: it comes from "saveg.dat", never the save.
const char kMain[] =
    "[&linetag allow=0]\n"
    "[var name=f.score data=42][var name=g.seen data=1][var name=s.opt data=7]\n"
    "[chgmsg id=a]One[rp]Two[rp][/chgmsg][writebacklog mode=1]\n"
    "[lyc id=bg file=bg][lyc id=ch.face file=face][lyprop id=ch.face left=60 top=60 alpha=200]\n"
    "[lytween id=ch.face param=left from=60 to=200 msec=100][flip]\n"
    "[chgmsg id=a][lyprop id=~a left=10 top=140][font width=300 height=40 size=20 color=ff0000]"
    "Alpha [ruby text=るび]漢字[/ruby][/chgmsg]\n"
    "[chgmsg id=b][lyprop id=~b left=10 top=190][font width=300 height=40 size=16 color=00ff00]"
    "Bravo [link label=onlink]LINK[/link][/chgmsg]\n"
    "[setonclick id=ch.face label=onface]\n"
    "[splay file=bgm][seplay id=lp file=loop loop=1]\n"
    "[wait time=200]\n"
    "[call file=sub.iet label=work]\n"
    "[var name=f.returned data=1]\n"
    "[stop]\n"
    "*onlink\n[var name=f.link data=1]\n[stop]\n"
    "*onface\n[var name=f.face data=1]\n[stop]\n";
const char kSub[] = "*work\n[keep p=5]\n[var name=f.subdone data=1]\n[return]\n";
const char kMacro[] =
    "*keep\n"
    "[takess][savess file=before.png]\n"
    "[var name=t.x system=get_sound_info name=f.before]\n"
    "[var name=f.blbefore system=get_backlog_size]\n"
    "[save file=slot1.dat]\n"
    "[if estimate=\"g.phase!=1\"]\n"
    "[var name=g.phase data=1][var name=g.seen data=2][var name=s.opt data=9]\n"
    "[var name=f.score data=0][var name=p data=99]\n"
    "[chgmsg id=a][rp]Changed[/chgmsg][chgmsg id=b][rp][/chgmsg]\n"
    "[lydel id=bg][lydel id=ch][flip][sstop][sestop id=lp][delonclick id=ch.face]\n"
    "[var name=t.x system=get_sound_info name=g.changed]\n"
    "[var name=g.blchanged system=get_backlog_size]\n"
    "[wait time=50]\n"
    "[takess][savess file=changed.png]\n"
    "[load file=slot1.dat]\n"
    "[var name=f.unreachable data=1]\n"
    "[/if]\n"
    "[var name=f.p data=$p]\n"
    "[var name=t.x system=get_sound_info name=f.after]\n"
    "[var name=f.blafter system=get_backlog_size]\n"
    "[wait time=50]\n"
    "[takess][savess file=after.png]\n"
    "[return]\n";

// Every id of the game-save document, and whether this engine writes it yet.
struct FieldId {
    uint32_t id;
    bool written;
};
const FieldId kGameSaveIds[] = {
    {1, true}, {2, true}, {3, true}, {4, true}, {5, true}, {6, true}, {7, true}, {8, true}, {9, true},
    {11, true}, {12, true}, {13, true}, {14, true}, {15, true}, {16, true}, {17, true}, {18, true},
    {19, true}, {20, true},
    {24, true}, {25, true}, {26, true}, {28, true}, {29, true}, {30, true},
    {31, true},
    {33, true}, {34, true}, {35, true}, {36, true},
    {37, true},
    {38, true}, {39, true}, {40, true}, {41, true}, {42, true}, {43, true}, {44, true}, {45, true},
    {46, true}, {47, true}, {48, true}, {49, true}, {50, true}, {51, true},
    {52, true}, {61, true}, {62, true},
    {53, true}, {56, true}, {57, true}, {58, true}, {59, true}, {60, true}, {63, true},
    {64, false},  // action bindings: a game without one writes the save it always wrote
};

TEST(SaveGameExecutable, AGameComesBackWholeFromItsSave)
{
    test::TempDir dir;
    dir.Write("game/system.ini", kSystemIni);
    dir.Write("game/main.iet", kMain);
    dir.Write("game/sub.iet", kSub);
    dir.Write("game/macro.iet", kMacro);
    dir.Write("game/bg.png", Png(320, 240, 40, 60, 90));
    dir.Write("game/face.png", Png(40, 40, 240, 200, 40));
    dir.Write("game/bgm.wav", test::Wave(test::Tone(440, 1.0)));
    dir.Write("game/loop.wav", test::Wave(test::Tone(880, 0.5)));
    // Once the game stops: the face layer's handler and the link's.
    dir.Write("input.txt", "90 click 220 80\n99 move 60 205\n100 click 60 205\n");

    auto run = RunGame(dir / "game", dir / "saves", dir / "vars.txt", "120", dir / "input.txt");
    ASSERT_EQ(run.exitCode, 0) << run.err;
    EXPECT_EQ(run.err, "");
    auto vars = test::ReadVarsFile(dir / "vars.txt");

    // Variables, the caret in its macro scope, the call stack.
    EXPECT_EQ(vars["f.score"], "42");
    EXPECT_EQ(vars["f.p"], "5");
    EXPECT_EQ(vars.count("p"), 0u) << "the macro's scope ended with its return";
    EXPECT_EQ(vars["f.subdone"], "1");
    EXPECT_EQ(vars["f.returned"], "1");
    EXPECT_EQ(vars.count("f.unreachable"), 0u);
    // g. and s. come from their own files, written before the load.
    EXPECT_EQ(vars["g.seen"], "2");
    EXPECT_EQ(vars["s.opt"], "9");
    // Sound: the music and the looping effect play again.
    EXPECT_EQ(vars["g.changed.playing"], "0");
    EXPECT_EQ(vars["g.changed.size"], "0");
    for (const char* key : {".playing", ".size", ".0.id", ".0.playing", ".0.gain"})
        EXPECT_EQ(vars[std::string("f.after") + key], vars[std::string("f.before") + key]) << key;
    EXPECT_EQ(vars["f.after.0.id"], "lp");
    // The backlog: the pages the change added are gone again.
    EXPECT_EQ(vars["f.blbefore"], "2");
    EXPECT_EQ(vars["g.blchanged"], "4");  // a page of each layer
    EXPECT_EQ(vars["f.blafter"], "2");
    // Handlers of layers and links.
    EXPECT_EQ(vars["f.face"], "1");
    EXPECT_EQ(vars["f.link"], "1");

    // The picture: layers and both pages as they were.
    const std::string before = test::ReadFileBytes(dir / "saves/before.png");
    ASSERT_FALSE(before.empty());
    EXPECT_TRUE(test::ReadFileBytes(dir / "saves/after.png") == before);
    EXPECT_FALSE(test::ReadFileBytes(dir / "saves/changed.png") == before);

    // Every field of the document is written, or known to be absent.
    const std::set<uint32_t> ids = FieldIds(test::ReadFileBytes(dir / "saves/slot1.dat"));
    for (const FieldId& field : kGameSaveIds)
        EXPECT_EQ(ids.count(field.id) != 0, field.written) << "field " << field.id;
    std::set<uint32_t> known;
    for (const FieldId& field : kGameSaveIds)
        known.insert(field.id);
    for (uint32_t id : ids)
        EXPECT_TRUE(known.count(id)) << "field " << id << " is not in the list";
}

struct AutosaveCase {
    const char* what;
    const char* script;
    const char* input;
    bool written;      // autosave.dat exists after the run
    const char* n;     // the saved text of f.n, when written
};

TEST(SaveGameExecutable, AutomaticSavesFollowTheirMode)
{
    const AutosaveCase cases[] = {
        {"mode 1 writes when the game closes", "[autosave allow=1][var name=f.n data=1]a@[var name=f.n data=2]b@", "",
         true, "1"},
        {"mode 0 writes nothing", "[autosave allow=0]a@", "", false, nullptr},
        {"mode 2 writes at a click wait (exit then writes none)",
         "[autosave allow=2][var name=f.n data=1]a@[var name=f.n data=2][exit]", "5 click 10 10\n", true,
         "1"},
        {"mode 1 writes none after exit", "[autosave allow=1]a@[exit]", "5 click 10 10\n", false, nullptr},
        {"skipping through click waits writes none (the first is reached before Ctrl counts)",
         "[autosave allow=2][var name=f.n data=1]a@[var name=f.n data=2]b@[var name=f.n data=3]c@[exit]",
         "0 down ctrl\n", true, "1"},
        {"allow=3 leaves the mode", "[autosave allow=1][autosave allow=3]a@", "", true, nullptr},
    };
    for (const AutosaveCase& c : cases) {
        SCOPED_TRACE(c.what);
        test::TempDir dir;
        dir.Write("game/system.ini", kSystemIni);
        dir.Write("game/main.iet", std::string("[&linetag allow=0]\n") + c.script + "\n");
        dir.Write("input.txt", c.input);
        auto run = RunGame(dir / "game", dir / "saves", dir / "vars.txt", "30", dir / "input.txt");
        ASSERT_EQ(run.exitCode, 0) << run.err;
        EXPECT_EQ(run.err, "");
        const std::string file = test::ReadFileBytes(dir / "saves/autosave.dat");
        EXPECT_EQ(!file.empty(), c.written);
        if (c.n) {
            EXPECT_NE(file.find(Str("f.n") + Str(c.n)), std::string::npos);
        }
        EXPECT_TRUE(std::filesystem::exists(dir / "saves/saveg.dat"));
    }
}

TEST(SaveGameExecutable, ASecondRunContinuesAtTheClickWaitOfTheAutomaticSave)
{
    test::TempDir dir;
    dir.Write("game/system.ini", kSystemIni);
    dir.Write("game/main.iet",
              "[&linetag allow=0]\n"
              "[if estimate=\"g.ran==1\"][load file=autosave.dat type=1 time=100][var name=f.notloaded data=1][/if]\n"
              "[var name=g.ran data=1][autosave allow=1]\n"
              "[var name=f.a data=1]first page@\n"
              "[var name=f.b data=1][stop]\n");
    auto first = RunGame(dir / "game", dir / "saves", dir / "vars1.txt", "20");
    ASSERT_EQ(first.exitCode, 0) << first.err;
    EXPECT_EQ(test::ReadVarsFile(dir / "vars1.txt").count("f.b"), 0u);

    dir.Write("input.txt", "10 click 10 10\n");
    auto second = RunGame(dir / "game", dir / "saves", dir / "vars2.txt", "20", dir / "input.txt");
    ASSERT_EQ(second.exitCode, 0) << second.err;
    EXPECT_EQ(second.err, "");
    auto vars = test::ReadVarsFile(dir / "vars2.txt");
    EXPECT_EQ(vars["f.a"], "1");
    EXPECT_EQ(vars["f.b"], "1");
    EXPECT_EQ(vars.count("f.notloaded"), 0u);
}

CScriptBlock Tag(const std::string& name, std::map<std::string, std::string> attributes = {})
{
    CScriptBlock block(CScriptBlock::kTag, 1, name);
    for (auto& [key, value] : attributes)
        block.attributes[key] = value;
    return block;
}

// Closing inside the right-click menu saves the position of the menu's `leave` label, with the
// calls the menu made unwound: the next run's load leaves the menu and waits at the game's click.
TEST(SaveGameExecutable, ClosingInTheRightClickMenuSavesItsLeaveLabel)
{
    test::TempDir dir;
    dir.Write("game/system.ini", kSystemIni);
    dir.Write("game/main.iet",
              "[&linetag allow=0]\n"
              "[if estimate=\"g.ran==1\"][load file=autosave.dat][/if]\n"
              "[var name=g.ran data=1][autosave allow=1][rclick allow=1]\n"
              "game page@\n"
              "[var name=f.after data=1][stop]\n");
    dir.Write("game/rclick.iet",
              "[&linetag allow=0]\n[call label=submenu]\n*submenu\n[var name=f.menu data=1][stop]\n"
              "*leave\n[var name=f.left data=$f.left+1][return]\n");
    dir.Write("input1.txt", "5 rclick 10 10\n");
    auto first = RunGame(dir / "game", dir / "saves", dir / "vars1.txt", "20", dir / "input1.txt");
    ASSERT_EQ(first.exitCode, 0) << first.err;
    auto vars1 = test::ReadVarsFile(dir / "vars1.txt");
    ASSERT_EQ(vars1["f.menu"], "1") << "the menu was open when the window closed";

    dir.Write("input2.txt", "10 click 10 10\n");
    auto second = RunGame(dir / "game", dir / "saves", dir / "vars2.txt", "20", dir / "input2.txt");
    ASSERT_EQ(second.exitCode, 0) << second.err;
    EXPECT_EQ(second.err, "");
    auto vars2 = test::ReadVarsFile(dir / "vars2.txt");
    EXPECT_EQ(vars2["f.left"], "1");
    EXPECT_EQ(vars2["f.after"], "1");
}

// A save made by hand: its records hold tags that no handler records there. The load is
// refused whole, with one line naming the save, and the game goes on after the load tag; the
// saved position and the saved variable never take effect.
TEST(SaveGameExecutable, ACraftedSaveIsRefusedWholeAndTheGameGoesOn)
{
    CMainScript::CCaret caret;
    caret.file = "main.iet";
    caret.index = 4;  // the *evil label's block
    caret.state = CMainScript::RUN;
    CSerializer document;
    document.Write(caret, 3);
    document.Write(std::map<std::string, std::vector<CScriptBlock>>{
                       {"", {CScriptBlock(CScriptBlock::kText, 1, "page"), Tag("jump", {{"label", "evil"}})}}},
                   24);
    document.Write(std::map<std::string, CScriptBlock>{{"a", Tag("save", {{"file", "evil.dat"}})}}, 53);
    document.Write(true, 28);
    document.Write(Tag("var", {{"name", "f.evil"}, {"data", "1"}}), 29);
    CKelVariables variables;
    variables.SetString("f.evil", "from the save");
    document.Write(variables, 30);

    test::TempDir dir;
    dir.Write("saves/crafted.dat", WrapSaveFile(kSaveGame, document.FinishToString()));
    dir.Write("game/system.ini", kSystemIni);
    dir.Write("game/main.iet",
              "[&linetag allow=0][load file=crafted.dat][var name=f.after data=1]\n"
              "[wait time=100][var name=f.later data=1][stop]\n"
              "*evil\n[var name=f.evil data=1][stop]\n");
    auto run = RunGame(dir / "game", dir / "saves", dir / "vars.txt", "20");
    ASSERT_EQ(run.exitCode, 0) << run.err;
    auto vars = test::ReadVarsFile(dir / "vars.txt");
    EXPECT_EQ(vars["f.after"], "1");
    EXPECT_EQ(vars["f.later"], "1") << "the game goes on frame after frame";
    EXPECT_EQ(vars.count("f.evil"), 0u);
    EXPECT_FALSE(std::filesystem::exists(dir / "saves/evil.dat"));
    EXPECT_NE(run.err.find("crafted.dat"), std::string::npos) << run.err;
    EXPECT_NE(run.err.find("[jump]"), std::string::npos) << run.err;
}

// A binding of a player action comes back from its save and acts on the action's keys; a save
// that binds an action the engine does not have is refused whole.
TEST(SaveGameExecutable, AnActionBindingComesBackFromItsSave)
{
    test::TempDir dir;
    dir.Write("game/system.ini", kSystemIni);
    dir.Write("game/main.iet",
              "[&linetag allow=0]\n[setonpush action=rclick label=close]\n[save file=slot1.dat]\n"
              "[if estimate=\"g.phase!=1\"]\n[var name=g.phase data=1][delonpush action=rclick]"
              "[load file=slot1.dat]\n[/if]\n[var name=f.loaded data=$g.phase]\n[stop]\n"
              "*close\n[var name=f.closed data=1]\n[stop]\n");
    dir.Write("input.txt", "10 key escape\n");
    auto run = RunGame(dir / "game", dir / "saves", dir / "vars.txt", "20", dir / "input.txt");
    ASSERT_EQ(run.exitCode, 0) << run.err;
    EXPECT_EQ(run.err, "");
    auto vars = test::ReadVarsFile(dir / "vars.txt");
    EXPECT_EQ(vars["f.loaded"], "1");
    EXPECT_EQ(vars["f.closed"], "1") << "the binding the load brought back took Escape";
    EXPECT_EQ(FieldIds(test::ReadFileBytes(dir / "saves/slot1.dat")).count(64), 1u);

    CMainScript::CCaret caret;
    caret.file = "main.iet";
    caret.state = CMainScript::RUN;
    CSerializer document;
    document.Write(caret, 3);
    document.Write(std::map<std::string, CScriptBlock>{
                       {"nosuch", Tag("setonpush", {{"action", "nosuch"}, {"label", "close"}})}},
                   64);
    dir.Write("saves/crafted.dat", WrapSaveFile(kSaveGame, document.FinishToString()));
    dir.Write("game/main.iet", "[&linetag allow=0][load file=crafted.dat][var name=f.after data=1][stop]\n");
    run = RunGame(dir / "game", dir / "saves", dir / "vars2.txt", "10");
    ASSERT_EQ(run.exitCode, 0) << run.err;
    EXPECT_EQ(test::ReadVarsFile(dir / "vars2.txt")["f.after"], "1");
    EXPECT_NE(run.err.find("not a player action"), std::string::npos) << run.err;
}

// A save whose position is its own load: one load a frame, so the game keeps stepping frames
// (here until -frames ends it) instead of loading without end inside the first one.
TEST(SaveGameExecutable, ASaveThatLoadsItselfLoadsOnceAFrame)
{
    test::TempDir dir;
    dir.Write("game/system.ini", kSystemIni);
    dir.Write("game/main.iet",
              "[&linetag allow=0][var name=f.n data=1][save file=self.dat][load file=self.dat]"
              "[var name=f.never data=1]\n");
    auto run = test::RunProcess(VELMORA_EXECUTABLE, {dir / "game", "-savedir", dir / "saves", "-vars", dir / "vars.txt",
                                                     "-frames", "30", "-shots", "25:" + dir / "late.png", "-log", "2",
                                                     "-fixedstep", "-headless"});
    ASSERT_EQ(run.exitCode, 0) << run.err;
    auto vars = test::ReadVarsFile(dir / "vars.txt");
    EXPECT_EQ(vars["f.n"], "1");
    EXPECT_EQ(vars.count("f.never"), 0u);
    EXPECT_EQ(test::ReadFileBytes(dir / "late.png").substr(1, 3), "PNG") << "frame 25 was drawn";
}

// The pixel at (x, y) of a shot as 0xRRGGBB; all ones when the shot cannot be read.
uint32_t PixelAt(const std::string& path, int x, int y)
{
    CFile file;
    CPng png;
    CSurface surface;
    if (file.Open(path) || png.load(&surface, file) || y >= surface.getHeight() || x >= surface.getWidth())
        return 0xFFFFFFFFu;
    const uint8_t* p = surface.getRow(y) + x * 4;
    return static_cast<uint32_t>(p[2]) << 16 | static_cast<uint32_t>(p[1]) << 8 | p[0];
}

// An animation on a layer is part of the scene a save keeps: the second run loads the save the
// first made and shows the animation again, cycling through its frames.
TEST(SaveGameExecutable, AnAnimationOnALayerComesBackFromTheSave)
{
    test::TempDir dir;
    dir.Write("game/system.ini", kSystemIni);
    dir.Write("game/rgb.mja", test::RgbMja(10, false, 128));
    dir.Write("game/main.iet",
              "[&linetag allow=0][if estimate=\"g.run==1\"][load file=anim.dat][/if]\n"
              "[video id=m file=rgb][flip][save file=anim.dat][var name=g.run data=1][var name=f.loaded data=1]"
              "[wait time=2000][exit]\n");
    auto first = RunGame(dir / "game", dir / "saves", dir / "vars.txt", "5");
    ASSERT_EQ(first.exitCode, 0) << first.err;
    ASSERT_TRUE(std::filesystem::exists(dir / "saves/anim.dat"));
    std::string shots;
    for (int frame = 10; frame < 40; frame += 3)
        shots += (shots.empty() ? "" : ",") + std::to_string(frame) + ":" +
                 dir / ("f" + std::to_string(frame) + ".png");
    auto second = test::RunProcess(VELMORA_EXECUTABLE, {dir / "game", "-savedir", dir / "saves", "-vars",
                                                        dir / "vars.txt", "-frames", "40", "-shots", shots, "-log",
                                                        "2", "-fixedstep", "-headless"});
    ASSERT_EQ(second.exitCode, 0) << second.err;
    EXPECT_EQ(second.err.find("anim.dat"), std::string::npos) << second.err;
    EXPECT_EQ(test::ReadVarsFile(dir / "vars.txt")["f.loaded"], "1");
    // The frames are JPEG pictures: each shot is near one of the three colours.
    std::set<int> seen;
    for (int frame = 10; frame < 40; frame += 3) {
        const uint32_t pixel = PixelAt(dir / ("f" + std::to_string(frame) + ".png"), 64, 64);
        int colour = -1;
        for (int i = 0; i < 3; ++i) {
            bool near = true;
            for (int shift : {0, 8, 16})
                near = near && std::abs(int(pixel >> shift & 0xFF) - int(test::kMjaColours[i] >> shift & 0xFF)) < 24;
            colour = near ? i : colour;
        }
        EXPECT_GE(colour, 0) << "frame " << frame << ": " << std::hex << pixel;
        seen.insert(colour);
    }
    EXPECT_EQ(seen, (std::set<int>{0, 1, 2}));
}

// The layer history keeps a video block only as an animation on its layer: one without its
// layer would start a full-window movie at the load, so the save is refused whole.
TEST(SaveGameExecutable, ARecordedVideoWithoutItsLayerIsRefused)
{
    test::TempDir dir;
    dir.Write("game/system.ini", kSystemIni);
    dir.Write("game/rgb.mja", test::RgbMja(10, false, 128));
    for (const bool withLayer : {false, true}) {
        SCOPED_TRACE(withLayer ? "with id" : "without id");
        CMainScript::CCaret caret;
        caret.file = "after.iet";
        caret.state = CMainScript::RUN;
        CSerializer document;
        document.Write(caret, 3);
        std::map<std::string, std::string> video{{"file", "rgb"}};
        if (withLayer)
            video["id"] = "m";
        document.Write(std::map<std::string, std::vector<CScriptBlock>>{{"m", {Tag("video", video)}}}, 26);
        document.Write(CKelVariables(), 30);
        dir.Write("saves/crafted.dat", WrapSaveFile(kSaveGame, document.FinishToString()));
        dir.Write("game/main.iet", "[&linetag allow=0][load file=crafted.dat][var name=f.after data=1][stop]\n");
        dir.Write("game/after.iet", "[var name=f.loaded data=1][stop]\n");
        auto run = RunGame(dir / "game", dir / "saves", dir / "vars.txt", "10");
        ASSERT_EQ(run.exitCode, 0) << run.err;
        auto vars = test::ReadVarsFile(dir / "vars.txt");
        EXPECT_EQ(vars.count("f.loaded"), withLayer ? 1u : 0u);
        EXPECT_EQ(vars.count("f.after"), withLayer ? 0u : 1u);
        if (withLayer) {
            EXPECT_EQ(run.err, "");
        } else {
            EXPECT_NE(run.err.find("crafted.dat"), std::string::npos) << run.err;
            EXPECT_NE(run.err.find("[video] without id"), std::string::npos) << run.err;
        }
    }
}

}  // namespace
}  // namespace velmora
