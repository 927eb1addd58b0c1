// Loading script files: name resolution, the cache, labels, tag.ini per file and lua blocks.
#include "SCRIPT/CScriptCache.h"

#include "SCRIPT/CKelParser.h"

#include "FILE/CFile.h"
#include "script/ParserTestSupport.h"
#include "support/TestSupport.h"

#include <gtest/gtest.h>

#include <cstring>
#include <map>

namespace velmora {
namespace {

using namespace test;

const std::string A = "\x82\xa0";  // あ in Shift_JIS

// A folder of fixture files made the current directory, where CFile looks.
class ScriptCacheTest : public ::testing::Test {
protected:
    TempDir dir;
    ScopedCurrentDir cwd{dir.Path()};
    CFileFactory factory;
};

TEST_F(ScriptCacheTest, LoadsBlocksAndIndexesLabels)
{
    dir.Write("main.iet", "*start\n" + A + "\n*loop\n[r]\n*start\n[jump target=*loop]\n");
    CScriptCache cache(factory);
    std::string name = "main.iet";
    ASSERT_FALSE(cache.LoadScript(name));
    EXPECT_EQ(name, "main.iet");
    const CScriptCache::Blocks* blocks = cache.FindBlocks("main.iet");
    ASSERT_NE(blocks, nullptr);
    EXPECT_EQ(blocks->ToVector(), (std::vector<CScriptBlock>{Label(1, "start"), Text(2, A), Label(3, "loop"), Tag(4, "r"),
                                             Label(5, "start"), Tag(6, "jump", {{"target", "*loop"}})}));
    // A later label of the same name wins.
    EXPECT_EQ(*cache.FindLabels("main.iet"), (CScriptCache::Labels{{"loop", 2}, {"start", 4}}));
    EXPECT_EQ(cache.FindLabel("main.iet", "loop"), 2);
    EXPECT_EQ(cache.FindLabel("main.iet", "none"), -1);
    EXPECT_EQ(cache.FindLabel("other.iet", "loop"), -1);
}

TEST_F(ScriptCacheTest, ResolvesNamesWithAndWithoutTheExtension)
{
    dir.Write("sub.iet", "[a]");
    dir.Write("both", "[plain]");
    dir.Write("both.iet", "[with]");
    CScriptCache cache(factory);

    std::string name = "sub";
    ASSERT_FALSE(cache.LoadScript(name));
    EXPECT_EQ(name, "sub.iet");
    EXPECT_FALSE(cache.Contains("sub"));

    name = "both";  // the name as written wins over name + ".iet"
    ASSERT_FALSE(cache.LoadScript(name));
    EXPECT_EQ(name, "both");
    EXPECT_EQ(cache.FindBlocks("both")->Text(0), "plain");

    name = "missing";
    EXPECT_TRUE(cache.LoadScript(name));
    EXPECT_EQ(name, "missing");
    EXPECT_EQ(cache.FindBlocks("missing"), nullptr);
}

TEST_F(ScriptCacheTest, ParsesEachFileOnce)
{
    dir.Write("sub.iet", "[first]");
    CScriptCache cache(factory);
    std::string name = "sub";
    ASSERT_FALSE(cache.LoadScript(name));

    dir.Write("sub.iet", "[second]");
    std::remove((dir / "sub.iet").c_str());
    for (std::string again : {"sub", "sub.iet"}) {
        ASSERT_FALSE(cache.LoadScript(again)) << again;
        EXPECT_EQ(again, "sub.iet");
    }
    EXPECT_EQ(cache.FindBlocks("sub.iet")->Text(0), "first");

    cache.Clear();
    name = "sub";
    EXPECT_TRUE(cache.LoadScript(name));
}

TEST_F(ScriptCacheTest, EveryFileGetsAFreshParserAndTagRules)
{
    dir.Write("tag.ini", "[bg]\n0=file\n");
    dir.Write("a.iet", "[&linetag allow=0]\nbg black\n");
    dir.Write("b.iet", "bg black\n");
    dir.Write("c.iet", "bg black\n");
    CScriptCache cache(factory);
    std::string a = "a.iet", b = "b.iet", c = "c.iet";
    ASSERT_FALSE(cache.LoadScript(a));
    ASSERT_FALSE(cache.LoadScript(b));
    EXPECT_EQ(cache.FindBlocks("a.iet")->ToVector(), std::vector<CScriptBlock>{Text(2, "bg black")});
    EXPECT_EQ(cache.FindBlocks("b.iet")->ToVector(), (std::vector<CScriptBlock>{Tag(1, "bg", {{"file", "black"}})}));

    dir.Write("tag.ini", "[bg]\n0=storage\n");  // read again for the next file parsed
    ASSERT_FALSE(cache.LoadScript(c));
    EXPECT_EQ(cache.FindBlocks("c.iet")->ToVector(), (std::vector<CScriptBlock>{Tag(1, "bg", {{"storage", "black"}})}));
}

TEST_F(ScriptCacheTest, ParsesWithTheGivenEncoding)
{
    dir.Write("u.iet", "\xe3\x81\x82[l]");  // UTF-8 あ: its last byte is a Shift_JIS lead byte
    CScriptCache utf8(factory, kEncodingUtf8), sjis(factory);
    std::string name = "u.iet";
    ASSERT_FALSE(utf8.LoadScript(name));
    ASSERT_FALSE(sjis.LoadScript(name));
    EXPECT_EQ(utf8.FindBlocks(name)->ToVector(), (std::vector<CScriptBlock>{Text(1, "\xe3\x81\x82"), Tag(1, "l")}));
    EXPECT_EQ(sjis.FindBlocks(name)->ToVector(), std::vector<CScriptBlock>{Text(1, "\xe3\x81\x82[l]")});
}

TEST_F(ScriptCacheTest, RunsLuaBlocksOnceAtLoad)
{
    dir.Write("main.iet", "[lua]a()[/lua]\n[lua]\nb()\n[/lua]*lua\n");
    CScriptCache cache(factory);
    std::vector<std::string> ran;
    std::vector<std::pair<int, std::string>> log;
    cache.SetLuaRunner([&ran](const std::string& file, const CScriptBlock& block, std::string& error) {
        ran.push_back(file + ":" + block.GetAttribute("script"));
        if (ran.size() == 2) {
            error = "boom";
            return true;
        }
        return false;
    });
    cache.SetLogger([&log](int level, const std::string& message) { log.emplace_back(level, message); });
    std::string name = "main";
    ASSERT_FALSE(cache.LoadScript(name));
    EXPECT_EQ(ran, (std::vector<std::string>{"main.iet:a()", "main.iet:\nb()\n"}));
    EXPECT_EQ(log, (std::vector<std::pair<int, std::string>>{{1, "main.iet(4): [Lua] boom"}}));
    // The blocks stay, without their source; a label named lua is no Lua.
    EXPECT_EQ(cache.FindBlocks(name)->ToVector(), (std::vector<CScriptBlock>{Tag(1, "lua", {{"script", ""}}),
                                                             Tag(4, "lua", {{"script", ""}}),
                                                             Label(4, "lua")}));
    ASSERT_FALSE(cache.LoadScript(name));
    EXPECT_EQ(ran.size(), 2u);
}

// Lua that asks for the file whose blocks it is running gets a failure, not a second load.
TEST_F(ScriptCacheTest, AFileWhoseLuaBlocksRunIsNotLoadedAgain)
{
    dir.Write("main.iet", "[lua]x[/lua]*after\n");
    CScriptCache cache(factory);
    int runs = 0;
    std::vector<bool> reentered;
    cache.SetLuaRunner([&](const std::string&, const CScriptBlock&, std::string&) {
        ++runs;
        for (std::string name : {"main", "main.iet"})
            reentered.push_back(cache.LoadScript(name));
        return false;
    });
    std::string name = "main";
    ASSERT_FALSE(cache.LoadScript(name));
    EXPECT_EQ(runs, 1);
    EXPECT_EQ(reentered, (std::vector<bool>{true, true}));
    EXPECT_EQ(cache.FindLabel("main.iet", "after"), 1);
    ASSERT_FALSE(cache.LoadScript(name));  // and afterwards it is cached as usual
    EXPECT_EQ(runs, 1);
}

TEST_F(ScriptCacheTest, WithoutALuaHostLuaBlocksKeepTheirSource)
{
    dir.Write("main.iet", "[lua]a()[/lua]");
    CScriptCache cache(factory);
    std::string name = "main.iet";
    ASSERT_FALSE(cache.LoadScript(name));
    EXPECT_EQ(cache.FindBlocks(name)->ToVector(), std::vector<CScriptBlock>{Tag(1, "lua", {{"script", "a()"}})});
}

// A large scenario of every kind of element, with elements that cross any piece boundary: line
// tags, inserted texts, CRLF lines, comments and tags over several lines, errors, raw text.
std::string LargeScenario()
{
    std::string text = "[&linetag allow=1 prefix=#]\r\n[&autoinsert target=lineend command=\"[r]\"]\n";
    for (int i = 0; text.size() < (600u << 10); ++i) {
        const std::string n = std::to_string(i);
        text += "*scene" + n + "\r\n";
        text += "#bg bg" + n + ".png, 500\n";
        text += A + A + "\\[" + n + "][ruby text=\"" + A + "\"]" + A + "@\n";
        text += "[lyc id=x" + n + "\n  file=\"a b\n c\" x=" + n + " x=" + n + "0]\n";
        text += "/* a note\nover lines */ ; and a comment\n";
        if (i % 50 == 0)
            text += "[bad=]\n[unclosed \n";
        if (i % 70 == 0)
            text += "*scene" + std::to_string(i / 2) + "\n";  // a later label of the same name wins
        text += "\n";
    }
    return text;
}

TEST_F(ScriptCacheTest, LargeFilesParsedInPiecesGiveWhatAParseAtOnceGives)
{
    dir.Write("tag.ini", "[bg]\n0=file\n1=time\n");
    const std::string text = LargeScenario();
    dir.Write("big.iet", text);
    CKelParser atOnce(factory);
    atOnce.Parse(text);
    const std::vector<CScriptBlock> expected = atOnce.GetBlocks();
    CScriptCache::Labels labels;
    for (size_t i = 0; i < expected.size(); ++i) {
        if (expected[i].type == CScriptBlock::kLabel)
            labels[expected[i].text] = static_cast<int32_t>(i);
    }

    // The engine's way: the start at load, the rest a piece at a time (here the smallest
    // pieces, one token each), while the start is already read.
    CScriptCache cache(factory);
    std::string name = "big.iet";
    ASSERT_FALSE(cache.LoadScript(name));
    EXPECT_TRUE(cache.IsParsing());
    const CScriptCache::Blocks* start = cache.FindBlocksUpTo(name, 3);
    ASSERT_NE(start, nullptr);
    EXPECT_GT(start->size(), 3u);
    EXPECT_LT(start->size(), expected.size() / 4);
    EXPECT_EQ(start->Block(3), expected[3]);
    while (cache.ContinueParsing(1)) {
    }
    EXPECT_FALSE(cache.IsParsing());
    EXPECT_EQ(cache.FindBlocks(name)->ToVector(), expected);
    EXPECT_EQ(*cache.FindLabels(name), labels);

    // Lookups that need the whole file finish it on the spot.
    CScriptCache other(factory);
    ASSERT_FALSE(other.LoadScript(name));
    EXPECT_EQ(other.FindLabel(name, "scene2"), labels["scene2"]);
    EXPECT_FALSE(other.IsParsing());
    EXPECT_EQ(other.FindBlocks(name)->ToVector(), expected);

    // Forgetting a file half parsed drops its parse; loading it again starts afresh.
    ASSERT_FALSE(other.LoadScript(name));
    other.Forget(name);
    EXPECT_FALSE(other.IsParsing());
    ASSERT_FALSE(other.LoadScript(name));
    EXPECT_EQ(other.FindBlocksUpTo(name, expected.size())->ToVector(), expected);
}

// Lua blocks run when their file loads, so a file with Lua in it is parsed at once.
TEST_F(ScriptCacheTest, LargeFilesWithLuaAreParsedAtOnce)
{
    dir.Write("big.iet", LargeScenario() + "[lua]x()[/lua]\n");
    CScriptCache cache(factory);
    int runs = 0;
    cache.SetLuaRunner([&runs](const std::string&, const CScriptBlock&, std::string&) {
        ++runs;
        return false;
    });
    std::string name = "big.iet";
    ASSERT_FALSE(cache.LoadScript(name));
    EXPECT_FALSE(cache.IsParsing());
    EXPECT_EQ(runs, 1);
}

// Files served from memory, recording every name asked for.
class CMemoryFile final : public CFile {
public:
    CMemoryFile(const std::map<std::string, std::string>& files, std::vector<std::string>& opened)
        : m_files(files), m_opened(opened)
    {
    }
    bool Open(const std::string& name) override
    {
        m_opened.push_back(name);
        auto found = m_files.find(name);
        m_data = found != m_files.end() ? &found->second : nullptr;
        m_position = 0;
        return m_data == nullptr;
    }
    uint32_t Read(void* buffer, uint32_t count) override
    {
        if (!m_data)
            return 0;
        uint32_t n = std::min<uint32_t>(count, static_cast<uint32_t>(m_data->size() - m_position));
        std::memcpy(buffer, m_data->data() + m_position, n);
        m_position += n;
        return n;
    }
    int Seek(int32_t offset, int origin) override
    {
        if (!m_data || origin != 0)
            return -1;
        m_position = static_cast<size_t>(offset);
        return 0;
    }
    int32_t Tell() override { return m_data ? static_cast<int32_t>(m_position) : -1; }
    int32_t GetSize() override { return m_data ? static_cast<int32_t>(m_data->size()) : -1; }
    int Close() override
    {
        m_data = nullptr;
        return 0;
    }

private:
    const std::map<std::string, std::string>& m_files;
    std::vector<std::string>& m_opened;
    const std::string* m_data = nullptr;
    size_t m_position = 0;
};

class CMemoryFactory final : public CFileFactory {
public:
    std::map<std::string, std::string> files;
    mutable std::vector<std::string> opened;
    std::unique_ptr<CFile> Create() const override { return std::make_unique<CMemoryFile>(files, opened); }
};

TEST(ScriptCache, OpensScriptsAndTagRulesThroughItsFactory)
{
    CMemoryFactory memory;
    memory.files = {{"main.iet", "bg black\n"}, {"tag.ini", "[bg]\n0=file\n"}};
    CScriptCache cache(memory);
    std::string name = "main";
    ASSERT_FALSE(cache.LoadScript(name));
    EXPECT_EQ(memory.opened, (std::vector<std::string>{"main", "main.iet", "tag.ini"}));
    EXPECT_EQ(cache.FindBlocks(name)->ToVector(), (std::vector<CScriptBlock>{Tag(1, "bg", {{"file", "black"}})}));
}

}  // namespace
}  // namespace velmora
