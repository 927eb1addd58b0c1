// Glyph codes of characters in each encoding and their Unicode characters.
#include "TEXT/GlyphCodes.h"

#include "BASE/Encoding.h"

#include <gtest/gtest.h>

#include <string>

namespace velmora {
namespace {

TEST(GlyphCodes, CharactersGiveSixteenBitCodes)
{
    struct Case {
        EncodingKind kind;
        std::string bytes;
        uint16_t code;
    };
    const Case cases[] = {
        {kEncodingShiftJis, "A", 0x41},
        {kEncodingShiftJis, "\x82\xA0", 0x82A0},  // あ
        {kEncodingShiftJis, "\xB1", 0xB1},        // half-width ｱ
        {kEncodingShiftJis, "\x82", 0x82},        // a lead byte cut off keeps its value
        {kEncodingEucJp, "\xA4\xA2", 0xA4A2},
        {kEncodingEucJp, "\x8E\xB1", 0x8EB1},
        {kEncodingUtf8, "A", 0x41},
        {kEncodingUtf8, "\xC3\xA9", 0xE9},          // é
        {kEncodingUtf8, "\xE3\x81\x82", 0x3042},    // あ
        {kEncodingUtf8, "\xF0\x9F\x98\x80", 0xF600},  // U+1F600 cut to 16 bits
        {kEncodingUtf8, "\xE3\x81", 0xC1},          // cut short: what is there
        {static_cast<EncodingKind>(3), "A", 0},
    };
    for (const Case& c : cases)
        EXPECT_EQ(GlyphCode(c.bytes.data(), c.bytes.size(), c.kind), c.code) << c.kind << " " << std::hex << c.code;
}

TEST(GlyphCodes, CodesMapToUnicodeThroughEachEncoding)
{
    struct Case {
        EncodingKind kind;
        uint16_t code;
        char32_t character;
    };
    const Case cases[] = {
        {kEncodingShiftJis, 0x41, U'A'},
        {kEncodingShiftJis, 0x5C, U'\\'},
        {kEncodingShiftJis, 0x82A0, U'あ'},
        {kEncodingShiftJis, 0x8140, U'　'},
        {kEncodingShiftJis, 0x889F, U'亜'},
        {kEncodingShiftJis, 0x815F, U'＼'},      // CP932, not JIS X 0208's backslash
        {kEncodingShiftJis, 0x8160, U'～'},      // CP932's wave dash
        {kEncodingShiftJis, 0x8754, U'Ⅰ'},      // an NEC special character strict Shift_JIS lacks
        {kEncodingShiftJis, 0xB1, U'ｱ'},
        {kEncodingShiftJis, 0x80, 0},
        {kEncodingShiftJis, 0x82FF, 0},
        {kEncodingEucJp, 0xA4A2, U'あ'},
        {kEncodingEucJp, 0xA1A1, U'　'},
        {kEncodingEucJp, 0xB0A1, U'亜'},
        {kEncodingEucJp, 0x8EB1, U'ｱ'},
        {kEncodingEucJp, 0x82A0, 0},
        {kEncodingUtf8, 0x3042, U'あ'},
        {kEncodingUtf8, 0xD800, 0},
        {static_cast<EncodingKind>(5), 0x41, 0},
    };
    for (const Case& c : cases)
        EXPECT_EQ(GlyphCodeToUnicode(c.code, c.kind), c.character) << c.kind << " " << std::hex << c.code;
}

TEST(GlyphCodes, FaceNamesInUtf8)
{
    EXPECT_EQ(FaceNameToUtf8("\x82\x6C\x82\x72\x20\x96\xBE\x92\xA9", kEncodingShiftJis), "ＭＳ 明朝");
    EXPECT_EQ(FaceNameToUtf8("\xA3\xCD\xA3\xD3 \xCC\xC0\xC4\xAB", kEncodingEucJp), "ＭＳ 明朝");
    EXPECT_EQ(FaceNameToUtf8("ＭＳ 明朝", kEncodingUtf8), "ＭＳ 明朝");
    EXPECT_EQ(FaceNameToUtf8("A\x80" "B", kEncodingShiftJis), "AB") << "unmapped bytes are left out";
}

}  // namespace
}  // namespace velmora
