#pragma once

#include "Vantry/Containers/IConstIterator.h"
#include "Vantry/Containers/TStdIterator.h"

namespace Vantry::Containers {

// Read-only iterator over a hash map; the converter turns a const entry into the const I*
// handed out. Holds the map without owning it; must not be used across an insertion or removal.
template <class I, class TMap, class TConverter = TStdMappedPointerConverter<const I>>
class TStdConstIterator : public virtual IConstIterator<I> {
public:
    explicit TStdConstIterator(const TMap* map, TConverter converter = TConverter())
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
    ~TStdConstIterator() override = default;

private:
    const TMap* m_Map;
    typename TMap::const_iterator m_Current {};
    bool m_Valid = false;
    TConverter m_Converter;
};

} // namespace Vantry::Containers
