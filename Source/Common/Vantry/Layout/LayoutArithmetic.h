#pragma once

// The integer arithmetic of the layout: doubles become ints rounded half away from zero or
// truncated, and every result is saturated to the 32-bit range (NaN gives 0).

#include <cstdint>
#include <limits>

#include "Vantry/Core/C2DSize.h"

namespace Vantry::Layout {

inline int SaturateToInt(std::int64_t value)
{
    if (value > std::numeric_limits<int>::max())
        return std::numeric_limits<int>::max();
    if (value < std::numeric_limits<int>::min())
        return std::numeric_limits<int>::min();
    return static_cast<int>(value);
}

// Toward zero.
inline int TruncateToInt(double value)
{
    if (!(value == value))
        return 0;
    if (value >= static_cast<double>(std::numeric_limits<int>::max()))
        return std::numeric_limits<int>::max();
    if (value <= static_cast<double>(std::numeric_limits<int>::min()))
        return std::numeric_limits<int>::min();
    return static_cast<int>(value);
}

// Half away from zero: 2.5 gives 3, -2.5 gives -3, -0.4 gives 0 (negative zero counts as >= 0).
inline int RoundToInt(double value)
{
    return TruncateToInt(value >= 0.0 ? value + 0.5 : value - 0.5);
}

// Each dimension times the factor, rounded; (0, 0) for a factor <= 0.
inline Core::C2DSize ScaleSize(const Core::C2DSize& size, double factor)
{
    if (!(factor > 0.0))
        return Core::C2DSize(0, 0);
    return Core::C2DSize(RoundToInt(size.GetWidth() * factor), RoundToInt(size.GetHeight() * factor));
}

// Each dimension times 1 / divisor, rounded; (0, 0) for a divisor <= 0.
inline Core::C2DSize DivideSize(const Core::C2DSize& size, double divisor)
{
    if (!(divisor > 0.0))
        return Core::C2DSize(0, 0);
    return ScaleSize(size, 1.0 / divisor);
}

} // namespace Vantry::Layout
