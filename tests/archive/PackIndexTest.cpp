// Archive formats as stored: the three indexes, volumes, executables, and damaged archives.
#include "ArchiveFixtures.h"
#include "BASE/StringUtil.h"
#include "FILE/ArchivePath.h"
#include "FILE/Folders.h"
#include "support/TestSupport.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <vector>

namespace velmora {
namespace {

using test::Contents;
using test::Entries;
using test::Pf0Entry;
using test::Str;
using test::U32;
using test::WriteArchive;

// Builds archives in the three pack formats, with CPackWriter or byte by byte, and reads them
// back. Contents goes through the name lookup, which needs SetPackArchivePath first for names in
// the main archive; ListArchive gives the merged names, sorted here so that their order does not
// matter; ReadPackIndex reads the index of a single file. Loading, reading and writing return true
// on failure. Loaded archives stay in a table shared by the whole process, so the tests use paths
// in their own temporary folder or names no other test uses.
std::vector<std::string> Names(const std::string& archive)
{
    std::vector<std::string> names;
    CPackFile().ListArchive(archive, names);
    std::sort(names.begin(), names.end());
    return names;
}

const PackFormat kFormats[] = {PackFormat::kPf0, PackFormat::kPf1, PackFormat::kPf2};

// The entries cover an empty file, names with folders, a NUL inside the bytes, and 70000 bytes, a
// size that does not fit in 16 bits.
TEST(PackIndex, EveryFormatReadsBackWhatWasWritten)
{
    // "\x95\x5c" is one Shift_JIS character whose trail byte is a backslash.
    const Entries entries = {{"empty.dat", ""},
                             {"script\\main.iet", "*start\nhello@"},
                             {"image\\\x95\x5c.png", std::string("\x89PNG\0\x01", 6)},
                             {"big.bin", std::string(70000, 'x')}};
    for (PackFormat format : kFormats) {
        SCOPED_TRACE(test::FormatName(format));
        test::TempDir dir;
        test::ScopedCurrentDir cwd(dir.Path());
        WriteArchive(dir / "root.pfs", format, entries);
        SetPackArchivePath(dir / "root.pfs");
        // Filled in the order of the map, which is sorted by name just as Names sorts its result.
        std::vector<std::string> expected;
        for (const auto& entry : entries) {
            EXPECT_EQ(Contents(entry.first), entry.second) << entry.first;
            expected.push_back(entry.first);
        }
        EXPECT_EQ(Names(dir / "root.pfs"), expected);
        // The same entry asked for with a forward slash. Only the separator may be converted; the
        // 0x5c that belongs to the character has to stay as it is.
        EXPECT_EQ(Contents("image/\x95\x5c.png"), entries.at("image\\\x95\x5c.png"));
    }
}

TEST(PackIndex, ReadsIndexesEncodedByHand)
{
    test::TempDir dir;
    test::ScopedCurrentDir cwd(dir.Path());
    // pf1: document = table count 0, map count, then name → (offset, size), offsets absolute.
    std::string pf1Document = U32(0) + U32(2) + Str("a") + U32(0) + U32(0) + Str("b\\c") + U32(0) + U32(0);
    // The first document only serves to measure the length: its 36 bytes after 3 of magic and 4 of
    // length put the data at 43. Every number takes 4 bytes, so filling in the real offsets, 43
    // and 46, does not move the data.
    uint32_t pf1Data = static_cast<uint32_t>(3 + 4 + pf1Document.size());
    pf1Document = U32(0) + U32(2) + Str("a") + U32(pf1Data) + U32(3) + Str("b\\c") + U32(pf1Data + 3) + U32(2);
    dir.Write("hand1.pfs", "pf1" + U32(static_cast<uint32_t>(pf1Document.size())) + pf1Document + "AAABB");
    // pf2: the map's values are nested documents (volume path, offset, size); the stored volume
    // path is not where the reader looks.
    auto packed = [](uint32_t offset, uint32_t size) {
        std::string nested = U32(0) + Str("elsewhere.pfs") + U32(offset) + U32(size);
        return U32(static_cast<uint32_t>(nested.size())) + nested;
    };
    std::string pf2Document = U32(0) + U32(1) + Str("x") + packed(0, 0);
    // Measured the same way: the nested document has 29 bytes, the whole one 46, and the data
    // starts at 53.
    uint32_t pf2Data = static_cast<uint32_t>(3 + 4 + pf2Document.size());
    pf2Document = U32(0) + U32(1) + Str("x") + packed(pf2Data, 4);
    dir.Write("hand2.pfs", "pf2" + U32(static_cast<uint32_t>(pf2Document.size())) + pf2Document + "XXXX");
    // pf0: offsets count from the archive's start.
    dir.Write("hand0.pfs", "pf0" + U32(1) + Pf0Entry("z", 7 + 268, 2) + "ZZ");
    // No such file exists here, so each name must be found in the archive named after its first
    // folder: hand1/a is entry a of hand1.pfs.
    SetPackArchivePath(dir / "root.pfs");

    EXPECT_EQ(Contents("hand1/a"), "AAA");
    EXPECT_EQ(Contents("hand1/b/c"), "BB");
    EXPECT_EQ(Contents("hand2/x"), "XXXX");
    EXPECT_EQ(FindPackArchive("hand2.pfs")->at("x").volumePath, "hand2.pfs");
    EXPECT_EQ(Contents("hand0/z"), "ZZ");
}

// Volume .001 is missing, and the search must still reach .002. For a name stored more than once
// the highest volume wins: a comes from .002, b from .000, and each name is listed once.
TEST(PackIndex, VolumesMergeAcrossAGapAndLaterOnesWin)
{
    test::TempDir dir;
    test::ScopedCurrentDir cwd(dir.Path());
    WriteArchive(dir / "root.pfs", PackFormat::kPf0, {{"a", "root a"}, {"b", "root b"}});
    WriteArchive(dir / "root.pfs.000", PackFormat::kPf1, {{"b", "v0 b"}, {"c", "v0 c"}});
    WriteArchive(dir / "root.pfs.002", PackFormat::kPf2, {{"a", "v2 a"}, {"d", "v2 d"}});
    SetPackArchivePath(dir / "root.pfs");
    EXPECT_EQ(Contents("a"), "v2 a");
    EXPECT_EQ(Contents("b"), "v0 b");
    EXPECT_EQ(Contents("c"), "v0 c");
    EXPECT_EQ(Contents("d"), "v2 d");
    EXPECT_EQ(Names(dir / "root.pfs"), (std::vector<std::string>{"a", "b", "c", "d"}));
    // An entry records the volume that holds its bytes, since its offset only makes sense in that
    // file.
    EXPECT_EQ(FindPackArchive(dir / "root.pfs")->at("a").volumePath, dir / "root.pfs.002");
}

TEST(PackIndex, WriterSplitsIntoVolumesBehindAnEmptyHead)
{
    for (PackFormat format : kFormats) {
        SCOPED_TRACE(test::FormatName(format));
        test::TempDir dir;
        test::ScopedCurrentDir cwd(dir.Path());
        CPackWriter writer(format);
        Entries entries;
        // file00.txt holds 100 times a and file11.txt 111 times l, so a mix-up shows in both
        // length and content. Together they are 1266 bytes, too many for one volume of 700.
        for (int i = 0; i < 12; ++i)
            entries[Format("file%02d.txt", i)] = std::string(100 + i, static_cast<char>('a' + i));
        for (const auto& [name, bytes] : entries)
            writer.AddBytes(name, bytes);
        ASSERT_FALSE(writer.WriteVolumes(dir / "game.pfs", 700)) << writer.GetError();
        EXPECT_TRUE(FileExists(dir / "game.pfs.001"));
        // The limit applies to the whole volume file, index included.
        for (int j = 0; FileExists(dir / Format("game.pfs.%03d", j)); ++j)
            EXPECT_LE(test::ReadFileBytes(dir / Format("game.pfs.%03d", j)).size(), 700u);
        PackIndex head;
        FileHandle file(std::fopen((dir / "game.pfs").c_str(), "rb"));
        // Reads game.pfs by itself, without its volumes: the index is valid but has no entries.
        EXPECT_FALSE(ReadPackIndex(file.get(), "game.pfs", head));
        EXPECT_TRUE(head.empty());
        // The lookup has to go on to the volumes even though the head is empty.
        SetPackArchivePath(dir / "game.pfs");
        for (const auto& [name, bytes] : entries)
            EXPECT_EQ(Contents(name), bytes) << name;
    }
}

// A fake "MZ" executable of 300 bytes, offset 28 left 0.
std::string FakeExecutable()
{
    std::string exe(300, '\x90');
    exe[0] = 'M';
    exe[1] = 'Z';
    // A start offset of 0, both here and in the last four bytes, means that no archive is
    // appended.
    exe.replace(kExecutableStartOffset, 4, U32(0));
    exe.replace(296, 4, U32(0));
    return exe;
}

// The archive's start offset, 300, is kept either in the executable's header or in the last four
// bytes of the file. The reader has to find the archive both ways.
TEST(PackIndex, ArchivesAppendedToExecutables)
{
    const Entries entries = {{"system.ini", "[SYSTEM]\n"}, {"bgm\\op.ogg", "OggS...."}};
    for (PackFormat format : kFormats) {
        for (auto where : {CPackWriter::StartRecord::kHeader, CPackWriter::StartRecord::kTrailer}) {
            bool header = where == CPackWriter::StartRecord::kHeader;
            SCOPED_TRACE(std::string(test::FormatName(format)) + (header ? " header" : " trailer"));
            test::TempDir dir;
            test::ScopedCurrentDir cwd(dir.Path());
            dir.Write("game.exe", FakeExecutable());
            CPackWriter writer(format);
            for (const auto& [name, bytes] : entries)
                writer.AddBytes(name, bytes);
            // Source and target are the same file, so the executable's bytes must survive being
            // written over.
            ASSERT_FALSE(writer.WriteAppended(dir / "game.exe", dir / "game.exe", where)) << writer.GetError();

            std::string bytes = test::ReadFileBytes(dir / "game.exe");
            // With a trailer the header field keeps its 0, which sends the reader to the end of
            // the file.
            EXPECT_EQ(bytes.substr(kExecutableStartOffset, 4), header ? U32(300) : U32(0));
            if (!header) {
                EXPECT_EQ(bytes.substr(bytes.size() - 4), U32(300));
            }
            EXPECT_EQ(bytes.substr(300, 3), test::FormatName(format));
            SetPackArchivePath(dir / "game.exe");
            for (const auto& [name, content] : entries)
                EXPECT_EQ(Contents(name), content) << name;
        }
    }
}

TEST(PackIndex, ExecutableWithNothingAppendedIsAnEmptyArchive)
{
    test::TempDir dir;
    test::ScopedCurrentDir cwd(dir.Path());
    dir.Write("game.exe", FakeExecutable());
    WriteArchive(dir / "game.exe.000", PackFormat::kPf2, {{"volume.txt", "never seen"}});
    WriteArchive(dir / "pre3.pfs", PackFormat::kPf2, {{"x.txt", "prefix x"}});
    SetPackArchivePath(dir / "game.exe");

    EXPECT_EQ(Contents("volume.txt"), "(missing)");
    // An empty index is not the same as null: null would mean that the archive was never recorded.
    ASSERT_NE(FindPackArchive(dir / "game.exe"), nullptr);
    EXPECT_TRUE(FindPackArchive(dir / "game.exe")->empty());
    EXPECT_EQ(FindPackArchive(dir / "game.exe.000"), nullptr);  // volumes not probed
    // An empty main archive does not end the lookup; prefix archives are still tried.
    EXPECT_EQ(Contents("pre3/x.txt"), "prefix x");
}

// A pf0 archive with a count of 0 fails to load but is recorded as empty, so the second load
// succeeds without reading and its volume is never loaded. A file that cannot be opened is not
// recorded, and is tried again.
TEST(PackIndex, EmptyPf0FailsOnceAndStaysRecorded)
{
    test::TempDir dir;
    test::ScopedCurrentDir cwd(dir.Path());
    dir.Write("root.pfs", "pf0" + U32(0));
    WriteArchive(dir / "root.pfs.000", PackFormat::kPf2, {{"v", "volume"}});
    CPackFile loader;
    EXPECT_TRUE(loader.LoadArchive(dir / "root.pfs"));
    ASSERT_NE(FindPackArchive(dir / "root.pfs"), nullptr);
    EXPECT_TRUE(FindPackArchive(dir / "root.pfs")->empty());
    EXPECT_FALSE(loader.LoadArchive(dir / "root.pfs"));  // recorded: never read again
    EXPECT_EQ(FindPackArchive(dir / "root.pfs.000"), nullptr);
}

// Damaged archives: loading fails or keeps what it could read, and no entry reaches past the
// end of its file.
TEST(PackIndex, DamagedArchivesKeepWhatCouldBeRead)
{
    // The data starts after 3 bytes of magic, 4 of count and two entries of 268, at 7 + 536 = 543.
    const std::string twoEntries = "pf0" + U32(2) + Pf0Entry("a", 7 + 536, 2) + Pf0Entry("b", 7 + 536 + 2, 2) + "AABB";
    // A nonzero extra makes the stated length larger than the document that follows.
    auto pf1 = [](uint32_t count, const std::string& body, uint32_t extra = 0) {
        std::string document = U32(0) + U32(count) + body;
        return "pf1" + U32(static_cast<uint32_t>(document.size()) + extra) + document;
    };
    // An entry whose bytes lie outside the file is dropped without failing the read; an index that
    // breaks off fails but keeps the entries read so far. The pf0 cut to 375 bytes does both:
    // entry a points to 543 and is dropped, then entry b cannot be read whole.
    const struct {
        const char* what;
        std::string bytes;
        bool fails;
        std::vector<std::string> names;
        uint32_t dropped = 0;  // entries left out because their bytes lie outside the file
    } kCases[] = {
        {"empty file", "", true, {}},
        {"short magic", "pf", true, {}},
        {"unknown magic", "pf3" + U32(1), true, {}},
        {"whole pf0", twoEntries, false, {"a", "b"}},
        {"pf0 cut inside the second entry", twoEntries.substr(0, 7 + 268 + 100), true, {}, 1},
        {"pf0 count larger than the file", "pf0" + U32(0xFFFFFFFF) + Pf0Entry("a", 0, 3), true, {"a"}},
        {"pf0 entries beyond the end",
         "pf0" + U32(4) + Pf0Entry("in", 0, 3) + Pf0Entry("past", 2000, 1) +
             Pf0Entry("wrap", 0xFFFFFFF0, 0x20) + Pf0Entry("huge", 0, 0xFFFFFFFF),
         false, {"in"}, 3},
        {"pf0 name without terminator", "pf0" + U32(1) + Pf0Entry(std::string(260, 'n'), 0, 1), false,
         {std::string(260, 'n')}},
        {"pf1 length past the end", pf1(0, "", 1), true, {}},
        {"pf1 length of 4 GiB", "pf1" + U32(0xFFFFFFFF) + U32(0), true, {}},
        {"pf1 count larger than the document", pf1(0x7FFFFFFF, Str("k") + U32(0) + U32(1)), true, {"k"}},
        {"pf1 entry past the end", pf1(2, Str("k") + U32(0) + U32(1) + Str("l") + U32(20) + U32(500)), false, {"k"}, 1},
        {"pf2 cut nested entry", "pf2" + U32(12) + U32(0) + U32(1) + Str(""), true, {}},
        {"MZ too short", "MZ\0\0", true, {}},
        {"MZ start past the end", std::string("MZ") + std::string(26, '\0') + U32(5000) + "pf0", true, {}},
        {"MZ trailer past the end", std::string("MZ") + std::string(26, '\0') + U32(0) + U32(0xFFFFFFF0), true, {}},
    };
    for (const auto& c : kCases) {
        SCOPED_TRACE(c.what);
        test::TempDir dir;
        std::string path = dir.Write("damaged.pfs", c.bytes);
        FileHandle file(std::fopen(path.c_str(), "rb"));
        PackIndex index;
        uint32_t dropped = 5;  // the count is added to what the caller has
        EXPECT_EQ(ReadPackIndex(file.get(), path, index, &dropped), c.fails);
        EXPECT_EQ(dropped, 5 + c.dropped);
        std::vector<std::string> names;
        for (const auto& [name, entry] : index) {
            names.push_back(name);
            // Widened to 64 bits because 0xFFFFFFF0 + 0x20 would wrap to 0x10 in 32 bits and seem
            // to lie inside the file.
            EXPECT_LE(uint64_t(entry.offset) + entry.size, c.bytes.size()) << name;
        }
        std::sort(names.begin(), names.end());
        EXPECT_EQ(names, c.names);
    }
}

}  // namespace
}  // namespace velmora
