// Tests of the keyed serializer: document layouts written by hand, and round trips of every kind.
#include "FILE/CSerializer.h"

#include <gtest/gtest.h>

#include <any>
#include <deque>
#include <functional>
#include <list>
#include <map>
#include <set>
#include <string>
#include <unordered_map>
#include <vector>

namespace velmora {
namespace {

// Expected bytes, spelled as little-endian words, single bytes and strings.
struct Bytes {
    std::string bytes;
    Bytes& U32(uint32_t v)
    {
        // Written by shifts, so the expected bytes do not depend on the host's byte order: U32(24)
        // gives 18 00 00 00.
        for (int i = 0; i < 4; ++i)
            bytes.push_back(static_cast<char>(v >> (8 * i)));
        return *this;
    }
    Bytes& U8(uint8_t v)
    {
        bytes.push_back(static_cast<char>(v));
        return *this;
    }
    Bytes& Raw(const std::string& s)
    {
        bytes += s;
        return *this;
    }
    // A string is its byte count and then its bytes, with no terminator: Str("ab") gives 02 00 00
    // 00 61 62.
    Bytes& Str(const std::string& s) { return U32(static_cast<uint32_t>(s.size())).Raw(s); }
};

std::string Hex(const std::string& bytes)
{
    static const char digits[] = "0123456789ABCDEF";
    std::string out;
    // The unsigned type matters: a signed char above 7F would be negative and index in front of
    // digits.
    for (unsigned char c : bytes) {
        out += digits[c >> 4];
        out += digits[c & 15];
        out += ' ';
    }
    return out;
}

// The negative value shows that an enum is stored as a signed 32-bit word, kBlue as FFFFFFFD.
enum class Colour { kRed = 1, kBlue = -3 };

// A record with tagged members, the way engine classes save themselves.
struct Entry final : ISerializable {
    std::string name;
    uint32_t offset = 0;
    int32_t level = 0;
    // Needed because the other constructor suppresses the implicit one, and RoundTrip starts from
    // a default value.
    Entry() = default;
    Entry(std::string n, uint32_t o, int32_t l) : name(std::move(n)), offset(o), level(l) {}
    void Save(CSerializer& s) const override
    {
        s.Write(name, 1);
        s.Write(offset, 2);
        s.Write(level, 3);
    }
    void Load(CSerializer& s) override
    {
        // The results are ignored on purpose: a member without a field keeps the value it had
        // before Load.
        s.TryRead(name, 1);
        s.TryRead(offset, 2);
        s.TryRead(level, 3);
    }
    bool operator==(const Entry& o) const { return name == o.name && offset == o.offset && level == o.level; }
};

struct Inner final : ISerializable {
    uint32_t value = 0;
    void Save(CSerializer& s) const override { s.Write(value, 1); }
    void Load(CSerializer& s) override { s.TryRead(value, 1); }
};

// Holds its object under id 2 while Inner uses id 1 for its word. Each nested document has its own
// table, so ids only need to be distinct within one object.
struct Outer final : ISerializable {
    Inner inner;
    void Save(CSerializer& s) const override { s.Write(inner, 2); }
    void Load(CSerializer& s) override { s.TryRead(inner, 2); }
};

// Writes a value, reads it back from the finished document and returns the copy for comparison. T
// must be default constructible. With the extra word in front, the table takes 20 bytes and the
// value under test starts at 24.
template <typename T>
T RoundTrip(const T& value, uint32_t id = 1)
{
    CSerializer s;
    s.Write(uint32_t(0xDEAD), 99);  // another field in front, so offsets matter
    s.Write(value, id);
    std::string doc = s.FinishToString();
    CSerializer reader;
    EXPECT_FALSE(reader.Attach(doc));
    T back{};
    EXPECT_TRUE(reader.TryRead(back, id));
    return back;
}

// A keyed document has its count word even without fields, so it is four zero bytes; an unkeyed
// one is truly empty.
TEST(SerializerTest, EmptyKeyedDocumentIsAnEmptyTable)
{
    CSerializer keyed;
    EXPECT_EQ(Hex(keyed.FinishToString()), Hex(Bytes().U32(0).bytes));
    CSerializer unkeyed(false);
    EXPECT_EQ(unkeyed.Finish().GetSize(), 0u);
}

// Two entries make a table of 4 + 2 * 8 = 20 bytes. The values stay in the order written, 7 at
// offset 20 and 3 at 24, and only the table is sorted by id.
TEST(SerializerTest, TableListsIdsAscendingWithOffsetsPastTheTable)
{
    CSerializer s;
    s.Write(uint32_t(0xAABBCCDD), 7);
    s.Write(uint32_t(0x11223344), 3);
    Bytes expected;
    expected.U32(2).U32(3).U32(24).U32(7).U32(20).U32(0xAABBCCDD).U32(0x11223344);
    EXPECT_EQ(Hex(s.FinishToString()), Hex(expected.bytes));
}

TEST(SerializerTest, RepeatedIdPointsAtItsLastValue)
{
    CSerializer s;
    s.Write(int32_t(1), 4);
    s.Write(int32_t(2), 4);
    Bytes expected;
    // One entry, so the table ends at 12. The first value stays there as unreferenced bytes, and
    // the entry points at the second, at 16.
    expected.U32(1).U32(4).U32(16).U32(1).U32(2);
    std::string doc = s.FinishToString();
    EXPECT_EQ(Hex(doc), Hex(expected.bytes));
    CSerializer reader;
    reader.Attach(doc);
    int32_t value = 0;
    EXPECT_TRUE(reader.TryRead(value, 4));
    EXPECT_EQ(value, 2);
}

// Without a table the id 9 leaves no trace, so such a document can only be read in the order it
// was written.
TEST(SerializerTest, UnkeyedSerializerWritesNoTable)
{
    CSerializer s(false);
    s.Write(uint32_t(5), 9);
    EXPECT_EQ(Hex(s.FinishToString()), Hex(Bytes().U32(5).bytes));
}

// The encoding of each kind, written untagged after the empty table.
TEST(SerializerTest, EncodingOfEachKind)
{
    struct Case {
        const char* kind;
        std::function<void(CSerializer&)> write;
        std::string body;
    };
    Bytes entryDoc;  // Entry{"ab", 5, -1}: table of three fields, then the members
    // Offsets count from the start of this nested document, not of the outer one. The table ends
    // at 28, the name takes 6 bytes up to 34, and the two words follow at 34 and 38, 42 bytes in
    // all.
    entryDoc.U32(3).U32(1).U32(28).U32(2).U32(34).U32(3).U32(38).Str("ab").U32(5).U32(0xFFFFFFFF);
    // Sets and maps come out in key order, not in the order given. A null pointer is a length of
    // 0, which no saved object has, since even an empty nested document holds its count word; an
    // any that no extension takes is just such a document of 4 bytes. That last case needs the
    // extension list to be empty.
    const Case cases[] = {
        {"bool", [](CSerializer& s) { s.Write(true); s.Write(false); }, Bytes().U8(1).U8(0).bytes},
        {"char", [](CSerializer& s) { s.Write('A'); }, "A"},
        {"int32", [](CSerializer& s) { s.Write(int32_t(-2)); }, Bytes().U32(0xFFFFFFFE).bytes},
        {"float", [](CSerializer& s) { s.Write(1.0f); }, Bytes().U32(0x3F800000).bytes},
        {"enum", [](CSerializer& s) { s.Write(Colour::kBlue); }, Bytes().U32(0xFFFFFFFD).bytes},
        {"string", [](CSerializer& s) { s.Write(std::string("ab\0c", 4)); }, Bytes().Str(std::string("ab\0c", 4)).bytes},
        {"literal", [](CSerializer& s) { s.Write("xyz"); }, Bytes().Str("xyz").bytes},
        {"empty string", [](CSerializer& s) { s.Write(std::string()); }, Bytes().U32(0).bytes},
        {"vector", [](CSerializer& s) { s.Write(std::vector<uint32_t>{1, 2}); }, Bytes().U32(2).U32(1).U32(2).bytes},
        {"set", [](CSerializer& s) { s.Write(std::set<char>{'b', 'a'}); }, Bytes().U32(2).Raw("ab").bytes},
        {"map", [](CSerializer& s) { s.Write(std::map<std::string, int32_t>{{"b", 2}, {"a", 1}}); },
         Bytes().U32(2).Str("a").U32(1).Str("b").U32(2).bytes},
        {"pair", [](CSerializer& s) { s.Write(std::make_pair('x', uint32_t(9))); }, Bytes().Raw("x").U32(9).bytes},
        {"object", [](CSerializer& s) { s.Write(Entry("ab", 5, -1)); },
         Bytes().U32(uint32_t(entryDoc.bytes.size())).Raw(entryDoc.bytes).bytes},
        {"null pointer", [](CSerializer& s) { s.Write(std::shared_ptr<Entry>()); }, Bytes().U32(0).bytes},
        {"any without extension", [](CSerializer& s) { s.Write(std::any(3)); }, Bytes().U32(4).U32(0).bytes},
    };
    for (const Case& c : cases) {
        CSerializer s;
        c.write(s);
        // The leading zero word is the empty table: untagged values add no entries to it.
        EXPECT_EQ(Hex(s.FinishToString()), Hex(Bytes().U32(0).Raw(c.body).bytes)) << c.kind;
    }
}

// The inner document has 16 bytes. The outer one adds 12 bytes of table and 4 of length, which
// makes 32, and the whole comes to 48. The offset is 12 at each level because each document counts
// from its own start.
TEST(SerializerTest, NestedObjectInsideNestedObject)
{
    Outer outer;
    outer.inner.value = 5;
    CSerializer s;
    s.Write(outer, 1);
    Bytes inner;
    inner.U32(1).U32(1).U32(12).U32(5);
    Bytes outerDoc;
    outerDoc.U32(1).U32(2).U32(12).U32(uint32_t(inner.bytes.size())).Raw(inner.bytes);
    Bytes expected;
    expected.U32(1).U32(1).U32(12).U32(uint32_t(outerDoc.bytes.size())).Raw(outerDoc.bytes);
    std::string doc = s.FinishToString();
    EXPECT_EQ(Hex(doc), Hex(expected.bytes));

    Outer back;
    CSerializer reader;
    EXPECT_FALSE(reader.Attach(doc));
    EXPECT_TRUE(reader.TryRead(back, 1));
    EXPECT_EQ(back.inner.value, 5u);
}

// Small and large nested documents take different paths into their parent; the bytes must not
// show it.
TEST(SerializerTest, NestedDocumentsOfAnySizeKeepTheLayout)
{
    auto entryDoc = [](const std::string& name) {
        Bytes doc;
        // The name takes 4 bytes of length plus its own size, so the words after it start at 32 +
        // n and 36 + n, and the document ends at 40 + n.
        doc.U32(3).U32(1).U32(28).U32(2).U32(32 + uint32_t(name.size())).U32(3).U32(36 + uint32_t(name.size()));
        doc.Str(name).U32(1).U32(2);
        return Bytes().U32(uint32_t(doc.bytes.size())).Raw(doc.bytes).bytes;
    };
    const std::string names[] = {"", "small", std::string(5000, 'L'), std::string(70000, 'H')};
    std::vector<Entry> entries;
    Bytes expected;
    expected.U32(1).U32(1).U32(12).U32(uint32_t(std::size(names) * 2));
    for (const std::string& name : names) {
        // Each size is preceded by a small entry, so small and large documents alternate within
        // one parent. Four names give eight entries, the count written above.
        for (const std::string& other : {std::string("x"), name}) {
            entries.emplace_back(other, 1, 2);
            expected.Raw(entryDoc(other));
        }
    }
    CSerializer s;
    s.Write(entries, 1);
    std::string doc = s.FinishToString();
    EXPECT_EQ(doc.size(), expected.bytes.size());
    // Compared as a bool, so that a failure does not print well over a hundred thousand bytes.
    EXPECT_TRUE(doc == expected.bytes);
    EXPECT_EQ(RoundTrip(entries), entries);

    std::map<std::string, std::vector<Entry>> deep{{"a", entries}, {"b", {Entry("s", 0, 0)}}};
    EXPECT_EQ(RoundTrip(deep), deep);
}

// The document has ids 4 and 6 only. Id 5 falls between them and id 8 lies past the last, so both
// ways of missing a field are covered, and neither may disturb the read of 6.
TEST(SerializerTest, MissingFieldKeepsItsValueWhileLaterFieldsLoad)
{
    CSerializer s;
    s.Write(std::string("four"), 4);
    s.Write(int32_t(6), 6);
    std::string doc = s.FinishToString();

    CSerializer reader;
    reader.Attach(doc);
    std::string four;
    int32_t five = 55;
    std::vector<int32_t> missing{1, 2};
    int32_t six = 0;
    EXPECT_TRUE(reader.TryRead(four, 4));
    EXPECT_FALSE(reader.TryRead(five, 5));
    EXPECT_FALSE(reader.TryRead(missing, 8));
    EXPECT_TRUE(reader.TryRead(six, 6));
    EXPECT_EQ(four, "four");
    EXPECT_EQ(five, 55);
    // An absent field leaves even a container untouched; it is not emptied first.
    EXPECT_EQ(missing, (std::vector<int32_t>{1, 2}));
    EXPECT_EQ(six, 6);
    EXPECT_TRUE(reader.HasField(4));
    EXPECT_FALSE(reader.HasField(5));
}

// A tagged read jumps to its field and leaves the position behind it, where an untagged read
// carries on. Reading 20 goes to offset 29 and ends at 33, on the 'z'; reading 10 goes back to 20
// and ends at 24, on the "a".
TEST(SerializerTest, FieldsReadInAnyOrderAndUntaggedValuesFollowOn)
{
    CSerializer s;
    s.Write(uint32_t(1), 10);
    s.Write(std::string("a"));
    s.Write(uint32_t(2), 20);
    s.Write('z');
    std::string doc = s.FinishToString();

    CSerializer reader;
    reader.Attach(doc);
    uint32_t twenty = 0, ten = 0;
    char z = 0;
    std::string a;
    EXPECT_TRUE(reader.TryRead(twenty, 20));
    EXPECT_TRUE(reader.TryRead(z));
    EXPECT_TRUE(reader.TryRead(ten, 10));
    EXPECT_TRUE(reader.TryRead(a));
    EXPECT_EQ(twenty, 2u);
    EXPECT_EQ(ten, 1u);
    EXPECT_EQ(z, 'z');
    EXPECT_EQ(a, "a");
}

TEST(SerializerTest, RoundTripsOfScalarsStringsAndContainers)
{
    EXPECT_EQ(RoundTrip(true), true);
    EXPECT_EQ(RoundTrip('\xFF'), '\xFF');
    EXPECT_EQ(RoundTrip(uint8_t(200)), 200);
    EXPECT_EQ(RoundTrip(int32_t(INT32_MIN)), INT32_MIN);
    EXPECT_EQ(RoundTrip(uint32_t(0xFFFFFFFF)), 0xFFFFFFFFu);
    EXPECT_EQ(RoundTrip(-0.375f), -0.375f);
    EXPECT_EQ(RoundTrip(Colour::kBlue), Colour::kBlue);
    // The explicit length of 5 is needed, as the constructor would otherwise stop at the zero
    // byte.
    std::string sjis("\x82\xa0\x00\x8e\x9a", 5);  // bytes pass unchanged, zero byte included
    EXPECT_EQ(RoundTrip(sjis), sjis);
    EXPECT_EQ(RoundTrip(std::string(70000, 'q')), std::string(70000, 'q'));
    EXPECT_EQ(RoundTrip(std::vector<std::string>{"", "a", "bc"}), (std::vector<std::string>{"", "a", "bc"}));
    // vector<bool> hands out proxies instead of real bool references, so its elements cannot be
    // filled in place like those of other vectors.
    EXPECT_EQ(RoundTrip(std::vector<bool>{true, false, true}), (std::vector<bool>{true, false, true}));
    EXPECT_EQ(RoundTrip(std::list<int32_t>{3, 1, 2}), (std::list<int32_t>{3, 1, 2}));
    EXPECT_EQ(RoundTrip(std::deque<char>{'x', 'y'}), (std::deque<char>{'x', 'y'}));
    EXPECT_EQ(RoundTrip(std::set<std::string>{"b", "a"}), (std::set<std::string>{"a", "b"}));
    using Pairs = std::map<std::string, std::pair<uint32_t, uint32_t>>;
    Pairs pairs{{"x", {1, 2}}, {"y", {3, 4}}};
    EXPECT_EQ(RoundTrip(pairs), pairs);
    // The iteration order of a hash map is not fixed, so only the contents are compared and not
    // the bytes.
    std::unordered_map<int32_t, std::vector<std::string>> hashed{{1, {"a"}}, {-7, {}}, {9, {"b", "c"}}};
    EXPECT_EQ(RoundTrip(hashed), hashed);
    // Includes an empty map and an empty set, whose zero counts must not shift whatever follows
    // them.
    std::vector<std::map<uint32_t, std::set<int32_t>>> deep{{{1, {2, 3}}}, {}, {{4, {}}}};
    EXPECT_EQ(RoundTrip(deep), deep);
}

TEST(SerializerTest, RoundTripsOfObjectsInContainers)
{
    std::map<std::string, std::vector<Entry>> byName{
        {"bgm\\track0001.ogg", {Entry("data.pfs.000", 100, 1), Entry("x", 0, -1)}},
        {"se", {}},
    };
    EXPECT_EQ(RoundTrip(byName), byName);
    EXPECT_EQ(RoundTrip(Entry("one", 1, 2)), Entry("one", 1, 2));
    // The string comes right after the object, so it is only found if the read of the object ends
    // exactly at the end of its nested document.
    std::pair<Entry, std::string> pair{Entry("p", 3, 4), "tail"};
    EXPECT_EQ(RoundTrip(pair), pair);
}

TEST(SerializerTest, ObjectsHeldByPointerAreCreatedOnRead)
{
    // The null in the middle has to keep its place, so that the pointer after it is still read
    // from the right position.
    std::vector<std::shared_ptr<Entry>> list{std::make_shared<Entry>("a", 1, 1), nullptr,
                                             std::make_shared<Entry>("b", 2, 2)};
    auto back = RoundTrip(list);
    ASSERT_EQ(back.size(), 3u);
    EXPECT_EQ(*back[0], *list[0]);
    EXPECT_EQ(back[1], nullptr);
    EXPECT_EQ(*back[2], *list[2]);

    CSerializer s;
    s.Write(std::make_shared<Entry>("new", 7, 7), 1);
    std::string doc = s.FinishToString();
    CSerializer reader;
    reader.Attach(doc);
    auto old = std::make_shared<Entry>("old", 0, 0);
    // Both pointers share one object before the read, so a read that filled it in place would
    // change old as well.
    auto held = old;
    EXPECT_TRUE(reader.TryRead(held, 1));
    EXPECT_NE(held, old);  // a fresh object, the old one untouched
    EXPECT_EQ(*held, Entry("new", 7, 7));
    EXPECT_EQ(old->name, "old");
}

TEST(SerializerTest, ObjectMembersMissingFromOlderDocumentsKeepDefaults)
{
    struct OldEntry final : ISerializable {  // an earlier version that saved only the name
        void Save(CSerializer& s) const override { s.Write(std::string("old"), 1); }
        void Load(CSerializer&) override {}
    };
    CSerializer s;
    s.Write(OldEntry(), 1);
    std::string doc = s.FinishToString();
    CSerializer reader;
    reader.Attach(doc);
    // The values 11 and 12 differ from the member defaults of 0, so the test also shows that an
    // object held by value is filled in place and not reset first.
    Entry entry("", 11, 12);
    EXPECT_TRUE(reader.TryRead(entry, 1));
    EXPECT_EQ(entry, Entry("old", 11, 12));
}

// Does not derive from ISerializable, so inside an any it can only be saved through an extension.
struct Point {
    int32_t x = 0;
    int32_t y = 0;
};

// Knows exactly one held type, as the save data's tween records do.
struct PointExtension final : ISerializerExtension {
    bool TrySave(CSerializer& s, const std::any& value) override
    {
        // The pointer form of any_cast gives null for another type instead of throwing. Returning
        // false before anything is written leaves the value to the next extension.
        const Point* p = std::any_cast<Point>(&value);
        if (!p)
            return false;
        s.Write(p->x, 1);
        s.Write(p->y, 2);
        return true;
    }
    bool TryLoad(CSerializer& s, std::any& value) override
    {
        // Goes by the type the any already holds, as no type is stored with the fields. The caller
        // must therefore put a Point in before reading.
        Point* p = std::any_cast<Point>(&value);
        if (!p)
            return false;
        s.TryRead(p->x, 1);
        s.TryRead(p->y, 2);
        return true;
    }
};

struct DeclineAll final : ISerializerExtension {
    int offered = 0;
    // The comma counts the offer and then yields false, so each value is passed on.
    bool TrySave(CSerializer&, const std::any&) override { return ++offered, false; }
    bool TryLoad(CSerializer&, std::any&) override { return ++offered, false; }
};

TEST(SerializerTest, TypeErasedValuesGoThroughTheFirstExtensionThatKnowsThem)
{
    auto decline = std::make_shared<DeclineAll>();
    auto points = std::make_shared<PointExtension>();
    // Registered first, so it is offered each value before PointExtension; the two writes below
    // bring its count to 2.
    AddSerializerExtension(decline);
    AddSerializerExtension(points);

    CSerializer s;
    s.Write(std::any(Point{3, -4}), 1);
    s.Write(std::any(std::string("unknown")), 2);
    std::string doc = s.FinishToString();
    EXPECT_EQ(decline->offered, 2);

    CSerializer reader;
    reader.Attach(doc);
    // The empty Point tells the extensions which type to load; an any without a value would match
    // none of them.
    std::any point = Point{};
    EXPECT_TRUE(reader.TryRead(point, 1));
    EXPECT_EQ(std::any_cast<Point>(point).x, 3);
    EXPECT_EQ(std::any_cast<Point>(point).y, -4);
    std::any other = std::string("kept");
    EXPECT_FALSE(reader.TryRead(other, 2));  // nobody knows a string holder
    EXPECT_EQ(std::any_cast<std::string>(other), "kept");

    // The list is shared by all serializers in the process. An extension left behind would also be
    // offered the values of other tests.
    RemoveSerializerExtension(decline);
    RemoveSerializerExtension(points);
    EXPECT_TRUE(GetSerializerExtensions().empty());
}

// Clear drops the values and the finished table but keeps the serializer keyed: the same write
// afterwards gives the same bytes, table included.
TEST(SerializerTest, ClearStartsTheNextDocument)
{
    CSerializer s;
    s.Write(uint32_t(1), 1);
    std::string first = s.FinishToString();
    EXPECT_EQ(s.FinishToString(), first);  // finishing again adds no second table
    s.Clear();
    s.Write(uint32_t(1), 1);
    EXPECT_EQ(s.FinishToString(), first);
}

}  // namespace
}  // namespace velmora
