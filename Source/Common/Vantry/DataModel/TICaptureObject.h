#pragma once

#include "Vantry/Core/ICapture.h"
#include "Vantry/Core/TIValue.h"
#include "Vantry/DataModel/TIConstCaptureObject.h"

namespace Vantry::DataModel {

// A writable observable value with an edit-gesture state.
template <class T>
class TICaptureValue : public virtual Core::TIValue<T>, public virtual TIConstCaptureValue<T>, public virtual Core::ICapture
{
};

// The writable model value of one kind: SetValue, BeginCapture, EndCapture.
template <class T, class InfoI>
class TICaptureObject : public virtual TIConstCaptureObject<T, InfoI>, public virtual TICaptureValue<T>
{
};

} // namespace Vantry::DataModel
