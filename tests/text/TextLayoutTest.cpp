// Text layout over fixed glyph metrics (size 24: kana 24 wide, ASCII 12, blocks 32 high with
// the 8-pixel ruby row): units, the line rules, page overflow, alignment, ruby groups,
// effects, vertical writing, the pivot and the click-wait indicator.
#include "TextLayoutFixtures.h"

#include "BASE/Encoding.h"
#include "GRAPHICS/CLayer.h"
#include "GRAPHICS/CSoftwareLayer.h"

#include <cstring>
#include <limits>
#include <map>

namespace velmora {
namespace {

using test::TextLayoutTest;
using COneBlock = CTextRenderer::COneLine::COneBlock;

// Japanese characters by a one-letter token, in Shift_JIS and UTF-8 bytes.
struct Glyphs {
    EncodingKind kind;
    std::map<char, std::string> bytes;
};
const Glyphs kSjis{kEncodingShiftJis,
                   {{'A', "\x82\xA0"}, {'.', "\x81\x42"}, {',', "\x81\x41"}, {'[', "\x81\x75"}, {']', "\x81\x76"}}};
const Glyphs kUtf8{kEncodingUtf8,
                   {{'A', "\xE3\x81\x82"}, {'.', "\xE3\x80\x82"}, {',', "\xE3\x80\x81"}, {'[', "\xE3\x80\x8C"},
                    {']', "\xE3\x80\x8D"}}};

// あ for A, 。 for '.', 、 for ',', 「 for '[', 」 for ']'.
std::string Encode(const Glyphs& glyphs, const std::string& tokens)
{
    std::string out;
    // at() throws for a token that has no bytes, so a mistyped case cannot pass as shorter text.
    for (char t : tokens)
        out += glyphs.bytes.at(t);
    return out;
}

std::vector<std::string> EncodeLines(const Glyphs& glyphs, const std::vector<std::string>& lines)
{
    std::vector<std::string> out;
    for (const auto& line : lines)
        out.push_back(Encode(glyphs, line));
    return out;
}

TEST_F(TextLayoutTest, JapaneseLinesFollowTheLineRules)
{
    struct Case {
        const char* what;
        int32_t width;
        bool hung;
        const char* text;
        std::vector<std::string> lines;
    };
    // A kana is 24 wide, so 240 holds ten. Without hanging, the eleventh block "." may not begin a
    // line and takes the tenth with it: nine stay and "A.AA" follows. In "AAAAAAAAAA.]A" the full
    // stop hangs at first, but "]" finds no room after it. As neither mark may begin a line, the
    // last A comes down with both.
    const Case cases[] = {
        {"plain wrap", 240, true, "AAAAAAAAAAAA", {"AAAAAAAAAA", "AA"}},
        {"full stop hangs", 240, true, "AAAAAAAAAA.AA", {"AAAAAAAAAA.", "AA"}},
        {"comma hangs", 240, true, "AAAAAAAAAA,A", {"AAAAAAAAAA,", "A"}},
        {"without hanging the last character comes down", 240, false, "AAAAAAAAAA.AA", {"AAAAAAAAA", "A.AA"}},
        {"a second closing mark pulls both down", 240, true, "AAAAAAAAAA.]A", {"AAAAAAAAA", "A.]A"}},
        {"opening bracket goes down with the next", 240, true, "AAAAAAAAA[AA", {"AAAAAAAAA", "[AA"}},
        {"two opening brackets go down together", 240, true, "AAAAAAAA[[AA", {"AAAAAAAA", "[[AA"}},
        {"a line keeps at least one block", 48, true, "[[A", {"[", "[A"}},
        {"a single-block line gives nothing", 24, false, "A.", {"A", "."}},
        {"a single-block line still hangs", 24, true, "A.", {"A."}},
    };
    // The same tokens run as two-byte and as three-byte characters, so the rules cannot depend on
    // a byte count.
    for (const Glyphs* glyphs : {&kSjis, &kUtf8}) {
        for (const Case& c : cases) {
            SCOPED_TRACE(std::string(c.what) + (glyphs->kind == kEncodingUtf8 ? " (UTF-8)" : " (Shift_JIS)"));
            auto text = Make(glyphs->kind);
            // Width and hanging are read while text is added, since that is when lines break;
            // changing them afterwards would come too late.
            text->getProperty().width = c.width;
            text->getProperty().hung = c.hung;
            const std::string bytes = Encode(*glyphs, c.text);
            text->addText(bytes.c_str());
            EXPECT_EQ(LineTexts(*text, Characters(bytes, glyphs->kind)), EncodeLines(*glyphs, c.lines));
        }
    }
}

TEST_F(TextLayoutTest, EnglishWordsStayWhole)
{
    struct Case {
        int32_t width;
        const char* text;
        std::vector<std::string> lines;
    };
    // Letters are 12 wide. In 70 pixels "(" and "Hello" need 12 + 60 = 72, so the word wraps and
    // the bracket stays behind as the line's one block. The ")" then hangs past "Hello". In 60
    // pixels "Hi" and two blanks take 48 and stay, while "abcde" fills the line and both blanks
    // after it are dropped.
    const Case cases[] = {
        {100, "Hello, world", {"Hello, ", "world"}},
        {60, "Hello, world", {"Hello,", "world"}},  // the comma hangs, the space vanishes at the wrap
        {70, "(Hello)", {"(", "Hello)"}},
        {60, "Hi  there", {"Hi  ", "there"}},  // blanks that fit stay; the line wraps after them
        {60, "abcde  fg", {"abcde", "fg"}},    // every blank at the wrap vanishes
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.text + std::string(" in ") + std::to_string(c.width));
        auto text = Make(kEncodingShiftJis);
        text->getProperty().width = c.width;
        text->addText(c.text);
        // Looking characters up by index also shows that a dropped blank still counts: in "Hello,
        // world" the w keeps index 7 whether or not the blank before it was placed.
        EXPECT_EQ(LineTexts(*text, Characters(c.text, kEncodingShiftJis)), c.lines);
    }
}

TEST_F(TextLayoutTest, LetterRunsAreCutAfter1023Letters)
{
    // Exactly wide enough for a full run, so the break comes from the letter limit and not from
    // the box edge.
    renderer->getProperty().width = 1023 * 12;
    EXPECT_EQ(renderer->addText(std::string(2000, 'a').c_str()), 2000);
    const auto& lines = renderer->getLines();
    ASSERT_GE(lines.size(), 2u);
    ASSERT_EQ(lines[0]->blocks().size(), 1u);
    EXPECT_EQ(lines[0]->blocks()[0]->body().size(), 1023u);
    ASSERT_EQ(lines[1]->blocks().size(), 1u);
    // 2000 - 1023 = 977 letters are left for the second block, which finds the first line full.
    EXPECT_EQ(lines[1]->blocks()[0]->body().size(), 977u);
}

TEST_F(TextLayoutTest, CutOffCharactersEndAtTheTextsEnd)
{
    // A lead byte without its trail byte is a unit of its own and reads nothing past the NUL.
    EXPECT_EQ(renderer->addText("A\x82"), 2);
    // The lead byte announces three bytes and just two are there. They count as one unit, which
    // with the A makes 2.
    auto utf8 = Make(kEncodingUtf8);
    EXPECT_EQ(utf8->addText("A\xE3\x81"), 2);
}

TEST_F(TextLayoutTest, EucJpHasOnlyTheAsciiRules)
{
    auto text = Make(kEncodingEucJp);
    text->getProperty().width = 48;
    const std::string bytes = "\xA4\xA2\xA4\xA2\xA1\xA2";  // ああ、
    text->addText(bytes.c_str());
    // Two kana fill the 48 pixels and the comma begins the next line, since its bytes are in no
    // rule table for this encoding.
    EXPECT_EQ(LineTexts(*text, Characters(bytes, kEncodingEucJp)),
              (std::vector<std::string>{"\xA4\xA2\xA4\xA2", "\xA1\xA2"}));
}

TEST_F(TextLayoutTest, ProhibitTablesCanBeReplacedAndRestored)
{
    renderer->getProperty().width = 48;
    // Replaces the head set as a whole. An empty set means no change, not an empty table, which is
    // why the foot set still has its opening bracket.
    renderer->setProhibit({"\x82\xA2"}, {});  // い may not begin a line; 。 may again
    EXPECT_EQ(renderer->getHeadProhibit(), (ProhibitSet{"\x82\xA2"}));
    EXPECT_EQ(renderer->getFootProhibit().count("\x81\x75"), 1u) << "an empty set keeps the defaults";
    const std::string bytes = "\x82\xA0\x82\xA0\x82\xA2\x82\xA0\x82\xA0\x81\x42";  // ああいああ。
    renderer->addText(bytes.c_str());
    // Two kana fill a line. い now hangs on the first one, while 。 has lost its special place and
    // starts a third.
    EXPECT_EQ(LineTexts(*renderer, Characters(bytes, kEncodingShiftJis)),
              (std::vector<std::string>{"\x82\xA0\x82\xA0\x82\xA2", "\x82\xA0\x82\xA0", "\x81\x42"}));
    renderer->resetProhibit();
    EXPECT_EQ(renderer->getHeadProhibit().size(), 26u);
    EXPECT_EQ(renderer->getFootProhibit().size(), 10u);
}

// A block is classified by its whole character: not by a set entry that is only part of it or
// spans more than it, and a character in both sets may not end a line.
TEST_F(TextLayoutTest, ProhibitClassesMatchWholeCharacters)
{
    const std::string sevenBytes = "\xFE\x80\x80\x80\x80\x80\x80";  // a lead announcing six trail bytes
    // The expected class comes from the unit's whole bytes alone. A set entry that is a prefix, a
    // doubled character or one byte longer must leave it unclassified.
    struct Case {
        const char* what;
        EncodingKind encoding;
        ProhibitSet head, foot;
        std::string unit;
        int32_t expected;
    };
    const Case cases[] = {
        {"in the head set", kEncodingShiftJis, {"\x82\xA2"}, {}, "\x82\xA2", COneBlock::PROHIBIT_HEAD},
        {"in both sets", kEncodingShiftJis, {"\x82\xA2"}, {"\x82\xA2"}, "\x82\xA2", COneBlock::PROHIBIT_FOOT},
        {"an entry of its lead byte", kEncodingShiftJis, {"\x82"}, {}, "\x82\xA2", COneBlock::PROHIBIT_NONE},
        {"an entry of two characters", kEncodingShiftJis, {"\x82\xA2\x82\xA2"}, {}, "\x82\xA2",
         COneBlock::PROHIBIT_NONE},
        {"a letter", kEncodingShiftJis, {}, {"a"}, "a", COneBlock::PROHIBIT_FOOT},
        {"a word is never classified", kEncodingShiftJis, {"ab"}, {}, "ab", COneBlock::PROHIBIT_NONE},
        {"three UTF-8 bytes", kEncodingUtf8, {"\xE3\x81\x84"}, {}, "\xE3\x81\x84", COneBlock::PROHIBIT_HEAD},
        {"a longer neighbour", kEncodingUtf8, {"\xE3\x81\x84\x80"}, {}, "\xE3\x81\x84", COneBlock::PROHIBIT_NONE},
        {"seven bytes", kEncodingUtf8, {}, {sevenBytes}, sevenBytes, COneBlock::PROHIBIT_FOOT},
        {"seven bytes, one less in the set", kEncodingUtf8, {}, {sevenBytes.substr(0, 6)}, sevenBytes,
         COneBlock::PROHIBIT_NONE},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        auto text = Make(c.encoding);
        // An empty set would bring the defaults back, so a character that none of the units uses
        // stands in for it.
        text->setProhibit(c.head.empty() ? ProhibitSet{"?"} : c.head, c.foot.empty() ? ProhibitSet{"?"} : c.foot);
        ASSERT_GE(text->addText(c.unit.c_str()), 1);
        // The copy starts without text but has to carry the encoding and both sets, so the same
        // unit must get the same class there.
        auto copy = std::dynamic_pointer_cast<CTextRenderer>(text->clone(true));
        ASSERT_TRUE(copy);
        ASSERT_GE(copy->addText(c.unit.c_str()), 1);
        for (const auto* renderer : {text.get(), copy.get()}) {
            const auto& blocks = renderer->getLines()[0]->blocks();
            ASSERT_EQ(blocks.size(), 1u);
            EXPECT_EQ(blocks[0]->prohibitClass(), c.expected);
        }
    }
}

TEST_F(TextLayoutTest, ForcedBreaksSkipClassificationAndEmptyLinesKeepTheirHeight)
{
    renderer->getProperty().width = 240;
    // Ten kana fill the line exactly. Without the break the comma would have hung on it.
    const std::string first = Encode(kSjis, "AAAAAAAAAA");
    const std::string second = Encode(kSjis, ",A");
    renderer->addText(first.c_str());
    renderer->newLine();
    renderer->addText(second.c_str());
    EXPECT_EQ(LineTexts(*renderer, Characters(first + second, kEncodingShiftJis)),
              (std::vector<std::string>{first, second}))
        << "a comma right after a break starts the line";

    renderer->newLine();
    renderer->newLine();
    renderer->addText(first.c_str());
    Update(*renderer);
    const auto& lines = renderer->getLines();
    ASSERT_EQ(lines.size(), 4u);
    EXPECT_EQ(lines[2]->lineHeight(), 32) << "an empty line takes the height of the current sizes";
    // Three lines of 32 lie above it, the empty one among them.
    EXPECT_EQ(lines[3]->getTop(), 96);
}

// A word wider than the whole line would be refused and the page would stay empty: it is
// broken at the box edge instead, and what follows goes on after it.
TEST_F(TextLayoutTest, WordsWiderThanTheLineBreakAtTheBoxEdge)
{
    struct Case {
        int32_t width;
        const char* text;
        std::vector<std::string> lines;
    };
    // Six letters fit in 72 pixels. "Go " takes 36 of them and leaves room for "Inc" before the
    // first cut. The rest of "Supercalifragil" is "gil", 36 wide, and " ok" adds another 36, which
    // fits to the pixel.
    const Case cases[] = {
        {72, "Incomprehensibilities", {"Incomp", "rehens", "ibilit", "ies"}},
        {72, "Go Incomprehensible", {"Go Inc", "ompreh", "ensibl", "e"}},
        {72, "Supercalifragil ok", {"Superc", "alifra", "gil ok"}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.text);
        auto text = Make(kEncodingShiftJis);
        text->getProperty().width = c.width;
        const char* stop = nullptr;
        EXPECT_EQ(text->addText(c.text, stop), static_cast<int32_t>(std::strlen(c.text)));
        // The stop pointer is left null when the whole text was placed.
        EXPECT_EQ(stop, nullptr);
        EXPECT_EQ(LineTexts(*text, Characters(c.text, kEncodingShiftJis)), c.lines);
    }
}

TEST_F(TextLayoutTest, FullPagesStopTheTextWhereItCannotGoOn)
{
    renderer->getProperty().width = 240;
    renderer->getProperty().height = 64;  // two lines
    const std::string bytes = Encode(kSjis, std::string(25, 'A'));
    const char* stop = nullptr;
    // 20 kana of two bytes each were placed, so the stop lies 40 bytes in, at the first character
    // that found no room.
    EXPECT_EQ(renderer->addText(bytes.c_str(), stop), 20);
    EXPECT_EQ(stop, bytes.c_str() + 40);
    EXPECT_EQ(renderer->getCharCount(), 20);

    const char* again = nullptr;
    // The result is the page's running count and not what this call added; a caller learns that
    // nothing was placed from the stop pointer.
    EXPECT_EQ(renderer->addText(bytes.c_str(), again), 20);
    EXPECT_EQ(again, bytes.c_str()) << "nothing placed: the stop is the start";

    renderer->clearPage();
    const std::string wide = Encode(kSjis, std::string(11, 'A'));
    // Eleven kana need 264 pixels. A group is not broken as a long word is: it is refused with -1
    // and leaves the page as it was.
    EXPECT_EQ(renderer->addGroup(wide.c_str(), ""), -1) << "wider than any line";
    EXPECT_EQ(renderer->getCharCount(), 0);
    EXPECT_EQ(renderer->currentLineBlockCount(), 0);
}

TEST_F(TextLayoutTest, AFullPageKeepsTheBlocksItHasPlaced)
{
    // The opening bracket stays where it is when the line after it has no room on the page.
    renderer->getProperty().width = 240;
    // Room for one line of 32. The eleventh character needs a second line, and only then would the
    // bracket have moved down.
    renderer->getProperty().height = 32;
    const std::string bytes = Encode(kSjis, "AAAAAAAAA[A");
    const char* stop = nullptr;
    EXPECT_EQ(renderer->addText(bytes.c_str(), stop), 10);
    EXPECT_EQ(stop, bytes.c_str() + 20);
    ASSERT_EQ(renderer->getLines().size(), 1u);
    EXPECT_EQ(renderer->getLines()[0]->blocks().size(), 10u);

    // A block is not pulled down onto a line where it would pass the page's bottom.
    auto text = Make(kEncodingShiftJis);
    auto& p = text->getProperty();
    p.width = 64;
    p.height = 88;
    p.hung = false;
    text->addText("\x82\xA0");
    p.size = 40;  // 40 wide, a 48-high line
    text->addText("\x82\xA2");
    p.size = 24;
    // 3 again counts the whole page, with the two characters from the earlier calls.
    EXPECT_EQ(text->addText("\x81\x42"), 3);
    ASSERT_EQ(text->getLines().size(), 2u);
    EXPECT_EQ(text->getLines()[0]->blocks().size(), 2u);
    EXPECT_EQ(text->getLines()[1]->blocks().size(), 1u);
}

TEST_F(TextLayoutTest, LinesAlignInEveryMode)
{
    struct Case {
        const char* what;
        int32_t align;
        int32_t width;
        int32_t count;
        std::vector<int32_t> xs;
    };
    // Three kana leave 240 - 72 = 168 free: half of it before the first when centred, all of it
    // when right-aligned, 84 in each gap when equalised. Four kana in 100 leave 4 pixels for three
    // gaps. Block i moves by 4 * i / 3, truncated to 0, 1, 2 and 4, so the last one ends at 76 +
    // 24 = 100.
    const Case cases[] = {
        {"left", CTextRenderer::ALIGN_LEFT, 240, 3, {0, 24, 48}},
        {"center", CTextRenderer::ALIGN_CENTER, 240, 3, {84, 108, 132}},
        {"right", CTextRenderer::ALIGN_RIGHT, 240, 3, {168, 192, 216}},
        {"equalize", CTextRenderer::ALIGN_EQUALIZE, 240, 3, {0, 108, 216}},
        {"equalize, uneven gaps end at the edge", CTextRenderer::ALIGN_EQUALIZE, 100, 4, {0, 25, 50, 76}},
        {"equalize with one block is left", CTextRenderer::ALIGN_EQUALIZE, 240, 1, {0}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        auto text = Make(kEncodingShiftJis);
        text->getProperty().width = c.width;
        text->getProperty().align = c.align;
        text->addText(Encode(kSjis, std::string(size_t(c.count), 'A')).c_str());
        // Blocks get their aligned place in the update pass, not when they are added.
        Update(*text);
        std::vector<int32_t> xs;
        for (const auto& block : text->getLines()[0]->blocks()) {
            xs.push_back(block->blockX());
            EXPECT_EQ(block->getLeft(), block->blockX());
        }
        EXPECT_EQ(xs, c.xs);
    }
}

TEST_F(TextLayoutTest, BlocksOfDifferentSizesShareTheBottomLine)
{
    renderer->addText("\x82\xA0");
    // Sizes are taken by each addText call, so the first character keeps 24.
    renderer->getProperty().size = 40;
    renderer->addText("\x82\xA0");
    Update(*renderer);
    const auto& line = *renderer->getLines()[0];
    EXPECT_EQ(line.lineHeight(), 48);
    // The 32-high block moves down by 48 - 32 = 16 so that both bottoms meet.
    EXPECT_EQ(line.blocks()[0]->blockY(), 16);
    EXPECT_EQ(line.blocks()[1]->blockY(), 0);
}

TEST_F(TextLayoutTest, RubySpreadsOverItsGroup)
{
    struct Case {
        const char* what;
        int32_t base, ruby, rubysize, kerning, rubykerning;
        int32_t width;
        std::vector<int32_t> bodyX, rubyX;
    };
    // The narrower row shares its slack among one gap more than it has characters. Two kana under
    // 72 pixels of ruby leave 24, three gaps of 8, so they sit at 8 and 8 + 24 + 8 = 40. In the
    // last case the rows measure 50 and 77 without their final kerning, which gives gaps of 9. The
    // block's own width still counts that kerning: 6 * 13 = 78.
    const Case cases[] = {
        {"long ruby: two kana under six, three equal gaps", 2, 6, 12, 0, 0, 72, {8, 40}, {0, 12, 24, 36, 48, 60}},
        {"short ruby spreads over the base", 3, 2, 8, 0, 0, 72, {0, 24, 48}, {18, 45}},
        {"equal widths sit side by side", 1, 2, 12, 0, 0, 24, {0}, {0, 12}},
        {"kerning after the last character is left out", 2, 6, 12, 2, 1, 78, {9, 44}, {0, 13, 26, 39, 52, 65}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        auto text = Make(kEncodingShiftJis);
        auto& p = text->getProperty();
        p.rubysize = static_cast<uint8_t>(c.rubysize);
        p.kerning = c.kerning;
        p.rubykerning = c.rubykerning;
        const std::string base = Encode(kSjis, std::string(size_t(c.base), 'A'));
        const std::string ruby = Encode(kSjis, std::string(size_t(c.ruby), 'A'));
        // The result counts both rows, so ruby characters use up indices too.
        ASSERT_EQ(text->addGroup(base.c_str(), ruby.c_str()), c.base + c.ruby);
        const auto& block = *text->getLines()[0]->blocks()[0];
        EXPECT_EQ(block.blockWidth(), c.width);
        std::vector<int32_t> bodyX, rubyX;
        for (const auto& ch : block.body())
            bodyX.push_back(ch->charX());
        for (const auto& ch : block.ruby())
            rubyX.push_back(ch->charX());
        EXPECT_EQ(bodyX, c.bodyX);
        EXPECT_EQ(rubyX, c.rubyX);
    }
}

// Kerning far past any picture (a font tag or a crafted save) lays out as the largest kerning
// the engine uses, without overflowing a row's sums; the property keeps what it was given.
TEST_F(TextLayoutTest, HugeKerningLaysOutAsTheLargestUsed)
{
    struct Case {
        int32_t kerning, rubykerning;  // asked for
        int32_t usedKerning, usedRubykerning;
    };
    // Three characters at 1 << 30 apiece would already pass the 32-bit range when summed. The
    // extreme values also cover a sign change, as the smallest integer has no positive
    // counterpart.
    const Case cases[] = {
        {1 << 30, 0, 1024, 0},
        {std::numeric_limits<int32_t>::max(), 0, 1024, 0},
        {-(1 << 30), 0, -1024, 0},
        {std::numeric_limits<int32_t>::min(), 0, -1024, 0},
        {0, 1 << 30, 0, 1024},
        {0, std::numeric_limits<int32_t>::min(), 0, -1024},
        {std::numeric_limits<int32_t>::max(), std::numeric_limits<int32_t>::min(), 1024, -1024},
    };
    // Returns the block's width, then the body offsets, then the ruby offsets, so that one
    // comparison covers the whole layout.
    auto layout = [this](int32_t kerning, int32_t rubykerning) {
        auto text = Make(kEncodingShiftJis);
        auto& p = text->getProperty();
        p.rubysize = 12;
        p.width = 8000;  // room for 1,024-pixel gaps
        p.kerning = kerning;
        p.rubykerning = rubykerning;
        const std::string base = Encode(kSjis, "AAA");
        text->addGroup(base.c_str(), base.c_str());
        // The limit applies while laying out. The stored property must stay as given.
        EXPECT_EQ(text->getProperty().kerning, kerning);
        // A refused group gives an empty list, and two empty lists would compare equal; the size
        // check further down rules that out for the widest case.
        if (text->getLines().empty() || text->getLines()[0]->blocks().empty())
            return std::vector<int32_t>{};
        const auto& block = *text->getLines()[0]->blocks()[0];
        std::vector<int32_t> xs{block.blockWidth()};
        for (const auto& ch : block.body())
            xs.push_back(ch->charX());
        for (const auto& ch : block.ruby())
            xs.push_back(ch->charX());
        return xs;
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(std::to_string(c.kerning) + " " + std::to_string(c.rubykerning));
        EXPECT_EQ(layout(c.kerning, c.rubykerning), layout(c.usedKerning, c.usedRubykerning));
    }
    // 24-pixel characters 1,024 pixels apart.
    const std::vector<int32_t> wide = layout(1 << 30, 0);
    ASSERT_EQ(wide.size(), 7u);
    // Each character advances 24 + 1024 = 1048. The width is three times that, with the kerning
    // after the last one included.
    EXPECT_EQ(std::vector<int32_t>(wide.begin(), wide.begin() + 4), (std::vector<int32_t>{3144, 0, 1048, 2096}));
}

TEST_F(TextLayoutTest, RubyRowsStackWithTheirSpaces)
{
    auto& p = renderer->getProperty();
    p.rubysize = 12;
    p.spacetop = 2;
    p.spacemiddle = 3;
    p.spacebottom = 4;
    renderer->addGroup("\x82\xA0", "\x82\xA0");
    const auto& block = *renderer->getLines()[0]->blocks()[0];
    // From the top: 2 of space, 12 of ruby, 3 of space, then the body at 17. Its 24 pixels and the
    // 4 below end at 45.
    EXPECT_EQ(block.blockHeight(), 45);
    EXPECT_EQ(block.body()[0]->charY(), 17);
    EXPECT_EQ(block.ruby()[0]->charY(), 2);
}

TEST_F(TextLayoutTest, RubyGroupsWrapWholeAndAreClassifiedOnlyWithOneCharacter)
{
    renderer->getProperty().width = 240;
    // Nine kana leave 24 pixels, enough for one more but not for a group 48 wide, which moves down
    // as a unit.
    renderer->addText(Encode(kSjis, std::string(9, 'A')).c_str());
    renderer->addGroup("\x82\xA0\x82\xA0", "\x82\xA0");
    const auto& lines = renderer->getLines();
    ASSERT_EQ(lines.size(), 2u);
    EXPECT_EQ(lines[0]->blocks().size(), 9u);
    ASSERT_EQ(lines[1]->blocks().size(), 1u);
    EXPECT_EQ(lines[1]->blocks()[0]->body().size(), 2u);

    renderer->addGroup("\x81\x42", "\x82\xA0");      // 。 alone
    renderer->addGroup("\x81\x41\x82\xA0", "\x82\xA0");  // 、あ
    // A base of one character takes that character's class; with two, the leading comma no longer
    // counts. `lines` refers to the live page, so it shows the blocks added since.
    EXPECT_EQ(lines[1]->blocks()[1]->prohibitClass(), 1);
    EXPECT_EQ(lines[1]->blocks()[2]->prohibitClass(), 0);
}

TEST_F(TextLayoutTest, ShadowAndOutlineMoveTheBodyDown)
{
    struct Case {
        uint32_t style;
        int32_t bodyY, height, advance;
    };
    // A shadow moves the body down by 1 and an outline by 2, and the two add up to 3. The height
    // grows by twice that amount and the advance by once.
    const Case cases[] = {
        {0, 8, 32, 24},
        {CTextRenderer::STYLE_SHADOW, 9, 34, 25},
        {CTextRenderer::STYLE_OUTLINE, 10, 36, 26},
        {CTextRenderer::STYLE_SHADOW | CTextRenderer::STYLE_OUTLINE, 11, 38, 27},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.style);
        auto text = Make(kEncodingShiftJis);
        text->getProperty().style = c.style;
        text->addText("\x82\xA0");
        const auto& block = *text->getLines()[0]->blocks()[0];
        EXPECT_EQ(block.body()[0]->charY(), c.bodyY);
        EXPECT_EQ(block.blockHeight(), c.height);
        EXPECT_EQ(block.body()[0]->advance(), c.advance);
    }
}

TEST_F(TextLayoutTest, CharactersShowTheirGlyphImage)
{
    renderer->getProperty().layermode = LAYERMODE_ADD;
    renderer->addText("\x82\xA0\x81\xA1");  // あ■: ■ has no glyph
    const auto& blocks = renderer->getLines()[0]->blocks();
    const auto& a = *blocks[0]->body()[0];
    ASSERT_TRUE(a.sprite());
    EXPECT_EQ(a.sprite()->getClip().getWidth(), 24);
    EXPECT_EQ(a.sprite()->getClip().getHeight(), 24);
    EXPECT_EQ(a.sprite()->getLayerMode(), LAYERMODE_ADD);
    // The anchor is the middle of the 24-pixel cell, the point the character turns and scales
    // about.
    EXPECT_EQ(a.getAnchorX(), 12);
    EXPECT_EQ(a.getAnchorY(), 12);
    const auto& missing = *blocks[1]->body()[0];
    // The character and its block still exist, without a sprite and with no width, so indices and
    // block counts stay in step with the text.
    EXPECT_FALSE(missing.sprite());
    EXPECT_EQ(missing.advance(), 0);
    EXPECT_EQ(blocks[1]->blockWidth(), 0);
}

TEST_F(TextLayoutTest, LayoutWaitsForTheNextPass)
{
    auto& p = renderer->getProperty();
    p.left = 10;
    p.top = 20;
    renderer->addText("\x82\xA0");
    // Adding text breaks lines at once but only marks positions as outdated, so the line still
    // stands at 0 here.
    EXPECT_FALSE(renderer->isLayoutValid());
    EXPECT_EQ(renderer->getLines()[0]->getTop(), 0);
    Update(*renderer);
    EXPECT_TRUE(renderer->isLayoutValid());
    EXPECT_EQ(renderer->getLines()[0]->getLeft(), 10);
    EXPECT_EQ(renderer->getLines()[0]->getTop(), 20);
    p.top = 50;  // read at the next refresh, which only a change brings
    Update(*renderer);
    EXPECT_EQ(renderer->getLines()[0]->getTop(), 20);
    // Any new text marks the layout outdated, and the pass that follows picks up the top set
    // earlier.
    renderer->addText("\x82\xA0");
    Update(*renderer);
    EXPECT_EQ(renderer->getLines()[0]->getTop(), 50);
}

TEST_F(TextLayoutTest, VerticalLinesRunDownAndStackLeftwards)
{
    auto& p = renderer->getProperty();
    p.vertical = true;
    p.left = 600;
    p.top = 20;
    renderer->addText("\x82\xA0\x82\xA0");
    renderer->newLine();
    renderer->addText("\x82\xA0");
    Update(*renderer);
    const auto& lines = renderer->getLines();
    struct Expect {
        size_t line, block;
        float x, y;
    };
    // The body row starts 8 pixels into a line (below the ruby row), which turned is 8 left.
    const Expect expected[] = {{0, 0, 592, 20}, {0, 1, 592, 44}, {1, 0, 560, 20}};
    // World positions are compared because the quarter turn is in the matrices. The second kana
    // lies 24 further down, and the second line one line height to the left: 592 - 32 = 560.
    for (const Expect& e : expected) {
        float x = 0, y = 0;
        WorldOrigin(*lines[e.line]->blocks()[e.block]->body()[0], x, y);
        EXPECT_NEAR(x, e.x, 1e-3) << e.line << "/" << e.block;
        EXPECT_NEAR(y, e.y, 1e-3) << e.line << "/" << e.block;
    }
}

TEST_F(TextLayoutTest, BlocksScaleAboutTheCentreOfTheText)
{
    struct Case {
        int32_t align;
        int32_t anchorX;
    };
    // Four kana are 96 wide, so their centre lies at 48 from the left edge, at 240 - 48 = 192 when
    // right-aligned, and in the middle of the box for the other two.
    const Case cases[] = {{CTextRenderer::ALIGN_LEFT, 48}, {CTextRenderer::ALIGN_RIGHT, 192},
                          {CTextRenderer::ALIGN_CENTER, 120}, {CTextRenderer::ALIGN_EQUALIZE, 120}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.align);
        auto text = Make(kEncodingShiftJis);
        auto& p = text->getProperty();
        p.width = 240;
        p.left = 100;
        p.top = 50;
        p.align = c.align;
        // Scales are fixed point with 65536 as 1, so this doubles the width.
        p.entirexscale = 2 * 65536;
        text->addText(Encode(kSjis, "AAAA").c_str());
        Update(*text);
        // The pass writes the anchor back into the properties, which is why it can be read here
        // after Update.
        EXPECT_EQ(p.entireanchorx, c.anchorX);
        EXPECT_EQ(p.entireanchory, 16);
        // Every block doubles its distance from the pivot (left + anchor x).
        const float pivot = float(p.left + c.anchorX);
        for (const auto& block : text->getLines()[0]->blocks()) {
            float x = 0, y = 0;
            WorldOrigin(*block->body()[0], x, y);
            // Left-aligned, the pivot is 148 and the first block stands at 100, so it lands at 148
            // + 2 * (100 - 148) = 52. The height is not scaled: y stays at 50 plus the 8 of the
            // ruby row.
            EXPECT_NEAR(x, pivot + 2.0f * (float(p.left + block->blockX()) - pivot), 1e-3);
            EXPECT_NEAR(y, 58.0f, 1e-3);
        }
    }
}

TEST_F(TextLayoutTest, TheIndicatorFollowsTheEndOfTheText)
{
    auto indicator = std::make_shared<CLayer>();
    auto image = std::make_shared<CSurface>();
    ASSERT_FALSE(image->create(10, 10, ISurface::PIXEL_ARGB32));
    indicator->setSurface(image);

    struct Case {
        const char* what;
        int32_t count;
        bool hung;
        bool onLine;
        size_t block;
        int32_t left, top;
    };
    // Positions are relative to the object that holds the indicator. After three kana it sits on
    // block 2, one character width in. Behind ten kana its 10 pixels pass the edge at 240. With
    // hanging it may stay there; without, it goes onto block 0, one line height down.
    const Case cases[] = {
        {"on an empty line", 0, true, true, 0, 0, 0},
        {"after the last block", 3, false, false, 2, 24, 0},
        {"below the line's start when it does not fit", 10, false, false, 0, 0, 32},
        {"after a full line when hanging is allowed", 10, true, false, 9, 24, 0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        auto text = Make(kEncodingShiftJis);
        text->getProperty().width = 240;
        text->getProperty().hung = c.hung;
        text->addText(Encode(kSjis, std::string(size_t(c.count), 'A')).c_str());
        // The same layer serves each case in turn, so each round has to end with it detached.
        text->setGlyph(indicator);
        const auto& line = *text->getLines()[0];
        if (c.onLine) {
            EXPECT_EQ(line.glyph(), indicator);
        } else {
            EXPECT_FALSE(line.glyph());
            EXPECT_EQ(line.blocks()[c.block]->glyph(), indicator);
        }
        EXPECT_EQ(indicator->getLeft(), c.left);
        EXPECT_EQ(indicator->getTop(), c.top);

        // Null has to clear both places, the line's own and the one on a block.
        text->setGlyph(nullptr);
        EXPECT_FALSE(line.glyph());
        for (const auto& block : line.blocks())
            EXPECT_FALSE(block->glyph());
    }
}

// A back end that draws into a memory surface.
class CTargetRenderer final : public IGraphicRenderer {
public:
    explicit CTargetRenderer(std::shared_ptr<ISurface> target) : m_target(std::move(target)) {}
    bool Init(const RenderWindow&) override { return false; }
    void RenderStart() override {}
    void RenderEnd() override {}
    void Clear() override {}
    int32_t getWidth() const override { return m_target->getWidth(); }
    int32_t getHeight() const override { return m_target->getHeight(); }
    std::shared_ptr<ISurface> getRenderTarget() const override { return m_target; }
    // Does nothing, so the surface given to the constructor stays the target that the test reads
    // from.
    void setRenderTarget(std::shared_ptr<ISurface>) override {}
    void takeScreenshot(ISurface&) override {}

private:
    std::shared_ptr<ISurface> m_target;
};

TEST_F(TextLayoutTest, DrawsThroughTheBackEndsLayers)
{
    auto target = std::make_shared<CSurface>();
    ASSERT_FALSE(target->create(100, 60, ISurface::PIXEL_ARGB32));
    // Cleared to 0 under a lock, so a pixel that is not 0 later must come from the text.
    target->lock();
    target->clear();
    target->unlock();
    auto backEnd = std::make_shared<CTargetRenderer>(target);
    // Shares the fixture's glyph renderer and registry but takes its sprites from the software
    // layers, which draw into the back end's target.
    auto text = std::make_shared<CTextRenderer>(
        tweens, renderer->getGlyphRenderer(), MakeLayerSpriteFactory(std::make_shared<CSoftwareLayerFactory>(backEnd)));
    text->getProperty().left = 10;
    text->getProperty().top = 20;
    text->addText("\x82\xA0");  // a solid 24 x 24 cell, its body row 8 pixels down
    // The update pass has to come first, as drawing uses the positions it computes.
    text->update(CMatrix2D(), 255.0f);
    text->draw(CMatrix2D(), 255.0f);
    target->lock();
    // A pixel's bytes lie as blue, green, red, alpha, so offset 1 is green.
    auto pixel = [&](int32_t x, int32_t y) { return target->getRow(y)[4 * x + 1]; };  // green of white text
    // The cell starts at x 10 and y 20 + 8 = 28 and is 24 wide and high, so its last pixel is (33,
    // 51). The points checked for 0 lie one pixel outside each edge.
    EXPECT_GT(pixel(10, 28), 250);  // the cell's corners, within blend rounding
    EXPECT_GT(pixel(33, 51), 250);
    EXPECT_EQ(pixel(9, 28), 0);
    EXPECT_EQ(pixel(34, 28), 0);
    EXPECT_EQ(pixel(10, 27), 0);
    EXPECT_EQ(pixel(10, 52), 0);
    target->unlock();
}

}  // namespace
}  // namespace velmora
