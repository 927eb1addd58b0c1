// A tag's attributes: a key-ordered string map stored as one sorted array.
#pragma once

#include <algorithm>
#include <cstddef>
#include <initializer_list>
#include <iterator>
#include <map>
#include <stdexcept>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

namespace velmora {

// Offers the part of std::map<std::string, std::string> the engine uses (lookup, insertion,
// erasure, key-ordered iteration through `first`/`second`, equality) over a std::vector kept
// sorted by key, without duplicates. A tag has a handful of attributes and a scenario has
// hundreds of thousands of tags: one allocation per tag instead of one node per attribute,
// and lookups by binary search that take any string view without building a std::string.
//
// Differences from std::map that callers must respect: an insertion or erasure invalidates
// every iterator and reference into the map, and `first` is writable through a non-const
// iterator but must not be changed (it would break the order).
class CAttributeMap final {
public:
    using key_type = std::string;
    using mapped_type = std::string;
    using value_type = std::pair<std::string, std::string>;
    using size_type = std::size_t;
    using difference_type = std::ptrdiff_t;
    using reference = value_type&;
    using const_reference = const value_type&;
    using iterator = std::vector<value_type>::iterator;
    using const_iterator = std::vector<value_type>::const_iterator;
    using reverse_iterator = std::vector<value_type>::reverse_iterator;
    using const_reverse_iterator = std::vector<value_type>::const_reverse_iterator;

    CAttributeMap() = default;
    // Like std::map: of repeated keys the first one wins.
    CAttributeMap(std::initializer_list<value_type> entries) : CAttributeMap(entries.begin(), entries.end()) {}
    template <typename InputIt>
    CAttributeMap(InputIt first, InputIt last) : m_entries(first, last)
    {
        Normalise();
    }
    // Implicit, so that tables written as std::map (by hand, in tests) still convert.
    CAttributeMap(const std::map<std::string, std::string>& map) : m_entries(map.begin(), map.end()) {}
    CAttributeMap& operator=(std::initializer_list<value_type> entries)
    {
        m_entries.assign(entries.begin(), entries.end());
        Normalise();
        return *this;
    }

    iterator begin() noexcept { return m_entries.begin(); }
    iterator end() noexcept { return m_entries.end(); }
    const_iterator begin() const noexcept { return m_entries.begin(); }
    const_iterator end() const noexcept { return m_entries.end(); }
    const_iterator cbegin() const noexcept { return m_entries.cbegin(); }
    const_iterator cend() const noexcept { return m_entries.cend(); }
    reverse_iterator rbegin() noexcept { return m_entries.rbegin(); }
    reverse_iterator rend() noexcept { return m_entries.rend(); }
    const_reverse_iterator rbegin() const noexcept { return m_entries.rbegin(); }
    const_reverse_iterator rend() const noexcept { return m_entries.rend(); }

    bool empty() const noexcept { return m_entries.empty(); }
    size_type size() const noexcept { return m_entries.size(); }
    void reserve(size_type count) { m_entries.reserve(count); }
    void clear() noexcept { m_entries.clear(); }  // keeps the capacity for reuse

    iterator lower_bound(std::string_view key) { return begin() + LowerIndex(key); }
    const_iterator lower_bound(std::string_view key) const { return begin() + LowerIndex(key); }
    iterator find(std::string_view key) { return begin() + FindIndex(key); }
    const_iterator find(std::string_view key) const { return begin() + FindIndex(key); }
    size_type count(std::string_view key) const { return FindIndex(key) != size() ? 1 : 0; }
    bool contains(std::string_view key) const { return FindIndex(key) != size(); }

    std::string& at(std::string_view key) { return const_cast<std::string&>(std::as_const(*this).at(key)); }
    const std::string& at(std::string_view key) const
    {
        size_type i = FindIndex(key);
        if (i == size())
            throw std::out_of_range("CAttributeMap::at");
        return m_entries[i].second;
    }
    std::string& operator[](const std::string& key) { return try_emplace(key).first->second; }
    std::string& operator[](std::string&& key) { return try_emplace(std::move(key)).first->second; }

    // Insertion never replaces an existing value (operator[] and insert_or_assign do).
    template <typename... Args>
    std::pair<iterator, bool> try_emplace(const std::string& key, Args&&... args)
    {
        return TryEmplace(key, std::forward<Args>(args)...);
    }
    template <typename... Args>
    std::pair<iterator, bool> try_emplace(std::string&& key, Args&&... args)
    {
        return TryEmplace(std::move(key), std::forward<Args>(args)...);
    }
    // The hint is where the key would go (end() for keys arriving in order); a wrong hint
    // only costs a search.
    template <typename... Args>
    iterator try_emplace(const_iterator hint, const std::string& key, Args&&... args)
    {
        return TryEmplaceAt(hint, key, std::forward<Args>(args)...);
    }
    template <typename... Args>
    iterator try_emplace(const_iterator hint, std::string&& key, Args&&... args)
    {
        return TryEmplaceAt(hint, std::move(key), std::forward<Args>(args)...);
    }
    std::pair<iterator, bool> insert(const value_type& entry) { return try_emplace(entry.first, entry.second); }
    std::pair<iterator, bool> insert(value_type&& entry)
    {
        return try_emplace(std::move(entry.first), std::move(entry.second));
    }
    template <typename InputIt>
    void insert(InputIt first, InputIt last)
    {
        for (; first != last; ++first)
            insert(*first);
    }
    template <typename... Args>
    std::pair<iterator, bool> emplace(Args&&... args)
    {
        return insert(value_type(std::forward<Args>(args)...));
    }
    template <typename M>
    std::pair<iterator, bool> insert_or_assign(const std::string& key, M&& value)
    {
        return InsertOrAssign(key, std::forward<M>(value));
    }
    template <typename M>
    std::pair<iterator, bool> insert_or_assign(std::string&& key, M&& value)
    {
        return InsertOrAssign(std::move(key), std::forward<M>(value));
    }

