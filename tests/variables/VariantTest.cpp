// Script values: lazy conversions between string and integer, and the numeric test.
#include "VARIABLES/CVariant.h"

#include <gtest/gtest.h>

#include <climits>

namespace velmora {
namespace {

// Checks how one script value reads both as a 32-bit integer and as a string. Values are set in
// one form and read in the other; the kind that IsString reports follows the last set, not the
// last read.
TEST(Variant, NewValueIsIntegerZero)
{
    CVariant value;
    EXPECT_FALSE(value.IsString());
    EXPECT_EQ(value.ToInt(), 0);
    EXPECT_EQ(value.ToString(), "0");
}

TEST(Variant, StringReadAsIntegerFollowsUnsignedConversion)
{
    // Digits wrap through 32 unsigned bits: 2147483648 becomes INT_MIN and 4294967295 becomes -1.
    // Anything larger stays at all ones, so 4294967296 also gives -1, not 0.
    struct Case {
        const char* text;
        int32_t value;
    } cases[] = {
        {"0x10", 16}, {"0XfF", 255}, {"12abc", 12}, {"-1", -1}, {"-5", -5}, {"abc", 0}, {"", 0},
        {"  +7", 7}, {"\t\n12", 12}, {"0xFFFFFFFF", -1}, {"4294967295", -1},
        {"2147483648", INT_MIN}, {"-2147483648", INT_MIN}, {"4294967296", -1},
        {"-4294967296", -1},  // overflow gives all ones whatever the sign
        {"99999999999999999999999", -1}, {"0x", 0}, {"0x-5", 0},
        {" 0x10", 0},  // the prefix counts only at the very start
        {"-", 0}, {"--1", 0},
    };
    for (const Case& c : cases) {
        CVariant value(std::string_view(c.text));
        // ToInt runs first, so the two checks after it prove that reading a number changes neither
        // kind nor text.
        EXPECT_EQ(value.ToInt(), c.value) << '"' << c.text << '"';
        EXPECT_TRUE(value.IsString());
        EXPECT_EQ(value.ToString(), c.text);
    }
}

TEST(Variant, IntegerReadAsString)
{
    for (int32_t n : {5, -7, 0, INT_MAX, INT_MIN}) {
        CVariant value(n);
        EXPECT_EQ(value.ToString(), std::to_string(n));
        EXPECT_FALSE(value.IsString());
    }
}

TEST(Variant, NumericStrings)
{
    // Strings without digits, such as "-" and "0x", pass, while " 1" and "+1" fail although ToInt
    // skips leading blanks and a plus sign.
    struct Case {
        const char* text;
        bool numeric;
    } cases[] = {
        {"", true}, {"-", true}, {"0x", true}, {"12", true}, {"-12", true}, {"0xAf09", true},
        {"0X1", true}, {"0x1g", false}, {"1-", false}, {" 1", false}, {"+1", false},
        {"--1", false}, {"-0x1", false}, {"1.5", false}, {"abc", false},
    };
    for (const Case& c : cases)
        EXPECT_EQ(CVariant(std::string_view(c.text)).IsNumeric(), c.numeric) << '"' << c.text << '"';
    EXPECT_TRUE(CVariant(-3).IsNumeric());
}

TEST(Variant, SettingInvalidatesTheCachedForm)
{
    CVariant value(std::string_view("12"));
    // Reading between the sets matters: it gives the value a converted form that the next set must
    // drop.
    EXPECT_EQ(value.ToInt(), 12);
    value.SetString("13");
    EXPECT_EQ(value.ToInt(), 13);
    value.SetInt(4);
    EXPECT_FALSE(value.IsString());
    EXPECT_EQ(value.ToString(), "4");
    value.SetInt(-9);
    EXPECT_EQ(value.ToString(), "-9");
    value.SetString("x");
    EXPECT_EQ(value.ToInt(), 0);
    EXPECT_EQ(value.ToString(), "x");
}

}  // namespace
}  // namespace velmora
