/*
 * Gives a lockable curve the identity function as its starting value, so GetValue has a function
 * to return before the first write.
 */
#include "Vantry/DataModel/Objects/CMTCaptureCurve.h"

#include "Vantry/Math/FunctionsLibrary.h"
#include "Vantry/Math/TFunction.h"

namespace Vantry::DataModel::Objects {

CMTCaptureCurve::CMTCaptureCurve(Core::ILock* pLock)
    : CMTCaptureCurveBase(pLock)
{
    GetValueHolder().SetValue(Math::TFunction<&Math::FunctionsLibrary::Identity>::GetInstance());
}

CMTCaptureCurve::~CMTCaptureCurve() = default;

} // namespace Vantry::DataModel::Objects
