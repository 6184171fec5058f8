#pragma once

#include "Vantry/Core/CCharString.h"

namespace Vantry::CoreUtilities {

// The value with 20 significant digits in general notation, in the "C" locale whatever the
// process or thread locale ("0.10000000000000000555" for 0.1).
void FormatDoubleText(double value, Core::CCharString& out);

} // namespace Vantry::CoreUtilities
