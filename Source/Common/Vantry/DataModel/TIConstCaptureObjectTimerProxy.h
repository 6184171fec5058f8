#pragma once

#include "Vantry/Core/IRefreshTime.h"
#include "Vantry/DataModel/TIConstCaptureObjectProxy.h"

namespace Vantry::DataModel {

// A proxy that delivers at the ticks of a timer whose period can be changed.
template <class C>
class TIConstCaptureObjectTimerProxy : public virtual TIConstCaptureObjectProxy<C>, public virtual Core::IRefreshTime
{
};

} // namespace Vantry::DataModel
