// The velmora-pack tool: creating, listing and extracting archives, and its refusals.
#include "ArchiveFixtures.h"
#include "FILE/ArchivePath.h"
#include "support/TestSupport.h"

#include <gtest/gtest.h>

#include <filesystem>

namespace velmora {
namespace {

namespace fs = std::filesystem;

// Runs the tool as a process of its own, so the archive table of the test process plays no part in
// what it reports. The tests expect exit code 0 for success, 1 for work refused or incomplete, and
// 2 for a wrong command line.
test::ProcessResult Pack(const std::vector<std::string>& arguments)
{
    return test::RunProcess(VELMORA_PACK_TOOL, arguments);
}

// A small game folder: files at the top and in nested folders.
void WriteGame(const test::TempDir& dir, const std::string& folder)
{
    dir.Write(folder + "/system.ini", "[SYSTEM]\nBOOT=main.iet\n");
    dir.Write(folder + "/main.iet", "hello@");
    dir.Write(folder + "/bgm/op.ogg", std::string(3000, 'o'));
    dir.Write(folder + "/image/bg/room.png", std::string(500, 'p'));
}

TEST(PackTool, CreateListExtractRoundTrip)
{
    for (const char* format : {"pf0", "pf1", "pf2"}) {
        SCOPED_TRACE(format);
        test::TempDir dir;
        WriteGame(dir, "game");
        auto created = Pack({"create", dir / "out.pfs", dir / "game", "--format", format});
        ASSERT_EQ(created.exitCode, 0) << created.err;
        EXPECT_EQ(test::ReadFileBytes(dir / "out.pfs").substr(0, 3), format);

        auto listed = Pack({"list", dir / "out.pfs"});
        EXPECT_EQ(listed.exitCode, 0) << listed.err;
        // Names are stored with backslashes and listed in byte order; extraction turns them back
        // into nested folders.
        EXPECT_EQ(listed.out, "bgm\\op.ogg\nimage\\bg\\room.png\nmain.iet\nsystem.ini\n");

        auto extracted = Pack({"extract", dir / "out.pfs", dir / "copy"});
        EXPECT_EQ(extracted.exitCode, 0) << extracted.err;
        for (const char* name : {"system.ini", "main.iet", "bgm/op.ogg", "image/bg/room.png"})
            EXPECT_EQ(test::ReadFileBytes(dir / ("copy/" + std::string(name))),
                      test::ReadFileBytes(dir / ("game/" + std::string(name))))
                << name;
    }
}

TEST(PackTool, VolumesReplaceOldOnesAndOutputInsideTheFolderIsNotPacked)
{
    test::TempDir dir;
    WriteGame(dir, "game");
    // Volumes are merged across gaps in the numbering and later ones win, so a leftover .007 could
    // be read on top of the new archive. Create has to delete it, not just overwrite the numbers
    // it uses.
    dir.Write("game/root.pfs.007", "an old volume");
    // In pf0 op.ogg alone takes 7 + 268 + 3000 bytes. An entry above the limit is still accepted,
    // and the other files need a further volume, hence .001.
    auto created = Pack({"create", dir / "game/root.pfs", dir / "game", "--volume-size", "1000", "--format", "pf0"});
    ASSERT_EQ(created.exitCode, 0) << created.err;
    EXPECT_FALSE(fs::exists(dir / "game/root.pfs.007"));
    EXPECT_TRUE(fs::exists(dir / "game/root.pfs.001"));
    // The head is pf1 although pf0 was asked for: a pf0 without entries fails to load, and its
    // volumes would then not be looked for.
    EXPECT_EQ(test::ReadFileBytes(dir / "game/root.pfs").substr(0, 3), "pf1");  // the empty head

    // Packing again: the archive and its volumes, now inside the folder, stay out.
    created = Pack({"create", dir / "game/root.pfs", dir / "game"});
    ASSERT_EQ(created.exitCode, 0) << created.err;
    // Had the output been packed, root.pfs and its volumes would show up between main.iet and
    // system.ini.
    auto listed = Pack({"list", dir / "game/root.pfs"});
    EXPECT_EQ(listed.out, "bgm\\op.ogg\nimage\\bg\\room.png\nmain.iet\nsystem.ini\n");
}

TEST(PackTool, AppendsToAnMzExecutable)
{
    for (const char* where : {"header", "trailer"}) {
        SCOPED_TRACE(where);
        test::TempDir dir;
        WriteGame(dir, "game");
        // The zeros leave both the header's start field and the last four bytes at 0, as in an
        // executable with nothing appended.
        std::string exe(128, '\0');
        exe.replace(0, 2, "MZ");
        dir.Write("engine.exe", exe);
        auto created = Pack({"create", dir / "game.exe", dir / "game", "--append-to", dir / "engine.exe",
                             "--start-in", where});
        ASSERT_EQ(created.exitCode, 0) << created.err;
        EXPECT_EQ(test::ReadFileBytes(dir / "engine.exe"), exe);  // the original is untouched

        // The game files lie under game/, not in this folder, so main.iet cannot be found as a
        // loose file, which would win over the archive.
        test::ScopedCurrentDir cwd(dir.Path());
        SetPackArchivePath(dir / "game.exe");
        EXPECT_EQ(test::Contents("main.iet"), "hello@");
        EXPECT_EQ(test::Contents("bgm/op.ogg"), std::string(3000, 'o'));
    }
}

TEST(PackTool, ClearErrors)
{
    test::TempDir dir;
    WriteGame(dir, "game");
    // The literal is split because a hex escape takes in the hex digits that follow it, and the E
    // of ELF is one.
    dir.Write("plain.bin", "\x7f" "ELF and more bytes than a header needs, surely more than sixty-four of them");
    // A name of 301 bytes: longer than a pf0 entry holds, fine for pf1 and pf2.
    dir.Write("long/" + std::string(200, 'd') + "/" + std::string(100, 'f'), "x");
    // Three sparse files: each under 2 GiB, together beyond what 32-bit offsets reach.
    for (const char* name : {"huge/a", "huge/b", "huge/c"}) {
        dir.Write(name, "");
        // Three times 1,610,612,736 is 4,831,838,208, beyond the 4,294,967,296 that 32 bits can
        // count; two files would still fit.
        fs::resize_file(dir / name, uint64_t(3) << 29);  // 1.5 GiB
    }
    // The limit of 259 bytes for pf0 is one less than its 260-byte name field, which leaves room
    // for a terminating zero.
    const struct {
        std::vector<std::string> arguments;
        int exitCode;
        const char* message;
    } kCases[] = {
        {{"create", dir / "o.pfs", dir / "missing"}, 1, "no such folder"},
        {{"create", dir / "o.pfs", dir / "long", "--format", "pf0"}, 1, "longer than 259 bytes"},
        {{"create", dir / "o.pfs", dir / "huge"}, 1, "4 GiB"},
        {{"create", dir / "o.pfs", dir / "game", "--append-to", dir / "plain.bin"}, 1, "not an \"MZ\" executable"},
        {{"create", dir / "o.pfs", dir / "game", "--format", "pf9"}, 2, "--format"},
        {{"create", dir / "o.pfs", dir / "game", "--volume-size", "10k"}, 2, "--volume-size"},
        {{"list", dir / "game/main.iet"}, 1, "not a pack archive"},
        {{"list", dir / "nothing.pfs"}, 1, "cannot open"},
        {{"unpack"}, 2, "unknown command"},
    };
    for (const auto& c : kCases) {
        SCOPED_TRACE(c.arguments[0] + " " + c.message);
        auto result = Pack(c.arguments);
        EXPECT_EQ(result.exitCode, c.exitCode);
        EXPECT_NE(result.err.find(c.message), std::string::npos) << result.err;
    }
    // Checked before the create below succeeds on the same path: none of the refused ones may
    // leave an output file behind.
    EXPECT_FALSE(fs::exists(dir / "o.pfs"));
    auto longNames = Pack({"create", dir / "o.pfs", dir / "long", "--format", "pf1"});
    EXPECT_EQ(longNames.exitCode, 0) << longNames.err;
}

TEST(PackTool, ExtractionNeverWritesOutsideTheFolder)
{
    test::TempDir dir;
    CPackWriter writer(PackFormat::kPf2);
    // Both escape names lead from out to its parent: sub\..\.. climbs one level more than it went
    // down. The others try an absolute path with either separator, a drive letter, and a link
    // already present in the target folder.
    for (const char* name : {"..\\escape.txt", "sub\\..\\..\\escape2.txt", "\\absolute.txt", "/slash.txt",
                             "C:\\windows.txt", "ok\\inside.txt", "link\\through.txt"})
        writer.AddBytes(name, "payload");
    ASSERT_FALSE(writer.Write(dir / "evil.pfs")) << writer.GetError();
    fs::create_directories(dir / "out");
    fs::create_directories(dir / "elsewhere");
    fs::create_directory_symlink(dir / "elsewhere", dir / "out/link");

    auto extracted = Pack({"extract", dir / "evil.pfs", dir / "out"});
    // A refused entry makes the run fail but does not end it: ok\inside.txt is still written.
    EXPECT_EQ(extracted.exitCode, 1);
    EXPECT_EQ(test::ReadFileBytes(dir / "out/ok/inside.txt"), "payload");
    EXPECT_FALSE(fs::exists(dir / "escape.txt"));
    EXPECT_FALSE(fs::exists(dir / "escape2.txt"));
    EXPECT_FALSE(fs::exists("/absolute.txt"));
    EXPECT_FALSE(fs::exists(dir / "elsewhere/through.txt"));
    for (const char* name : {"..\\escape.txt", "\\absolute.txt", "C:\\windows.txt", "link\\through.txt"})
        EXPECT_NE(extracted.err.find(std::string("refusing entry \"") + name), std::string::npos) << name;
}

// What a game folder holds besides the game: version control, desktop litter, the player's saves.
TEST(PackTool, CreateLeavesOutHiddenFilesLitterAndSaves)
{
    // The same save goes to two places. The one in savedata is packed when SAVEPATH does not name
    // that folder; the one at the top is left out in each case except --include-all, with or
    // without SAVEPATH.
    const std::string save = std::string("BOW") + std::string(20, '\0');
    struct Case {
        const char* ini;
        // A pattern can match a file in a subfolder (*.ogg takes bgm\op.ogg) or drop a whole
        // folder (bgm), and --exclude may be repeated.
        std::vector<std::string> extra;  // create's further words
        const char* listed;
    } cases[] = {
        // SAVEPATH names a folder below the game: it is left out whole.
        {"[SYSTEM]\nSAVEPATH=savedata\n", {}, "bgm\\op.ogg\nmain.iet\nsystem.ini\n"},
        // Without SAVEPATH the saves lie at the top of the game folder: the save files there go.
        {"[SYSTEM]\n", {}, "bgm\\op.ogg\nmain.iet\nsavedata\\saveg.dat\nsystem.ini\n"},
        // WINDOWS overrides SYSTEM, as the engine reads it; a pattern leaves out more.
        {"[SYSTEM]\nSAVEPATH=x\n[WINDOWS]\nSAVEPATH=savedata\\\n", {"--exclude", "*.ogg"}, "main.iet\nsystem.ini\n"},
        {"[SYSTEM]\nSAVEPATH=savedata\n", {"--exclude", "bgm", "--exclude", "main.*"}, "system.ini\n"},
        // --include-all packs everything.
        {"[SYSTEM]\nSAVEPATH=savedata\n", {"--include-all"},
         ".DS_Store\n.git\\HEAD\nThumbs.db\nbgm\\.hidden\nbgm\\op.ogg\nmain.iet\nsavedata\\saveg.dat\n"
         "saveg.dat\nsystem.ini\nthumbs.DB\n"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.ini);
        test::TempDir dir;
        dir.Write("game/system.ini", c.ini);
        dir.Write("game/main.iet", "hello@");
        dir.Write("game/bgm/op.ogg", "ogg");
        dir.Write("game/bgm/.hidden", "h");
        dir.Write("game/.git/HEAD", "ref");
        dir.Write("game/.DS_Store", "ds");
        dir.Write("game/Thumbs.db", "t");
        // Having both files takes a file system that tells letter case apart. Both count as
        // litter, so the match on the name must ignore case.
        dir.Write("game/thumbs.DB", "t");
        dir.Write("game/savedata/saveg.dat", save);
        dir.Write("game/saveg.dat", save);
        std::vector<std::string> args{"create", dir / "out.pfs", dir / "game"};
        args.insert(args.end(), c.extra.begin(), c.extra.end());
        auto created = Pack(args);
        ASSERT_EQ(created.exitCode, 0) << created.err;
        auto listed = Pack({"list", dir / "out.pfs"});
        EXPECT_EQ(listed.exitCode, 0) << listed.err;
        EXPECT_EQ(listed.out, c.listed);
    }
}

TEST(PackTool, CreateRefusesLinksLeadingOutsideTheFolder)
{
    test::TempDir dir;
    WriteGame(dir, "game");
    dir.Write("secret.txt", "private");
    fs::create_symlink(dir / "game/main.iet", dir / "game/alias.iet");  // inside: packed
    auto inside = Pack({"create", dir / "in.pfs", dir / "game"});
    EXPECT_EQ(inside.exitCode, 0) << inside.err;
    EXPECT_NE(Pack({"list", dir / "in.pfs"}).out.find("alias.iet\n"), std::string::npos);

    // One link leads to a file outside, the other to a folder. That folder is the parent of game,
    // so following the link would also come back to game again and again.
    for (const char* link : {"game/leak.txt", "game/image/up"}) {
        SCOPED_TRACE(link);
        if (std::string(link) == "game/leak.txt")
            fs::create_symlink(dir / "secret.txt", dir / link);
        else
            fs::create_directory_symlink(dir.Path(), dir / link);
        auto created = Pack({"create", dir / "out.pfs", dir / "game"});
        EXPECT_EQ(created.exitCode, 1);
        EXPECT_NE(created.err.find("refusing the symbolic link " + dir / link), std::string::npos) << created.err;
        EXPECT_FALSE(fs::exists(dir / "out.pfs"));
        // Removes the link, not its target, so that the next pass is refused for its own link.
        fs::remove(dir / link);
    }
}

// Entries whose bytes lie outside their file are dropped by the reader: the tools say so.
TEST(PackTool, ListAndExtractFailWhenEntriesWereDropped)
{
    test::TempDir dir;
    // good.txt sits right behind the index, at 543 in a file of 547 bytes. The reader drops
    // lost.txt without reporting failure, so the tool has to notice the loss itself.
    const std::string index = std::string("pf0") + test::U32(2) + test::Pf0Entry("good.txt", 3 + 4 + 2 * 268, 4) +
                              test::Pf0Entry("lost.txt", 100000, 4);
    dir.Write("damaged.pfs", index + "GOOD");
    auto listed = Pack({"list", dir / "damaged.pfs"});
    EXPECT_EQ(listed.exitCode, 1);
    EXPECT_EQ(listed.out, "good.txt\n");
    EXPECT_NE(listed.err.find("1 entries of " + dir / "damaged.pfs" + " were left out"), std::string::npos)
        << listed.err;
    auto extracted = Pack({"extract", dir / "damaged.pfs", dir / "out"});
    EXPECT_EQ(extracted.exitCode, 1);
    EXPECT_EQ(test::ReadFileBytes(dir / "out/good.txt"), "GOOD");

    // So is a volume whose index is damaged.
    test::WriteArchive(dir / "whole.pfs", PackFormat::kPf2, {{"a.txt", "a"}});
    // Seven bytes that announce a document of 5000. The head is intact, yet the run must still
    // exit with 1 because of the volume.
    dir.Write("whole.pfs.000", "pf2" + test::U32(5000));
    auto volumes = Pack({"list", dir / "whole.pfs"});
    EXPECT_EQ(volumes.exitCode, 1);
    EXPECT_NE(volumes.err.find("a volume of " + dir / "whole.pfs" + " is damaged"), std::string::npos) << volumes.err;
}

}  // namespace
}  // namespace velmora
