// Tests of the serializer's reader on cut, corrupt and mistyped documents.
#include "FILE/CSerializer.h"

#include <gtest/gtest.h>

#include <cstring>
#include <functional>
#include <list>
#include <map>
#include <set>
#include <string>
#include <vector>

namespace velmora {
namespace {

// Spells a document word by word, so a table can hold counts and offsets that do not match the
// data. Each call returns the object itself, so calls chain in document order.
struct Bytes {
    std::string bytes;
    Bytes& U32(uint32_t v)
    {
        // Low byte first whatever the host's byte order: U32(28) appends 1C 00 00 00.
        for (int i = 0; i < 4; ++i)
            bytes.push_back(static_cast<char>(v >> (8 * i)));
        return *this;
    }
    Bytes& Raw(const std::string& s)
    {
        bytes += s;
        return *this;
    }
};

// The document in a heap block of exactly its size, so that the address sanitizer sees any
// read past its end.
class ExactBlock {
public:
    explicit ExactBlock(const std::string& bytes) : m_size(static_cast<uint32_t>(bytes.size()))
    {
        // Empty input still gets a block of one byte, while m_size stays 0, so the reader is told
        // that nothing may be read.
        m_data = std::make_unique<uint8_t[]>(bytes.size() + (bytes.empty() ? 1 : 0));
        std::memcpy(m_data.get(), bytes.data(), bytes.size());
    }
    // Hands on what Attach returns, which the tests expect to be false for a table that fits and
    // true for one that claims more entries than the document holds.
    bool AttachTo(CSerializer& s) const { return s.Attach(m_data.get(), m_size); }

private:
    // The reader is given a bare pointer, so the block has to stay alive until the last read.
    std::unique_ptr<uint8_t[]> m_data;
    uint32_t m_size;
};

struct Record final : ISerializable {
    std::string path;
    uint32_t offset = 0;
    uint32_t size = 0;
    // Borrowed counter of Load calls, not part of the saved data. Null in records made by
    // containers, which then count nothing.
    int* loads = nullptr;
    void Save(CSerializer& s) const override
    {
        s.Write(path, 1);
        s.Write(offset, 2);
        s.Write(size, 3);
    }
    void Load(CSerializer& s) override
    {
        // Counted before any field is read, so a Load that finds no fields still shows.
        if (loads)
            ++*loads;
        s.TryRead(path, 1);
        s.TryRead(offset, 2);
        s.TryRead(size, 3);
    }
};

using Index = std::map<std::string, Record>;

// Four tagged fields and one untagged string. The table therefore has four entries and takes 4 + 4
// * 8 = 36 bytes, with the values behind it in the order written.
std::string RichDocument()
{
    Index index;
    index["bgm\\a.ogg"].path = "root.pfs";
    index["bgm\\a.ogg"].offset = 64;
    index["se\\b.wav"].size = 9;
    CSerializer s;
    s.Write(index, 1);
    s.Write(std::vector<std::string>{"x", "yz"}, 2);
    s.Write(std::map<std::string, std::pair<uint32_t, uint32_t>>{{"k", {1, 2}}}, 3);
    s.Write(uint32_t(77), 4);
    // Has no table entry: it can only be read by carrying on directly after field 4.
    s.Write(std::string("tail"));
    return s.FinishToString();
}

// Reads every field of RichDocument; true when all of them came out whole.
bool ReadAllFields(CSerializer& reader)
{
    Index index;
    std::vector<std::string> strings;
    std::map<std::string, std::pair<uint32_t, uint32_t>> pairs;
    uint32_t word = 0;
    std::string tail;
    bool whole = reader.TryRead(index, 1);
    // &= does not short-circuit, so the later reads still run against a broken document after an
    // earlier one has failed.
    whole &= reader.TryRead(strings, 2);
    whole &= reader.TryRead(pairs, 3);
    whole &= reader.TryRead(word, 4);
    whole &= reader.TryRead(tail);
    return whole;
}

// The uncut document is read first, to show that a failure further down comes from the cut alone.
// Cuts below 36 bytes break the table and longer ones the values; even a cut of one byte hits the
// untagged tail, which lies last.
TEST(SerializerBadInputTest, EveryCutOfADocumentReadsIncomplete)
{
    std::string doc = RichDocument();
    {
        CSerializer reader;
        ExactBlock block(doc);
        EXPECT_FALSE(block.AttachTo(reader));
        EXPECT_TRUE(ReadAllFields(reader));
    }
    for (size_t n = 0; n < doc.size(); ++n) {
        CSerializer reader;
        ExactBlock block(doc.substr(0, n));
        // The result is not checked, since it depends on where the cut falls; the reads have to
        // reveal it in every case.
        block.AttachTo(reader);
        EXPECT_FALSE(ReadAllFields(reader)) << "cut at " << n;
    }
}

// A count or length far beyond the input: the read stops with the input and allocates
// no more than the input can describe.
TEST(SerializerBadInputTest, HugeCountsAndLengthsStopAtTheEndOfInput)
{
    const uint32_t huge = 0xFFFFFFFFu;
    const std::string ten(10, '\x01');
    struct Case {
        const char* kind;
        std::function<bool(CSerializer&)> read;
    };
    const Case cases[] = {
        {"vector<uint32>",
         [](CSerializer& s) {
             // Ten bytes hold two whole words with two bytes over, so two elements are kept and
             // the third read fails.
             std::vector<uint32_t> v;
             bool ok = s.TryRead(v);
             EXPECT_LE(v.capacity(), 10u);
             EXPECT_EQ(v.size(), 2u);
             return ok;
         }},
        {"vector<string>",
         [](CSerializer& s) {
             std::vector<std::string> v{"old"};
             bool ok = s.TryRead(v);
             EXPECT_TRUE(v.empty());  // the first length (0x01010101) does not fit
             EXPECT_LE(v.capacity(), 10u);
             return ok;
         }},
        {"list<char>",
         [](CSerializer& s) {
             // One byte per element, so all ten are kept before the input runs out.
             std::list<char> v;
             bool ok = s.TryRead(v);
             EXPECT_EQ(v.size(), 10u);
             return ok;
         }},
        {"set<char>", [](CSerializer& s) { std::set<char> v; return s.TryRead(v); }},
        {"map<char,char>", [](CSerializer& s) { std::map<char, char> v; return s.TryRead(v); }},
        {"unordered_map<char,uint32>",
         [](CSerializer& s) {
             // A pair takes 5 bytes, so ten bytes give two pairs, both with key 1, and one entry
             // remains. The bucket limit shows that the claimed count is not reserved up front.
             std::unordered_map<char, uint32_t> v;
             bool ok = s.TryRead(v);
             EXPECT_LE(v.bucket_count(), 64u);
             EXPECT_EQ(v.size(), 1u);
             return ok;
         }},
        {"string",
         [](CSerializer& s) {
             // A string whose length does not fit ends up empty instead of keeping its old value.
             std::string v = "old";
             bool ok = s.TryRead(v);
             EXPECT_EQ(v, "");
             return ok;
         }},
        {"object",
         [](CSerializer& s) {
             // The length is checked before the object is touched, so Load is not called at all.
             int loads = 0;
             Record r;
             r.loads = &loads;
             bool ok = s.TryRead(r);
             EXPECT_EQ(loads, 0);
             return ok;
         }},
        {"pointer",
         [](CSerializer& s) {
             // The second reference keeps the first object alive, so the comparison shows that a
             // failed read neither replaces nor resets the pointer.
             auto p = std::make_shared<Record>();
             auto old = p;
             bool ok = s.TryRead(p);
             EXPECT_EQ(p, old);
             return ok;
         }},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.kind);
        // Unkeyed, so the first word is taken as the value's own count or length and not as the
        // size of a table.
        CSerializer reader(false);
        ExactBlock block(Bytes().U32(huge).Raw(ten).bytes);
        block.AttachTo(reader);
        EXPECT_FALSE(c.read(reader));
    }
}

TEST(SerializerBadInputTest, OffsetsOutsideTheDocumentReadNothing)
{
    Bytes doc;
    // The table fills bytes 0 to 27 and "ab" bytes 28 and 29. Fields 1 and 3 point far past the
    // end; field 2 starts inside but needs four bytes.
    doc.U32(3).U32(1).U32(0xFFFFFFF0).U32(2).U32(28).U32(3).U32(0x7FFFFFFF).Raw("ab");
    CSerializer reader;
    ExactBlock block(doc.bytes);
    // The table itself is whole, so Attach reports nothing; bad offsets only show when their
    // fields are read.
    EXPECT_FALSE(block.AttachTo(reader));
    uint32_t one = 5;
    uint32_t two = 6;
    std::string three = "old";
    EXPECT_FALSE(reader.TryRead(one, 1));
    EXPECT_FALSE(reader.TryRead(two, 2));  // two bytes left at offset 28
    EXPECT_FALSE(reader.TryRead(three, 3));
    EXPECT_EQ(one, 5u);
    EXPECT_EQ(two, 6u);
    EXPECT_EQ(three, "");
}

TEST(SerializerBadInputTest, TableLongerThanTheDocumentKeepsWhatFits)
{
    Bytes doc;
    // Claims 1000 entries but holds one, id 1 at offset 12, which is exactly the end of the
    // document. The field is therefore known but has no bytes to read.
    doc.U32(1000).U32(1).U32(12);
    CSerializer reader;
    ExactBlock block(doc.bytes);
    EXPECT_TRUE(block.AttachTo(reader));
    EXPECT_TRUE(reader.HasField(1));
    uint32_t value = 9;
    EXPECT_FALSE(reader.TryRead(value, 1));
    EXPECT_EQ(value, 9u);
}

TEST(SerializerBadInputTest, UnorderedTableStillFindsEveryField)
{
    Bytes doc;  // ids 7, 3, 7: the later 7 wins
    // The table ends at 28, where the values 70, 30 and 71 follow at 28, 32 and 36.
    doc.U32(3).U32(7).U32(28).U32(3).U32(32).U32(7).U32(36).U32(70).U32(30).U32(71);
    CSerializer reader;
    ExactBlock block(doc.bytes);
    block.AttachTo(reader);
    uint32_t three = 0, seven = 0;
    EXPECT_TRUE(reader.TryRead(three, 3));
    EXPECT_TRUE(reader.TryRead(seven, 7));
    EXPECT_EQ(three, 30u);
    EXPECT_EQ(seven, 71u);
}

// A field read as another kind than it was written with: the reader fails or reads garbage
// values, but stays inside the document.
TEST(SerializerBadInputTest, FieldReadAsAnotherKindStaysInBounds)
{
    CSerializer s;
    s.Write(uint32_t(0xFFFFFFF0), 1);  // as a length or count: far more than the document holds
    s.Write(std::string("abc"), 2);    // as a nested document: three bytes without a table
    std::string doc = s.FinishToString();
    CSerializer reader;
    ExactBlock block(doc);
    block.AttachTo(reader);
    Record record;
    std::map<std::string, std::vector<Record>> nested;
    std::vector<std::shared_ptr<Record>> pointers;
    EXPECT_FALSE(reader.TryRead(record, 1));
    // After the huge count, the bytes of field 2 serve as the first key "abc"; the input then ends
    // before that key's vector count.
    EXPECT_FALSE(reader.TryRead(nested, 1));
    EXPECT_FALSE(reader.TryRead(pointers, 1));
    record.offset = 4;
    EXPECT_TRUE(reader.TryRead(record, 2));
    EXPECT_EQ(record.offset, 4u);
    // Here 3 is the count, and the three bytes left are too few for the first element's length.
    EXPECT_FALSE(reader.TryRead(pointers, 2));
}

TEST(SerializerBadInputTest, NestedDocumentWithCorruptTableLoadsNothing)
{
    Bytes inner;
    // The inner table claims 0x10000000 entries, yet the four bytes after the count do not make
    // even one entry of eight.
    inner.U32(0x10000000).U32(1);
    Bytes doc;
    doc.U32(1).U32(1).U32(12).U32(uint32_t(inner.bytes.size())).Raw(inner.bytes);
    CSerializer reader;
    ExactBlock block(doc.bytes);
    block.AttachTo(reader);
    int loads = 0;
    Record record;
    record.loads = &loads;
    record.offset = 3;
    // The outer length of 8 fits, so the read succeeds and Load runs once; its own reads find no
    // field and leave the members alone.
    EXPECT_TRUE(reader.TryRead(record, 1));
    EXPECT_EQ(loads, 1);
    EXPECT_EQ(record.offset, 3u);
}

}  // namespace
}  // namespace velmora
