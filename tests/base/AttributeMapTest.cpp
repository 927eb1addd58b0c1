// The flat attribute map behaves as the std::map it replaces: order, lookup, replacement, equality.
#include "BASE/CAttributeMap.h"

#include <gtest/gtest.h>

#include <map>
#include <random>
#include <stdexcept>
#include <string>
#include <utility>
#include <vector>

namespace velmora {
namespace {

using Reference = std::map<std::string, std::string>;

// Copies the entries in iteration order, so comparing two results checks order as well as content.
// The overload for Reference returns the same type, which lets the two kinds of map be compared
// directly.
std::vector<std::pair<std::string, std::string>> Entries(const CAttributeMap& map)
{
    return {map.begin(), map.end()};
}

std::vector<std::pair<std::string, std::string>> Entries(const Reference& map)
{
    return {map.begin(), map.end()};
}

// Keys that order differently as signed and unsigned bytes, prefixes of each other, the empty
// key and an embedded NUL.
const std::vector<std::string> kKeys = {
    "", "a", "ab", "b", "id", "file", "x", "\x82\xa0", "\x7f", std::string("a\0b", 3), "A",
};

// Every operation the engine uses, applied at random to both maps; after each step both hold
// the same entries in the same order and answer lookups alike.
TEST(AttributeMap, MatchesStdMapUnderRandomOperations)
{
    // The fixed seed gives the same sequence on each run, so the round and step printed by a
    // failure lead back to the same operation.
    std::mt19937 random(12345);
    for (int round = 0; round < 200; ++round) {
        CAttributeMap map;
        Reference reference;
        // Sixty steps over eleven keys hit present keys often, so replacing, refusing and erasing
        // are exercised as well as adding.
        for (int step = 0; step < 60; ++step) {
            const std::string& key = kKeys[random() % kKeys.size()];
            std::string value = std::to_string(random() % 100);
            // The draw is 0 to 8: cases 0 to 7 are written out and 8 falls to the default.
            switch (random() % 9) {
            case 0:
                map[key] = value;
                reference[key] = value;
                break;
            // An insert on a present key must leave the old value and return false with an
            // iterator to the old entry. The value itself is compared by the Entries check after
            // the switch.
            case 1: {
                auto got = map.insert({key, value});
                auto want = reference.insert({key, value});
                EXPECT_EQ(got.second, want.second);
                EXPECT_EQ(got.first->first, want.first->first);
                break;
            }
            case 2:
                EXPECT_EQ(map.emplace(key, value).second, reference.emplace(key, value).second);
                break;
            case 3:
                EXPECT_EQ(map.try_emplace(key, value).second, reference.try_emplace(key, value).second);
                break;
            case 4:
                EXPECT_EQ(map.insert_or_assign(key, value).second,
                          reference.insert_or_assign(key, value).second);
                break;
            case 5:
                EXPECT_EQ(map.erase(key), reference.erase(key));
                break;
            // Erases through the iterator that find returned. The assertion comes first, so that
            // the key is removed from both maps or from neither.
            case 6: {
                auto found = map.find(key);
                ASSERT_EQ(found == map.end(), reference.find(key) == reference.end());
                if (found != map.end()) {
                    map.erase(found);
                    reference.erase(key);
                }
                break;
            }
            // operator[] adds a missing key, so after this step the key is present with an empty
            // value in both maps.
            case 7:
                map[key].clear();
                reference[key].clear();
                break;
            // The hint is the end of the map, the wrong place for many keys: it must not disturb
            // the order or replace a present value.
            default:
                map.try_emplace(map.end(), std::string(key), value);
                reference.try_emplace(reference.end(), key, value);
                break;
            }
            ASSERT_EQ(Entries(map), Entries(reference)) << "round " << round << " step " << step;
            // Probes present and absent keys alike, so a step that damages the lookup of some
            // other key shows at once.
            for (const std::string& probe : kKeys) {
                ASSERT_EQ(map.count(probe), reference.count(probe));
                auto found = map.find(probe);
                ASSERT_EQ(found == map.end(), reference.count(probe) == 0);
                if (found != map.end()) {
                    EXPECT_EQ(found->second, reference.at(probe));
                }
            }
            ASSERT_EQ(map.size(), reference.size());
            ASSERT_EQ(map.empty(), reference.empty());
        }
    }
}

TEST(AttributeMap, BuiltFromAnyOrderLikeStdMap)
{
    const std::vector<std::vector<std::pair<std::string, std::string>>> cases = {
        {},
        {{"y", "1"}, {"x", "2"}, {"id", "3"}},
        {{"b", "first"}, {"a", "1"}, {"b", "second"}},  // a repeated key keeps its first value
        {{"\x82\xa0", "k"}, {"\x7f", "j"}, {"", "e"}},
    };
    for (const auto& entries : cases) {
        // std::map supplies the expected result. For b=first, a=1, b=second it holds a=1, b=first:
        // sorted, with the later duplicate dropped.
        Reference reference(entries.begin(), entries.end());
        CAttributeMap fromRange(entries.begin(), entries.end());
        EXPECT_EQ(Entries(fromRange), Entries(reference));
        CAttributeMap fromMap(reference);
        EXPECT_EQ(Entries(fromMap), Entries(reference));
    }
    CAttributeMap listed = {{"b", "first"}, {"a", "1"}, {"b", "second"}};
    EXPECT_EQ(Entries(listed), (Entries(Reference{{"a", "1"}, {"b", "first"}})));
    // Assigning a list replaces the whole content: a and b must be gone, not merged with m and z.
    listed = {{"z", "1"}, {"m", "2"}};
    EXPECT_EQ(Entries(listed), (Entries(Reference{{"m", "2"}, {"z", "1"}})));
}

TEST(AttributeMap, AtThrowsForAMissingKeyAndWritesThrough)
{
    CAttributeMap map{{"id", "bg"}};
    EXPECT_EQ(map.at("id"), "bg");
    map.at("id") = "fg";
    EXPECT_EQ(std::as_const(map).at("id"), "fg");
    // The missing keys are near misses on both sides of "id": "i" is its prefix and sorts before
    // it, "idx" extends it and sorts after it.
    EXPECT_THROW(map.at("i"), std::out_of_range);
    EXPECT_THROW(std::as_const(map).at("idx"), std::out_of_range);
}

TEST(AttributeMap, EqualityIgnoresInsertionOrder)
{
    CAttributeMap a, b;
    a["x"] = "1";
    a["y"] = "2";
    b["y"] = "2";
    b["x"] = "1";
    EXPECT_EQ(a, b);
    // The keys are the same here and one value differs, so equality has to compare values too.
    b["x"] = "3";
    EXPECT_NE(a, b);
    b["x"] = "1";
    b["z"];  // an empty value is still an entry
    EXPECT_NE(a, b);
    b.erase("z");
    EXPECT_EQ(a, b);
    a.clear();
    EXPECT_TRUE(a.empty());
    EXPECT_NE(a, b);
}

}  // namespace
}  // namespace velmora
