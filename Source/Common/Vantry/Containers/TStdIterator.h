#pragma once

#include "Vantry/Containers/IIterator.h"

namespace Vantry::Containers {

// Converters from a map entry to the element handed out.

// The mapped value is a pointer to (something derived from) I.
template <class I>
struct TStdMappedPointerConverter {
    template <class Entry>
    I* operator()(Entry& entry) const
    {
        return entry.second;
    }
};

// The mapped value is an object derived from I.
template <class I>
struct TStdMappedValueConverter {
    template <class Entry>
    I* operator()(Entry& entry) const
    {
        return &entry.second;
    }
};

// Mutable iterator over a hash map; the converter turns an entry into the I* handed out. Holds
// the map without owning it; must not be used across an insertion into or a removal from it.
template <class I, class TMap, class TConverter = TStdMappedPointerConverter<I>>
class TStdIterator : public virtual IIterator<I> {
public:
    explicit TStdIterator(TMap* map, TConverter converter = TConverter())
        : m_Map(map)
        , m_Converter(converter)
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
    const I* GetValue() const override { return m_Converter(*m_Current); }
    ~TStdIterator() override = default;
    I* GetValue() override { return m_Converter(*m_Current); }

private:
    TMap* m_Map;
    typename TMap::iterator m_Current {};
    bool m_Valid = false;
    TConverter m_Converter;
};

} // namespace Vantry::Containers
