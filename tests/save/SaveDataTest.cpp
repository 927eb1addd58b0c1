// "saveg.dat" and "system.dat": their bytes, reading them back, and damaged or unwritable files.
#include "CONFIG/CDynamicVariables.h"
#include "FILE/Folders.h"
#include "FILE/CFile.h"
#include "SAVE/CSaveData.h"
#include "SAVE/SaveFile.h"
#include "SCRIPT/CMainScript.h"
#include "support/TestSupport.h"

#include <gtest/gtest.h>

#include <filesystem>

namespace velmora {
namespace {

// Pins the on-disk format by assembling expected bytes by hand and comparing them with what
// CSaveData writes through a real interpreter. Each test makes a temporary folder first and then a
// Fixture that points the save folder at it, so the Fixture is destroyed before its folder.
// Variables go in through the script, the save object writes or loads them, and the checks read
// either the raw files or the script's state and captured log lines.
std::string U32(uint32_t v)
{
    std::string out;
    // Lowest byte first, whatever the host's byte order: 1000 (0x3E8) becomes E8 03 00 00.
    for (int shift = 0; shift < 32; shift += 8)
        out += char((v >> shift) & 0xFF);
    return out;
}

// The length prefix counts bytes and there is no terminator, so "g.a" takes 4 + 3 = 7 bytes.
std::string Str(const std::string& s)
{
    return U32(uint32_t(s.size())) + s;
}

// An interpreter whose save folder is `folder`.
struct Fixture {
    explicit Fixture(const std::string& folder)
    {
        SetSaveFolder(folder);
        // The callback captures `this`, so a Fixture has to stay at the address where it was
        // built.
        script.GetLog().SetMirror(3, [this](const std::string& line) { log.push_back(line); });
    }
    // The variable store is released through a static call, so values set in one Fixture don't
    // carry over into the next.
    ~Fixture() { CDynamicVariables::Release(); }
    CFileFactory files;
    CMainScript script{files};
    CSaveData save{script};
    std::vector<std::string> log;
};

TEST(SaveData, GlobalAndSystemFilesHoldTheirNameSpacesByteForByte)
{
    test::TempDir dir;
    Fixture f(dir.Path());
    f.script.GetVariables().SetString("g.a", "x");
    f.script.GetVariables().SetInt("s.volume", 500);
    f.script.GetVariables().SetString("f.local", "not saved here");
    f.script.SetReadBlocks({{"main.iet", {0, 2}}});
    f.save.SaveGlobal();
    f.save.SaveSystem();

    // One file name, then its two block indices: 4 + 12 + 4 + 4 + 4 = 28 bytes.
    const std::string readBlocks = U32(1) + Str("main.iet") + U32(2) + U32(0) + U32(2);
    const std::string globals = U32(1) + Str("g.a") + Str("x");
    // After the 8-byte envelope come the field count and an (id, offset) pair per field. Offsets
    // count from the end of the envelope: 4 + 2 * 8 = 20 for field 1, and 20 + 28 = 48 for field
    // 2.
    const std::string global = "BOWG" + U32(1000) + U32(2) + U32(1) + U32(20) + U32(2) +
                               U32(20 + uint32_t(readBlocks.size())) + readBlocks + globals;
    EXPECT_EQ(test::ReadFileBytes(dir / "saveg.dat"), global);

    // The store's own s. defaults (volumes, wait) are saved too; check the envelope and that
    // the text form of the number is stored.
    const std::string system = test::ReadFileBytes(dir / "system.dat");
    EXPECT_EQ(system.substr(0, 8), "BOWX" + U32(1000));
    EXPECT_NE(system.find(Str("s.volume") + Str("500")), std::string::npos);
    EXPECT_EQ(system.find("g.a"), std::string::npos);
    EXPECT_EQ(system.find("f.local"), std::string::npos);
    EXPECT_FALSE(std::filesystem::exists(dir / ("saveg.dat" + std::string(kTemporarySuffix))));
}

TEST(SaveData, LoadingRestoresVariablesAsTextAndTheReadBlocks)
{
    test::TempDir dir;
    {
        // This Fixture ends with the block, so what the second one finds can only have come from
        // the files.
        Fixture f(dir.Path());
        f.script.GetVariables().SetInt("g.count", 7);
        f.script.GetVariables().SetString("s.name", "ok");
        f.script.SetReadBlocks({{"a.iet", {3}}});
        f.save.SaveGlobal();
        f.save.SaveSystem();
    }
    Fixture f(dir.Path());
    f.save.LoadPersistent();
    const CVariant* count = f.script.GetVariables().Find("g.count");
    ASSERT_NE(count, nullptr);
    // The file holds text without a type, so a value set as an integer comes back as a string.
    EXPECT_TRUE(count->IsString());
    EXPECT_EQ(count->ToString(), "7");
    EXPECT_EQ(f.script.GetVariables().GetString("s.name"), "ok");
    EXPECT_EQ(f.script.GetReadBlocks().at("a.iet"), std::set<uint32_t>{3});
    EXPECT_EQ(f.save.GetLoadedVersion(), 1000u);
}

TEST(SaveData, EnvelopeIsChecked)
{
    // Versions 1000 to 1099 pass, while 999 and 1100 fall just outside. The magic is
    // case-sensitive, and 7 bytes are too few for an envelope.
    struct Case {
        std::string bytes;
        bool accepted;
    } cases[] = {
        {"BOWX" + U32(1000), true},
        {"BOWG" + U32(1050), true},
        {"BOWG" + U32(1099), true},
        {"BOWG" + U32(1100), false},
        {"BOWG" + U32(999), false},
        {std::string(8, '\0'), false},
        {"BOWX" + U32(1000).substr(0, 3), false},
        {"bowX" + U32(1000), false},
    };
    for (const Case& c : cases) {
        char kind = 0;
        uint32_t version = 0;
        size_t offset = 0;
        // UnwrapSaveFile returns true on failure, hence the negation.
        EXPECT_EQ(!UnwrapSaveFile(c.bytes, kind, version, offset), c.accepted);
    }
}

TEST(SaveData, DamagedFilesAreKeptBesideAndLeaveTheInterpreterAlone)
{
    // The last case has a valid table (one field, id 2, at offset 4 + 8 = 12) and announces one
    // variable, but the data ends after its key.
    struct Case {
        const char* what;
        std::string bytes;
    } cases[] = {
        {"empty", ""},
        {"another envelope", "PNG\r\n"},
        {"unknown version", "BOWG" + U32(2000) + U32(0)},
        {"field table cut short", "BOWG" + U32(1000) + U32(5)},
        {"a value cut short", "BOWG" + U32(1000) + U32(1) + U32(2) + U32(12) + U32(1) + Str("g.k")},
    };
    for (const Case& c : cases) {
        test::TempDir dir;
        Fixture f(dir.Path());
        f.script.GetVariables().SetString("g.keep", "1");
        dir.Write("saveg.dat", c.bytes);
        // True means that nothing was loaded; a missing file gives the same result, but without a
        // log line.
        EXPECT_TRUE(f.save.LoadFile("saveg.dat")) << c.what;
        EXPECT_EQ(f.script.GetVariables().GetString("g.keep"), "1") << c.what;
        std::vector<std::string> names;
        for (const auto& entry : std::filesystem::directory_iterator(dir.Path()))
            names.push_back(entry.path().filename().string());
        // A single entry shows that the damaged file was renamed, not copied, and that no new
        // "saveg.dat" took its place.
        ASSERT_EQ(names.size(), 1u) << c.what;
        EXPECT_EQ(names[0].rfind("saveg.dat.bad-", 0), 0u) << names[0];
        EXPECT_EQ(test::ReadFileBytes(dir / names[0]), c.bytes) << c.what;
        ASSERT_EQ(f.log.size(), 1u) << c.what;
        EXPECT_NE(f.log[0].find("saveg.dat"), std::string::npos) << f.log[0];
    }
    // A missing file is a first start: nothing to say.
    test::TempDir dir;
    Fixture f(dir.Path());
    EXPECT_TRUE(f.save.LoadFile("missing.dat"));
    EXPECT_TRUE(f.log.empty());
}

TEST(SaveData, AWriteFailureIsReportedOnce)
{
    test::TempDir dir;
    // A regular file at the folder's path makes every write below it fail without relying on
    // permissions.
    dir.Write("saves", "a file where the folder should be");
    Fixture f(dir / "saves");
    std::vector<std::string> notices;
    f.save.SetWriteFailureNotice([&notices](const std::string& text) { notices.push_back(text); });
    f.save.SaveGlobal();
    f.save.SaveSystem();
    f.save.SaveGlobal();
    // Three failed saves over two different files still give one log line and one notice.
    EXPECT_EQ(f.log.size(), 1u);
    EXPECT_EQ(notices.size(), 1u);
}

TEST(SaveData, AFileThatCannotBeWrittenIsReportedAndTheOldOneKept)
{
    test::TempDir dir;
    dir.Write("saves", "a file where the folder should be");
    Fixture f(dir / "saves");
    f.save.SaveGlobal();
    // No notice callback is set here, so the log line doesn't depend on one.
    ASSERT_EQ(f.log.size(), 1u);
    EXPECT_NE(f.log[0].find("saveg.dat"), std::string::npos);
    EXPECT_EQ(test::ReadFileBytes(dir / "saves"), "a file where the folder should be");
}

}  // namespace
}  // namespace velmora
