#pragma once

#include "Vantry/Containers/IVector.h"
#include "Vantry/Core/CStepGrowthStrategy.h"
#include "Vantry/Core/TDynamicVector.h"
#include "Vantry/Core/TMemoryCopier.h"

namespace Vantry::Containers {

// Vector whose element i is element (index) of source vector i: rearranges channels of other
// vectors without copying them. Sources are not owned; an entry must be set before it is read.
template <class I, class TSource = IVector<I>>
class TVectorMapper : public virtual IVector<I> {
public:
    struct SEntry {
        TSource* source = nullptr;
        int index = 0;
    };

    int GetCount() const override { return m_Entries.GetCount(); }
    ~TVectorMapper() override = default;
    const I& GetAt(int index) const override
    {
        const SEntry& entry = m_Entries[index];
        const TSource& source = *entry.source;
        return source.GetAt(entry.index);
    }
    I& GetAt(int index) override
    {
        const SEntry& entry = m_Entries[index];
        return entry.source->GetAt(entry.index);
    }

    // Sets the entry count with step growth; kept entries survive, new ones are empty.
    void SetSize(int count, bool allowShrink)
    {
        const int old = m_Entries.GetCount();
        m_Entries.SetSize(count, allowShrink);
        for (int i = old; i < m_Entries.GetCount(); ++i)
            m_Entries[i] = SEntry();
    }

    void SetEntry(int position, TSource* source, int index) { m_Entries[position] = SEntry{source, index}; }
    const SEntry& GetEntry(int position) const { return m_Entries[position]; }

private:
    Core::TDynamicVector<SEntry, Core::CStepGrowthStrategy, Core::TMemoryCopier> m_Entries;
};

} // namespace Vantry::Containers
