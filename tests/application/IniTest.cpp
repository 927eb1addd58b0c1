// The INI reader: syntax, trimming, escapes, getters.
#include "CONFIG/CIni.h"

#include <gtest/gtest.h>

namespace velmora {
namespace {

// Feeds INI text to CIni and checks what comes back, by two routes. The table-driven test looks
// straight into the section map, so it can tell a key that is absent from one with another value.
// The other two tests go through the typed getters, where a missing key shows up as the caller's
// default. In each test Parse has to run before the lookups, which read the state it leaves in the
// object.
struct Lookup {
    const char* section;
    const char* key;
    const char* value;  // nullptr: the key must be absent
};

struct IniCase {
    const char* name;
    // A std::string with its own length, so that a case can carry text past a NUL byte; a plain C
    // string would stop there.
    std::string text;
    std::vector<Lookup> lookups;
};

TEST(Ini, ParsesTheEngineSyntax)
{
    // Only a line feed ends a value: in the last case "1\rb=2\r" is one value, and with its
    // carriage returns dropped it reads "1b=2".
    const IniCase cases[] = {
        {"trims keys and values", "[WINDOW]\r\nWIDTH = 1280 \r\n", {{"WINDOW", "WIDTH", "1280"}}},
        {"section names are not trimmed", "[ WINDOW ]\nWIDTH=1\n",
         {{" WINDOW ", "WIDTH", "1"}, {"WINDOW", "WIDTH", nullptr}}},
        {"keys before a header", "a=1\n[S]\nb=2", {{"", "a", "1"}, {"S", "b", "2"}}},
        {"a line without = runs into the next key", "[SYSTEM]\nword\nBOOT=x.iet\n",
         {{"SYSTEM", "BOOT", nullptr}, {"SYSTEM", "word\nBOOT", "x.iet"}}},
        {"values keep ; and backslash", "[SYSTEM]\nBOOT=a.iet ; note\\x\n",
         {{"SYSTEM", "BOOT", "a.iet ; note\\x"}}},
        {"comments between entries", "; c\n[S]\n;k=v\nk2=v2\n", {{"S", "k", nullptr}, {"S", "k2", "v2"}}},
        {"a repeated section keeps only the last block", "[S]\na=1\nb=2\n[S]\nb=3\n",
         {{"S", "a", nullptr}, {"S", "b", "3"}}},
        {"a repeated key replaces", "[S]\na=1\na=2\n", {{"S", "a", "2"}}},
        {"backslash escapes in names and keys", "[a\\]b]\nk\\=x=v\n", {{"a]b", "k=x", "v"}}},
        {"value at the end without a line feed", "[S]\nk= v ", {{"S", "k", "v"}}},
        {"a NUL byte ends the text", std::string("[S]\nk=v\n\0j=w\n", 13), {{"S", "k", "v"}, {"S", "j", nullptr}}},
        // 0x95 0x5C: the trail byte 0x5C is not a backslash, 0x82 0x3D not an equals sign.
        {"two-byte characters are never syntax", "[\x95\x5C]\n\x82\x3D=\x95\x5C\n",
         {{"\x95\x5C", "\x82\x3D", "\x95\x5C"}}},
        {"unterminated header", "[S", {{"S", "k", nullptr}}},
        {"CR only line endings do not end values", "[S]\ra=1\rb=2\r", {{"S", "a", "1b=2"}}},
    };
    for (const IniCase& c : cases) {
        CIni ini;
        ini.Parse(c.text);
        for (const Lookup& l : c.lookups) {
            const auto& sections = ini.Sections();
            auto s = sections.find(l.section);
            // The end() test must come first, since s may not be dereferenced when the section is
            // missing.
            bool present = s != sections.end() && s->second.count(l.key);
            if (!l.value) {
                EXPECT_FALSE(present) << c.name << ": " << l.key;
            } else {
                // ASSERT leaves the whole test on failure, so at() below is not reached with a
                // missing key.
                ASSERT_TRUE(present) << c.name << ": " << l.key;
                EXPECT_EQ(s->second.at(l.key), l.value) << c.name;
            }
        }
    }
}

TEST(Ini, GettersApplyDefaultsAndCConversions)
{
    CIni ini;
    ini.Parse("[W]\nEMPTY=\nLETTERS=abc\nNUM= 640x\nT=true\nYES=yes\nONE=1\nTWO=2\nZERO=0\n");
    // A present but empty value counts as missing and gives 800, while letters convert to 0 and
    // ignore the default.
    EXPECT_EQ(ini.GetInt("W", "EMPTY", 800), 800);
    EXPECT_EQ(ini.GetInt("W", "LETTERS", 800), 0);
    EXPECT_EQ(ini.GetInt("W", "NUM", 800), 640);
    EXPECT_EQ(ini.GetInt("W", "MISSING", 7), 7);
    EXPECT_EQ(ini.GetInt("NOPE", "NUM", 7), 7);
    // Booleans are numeric: "true" converts to 0, hence false even against a default of true.
    EXPECT_FALSE(ini.GetBool("W", "T", true));
    EXPECT_FALSE(ini.GetBool("W", "YES", true));
    EXPECT_TRUE(ini.GetBool("W", "ONE"));
    EXPECT_TRUE(ini.GetBool("W", "TWO"));
    EXPECT_FALSE(ini.GetBool("W", "ZERO", true));
    EXPECT_TRUE(ini.GetBool("W", "EMPTY", true));
    EXPECT_EQ(ini.GetString("W", "EMPTY", "def"), "def");
    // Section names are case-sensitive, so "w" does not find [W].
    EXPECT_EQ(ini.GetString("w", "NUM", "case"), "case");
}

TEST(Ini, ParseDiscardsEarlierSections)
{
    CIni ini;
    ini.Parse("[A]\nk=1\n");
    ini.Parse("[B]\nk=2\n");
    EXPECT_EQ(ini.GetString("A", "k"), "");
    EXPECT_EQ(ini.GetString("B", "k"), "2");
}

}  // namespace
}  // namespace velmora
