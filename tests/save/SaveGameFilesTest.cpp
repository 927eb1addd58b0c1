// Game saves that cannot be used, and names and folders a save cannot go to: the running game
// stays as it was, the file stays where it was, and one line says why.
#include "CONFIG/CDynamicVariables.h"
#include "FILE/Folders.h"
#include "FILE/CFile.h"
#include "FILE/ArchivePath.h"
#include "FILE/CKelPackFile.h"
#include "FILE/CPackWriter.h"
#include "SAVE/CSaveData.h"
#include "SAVE/SaveCheck.h"
#include "SAVE/SaveFile.h"
#include "SAVE/SaveTags.h"
#include "FILE/CSerializer.h"
#include "SCRIPT/CMainScript.h"
#include "SCRIPT/ScriptRecord.h"
#include "TEXT/MessageLayerRecord.h"
#include "support/TestSupport.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>
#include <functional>

namespace velmora {
namespace {

std::string U32(uint32_t v)
{
    std::string out;
    for (int shift = 0; shift < 32; shift += 8)
        out += char((v >> shift) & 0xFF);
    return out;
}

// A headless game in `dir`/game with its saves in `dir`/`saves`, started and waiting at a click.
struct Game {
    explicit Game(const test::TempDir& dir, const std::string& main = "[var name=f.keep data=1]wait here@\nmore\n",
                  const std::string& saves = "saves")
        : cwd((dir.Write("game/main.iet", main), dir / "game"))
    {
        SetSaveFolder(dir / saves);
        script.GetLog().SetMirror(3, [this](const std::string& line) { log.push_back(line); });
        script.SetSaveData(save);
        tags.RegisterTags(script.GetTags());
        // What the engine's rows say of the tags these saves hold that this game has no
        // subsystem for; only the save check reads them here, so the handlers do nothing.
        const TagAttribute target{"file", "", kScenarioFile}, handler{"handler", "", kHandlerTag}, others{"*"};
        struct Row {
            const char* name;
            TagSave save;
            int32_t entry;
        };
        const Row rows[] = {
            {"link", kHistoryPage | kSafeFromSave, -1},
            {"/link", kHistoryPage | kSafeFromSave, -1},
            {"voice", kHistoryPage | kHistoryLoop | kSafeFromSave, -1},
            {"setonclick", kHistoryLayer | kSafeFromSave, -1},
            {"setonpush", kHistoryKeys | kSafeFromSave, -1},
            {"setonhidein", kHistoryEvents | kSafeFromSave, CMainScript::EVENT_HIDE_IN},
            {"setonbacklogin", kHistoryEvents | kSafeFromSave, CMainScript::EVENT_BACKLOG_IN},
            {"lua", kHistoryNone, -1},  // a save may never start these
            {"calllua", kHistoryNone, -1},
            {"file", kHistoryNone, -1},
        };
        for (const Row& row : rows)
            script.GetTags().Register(row.name, [](CMainScript&, const CScriptBlock&, bool) { return false; },
                                      TagInfo{"", {target, handler, others}, "TEST", row.save, nullptr, row.entry});
        failed = script.Init();
        script.Step(1);
    }
    ~Game() { CDynamicVariables::Release(); }

    // Runs one tag as the script would, in a frame of its own (a frame's repeated log lines
    // are written once, and a second load waits for the next frame).
    void Tag(const std::string& name, const std::string& file)
    {
        script.Step(1);
        script.GetLog().EndFrame();
        CScriptBlock block(CScriptBlock::kTag, 7, name);
        block.attributes["file"] = file;
        script.Execute(block, false);
    }

