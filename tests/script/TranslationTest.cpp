// Reading .po files, the catalog's lookups, and the lines of text a translation replaces.
#include "BASE/Encoding.h"
#include "CONFIG/CIni.h"
#include "SCRIPT/CKelParser.h"
#include "SCRIPT/CTranslation.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace velmora {
namespace {

// Follows text from a translation file to a line of a game's script. ParsePo turns .po text into
// entries, CTranslation keeps the usable ones and finds them by place and words, and the text-line
// functions take such words out of parsed blocks. ScriptSource must write a line the way an
// entry's msgid holds it, and CTextLocator must count the way the ids count, or lookups would
// miss. Parse supplies the blocks, in the encoding a test names.
TEST(Po, EntriesAreReadAsGettextToolsWriteThem)
{
    // The six entries written here come back as five: the header, whose msgid is empty, is left
    // out. The next msgid also starts with an empty string but goes on in the lines after it, so
    // it must not pass for a header. Of the plural forms only msgstr[0] is kept, and the \r before
    // a line end stays out of the translation.
    const std::vector<PoEntry> entries = ParsePo(
        "# header\n"
        "msgid \"\"\n"
        "msgstr \"\"\n"
        "\"Content-Type: text/plain; charset=UTF-8\\n\"\n"
        "\n"
        "#: a.iet:3\n"
        "msgctxt \"a.iet:start:0\"\n"
        "msgid \"\"\n"
        "\"long \"\n"
        "\"line\"\n"
        "msgstr \"quote \\\" slash \\\\ tab \\t end\"\r\n"
        "\n"
        "#, fuzzy, c-format\n"
        "msgid \"guess\"\n"
        "msgstr \"guessed\"\n"
        "\n"
        "#~ msgctxt \"a.iet:gone:0\"\n"
        "#~ msgid \"old\"\n"
        "#~ msgstr \"alt\"\n"
        "\n"
        "msgid \"one\"\n"
        "msgid_plural \"many\"\n"
        "msgstr[0] \"un\"\n"
        "msgstr[1] \"plusieurs\"\n"
        "msgid \"no blank line before\"\n"
        "msgstr \"\"\n");
    struct Expected {
        const char* context;
        const char* source;
        const char* translation;
        bool fuzzy;
        bool obsolete;
    } expected[] = {
        {"a.iet:start:0", "long line", "quote \" slash \\ tab \t end", false, false},
        {"", "guess", "guessed", true, false},
        {"a.iet:gone:0", "old", "alt", false, true},
        {"", "one", "un", false, false},
        {"", "no blank line before", "", false, false},
    };
    ASSERT_EQ(entries.size(), std::size(expected));
    for (size_t i = 0; i < entries.size(); ++i) {
        SCOPED_TRACE(i);
        EXPECT_EQ(entries[i].context, expected[i].context);
        EXPECT_EQ(entries[i].source, expected[i].source);
        EXPECT_EQ(entries[i].translation, expected[i].translation);
        EXPECT_EQ(entries[i].fuzzy, expected[i].fuzzy);
        EXPECT_EQ(entries[i].obsolete, expected[i].obsolete);
    }
}

TEST(Po, QuotedStringsReadBackAsTheyWere)
{
    for (const char* text : {"plain", "a \"quoted\" \\ word", "two\nlines\n", "tab\there", "[ruby text=\"a b\"]x"}) {
        SCOPED_TRACE(text);
        // PoQuote supplies the surrounding quotes itself; a quote or newline inside the text must
        // not end the msgid early.
        const std::vector<PoEntry> entries = ParsePo("msgid " + PoQuote(text) + "\nmsgstr " + PoQuote(text) + "\n");
        ASSERT_EQ(entries.size(), 1u);
        EXPECT_EQ(entries[0].source, text);
        EXPECT_EQ(entries[0].translation, text);
    }
}

TEST(Translation, OnlyUsableEntriesAreShownAndTheIdPicksAmongEqualWords)
{
    CTranslation translation;
    translation.Load("msgctxt \"a:x:0\"\nmsgid \"はい\"\nmsgstr \"Yes\"\n\n"
                     "msgctxt \"a:y:0\"\nmsgid \"はい\"\nmsgstr \"Right\"\n\n"
                     "#, fuzzy\nmsgctxt \"a:x:1\"\nmsgid \"いいえ\"\nmsgstr \"No\"\n\n"
                     "msgctxt \"a:x:2\"\nmsgid \"まだ\"\nmsgstr \"\"\n\n"
                     "#~ msgid \"古い\"\n#~ msgstr \"Old\"\n",
                     kEncodingUtf8);
    // Five entries go in; the fuzzy one, the one with an empty msgstr and the obsolete one are
    // left out.
    EXPECT_EQ(translation.size(), 2u);
    struct Case {
        const char* id;
        const char* source;
        const char* shown;  // null: the source shows
    } cases[] = {
        {"a:x:0", "はい", "Yes"},
        {"a:y:0", "はい", "Right"},
        {"", "はい", "Yes"},        // no id: the first entry of those words
        {"a:z:9", "はい", "Yes"},   // a line moved elsewhere keeps its words' translation
        {"a:x:0", "はいはい", nullptr},  // edited words never show the old line's translation
        {"a:x:1", "いいえ", nullptr},  // fuzzy
        {"a:x:2", "まだ", nullptr},    // not translated yet
        {"", "古い", nullptr},         // obsolete
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(std::string(c.id) + " " + c.source);
        // The words must always match; the id only decides between entries that share them. So
        // a:y:0 gives Right, while a:z:9, which no entry has, falls back to Yes.
        const std::string_view* shown = translation.Find(c.id, c.source);
        EXPECT_EQ(shown ? std::string(*shown) : "<source>", c.shown ? c.shown : "<source>");
    }
}

TEST(Translation, AShiftJisGameGetsItsStringsInShiftJis)
{
    CTranslation translation;
    // The .po text is UTF-8; the encoding passed is the one its ids, words and translations are
    // converted to. In CP932 the second byte of 表 is 0x5C, a backslash, so an escape read after
    // the conversion would damage both the id and the words.
    translation.Load("msgctxt \"表.iet:表:0\"\nmsgid \"表示\"\nmsgstr \"ひょうじ\"\n", kEncodingShiftJis);
    const std::string sjis = ConvertEncoding("表示", "UTF-8", "CP932");
    const std::string_view* shown =
        translation.Find(ConvertEncoding("表.iet:表:0", "UTF-8", "CP932"), sjis);
    ASSERT_NE(shown, nullptr);
    EXPECT_EQ(*shown, ConvertEncoding("ひょうじ", "UTF-8", "CP932"));
}

CScriptFile Parse(const std::string& script, EncodingKind encoding)
{
    CKelParser parser{std::shared_ptr<const CIni>()};
    parser.SetEncodingKind(encoding);
    parser.SetLineTags(false);
    parser.Parse(script.c_str());
    return parser.TakeFile();
}

// Each line of text a script holds, as its entry writes it, with the ordinals its blocks count.
TEST(TextLines, ALineRunsThroughInlineTagsAndLeavesItsEdgeFontChangesOut)
{
    // What comes back is rewritten, not copied: in the case with a\[x\] the closing bracket
    // returns without its backslash.
    struct Case {
        const char* script;
        std::vector<std::string> lines;
    } cases[] = {
        {"[ruby text=あさ]朝[/ruby]です。@次。[l]", {"[ruby text=あさ]朝[/ruby]です。", "次。"}},
        {"[font size=30]大きい[/font]@", {"大きい"}},
        {"「[font color=ff0000]赤[/font]」[p]", {"「[font color=ff0000]赤[/font]」"}},
        {"名前は[print data=$f.name]。", {"名前は[print data=$f.name]。"}},
        {"[link label=a]はい[/link][font size=3][/font]", {"はい"}},
        {"a[b] c", {"a", "c"}},  // b is no inline tag
        {"[font size=2]\\ x[/font]", {"\\ x"}},  // a blank after a tag stays escaped
        {"a\\[x\\] \\@ y", {"a\\[x] \\@ y"}},
        {"[font size=2]\\\\[x", {"\\\\[x"}},  // an escape at the start of a line takes two
        {"[ruby text=\"a b\"]x[/ruby]", {"[ruby text=\"a b\"]x[/ruby]"}},
        {"[font][/font]", {}},  // no text: no line
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.script);
        const CScriptFile blocks = Parse(c.script, kEncodingUtf8);
        std::vector<std::string> lines;
        uint32_t counted = 0;
        for (size_t i = 0; i < blocks.size(); ++i) {
            // Summed over all blocks, the count must equal the number of lines, or the ordinals in
            // the ids would drift away from the lines.
            counted += ReadableCount(blocks, i);
            // TextLineEnd gives i itself where no line starts, otherwise the index past the line's
            // last block. The loop still steps block by block, so the blocks inside a line must
            // answer that none starts there: of [ruby], 朝, [/ruby] and です。 only the first gives an
            // end.
            const size_t end = TextLineEnd(blocks, i);
            if (end != i)
                lines.push_back(ScriptSource(blocks, i, end, kEncodingUtf8));
        }
        EXPECT_EQ(lines, c.lines);
        EXPECT_EQ(counted, lines.size());
    }
}

