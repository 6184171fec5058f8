#pragma once

namespace Vantry::DataModel::Objects {

// The kinds of number a param holds. Any other value is handled as real.
enum EParamType : unsigned int
{
    eParamTypeBoolean = 0,
    // Also used for enumerations.
    eParamTypeInteger = 1,
    eParamTypeReal = 2,
    // Handled as boolean.
    eParamTypeTwoState = 3,
};

// True for the types whose values snap to the minimum or the maximum (boolean, two-state).
bool IsTwoStateParamType(int type);

// The printf format a description shows its values with when given no value-to-text:
// "%.0f" for boolean, integer and two-state, "%.2f" for real and any other type.
const char* GetDefaultValueTextFormat(int type);

// Boolean and two-state: max when the value lies above the middle of the range, else min.
// Integer: nearest integer, halves away from zero (NaN stays NaN). Any other type: unchanged.
double SnapValueToParamType(int type, double value, double min, double max);

} // namespace Vantry::DataModel::Objects
