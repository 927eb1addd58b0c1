// Anchors of saved positions and read marks: found again, or carried over, in an edited scenario.
#include "SCRIPT/CScriptFile.h"
#include "SCRIPT/ScriptAnchor.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace velmora {
namespace {

// A file written compactly: "*name" a label, "@" the click-wait tag, "[name" another tag, any
// other word a text run. Lines count up from 1, as the parser's do.
struct File {
    CScriptFile blocks;
    CScriptCache::Labels labels;

    explicit File(const std::vector<std::string>& words)
    {
        int32_t line = 1;
        for (const std::string& word : words) {
            if (word[0] == '*') {
                labels.emplace(word.substr(1), static_cast<int32_t>(blocks.size()));
                blocks.Add(CScriptBlock::kLabel, line, word.substr(1));
            } else if (word == "@") {
                blocks.Add(CScriptBlock::kTag, line, "@");
            } else if (word[0] == '[') {
                blocks.Add(CScriptBlock::kTag, line, word.substr(1), {{"data", "1"}});
            } else {
                blocks.Add(CScriptBlock::kText, line, word);
            }
            ++line;
        }
    }
};

std::vector<std::string> Lines(const char* prefix, int count)
{
    std::vector<std::string> words;
    for (int i = 1; i <= count; ++i) {
        words.push_back(prefix + std::to_string(i));
        words.push_back("@");
    }
    return words;
}

std::vector<std::string> Join(std::initializer_list<std::vector<std::string>> parts)
{
    std::vector<std::string> words;
    for (const auto& part : parts)
        words.insert(words.end(), part.begin(), part.end());
    return words;
}

TEST(ScriptAnchor, HashesIgnoreTheLineAndAreTheSameInEveryBuild)
{
    // Saves keep these values: a change of the hash would move every saved position.
    File a({"Hello", "@", "[var", "*scene"});
    CScriptFile b;
    b.Add(CScriptBlock::kText, 900, "Hello");
    EXPECT_EQ(BlockHash(a.blocks, 0), BlockHash(b, 0));
    EXPECT_EQ(BlockHash(a.blocks, 0), 3435292915u);
    EXPECT_EQ(BlockHash(a.blocks, 1), 3674213232u);
    EXPECT_EQ(BlockHash(a.blocks, 2), 1390116083u);
    // The type counts: a label and a text of the same name differ.
    CScriptFile text;
    text.Add(CScriptBlock::kText, 1, "scene");
    EXPECT_NE(BlockHash(a.blocks, 3), BlockHash(text, 0));
}

TEST(ScriptAnchor, AnchorsNameTheNearestLabelAtOrAboveThePosition)
{
    File file({"before", "*one", "a", "@", "*two", "b"});
    struct Case {
        uint32_t index;
        const char* label;
        uint32_t offset;
    } cases[] = {{0, "", 0}, {1, "one", 0}, {3, "one", 2}, {4, "two", 0}, {6, "two", 2}, {99, "two", 2}};
    for (const Case& c : cases) {
        CAnchor anchor = MakeAnchor(file.blocks, c.index);
        // The label table says the same as reading the blocks back.
        EXPECT_EQ(MakeAnchor(file.blocks, c.index, &file.labels), anchor) << c.index;
        EXPECT_TRUE(anchor.set);
        EXPECT_EQ(anchor.label, c.label) << c.index;
        EXPECT_EQ(anchor.offset, c.offset) << c.index;
    }
    EXPECT_EQ(MakeAnchor(file.blocks, 6).own, kNoBlockHash);  // past the last block
    EXPECT_EQ(MakeAnchor(file.blocks, 0).before, kNoBlockHash);
}

TEST(ScriptAnchor, APositionIsFoundAgainInAnEditedFile)
{
    // Saved at "two" (index 6): the next block the game runs after the load.
    const std::vector<std::string> original = {"*start", "a", "@", "*scene", "one", "@", "two", "@", "three", "@",
                                               "*end", "z"};
    const File saved(original);
    const CAnchor anchor = MakeAnchor(saved.blocks, 6);
    struct Case {
        const char* edit;
        std::vector<std::string> words;
        AnchorMatch match;
        uint32_t index;
    } cases[] = {
        {"unchanged", original, AnchorMatch::kExact, 6},
        {"a label and twenty lines above the label",
         Join({{"*start", "a", "@", "*prologue"}, Lines("new", 10), {"*scene", "one", "@", "two", "@", "three", "@"}}),
         AnchorMatch::kSameOffset, 27},
        {"lines inserted under the label",
         Join({{"*start", "a", "@", "*scene", "one", "@"}, Lines("new", 3), {"two", "@", "three", "@", "*end"}}),
         AnchorMatch::kUnderLabel, 12},
        {"the saved line deleted: what follows its predecessor",
         {"*start", "a", "@", "*scene", "one", "@", "three", "@", "*end", "z"}, AnchorMatch::kUnderLabel, 6},
        {"the line moved under another label",
         {"*start", "a", "@", "*scene", "one", "@", "three", "@", "*end", "one", "@", "two", "@"},
         AnchorMatch::kInFile, 11},
        {"the line rewritten: the label's start",
         {"*start", "a", "@", "*scene", "uno", "!", "dos", "!", "*end"}, AnchorMatch::kLabelStart, 3},
        {"the label and the line gone", {"*start", "a", "@", "*other", "one", "!"}, AnchorMatch::kLost, 6},
    };
    for (const Case& c : cases) {
        const File edited(c.words);
        const Refound found = Refind(edited.blocks, edited.labels, anchor, 6);
        EXPECT_EQ(found.match, c.match) << c.edit << ": " << MatchName(found.match);
        EXPECT_EQ(found.index, c.index) << c.edit;
        EXPECT_LE(found.index, edited.blocks.size()) << c.edit;
    }
}

TEST(ScriptAnchor, ASaveWithoutAnAnchorResumesWhereItSays)
{
    const File file({"*a", "x", "@"});
    EXPECT_EQ(Refind(file.blocks, file.labels, CAnchor(), 2).match, AnchorMatch::kUnanchored);
    EXPECT_EQ(Refind(file.blocks, file.labels, CAnchor(), 2).index, 2u);
    EXPECT_EQ(Refind(file.blocks, file.labels, CAnchor(), 50).index, 3u);  // never past the end
}

// The marks of the new file that CarryMarks gives for `read` indices of `before`.
std::set<uint32_t> Carry(const File& before, const std::set<uint32_t>& read, const File& after)
{
    const CReadStamp stamp = StampMarks(read, BlockHashes(before.blocks), true);
    return CarryMarks(read, stamp, BlockHashes(after.blocks));
}

std::set<uint32_t> Range(uint32_t from, uint32_t to)
{
    std::set<uint32_t> marks;
    for (uint32_t i = from; i < to; ++i)
        marks.insert(i);
    return marks;
}

std::set<uint32_t> Union(std::set<uint32_t> a, const std::set<uint32_t>& b)
{
    a.insert(b.begin(), b.end());
    return a;
}

TEST(ScriptAnchor, ReadMarksFollowTheTextOfAChangedFile)
{
    // Ten lines, two blocks each, all read.
    const File original(Lines("line", 10));
    const std::set<uint32_t> all = Range(0, 20);
    struct Case {
        const char* edit;
        std::vector<std::string> words;
        std::set<uint32_t> read;
        std::set<uint32_t> expected;
    } cases[] = {
        {"unchanged", Lines("line", 10), all, all},
        {"five lines inserted after the fifth",
         Join({Lines("line", 5), Lines("new", 5), {"line6", "@", "line7", "@", "line8", "@", "line9", "@", "line10", "@"}}),
         all, Union(Range(0, 10), Range(20, 30))},
        {"the third line deleted",
         {"line1", "@", "line2", "@", "line4", "@", "line5", "@", "line6", "@", "line7", "@", "line8", "@", "line9", "@",
          "line10", "@"},
         all, Range(0, 18)},
        // Farther than a local search looks. The first block has lost its neighbour (the start of
        // the file), so it counts as changed.
        {"three hundred lines inserted at the top", Join({Lines("new", 300), Lines("line", 10)}), all,
         Range(601, 620)},
        {"three lines read, a line inserted before the second",
         {"line1", "@", "new", "@", "line2", "@", "line3", "@", "line4", "@"}, Range(0, 6), {0, 1, 4, 5, 6, 7}},
    };
    for (const Case& c : cases) {
        const File edited(c.words);
        EXPECT_EQ(Carry(original, c.read, edited), c.expected) << c.edit;
    }
}

TEST(ScriptAnchor, AnInsertedClickWaitIsNotTakenForARead)
{
    // Only the new text's click wait looks like the old ones; a mark goes to it only beside
    // the block it followed.
    const File original({"a", "@", "b", "@"});
    const File edited({"a", "@", "x", "@", "b", "@"});
    EXPECT_EQ(Carry(original, Range(0, 4), edited), (std::set<uint32_t>{0, 1, 4, 5}));
}

}  // namespace
}  // namespace velmora
