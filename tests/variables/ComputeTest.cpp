// The expression evaluator: operators, precedence, conversions, literals, names, bad input.
#include "VARIABLES/CKelVariables.h"

#include "BASE/Encoding.h"

#include <gtest/gtest.h>

#include <climits>
#include <string>
#include <string_view>
#include <vector>

namespace velmora {
namespace {

// Runs expressions through a freshly seeded CKelVariables store and compares the text of each
// result with the expected text. Most tests list Case rows that CHECK_CASES passes to Check, which
// calls the fixture's Evaluate; a null result marks an expression that must yield no value. Rows
// within a test share one store, so a name created by one row exists for the next, while each test
// starts with a new fixture. Tests that need more than the text, such as the cursor, the form of
// the value or the failure reason, call the store directly.
constexpr const char* kFails = nullptr;

struct Case {
    const char* expression;
    const char* result;  // kFails: the evaluation has no value
};

class Compute : public ::testing::Test {
protected:
    // The names i and a3b belong together: a(i)b reads i as 3 and so names a3b. f.min is needed
    // because no literal can give INT_MIN: -2147483648 saturates to 2147483647 before it is
    // negated.
    void SetUp() override
    {
        store.SetInt("f.five", 5);
        store.SetString("f.s5", "5");
        store.SetString("f.str", "abc");
        store.SetInt("f.min", INT_MIN);
        store.SetInt("i", 3);
        store.SetString("a3b", "spliced");
    }

    // The value's text, or kFails' stand-in "<fails>".
    std::string Evaluate(const std::string& expression)
    {
        const char* cursor = expression.data();
        const CVariant* value = store.Evaluate(cursor, cursor + expression.size());
        // The text is copied before FreeTemporaries, because value may point at a temporary which
        // that call releases.
        std::string text = value ? value->ToString() : "<fails>";
        store.FreeTemporaries();
        return text;
    }

    void Check(const Case* begin, const Case* end)
    {
        // Only text is compared, so a row cannot tell the integer 5 from the string "5".
        // ResultsOfOperatorsAreIntegersOrJoinedStrings checks the form.
        for (const Case* c = begin; c != end; ++c)
            EXPECT_EQ(Evaluate(c->expression), c->result ? c->result : "<fails>") << c->expression;
    }

