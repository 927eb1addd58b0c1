// Game saves that cannot be used, and names and folders a save cannot go to: the running game
// stays as it was, the file stays where it was, and one line says why.
#include "CONFIG/CDynamicVariables.h"
#include "FILE/Folders.h"
#include "FILE/CFile.h"
#include "SAVE/CSaveData.h"
#include "SAVE/SaveFile.h"
#include "SAVE/SaveTags.h"
#include "SCRIPT/CMainScript.h"
#include "support/TestSupport.h"

#include <gtest/gtest.h>

#include <filesystem>

namespace velmora {
namespace {

std::string U32(uint32_t v)
{
    std::string out;
    for (int shift = 0; shift < 32; shift += 8)
        out += char((v >> shift) & 0xFF);
    return out;
}

// A headless game in `dir`/game with its saves in `dir`/saves, started and waiting at a click.
struct Game {
    explicit Game(const test::TempDir& dir, const std::string& main = "[var name=f.keep data=1]wait here@\nmore\n")
        : cwd((dir.Write("game/main.iet", main), dir / "game"))
    {
        SetSaveFolder(dir / "saves");
        script.GetLog().SetMirror(3, [this](const std::string& line) { log.push_back(line); });
        script.SetSaveData(&save);
        tags.RegisterTags(script.GetTags());
        failed = script.Init();
        script.Step(1);
    }
    ~Game() { CDynamicVariables::Release(); }

    // Runs one tag as the script would, in a frame of its own (a frame's repeated log lines
    // are written once).
    void Tag(const std::string& name, const std::string& file)
    {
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
    std::filesystem::create_directories(dir / "saves/slot.dat.tmp");
    for (int i = 0; i < 2; ++i) {
        game.log.clear();
        game.Tag("save", "slot.dat");
        ASSERT_GE(game.log.size(), 1u);
        EXPECT_NE(game.log[0].find("slot.dat"), std::string::npos);
        EXPECT_EQ(test::ReadFileBytes(dir / "saves/slot.dat"), "the old save");
    }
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

}  // namespace
}  // namespace velmora
