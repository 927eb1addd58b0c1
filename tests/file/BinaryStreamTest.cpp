// Tests of the chunked in-memory byte stream.
#include "FILE/CBinaryStream.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace velmora {
namespace {

// Letters repeat every 26 bytes from first, so upper and lower case tell two writes apart. 256 is
// not a multiple of 26, so bytes that land one chunk too early or too late also show.
std::string Pattern(size_t n, char first)
{
    std::string bytes(n, '\0');
    for (size_t i = 0; i < n; ++i)
        bytes[i] = static_cast<char>(first + i % 26);
    return bytes;
}

// Before Flatten the sizes count the unused room of the last chunk: ten written bytes show as 256.
std::vector<uint32_t> ChunkSizes(const CBinaryStream& stream)
{
    std::vector<uint32_t> sizes;
    for (const auto& chunk : stream.GetChunks())
        sizes.push_back(chunk.GetSize());
    return sizes;
}

TEST(BinaryStreamTest, LargeWriteIntoEmptyStreamTakesOneChunkOfItsSize)
{
    CBinaryStream stream;
    std::string bytes = Pattern(300, 'a');
    stream.Write(bytes.data(), 300);
    // 300 bytes exceed the 256-byte minimum, so the chunk is exactly as large as the write.
    EXPECT_EQ(ChunkSizes(stream), (std::vector<uint32_t>{300}));
    EXPECT_EQ(stream.GetPosition(), 300u);
    EXPECT_EQ(stream.Flatten().ToString(), bytes);
}

TEST(BinaryStreamTest, WriteSpillsIntoNewChunkOfAtLeast256Bytes)
{
    CBinaryStream stream;
    std::string head = Pattern(10, 'A');
    std::string tail = Pattern(300, 'a');
    stream.Write(head.data(), 10);
    stream.Write(tail.data(), 300);
    // The first 10 bytes open a 256-byte chunk, 246 bytes of the tail fill it, and the other 54
    // open a second chunk of the minimum size.
    EXPECT_EQ(ChunkSizes(stream), (std::vector<uint32_t>{256, 256}));
    EXPECT_EQ(stream.GetPosition(), 310u);
    const auto& flat = stream.Flatten();
    EXPECT_EQ(flat.GetSize(), 310u);
    EXPECT_EQ(flat.ToString(), head + tail);
    EXPECT_EQ(ChunkSizes(stream), (std::vector<uint32_t>{256, 54}));  // the last chunk ends at its fill
}

TEST(BinaryStreamTest, OwnChunkKeepsItsBytesWhenMoreIsWrittenAfterIt)
{
    CBinaryStream stream;
    stream.Write("abc", 3);
    // The third argument asks for a chunk of its own: it is not put into the room left behind
    // "abc", and its size is exactly 5. The "xy" that follows opens a third chunk instead of
    // growing this one.
    stream.Write("OWNED", 5, true);
    stream.Write("xy", 2);
    EXPECT_EQ(stream.GetChunks().size(), 3u);
    EXPECT_EQ(stream.GetChunks()[1].GetSize(), 5u);
    EXPECT_EQ(stream.Flatten().ToString(), "abcOWNEDxy");
    EXPECT_EQ(stream.GetPosition(), 10u);
}

TEST(BinaryStreamTest, WritingAfterFlattenContinuesTheData)
{
    CBinaryStream stream;
    stream.Write("abc", 3);
    EXPECT_EQ(stream.Flatten().ToString(), "abc");
    // The first Flatten must not freeze the stream: new bytes go behind "abc", and the next
    // Flatten has to take them in.
    stream.Write("def", 3);
    EXPECT_EQ(stream.Flatten().ToString(), "abcdef");
}

TEST(BinaryStreamTest, FlattenOfNothingIsEmpty)
{
    CBinaryStream stream;
    EXPECT_EQ(stream.Flatten().GetSize(), 0u);
}

TEST(BinaryStreamTest, ReadCopiesWholeRequestsOnly)
{
    CBinaryStream stream;
    char out[8] = {};
    EXPECT_EQ(stream.Read(out, 1), 0u);  // nothing flat yet
    stream.Write("0123456789", 10);
    stream.Flatten();
    // Writing left the position at 10, the end of the data, so reading has to start with a move
    // back to 0.
    stream.SetPosition(0);
    EXPECT_EQ(stream.Read(out, 4), 4u);
    EXPECT_EQ(std::string(out, 4), "0123");
    EXPECT_EQ(stream.Read(out, 7), 0u);  // 6 left: nothing copied, position kept
    EXPECT_EQ(stream.GetPosition(), 4u);
    EXPECT_EQ(stream.Read(out, 6), 6u);
    EXPECT_EQ(std::string(out, 6), "456789");
    EXPECT_EQ(stream.Read(out, 1), 0u);
}

TEST(BinaryStreamTest, PositionPastTheEndReadsNothing)
{
    const char bytes[] = "abcd";
    CBinaryStream stream;
    stream.Attach(bytes, 4);
    // In unsigned 32-bit arithmetic 4 - 0xFFFFFFF0 wraps to 20, so a plain subtraction would claim
    // enough bytes for the read of 4. The position has to be compared with the size first.
    stream.SetPosition(0xFFFFFFF0u);
    char out[4];
    EXPECT_EQ(stream.GetRemaining(), 0u);
    EXPECT_EQ(stream.Read(out, 4), 0u);
    EXPECT_EQ(stream.Take(1), nullptr);
    stream.SetPosition(2);
    // Two bytes are left. The refused Take must not move the position, or the Take of 2 after it
    // would fail as well.
    EXPECT_EQ(stream.Take(3), nullptr);
    EXPECT_NE(stream.Take(2), nullptr);
}

TEST(BinaryStreamTest, AttachReadsTheCallersBytesInPlace)
{
    std::string bytes = "payload";
    CBinaryStream stream;
    stream.Write("old", 3);
    stream.Attach(bytes.data(), 7);
    EXPECT_TRUE(stream.GetChunks().empty());
    EXPECT_EQ(stream.GetPosition(), 0u);
    const uint8_t* p = stream.Take(7);
    // Equal addresses prove that nothing was copied, so the caller's buffer has to outlive the
    // reading.
    EXPECT_EQ(reinterpret_cast<const char*>(p), bytes.data());
    stream.Reset();
    EXPECT_EQ(stream.GetRemaining(), 0u);
}

TEST(BinaryStreamTest, AppendMovesChunksBehindOrInFront)
{
    struct Case {
        bool atFront;
        std::string expected;
    } cases[] = {{false, "head-partBODY"}, {true, "BODYhead-part"}};
    for (const Case& c : cases) {
        CBinaryStream stream;
        stream.Write("head-", 5);
        stream.Write("part", 4);  // the last chunk has room left: nothing of it may show
        CBinaryStream other;
        other.Write("BO", 2);
        // An own chunk gives other two chunks, so the case also shows that moved chunks keep their
        // order among themselves.
        other.Write("DY", 2, true);
        stream.Append(other, c.atFront);
        // 5 + 4 bytes of its own and 4 moved ones: the position counts the bytes of both streams,
        // whichever end they went to.
        EXPECT_EQ(stream.GetPosition(), 13u);
        EXPECT_TRUE(other.GetChunks().empty());
        EXPECT_EQ(other.GetPosition(), 0u);
        EXPECT_EQ(stream.Flatten().ToString(), c.expected) << "atFront " << c.atFront;
        // Later writes go to the end of the joined data, even when the appended chunks went to the
        // front.
        stream.Write("!", 1);
        EXPECT_EQ(stream.Flatten().ToString(), c.expected + "!") << "atFront " << c.atFront;
    }
}

TEST(BinaryStreamTest, AppendIntoEmptyStreamThenWrite)
{
    CBinaryStream stream;
    CBinaryStream other;
    other.Write("abc", 3);
    // With no chunks to go in front of, atFront makes no difference, and the next write still
    // lands behind the moved bytes.
    stream.Append(other, true);
    stream.Write("def", 3);
    EXPECT_EQ(stream.Flatten().ToString(), "abcdef");
    EXPECT_EQ(stream.GetPosition(), 6u);
}

}  // namespace
}  // namespace velmora