    iterator erase(const_iterator position) { return m_entries.erase(position); }
    iterator erase(iterator position) { return m_entries.erase(position); }
    iterator erase(const_iterator first, const_iterator last) { return m_entries.erase(first, last); }
    size_type erase(std::string_view key)
    {
        size_type i = FindIndex(key);
        if (i == size())
            return 0;
        m_entries.erase(m_entries.begin() + i);
        return 1;
    }

    void swap(CAttributeMap& other) noexcept { m_entries.swap(other.m_entries); }
    friend void swap(CAttributeMap& a, CAttributeMap& b) noexcept { a.swap(b); }

    friend bool operator==(const CAttributeMap& a, const CAttributeMap& b) { return a.m_entries == b.m_entries; }
    friend bool operator!=(const CAttributeMap& a, const CAttributeMap& b) { return !(a == b); }

private:
    std::vector<value_type> m_entries;  // ascending by key, keys unique

    // The order of std::string (bytes compared as unsigned), inline: keys are a few bytes
    // long, and a library call would cost more than the comparison.
    static bool Less(std::string_view a, std::string_view b)
    {
        size_type n = std::min(a.size(), b.size());
        for (size_type i = 0; i < n; ++i) {
            if (a[i] != b[i])
                return static_cast<unsigned char>(a[i]) < static_cast<unsigned char>(b[i]);
        }
        return a.size() < b.size();
    }
    size_type LowerIndex(std::string_view key) const
    {
        auto it = std::lower_bound(m_entries.begin(), m_entries.end(), key,
                                   [](const value_type& entry, std::string_view k) { return Less(entry.first, k); });
        return static_cast<size_type>(it - m_entries.begin());
    }
    size_type FindIndex(std::string_view key) const
    {
        size_type i = LowerIndex(key);
        return i != size() && m_entries[i].first == key ? i : size();
    }
    template <typename K, typename... Args>
    std::pair<iterator, bool> TryEmplace(K&& key, Args&&... args)
    {
        size_type i = LowerIndex(key);
        if (i != size() && m_entries[i].first == key)
            return {begin() + i, false};
        return {EmplaceAt(i, std::forward<K>(key), std::forward<Args>(args)...), true};
    }
    template <typename K, typename... Args>
    iterator TryEmplaceAt(const_iterator hint, K&& key, Args&&... args)
    {
        size_type i = static_cast<size_type>(hint - cbegin());
        bool fits = (i == size() || Less(key, m_entries[i].first)) && (i == 0 || Less(m_entries[i - 1].first, key));
        if (!fits)
            return TryEmplace(std::forward<K>(key), std::forward<Args>(args)...).first;
        return EmplaceAt(i, std::forward<K>(key), std::forward<Args>(args)...);
    }
    template <typename K, typename M>
    std::pair<iterator, bool> InsertOrAssign(K&& key, M&& value)
    {
        size_type i = LowerIndex(key);
        if (i != size() && m_entries[i].first == key) {
            m_entries[i].second = std::forward<M>(value);
            return {begin() + i, false};
        }
        return {EmplaceAt(i, std::forward<K>(key), std::forward<M>(value)), true};
    }
    template <typename K, typename... Args>
    iterator EmplaceAt(size_type i, K&& key, Args&&... args)
    {
        return m_entries.emplace(m_entries.begin() + i, std::piecewise_construct,
                                 std::forward_as_tuple(std::forward<K>(key)),
                                 std::forward_as_tuple(std::forward<Args>(args)...));
    }
    // Sorts entries given in any order and drops repeated keys but the first of each.
    void Normalise()
    {
        auto less = [](const value_type& a, const value_type& b) { return Less(a.first, b.first); };
        bool strictlyAscending = std::adjacent_find(m_entries.begin(), m_entries.end(),
                                                    [](const value_type& a, const value_type& b) {
                                                        return !Less(a.first, b.first);
                                                    }) == m_entries.end();
        if (strictlyAscending)
            return;
        std::stable_sort(m_entries.begin(), m_entries.end(), less);
        auto same = [](const value_type& a, const value_type& b) { return a.first == b.first; };
        m_entries.erase(std::unique(m_entries.begin(), m_entries.end(), same), m_entries.end());
    }
};

}  // namespace velmora
