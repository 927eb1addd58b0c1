// The lookup order of pack-aware opens and the entry window that reads, seeks and tells keep to.
#include "ArchiveFixtures.h"
#include "FILE/ArchivePath.h"
#include "support/TestSupport.h"

#include <gtest/gtest.h>

// The archive table lives as long as the process: every test uses archive names of its own
// (an absolute main archive path in its own folder, prefix archives named for the test).

namespace velmora {
namespace {

using test::Contents;
using test::Entries;
using test::WriteArchive;

TEST(PackLookup, LooseFileWinsOverArchiveAndIgnoresCase)
{
    test::TempDir dir;
    test::ScopedCurrentDir cwd(dir.Path());
    WriteArchive(dir / "root.pfs", PackFormat::kPf2, {{"a.txt", "packed"}, {"Data\\Image.png", "packed image"}});
    SetPackArchivePath(dir / "root.pfs");
    dir.Write("a.txt", "loose");
    dir.Write("DATA/image.PNG", "loose image");

    EXPECT_EQ(Contents("a.txt"), "loose");
    // A loose file is found whatever the letter case; the stored name is the one asked for.
    EXPECT_EQ(Contents("Data/Image.png"), "loose image");
    CKelPackFile file;
    ASSERT_FALSE(file.Open("Data/Image.png"));
    EXPECT_EQ(file.GetName(), "Data\\Image.png");
    EXPECT_EQ(file.GetSize(), 11);
}

TEST(PackLookup, MainArchiveThenPrefixArchives)
{
    test::TempDir dir;
    test::ScopedCurrentDir cwd(dir.Path());
    WriteArchive(dir / "root.pfs", PackFormat::kPf0,
                 {{"bgm1\\op.ogg", "main op"}, {"Pic.png", "pic"}, {"se1\\hit.wav", "main hit"}});
    SetPackArchivePath(dir / "root.pfs");
    WriteArchive(dir / "bgm1.pfs", PackFormat::kPf1, {{"op.ogg", "prefix op"}, {"ed.ogg", "prefix ed"}});
    WriteArchive(dir / "voice1", PackFormat::kPf2, {{"a\\b.ogg", "voice b"}});
    dir.Write("sys1/.keep", "");
    WriteArchive(dir / "sys1/data.pfs", PackFormat::kPf2, {{"x.png", "nested x"}});

    const struct {
        const char* request;
        const char* expected;
    } kCases[] = {
        {"bgm1/op.ogg", "main op"},       // the main archive holds the whole name
        {"bgm1\\op.ogg", "main op"},
        {"bgm1/ed.ogg", "prefix ed"},     // then an archive named after the folder, with .pfs
        {"voice1/a/b.ogg", "voice b"},    // or without it; the rest keeps its backslash
        {"sys1/data/x.png", "nested x"},  // a longer prefix, inside a folder
        {"Pic.png", "pic"},
        {"pic.png", "pic"},               // exactly, else ignoring letter case, as loose files
        {"BGM1/Ed.OGG", "prefix ed"},
        {"bgm1/missing.ogg", "(missing)"},
        {"se1/hit.wav", "main hit"},
        {"nothing/at/all.txt", "(missing)"},
    };
    for (const auto& c : kCases)
        EXPECT_EQ(Contents(c.request), c.expected) << c.request;

    CKelPackFile file;
    ASSERT_FALSE(file.Open("bgm1/ed.ogg"));
    EXPECT_EQ(file.GetName(), "bgm1\\ed.ogg");
}

TEST(PackLookup, AnExactNameInAnyArchiveWinsOverACaseInsensitiveOne)
{
    test::TempDir dir;
    test::ScopedCurrentDir cwd(dir.Path());
    WriteArchive(dir / "root.pfs", PackFormat::kPf2,
                 {{"case1\\A.txt", "main upper"}, {"b.TXT", "B upper"}, {"b.txt", "b lower"}});
    SetPackArchivePath(dir / "root.pfs");
    WriteArchive(dir / "case1.pfs", PackFormat::kPf1, {{"a.txt", "prefix lower"}});
    EXPECT_EQ(Contents("case1/a.txt"), "prefix lower");  // exact in the prefix archive
    EXPECT_EQ(Contents("case1/A.txt"), "main upper");
    EXPECT_EQ(Contents("B.txt"), "B upper");  // of two, the smallest name
    EXPECT_EQ(Contents("b.txt"), "b lower");
}

TEST(PackLookup, LoadedPrefixArchivesComeBeforeLoadingShorterOnes)
{
    test::TempDir dir;
    test::ScopedCurrentDir cwd(dir.Path());
    SetPackArchivePath(dir / "root.pfs");  // no main archive here
    for (const char* prefix : {"order1", "order2"}) {
        dir.Write(std::string(prefix) + "/.keep", "");
        WriteArchive(dir / (std::string(prefix) + ".pfs"), PackFormat::kPf2, {{"b\\c.txt", "short prefix"}});
        WriteArchive(dir / (std::string(prefix) + "/b.pfs"), PackFormat::kPf2, {{"c.txt", "long prefix"}});
    }
    // Already loaded: the longer prefix is found before the shorter one is loaded.
    CPackFile loader;
    ASSERT_FALSE(loader.LoadArchive("order1\\b.pfs"));
    EXPECT_EQ(Contents("order1/b/c.txt"), "long prefix");
    // Nothing loaded: loading goes shortest first.
    EXPECT_EQ(Contents("order2/b/c.txt"), "short prefix");
}

TEST(PackLookup, ArchiveThatCouldNotBeOpenedIsTriedAgain)
{
    test::TempDir dir;
    test::ScopedCurrentDir cwd(dir.Path());
    SetPackArchivePath(dir / "root.pfs");
    EXPECT_EQ(Contents("late.txt"), "(missing)");
    EXPECT_EQ(FindPackArchive(dir / "root.pfs"), nullptr);
    WriteArchive(dir / "root.pfs", PackFormat::kPf1, {{"late.txt", "arrived"}});
    EXPECT_EQ(Contents("late.txt"), "arrived");
}

TEST(PackLookup, TwoEntriesOfOneArchiveReadAtOnce)
{
    test::TempDir dir;
    test::ScopedCurrentDir cwd(dir.Path());
    WriteArchive(dir / "root.pfs", PackFormat::kPf2, {{"one", "1111111111"}, {"two", "2222222222"}});
    SetPackArchivePath(dir / "root.pfs");
    CKelPackFile one, two;
    ASSERT_FALSE(one.Open("one"));
    ASSERT_FALSE(two.Open("two"));
    char a[5] = {}, b[5] = {};
    for (int i = 0; i < 2; ++i) {
        ASSERT_EQ(one.Read(a, 5), 5u);
        ASSERT_EQ(two.Read(b, 5), 5u);
        EXPECT_EQ(std::string(a, 5), "11111");
        EXPECT_EQ(std::string(b, 5), "22222");
    }
}

// An entry with other entries' bytes on both sides of its window.
class PackWindow : public ::testing::Test {
protected:
    void SetUp() override
    {
        m_cwd = std::make_unique<test::ScopedCurrentDir>(m_dir.Path());
        WriteArchive(m_dir / "root.pfs", PackFormat::kPf0,
                     {{"a", "AAAAAAAAAA"}, {"b", "0123456789"}, {"c", "CCCCCCCCCC"}});
        SetPackArchivePath(m_dir / "root.pfs");
        std::string archive = test::ReadFileBytes(m_dir / "root.pfs");
        m_start = static_cast<int32_t>(archive.find("0123456789"));
        ASSERT_FALSE(m_file.Open("b"));
    }

