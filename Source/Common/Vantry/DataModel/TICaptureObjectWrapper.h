#pragma once

#include "Vantry/Core/IDisconnect.h"
#include "Vantry/DataModel/TICaptureObject.h"

namespace Vantry::DataModel {

// A read-only model value that can be detached from whatever it stands for.
template <class T, class InfoI>
class TIConstCaptureObjectWrapper : public virtual TIConstCaptureObject<T, InfoI>, public virtual Core::IDisconnect
{
};

// A writable model value that can be detached from whatever it stands for.
template <class T, class InfoI>
class TICaptureObjectWrapper : public virtual TICaptureObject<T, InfoI>,
                               public virtual TIConstCaptureObjectWrapper<T, InfoI>
{
};

} // namespace Vantry::DataModel
