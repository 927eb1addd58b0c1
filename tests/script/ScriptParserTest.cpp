// The tokeniser and parser on scenario texts: blocks with their types, lines and attributes.
#include "script/ParserTestSupport.h"

#include <gtest/gtest.h>

namespace velmora {
namespace {

using namespace test;

// Shift_JIS: あ い, the ideographic full stop, and two characters whose trail bytes are '['
// and '\' (ー 0x815B, ソ 0x835C).
const std::string A = "\x82\xa0";
const std::string I = "\x82\xa2";
// Read a byte at a time, this character would open a tag at its second byte.
const std::string kLongBar = "\x81\x5b";
// Here the second byte would pass for an escape and swallow the character after it.
const std::string kSo = "\x83\x5c";
// UTF-8 あ.
const std::string U = "\xe3\x81\x82";

// Expected when a line tag has parameters and the parser was given no rules. Messages are compared
// whole, so one changed character in the parser's wording fails the case.
const std::string kNoTagRules =
    "[ERROR] スクリプト内にラインタグを見つけましたが、タグ設定ファイルが見つからないため、無視されます。";
// Expected when there are rules but they cannot name every parameter: no section for the tag, a
// missing number, or too many parameters. The two literals join with nothing between them.
const std::string kNoLineTagRule =
    "[ERROR] スクリプト内にラインタグを見つけましたが、タグ設定ファイルに該当のタグの設定が見つからないか、"
    "不足しているため、無視されます。";

std::string Missing(const std::string& tag, const std::string& attribute)
{
    return "[ERROR] タグ " + tag + " の必須パラメータ " + attribute + " が見つかりません。このタグは無視されます。";
}

// One script and the blocks it must give. The kind is the number of an EncodingKind, cast when the
// case runs: 0 for Shift_JIS, 1 for EUC-JP and 2 for UTF-8.
struct Case {
    const char* name;
    std::string script;
    int kind;
    std::vector<CScriptBlock> expected;
};

// A mismatch prints the case's name and the loop goes on to the next. Without rules, line tags
// that carry parameters end as kNoTagRules errors.
void RunCases(const std::vector<Case>& cases, std::shared_ptr<const CIni> rules = nullptr)
{
    for (const Case& c : cases)
        EXPECT_EQ(ParseScript(c.script, static_cast<EncodingKind>(c.kind), rules), c.expected) << c.name;
}

TEST(ScriptParser, ElementsOfShiftJisScripts)
{
    RunCases({
        {"an ASCII line is one line tag up to a blank", "Hello[l]\n", 0, {Tag(1, "Hello[l]")}},
        {"a line beginning with a two-byte character is text", A + "[l]\n", 0,
         {Text(1, A), Tag(1, "l")}},
        {"text after a tag is not a line tag", "[r]abc def\n", 0, {Tag(1, "r"), Text(1, "abc def")}},
        {"valueless attribute then a value", "[t a b=1]", 0, {Tag(1, "t", {{"a", ""}, {"b", "1"}})}},
        {"blanks around the equals sign", "[t a = 1]", 0, {Tag(1, "t", {{"a", "1"}})}},
        {"quoted value holds blanks and a bracket", "[t a=\"x ]y\"]", 0, {Tag(1, "t", {{"a", "x ]y"}})}},
        {"empty quoted value", "[t a=\"\"]", 0, {Tag(1, "t", {{"a", ""}})}},
        {"escaped quote inside quotes", "[t a=\"x\\\"y\"]", 0, {Tag(1, "t", {{"a", "x\"y"}})}},
        {"a repeated name replaces the value", "[t a=1 a=2]", 0, {Tag(1, "t", {{"a", "2"}})}},
        {"the last of a name wins, valueless or not", "[t b a=1 c a b=\"x y\" a=3 c]", 0,
         {Tag(1, "t", {{"a", "3"}, {"b", "x y"}, {"c", ""}})}},
        {"a bare value runs to a blank or bracket", "[t a= b=1]", 0, {Tag(1, "t", {{"a", "b=1"}})}},
        {"escaped bracket in a tag name", "[a\\]b]", 0, {Tag(1, "a]b")}},
        {"two-byte characters in names and values", "[" + A + " " + I + "=" + kLongBar + "]", 0,
         {Tag(1, A, {{I, kLongBar}})}},
        {"trail bytes '[' and '\\' stay inside their characters", kLongBar + kSo + "\n", 0,
         {Text(1, kLongBar + kSo)}},
        {"escaped bracket in a text run", A + "\\[x\n", 0, {Text(1, A + "[x")}},
        {"a backslash at line start forces text", "\\*abc\n", 0, {Text(1, "*abc")}},
        {"a backslash at line start escapes nothing", "\\[r]" + A, 0, {Tag(1, "r"), Text(1, A)}},
        {"click wait inside text", A + "@" + I + "\n", 0, {Text(1, A), Tag(1, "@"), Text(1, I)}},
        {"click wait at line start", "@\n", 0, {Tag(1, "@")}},
        {"comments start only where an element may begin", A + ";x//y\n;c\n//d\n[r]", 0,
         {Text(1, A + ";x//y"), Tag(4, "r")}},
        {"block comment counts its lines", "/* a\nb */[r]", 0, {Tag(2, "r")}},
        {"label keeps trailing spaces", "*start  \n", 0, {Label(1, "start  ")}},
        {"empty label", "*\n[r]", 0, {Tag(2, "r")}},
        {"label at the end of the text", "[r]\n*end", 0, {Tag(1, "r"), Label(2, "end")}},
        {"whatever ends a line carries that line's number", "*a\n" + A + "\ncm\n*b\n[r]", 0,
         {Label(1, "a"), Text(2, A), Tag(3, "cm"), Label(4, "b"), Tag(5, "r")}},
        {"quoted value over two lines", "[t a=\"x\ny\"]", 0, {Tag(2, "t", {{"a", "x\ny"}})}},
        {"a tag carries the line of its closing bracket", "[t\na=1\n]", 0, {Tag(3, "t", {{"a", "1"}})}},
        {"blank lines count", "\n \n\t\n[r]", 0, {Tag(4, "r")}},
        {"carriage returns are dropped", A + "\r\n[r]\r\n" + I + "\r\n", 0,
         {Text(1, A), Tag(2, "r"), Text(3, I)}},
        {"text without a final line feed", A, 0, {Text(1, A)}},
        {"a NUL byte ends the script", std::string("[r]\0[s]", 7), 0, {Tag(1, "r")}},
        {"a lone lead byte at the end", "[r]\x82", 0, {Tag(1, "r"), Text(1, "\x82")}},
        {"lead byte 0x81 takes '[' as its trail byte", "[r]\x81[s]", 0, {Tag(1, "r"), Text(1, "\x81[s]")}},
        {"a line tag without parameters is a tag", "cm\n", 0, {Tag(1, "cm")}},
        {"line-tag parameters need tag.ini", "bg black\n", 0, {Error(1, kNoTagRules)}},
    });
}

TEST(ScriptParser, RawBlocks)
{
    // Everything up to an exact "[/lua]" becomes the attribute "script", and the tag carries the
    // line where the block closes. The search goes by characters, not bytes: in the last case 0x81
    // takes the '[' as its trail byte, so no closing tag is found and the block vanishes without
    // an error.
    RunCases({
        {"a lua block keeps near-misses of its closing tag", "[lua]a[/b]c[/lu]\n[/lua]", 0,
         {Tag(2, "lua", {{"script", "a[/b]c[/lu]\n"}})}},
        {"attributes are kept and carriage returns dropped", "[lua x=1]f()\r\n[/lua]" + A, 0,
         {Tag(2, "lua", {{"x", "1"}, {"script", "f()\n"}}), Text(2, A)}},
        {"the closing tag allows no blanks", "[lua]x[/lua ][ /lua][/lua]", 0,
         {Tag(1, "lua", {{"script", "x[/lua ][ /lua]"}})}},
        {"an unterminated block is dropped silently", "[r][lua]x\n", 0, {Tag(1, "r")}},
        {"a trail byte '[' does not close the block", "[lua]\x81[/lua]", 0, {}},
    });
}

TEST(ScriptParser, MalformedTagsBecomeErrorsAndParsingGoesOn)
{
    RunCases({
        {"an equals sign without a value", "[t a=]" + A, 0, {Error(1, kBadTag), Text(1, A)}},
        {"a value without a name skips the tag", "[t =1 b=2]" + A, 0, {Error(1, kBadTag), Text(1, A)}},
        {"the skipped rest of a tag counts lines", "[t =1\n\n]" + A, 0, {Error(1, kBadTag), Text(3, A)}},
        {"empty brackets", "[]", 0, {Error(1, kBadTag)}},
        {"blank brackets", "[ \n]", 0, {Error(2, kBadTag)}},
        {"'[' inside a tag starts a new tag", "[t a=1 [u]", 0, {Error(1, kBadTag), Tag(1, "u")}},
        {"'[' right after the name", "[t[u]", 0, {Error(1, kBadTag), Tag(1, "u")}},
        {"unterminated name", "[t", 0, {Error(1, kBadTag)}},
        {"unterminated attribute name", "[t a", 0, {Error(1, kBadTag)}},
        {"unterminated after a name", "[t a ", 0, {Error(1, kBadTag)}},
        {"unterminated after the equals sign", "[t a=", 0, {Error(1, kBadTag)}},
        {"unterminated bare value", "[t a=1", 0, {Error(1, kBadTag)}},
        {"unterminated quoted value", "[t a=\"x\n", 0, {Error(2, kBadTag)}},
        {"lone opening bracket", "[", 0, {Error(1, kBadTag)}},
        {"unterminated block comment", "[r]/* x", 0, {Tag(1, "r")}},
    });
}

// The parser drops a tag that lacks an attribute its row requires, naming the first missing one
// in the row's order; "move" requires two, "peek" one, "plain" none.
TEST(ScriptParser, RequiredAttributesComeFromTheTagsRows)
{
    CTagTable tags;
    auto nothing = [](CMainScript&, const CScriptBlock&, bool) { return false; };
    // The required attributes stand on both sides of an optional one. "[move speed=2]" lacks "to"
    // and "from" and the error names "to"; "[move to=1]" gets as far as "from".
    tags.Register("move", nothing, {"", {{"to", nullptr, kRequired}, {"speed"}, {"from", nullptr, kRequired}}, "T"});
    tags.Register("peek", nothing, {"", {{"at", nullptr, kRequired}}, "T"});
    tags.Register("plain", nothing, {"", {{"x"}}, "T"});
    // The table has no rows for &linetag and &autoinsert, so what those directives require does
    // not come from the rows registered above.
    const Case cases[] = {
        {"missing attribute drops the tag", "[peek]", 0, {Error(1, Missing("peek", "at"))}},
        {"the first missing one in row order is named", "[move speed=2]", 0, {Error(1, Missing("move", "to"))}},
        {"the second when the first is there", "[move to=1]", 0, {Error(1, Missing("move", "from"))}},
        {"a valueless attribute counts as present", "[peek at]", 0, {Tag(1, "peek", {{"at", ""}})}},
        {"all present", "[move from=0 to=1]", 0, {Tag(1, "move", {{"from", "0"}, {"to", "1"}})}},
        {"a tag that requires nothing", "[plain]", 0, {Tag(1, "plain")}},
        {"a name without a row is a macro call", "[unknown]", 0, {Tag(1, "unknown")}},
        {"directives are checked too", "[&linetag]", 0, {Error(1, Missing("&linetag", "allow"))}},
        {"and their second one", "[&autoinsert command=x]", 0, {Error(1, Missing("&autoinsert", "target"))}},
    };
    // RunCases passes no tag table, hence a loop of its own here.
    for (const Case& c : cases)
        EXPECT_EQ(ParseScript(c.script, kEncodingShiftJis, nullptr, &tags), c.expected) << c.name;
    EXPECT_EQ(ParseScript("[peek]"), std::vector<CScriptBlock>{Tag(1, "peek")}) << "without a table";
}

TEST(ScriptParser, OtherEncodings)
{
    // The encoding decides how many bytes belong to a character, and so whether a '[' is seen. The
    // bytes "\x81[s]" are plain text in Shift_JIS, but in UTF-8 0x81 stands alone and [s] is a
    // tag. In EUC-JP 0x8e takes the bracket with it.
    RunCases({
        {"UTF-8 text and tag", U + "[l]\n", 2, {Text(1, U), Tag(1, "l")}},
        {"UTF-8 line tag", "Hello[l]\n", 2, {Tag(1, "Hello[l]")}},
        {"UTF-8 value", "[t a=" + U + "]", 2, {Tag(1, "t", {{"a", U}})}},
        {"UTF-8 truncated character at the end", "[r]\xe3\x81", 2, {Tag(1, "r"), Text(1, "\xe3\x81")}},
        {"UTF-8 continuation byte is a character of its own", "[r]\x81[s]", 2,
         {Tag(1, "r"), Text(1, "\x81"), Tag(1, "s")}},
        {"EUC-JP text and tag", "\xa4\xa2[l]\n", 1, {Text(1, "\xa4\xa2"), Tag(1, "l")}},
        {"EUC-JP single-shift byte takes its trail", "[r]\x8e[s]", 1, {Tag(1, "r"), Text(1, "\x8e[s]")}},
    });
}

TEST(ScriptParser, LineTagsThroughTagRules)
{
    // A section is a tag and its numbers are parameter positions, counted from 0, so "bg
    // black,500" becomes file = black and time = 500. The section gap has no 1, which leaves the
    // second of three parameters without a name.
    auto rules = MakeRules("[p]\n0=a\n1=b\n2=c\n[bg]\n0=file\n1=time\n[gap]\n0=a\n2=c\n");
    RunCases(
        {
            {"a,,b gives an empty middle parameter", "p a,,b\n", 0,
             {Tag(1, "p", {{"a", "a"}, {"b", ""}, {"c", "b"}})}},
            {"a trailing comma gives an empty last parameter", "p a,\n", 0,
             {Tag(1, "p", {{"a", "a"}, {"b", ""}})}},
            {"at the end of the text an empty last parameter is dropped", "p a,", 0,
             {Tag(1, "p", {{"a", "a"}})}},
            {"blanks before a parameter are skipped, after it kept", "p  a , b\n", 0,
             {Tag(1, "p", {{"a", "a "}, {"b", "b"}})}},
            {"escapes in parameters", "p a\\,b\n", 0, {Tag(1, "p", {{"a", "a,b"}})}},
            {"parameters map to attributes", "bg black,500\n", 0,
             {Tag(1, "bg", {{"file", "black"}, {"time", "500"}})}},
            {"more parameters than names", "bg a,b,c\n", 0, {Error(1, kNoLineTagRule)}},
            {"a gap in the names", "gap a,b,c\n", 0, {Error(1, kNoLineTagRule)}},
            {"no section", "zz a\n", 0, {Error(1, kNoLineTagRule)}},
            {"line tags go through the required-attribute check", "trans x\n", 0,
             {Error(1, kNoLineTagRule)}},
        },
        rules);
}

}  // namespace
}  // namespace velmora
