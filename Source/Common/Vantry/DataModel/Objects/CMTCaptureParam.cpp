/*
 * Clamps each stored value to the current description before it reaches the value holder; the
 * starting 0 goes there directly, unclamped.
 */
#include "Vantry/DataModel/Objects/CMTCaptureParam.h"

#include "Vantry/DataModel/Objects/CCaptureParam.h"

namespace Vantry::DataModel::Objects {

CMTCaptureParam::CMTCaptureParam(Core::ILock* pLock)
    : CMTCaptureParamBase(pLock)
{
    GetValueHolder().SetValue(0.0);
}

CMTCaptureParam::~CMTCaptureParam() = default;

void CMTCaptureParam::StoreValue(double value)
{
    GetValueHolder().SetValue(ClampParamValue(GetInfo(), value));
}

} // namespace Vantry::DataModel::Objects
