#pragma once

#include "Vantry/DataModel/IProxyValueUpdate.h"

namespace Vantry::DataModel {

// A read-only capture object C that delivers a source's changes later.
template <class C>
class TIConstCaptureObjectProxy : public virtual C, public virtual IProxyValueUpdate
{
};

} // namespace Vantry::DataModel
