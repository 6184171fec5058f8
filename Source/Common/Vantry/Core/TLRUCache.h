#pragma once

#include <cstddef>
#include <functional>
#include <list>
#include <unordered_map>
#include <utility>

namespace Vantry::Core {

// A least-recently-used map: a list of (key, value) entries from the most to the least
// recently used and a hash map from each key to its entry. An insertion that brings the
// number of entries to capacity + elasticity or more removes entries from the back until no
// more than capacity remain. Not locked: the owner guards it.
template <class K, class V, class Hash = std::hash<K>, class KeyEqual = std::equal_to<K>>
class TLRUCache
{
public:
    explicit TLRUCache(std::size_t capacity = 64, std::size_t elasticity = 0)
        : m_Capacity(capacity), m_Elasticity(elasticity)
    {
    }

    TLRUCache(const TLRUCache&) = delete;
    TLRUCache& operator=(const TLRUCache&) = delete;

    // False when the key is absent; otherwise its entry moves to the front and its value is
    // copied out.
    bool Lookup(const K& key, V& value)
    {
        const auto found = m_Map.find(key);
        if (found == m_Map.end())
            return false;
        m_Entries.splice(m_Entries.begin(), m_Entries, found->second);
        value = found->second->second;
        return true;
    }

    // A present key takes the value and moves to the front; a new one is put at the front,
    // then the least recently used entries go while there are too many.
    void Insert(const K& key, const V& value)
    {
        const auto found = m_Map.find(key);
        if (found != m_Map.end())
        {
            found->second->second = value;
            m_Entries.splice(m_Entries.begin(), m_Entries, found->second);
            return;
        }
        m_Entries.emplace_front(key, value);
        m_Map.emplace(key, m_Entries.begin());
        if (m_Entries.size() >= m_Capacity + m_Elasticity)
        {
            while (m_Entries.size() > m_Capacity)
            {
                m_Map.erase(m_Entries.back().first);
                m_Entries.pop_back();
            }
        }
    }

    bool Contains(const K& key) const { return m_Map.find(key) != m_Map.end(); }
    std::size_t GetSize() const { return m_Entries.size(); }
    std::size_t GetCapacity() const { return m_Capacity; }

    void Clear()
    {
        m_Map.clear();
        m_Entries.clear();
    }

    // The keys from the most to the least recently used.
    template <class F>
    void ForEachKey(F function) const
    {
        for (const auto& entry : m_Entries)
            function(entry.first);
    }

private:
    using CEntries = std::list<std::pair<K, V>>;

    std::size_t m_Capacity;
    std::size_t m_Elasticity;
    CEntries m_Entries;
    std::unordered_map<K, typename CEntries::iterator, Hash, KeyEqual> m_Map;
};

} // namespace Vantry::Core
