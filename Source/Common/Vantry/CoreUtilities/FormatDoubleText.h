#pragma once

#include "Vantry/Core/CCharString.h"

namespace Vantry::CoreUtilities {

// The value with 20 significant digits in general notation ("0.10000000000000000555" for 0.1),
// or with fixed set in fixed notation with 20 digits after the point ("1.50000000000000000000"),
// in the "C" locale whatever the process or thread locale. The text is replaced only when the
// formatting succeeded; shrink lets its buffer shrink to the new text.
void FormatDoubleText(double value, Core::CCharString& out, bool fixed = false, bool shrink = true);

} // namespace Vantry::CoreUtilities
