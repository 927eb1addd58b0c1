// The field-id keyed binary encoding of archive indexes, save files and online saves.
#pragma once

#include <cstdint>
#include <memory>
#include <string>
#include <utility>
#include <vector>

#include "FILE/CBinaryStream.h"
#include "FILE/ISerializable.h"

namespace velmora {

namespace detail {
template <typename T, typename Enable = void>
struct SerialTraits;
struct SerialAccess;
}  // namespace detail

// Writes values into a document and reads them back. A document of a keyed serializer is
//   u32 N, N × (u32 field id, u32 offset from the document start) ascending by id, body.
// Values, little-endian: bool/char/uint8_t 1 byte; int32_t, uint32_t, enumerations, float bits
// 4 bytes; string: u32 length + bytes; vector/list/deque/set: u32 count + elements; map,
// unordered_map and CAttributeMap: u32 count + (key, value) per entry; pair: first, second;
// nested objects (ISerializable, shared_ptr of one, std::any through the extensions): u32
// length + a complete document of their own (a null shared_ptr: length 0, read back as null;
// a read one is made with its default constructor). Only the outermost value of a call
// carries the field id.
//
// Write(value, id) records the field at the current position (id 0: untagged). TryRead(value,
// id) returns true when the value was read. A keyed read of an id the document lacks (an older
// document lacks the newer fields) returns false and leaves the value as it was. A read that
// runs out of data also returns false: scalars stay as they were, a string or container comes
// out with what could be read (empty when its length could not be read), a nested object cut
// short is not loaded at all. Reading never reads outside the attached bytes and never allocates
// more than the remaining bytes can describe.
class CSerializer {
public:
    explicit CSerializer(bool keyed = true);
    CSerializer(const CSerializer&) = delete;
    CSerializer& operator=(const CSerializer&) = delete;
    ~CSerializer();

    template <typename T>
    void Write(const T& value, uint32_t id = 0);
    void Write(const char* text, uint32_t id = 0);
    template <typename T>
    bool TryRead(T& value, uint32_t id = 0);

    // Reads from the caller's bytes, without copying them: they must stay alive and unchanged
    // while reading. A keyed serializer reads its field table first. Returns true when the
    // table is cut short (the entries that fit are kept).
    bool Attach(const void* bytes, uint32_t size);
    bool Attach(const std::string& bytes) { return Attach(bytes.data(), static_cast<uint32_t>(bytes.size())); }
    // The document: for a keyed serializer the field table is put in front of what was written.
    // Call once per document; Clear() starts the next one.
    const CBinaryStream::CMemoryInfo& Finish();
    std::string FinishToString() { return Finish().ToString(); }
    // Forgets everything written or attached.
    void Clear();

    bool IsKeyed() const { return m_keyed; }
    // Whether the attached document (or what was written so far) has field `id`.
    bool HasField(uint32_t id) const { return FindField(id) != nullptr; }
    CBinaryStream& GetStream() { return m_stream; }

private:
    friend struct detail::SerialAccess;
    using FieldTable = std::vector<std::pair<uint32_t, uint32_t>>;  // ascending by id

    const uint32_t* FindField(uint32_t id) const;
    // Begin of a tagged write: records the field's offset.
    void MarkField(uint32_t id);
    // Begin of a tagged read: moves to the field and returns true; false when the document
    // lacks it.
    bool TrySeekField(uint32_t id);

    void WriteU32(uint32_t value);
    // True when the input is used up (value unchanged).
    bool ReadU32(uint32_t& value);
    // A nested value is written into the child, then ended: length + the child's document.
    CSerializer& BeginNested();
    void EndNested();
    // The child attached to the next nested document (its length in `length`), or nullptr when
    // the document is cut short.
    CSerializer* BeginReadNested(uint32_t& length);
    // Puts the table in front of the chunks (keyed) and returns the document's length.
    uint32_t PlaceTable();

    CBinaryStream m_stream;
    bool m_keyed;
    bool m_finished = false;  // the table already sits in the stream
    std::unique_ptr<CSerializer> m_child;  // created on first use; reused for every nested value
    FieldTable m_table;
};

}  // namespace velmora

#include "FILE/CSerializer.inl"
