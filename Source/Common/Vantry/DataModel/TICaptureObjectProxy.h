#pragma once

#include "Vantry/DataModel/TIConstCaptureObjectProxy.h"

namespace Vantry::DataModel {

// The writable form: C is the read-only capture-object interface, W the writable one.
template <class C, class W>
class TICaptureObjectProxy : public virtual TIConstCaptureObjectProxy<C>, public virtual W
{
};

} // namespace Vantry::DataModel
