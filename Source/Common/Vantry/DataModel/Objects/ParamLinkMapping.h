#pragma once

#include "Vantry/Core/TOwnership.h"
#include "Vantry/DataModel/Objects/IConstParamInfo.h"
#include "Vantry/Math/IFunction.h"

namespace Vantry::DataModel::Objects {

// How a param link turns a source value into a target value. The ranges are read from the
// descriptions at each call.
struct SParamLinkMapping
{
    const Math::IFunction* pFunction;
    bool normalized;
    bool reverse;
};

// Normalised: the source's position (Normalize) through the function, 1 - y when reversed,
// then Denormalize through the target's range. Otherwise f(x), or target max + target min -
// f(x) when reversed. Not clamped.
double MapParamLinkValue(const SParamLinkMapping& mapping, double x, const IConstParamInfo& from,
    const IConstParamInfo& to);

// Undoes MapParamLinkValue's steps in reverse order, with pInverse in place of the mapping's
// function: maps a value of the mapping's target (from) back to its source (to).
double UnmapParamLinkValue(const SParamLinkMapping& mapping, const Math::IFunction* pInverse, double x,
    const IConstParamInfo& from, const IConstParamInfo& to);

// The link function a formula sets: the function with its owned flag, or for null the shared
// identity. The previous function is released when owned and not the new one.
void SetParamLinkFormula(Core::TOwnership<const Math::IFunction>& function, const Math::IFunction* pFormula,
    bool owned);
// The link function a response curve sets: the direct function of the kind's pair, shared;
// unknown kinds give the identity.
void SetParamLinkResponseCurve(Core::TOwnership<const Math::IFunction>& function, int kind);

// A value above max gives max, then a value below min gives min.
double ClampToLinkRange(double x, const IConstParamInfo& info);

// The value's position in the description's range (Normalize).
double NormalizeParamValue(double x, const IConstParamInfo& info);

} // namespace Vantry::DataModel::Objects
