#pragma once

#include "Vantry/DataModel/Objects/CCaptureParam.h"
#include "Vantry/DataModel/Objects/CParamInfo.h"

namespace VantryTest {

// A param description with the default value-to-text and the built-in linear mapper.
inline Vantry::DataModel::Objects::CParamInfo MakeParamInfo(unsigned int type, double min, double max,
    double defaultValue = 0.0)
{
    return Vantry::DataModel::Objects::CParamInfo(type, "p", nullptr, nullptr, nullptr, min, max, defaultValue);
}

// Gives a param model value such a description (keeping its built-in mapper, which follows
// the range) and the value given.
inline void SetUpParam(Vantry::DataModel::Objects::CCaptureParam& param, unsigned int type, double min, double max,
    double value = 0.0, double defaultValue = 0.0)
{
    Vantry::DataModel::Objects::CParamInfo& info = param.GetDescription();
    info.SetType(type);
    info.SetMin(min);
    info.SetMax(max);
    info.SetDefault(defaultValue);
    param.SetValue(value);
}

} // namespace VantryTest