    std::string ReadRest()
    {
        char buffer[64];
        return std::string(buffer, m_file.Read(buffer, sizeof buffer));
    }

    test::TempDir m_dir;
    std::unique_ptr<test::ScopedCurrentDir> m_cwd;
    CKelPackFile m_file;
    int32_t m_start = 0;
};

TEST_F(PackWindow, ReadsStopAtTheWindowEnd)
{
    EXPECT_EQ(m_file.GetSize(), 10);
    EXPECT_EQ(m_file.Tell(), 0);
    EXPECT_EQ(ReadRest(), "0123456789");
    EXPECT_EQ(m_file.Tell(), 10);
    EXPECT_EQ(ReadRest(), "");
    std::string all;
    EXPECT_FALSE(ReadAll(m_file, all));
    EXPECT_EQ(all, "0123456789");
}

TEST_F(PackWindow, RelativeSeeksStayInsideTheWindow)
{
    ASSERT_EQ(m_file.Seek(5, 0), 0);
    EXPECT_EQ(m_file.Seek(-10, 1), 0);  // would leave the window: nothing moves, 0 returned
    EXPECT_EQ(m_file.Tell(), 5);
    EXPECT_EQ(m_file.Seek(6, 1), 0);
    EXPECT_EQ(m_file.Tell(), 5);
    EXPECT_EQ(m_file.Seek(5, 1), 0);  // the end itself is inside
    EXPECT_EQ(m_file.Tell(), 10);
    EXPECT_EQ(ReadRest(), "");
    EXPECT_EQ(m_file.Seek(-10, 1), 0);
    EXPECT_EQ(m_file.Tell(), 0);
    EXPECT_EQ(m_file.Seek(-3, 2), 0);
    EXPECT_EQ(m_file.Tell(), 7);
    EXPECT_EQ(ReadRest(), "789");
}

TEST_F(PackWindow, UnboundedSeeksNeverExposeOtherBytes)
{
    const struct {
        int32_t offset;
        int origin;
    } kOutside[] = {{-1, 0}, {11, 0}, {1, 2}, {-11, 2}};
    for (const auto& seek : kOutside) {
        EXPECT_EQ(m_file.Seek(seek.offset, seek.origin), 0);
        EXPECT_EQ(m_file.Tell(), -1) << seek.offset << "," << seek.origin;
        EXPECT_EQ(ReadRest(), "") << seek.offset << "," << seek.origin;
    }
    // Another origin value is an absolute position in the archive file.
    EXPECT_EQ(m_file.Seek(m_start + 4, 3), 0);
    EXPECT_EQ(m_file.Tell(), 4);
    EXPECT_EQ(ReadRest(), "456789");
}

TEST_F(PackWindow, ClonesShareTheWindowAndCloseForgetsIt)
{
    ASSERT_EQ(m_file.Seek(3, 0), 0);
    std::unique_ptr<CFile> copy = m_file.Clone(true);
    EXPECT_NE(dynamic_cast<CKelPackFile*>(copy.get()), nullptr);
    EXPECT_EQ(copy->GetName(), "b");
    EXPECT_EQ(copy->GetSize(), 10);
    EXPECT_EQ(copy->Tell(), 3);
    char buffer[64];
    EXPECT_EQ(copy->Read(buffer, sizeof buffer), 7u);
    std::unique_ptr<CFile> fresh = m_file.Clone(false);
    EXPECT_NE(dynamic_cast<CKelPackFile*>(fresh.get()), nullptr);
    EXPECT_EQ(fresh->GetSize(), -1);

    EXPECT_EQ(m_file.Close(), 0);
    EXPECT_EQ(m_file.Close(), -1);
    EXPECT_EQ(m_file.GetSize(), -1);
    EXPECT_EQ(m_file.Tell(), -1);
    EXPECT_EQ(m_file.Seek(0, 0), -1);
    EXPECT_EQ(m_file.Read(buffer, 1), 0u);
    EXPECT_EQ(m_file.GetName(), "");
}

TEST(PackLookup, LooseFilesHaveAWholeFileWindow)
{
    test::TempDir dir;
    test::ScopedCurrentDir cwd(dir.Path());
    SetPackArchivePath(dir / "root.pfs");
    dir.Write("loose.bin", "0123456789");
    CPackFile file;
    ASSERT_FALSE(file.Open("loose.bin"));
    EXPECT_EQ(file.GetSize(), 10);
    ASSERT_EQ(file.Seek(5, 0), 0);
    EXPECT_EQ(file.Seek(-10, 1), 0);
    EXPECT_EQ(file.Tell(), 5);
    char buffer[16];
    EXPECT_EQ(file.Read(buffer, sizeof buffer), 5u);
    EXPECT_EQ(file.Read(buffer, sizeof buffer), 0u);
}

}  // namespace
}  // namespace velmora
