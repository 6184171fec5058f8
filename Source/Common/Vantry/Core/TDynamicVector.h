/*
 * Adds resizing that keeps the contents to the base vector: SetSize hands the copier to the base's
 * ResizeWith, which allocates, transfers and frees the old array.
 */
#pragma once

#include "Vantry/Core/CStepGrowthStrategy.h"
#include "Vantry/Core/TEqualOperatorCopier.h"
#include "Vantry/Core/TNCDynamicVector.h"

namespace Vantry::Core {

// Dynamic array whose resize keeps the first min(old count, new capacity) elements,
// transferred with the copier.
template <class T, class TGrowth = CStepGrowthStrategy, template <class> class TCopier = TEqualOperatorCopier>
class TDynamicVector : public TNCDynamicVector<T, TGrowth> {
    using Base = TNCDynamicVector<T, TGrowth>;

public:
    using Copier = TCopier<T>;

    TDynamicVector() = default;
    explicit TDynamicVector(int count)
        : Base(count)
    {
    }
    TDynamicVector(const TDynamicVector&) = default;
    TDynamicVector(TDynamicVector&&) noexcept = default;
    TDynamicVector& operator=(const TDynamicVector&) = default;
    TDynamicVector& operator=(TDynamicVector&&) noexcept = default;
    ~TDynamicVector() override = default;

    void SetSize(int count, bool allowShrink) override
    {
        // The copier runs only when the capacity changes. Otherwise the array stays and just the
        // count is set, so shrinking from 5 to 3 and growing back to 5 within one capacity shows
        // the old elements 3 and 4 again, not zeros.
        this->ResizeWith(count, allowShrink,
            [](T* destination, const T* source, int n) { Copier::Copy(destination, source, n); });
    }
};

} // namespace Vantry::Core
