/*
 * Sets the starting values of the param and curve capture objects and clamps each value stored in
 * the param.
 */
#include "Vantry/DataModel/Objects/MTCaptureObjects.h"

#include "Vantry/DataModel/Objects/CCaptureParam.h"
#include "Vantry/Math/FunctionsLibrary.h"
#include "Vantry/Math/TFunction.h"

namespace Vantry::DataModel::Objects {

CMTCaptureParam::CMTCaptureParam(Core::ILock* pLock)
    : TCaptureObject(pLock)
{
    GetValueHolder().SetValue(0.0);
}

CMTCaptureParam::~CMTCaptureParam() = default;

void CMTCaptureParam::StoreValue(double value)
{
    GetValueHolder().SetValue(ClampParamValue(GetInfo(), value));
}

// Base is a virtual base, so this most derived class must hand it the lock; the Base call inside
// TMTCaptureObject is skipped here.
CMTCaptureCurve::CMTCaptureCurve(Core::ILock* pLock)
    : TMTCaptureObject::Base(pLock)
    , TMTCaptureObject(pLock)
{
    GetValueHolder().SetValue(Math::TFunction<&Math::FunctionsLibrary::Identity>::GetInstance());
}

CMTCaptureCurve::~CMTCaptureCurve() = default;

} // namespace Vantry::DataModel::Objects
