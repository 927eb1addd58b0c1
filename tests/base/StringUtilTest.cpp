// C-style conversions and the multi-byte-aware replace.
#include "BASE/StringUtil.h"

#include <gtest/gtest.h>

namespace velmora {
namespace {

TEST(StringUtil, StrToIntFollowsAtoi)
{
    // Leading blanks and a sign are accepted and reading stops at the first character that is no
    // digit, so 3.9 gives 3. Numbers beyond 32 bits are clamped to the nearest limit instead of
    // wrapping.
    struct Case {
        const char* text;
        int32_t value;
    } cases[] = {
        {"", 0}, {"12", 12}, {"  -7x", -7}, {"+5", 5}, {"abc", 0}, {"1280 ", 1280},
        {"\t42", 42}, {"3.9", 3}, {"99999999999", INT32_MAX}, {"-99999999999", INT32_MIN},
    };
    for (const Case& c : cases)
        EXPECT_EQ(StrToInt(c.text), c.value) << c.text;
}

TEST(StringUtil, StrToHexFollowsStrtoul)
{
    EXPECT_EQ(StrToHex("ff"), 0xFFu);
    EXPECT_EQ(StrToHex("0xFFFFFF"), 0xFFFFFFu);
    EXPECT_EQ(StrToHex("zz"), 0u);
}

TEST(StringUtil, ReplaceAllSkipsTrailBytes)
{
    EXPECT_EQ(ReplaceAll("a/b/c", "/", "\\"), "a\\b\\c");
    // 0x95 0x5C is one Shift_JIS character: its trail byte is not a backslash.
    EXPECT_EQ(ReplaceAll("\x95\x5C\\x", "\\", "/"), "\x95\x5C/x");
    // Replaced text is not searched again: three letters become six. Rescanning would find a new
    // match in each replacement and never end.
    EXPECT_EQ(ReplaceAll("aaa", "a", "aa"), "aaaaaa");
    // An empty search text matches nothing, so the input comes back unchanged.
    EXPECT_EQ(ReplaceAll("abc", "", "x"), "abc");
}

TEST(StringUtil, TrimAndCase)
{
    EXPECT_EQ(Trim(" \r\n\tx y \t"), "x y");
    EXPECT_EQ(Trim("   "), "");
    EXPECT_TRUE(EqualsIgnoreCase("Utf-8", "uTF-8"));
    // A text is not equal to a longer one that starts with it.
    EXPECT_FALSE(EqualsIgnoreCase("a", "ab"));
    EXPECT_EQ(Format("%s(%d): %s", "a.iet", 3, "x"), "a.iet(3): x");
}

TEST(StringUtil, UrlEncodeKeepsOnlyUnreservedBytes)
{
    // The fields are std::string so that the row with a leading NUL keeps its three bytes; a plain
    // C string would end before the first.
    struct Case {
        std::string in, out;
    } cases[] = {
        {"a b", "a%20b"},
        {"AZaz09-._~", "AZaz09-._~"},
        {"a&b=c+d/e?f%", "a%26b%3Dc%2Bd%2Fe%3Ff%25"},
        {std::string("\x00\r\n", 3), "%00%0D%0A"},
        {"\x82\xa0\xff", "%82%A0%FF"},  // multi-byte text goes byte by byte
        {"", ""},
    };
    for (const Case& c : cases)
        EXPECT_EQ(UrlEncode(c.in), c.out) << c.in;
}

}  // namespace
}  // namespace velmora
