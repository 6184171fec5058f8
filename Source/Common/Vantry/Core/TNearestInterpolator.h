#pragma once

namespace Vantry::Core {

// Reads the point nearest to a position; a position halfway between two points reads the
// upper one. Needs no guard values.
template <class T, class TPosition>
struct TNearestInterpolator
{
    static constexpr int kLeadingGuards = 0;
    static constexpr int kTrailingGuards = 0;

    // storage: the table's first stored element; position: a point index in [0, n - 1].
    static T Interpolate(const T* storage, TPosition position)
    {
        return storage[static_cast<int>(position + TPosition(0.5))];
    }
};

} // namespace Vantry::Core
