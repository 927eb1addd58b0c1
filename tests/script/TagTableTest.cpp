// The tag table: registration, what a row says a tag records and requires, attribute names.
#include "SCRIPT/CScriptBlock.h"
#include "SCRIPT/CTagTable.h"

#include <gtest/gtest.h>

namespace velmora {
namespace {

// Builds small tag tables and attribute blocks by hand and compares what CTagTable answers with
// what the rows state. Register returns true when it refuses a row, so the checks read false as
// success. Questions by name go through the table, while Accepts and UnknownAttributes are asked
// of a TagInfo directly and need no registration. This handler only fills the place a row's
// handler takes.
bool Nothing(CMainScript&, const CScriptBlock&, bool) { return false; }

TEST(TagTable, TheFirstRegistrationStays)
{
    CTagTable tags;
    EXPECT_FALSE(tags.Register("a", Nothing, {"first", {{"x", nullptr, kRequired}}, "ONE", kHistoryLayer}));
    // Refused as a whole: the description, the history bits and the required names checked below
    // all stay those of the first row.
    EXPECT_TRUE(tags.Register("a", Nothing, {"second", {{"y", nullptr, kRequired}}, "TWO", kHistoryPage}));
    EXPECT_TRUE(tags.Register("", Nothing, {"no name", {}, "TWO"}));
    EXPECT_STREQ(tags.Describe("a"), "first");
    EXPECT_TRUE(tags.RecordsIn("a", kHistoryLayer));
    EXPECT_FALSE(tags.RecordsIn("a", kHistoryPage));
    ASSERT_NE(tags.FindRequired("a"), nullptr);
    EXPECT_EQ(*tags.FindRequired("a"), CTagTable::Required{"x"});
    EXPECT_EQ(tags.Size(), 1u);
}

// A voice is kept with its page and with the looping sounds; a name without a row is kept by
// none, and requires nothing.
TEST(TagTable, HistoriesAreBitsOfTheRow)
{
    CTagTable tags;
    tags.Register("voice", Nothing, {"", {}, "SOUND", kHistoryPage | kHistoryLoop});
    tags.Register("jump", Nothing, {"", {{"file"}}, "SCRIPT"});
    const struct {
        const char* tag;
        TagSave history;
        bool kept;
    } cases[] = {
        {"voice", kHistoryPage, true}, {"voice", kHistoryLoop, true},  {"voice", kHistoryLayer, false},
        {"voice", kHistoryMusic, false}, {"jump", kHistoryPage, false}, {"jump", kHistoryLayer, false},
        {"unknown", kHistoryPage, false},
    };
    for (const auto& c : cases)
        EXPECT_EQ(tags.RecordsIn(c.tag, c.history), c.kept) << c.tag << " " << int(c.history);
    // The row of jump lists file without kRequired, so the answer is null, the same as for a name
    // that has no row.
    EXPECT_EQ(tags.FindRequired("jump"), nullptr);
    EXPECT_EQ(tags.FindRequired("unknown"), nullptr);
    EXPECT_EQ(tags.FindRequired(""), nullptr);
}

TEST(TagTable, AttributeNamesAcceptedByARow)
{
    // A star after a name stands for digits: key1 and key12 fit key*, bare key and keyx do not. A
    // star alone takes any name.
    const TagInfo listed{"", {{"id"}, {"key*"}}, "T"};
    const TagInfo open{"", {{"function"}, {"*"}}, "T"};
    const TagInfo none{"", {}, "T"};
    const struct {
        const TagInfo* info;
        const char* attribute;
        bool accepted;
    } cases[] = {
        {&listed, "id", true},     {&listed, "key", false}, {&listed, "key1", true},
        {&listed, "key12", true},  {&listed, "keyx", false}, {&listed, "ke", false},
        {&listed, "other", false}, {&open, "anything", true}, {&none, "id", false},
    };
    for (const auto& c : cases)
        EXPECT_EQ(CTagTable::Accepts(*c.info, c.attribute), c.accepted) << c.attribute;

    CScriptBlock block(CScriptBlock::kTag, 1, "t");
    block.attributes = {{"id", "a"}, {"size", "1"}, {"key3", "x"}};
    // id is listed and key3 fits key*, so only size is left over.
    EXPECT_EQ(CTagTable::UnknownAttributes(listed, block), std::vector<std::string>{"size"});
    block.attributes["handler"] = "lyc";  // the attributes belong to the handler's tag
    EXPECT_TRUE(CTagTable::UnknownAttributes(listed, block).empty());
}

}  // namespace
}  // namespace velmora
