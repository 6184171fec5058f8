#pragma once

#include "Vantry/Core/CCharString.h"

namespace Vantry::DataModel::Objects {

// Reads a typed value for a param of the type, in the current locale. Boolean and two-state:
// a base-10 integer, else exactly "true" or "yes" (1), "false" or "no" (0). Integer: a base-10
// integer. Real and any other type: a floating-point number. A read succeeds when at least
// one character was consumed; "nan", "inf" and any other non-finite result fail. The value
// is written only on success; a null text fails.
bool ParseValueText(const char* pText, double& value, int type);

// The value printed with "%.0f" (boolean, integer, two-state) or "%.2f" (any other type).
Core::CCharString FormatValueByType(int type, double value);

// The value rounded to that many significant digits, the exponent being truncated toward
// zero (3 digits: 1234.5 gives 1230, 0.012345 gives 0.012). Digits of 0 or below round to
// an integer. Zero, NaN and infinities come back unchanged.
double RoundToSignificantDigits(int digits, double value);

} // namespace Vantry::DataModel::Objects
