#pragma once

#include "Vantry/Core/CCharString.h"

namespace Vantry::CoreUtilities {

// Writes value in decimal in the "C" locale, whatever the process locale; out is unchanged when
// the conversion fails. Returns whether it succeeded.
bool IntToString(const int& value, Core::CCharString& out, bool allowShrink = true, bool fixed = false);

} // namespace Vantry::CoreUtilities