    test::ScopedCurrentDir cwd;
    CFileFactory files;
    CMainScript script{files};
    CSaveData save{script};
    CSaveTags tags{script, save};
    std::vector<std::string> log;
    bool failed = false;
};

TEST(SaveGameFiles, AFileThatCannotBeRestoredLeavesTheGameAndTheFileAlone)
{
    test::TempDir dir;
    Game game(dir);
    ASSERT_FALSE(game.failed);
    ASSERT_FALSE(game.save.SaveGame("real.dat", true));
    const std::string real = test::ReadFileBytes(dir / "saves/real.dat");
    ASSERT_GT(real.size(), 100u);
    // A save whose position is in a script the game no longer has.
    const std::string file = game.script.GetCaret().file;
    game.script.GetCaret().file = "removed.iet";
    ASSERT_FALSE(game.save.SaveGame("missing-script.dat", true));
    game.script.GetCaret().file = file;
    // The game moves on after the save; a failed load must leave it here.
    game.script.GetVariables().SetString("f.keep", "now");
    const uint32_t index = game.script.GetCaret().index;

    struct Case {
        std::string what;
        std::string bytes;
        const char* says;
    };
    std::vector<Case> cases = {
        {"wrong magic", "XOW" + real.substr(3), "壊れている"},
        {"version 999", real.substr(0, 4) + U32(999) + real.substr(8), "壊れている"},
        {"version 1100", real.substr(0, 4) + U32(1100) + real.substr(8), "壊れている"},
        {"the global file's kind", "BOWG" + real.substr(4), "この用途のセーブデータではない"},
        {"a missing script", test::ReadFileBytes(dir / "saves/missing-script.dat"), "removed.iet"},
    };
    for (size_t size = 0; size < real.size(); ++size)
        cases.push_back({"cut at " + std::to_string(size), real.substr(0, size), "bad.dat"});
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        dir.Write("saves/bad.dat", c.bytes);
        game.log.clear();
        game.Tag("load", "bad.dat");
        EXPECT_EQ(game.script.GetVariables().GetString("f.keep"), "now");
        EXPECT_EQ(game.script.GetCaret().file, file);
        EXPECT_EQ(game.script.GetCaret().index, index);
        EXPECT_EQ(game.script.GetState(), CMainScript::CLICK);
        ASSERT_EQ(game.log.size(), 1u);
        EXPECT_NE(game.log[0].find(c.says), std::string::npos) << game.log[0];
        EXPECT_NE(game.log[0].find("bad.dat"), std::string::npos) << game.log[0];
        EXPECT_TRUE(test::ReadFileBytes(dir / "saves/bad.dat") == c.bytes) << "the file stays as it was";
    }
    // The real one loads.
    game.log.clear();
    game.Tag("load", "real.dat");
    EXPECT_TRUE(game.log.empty());
    EXPECT_EQ(game.script.GetVariables().GetString("f.keep"), "1");
}

TEST(SaveGameFiles, NamesOutsideTheSaveFolderOrOfTheEnginesFilesAreRefused)
{
    test::TempDir dir;
    Game game(dir);
    const char* names[] = {"system.dat", "SYSTEM.DAT", "Saveg.Dat", "/tmp/abs.dat", "../up.dat", "a/../b.dat",
                           "a\\..\\b.dat", ""};
    for (const char* name : names) {
        for (const char* tag : {"save", "load"}) {
            SCOPED_TRACE(std::string(tag) + " " + name);
            game.log.clear();
            game.Tag(tag, name);
            ASSERT_EQ(game.log.size(), 1u);
            EXPECT_NE(game.log[0].find("使えません"), std::string::npos) << game.log[0];
        }
    }
    EXPECT_FALSE(std::filesystem::exists(dir / "up.dat"));
    EXPECT_FALSE(std::filesystem::exists(dir / "saves/b.dat"));
    // A game save under a reserved name, made by another program, is not taken at boot.
    test::TempDir other;
    {
        Game maker(other);
        ASSERT_FALSE(maker.save.SaveGame("game.dat", true));
    }
    std::filesystem::copy_file(other / "saves/game.dat", other / "saves/system.dat",
                               std::filesystem::copy_options::overwrite_existing);
    Game booted(other);
    EXPECT_FALSE(booted.failed);
    // Set aside, and written anew as the system file it should be.
    bool setAside = false;
    for (const auto& entry : std::filesystem::directory_iterator(other / "saves"))
        setAside = setAside || entry.path().filename().string().rfind("system.dat.bad-", 0) == 0;
    EXPECT_TRUE(setAside);
    EXPECT_EQ(test::ReadFileBytes(other / "saves/system.dat").substr(0, 4), "BOWX");
    ASSERT_EQ(booted.log.size(), 1u);
    EXPECT_NE(booted.log[0].find("system.dat"), std::string::npos);
}

TEST(SaveGameFiles, AWriteThatFailsKeepsTheOldSaveAndSaysSoEveryTime)
{
    test::TempDir dir;
    Game game(dir);
    dir.Write("saves/slot.dat", "the old save");
    // The temporary file cannot be made: a folder holds its name (permissions do not stop root).
    std::filesystem::create_directories(dir / ("saves/slot.dat" + std::string(kTemporarySuffix)));
    for (int i = 0; i < 2; ++i) {
        game.log.clear();
        game.Tag("save", "slot.dat");
        ASSERT_GE(game.log.size(), 1u);
        EXPECT_NE(game.log[0].find("slot.dat"), std::string::npos);
        EXPECT_EQ(test::ReadFileBytes(dir / "saves/slot.dat"), "the old save");
    }
}

// Every name a script may give a save is a slot of its own: writing one never touches another,
// whatever the two are called.
TEST(SaveGameFiles, ASaveLeavesTheSlotsNamedLikeItsTemporaryAlone)
{
    test::TempDir dir;
    Game game(dir);
    const char* others[] = {"slot.dat.tmp", "slot.dat.part", "slot.dat~", "slot.dat.bak"};
    for (const char* other : others)
        game.Tag("save", other);
    const std::string before = test::ReadFileBytes(dir / "saves/slot.dat.tmp");
    ASSERT_EQ(before.substr(0, 4), "BOWS");
    game.script.GetVariables().SetString("f.keep", "changed");
    game.Tag("save", "slot.dat");
    for (const char* other : others)
        EXPECT_TRUE(test::ReadFileBytes(dir / ("saves/" + std::string(other))) == before) << other;
    std::vector<std::string> names;
    for (const auto& entry : std::filesystem::directory_iterator(dir / "saves"))
        names.push_back(entry.path().filename().string());
    std::sort(names.begin(), names.end());
    EXPECT_EQ(names, (std::vector<std::string>{"saveg.dat", "slot.dat", "slot.dat.bak", "slot.dat.part",
                                               "slot.dat.tmp", "slot.dat~", "system.dat"}));
    // The temporary's own name is not one a script may give.
    game.log.clear();
    game.Tag("save", std::string("slot.dat") + kTemporarySuffix);
    ASSERT_EQ(game.log.size(), 1u);
    EXPECT_NE(game.log[0].find("使えません"), std::string::npos) << game.log[0];
}

TEST(SaveGameFiles, ANameDifferingInCaseWritesTheSameSave)
{
    test::TempDir dir;
    Game game(dir);
    dir.Write("saves/Slot2.DAT", "old");
    game.Tag("save", "slot2.dat");
    EXPECT_FALSE(std::filesystem::exists(dir / "saves/slot2.dat"));
    const std::string written = test::ReadFileBytes(dir / "saves/Slot2.DAT");
    EXPECT_EQ(written.substr(0, 4), "BOWS");
    // Folders in the name are made; the load finds the file whatever the case.
    game.Tag("save", "sub\\game01.dat");
    EXPECT_TRUE(std::filesystem::exists(dir / "saves/sub/game01.dat"));
    game.log.clear();
    game.Tag("load", "SUB/Game01.dat");
    EXPECT_TRUE(game.log.empty());
}

CScriptBlock Tag(const std::string& name, std::map<std::string, std::string> attributes = {})
{
    CScriptBlock block(CScriptBlock::kTag, 1, name);
    block.attributes = std::move(attributes);
    return block;
}

// A game save of `game` as it stands, made by hand: `change` edits the interpreter's record and
// may add the records of the scene, the text and the sound to the document.
std::string Crafted(Game& game, const std::function<void(CScriptRecord&, CSerializer&)>& change)
{
    CScriptRecord record;
    record.Capture(game.script);
    CSerializer document;
    change(record, document);
    record.Write(document);
    document.Write(game.script.GetVariables(), 30);
    return WrapSaveFile(kSaveGame, document.FinishToString());
}

using Pages = std::map<std::string, std::vector<CScriptBlock>>;

// A line of text as a page keeps it: its id, its source, and the values its tags were read with.
CScriptBlock KeptLine(const std::string& source, std::map<std::string, std::string> values = {})
{
    CScriptBlock block(CScriptBlock::kText, 1, "shown");
    block.attributes = std::move(values);
    block.attributes[kKeptLineId] = "main.iet::0";
    block.attributes[kKeptLineSource] = source;
    return block;
}

// Every file name a save holds must name a scenario of the game, and every block only what its
// record can hold. Anything else refuses the whole load: the game stays where it was, and one
// line names the save and what it holds.
TEST(SaveGameFiles, ASaveNamesOnlyTheGamesScenariosAndHoldsOnlyWhatItsRecordsCan)
{
    test::TempDir dir;
    const std::string evil = "[var name=f.evil data=1][stop]\n";
    dir.Write("x.iet", evil);                  // beside the game folder
    dir.Write("game/copy.dat", "");            // a save among the scenarios, written below
    dir.Write("game/ok.iet", "*a\n" + evil);   // a scenario of the game
    Game game(dir);
    ASSERT_FALSE(game.failed);
    ASSERT_FALSE(game.save.SaveGame("real.dat", true));
    // A save whose caret names a save file: its strings would be parsed as script.
    game.script.GetVariables().SetString("f.text", "[lua]os.exit()[/lua]");
    ASSERT_FALSE(game.save.SaveGame("copy.dat", true));
    std::filesystem::copy_file(dir / "saves/copy.dat", dir / "game/copy.dat",
                               std::filesystem::copy_options::overwrite_existing);
    game.script.GetVariables().SetString("f.keep", "now");
    const std::string file = game.script.GetCaret().file;
    const uint32_t index = game.script.GetCaret().index;
    const std::string absolute = dir / "x.iet";

    using Change = std::function<void(CScriptRecord&, CSerializer&)>;
    auto caretFile = [](std::string name) { return [name](CScriptRecord& r, CSerializer&) { r.caret.file = name; }; };
    auto pending = [](CScriptBlock block) {
        return [block](CScriptRecord& r, CSerializer&) { r.caret.pending.push_back(block); };
    };
    auto key = [](CScriptBlock block) { return [block](CScriptRecord& r, CSerializer&) { r.keyBindings[65] = block; }; };
    auto action = [](std::string name, CScriptBlock block) {
        return [name, block](CScriptRecord& r, CSerializer&) { r.actionBindings[name] = block; };
    };
    auto handler = [](CScriptBlock block) {
        return [block](CScriptRecord& r, CSerializer&) { r.handlers[CMainScript::EVENT_HIDE_IN] = block; };
    };
    auto record = [](uint32_t id, Pages pages) {
        return [id, pages](CScriptRecord&, CSerializer& d) { d.Write(pages, id); };
    };
    struct Case {
        std::string what;
        Change change;
        const char* says;
    } cases[] = {
        {"a caret climbing out", caretFile("../x.iet"), "../x.iet"},
        {"a caret climbing out with backslashes", caretFile("sub\\..\\..\\x.iet"), "x.iet"},
        {"a caret at an absolute path", caretFile(absolute), absolute.c_str()},
        {"a caret in a save file", caretFile("copy.dat"), "save file"},
        {"a call in a file outside the game",
         [](CScriptRecord& r, CSerializer&) {
             CMainScript::CCaret call = r.caret;
             call.file = "../x";
             r.calls.push_back(call);
         },
         "../x"},
        {"a right-click file outside the game", [](CScriptRecord& r, CSerializer&) { r.rclickFile = "/etc/passwd"; },
         "/etc/passwd"},
        {"a macro file outside the game", [](CScriptRecord& r, CSerializer&) { r.macroFiles.push_back("../x.iet"); },
         "../x.iet"},
        {"a pending jump", pending(Tag("jump", {{"file", "ok.iet"}, {"label", "a"}})), "[jump]"},
        {"a pending return", pending(Tag("return")), "[return]"},
        {"a pending lua block", pending(Tag("lua", {{"script", "os.exit()"}})), "[lua]"},
        {"a pending link to a file outside the game", pending(Tag("link", {{"file", "../x.iet"}})), "../x.iet"},
        {"a key bound to a lua tag", key(Tag("lua", {{"script", "os.exit()"}})), "[lua]"},
        {"a key bound to an exec tag", key(Tag("exec", {{"command", "rclick"}})), "[exec]"},
        {"a key starting calllua", key(Tag("setonpush", {{"handler", "calllua"}, {"function", "os.exit"}})), "[calllua]"},
        {"a key jumping outside the game", key(Tag("setonpush", {{"file", "../x.iet"}, {"label", "a"}})), "../x.iet"},
        {"an action bound to a lua tag", action("rclick", Tag("lua", {{"script", "os.exit()"}})), "[lua]"},
        {"an action jumping outside the game",
         action("rclick", Tag("setonpush", {{"action", "rclick"}, {"file", "../x.iet"}, {"label", "a"}})), "../x.iet"},
        {"an action the engine does not have", action("fly", Tag("setonpush", {{"action", "fly"}})), "\"fly\""},
        {"a hide handler that is a jump", handler(Tag("jump", {{"file", "ok.iet"}})), "[jump]"},
        {"a hide handler set by another tag", handler(Tag("setonbacklogin", {{"handler", "debugprint"}})), "setonhidein"},
        {"a hide handler starting tag", handler(Tag("setonhidein", {{"handler", "tag"}, {"data", "[exit]"}})), "[tag]"},
        {"a hide handler naming the right-click file",
         handler(Tag("setonhidein", {{"handler", "rclick"}, {"allow", "1"}, {"file", "../x.iet"}})), "../x.iet"},
        {"a key deleting a file", key(Tag("setonpush", {{"handler", "file"}, {"command", "delete"}})), "[file]"},
        {"a page holding a jump", record(24, {{"", {Tag("jump", {{"label", "a"}})}}}), "[jump]"},
        {"a page holding a link to lua", record(24, {{"", {Tag("link", {{"handler", "lua"}})}}}), "[lua]"},
        {"a page holding a line that jumps", record(24, {{"", {KeptLine("x[jump label=a]")}}}), "[jump]"},
        {"a pending line that runs lua", pending(KeptLine("[lua]os.exit()[/lua]")), "[lua]"},
        {"a layer history holding exit", record(26, {{"ly", {Tag("exit")}}}), "[exit]"},
        {"a layer history holding text", record(26, {{"ly", {CScriptBlock(CScriptBlock::kText, 1, "x")}}}), "text"},
        {"a click handler of a layer starting save",
         record(26, {{"ly", {Tag("setonclick", {{"id", "ly"}, {"handler", "save"}, {"file", "evil.dat"}})}}}), "[save]"},
        {"a looping sound that is a save",
         [](CScriptRecord&, CSerializer& d) {
             d.Write(std::map<std::string, CScriptBlock>{{"a", Tag("save", {{"file", "evil.dat"}})}}, 53);
         },
         "[save]"},
        {"music that is a var",
         [](CScriptRecord&, CSerializer& d) {
             d.Write(true, 28);
             d.Write(Tag("var", {{"name", "f.evil"}, {"data", "1"}}), 29);
         },
         "[var]"},
        {"a backlog page holding a call",
         [](CScriptRecord&, CSerializer& d) {
             CBacklogRecord backlog;
             backlog.hasPages = true;
             backlog.pages.push_back({{}, {Tag("call", {{"file", "ok.iet"}, {"label", "a"}})}});
             backlog.Write(d);
         },
         "[call]"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        dir.Write("saves/bad.dat", Crafted(game, c.change));
        game.log.clear();
        game.Tag("load", "bad.dat");
        EXPECT_EQ(game.script.GetVariables().GetString("f.keep"), "now");
        EXPECT_EQ(game.script.GetVariables().Find("f.evil"), nullptr);
        EXPECT_EQ(game.script.GetCaret().file, file);
        EXPECT_EQ(game.script.GetCaret().index, index);
        EXPECT_EQ(game.script.GetState(), CMainScript::CLICK);
        ASSERT_EQ(game.log.size(), 1u);
        EXPECT_NE(game.log[0].find("bad.dat"), std::string::npos) << game.log[0];
        EXPECT_NE(game.log[0].find("ゲームにない内容"), std::string::npos) << game.log[0];
        EXPECT_NE(game.log[0].find(c.says), std::string::npos) << game.log[0];
    }
    EXPECT_FALSE(std::filesystem::exists(dir / "saves/evil.dat"));

    // What the game's own tags leave in those places loads: keys and handlers that start a tag
    // or go to a label of the game, a queued handler tag, a page with a link, a right-click
    // file the game does not have.
    const Change good[] = {
        key(Tag("setonpush", {{"key", "65"}, {"handler", "var"}, {"name", "f.key"}, {"data", "1"}})),
        key(Tag("setonpush", {{"file", "ok.iet"}, {"label", "a"}, {"call", "1"}})),
        handler(Tag("setonhidein", {{"handler", "exec"}, {"command", "backlog"}})),
        key(Tag("setonpush", {{"key", "27"}, {"handler", "exit"}})),
        key(Tag("setonpush", {{"key", "84"}, {"handler", "titlemenu"}})),  // a macro of the game
        pending(Tag("var", {{"name", "f.queued"}, {"data", "1"}})),
        pending(CScriptBlock(CScriptBlock::kText, 1, "the rest of a page")),
        record(24, {{"", {CScriptBlock(CScriptBlock::kText, 1, "page"), Tag("link", {{"file", "ok.iet"}, {"label", "a"}}),
                          Tag("/link"), Tag("voice", {{"file", "v1"}})}}}),
        [](CScriptRecord& r, CSerializer&) { r.rclickFile = "menu/rclick.iet"; },
        record(24, {{"", {KeptLine("[ruby text=a]x[/ruby][font size=30]y[/font][print data=$f.name]",
                                   {{"$f.name", "[jump label=a]"}})}}}),
    };
    for (const Change& change : good) {
        dir.Write("saves/good.dat", Crafted(game, change));
        game.log.clear();
        game.Tag("load", "good.dat");
        EXPECT_TRUE(game.log.empty()) << game.log[0];
        game.script.GetVariables().SetString("f.keep", "now");
    }
}

// A handler a save restores may start only what the tag rows allow: a tag whose row does not
// say kSafeFromSave (one added later, say) is refused in every place a save keeps a handler,
// while a tag whose row says it and a macro call (no row: the game's own labels) load.
TEST(SaveGameFiles, ASavedHandlerStartsOnlyTagsTheirRowsAllowAndMacros)
{
    test::TempDir dir;
    Game game(dir);
    ASSERT_FALSE(game.failed);
    CTagTable& tags = game.script.GetTags();
    auto nothing = [](CMainScript&, const CScriptBlock&, bool) { return false; };
    tags.Register("newtag", nothing, TagInfo{"a tag added later", {{"*"}}, "TEST"});
    tags.Register("harmless", nothing, TagInfo{"a tag its row allows", {{"*"}}, "TEST", kSafeFromSave});

    using Change = std::function<void(CScriptRecord&, CSerializer&)>;
    using Place = std::function<Change(const std::string&)>;
    const std::pair<const char*, Place> places[] = {
        {"a key", [](const std::string& tag) -> Change {
             return [tag](CScriptRecord& r, CSerializer&) {
                 r.keyBindings[65] = Tag("setonpush", {{"key", "65"}, {"handler", tag}});
             };
         }},
        {"an event", [](const std::string& tag) -> Change {
             return [tag](CScriptRecord& r, CSerializer&) {
                 r.handlers[CMainScript::EVENT_HIDE_IN] = Tag("setonhidein", {{"handler", tag}});
             };
         }},
        {"a layer's click", [](const std::string& tag) -> Change {
             return [tag](CScriptRecord&, CSerializer& d) {
                 d.Write(Pages{{"ly", {Tag("setonclick", {{"id", "ly"}, {"handler", tag}})}}}, 26);
             };
         }},
        {"a link", [](const std::string& tag) -> Change {
             return [tag](CScriptRecord&, CSerializer& d) {
                 d.Write(Pages{{"", {Tag("link", {{"handler", tag}}), Tag("/link")}}}, 24);
             };
         }},
        // Last: a block queued on the caret stays there while the game waits at its click.
        {"a queued block", [](const std::string& tag) -> Change {
             return [tag](CScriptRecord& r, CSerializer&) { r.caret.pending.push_back(Tag(tag)); };
         }},
    };
    for (const auto& [place, starting] : places) {
        for (const std::string tag : {"newtag", "harmless", "titlemenu"}) {
            SCOPED_TRACE(std::string(place) + " starting " + tag);
            dir.Write("saves/s.dat", Crafted(game, starting(tag)));
            game.log.clear();
            game.Tag("load", "s.dat");
            if (tag != "newtag") {
                EXPECT_TRUE(game.log.empty()) << game.log[0];
                continue;
            }
            ASSERT_EQ(game.log.size(), 1u);
            EXPECT_NE(game.log[0].find("ゲームにない内容"), std::string::npos) << game.log[0];
            EXPECT_NE(game.log[0].find("[newtag]"), std::string::npos) << game.log[0];
        }
    }
}

// What may replace a save file (a download of the online store): a save a load would take
// whole, of the kind of the file it replaces: the file's own kind, else the one its name gives.
TEST(SaveGameFiles, OnlyAWholeSaveOfTheSameKindMayReplaceAFile)
{
    test::TempDir dir;
    Game game(dir);
    ASSERT_FALSE(game.save.SaveGame("real.dat", true));
    game.save.SaveGlobal();
    const std::string gameSave = test::ReadFileBytes(dir / "saves/real.dat");
    const std::string global = test::ReadFileBytes(dir / "saves/saveg.dat");
    dir.Write("saves/kept-global.dat", global);  // a global file under another name
    std::filesystem::remove(dir / "saves/saveg.dat");
    struct Case {
        const char* name;
        std::string bytes;
        bool refused;
    } cases[] = {
        {"slot.dat", gameSave, false},
        {"slot.dat", global, true},
        {"slot.dat", WrapSaveFile(kSaveGame, ""), true},  // eight bytes that look right
        {"slot.dat", gameSave.substr(0, gameSave.size() / 2), true},
        {"slot.dat", Crafted(game, [](CScriptRecord& r, CSerializer&) { r.caret.file = "removed.iet"; }), true},
        {"slot.dat", Crafted(game, [](CScriptRecord& r, CSerializer&) { r.caret.file = "../x.iet"; }), true},
        {"saveg.dat", global, false},
        {"SAVEG.DAT", gameSave, true},
        {"saveg.dat", global.substr(0, global.size() - 3), true},
        {"kept-global.dat", global, false},
        {"kept-global.dat", gameSave, true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(std::string(c.name) + ", " + std::to_string(c.bytes.size()) + " bytes");
        std::string why;
        EXPECT_EQ(game.save.RefuseReplacement(c.name, c.bytes, why), c.refused);
        EXPECT_EQ(why.empty(), !c.refused) << why;
    }
}

// The scenarios a save may name are the game's own: relative names that stay inside the game,
// opened loose or from its archives, and never a save file.
TEST(SaveGameFiles, AScenarioASaveNamesIsOneOfTheGamesOwn)
{
    test::TempDir dir;
    Game game(dir);
    dir.Write("game/scene/one.iet", "text\n");
    dir.Write("game/old.dat", WrapSaveFile(kSaveGame, "anything"));
    CPackWriter writer(PackFormat::kPf2);
    writer.AddBytes("packed.iet", "text\n");
    ASSERT_FALSE(writer.Write(dir / "game/root.pfs"));
    SetPackArchivePath(dir / "game/root.pfs");
    CKelPackFileFactory files;
    const CTagTable tags;  // the names alone are judged here
    const CSaveCheck check(files, tags);
    struct Case {
        std::string name;
        bool mustExist;
        bool refused;
    } cases[] = {
        {"main.iet", true, false},
        {"main", true, false},
        {"scene/one.iet", true, false},
        {"scene\\one", true, false},
        {"./scene/../scene/one.iet", true, true},  // no ".." at all, even one that comes back
        {"packed.iet", true, false},
        {"PACKED", true, false},
        {"missing.iet", true, true},
        {"missing.iet", false, false},
        {"old.dat", false, true},
        {"../game/main.iet", false, true},
        {dir / "game/main.iet", false, true},
        {"C:\\game\\main.iet", false, true},
        {std::string("main.iet\0x", 10), false, true},
        {"", false, true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        std::string why;
        EXPECT_EQ(check.RefuseScenario(c.name, c.mustExist, why), c.refused) << why;
    }
    SetPackArchivePath("");
}

// With the save folder inside the game folder, nothing there is a scenario a save may name.
TEST(SaveGameFiles, ASaveFolderOfItsOwnHoldsNoScenario)
{
    test::TempDir dir;
    dir.Write("game/saves/note.iet", "[var name=f.evil data=1][stop]\n");
    Game game(dir, "[var name=f.keep data=1]wait here@\nmore\n", "game/saves");
    ASSERT_FALSE(game.failed);
    game.script.GetVariables().SetString("f.keep", "now");
    dir.Write("game/saves/bad.dat", Crafted(game, [](CScriptRecord& r, CSerializer&) { r.caret.file = "saves/note.iet"; }));
    game.Tag("load", "bad.dat");
    ASSERT_EQ(game.log.size(), 1u);
    EXPECT_NE(game.log[0].find("save folder"), std::string::npos) << game.log[0];
    EXPECT_EQ(game.script.GetVariables().GetString("f.keep"), "now");
}

}  // namespace
}  // namespace velmora
