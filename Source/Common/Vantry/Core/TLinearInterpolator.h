#pragma once

namespace Vantry::Core {

// Straight line between the two points around a position. One trailing guard lets the
// last point be read with a zero fraction.
template <class T, class TPosition>
struct TLinearInterpolator
{
    static constexpr int kLeadingGuards = 0;
    static constexpr int kTrailingGuards = 1;

    // storage: the table's first stored element; position: a point index in [0, n - 1].
    static T Interpolate(const T* storage, TPosition position)
    {
        const int k = static_cast<int>(position);
        const T fraction = position - static_cast<TPosition>(k);
        return storage[k] + (storage[k + 1] - storage[k]) * fraction;
    }
};

} // namespace Vantry::Core
