// The multi-byte character rule for the three encodings.
#include "BASE/Encoding.h"

#include <gtest/gtest.h>

namespace velmora {
namespace {

// Checks byte-level text handling for Shift_JIS, EUC-JP and UTF-8 through tables of bytes and
// expected results. The number of trail bytes a lead byte announces is the base rule. Character
// length, cutting and control-character replacement are then tried on text where that number runs
// past the end, past a limit or into an escape byte. The tests share no state and can run in any
// order.
TEST(Encoding, TrailBytesFollowTheRuleOfEachEncoding)
{
    struct Case {
        unsigned char byte;
        EncodingKind kind;
        // Zero covers both a complete one-byte character and a byte that cannot lead, such as 0x80
        // in UTF-8. An unknown kind also gives 0, even for 0x81.
        int trail;
    } cases[] = {
        {0x41, kEncodingShiftJis, 0}, {0x80, kEncodingShiftJis, 0}, {0x81, kEncodingShiftJis, 1},
        {0x9F, kEncodingShiftJis, 1}, {0xA0, kEncodingShiftJis, 0}, {0xB1, kEncodingShiftJis, 0},
        {0xDF, kEncodingShiftJis, 0}, {0xE0, kEncodingShiftJis, 1}, {0xFC, kEncodingShiftJis, 1},
        {0xFD, kEncodingShiftJis, 0},
        {0x8E, kEncodingEucJp, 1}, {0x8F, kEncodingEucJp, 0}, {0xA0, kEncodingEucJp, 0},
        {0xA1, kEncodingEucJp, 1}, {0xF4, kEncodingEucJp, 1}, {0xF5, kEncodingEucJp, 0},
        {0x7F, kEncodingUtf8, 0}, {0x80, kEncodingUtf8, 0}, {0xC3, kEncodingUtf8, 1},
        {0xE3, kEncodingUtf8, 2}, {0xF0, kEncodingUtf8, 3}, {0xFF, kEncodingUtf8, 7},
        {0x81, static_cast<EncodingKind>(7), 0},
    };
    for (const Case& c : cases) {
        // Without the cast to int the stream would print the byte as a raw character.
        EXPECT_EQ(TrailByteCount(c.byte, c.kind), c.trail) << std::hex << int(c.byte) << " kind " << c.kind;
        EXPECT_EQ(IsMultiByteLead(c.byte, c.kind), c.trail > 0);
    }
}

TEST(Encoding, CharacterLengthStopsAtTheEndOfTheText)
{
    // The array also holds a terminator, so the calls pass 2 as the end; with 3, the lone lead
    // byte could take the terminator as its trail.
    const char text[] = "a\x82";
    EXPECT_EQ(CharacterLength(text, 0, 2, kEncodingShiftJis), 1u);
    EXPECT_EQ(CharacterLength(text, 1, 2, kEncodingShiftJis), 1u);  // lone lead byte at the end
    // 0xF0 announces three trail bytes, four in all, but two bytes remain, so the length is 2.
    EXPECT_EQ(CharacterLength("\xF0\x9F", 0, 2, kEncodingUtf8), 2u);
}

TEST(Encoding, CharsetNamesSelectTheKind)
{
    EXPECT_EQ(EncodingKindFromCharset("Shift_JIS"), kEncodingShiftJis);
    EXPECT_EQ(EncodingKindFromCharset("UTF-8"), kEncodingUtf8);
    EXPECT_EQ(EncodingKindFromCharset("utf-8"), kEncodingUtf8);
    // The hyphen is required: this spelling falls back to Shift_JIS, as does EUC-JP below.
    EXPECT_EQ(EncodingKindFromCharset("utf8"), kEncodingShiftJis);
    EXPECT_EQ(EncodingKindFromCharset("EUC-JP"), kEncodingShiftJis);
    EXPECT_EQ(EncodingKindFromCharset(""), kEncodingShiftJis);
}

TEST(Encoding, CutTextEndsOnAWholeCharacter)
{
    struct Case {
        std::string text;
        // A limit in bytes, not characters: "ab" and a three-byte character need 5, so 4 leaves
        // "ab".
        size_t max;
        EncodingKind kind;
        std::string cut;
    } cases[] = {
        {"abcdef", 4, kEncodingUtf8, "abcd"},
        {"abc", 4, kEncodingUtf8, "abc"},
        {"ab\xE3\x81\x82", 4, kEncodingUtf8, "ab"},            // あ would be split
        {"ab\xE3\x81\x82", 5, kEncodingUtf8, "ab\xE3\x81\x82"},
        {"abc\x82\xA0", 4, kEncodingShiftJis, "abc"},            // a two-byte character
        {"abc\xB1\xB2", 4, kEncodingShiftJis, "abc\xB1"},        // half-width katakana: one byte each
        {"", 0, kEncodingUtf8, ""},
    };
    for (const Case& c : cases)
        EXPECT_EQ(CutText(c.text, c.max, c.kind), c.cut) << c.text << " " << c.max;
}

TEST(Encoding, ControlCharactersNeverReachATerminal)
{
    struct Case {
        std::string text;
        EncodingKind kind;
        // One question mark stands for each control character, not each byte: C2 9B in UTF-8
        // becomes a single one.
        std::string clean;
    } cases[] = {
        {"\x1B[31mred\x1B[0m", kEncodingUtf8, "?[31mred?[0m"},
        {"ok\r\nfake.iet(1): forged", kEncodingUtf8, "ok??fake.iet(1): forged"},
        {std::string("a\0b\x7F\x08" "c", 6), kEncodingUtf8, "a?b??c"},
        {"tab\tstays", kEncodingUtf8, "tab\tstays"},
        {"\xC2\x9B" "31m \xC2\x85 \xC2\xA0", kEncodingUtf8, "?31m ? \xC2\xA0"},  // CSI, NEL; no-break space stays
        {"\xE3\x81\x82\x1B", kEncodingUtf8, "\xE3\x81\x82?"},
        {"\xC3\x1B[2J", kEncodingUtf8, "\xC3?[2J"},            // a broken character carries no escape
        {"\x82\xA0\x82\x1B[2J", kEncodingShiftJis, "\x82\xA0\x82?[2J"},
        {"\xC2\x9B", kEncodingShiftJis, "\xC2\x9B"},          // not U+009B in Shift_JIS
    };
    for (const Case& c : cases)
        EXPECT_EQ(ReplaceControlCharacters(c.text, c.kind), c.clean);
}

}  // namespace
}  // namespace velmora
