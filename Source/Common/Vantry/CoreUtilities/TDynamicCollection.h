#pragma once

#include "Vantry/Containers/IConstVector.h"
#include "Vantry/Core/CStepGrowthStrategy.h"
#include "Vantry/Core/TDynamicVector.h"
#include "Vantry/Core/TEqualOperatorCopier.h"

namespace Vantry::CoreUtilities {

// Exposes an owned vector of concrete elements C through IConstVector or IVector of their
// interface I. The owner fills the vector directly (set its size, then write the elements);
// the interface is read-only as to the count.
template <class C, class I, class TVectorInterface = Containers::IConstVector<I>,
    class TVector = Core::TDynamicVector<C, Core::CStepGrowthStrategy, Core::TEqualOperatorCopier>>
class TDynamicCollection : public virtual TVectorInterface {
public:
    using Vector = TVector;

    int GetCount() const override { return m_Vector.GetCount(); }
    ~TDynamicCollection() override = default;
    const I& GetAt(int index) const override { return m_Vector[index]; }
    // Overrides IVector's GetAt, and is a plain accessor over IConstVector.
#if defined(__clang__)
#pragma clang diagnostic push
#pragma clang diagnostic ignored "-Winconsistent-missing-override"
#endif
    I& GetAt(int index) { return m_Vector[index]; }
#if defined(__clang__)
#pragma clang diagnostic pop
#endif

    Vector& GetVector() { return m_Vector; }
    const Vector& GetVector() const { return m_Vector; }

private:
    Vector m_Vector;
};

} // namespace Vantry::CoreUtilities
