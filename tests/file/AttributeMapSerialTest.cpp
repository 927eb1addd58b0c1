// The attribute map in documents: the very bytes of a std::map, read back with the same rules.
#include "BASE/CAttributeMap.h"
#include "FILE/CSerializer.h"

#include <gtest/gtest.h>

#include <map>
#include <string>
#include <utility>
#include <vector>

namespace velmora {
namespace {

using StdMap = std::map<std::string, std::string>;

template <typename T>
std::string Document(const T& value, bool keyed)
{
    CSerializer writer(keyed);
    writer.Write(value, keyed ? 4 : 0);
    return writer.FinishToString();
}

const std::vector<StdMap> kMaps = {
    {},
    {{"id", "bg"}},
    {{"y", "120"}, {"x", "8"}, {"file", "chara.png"}, {"id", ""}},
    {{"\x82\xa0", "\x95\x5c"}, {"\x7f", "x"}, {"", "empty key"}, {std::string("a\0b", 3), "nul"}},
};

TEST(AttributeMapSerial, WritesTheBytesOfTheEquivalentStdMap)
{
    for (bool keyed : {false, true}) {
        for (const StdMap& map : kMaps) {
            CAttributeMap attributes(map);
            EXPECT_EQ(Document(attributes, keyed), Document(map, keyed)) << map.size() << " entries";
        }
    }
}

TEST(AttributeMapSerial, ReadsWhatAStdMapWroteAndTheReverse)
{
    for (const StdMap& map : kMaps) {
        std::string fromStd = Document(map, true);
        CSerializer reader;
        ASSERT_FALSE(reader.Attach(fromStd));
        CAttributeMap attributes{{"stale", "entry"}};
        EXPECT_TRUE(reader.TryRead(attributes, 4));
        EXPECT_EQ(attributes, CAttributeMap(map));

        std::string fromFlat = Document(CAttributeMap(map), true);
        CSerializer again;
        ASSERT_FALSE(again.Attach(fromFlat));
        StdMap back{{"stale", "entry"}};
        EXPECT_TRUE(again.TryRead(back, 4));
        EXPECT_EQ(back, map);
    }
}

// Documents written by other tools may repeat keys or list them out of order; both maps keep
// the first value of a key. Cut documents leave both with the same entries and result.
TEST(AttributeMapSerial, OddAndCutDocumentsReadAsIntoAStdMap)
{
    auto str = [](std::string& out, const std::string& s) {
        uint32_t n = static_cast<uint32_t>(s.size());
        for (int i = 0; i < 4; ++i)
            out.push_back(static_cast<char>(n >> (8 * i)));
        out += s;
    };
    std::string odd;
    odd.append("\x04\0\0\0", 4);  // four entries
    for (const char* s : {"b", "first", "a", "1", "b", "second", "", "e"})
        str(odd, s);
    std::vector<std::string> documents = {odd, Document(kMaps[2], false), Document(kMaps[3], false)};
    for (const std::string& document : documents) {
        for (size_t size = 0; size <= document.size(); ++size) {
            CSerializer flatReader(false), stdReader(false);
            ASSERT_FALSE(flatReader.Attach(document.data(), static_cast<uint32_t>(size)));
            ASSERT_FALSE(stdReader.Attach(document.data(), static_cast<uint32_t>(size)));
            CAttributeMap attributes;
            StdMap map;
            EXPECT_EQ(flatReader.TryRead(attributes), stdReader.TryRead(map)) << "cut at " << size;
            EXPECT_EQ(attributes, CAttributeMap(map)) << "cut at " << size;
        }
    }
}

}  // namespace
}  // namespace velmora
