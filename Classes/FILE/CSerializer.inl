// How each value kind is written and read by CSerializer (included by CSerializer.h only).
#pragma once

#include <algorithm>
#include <any>
#include <cstring>
#include <deque>
#include <list>
#include <map>
#include <set>
#include <tuple>
#include <type_traits>
#include <unordered_map>
#include <unordered_set>

#include "BASE/CAttributeMap.h"

namespace velmora {
namespace detail {

// The serializer's private building blocks, open to the value kinds below.
struct SerialAccess {
    static CBinaryStream& Stream(CSerializer& s) { return s.m_stream; }
    static void WriteU32(CSerializer& s, uint32_t value) { s.WriteU32(value); }
    static bool ReadU32(CSerializer& s, uint32_t& value) { return s.ReadU32(value); }
    static CSerializer& BeginNested(CSerializer& s) { return s.BeginNested(); }
    static void EndNested(CSerializer& s) { s.EndNested(); }
    static CSerializer* BeginReadNested(CSerializer& s, uint32_t& length) { return s.BeginReadNested(length); }
    // Elements a count may still announce: each takes at least `minSize` bytes.
    static uint32_t Fitting(CSerializer& s, uint32_t count, uint32_t minSize)
    {
        return std::min(count, s.m_stream.GetRemaining() / minSize);
    }
};

template <typename T>
inline constexpr bool kAlwaysFalse = false;

template <typename T, typename Enable>
struct SerialTraits {
    static_assert(kAlwaysFalse<T>, "CSerializer cannot store this type (no 64-bit or 16-bit scalars)");
};

// bool, char, signed char, unsigned char: one byte (bool as 0 or 1).
template <typename T>
struct ByteTraits {
    static constexpr uint32_t kMinSize = 1;
    static void Write(CSerializer& s, const T& value)
    {
        uint8_t byte = std::is_same_v<T, bool> ? (value ? 1 : 0) : static_cast<uint8_t>(value);
        SerialAccess::Stream(s).Write(&byte, 1);
    }
    static bool TryRead(CSerializer& s, T& value)
    {
        const uint8_t* p = SerialAccess::Stream(s).Take(1);
        if (!p)
            return false;
        if constexpr (std::is_same_v<T, bool>)
            value = *p != 0;
        else
            value = static_cast<T>(*p);
        return true;
    }
};
template <> struct SerialTraits<bool> : ByteTraits<bool> {};
template <> struct SerialTraits<char> : ByteTraits<char> {};
template <> struct SerialTraits<signed char> : ByteTraits<signed char> {};
template <> struct SerialTraits<unsigned char> : ByteTraits<unsigned char> {};

// int32_t, uint32_t, float (its bits) and enumerations: four bytes.
template <typename T>
struct WordTraits {
    static constexpr uint32_t kMinSize = 4;
    static void Write(CSerializer& s, const T& value)
    {
        uint32_t bits;
        if constexpr (std::is_enum_v<T>)
            bits = static_cast<uint32_t>(static_cast<std::underlying_type_t<T>>(value));
        else if constexpr (std::is_same_v<T, float>)
            std::memcpy(&bits, &value, 4);
        else
            bits = static_cast<uint32_t>(value);
        SerialAccess::WriteU32(s, bits);
    }
    static bool TryRead(CSerializer& s, T& value)
    {
        uint32_t bits;
        if (SerialAccess::ReadU32(s, bits))
            return false;
        if constexpr (std::is_enum_v<T>)
            value = static_cast<T>(static_cast<std::underlying_type_t<T>>(static_cast<int32_t>(bits)));
        else if constexpr (std::is_same_v<T, float>)
            std::memcpy(&value, &bits, 4);
        else
            value = static_cast<T>(bits);
        return true;
    }
};
template <> struct SerialTraits<int32_t> : WordTraits<int32_t> {};
template <> struct SerialTraits<uint32_t> : WordTraits<uint32_t> {};
template <> struct SerialTraits<float> : WordTraits<float> {};
template <typename T>
struct SerialTraits<T, std::enable_if_t<std::is_enum_v<T>>> : WordTraits<T> {
    static_assert(sizeof(T) <= 4, "enumerations are stored as 32 bits");
};

template <>
struct SerialTraits<std::string> {
    static constexpr uint32_t kMinSize = 4;
    static void Write(CSerializer& s, const std::string& value)
    {
        uint32_t length = static_cast<uint32_t>(value.size());
        SerialAccess::WriteU32(s, length);
        SerialAccess::Stream(s).Write(value.data(), length);
    }
    static bool TryRead(CSerializer& s, std::string& value)
    {
        uint32_t length = 0;
        bool cut = SerialAccess::ReadU32(s, length);
        const uint8_t* p = SerialAccess::Stream(s).Take(length);
        if (cut || !p) {
            value.clear();
            return false;
        }
        value.assign(reinterpret_cast<const char*>(p), length);
        return true;
    }
};

// vector, list, deque: count, then the elements in order.
template <typename C>
struct SequenceTraits {
    using E = typename C::value_type;
    static constexpr uint32_t kMinSize = 4;
    static void Write(CSerializer& s, const C& value)
    {
        SerialAccess::WriteU32(s, static_cast<uint32_t>(value.size()));
        for (const E& element : value)
            SerialTraits<E>::Write(s, element);
    }
    static bool TryRead(CSerializer& s, C& value)
    {
        value.clear();
        uint32_t count;
        if (SerialAccess::ReadU32(s, count))
            return false;
        if constexpr (std::is_same_v<C, std::vector<E>>)
            value.reserve(SerialAccess::Fitting(s, count, SerialTraits<E>::kMinSize));
        // Every element read consumes input, so a false count ends with the input.
        for (uint32_t i = 0; i < count; ++i) {
            if constexpr (std::is_same_v<E, bool>) {
                bool element = false;
                if (!SerialTraits<bool>::TryRead(s, element))
                    return false;
                value.push_back(element);
            } else {
                value.emplace_back();
                if (!SerialTraits<E>::TryRead(s, value.back())) {
                    value.pop_back();
                    return false;
                }
            }
        }
        return true;
    }
};
template <typename E, typename A> struct SerialTraits<std::vector<E, A>> : SequenceTraits<std::vector<E, A>> {};
template <typename E, typename A> struct SerialTraits<std::list<E, A>> : SequenceTraits<std::list<E, A>> {};
template <typename E, typename A> struct SerialTraits<std::deque<E, A>> : SequenceTraits<std::deque<E, A>> {};

// set, unordered_set: count, then the elements; read elements are inserted.
template <typename C>
struct SetTraits {
    using E = typename C::value_type;
    static constexpr uint32_t kMinSize = 4;
    static void Write(CSerializer& s, const C& value)
    {
        SerialAccess::WriteU32(s, static_cast<uint32_t>(value.size()));
        for (const E& element : value)
            SerialTraits<E>::Write(s, element);
    }
    static bool TryRead(CSerializer& s, C& value)
    {
        value.clear();
        uint32_t count;
        if (SerialAccess::ReadU32(s, count))
            return false;
        for (uint32_t i = 0; i < count; ++i) {
            E element{};
            if (!SerialTraits<E>::TryRead(s, element))
                return false;
            value.emplace_hint(value.end(), std::move(element));  // written in order: O(1)
        }
        return true;
    }
};
template <typename E, typename L, typename A> struct SerialTraits<std::set<E, L, A>> : SetTraits<std::set<E, L, A>> {};
template <typename E, typename H, typename Q, typename A>
struct SerialTraits<std::unordered_set<E, H, Q, A>> : SetTraits<std::unordered_set<E, H, Q, A>> {};

// map, unordered_map: count, then key and value per entry. A repeated key keeps its first value.
template <typename C, bool kHashed>
struct MapTraits {
    using K = typename C::key_type;
    using V = typename C::mapped_type;
    static constexpr uint32_t kMinSize = 4;
    static void Write(CSerializer& s, const C& value)
    {
        SerialAccess::WriteU32(s, static_cast<uint32_t>(value.size()));
        for (const auto& entry : value) {
            SerialTraits<K>::Write(s, entry.first);
            SerialTraits<V>::Write(s, entry.second);
        }
    }
    static bool TryRead(CSerializer& s, C& value)
    {
        value.clear();
        uint32_t count;
        if (SerialAccess::ReadU32(s, count))
            return false;
        if constexpr (kHashed)
            value.reserve(SerialAccess::Fitting(s, count, SerialTraits<K>::kMinSize + SerialTraits<V>::kMinSize));
        for (uint32_t i = 0; i < count; ++i) {
            K key{};
            if (!SerialTraits<K>::TryRead(s, key))
                return false;
            size_t before = value.size();
            // An ordered map's entries come in ascending order, so the end is the right hint.
            auto it = value.try_emplace(value.end(), std::move(key));
            if (value.size() == before) {
                V ignored{};
                if (!SerialTraits<V>::TryRead(s, ignored))
                    return false;
            } else if (!SerialTraits<V>::TryRead(s, it->second)) {
                value.erase(it);
                return false;
            }
        }
        return true;
    }
};
template <typename K, typename V, typename L, typename A>
struct SerialTraits<std::map<K, V, L, A>> : MapTraits<std::map<K, V, L, A>, false> {};
template <typename K, typename V, typename H, typename Q, typename A>
struct SerialTraits<std::unordered_map<K, V, H, Q, A>> : MapTraits<std::unordered_map<K, V, H, Q, A>, true> {};
// Stored exactly as the std::map it stands in for.
template <> struct SerialTraits<CAttributeMap> : MapTraits<CAttributeMap, false> {};

template <typename A, typename B>
struct SerialTraits<std::pair<A, B>> {
    static constexpr uint32_t kMinSize = SerialTraits<A>::kMinSize + SerialTraits<B>::kMinSize;
    static void Write(CSerializer& s, const std::pair<A, B>& value)
    {
        SerialTraits<A>::Write(s, value.first);
        SerialTraits<B>::Write(s, value.second);
    }
    static bool TryRead(CSerializer& s, std::pair<A, B>& value)
    {
        return SerialTraits<A>::TryRead(s, value.first) && SerialTraits<B>::TryRead(s, value.second);
    }
};

// Objects that save themselves: a nested document.
template <typename T>
struct SerialTraits<T, std::enable_if_t<std::is_base_of_v<ISerializable, T>>> {
    static constexpr uint32_t kMinSize = 4;
    static void Write(CSerializer& s, const T& value)
    {
        value.Save(SerialAccess::BeginNested(s));
        SerialAccess::EndNested(s);
    }
    static bool TryRead(CSerializer& s, T& value)
    {
        uint32_t length;
        CSerializer* child = SerialAccess::BeginReadNested(s, length);
        if (!child)
            return false;
        value.Load(*child);
        return true;
    }
};

// An object held by pointer: a nested document, read into a new default-constructed object.
// A null pointer is stored as length 0 (no document), which reads back as null.
template <typename T>
struct SerialTraits<std::shared_ptr<T>, std::enable_if_t<std::is_base_of_v<ISerializable, T>>> {
    static constexpr uint32_t kMinSize = 4;
    static void Write(CSerializer& s, const std::shared_ptr<T>& value)
    {
        if (!value) {
            SerialAccess::WriteU32(s, 0);
            return;
        }
        value->Save(SerialAccess::BeginNested(s));
        SerialAccess::EndNested(s);
    }
    static bool TryRead(CSerializer& s, std::shared_ptr<T>& value)
    {
        uint32_t length;
        CSerializer* child = SerialAccess::BeginReadNested(s, length);
        if (!child)
            return false;
        if (length == 0) {
            value.reset();
            return true;
        }
        value = std::make_shared<T>();
        value->Load(*child);
        return true;
    }
};

// A type-erased value: a nested document written and read by the first registered extension
// that knows the held type. Reading returns false when none does.
template <>
struct SerialTraits<std::any> {
    static constexpr uint32_t kMinSize = 4;
    static void Write(CSerializer& s, const std::any& value)
    {
        CSerializer& child = SerialAccess::BeginNested(s);
        for (const auto& extension : GetSerializerExtensions()) {
            if (extension->TrySave(child, value))
                break;
        }
        SerialAccess::EndNested(s);
    }
    static bool TryRead(CSerializer& s, std::any& value)
    {
        uint32_t length;
        CSerializer* child = SerialAccess::BeginReadNested(s, length);
        if (!child)
            return false;
        for (const auto& extension : GetSerializerExtensions()) {
            if (extension->TryLoad(*child, value))
                return true;
        }
        return false;
    }
};

}  // namespace detail

inline void CSerializer::WriteU32(uint32_t value)
{
    uint8_t bytes[4] = {uint8_t(value), uint8_t(value >> 8), uint8_t(value >> 16), uint8_t(value >> 24)};
    m_stream.Write(bytes, 4);
}

inline bool CSerializer::ReadU32(uint32_t& value)
{
    const uint8_t* p = m_stream.Take(4);
    if (!p)
        return true;
    value = uint32_t(p[0]) | uint32_t(p[1]) << 8 | uint32_t(p[2]) << 16 | uint32_t(p[3]) << 24;
    return false;
}

inline bool CSerializer::TrySeekField(uint32_t id)
{
    if (!m_keyed || id == 0)
        return true;
    const uint32_t* offset = FindField(id);
    if (!offset)
        return false;
    m_stream.SetPosition(*offset);
    return true;
}

template <typename T>
void CSerializer::Write(const T& value, uint32_t id)
{
    MarkField(id);
    detail::SerialTraits<T>::Write(*this, value);
}

inline void CSerializer::Write(const char* text, uint32_t id)
{
    MarkField(id);
    uint32_t length = text ? static_cast<uint32_t>(std::strlen(text)) : 0;
    WriteU32(length);
    m_stream.Write(text, length);
}

template <typename T>
bool CSerializer::TryRead(T& value, uint32_t id)
{
    if (!TrySeekField(id))
        return false;
    return detail::SerialTraits<T>::TryRead(*this, value);
}

}  // namespace velmora
