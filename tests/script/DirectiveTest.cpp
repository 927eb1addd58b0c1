// Parser directives and inserted texts, and the bounds that keep insertion finite.
#include "script/ParserTestSupport.h"

#include <gtest/gtest.h>

#include <algorithm>

namespace velmora {
namespace {

using namespace test;

// Feeds short Shift-JIS scripts to the parser and compares the whole list of blocks that comes
// back, so order, line numbers and extra blocks count. The first two tests are tables run through
// ParseScript, which builds a new parser for each script, so no directive carries over to the next
// case. The later ones test the bounds, first with a parser subclass that calls Parse from its own
// callbacks, then with directives whose insertions multiply.
const std::string A = "\x82\xa0";     // あ
const std::string I = "\x82\xa2";     // い
const std::string Uu = "\x82\xa4";    // う
const std::string kStop = "\x81\x42"; // 。
// The second byte is 0x40, the code of ASCII '@', which is a tag of its own in these scripts. It
// reads as text only if the parser takes both bytes of a character together.
const std::string kSpace = "\x81\x40";  // ideographic space

const std::string kBadScpMode = "[ERROR] &scpsupport modeパラメータが不正です。";
const std::string kUnknownDirective = "[ERROR] 未知のプリプロセッサが見つかりました。無視されます。";
const std::string kNestingTooDeep = "[ERROR] 挿入テキストの入れ子が深すぎるため、無視されます。";
const std::string kTooMuchInserted = "[ERROR] 挿入テキストが多すぎるため、以降の挿入は無視されます。";

struct Case {
    const char* name;
    std::string script;
    std::vector<CScriptBlock> expected;
};

TEST(Directives, ChangeTheParserFromWhereTheyStand)
{
    // Names the first unnamed attribute of bg, so that "bg black" is expected as file="black".
    auto rules = MakeRules("[bg]\n0=file\n");
    const Case cases[] = {
        {"a prefix makes only its lines line tags",
         "[&linetag allow=1 prefix=#]\n#bg black\nbg white\n",
         {Tag(2, "bg", {{"file", "black"}}), Text(3, "bg white")}},
        {"allow 0 turns line tags off", "[&linetag allow=0]\nHello world\n", {Text(2, "Hello world")}},
        {"allow 1 without prefix restores the default",
         "[&linetag allow=1 prefix=#][&linetag allow=1]\nbg black\n", {Tag(2, "bg", {{"file", "black"}})}},
        {"line-end text after every line that ends inside a text run",
         "[&autoinsert target=lineend command=\"[r]\"]\n" + A + "\n" + I + "@\n" + Uu + "[p]\n",
         {Text(2, A), Tag(2, "r"), Text(3, I), Tag(3, "@"), Tag(3, "r"), Text(4, Uu), Tag(4, "p")}},
        {"blank-line text at lines of blanks",
         "[&autoinsert target=blankline command=\"[cm]\"]\n\n" + A + "\n  \n",
         {Tag(2, "cm"), Text(3, A), Tag(4, "cm")}},
        {"line-head text before a line's first text run",
         "[&autoinsert target=linehead command=\"[ind]\"]\n" + A + "\n[r]" + I + "\n",
         {Tag(2, "ind"), Text(2, A), Tag(3, "r"), Text(3, I)}},
        {"an unknown target changes nothing",
         "[&autoinsert target=x command=\"[r]\"]\n" + A + "\n", {Text(2, A)}},
        {"line-end lists chosen by the last character",
         "[&scpsupport mode=add char=" + kStop + " command=\"[l]\"]\n"
         "[&scpsupport mode=addsp command=\"[r]\"]\n" +
             A + kStop + "\n" + A + "\n" + I,
         {Text(3, A + kStop), Tag(3, "l"), Text(4, A), Tag(4, "r"), Text(5, I)}},
        {"a run ending at a tag gets no line-end list",
         "[&scpsupport mode=add command=\"[r]\"]\n" + A + "[p]\n", {Text(2, A), Tag(2, "p")}},
        {"mode init empties the lists",
         "[&scpsupport mode=add command=\"[r]\"][&scpsupport mode=init]\n" + A + "\n", {Text(2, A)}},
        {"no attributes empties the lists",
         "[&scpsupport mode=add char=" + kStop + " command=\"[r]\"][&scpsupport]\n" + A + kStop + "\n",
         {Text(2, A + kStop)}},
        {"a bad mode", "[&scpsupport mode=x]", {Error(1, kBadScpMode)}},
        {"a missing mode with other attributes", "[&scpsupport char=x]", {Error(1, kBadScpMode)}},
        {"an unknown directive", "[&foo a=1]" + A, {Error(1, kUnknownDirective), Text(1, A)}},
        {"a directive inside inserted text lasts for the rest of the file",
         "[&autoinsert target=lineend command=\"[r][&autoinsert target=lineend command=\\\"[p]\\\"]\"]\n" +
             A + "\n" + I + "\n",
         {Text(2, A), Tag(2, "r"), Text(3, I), Tag(3, "p")}},
        {"inserted text with line tags",
         "[&autoinsert target=lineend command=\"bg black\n\"]\n" + A + "\n",
         {Text(3, A), Tag(3, "bg", {{"file", "black"}})}},
    };
    for (const Case& c : cases)
        EXPECT_EQ(ParseScript(c.script, kEncodingShiftJis, rules), c.expected) << c.name;
}

// An inserted text that would insert itself again is inserted once.
TEST(Directives, InsertedTextsAreNotInsertedIntoThemselves)
{
    const Case cases[] = {
        {"line-head text that begins with text",
         "[&autoinsert target=linehead command=" + kSpace + "]\n" + A + "\n" + I + "\n",
         {Text(2, kSpace), Text(2, A), Text(3, kSpace), Text(3, I)}},
        {"line-end text that ends a line inside text",
         "[&autoinsert target=lineend command=\"" + I + "\n\"]\n" + A + "\n",
         {Text(3, A), Text(3, I)}},
        {"blank-line text that is a blank line", "[&autoinsert target=blankline command=\"\n\"]\n\n[r]",
         {Tag(4, "r")}},
        {"a line-end list entry that ends a line inside text",
         "[&scpsupport mode=add command=\"" + I + "\n\"]\n" + A + "\n",
         {Text(3, A), Text(3, I)}},
    };
    for (const Case& c : cases)
        EXPECT_EQ(ParseScript(c.script), c.expected) << c.name;
}

// A tokeniser whose callbacks keep parsing more text.
class CRecursiveParser final : public CScriptParser {
public:
    std::string lineHeadText;  // parsed at every line head
    int textCopies = 0;        // copies of each text run parsed again
    int texts = 0;
    std::vector<std::string> errors;

protected:
    void OnLineHead(const char*) override
    {
        // Empty turns this path off, so a test can exercise OnText alone.
        if (!lineHeadText.empty())
            Parse(lineHeadText);
    }
    void OnText(const std::string& text) override
    {
        ++texts;
        for (int i = 0; i < textCopies; ++i)
            Parse(text);
    }
    void OnError(const std::string& message) override { errors.push_back(message); }
};

TEST(Directives, NestedParsingHasADepthLimit)
{
    CRecursiveParser parser;
    parser.lineHeadText = A;  // each line head parses a text that has a line head
    // Each level has one line head and one text, so the calls form a single chain until one is
    // refused: one text for each level that ran, and one error.
    parser.Parse(A);
    EXPECT_EQ(parser.texts, CScriptParser::kMaxNesting);
    EXPECT_EQ(parser.errors, std::vector<std::string>{kNestingTooDeep});
    EXPECT_EQ(parser.GetLine(), 0);  // back to 0 after the top-level call
}

TEST(Directives, NestedParsingHasAVolumeLimit)
{
    CRecursiveParser parser;
    parser.textCopies = 2;  // every text parses itself twice: 2^16 calls without a limit
    std::string text;
    for (int i = 0; i < 500; ++i)
        text += A;
    parser.Parse(text);
    int budgetErrors = 0;
    // Counts the volume message alone, since the depth limit can report errors of its own in the
    // same run.
    for (const std::string& e : parser.errors)
        budgetErrors += e == kTooMuchInserted;
    EXPECT_EQ(budgetErrors, 1);
    // With 1000 bytes a run that is about 1065 runs, so 3000 leaves room and still fails far below
    // 2^16.
    EXPECT_LT(parser.texts, 3000);  // about (1 MiB + 16 × size) / 1000 bytes
}

// Insertions of different kinds nest (line-end text → line-end list → ...); their product
// must stay bounded.
TEST(Directives, InsertionsCannotMultiplyWithoutBound)
{
    // Three factors multiply: 1000 lines of あ, 50 inserted lines of い after each, and 50 list
    // entries of う after each of those, 1000 × 50 × 50 = 2,500,000.
    std::string script = "[&autoinsert target=lineend command=\"";
    for (int i = 0; i < 50; ++i)
        script += I + "\n";
    script += "\"]\n";
    for (int i = 0; i < 50; ++i)
        script += "[&scpsupport mode=add command=\"" + Uu + "\n\"]\n";
    for (int i = 0; i < 1000; ++i)
        script += A + "\n";
    std::vector<CScriptBlock> blocks = ParseScript(script);
    EXPECT_LT(blocks.size(), 1000000u);  // 2.5 million without a limit
    // The message is expected once for the whole parse, however many insertions are dropped.
    EXPECT_EQ(std::count_if(blocks.begin(), blocks.end(),
                            [](const CScriptBlock& b) { return b.text == kTooMuchInserted; }),
              1);
}

}  // namespace
}  // namespace velmora
