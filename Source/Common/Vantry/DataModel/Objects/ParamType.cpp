/*
 * Picks the text format and the snapping rule for a param value from its type number.
 */
#include "Vantry/DataModel/Objects/ParamType.h"

#include <cmath>

namespace Vantry::DataModel::Objects {

bool IsTwoStateParamType(int type)
{
    return type == eParamTypeBoolean || type == eParamTypeTwoState;
}

const char* GetDefaultValueTextFormat(int type)
{
    return IsTwoStateParamType(type) || type == eParamTypeInteger ? "%.0f" : "%.2f";
}

double SnapValueToParamType(int type, double value, double min, double max)
{
    // The comparison is strict, so the exact middle goes to min: 0.5 in 0 to 1 gives 0.
    if (IsTwoStateParamType(type))
        return (max - min) * 0.5 < value - min ? max : min;
    if (type == eParamTypeInteger)
        return std::round(value);
    return value;
}

} // namespace Vantry::DataModel::Objects
