#pragma once

#include "Vantry/Core/IConstCapture.h"
#include "Vantry/DataModel/Core/TIConstValueFactory.h"

namespace Vantry::DataModel {

// A value factory with an edit-gesture state.
template <class T>
class TIConstCaptureValueFactory : public virtual Core::TIConstValueFactory<T>, public virtual Core::IConstCapture
{
};

// A value factory of one capture-object kind: value copies, description and capture state.
template <class T, class InfoI>
class TIConstCaptureObjectFactory : public virtual TIConstCaptureValueFactory<T>
{
public:
    // Both return the factory's description.
    virtual const InfoI& GetInfo() const = 0;
    virtual const InfoI& GetObjectInfo() const = 0;
};

} // namespace Vantry::DataModel
