/*
 * Carries a value across a param link and back, and sets the function such a link uses. Mapping
 * applies the function first and the reversal second; unmapping reverses first and then applies
 * the inverse. Both read the ranges from the descriptions passed in, where from always describes x
 * and to describes the result.
 */
#include "Vantry/DataModel/Objects/ParamLinkMapping.h"

#include "Vantry/Math/EParamValueCurve.h"
#include "Vantry/Math/FunctionsLibrary.h"
#include "Vantry/Math/TFunction.h"

namespace Vantry::DataModel::Objects {

namespace {

// A null function passes x through, so a null pInverse also acts as the identity.
double Apply(const Math::IFunction* pFunction, double x)
{
    return pFunction != nullptr ? pFunction->GetValue(x) : x;
}

} // namespace

double MapParamLinkValue(const SParamLinkMapping& mapping, double x, const IConstParamInfo& from,
    const IConstParamInfo& to)
{
    if (mapping.normalized)
    {
        double y = Apply(mapping.pFunction, NormalizeParamValue(x, from));
        if (mapping.reverse)
            y = 1.0 - y;
        return Math::FunctionsLibrary::Denormalize(y, to.GetMin(), to.GetMax());
    }
    const double y = Apply(mapping.pFunction, x);
    // Mirrors y within the target range: with a range of 0 to 10, y = 3 gives 10 - 3 + 0 = 7.
    return mapping.reverse ? to.GetMax() - y + to.GetMin() : y;
}

double UnmapParamLinkValue(const SParamLinkMapping& mapping, const Math::IFunction* pInverse, double x,
    const IConstParamInfo& from, const IConstParamInfo& to)
{
    if (mapping.normalized)
    {
        double y = NormalizeParamValue(x, from);
        if (mapping.reverse)
            y = 1.0 - y;
        return Math::FunctionsLibrary::Denormalize(Apply(pInverse, y), to.GetMin(), to.GetMax());
    }
    // Here from is the mapping's target, so its range undoes the mirroring: 10 + 0 - 7 = 3.
    const double y = mapping.reverse ? from.GetMax() + from.GetMin() - x : x;
    return Apply(pInverse, y);
}

void SetParamLinkFormula(Core::TOwnership<const Math::IFunction>& function, const Math::IFunction* pFormula,
    bool owned)
{
    // The identity is a shared instance and is stored as not owned, whatever the owned argument
    // says.
    if (pFormula == nullptr)
        function.Reset(&Math::TFunction<&Math::FunctionsLibrary::Identity>::GetInstance(), 0);
    else
        function.Reset(pFormula, owned ? 1 : 0);
}

void SetParamLinkResponseCurve(Core::TOwnership<const Math::IFunction>& function, int kind)
{
    const Math::IFunction* pFunction = nullptr;
    const Math::IFunction* pInverse = nullptr;
    // The call delivers a pair, but only the direct function is kept.
    Math::GetResponseCurveFunctions(kind, pFunction, pInverse);
    function.Reset(pFunction, 0);
}

double ClampToLinkRange(double x, const IConstParamInfo& info)
{
    const double max = info.GetMax();
    const double min = info.GetMin();
    // Testing the minimum last makes it win when the range is inverted. NaN fails both tests and
    // is returned unchanged.
    if (x > max)
        x = max;
    if (x < min)
        x = min;
    return x;
}

double NormalizeParamValue(double x, const IConstParamInfo& info)
{
    return Math::FunctionsLibrary::Normalize(x, info.GetMin(), info.GetMax());
}

} // namespace Vantry::DataModel::Objects
