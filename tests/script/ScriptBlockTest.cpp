// Script blocks as nested documents: field numbers and round trips.
#include "SCRIPT/CScriptBlock.h"

#include "FILE/CSerializer.h"

#include <gtest/gtest.h>

namespace velmora {
namespace {

// Checks what a CScriptBlock holds by default and how it passes through CSerializer, alone and
// inside a vector. A writer has to be finished into a string, and a second serializer attached to
// that string, before Load or TryRead can fetch fields by number. Blocks are compared whole, so a
// lost field shows.
TEST(ScriptBlock, DefaultIsAnInterpreterMadeTag)
{
    CScriptBlock block;
    EXPECT_EQ(block.type, CScriptBlock::kTag);
    EXPECT_EQ(block.line, 0);
    EXPECT_TRUE(block.text.empty());
    EXPECT_TRUE(block.attributes.empty());
}

TEST(ScriptBlock, SavesItsFieldsUnderNumbersOneToFour)
{
    CScriptBlock block(CScriptBlock::kError, 12, "\x95\x5c");
    block.attributes = {{"a", "1"}, {"b", ""}};
    CSerializer writer;
    block.Save(writer);
    std::string document = writer.FinishToString();

    CSerializer reader;
    // Attach returns true on failure, the reverse of TryRead, which returns true when it has read
    // the field.
    ASSERT_FALSE(reader.Attach(document));
    // Values the document does not hold, so a read that stores nothing cannot pass.
    int32_t type = -1, line = -1;
    std::string text;
    std::map<std::string, std::string> attributes;
    EXPECT_TRUE(reader.TryRead(type, 1));
    EXPECT_TRUE(reader.TryRead(line, 2));
    EXPECT_TRUE(reader.TryRead(text, 3));
    EXPECT_TRUE(reader.TryRead(attributes, 4));
    // The bare number pins the stored form of kError: renumbering the enum would change what saved
    // documents mean.
    EXPECT_EQ(type, 3);
    EXPECT_EQ(line, 12);
    EXPECT_EQ(text, "\x95\x5c");
    EXPECT_EQ(attributes, block.attributes);

    CScriptBlock loaded;
    CSerializer again;
    ASSERT_FALSE(again.Attach(document));
    loaded.Load(again);
    EXPECT_EQ(loaded, block);
}

TEST(ScriptBlock, RoundTripsAsANestedValue)
{
    std::vector<CScriptBlock> blocks{CScriptBlock(CScriptBlock::kText, 3, "x"), CScriptBlock()};
    blocks[1].attributes["id"] = "bg";
    CSerializer writer;
    writer.Write(blocks, 7);
    std::string document = writer.FinishToString();
    CSerializer reader;
    ASSERT_FALSE(reader.Attach(document));
    std::vector<CScriptBlock> loaded;
    EXPECT_TRUE(reader.TryRead(loaded, 7));
    EXPECT_EQ(loaded, blocks);
}

TEST(ScriptBlock, MissingFieldsKeepTheirValues)
{
    // Field 3 alone is written, so Load replaces "old" and finds nothing for fields 1, 2 and 4.
    CSerializer writer;
    writer.Write(std::string("wait"), 3);
    std::string document = writer.FinishToString();
    CSerializer reader;
    ASSERT_FALSE(reader.Attach(document));
    CScriptBlock block(CScriptBlock::kLabel, 5, "old");
    block.attributes["k"] = "v";
    block.Load(reader);
    EXPECT_EQ(block.type, CScriptBlock::kLabel);
    EXPECT_EQ(block.line, 5);
    EXPECT_EQ(block.text, "wait");
    EXPECT_EQ(block.GetAttribute("k"), "v");
}

}  // namespace
}  // namespace velmora
