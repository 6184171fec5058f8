#pragma once

#include "Vantry/Containers/IValueVector.h"
#include "Vantry/Core/CStepGrowthStrategy.h"
#include "Vantry/Core/TDynamicVector.h"
#include "Vantry/Core/TEqualOperatorCopier.h"

namespace Vantry::Containers {

// Value vector over elements P that hold one counted reference each (RefCountItemPtr),
// handing the items out as V (the item pointer; null for an empty entry). SetAt stores with
// the element's rule: the new item is referenced before the old one is released. Resizing
// keeps the first entries; entries beyond a smaller count are released at once and new
// entries are null.
template <class V, class P>
class ValueVector : public virtual IValueVector<V>
{
public:
    using Vector = Core::TDynamicVector<P, Core::CStepGrowthStrategy, Core::TEqualOperatorCopier>;

    int GetCount() const override { return m_Vector.GetCount(); }
    ~ValueVector() override = default;
    V GetAt(int index) const override { return m_Vector[index].Get(); }
    void SetAt(int index, V value) override { m_Vector[index].Set(value); }
    void SetCount(int count) override
    {
        for (int i = count < 0 ? 0 : count; i < m_Vector.GetCount(); ++i)
            m_Vector[i].Reset();
        m_Vector.SetSize(count, false);
    }

    // Releases every item; the count stays.
    void ReleaseAll()
    {
        for (P& entry : m_Vector)
            entry.Reset();
    }

private:
    Vector m_Vector;
};

} // namespace Vantry::Containers
