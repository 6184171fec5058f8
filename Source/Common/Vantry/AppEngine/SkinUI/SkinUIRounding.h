#pragma once

#include "Vantry/Layout/LayoutArithmetic.h"

namespace Vantry::AppEngine {

// Skin lengths in pixels and font sizes: rounded half away from zero (2.5 gives 3, -2.5 gives
// -3), saturated to the 32-bit range, NaN giving 0.
inline int RoundSkinValue(double value)
{
    return Layout::RoundToInt(value);
}

} // namespace Vantry::AppEngine
