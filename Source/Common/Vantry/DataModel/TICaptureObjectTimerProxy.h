#pragma once

#include "Vantry/DataModel/TICaptureObjectProxy.h"
#include "Vantry/DataModel/TIConstCaptureObjectTimerProxy.h"

namespace Vantry::DataModel {

// The writable timer proxy interface.
template <class C, class W>
class TICaptureObjectTimerProxy : public virtual TIConstCaptureObjectTimerProxy<C>,
                                  public virtual TICaptureObjectProxy<C, W>
{
};

} // namespace Vantry::DataModel
