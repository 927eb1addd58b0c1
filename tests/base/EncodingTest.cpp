// The multi-byte character rule for the three encodings.
#include "BASE/Encoding.h"

#include <gtest/gtest.h>

namespace velmora {
namespace {

TEST(Encoding, TrailBytesFollowTheRuleOfEachEncoding)
{
    // The Shift_JIS rows stand on both sides of each range edge, such as 0x80 and 0x81 or 0xDF and
    // 0xE0. For UTF-8 the count is the number of leading one bits less one, and never below zero:
    // 0xE3 is 11100011, so 2, and 0xFF has eight, so 7. The last row passes a kind outside the
    // enumeration, which has no trail bytes.
    struct Case {
        unsigned char byte;
        EncodingKind kind;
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
        // The cast to int prints the byte as a hexadecimal number instead of a raw character.
        EXPECT_EQ(TrailByteCount(c.byte, c.kind), c.trail) << std::hex << int(c.byte) << " kind " << c.kind;
        EXPECT_EQ(IsMultiByteLead(c.byte, c.kind), c.trail > 0);
    }
}

TEST(Encoding, CharacterLengthStopsAtTheEndOfTheText)
{
    const char text[] = "a\x82";
    EXPECT_EQ(CharacterLength(text, 0, 2, kEncodingShiftJis), 1u);
    EXPECT_EQ(CharacterLength(text, 1, 2, kEncodingShiftJis), 1u);  // lone lead byte at the end
    // 0xF0 asks for three trail bytes, four in all, but the text ends after two, so the length is
    // cut to 2.
    EXPECT_EQ(CharacterLength("\xF0\x9F", 0, 2, kEncodingUtf8), 2u);
}

TEST(Encoding, CharsetNamesSelectTheKind)
{
    EXPECT_EQ(EncodingKindFromCharset("Shift_JIS"), kEncodingShiftJis);
    EXPECT_EQ(EncodingKindFromCharset("UTF-8"), kEncodingUtf8);
    EXPECT_EQ(EncodingKindFromCharset("utf-8"), kEncodingUtf8);
    // Without its hyphen the name is not recognised. Such names, EUC-JP and the empty one
    // included, fall back to Shift_JIS.
    EXPECT_EQ(EncodingKindFromCharset("utf8"), kEncodingShiftJis);
    EXPECT_EQ(EncodingKindFromCharset("EUC-JP"), kEncodingShiftJis);
    EXPECT_EQ(EncodingKindFromCharset(""), kEncodingShiftJis);
}

}  // namespace
}  // namespace velmora
