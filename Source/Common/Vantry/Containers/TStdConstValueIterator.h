#pragma once

#include "Vantry/Containers/IConstValueIterator.h"

namespace Vantry::Containers {

// Access policy handing out the entry's key as a C string (for CCharString or const char* keys).
struct CStdKeyNameAccess {
    template <class Entry>
    const char* operator()(const Entry& entry) const
    {
        return AsText(entry.first);
    }

private:
    static const char* AsText(const char* key) { return key; }
    template <class TKey>
    static const char* AsText(const TKey& key)
    {
        return key.GetString();
    }
};

// Value iterator over a hash map; the access policy turns a const entry into the V handed out.
// Holds the map without owning it; must not be used across an insertion or removal.
template <class V, class TMap, class TAccess = CStdKeyNameAccess>
class TStdConstValueIterator : public virtual IConstValueIterator<V> {
public:
    explicit TStdConstValueIterator(const TMap* map, TAccess access = TAccess())
        : m_Map(map)
        , m_Access(access)
    {
    }

    bool IsEnd() const override { return !m_Valid || m_Current == m_Map->end(); }
    void Close() override { m_Valid = false; }
    void Begin() override
    {
        m_Valid = m_Map != nullptr;
        if (m_Valid)
            m_Current = m_Map->begin();
    }
    void Next() override
    {
        if (!IsEnd())
            ++m_Current;
    }
    V GetValue() const override { return m_Access(*m_Current); }
    ~TStdConstValueIterator() override = default;

private:
    const TMap* m_Map;
    typename TMap::const_iterator m_Current {};
    bool m_Valid = false;
    TAccess m_Access;
};

} // namespace Vantry::Containers
