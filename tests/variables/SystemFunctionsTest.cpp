// The pure functions of `var system=...`: one table per family.
#include "VARIABLES/SystemFunctions.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <cstdio>
#include <limits>
#include <optional>
#include <string>
#include <vector>

namespace velmora {
namespace {

using namespace varfn;

TEST(SystemFunctions, StringTable)
{
    struct Case {
        std::string source;
        int32_t position, length;
        std::optional<std::string> expected;
    };
    const int32_t kMax = std::numeric_limits<int32_t>::max();
    const Case cases[] = {
        {"abcdef", 2, 3, "cde"},
        {"abcdef", 2, 5, std::nullopt},       // runs past the end
        {"abcdef", 0, 6, "abcdef"},
        {"abcdef", 6, 0, ""},
        {"abcdef", 7, 0, std::nullopt},
        {"abcdef", -1, 2, std::nullopt},      // negative position
        {"abcdef", 1, -1, std::nullopt},      // negative length
        {"abcdef", kMax, kMax, std::nullopt}, // the sum would wrap in 32 bits
        {"", 0, 0, ""},
    };
    for (const Case& c : cases)
        EXPECT_EQ(Substr(c.source, c.position, c.length), c.expected) << c.source << " " << c.position << " " << c.length;

    EXPECT_EQ(Find("abc", "x"), -1);
    EXPECT_EQ(Find("abcabc", "ca"), 2);
    EXPECT_EQ(Find("abc", ""), 0);
}

TEST(SystemFunctions, ArrayTable)
{
    struct Case {
        std::string source, delimiter, escape;
        EncodingKind kind;
        std::vector<std::string> items;
    };
    const Case cases[] = {
        {"a,b\\,c,d", ",", "\\", kEncodingShiftJis, {"a", "b,c", "d"}},
        {"a,,b,", ",", "\\", kEncodingShiftJis, {"a", "", "b", ""}},
        {"", ",", "\\", kEncodingShiftJis, {""}},
        {"a::b::c", "::", "\\", kEncodingShiftJis, {"a", "b", "c"}},
        {"a\\", ",", "\\", kEncodingShiftJis, {"a"}},  // a trailing escape is dropped
        {"a,b", ",", "", kEncodingShiftJis, {"a", "b"}},
        {"a,b", "", "\\", kEncodingShiftJis, {"a,b"}},
        // "表" is 0x95 0x5C in Shift_JIS: its trail byte is no escape.
        {"\x95\x5C,x", ",", "\\", kEncodingShiftJis, {"\x95\x5C", "x"}},
        // "ソ" is 0x83 0x5C; an escaped delimiter inside Shift_JIS text.
        {"\x83\x5C\\,\x83\x5C", ",", "\\", kEncodingShiftJis, {"\x83\x5C,\x83\x5C"}},
        // UTF-8 text is not cut by Shift_JIS lead-byte rules: "é" (C3 A9) then a comma.
        {"\xE3\x81\x82,\xC3\xA9,z", ",", "\\", kEncodingUtf8, {"\xE3\x81\x82", "\xC3\xA9", "z"}},
        // Under Shift_JIS rules 0x82 would swallow the comma.
        {"\x82,a", ",", "\\", kEncodingUtf8, {"\x82", "a"}},
    };
    for (const Case& c : cases)
        EXPECT_EQ(Explode(c.source, c.delimiter, c.escape, c.kind), c.items) << c.source;

    EXPECT_EQ(Implode({"a", "b,c", "d"}, ";"), "a;b,c;d");
    EXPECT_EQ(Implode({}, ","), "");
    EXPECT_EQ(Implode({"x"}, ","), "x");
}

TEST(SystemFunctions, EncodingTable)
{
    struct Case {
        TextCode from, to;
        std::string source, expected;
    };
    const std::string utf8A = "\xE3\x81\x82";  // あ
    const Case cases[] = {
        {TextCode::kSjis, TextCode::kUtf8, "a\x82\xA0", "a" + utf8A},
        {TextCode::kUtf8, TextCode::kSjis, utf8A, "\x82\xA0"},
        {TextCode::kUtf8, TextCode::kEuc, utf8A, "\xA4\xA2"},
        {TextCode::kEuc, TextCode::kUtf8, "\xA4\xA2", utf8A},
        {TextCode::kUtf8, TextCode::kJis, "x" + utf8A, "x\x1B$B$\"\x1B(B"},
        {TextCode::kJis, TextCode::kSjis, "\x1B$B$\"\x1B(B", "\x82\xA0"},
        // Windows' mapping: 0x8160 is the full-width tilde U+FF5E.
        {TextCode::kSjis, TextCode::kUtf8, "\x81\x60", "\xEF\xBD\x9E"},
        // ① is a vendor character: CP932 0x8740, EUC-JP-MS 0xADA1.
        {TextCode::kUtf8, TextCode::kSjis, "\xE2\x91\xA0", "\x87\x40"},
        {TextCode::kUtf8, TextCode::kEuc, "\xE2\x91\xA0", "\xAD\xA1"},
        {TextCode::kSjis, TextCode::kEuc, "\x87\x40", "\xAD\xA1"},
        // Not in the target: one "?" per character.
        {TextCode::kUtf8, TextCode::kSjis, "a\xF0\x9F\x98\x80" "b", "a?b"},
        {TextCode::kUtf8, TextCode::kJis, "\xF0\x9F\x98\x80", "?"},
        // Not readable: one "?" per broken byte, the rest goes on.
        {TextCode::kUtf8, TextCode::kSjis, "a\xFF" "b", "a?b"},
        {TextCode::kUtf8, TextCode::kSjis, "a\xE3\x81", "a?"},  // cut off at the end
        {TextCode::kSjis, TextCode::kUtf8, "", ""},
    };
    for (const Case& c : cases)
        EXPECT_EQ(Convert(c.source, c.from, c.to), c.expected) << c.source;

    EXPECT_EQ(TextCodeFromName("sjis"), TextCode::kSjis);
    EXPECT_EQ(TextCodeFromName("utf8"), TextCode::kUtf8);
    EXPECT_EQ(TextCodeFromName("SJIS"), TextCode::kNone);
    EXPECT_EQ(TextCodeFromName(""), TextCode::kNone);
}

TEST(SystemFunctions, EncodingOfLargeTextGrowsTheBuffer)
{
    std::string sjis;
    for (int i = 0; i < 5000; ++i)
        sjis += "\x82\xA0";  // two bytes become three
    std::string utf8 = Convert(sjis, TextCode::kSjis, TextCode::kUtf8);
    EXPECT_EQ(utf8.size(), 15000u);
    EXPECT_EQ(Convert(utf8, TextCode::kUtf8, TextCode::kSjis), sjis);
}

TEST(SystemFunctions, UrlTable)
{
    struct Case {
        std::string source, expected;
    };
    const Case decode[] = {
        {"a+b%21", "a b!"},
        {"%41%6a", "Aj"},
        {"%zz", std::string(1, '\0')},  // an invalid pair gives the byte 0
        {"abc%", "abc%"},               // a trailing "%" stops safely
        {"abc%4", "abc%4"},
        {"%", "%"},
        {"plain", "plain"},
    };
    for (const Case& c : decode)
        EXPECT_EQ(UrlDecode(c.source), c.expected) << c.source;
}

// RFC 2202's HMAC-SHA1 vectors (the digests in base64), and RFC 4648's base64 vectors.
TEST(SystemFunctions, DigestTable)
{
    struct Case {
        std::string message, key, expected;
    };
    const Case hmac[] = {
        {"Hi There", std::string(20, '\x0b'), "thcxhlUFcmTii8C2+zeMjvFGvgA="},
        {"what do ya want for nothing?", "Jefe", "7/zfauXrL6LSdBbV8YTfnCWafHk="},
        {std::string(50, '\xdd'), std::string(20, '\xaa'), "El1zQrmsEc2Ro5r0iqF7T2PxddM="},
        {"Test Using Larger Than Block-Size Key - Hash Key First", std::string(80, '\xaa'),
         "qkrl4VJy0A6VcFY3zoo7Ve1AIRI="},
    };
    for (const Case& c : hmac)
        EXPECT_EQ(HmacSha1Base64(c.message, c.key), c.expected) << c.message;

    const Case base64[] = {
        {"", "", ""}, {"f", "", "Zg=="}, {"fo", "", "Zm8="}, {"foo", "", "Zm9v"},
        {"foobar", "", "Zm9vYmFy"}, {std::string("\0\xff", 2), "", "AP8="},
    };
    for (const Case& c : base64)
        EXPECT_EQ(Base64Encode(c.message), c.expected) << c.message;
}

TEST(SystemFunctions, DateTable)
{
    DateFields date;
    date.year = 2009;
    date.month = 3;
    date.day = 7;
    date.hour = 4;
    date.minute = 5;
    date.second = 6;
    struct Case {
        std::string format, expected;
    };
    const Case cases[] = {
        {"yyyy/MM/dd hh:mm:ss", "2009/03/07 04:05:06"},
        {"yy-MM-dd", "09-03-07"},
        {"dd.MM.yyyy", "07.03.2009"},
        {"no fields", "no fields"},
        {"", ""},
    };
    for (const Case& c : cases)
        EXPECT_EQ(FormatDate(c.format, date), c.expected) << c.format;

    // A fixed clock: 2001-09-09 01:46:40 UTC, read as local time in UTC.
    setenv("TZ", "UTC", 1);
    tzset();
    DateFields fixed = LocalDate(1000000000);
    EXPECT_EQ(fixed.year, 2001);
    EXPECT_EQ(fixed.month, 9);
    EXPECT_EQ(fixed.day, 9);
    EXPECT_EQ(fixed.hour, 1);
    EXPECT_EQ(fixed.minute, 46);
    EXPECT_EQ(fixed.second, 40);
}

TEST(SystemFunctions, FileTable)
{
    struct Case {
        uint32_t crc;
        bool zerox, caps;
        std::string expected;
    };
    const Case cases[] = {
        {0x352441c2, false, false, "352441c2"},
        {0x352441c2, true, true, "0x352441C2"},
        {0x0000abcd, false, false, "abcd"},  // no leading zeros
        {0, true, false, "0x0"},
    };
    for (const Case& c : cases)
        EXPECT_EQ(FormatCrc(c.crc, c.zerox, c.caps), c.expected);
    EXPECT_EQ(Crc32(0, "abc", 3), 0x352441c2u);
    EXPECT_EQ(Crc32(Crc32(0, "1234", 4), "56789", 5), 0xcbf43926u);  // chunks continue

    std::string path = testing::TempDir() + "velmora_filetime.txt";
    std::FILE* file = std::fopen(path.c_str(), "wb");
    ASSERT_NE(file, nullptr);
    std::fclose(file);
    std::optional<std::time_t> time = FileWriteTime(path);
    ASSERT_TRUE(time.has_value());
    EXPECT_LE(*time, std::time(nullptr));
    std::remove(path.c_str());
    EXPECT_FALSE(FileWriteTime(path).has_value());
}

}  // namespace
}  // namespace velmora
