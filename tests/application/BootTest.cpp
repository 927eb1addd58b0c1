// Start-up through the real executable: game and save folders, archives, screen-saver modes.
#include "APPLICATION/Boot.h"
#include "support/TestSupport.h"

#include <gtest/gtest.h>

#include <filesystem>

namespace velmora {
namespace {

namespace fs = std::filesystem;

// Runs the engine on `args` with saves falling back into `home`, printing its configuration.
// One frame at most: a game that waits for the player must not hold the test up.
test::ProcessResult Boot(std::vector<std::string> args, const test::TempDir& home)
{
    // These go last, so a valueless switch before them, such as -headless, stays empty: the next
    // word starts with a dash and is not taken as its value.
    args.insert(args.end(), {"-frames", "1"});
    // XDG_DATA_HOME points the user data folder at `home`, so a fallback save lands in the test's
    // own temporary folder and its exact path can be checked.
    return test::RunProcess(VELMORA_EXECUTABLE, args, {"XDG_DATA_HOME=" + home.Path()});
}

bool Has(const test::ProcessResult& r, const std::string& line)
{
    // The added newline pins the end of the line: "ini.Width=1024" does not match
    // "ini.Width=10240", nor a folder one of its subfolders. The start is not pinned, so text may
    // come before the match.
    return r.err.find(line + "\n") != std::string::npos;
}

TEST(Boot, ResolvesTheGameFolderAndReadsItsConfiguration)
{
    test::TempDir game, home;
    game.Write("system.ini", "[WINDOW]\nWIDTH=1024\n[SYSTEM]\nBOOT=start.iet\n");
    auto r = Boot({game.Path(), "-log", "3"}, home);
    EXPECT_EQ(r.exitCode, 0) << r.err;
    EXPECT_TRUE(Has(r, "GameDataPath=" + game.Path())) << r.err;
    // No SAVEPATH is given, so the saves go into the game folder itself.
    EXPECT_TRUE(Has(r, "SaveDataPath=" + game.Path())) << r.err;
    EXPECT_TRUE(Has(r, "ini.Width=1024")) << r.err;
    EXPECT_TRUE(Has(r, "ini.Boot=start.iet")) << r.err;
    // The switch is stored under its name without the dash, with the word after it as its value.
    EXPECT_TRUE(Has(r, "ApplicationArguments[log]=3")) << r.err;
}

TEST(Boot, AGameLargerThanAnyPictureIsRefusedOnBothBackEnds)
{
    // The sizes probe more than one limit. 16385 x 16 is small in area but too wide; 16384 x 8192
    // is one pixel narrower and still refused, at 134,217,728 pixels. Both back ends must agree on
    // every row.
    struct Case {
        const char* size;
        bool refused;
    } cases[] = {{"WIDTH=100000\nHEIGHT=100000", true}, {"WIDTH=16385\nHEIGHT=16", true},
                 {"WIDTH=16384\nHEIGHT=8192", true}, {"WIDTH=320\nHEIGHT=240", false}};
    for (const Case& c : cases) {
        for (const char* backEnd : {"opengl", "software"}) {
            test::TempDir game, home;
            game.Write("system.ini", std::string("[SYSTEM]\nRENDERER=") + backEnd + "\n[WINDOW]\n" + c.size + "\n");
            game.Write("main.iet", "[&linetag allow=0][exit]");
            auto r = Boot({game.Path(), "-headless"}, home);
            EXPECT_EQ(r.exitCode, c.refused ? 1 : 0) << c.size << " " << backEnd << "\n" << r.err;
            // The message must appear exactly when the size is refused, so an exit code of 1 for
            // some other reason does not pass the test.
            EXPECT_EQ(r.err.find("is larger than the engine draws") != std::string::npos, c.refused) << r.err;
        }
    }
}

TEST(Boot, SaveFolderFollowsSavePath)
{
    // "..\\data" is ..\data once C++ has read the escape: the backslash counts as a separator and
    // the path climbs out of the game folder. "./a/../b" is reduced to game/b, and no folder "a"
    // has to exist.
    struct Case {
        const char* savePath;
        std::string expected;  // relative to the game folder's parent
    } cases[] = {
        {"save", "game/save"},
        {"..\\data", "data"},
        {"./a/../b", "game/b"},
    };
    for (const Case& c : cases) {
        test::TempDir root, home;
        // The game sits one level below the temporary root, so that "..\data" still ends inside
        // the root.
        root.Write("game/system.ini", std::string("[SYSTEM]\nSAVEPATH=") + c.savePath + "\n");
        auto r = Boot({root / "game", "-log", "3"}, home);
        EXPECT_TRUE(Has(r, "SaveDataPath=" + (root / c.expected))) << c.savePath << "\n" << r.err;
        // Nothing made this folder beforehand, so the boot itself must have created it.
        EXPECT_TRUE(fs::is_directory(root / c.expected)) << c.savePath;
        // The fallback is made only when it is needed.
        EXPECT_TRUE(fs::is_empty(home.Path())) << c.savePath;
    }
}

TEST(Boot, UnwritableSaveFolderFallsBackToTheUserDataFolder)
{
    test::TempDir game, home;
    // SAVEPATH names an existing plain file, so no folder can be made there. Unlike removed write
    // permission, this also stops a run as root.
    game.Write("system.ini", "[SYSTEM]\nSAVEPATH=blocker\n");
    game.Write("blocker", "a file where the save folder should be");
    auto r = Boot({game.Path(), "-log", "3"}, home);
    // The fallback is named after the last part of the game path: /tmp/abc gives velmora/abc under
    // the data folder. A trailing slash on the path would make filename() empty.
    std::string fallback = home.Path() + "/velmora/" + fs::path(game.Path()).filename().string();
    EXPECT_TRUE(Has(r, "SaveDataPath=" + fallback)) << r.err;
    EXPECT_NE(r.err.find("cannot be written"), std::string::npos) << r.err;
}

TEST(Boot, ASaveDirThatIsAFileFallsBackLikeAnUnwritableSavePath)
{
    test::TempDir game, home;
    game.Write("blocker", "not a folder");
    // With no system.ini, the switch is the only source of the save folder here.
    auto r = Boot({game.Path(), "-savedir", game / "blocker", "-log", "3"}, home);
    std::string fallback = home.Path() + "/velmora/" + fs::path(game.Path()).filename().string();
    EXPECT_TRUE(Has(r, "SaveDataPath=" + fallback)) << r.err;
    EXPECT_NE(r.err.find("cannot be written"), std::string::npos) << r.err;
    // The file in the way must keep its bytes; falling back may not replace or empty it.
    EXPECT_EQ(test::ReadFileBytes(game / "blocker"), "not a folder");
}

TEST(Boot, SavesOfTheOldFolderAreCopiedToTheFallbackOnce)
{
    test::TempDir from, to;
    from.Write("saveg.dat", "BOWG old global");
    from.Write("save01.dat", "BOWS a game");
    from.Write("system.dat", "BOWX old system");
    from.Write("main.iet", "not a save");
    from.Write("thumb.png", "\x89PNG");
    // The target already has a system.dat, and that copy must survive.
    to.Write("system.dat", "BOWX newer system");
    std::vector<std::string> notes;
    // Called directly, without starting the executable, so the notes can be counted.
    CopySaves(from.Path(), to.Path(), notes);
    EXPECT_EQ(test::ReadFileBytes(to / "saveg.dat"), "BOWG old global");
    EXPECT_EQ(test::ReadFileBytes(to / "save01.dat"), "BOWS a game");
    EXPECT_EQ(test::ReadFileBytes(to / "system.dat"), "BOWX newer system");
    EXPECT_FALSE(fs::exists(to / "main.iet"));
    EXPECT_FALSE(fs::exists(to / "thumb.png"));
    // Two of the five files are copied and exactly two notes are expected, so the skipped ones do
    // not add a note each.
    EXPECT_EQ(notes.size(), 2u);
}

TEST(Boot, SaveDirSwitchWins)
{
    test::TempDir game, home, saves;
    // SAVEPATH is set as well, so the result shows which of the two takes precedence.
    game.Write("system.ini", "[SYSTEM]\nSAVEPATH=save\n");
    auto r = Boot({game.Path(), "-savedir", saves / "here", "-log", "3"}, home);
    EXPECT_TRUE(Has(r, "SaveDataPath=" + (saves / "here"))) << r.err;
    EXPECT_TRUE(fs::is_directory(saves / "here"));
}

TEST(Boot, WithoutAGameTheDemoRunsAndSavesInTheUserDataFolder)
{
    test::TempDir home;
    auto r = Boot({"-log", "3"}, home);
    EXPECT_EQ(r.exitCode, 0) << r.err;
    // Only the end of the path is checked, because where the demo folder lies depends on the
    // installation.
    EXPECT_NE(r.err.find("/demo\n"), std::string::npos) << r.err;
    EXPECT_TRUE(Has(r, "SaveDataPath=" + home.Path() + "/velmora/demo")) << r.err;
}

TEST(Boot, FindsTheMainArchive)
{
    {
        test::TempDir game, home;
        // Three bytes will do, since only the reported path is checked and not the exit code.
        game.Write("root.pfs", "pf2");
        auto r = Boot({game.Path(), "-log", "3"}, home);
        EXPECT_TRUE(Has(r, "PackArchivePath=" + (game / "root.pfs"))) << r.err;
    }
    {
        // An archive named after the executable wins over root.pfs.
        test::TempDir game, home;
        game.Write("root.pfs", "pf2");
        game.Write("velmora.pfs", "pf2");
        auto r = Boot({game.Path(), "-log", "3"}, home);
        EXPECT_TRUE(Has(r, "PackArchivePath=" + (game / "velmora.pfs"))) << r.err;
    }
    {
        test::TempDir game, home;
        auto r = Boot({game.Path(), "-log", "3"}, home);
        // With no archive in the folder, the executable itself is reported. canonical() resolves
        // links and relative parts so that the two paths compare equal.
        EXPECT_TRUE(Has(r, "PackArchivePath=" + fs::canonical(VELMORA_EXECUTABLE).string())) << r.err;
    }
}

TEST(Boot, ScreenSaverModes)
{
    test::TempDir game, home;
    game.Write("system.ini", "[WINDOW]\nSCREEN_SAVER=1\nSCREEN_SAVER_TITLE=Night Sky\n");
    // /p, given with a number, neither shows the message nor runs; /c and no switch at all only
    // show it; /s runs in either letter case.
    struct Case {
        std::vector<std::string> switches;
        bool showsMessage;
        bool runs;
    } cases[] = {
        {{"/p", "1234"}, false, false},
        {{"/c"}, true, false},
        {{}, true, false},
        {{"/S"}, false, true},
        {{"/s"}, false, true},
    };
    for (const Case& c : cases) {
        std::vector<std::string> args{game.Path()};
        args.insert(args.end(), c.switches.begin(), c.switches.end());
        args.insert(args.end(), {"-log", "3"});
        auto r = Boot(args, home);
        EXPECT_EQ(r.exitCode, 0);
        // A position of 0 means the title must be the very first output, not merely somewhere in
        // it.
        EXPECT_EQ(r.err.find("Night Sky\n") == 0, c.showsMessage) << r.err;
        // The configuration dump stands as the sign that the boot went on past the mode check.
        EXPECT_EQ(r.err.find("GameDataPath=") != std::string::npos, c.runs) << r.err;
    }
}

}  // namespace
}  // namespace velmora
