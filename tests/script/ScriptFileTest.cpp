// The packed form of a parsed file: blocks come back exactly, across pages and after replacing.
#include "SCRIPT/CScriptFile.h"

#include "script/ParserTestSupport.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace velmora {
namespace {

using namespace test;

// Packs blocks into a CScriptFile and reads them back by index, whole or one field at a time,
// expecting them equal to what went in. Blocks are numbered from 0 in the order of Add, and
// Replace swaps one without moving the others. The last test covers SortAttributeViews, which puts
// name and value pairs in name order.
TEST(ScriptFile, BlocksComeBackAsTheyWereAdded)
{
    // The name value needs its explicit length of 3, or the string would stop at the NUL. The
    // 70000 bytes of data are more than a 16-bit length could hold.
    const std::vector<CScriptBlock> blocks = {
        Text(1, "\x82\xa0\x82\xa2"),
        Label(2, "start"),
        Tag(3, "lyc", {{"file", "bg.png"}, {"id", "bg"}, {"empty", ""}}),
        Tag(4, "r"),
        Error(5, "\xe4\xb8\x8d\xe6\xad\xa3"),
        Text(0, ""),                              // an interpreter-made block: line 0
        Text(0x3fffffff, std::string(300, 'x')),  // the largest line, a text past one-byte lengths
        Tag(7, "var", {{"name", std::string("a\0b", 3)}, {"data", std::string(70000, 'v')}}),
    };
    CScriptFile file;
    for (const CScriptBlock& block : blocks)
        ASSERT_FALSE(file.Add(block));
    ASSERT_EQ(file.size(), blocks.size());
    EXPECT_EQ(file.ToVector(), blocks);
    for (size_t i = 0; i < blocks.size(); ++i) {
        EXPECT_EQ(file.Type(i), blocks[i].type) << i;
        EXPECT_EQ(file.Line(i), blocks[i].line) << i;
        EXPECT_EQ(file.Text(i), blocks[i].text) << i;
    }

    // Attribute gives an empty string both for an empty value and for a name that is not there;
    // the flag tells them apart.
    bool found = false;
    EXPECT_EQ(file.Attribute(2, "id", &found), "bg");
    EXPECT_TRUE(found);
    EXPECT_EQ(file.Attribute(2, "empty", &found), "");
    EXPECT_TRUE(found);
    EXPECT_EQ(file.Attribute(2, "x", &found), "");
    EXPECT_FALSE(found);
    EXPECT_EQ(file.Attribute(7, "name"), std::string("a\0b", 3));
}

// Many blocks fill several pages; a block larger than a page gets pages of its own; the records
// written before and after it are untouched.
TEST(ScriptFile, PagesHoldLargeFilesAndLargeBlocks)
{
    CScriptFile file;
    std::vector<CScriptBlock> blocks;
    for (int i = 0; i < 200000; ++i) {
        // The large text goes in ahead of the tag for i = 1000, so it takes index 1000 and that
        // tag moves to 1001.
        if (i == 1000)
            blocks.push_back(Text(i + 1, std::string(5u << 20, 'L')));  // five megabytes
        blocks.push_back(Tag(i + 1, "t" + std::to_string(i % 97), {{"n", std::to_string(i)}, {"z", "w"}}));
    }
    for (const CScriptBlock& block : blocks)
        ASSERT_FALSE(file.Add(block));
    EXPECT_GT(file.MemoryUsed(), 5u << 20);
    ASSERT_EQ(file.size(), blocks.size());
    // A step of 997 through 200001 blocks reads 201 of them but passes over 1000, 1001 and the
    // last, 200000, which are compared on their own below.
    for (size_t i = 0; i < blocks.size(); i += 997)
        EXPECT_EQ(file.Block(i), blocks[i]) << i;
    EXPECT_EQ(file.Block(1000), blocks[1000]);
    EXPECT_EQ(file.Block(1001), blocks[1001]);
    EXPECT_EQ(file.Block(blocks.size() - 1), blocks.back());
}

TEST(ScriptFile, ReplacingABlockLeavesTheOthers)
{
    CScriptFile file;
    file.Add(Tag(1, "lua", {{"script", "function f() end"}}));
    file.Add(Text(2, "after"));
    CScriptBlock cleared = file.Block(0);
    cleared.attributes["script"].clear();
    file.Replace(0, cleared);
    EXPECT_EQ(file.ToVector(), (std::vector<CScriptBlock>{Tag(1, "lua", {{"script", ""}}), Text(2, "after")}));
}

TEST(ScriptFile, SortAttributeViewsKeepsTheLastValueOfARepeatedName)
{
    struct Case {
        AttributeViews in, out;
    };
    // Forty pairs alternate between a = even and b = odd, so twenty entries of each name have to
    // shrink to one.
    std::vector<std::pair<std::string_view, std::string_view>> many;
    for (int i = 0; i < 40; ++i)
        many.emplace_back(i % 2 ? "b" : "a", i % 2 ? "odd" : "even");
    const Case cases[] = {
        {{}, {}},
        {{{"y", "1"}, {"x", "2"}}, {{"x", "2"}, {"y", "1"}}},
        {{{"x", "1"}, {"y", "2"}, {"x", "3"}}, {{"x", "3"}, {"y", "2"}}},
        {many, {{"a", "even"}, {"b", "odd"}}},  // the long path sorts the same way
    };
    for (const Case& c : cases) {
        AttributeViews sorted = c.in;
        SortAttributeViews(sorted);
        EXPECT_EQ(sorted, c.out);
    }
}

}  // namespace
}  // namespace velmora