    CKelVariables store;
};

// Takes the array itself, since std::begin and std::end need its size; a pointer to the rows would
// not compile.
#define CHECK_CASES(cases) Check(std::begin(cases), std::end(cases))

TEST_F(Compute, ArithmeticAndPrecedence)
{
    // Division truncates toward zero and the remainder takes the sign of the left side: -7/2 is
    // -3, and -7%3 is -7 - (-2*3) = -1. Equal operators group from the left, so 10-2-3 is 8-3 = 5,
    // not 10-(-1) = 11.
    const Case cases[] = {
        {"1+2*3", "7"}, {"(1+2)*3", "9"}, {"7/2", "3"}, {"-7/2", "-3"}, {"-7%3", "-1"},
        {"7%-3", "1"}, {"2*3*4", "24"}, {"10-2-3", "5"}, {"100/10/5", "2"}, {"8-2*3", "2"},
        {"1+2<4", "1"},      // + before <
        {"1<2==1", "1"},     // < before ==
        {"2==2&&0", "0"},    // == before &&
        {"1||0&&0", "1"},    // && before ||
        {"0&&1||1", "1"},
        {"f.five*2+1", "11"}, {"f.five%3", "2"},
    };
    CHECK_CASES(cases);
}

TEST_F(Compute, ComparisonsAndLogic)
{
    // Compared as bytes, '10' would sort before '9', so that row fails if > ever treats strings as
    // text. Logic yields 0 or 1 rather than an operand: 0||2 is 1.
    const Case cases[] = {
        {"1<2", "1"}, {"2<1", "0"}, {"2>1", "1"}, {"1>2", "0"}, {"2<=2", "1"}, {"3<=2", "0"},
        {"2>=2", "1"}, {"1>=2", "0"}, {"-1<0", "1"}, {"'10'>'9'", "1"},  // always as integers
        {"1<2&&2<3", "1"}, {"0||0", "0"}, {"0||2", "1"}, {"2&&3", "1"}, {"2&&0", "0"},
        {"'abc'&&1", "0"}, {"'0x1'||0", "1"},
    };
    CHECK_CASES(cases);
}

TEST_F(Compute, EqualityComparesStringsAsBytes)
{
    // One string operand is enough to compare both sides as text. The literal 0x10 is already the
    // integer 16 and equals 16, while '0x10' keeps its four characters and differs from "16".
    const Case cases[] = {
        {"5==5", "1"}, {"5!=6", "1"}, {"5!=5", "0"},
        {"'05'==5", "0"},     // one side is a string: "05" against "5"
        {"f.s5==5", "1"},     // the string 5 against the integer 5
        {"f.five=='5'", "1"}, {"'a'!='a'", "0"}, {"'abc'=='abc'", "1"}, {"'abc'=='ABC'", "0"},
        {"0x10==16", "1"}, {"'0x10'==16", "0"}, {"f.str==f.str", "1"}, {"''==''", "1"},
    };
    CHECK_CASES(cases);
}

TEST_F(Compute, PlusAddsNumericStringsAndJoinsOthers)
{
    // Plus adds only if both sides count as numeric. A lone '-' does, with value 0, but ' 1' does
    // not because of its leading space, so ' 1'+1 joins to " 11". The other operators convert
    // regardless: 'abc'-1 is 0-1.
    const Case cases[] = {
        {"'ab'+'cd'", "abcd"}, {"'1'+'2'", "3"}, {"'a'+1", "a1"}, {"1+'a'", "1a"},
        {"''+''", "0"},       // the empty string counts as numeric
        {"'-'+1", "1"}, {"'0x10'+1", "17"}, {"' 1'+1", " 11"}, {"f.s5+f.five", "10"},
        {"f.str+f.five", "abc5"}, {"'5'-'2'", "3"}, {"'abc'-1", "-1"}, {"'ab'*2", "0"},
        {"'2147483647'+1", "-2147483648"},
    };
    CHECK_CASES(cases);
}

TEST_F(Compute, ResultsOfOperatorsAreIntegersOrJoinedStrings)
{
    const char* text = "'a'+1";
    const char* cursor = text;
    // The end is text + 5 because 'a'+1 is five characters long, quotes included.
    const CVariant* joined = store.Evaluate(cursor, text + 5);
    ASSERT_NE(joined, nullptr);
    EXPECT_TRUE(joined->IsString());
    store.FreeTemporaries();
    for (std::string expression : {"'1'+'2'", "'a'=='a'", "2*3", "1&&1"}) {
        cursor = expression.data();
        const CVariant* value = store.Evaluate(cursor, cursor + expression.size());
        ASSERT_NE(value, nullptr) << expression;
        EXPECT_FALSE(value->IsString()) << expression;
    }
}

TEST_F(Compute, WrapAroundAndDivisionFaults)
{
    // Results wrap to 32 bits: 65536*65536 is 2^32, which leaves 0. INT_MIN / -1 and INT_MIN % -1
    // are undefined in C++, so the evaluator cannot hand them to the plain operators. A failed
    // operand fails the whole expression, even in 1/0==1/0.
    const Case cases[] = {
        {"2147483647+1", "-2147483648"}, {"-2147483647-2", "2147483647"},
        {"65536*65536", "0"}, {"2147483647*2", "-2"}, {"f.min*-1", "-2147483648"},
        {"f.min/-1", "-2147483648"},  // the one quotient that does not fit wraps
        {"f.min%-1", "0"}, {"f.min/1", "-2147483648"}, {"f.min%7", "-2"},
        {"1/0", kFails}, {"1%0", kFails}, {"5/(2-2)", kFails}, {"1/'abc'", kFails},
        {"0/0", kFails}, {"(1/0)+1", kFails}, {"1/0==1/0", kFails},
    };
    CHECK_CASES(cases);
    // On failure these two return an empty string and false, which valid expressions can also
    // give; only the failure notice tells them apart.
    EXPECT_EQ(store.Dereference("1/0"), "");
    EXPECT_FALSE(store.IsTrue("1/0"));
}

TEST_F(Compute, NumberLiteralsAndSigns)
{
    // A number takes at most one sign, which may follow a binary operator: 3--5 is 3-(-5) = 8, but
    // --5 has two signs and fails.
    const Case cases[] = {
        {"0x10+1", "17"}, {"0X1f", "31"}, {"007", "7"}, {"0x", "0"},
        {"0xFFFFFFFF", "2147483647"},   // literals saturate
        {"2147483648", "2147483647"}, {"99999999999999999999", "2147483647"},
        {"-2147483648", "-2147483647"},  // saturated, then negated
        {"- 5", "-5"}, {"-5", "-5"}, {"+5", "5"}, {"3 - -5", "8"}, {"3--5", "8"},
        {"2*-3", "-6"}, {"3+ +5", "8"}, {"1<-1", "0"}, {"(-2)*(-3)", "6"},
        {"-f.five", kFails},  // a sign only belongs to a number literal
        {"*5", kFails}, {"3 - *5", kFails}, {"- -5", kFails}, {"--5", kFails},
        {"12abc", kFails},    // a name right after a number
    };
    CHECK_CASES(cases);
}

TEST_F(Compute, StructuralFailures)
{
    const Case cases[] = {
        {"", kFails}, {"   ", kFails}, {"a b", kFails}, {"1 2", kFails}, {"1+", kFails},
        {"+", kFails}, {"*", kFails}, {"1+*2", kFails}, {"1*", kFails}, {"&&1", kFails},
        {"'a''b'", kFails}, {"()", kFails}, {"(1)(2)", kFails}, {"1(2)", kFails},
        {"(", kFails}, {")", kFails}, {")))", kFails}, {"1 'a'", kFails},
    };
    CHECK_CASES(cases);
}

TEST_F(Compute, ParenthesesAndLevels)
{
    const Case cases[] = {
        {"((2))", "2"}, {"(1+2", "3"},  // the end of the text closes open levels
        {"((1+2)*(3+4))-1", "20"}, {"1)+5", "1"},  // a ')' at the top ends the expression
        {" 1 +\t2\r\n", "3"}, {"(f.five)", "5"},
    };
    CHECK_CASES(cases);
    // The cursor ends just past the ')' that closed the expression, so a caller can go on from
    // there with the rest of the text.
    std::string text = "1+2)tail";
    const char* cursor = text.data();
    const CVariant* value = store.Evaluate(cursor, text.data() + text.size());
    ASSERT_NE(value, nullptr);
    EXPECT_EQ(value->ToInt(), 3);
    EXPECT_STREQ(cursor, "tail");
}

TEST_F(Compute, NamesAndSplicing)
{
    // The value in parentheses becomes part of the name around it: a(1+2)b turns into a3b. An
    // empty or failing splice leaves no name to look up, so the whole expression fails.
    const Case cases[] = {
        {"f.five", "5"}, {"f.str", "abc"},
        {"a(i)b", "spliced"}, {"a(1+2)b", "spliced"}, {"a(i)b+1", "spliced1"},
        {"a(i)", "0"},       // names "a3", created
        {"a()b", kFails}, {"a(1/0)b", kFails}, {"a(i", "0"},
        {"x=y", "0"}, {"p!q", "0"}, {"m&n", "0"}, {"u|v", "0"},  // lone = ! & | belong to names
        {"ab'c", kFails},    // a quote inside a name
        {"f.five&&1", "1"},
    };
    CHECK_CASES(cases);
    // A result of "0" alone does not show which name was read. Finding the variable proves that
    // the lone operator character stayed inside the name.
    EXPECT_NE(store.Find("x=y"), nullptr);
    EXPECT_NE(store.Find("a3"), nullptr);
    EXPECT_NE(store.Find("u|v"), nullptr);
}

TEST_F(Compute, UndefinedNameIsCreatedAsZero)
{
    EXPECT_EQ(store.Find("f.a"), nullptr);
    EXPECT_EQ(Evaluate("f.a+1"), "1");
    const CVariant* created = store.Find("f.a");
    ASSERT_NE(created, nullptr);
    EXPECT_FALSE(created->IsString());
    EXPECT_EQ(created->ToInt(), 0);
}

TEST_F(Compute, StringLiterals)
{
    // With the C++ escapes removed, the sixth row is 'a\\', where the second backslash is itself
    // escaped and the quote closes. In 'abc\' the backslash escapes the last quote, so the literal
    // never ends.
    const Case cases[] = {
        {"''", ""}, {"'a b'", "a b"}, {"'(1+2)'", "(1+2)"}, {"'a)b'", "a)b"},
        {"'it\\'s'", "it\\'s"},   // the backslash stays in the text
        {"'a\\\\'", "a\\\\"}, {"'abc", kFails}, {"'abc\\'", kFails}, {"'", kFails},
        {"'\\", kFails}, {"\"ab\"", "0"},  // not a quote character: a name
    };
    CHECK_CASES(cases);
}

TEST_F(Compute, MultiByteCharactersStayWhole)
{
    // Shift_JIS 0x83 0x5C: its trail byte is a backslash, which must not escape the quote.
    EXPECT_EQ(Evaluate("'\x83\x5C'"), "\x83\x5C");
    // 0x83 0x7C then '|': byte by byte this would contain the operator "||".
    store.SetString("\x83\x7C|x", "hit");
    EXPECT_EQ(Evaluate("\x83\x7C|x"), "hit");
    // The text ends in a lead byte without its trail byte, inside a literal that is never closed.
    EXPECT_EQ(Evaluate("'\x83"), "<fails>");

    CKelVariables utf8(kEncodingUtf8);
    utf8.SetString("f.名前", "値");
    EXPECT_EQ(utf8.Dereference("f.名前+'だよ'"), "値だよ");
    EXPECT_EQ(utf8.Dereference("'\xE3\x81"), "");   // cut inside a character
    EXPECT_EQ(utf8.Dereference("\xFF\xFF"), "0");    // a broken lead byte still names something
}

TEST_F(Compute, ConditionsReadTheValueAsDecimal)
{
    // The decimal reading stops at the first character that is not a digit, so '12abc' is 12 and
    // true, while '0x10' is 0 and false, although '0x10'+1 gives 17.
    struct Truth {
        const char* expression;
        bool holds;
    } cases[] = {
        {"1", true}, {"0", false}, {"-1", true}, {"'abc'", false}, {"'12abc'", true},
        {"'0x10'", false}, {"1/0", false}, {"", false}, {"f.five", true}, {"f.five==4", false},
        {"f.str=='abc'", true},
    };
    for (const Truth& c : cases)
        EXPECT_EQ(store.IsTrue(c.expression), c.holds) << c.expression;
}

TEST_F(Compute, LongAndDeepInputs)
{
    // A long chain of operators must not use up the depth limit; only nesting does.
    std::string sum = "1";
    for (int i = 0; i < 100000; ++i)
        sum += "+1";
    EXPECT_EQ(Evaluate(sum), "100001");

    const int allowed = CCompute::kMaxDepth - 1;
    std::string deep = std::string(allowed, '(') + "7" + std::string(allowed, ')');
    EXPECT_EQ(Evaluate(deep), "7");
    // The missing ')' is not what fails here, because the end of the text closes open levels. The
    // failure comes from the depth limit.
    std::string tooDeep = std::string(100000, '(') + "7";
    EXPECT_EQ(Evaluate(tooDeep), "<fails>");
    std::string spliceDeep;
    for (int i = 0; i < 100000; ++i)
        spliceDeep += "a(";
    EXPECT_EQ(Evaluate(spliceDeep), "<fails>");
    // The evaluator is usable again after giving up.
    EXPECT_EQ(Evaluate("(1+2)*3"), "9");
}

// Dereference and IsTrue tell why an expression has no value; a blank one is not a failure.
TEST_F(Compute, FailuresAreToldWithTheirReason)
{
    std::vector<std::string> told;
    // The callback refers to the local told, but store is a fixture member and outlives it, so
    // nothing may trigger a notice after this test body returns.
    store.SetFailureNotice([&told](std::string_view expression, const char* reason) {
        told.push_back(std::string(expression) + " | " + reason);
    });
    const std::string tooDeep = std::string(CCompute::kMaxDepth + 5, '(') + "1";
    struct Told {
        std::string expression;
        const char* reason;  // null: nothing is told
    } cases[] = {
        {"1/0", "division by zero"},
        {"f.five%(2-2)", "division by zero"},
        {"(1+", "malformed"},
        {"1 2", "malformed"},
        {tooDeep, "nested too deeply"},
        {"(1+2)*3", nullptr},
        {"", nullptr},
        {"  ", nullptr},
    };
    for (const Told& c : cases) {
        SCOPED_TRACE(c.expression);
        for (int kind = 0; kind < 2; ++kind) {
            // Cleared before each call, so the comparison below also catches a reason that is told
            // twice.
            told.clear();
            if (kind == 0)
                store.Dereference(c.expression);
            else
                store.IsTrue(c.expression);
            if (c.reason)
                EXPECT_EQ(told, std::vector<std::string>{c.expression + " | " + c.reason});
            else
                EXPECT_TRUE(told.empty());
        }
    }
}

}  // namespace
}  // namespace velmora
