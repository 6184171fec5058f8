/*
 * Starts a curve value by attaching the given function without cloning it, or by storing the
 * identity, so the holder is filled from construction on.
 */
#include "Vantry/DataModel/Objects/CCaptureCurve.h"

#include "Vantry/Math/FunctionsLibrary.h"
#include "Vantry/Math/TFunction.h"

namespace Vantry::DataModel::Objects {

CCaptureCurve::CCaptureCurve(const Math::IFunction* pFunction, bool owned)
{
    if (pFunction != nullptr)
        GetValueHolder().Attach(pFunction, owned);
    else
        GetValueHolder().SetValue(Math::TFunction<&Math::FunctionsLibrary::Identity>::GetInstance());
}

CCaptureCurve::~CCaptureCurve() = default;

} // namespace Vantry::DataModel::Objects
