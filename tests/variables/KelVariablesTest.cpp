// The variable store: system defaults, change flags, macro scopes, saving, and the var tag.
#include "VARIABLES/CKelVariables.h"
#include "VARIABLES/VarTag.h"

#include "BASE/Encoding.h"
#include "FILE/CSerializer.h"

#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

namespace velmora {
namespace {

// Exercises the variable store itself: reads and writes, change flags, macro scopes, saving and
// loading, and the var tag that writes into it. Each test builds its own stores, and the steps
// inside a test build on one another, since flags, scopes and values carry over from one call to
// the next. SaveDocument and LoadDocument carry a store through a CSerializer document, which lets
// the saving tests compare stores as well as whole documents.
TEST(KelVariables, NewStoreHoldsVolumesAndQuote)
{
    CKelVariables store;
    for (const char* name : {"s.bgmvol", "s.sevol", "s.voicevol", "s.automodewait"})
        EXPECT_EQ(store.GetInt(name), 1000) << name;
    EXPECT_EQ(store.QuoteCharacters(), std::set<char>{'\''});
    EXPECT_EQ(store.ScopeCount(), 0u);
    EXPECT_EQ(store.InnermostScope(), nullptr);
    EXPECT_EQ(store.Find("f.none"), nullptr);
    EXPECT_EQ(store.GetInt("f.none"), 0);
    EXPECT_EQ(store.GetString("f.none"), "");
    EXPECT_EQ(store.Find("f.none"), nullptr);  // reading does not create
}

TEST(KelVariables, ValuesConvertOnRead)
{
    // GetInt understands a 0x prefix and otherwise reads the leading digits, so "12abc" gives 12.
    CKelVariables store;
    store.SetInt("f.n", 5);
    store.SetString("f.hex", "0x10");
    store.SetString("f.mixed", "12abc");
    store.SetString("f.neg", "-1");
    EXPECT_EQ(store.GetString("f.n"), "5");
    EXPECT_EQ(store.GetInt("f.hex"), 16);
    EXPECT_EQ(store.GetInt("f.mixed"), 12);
    EXPECT_EQ(store.GetInt("f.neg"), -1);
}

TEST(KelVariables, ChangeFlagsFollowThePrefix)
{
    CKelVariables store;
    // Taking a flag also clears it, which is why the second call returns false.
    EXPECT_TRUE(store.TakeSystemChanged());  // the volumes were just created
    EXPECT_FALSE(store.TakeSystemChanged());
    EXPECT_FALSE(store.TakeGlobalChanged());

    // The steps run in order on one store, and each expectation depends on the value left by the
    // steps before. After "01" is stored, SetInt(1) changes nothing because "01" already reads as
    // 1. The last rows show that the prefix includes the dot: sx, s and g raise no flag.
    struct Step {
        const char* name;
        const char* text;  // nullptr: SetInt(number)
        int32_t number;
        bool system;
        bool global;
    } steps[] = {
        {"s.x", nullptr, 1, true, false},   // new
        {"s.x", nullptr, 1, false, false},  // same value
        {"s.x", "1", 0, false, false},      // same text
        {"s.x", "01", 0, true, false},      // other text
        {"s.x", nullptr, 1, false, false},  // "01" reads as 1
        {"s.bgmvol", nullptr, 1000, false, false},
        {"s.bgmvol", nullptr, 500, true, false},
        {"g.y", "a", 0, false, true}, {"g.y", "a", 0, false, false}, {"g.y", "b", 0, false, true},
        {"f.z", "a", 0, false, false}, {"t.z", nullptr, 3, false, false},
        {"sx", nullptr, 3, false, false}, {"s", "v", 0, false, false}, {"g", "v", 0, false, false},
    };
    for (const Step& s : steps) {
        if (s.text)
            store.SetString(s.name, s.text);
        else
            store.SetInt(s.name, s.number);
        // Both flags are taken after each step, or a change would still be reported in the next
        // one.
        EXPECT_EQ(store.TakeSystemChanged(), s.system) << s.name;
        EXPECT_EQ(store.TakeGlobalChanged(), s.global) << s.name;
    }
}

TEST(KelVariables, SettingTheSameNumberKeepsTheStringForm)
{
    // "The same value" is judged by the form being set: 0 equals ToInt of "abc".
    CKelVariables store;
    // SetInt compares 0 with the integer reading of "abc", which is also 0, so it leaves the
    // string in place. In the same way SetString finds that the integer 5 already reads as "5" and
    // keeps it an integer.
    store.SetString("f.a", "abc");
    store.SetInt("f.a", 0);
    EXPECT_EQ(store.GetString("f.a"), "abc");
    store.SetInt("f.b", 5);
    store.SetString("f.b", "5");
    EXPECT_FALSE(store.Find("f.b")->IsString());
}

TEST(KelVariables, InnermostScopeHidesTheStore)
{
    CKelVariables store(kEncodingUtf8);
    store.SetString("x", "own");
    store.SetString("y", "outer-only");
    store.PushScope();
    // y is set in the scope that is about to become the outer one. While the second scope is
    // active, reads of y must skip this value and reach the store's own.
    store.InnermostScope()->SetString("y", "outer param");
    store.PushScope();
    CKelVariables* scope = store.InnermostScope();
    ASSERT_NE(scope, nullptr);
    EXPECT_EQ(scope->GetEncodingKind(), kEncodingUtf8);
    scope->SetString("x", "param");

    EXPECT_EQ(store.GetString("x"), "param");
    EXPECT_EQ(store.Dereference("x"), "param");
    EXPECT_EQ(store.GetString("y"), "outer-only");  // outer scopes are never asked

    store.SetString("x", "assigned");  // writes go to the store's own table
    EXPECT_EQ(store.GetString("x"), "param");
    EXPECT_EQ(store.Dereference("f.new"), "0");  // created in the store, not in the scope
    EXPECT_EQ(scope->Find("f.new"), nullptr);

    // A scope holds no system variables of its own that would hide the store's.
    store.SetInt("s.bgmvol", 400);
    // If a scope were created with the default volumes, its 1000 would hide the 400 just set.
    EXPECT_EQ(scope->Find("s.bgmvol"), nullptr);
    EXPECT_EQ(store.GetInt("s.bgmvol"), 400);

    // PopScope returns false when it removed a scope and true when there was none left. The
    // pointer scope is not used from here on, as its scope has been taken off the store.
    EXPECT_FALSE(store.PopScope());
    EXPECT_EQ(store.GetString("y"), "outer param");
    EXPECT_EQ(store.GetString("x"), "assigned");
    EXPECT_FALSE(store.PopScope());
    EXPECT_EQ(store.GetString("y"), "outer-only");
    EXPECT_TRUE(store.PopScope());
}

std::string SaveDocument(const CKelVariables& store)
{
    CSerializer serializer;
    store.Save(serializer);
    return serializer.FinishToString();
}

// ASSERT_FALSE needs a function returning void and leaves only this helper, so a test carries on
// after a failed Attach. Attach returns false on success.
void LoadDocument(CKelVariables& store, const std::string& document)
{
    CSerializer serializer;
    ASSERT_FALSE(serializer.Attach(document));
    store.Load(serializer);
}

TEST(KelVariables, SaveAndLoadKeepGameVariablesAsText)
{
    // Names starting with f. and names without a prefix are saved; g., s. and t. names are left
    // out.
    CKelVariables saved;
    saved.SetInt("f.a", 7);
    saved.SetString("f.s", "x y");
    saved.SetString("name", "plain");
    saved.SetInt("g.g", 1);
    saved.SetInt("s.s", 2);
    saved.SetInt("t.t", 3);
    saved.AddQuoteCharacter('"');
    saved.PushScope();
    saved.InnermostScope()->SetString("p", "1");
    saved.PushScope();
    saved.InnermostScope()->SetString("q", "2");

    // The loading store uses another encoding than the saving one, to show below that restored
    // scopes take the encoding of the store that loads them.
    CKelVariables loaded(kEncodingUtf8);
    // Loading replaces the table instead of merging into it: this variable vanishes, and so does
    // s.bgmvol, which the constructor had created.
    loaded.SetString("f.stale", "gone");
    LoadDocument(loaded, SaveDocument(saved));

    const CVariant* a = loaded.Find("f.a");
    ASSERT_NE(a, nullptr);
    EXPECT_TRUE(a->IsString());
    EXPECT_EQ(a->ToString(), "7");
    EXPECT_EQ(loaded.Dereference("f.a+1"), "8");   // still adds as a number
    EXPECT_EQ(loaded.Dereference("f.a==7"), "1");  // compared as the text "7"
    EXPECT_EQ(loaded.Dereference("f.a=='07'"), "0");
    EXPECT_EQ(loaded.GetString("f.s"), "x y");
    EXPECT_EQ(loaded.GetString("name"), "plain");
    for (const char* gone : {"g.g", "s.s", "t.t", "s.bgmvol", "f.stale"})
        EXPECT_EQ(loaded.Find(gone), nullptr) << gone;
    EXPECT_EQ(loaded.QuoteCharacters(), (std::set<char>{'\'', '"'}));
    EXPECT_EQ(loaded.Dereference("\"a\"+'b'"), "ab");

    // The order of the scopes survives: q was pushed last and is innermost again, and p appears
    // after one pop.
    ASSERT_EQ(loaded.ScopeCount(), 2u);
    EXPECT_EQ(loaded.GetString("q"), "2");
    EXPECT_EQ(loaded.InnermostScope()->GetEncodingKind(), kEncodingUtf8);
    loaded.PopScope();
    EXPECT_EQ(loaded.GetString("p"), "1");

    // Saving what was loaded gives the same document.
    CKelVariables again;
    // A fresh store is needed because loaded has already lost a scope. The match also shows that
    // f.a, an integer in saved and a string in again, is written the same way.
    LoadDocument(again, SaveDocument(saved));
    EXPECT_EQ(SaveDocument(again), SaveDocument(saved));
}

TEST(KelVariables, LoadSurvivesOddDocuments)
{
    // No fields at all: the quote characters stay, the table is emptied.
    CKelVariables store;
    store.AddQuoteCharacter('"');
    store.SetString("f.a", "1");
    CSerializer empty;
    LoadDocument(store, empty.FinishToString());
    EXPECT_EQ(store.Find("f.a"), nullptr);
    EXPECT_EQ(store.QuoteCharacters(), (std::set<char>{'\'', '"'}));
    EXPECT_EQ(store.ScopeCount(), 0u);

    // A null scope entry becomes an empty scope; a scope's own scopes are ignored.
    auto nested = std::make_shared<CKelVariables>();
    // These two inner scopes must be dropped on loading, so the ScopeCount of the restored scope
    // is 0.
    nested->PushScope();
    nested->PushScope();
    CSerializer odd;
    // Load finds the scope list under field 3. The last entry becomes the innermost scope, so
    // nested is checked first and the null entry after a pop.
    odd.Write(std::vector<std::shared_ptr<CKelVariables>>{nullptr, nested}, 3);
    LoadDocument(store, odd.FinishToString());
    ASSERT_EQ(store.ScopeCount(), 2u);
    EXPECT_EQ(store.InnermostScope()->ScopeCount(), 0u);
    store.PopScope();
    ASSERT_NE(store.InnermostScope(), nullptr);
    EXPECT_EQ(store.Dereference("1+1"), "2");

    // Cut short anywhere: no crash, whatever was readable is used.
    CKelVariables full;
    full.SetString("f.a", "1");
    full.PushScope();
    std::string document = SaveDocument(full);
    // Tries each proper prefix of the document, from no bytes to all but the last. The result of
    // Attach is ignored because a cut document may be refused; the test passes if Load returns for
    // each of them.
    for (size_t size = 0; size < document.size(); ++size) {
        CKelVariables cut;
        CSerializer serializer;
        serializer.Attach(document.data(), static_cast<uint32_t>(size));
        cut.Load(serializer);
    }
}

TEST(VarTag, DataIsStoredAsString)
{
    CKelVariables store;
    struct Case {
        std::map<std::string, std::string> attributes;
        // The expected return value of ApplyVarTag, true where the tag stored nothing. A data
        // attribute decides the matter: it wins over system, and even an empty one is stored.
        // Without data, or without a name, nothing is written.
        bool notPlain;
        const char* name;
        const char* stored;  // nullptr: nothing stored
    } cases[] = {
        {{{"name", "f.a"}, {"data", "5"}}, false, "f.a", "5"},
        {{{"name", "f.b"}, {"data", "x"}, {"system", "length"}}, false, "f.b", "x"},
        {{{"name", "f.c"}, {"data", ""}}, false, "f.c", ""},
        {{{"name", "f.d"}, {"system", "length"}, {"source", "abc"}}, true, "f.d", nullptr},
        {{{"data", "5"}}, true, "", nullptr},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(ApplyVarTag(store, c.attributes), c.notPlain) << c.name;
        const CVariant* value = store.Find(c.name);
        if (!c.stored) {
            EXPECT_EQ(value, nullptr) << c.name;
            continue;
        }
        ASSERT_NE(value, nullptr) << c.name;
        EXPECT_TRUE(value->IsString());
        EXPECT_EQ(value->ToString(), c.stored);
    }
    // f.a holds the string "5", which counts as numeric, so plus adds and gives 6 instead of
    // joining to "51".
    EXPECT_EQ(store.Dereference("f.a+1"), "6");

    // Creating the store raised the system flag already, so it is cleared first; otherwise the
    // check below would pass without the tag.
    store.TakeSystemChanged();
    ApplyVarTag(store, {{"name", "s.v"}, {"data", "1"}});
    EXPECT_TRUE(store.TakeSystemChanged());
}

}  // namespace
}  // namespace velmora
