#pragma once

#include "Vantry/Core/ICapture.h"
#include "Vantry/DataModel/Core/TIValueFactory.h"
#include "Vantry/DataModel/TIConstCaptureObjectFactory.h"

namespace Vantry::DataModel {

// A writable value factory with an edit-gesture state.
template <class T>
class TICaptureValueFactory : public virtual Core::TIValueFactory<T>,
                              public virtual TIConstCaptureValueFactory<T>,
                              public virtual Core::ICapture
{
};

// A writable value factory of one capture-object kind.
template <class T, class InfoI>
class TICaptureObjectFactory : public virtual TIConstCaptureObjectFactory<T, InfoI>,
                               public virtual TICaptureValueFactory<T>
{
};

} // namespace Vantry::DataModel
