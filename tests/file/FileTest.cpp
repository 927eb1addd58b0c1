// Reading files, the sentinels of closed files, shared clones, folder creation and case lookup.
#include "FILE/CFile.h"
#include "FILE/Folders.h"
#include "support/TestSupport.h"

#include <gtest/gtest.h>

#include <filesystem>

namespace velmora {
namespace {

TEST(File, ReadsSeeksAndReportsSize)
{
    test::TempDir dir;
    dir.Write("a.txt", "0123456789");
    // The names opened below are relative, so they resolve against this folder. As a later local,
    // cwd is destroyed before dir, while the folder still exists.
    test::ScopedCurrentDir cwd(dir.Path());
    CFile file;
    // Open returns true on failure, hence the negated check.
    ASSERT_FALSE(file.Open("a.txt"));
    EXPECT_EQ(file.GetName(), "a.txt");
    EXPECT_EQ(file.GetSize(), 10);
    char buffer[16] = {};
    EXPECT_EQ(file.Read(buffer, 4), 4u);
    EXPECT_EQ(std::string(buffer, 4), "0123");
    EXPECT_EQ(file.Tell(), 4);
    EXPECT_EQ(file.GetSize(), 10);
    EXPECT_EQ(file.Tell(), 4);  // GetSize keeps the position
    // The second argument counts as in fseek: 0 from the start, 1 from the current position, 2
    // from the end. Here 10 - 2 gives position 8.
    EXPECT_EQ(file.Seek(-2, 2), 0);
    // A request beyond the end returns what is left, 2 bytes, unlike CBinaryStream::Read, which
    // copies whole requests only.
    EXPECT_EQ(file.Read(buffer, 16), 2u);
    EXPECT_EQ(std::string(buffer, 2), "89");
    EXPECT_EQ(file.Seek(1, 0), 0);
    EXPECT_EQ(file.Seek(2, 1), 0);
    EXPECT_EQ(file.Tell(), 3);
    EXPECT_EQ(file.Close(), 0);
    EXPECT_EQ(file.GetName(), "");
}

TEST(File, ClosedFilesAnswerWithSentinels)
{
    CFile file;
    char buffer[4];
    // Read answers 0 because its result is an unsigned count; the signed calls below answer -1.
    EXPECT_EQ(file.Read(buffer, 4), 0u);
    EXPECT_EQ(file.Seek(0, 0), -1);
    EXPECT_EQ(file.Tell(), -1);
    EXPECT_EQ(file.GetSize(), -1);
    EXPECT_EQ(file.Close(), -1);
    EXPECT_TRUE(file.Open("/nonexistent/velmora/file"));
}

TEST(File, OpenClosesThePreviousFileEvenWhenTheNewOpenFails)
{
    test::TempDir dir;
    dir.Write("a", "x");
    test::ScopedCurrentDir cwd(dir.Path());
    CFile file;
    ASSERT_FALSE(file.Open("a"));
    // The old file is closed before the new name is tried, so a failed Open leaves neither a
    // stream nor the old name.
    EXPECT_TRUE(file.Open("missing"));
    EXPECT_FALSE(file.IsOpen());
    EXPECT_EQ(file.GetName(), "");
    // Linux lets a folder be opened read-only, so refusing it takes a check beyond a successful
    // open.
    EXPECT_TRUE(file.Open("."));  // a folder is not a file
}

TEST(File, ClonesShareTheStream)
{
    test::TempDir dir;
    dir.Write("a", "abcdef");
    test::ScopedCurrentDir cwd(dir.Path());
    CFile file;
    ASSERT_FALSE(file.Open("a"));
    // False gives a new, closed file; true gives a second object on the same stream, with its
    // name.
    auto fresh = file.Clone(false);
    EXPECT_FALSE(fresh->IsOpen());
    auto shared = file.Clone(true);
    EXPECT_EQ(shared->GetName(), "a");
    char c;
    file.Read(&c, 1);
    EXPECT_EQ(shared->Tell(), 1);  // one stream, one position
    EXPECT_EQ(file.Close(), 0);
    EXPECT_EQ(shared->Read(&c, 1), 0u);  // closing one closes both
    // The stream is already gone, so this Close answers as on a file that was never opened.
    EXPECT_EQ(shared->Close(), -1);
}

TEST(File, ReadAllReadsFromTheStart)
{
    test::TempDir dir;
    // The explicit length keeps the zero byte and what follows; from the bare literal the string
    // would end after "x".
    dir.Write("a", std::string("x\0y", 3));
    test::ScopedCurrentDir cwd(dir.Path());
    CFile file;
    ASSERT_FALSE(file.Open("a"));
    char c;
    // Moves the position to 1, so ReadAll has to go back to the start to deliver all three bytes.
    file.Read(&c, 1);
    std::string all;
    EXPECT_FALSE(ReadAll(file, all));
    EXPECT_EQ(all, std::string("x\0y", 3));
    CFile closed;
    EXPECT_TRUE(ReadAll(closed, all));
}

TEST(Folders, BackslashNamesAndLetterCaseFindLooseFiles)
{
    test::TempDir dir;
    dir.Write("Data/BGM/Op.OGG", "music");
    test::ScopedCurrentDir cwd(dir.Path());
    struct Case {
        const char* name;
        bool found;
    } cases[] = {
        {"Data\\BGM\\Op.OGG", true},
        {"data/bgm/op.ogg", true},
        {"DATA\\bgm\\OP.ogg", true},
        {"data\\bgm\\op.wav", false},
        {"nothing\\op.ogg", false},
    };
    for (const Case& c : cases) {
        CFile file;
        // Open is true on failure, so its negation is compared with found.
        EXPECT_EQ(!file.Open(c.name), c.found) << c.name;
    }
    // A file created after the folder was scanned is found too.
    dir.Write("Data/BGM/New.ogg", "n");
    CFile file;
    EXPECT_FALSE(file.Open("data\\bgm\\new.OGG"));
    // The result carries the spelling on disk for folders and file name alike: data becomes Data
    // and op.ogg becomes Op.OGG.
    EXPECT_EQ(ResolveExistingPath(dir.Path() + "/data/BGM/op.ogg"), dir.Path() + "/Data/BGM/Op.OGG");
}

TEST(Folders, CreateFileForWritingCreatesTheFolders)
{
    test::TempDir dir;
    test::ScopedCurrentDir cwd(dir.Path());
    FileHandle out;
    ASSERT_FALSE(CreateFileForWriting("a\\b\\c.dat", &out));
    std::fputs("saved", out.get());
    // Closing flushes the stdio buffer; without it "saved" might not be in the file yet when it is
    // read back.
    out.reset();
    EXPECT_EQ(test::ReadFileBytes(dir / "a/b/c.dat"), "saved");
    EXPECT_FALSE(CreateFileForWriting("a\\b\\c.dat"));  // truncates, existing folders are fine
    EXPECT_EQ(test::ReadFileBytes(dir / "a/b/c.dat"), "");
    dir.Write("file", "x");
    // "file" exists as a regular file, so no folder of that name can be made and the call reports
    // failure.
    EXPECT_TRUE(CreateFileForWriting("file\\x.dat"));
}

TEST(Folders, NativePathsUseSlashesOutsideCharacters)
{
    EXPECT_EQ(ToNativePath("a\\b\\c"), "a/b/c");
    // The 0x5C after 0x95 is the second byte of a Shift_JIS character and stays; only the
    // backslash after it is a separator.
    EXPECT_EQ(ToNativePath("\x95\x5C\\x"), "\x95\x5C/x");
}

}  // namespace
}  // namespace velmora
