#pragma once

#include "Vantry/Containers/IConstValueVector.h"
#include "Vantry/Core/CStepGrowthStrategy.h"
#include "Vantry/Core/TDynamicVector.h"
#include "Vantry/Core/TEqualOperatorCopier.h"

namespace Vantry::Containers {

// Value vector over an array of I pointers that it does not own: GetAt(i) hands out the
// pointed-to object as R (for instance const I&).
template <class I, class R = const I&>
class TPointersValueVector : public virtual IConstValueVector<R> {
public:
    using PointerVector = Core::TDynamicVector<I*, Core::CStepGrowthStrategy, Core::TEqualOperatorCopier>;

    int GetCount() const override { return m_Pointers.GetCount(); }
    ~TPointersValueVector() override = default;
    R GetAt(int index) const override { return *m_Pointers[index]; }

    // The owner fills the pointers directly.
    PointerVector& GetPointers() { return m_Pointers; }
    const PointerVector& GetPointers() const { return m_Pointers; }

private:
    PointerVector m_Pointers;
};

} // namespace Vantry::Containers
