#pragma once

// Walks along evenly spaced steps of an axis (p = origin + j x step) without visiting the steps
// that cannot be seen: the first step of a range is found by search, so a far origin costs a
// few dozen evaluations instead of one per step.

#include <cmath>

namespace Vantry::DataModel::GUIWidgets::StepWalk {

// Steps beyond this are never visited: positions there no longer differ by one step.
constexpr long long kLastStep = 1LL << 52;

// A pixel coordinate as the drawers compute it, truncated toward zero and kept far inside
// the 64-bit range.
inline long long Truncate(double value)
{
    if (std::isnan(value))
        return 0;
    if (value > 4e18)
        return 4000000000000000000LL;
    if (value < -4e18)
        return -4000000000000000000LL;
    return static_cast<long long>(value);
}

// The smallest j in [from, kLastStep] for which test(j) holds, test being false and then true
// along j; -1 when there is none.
template <class Test>
long long FirstStep(long long from, Test test)
{
    if (from > kLastStep)
        return -1;
    if (test(from))
        return from;
    long long low = from; // test(low) is false
    long long span = 1;
    long long high = from + span;
    while (!test(high))
    {
        if (high >= kLastStep)
            return -1;
        low = high;
        span *= 2;
        high = low + span > kLastStep ? kLastStep : low + span;
    }
    while (high - low > 1)
    {
        const long long middle = low + (high - low) / 2;
        if (test(middle))
            high = middle;
        else
            low = middle;
    }
    return high;
}

} // namespace Vantry::DataModel::GUIWidgets::StepWalk