TEST(TextLines, AShiftJisLineKeepsCharactersWhoseTrailByteIsABackslashOrBracket)
{
    // ソ is 0x83 0x5C and ー 0x81 0x5B: neither trail byte may be escaped.
    const std::string text = ConvertEncoding("ソー[", "UTF-8", "CP932");
    const CScriptFile blocks = Parse(ConvertEncoding("ソー\\[", "UTF-8", "CP932"), kEncodingShiftJis);
    ASSERT_EQ(blocks.size(), 1u);
    ASSERT_EQ(blocks.Text(0), text);
    // Only the real [ gets a backslash. Taken byte by byte, the 0x5B in ー would get one too and
    // the 0x5C in ソ would be doubled.
    const std::string source = ScriptSource(blocks, 0, 1, kEncodingShiftJis);
    EXPECT_EQ(source, ConvertEncoding("ソー\\[", "UTF-8", "CP932"));
    // Parsed again, the entry gives the same text.
    EXPECT_EQ(Parse(source, kEncodingShiftJis).Text(0), text);
}

TEST(TextLines, APlaceCountsTextsBelowTheNearestLabelFromAnyBlockLocatedBefore)
{
    // Below *a, 一 has ordinal 0, the dialog's title 1 and its message 2, so 二 has 3. [l] and
    // [wait] carry no text and take no number.
    const CScriptFile blocks =
        Parse("前[l]\n*a\n一[l]\n[dialog title=題 message=本文][wait]\n二[l]\n*b\n三[l]", kEncodingUtf8);
    std::vector<std::pair<std::string, uint32_t>> expected;
    for (size_t i = 0; i < blocks.size(); ++i) {
        if (blocks.Type(i) == CScriptBlock::kText && blocks.Text(i) == "二")
            expected.push_back({"a", 3});  // 一, the title and the message come first
    }
    ASSERT_EQ(expected.size(), 1u);
    // Located cold, and located after the blocks before it (the interpreter's usual order).
    for (bool warm : {false, true}) {
        SCOPED_TRACE(warm);
        // A new locator for each pass, so nothing located in one helps the other.
        CTextLocator locator;
        TextPlace place;
        for (size_t i = warm ? 0 : blocks.size() - 1; i < blocks.size(); ++i) {
            const TextPlace at = locator.Locate("f.iet", blocks, static_cast<uint32_t>(i));
            if (blocks.Type(i) == CScriptBlock::kText && blocks.Text(i) == "二")
                place = at;
            if (blocks.Type(i) == CScriptBlock::kText && blocks.Text(i) == "三") {
                // *b starts the count again from 0.
                EXPECT_EQ(at.label, "b");
                EXPECT_EQ(at.ordinal, 0u);
            }
            if (blocks.Type(i) == CScriptBlock::kText && blocks.Text(i) == "前") {
                EXPECT_EQ(at.label, "");
                EXPECT_EQ(at.ordinal, 0u);
            }
        }
        if (warm) {
            EXPECT_EQ(place.label, "a");
            EXPECT_EQ(place.ordinal, 3u);
        }
    }
}

TEST(MarkedAttributes, TagIniNamesThemUnderTheKeyTextOfTheMacrosSection)
{
    CIni rules;
    // Commas, blanks and tabs all part the names, so card gives three. bg has no text key and the
    // one in empty names nothing, so neither gets an entry.
    rules.Parse("[say]\n0=who\ntext=who\n[card]\ntext= title, body\tnote \n[bg]\n0=file\n[empty]\ntext=\n");
    const MarkedAttributes marked = ReadMarkedAttributes(&rules);
    const MarkedAttributes expected = {{"say", {"who"}}, {"card", {"title", "body", "note"}}};
    EXPECT_EQ(marked, expected);
    EXPECT_TRUE(ReadMarkedAttributes(nullptr).empty());
    EXPECT_EQ(AttributeTextId("say", "who"), "say:who");
}

}  // namespace
}  // namespace velmora
