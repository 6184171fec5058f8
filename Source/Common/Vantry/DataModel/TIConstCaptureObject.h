#pragma once

#include "Vantry/Core/IConstCapture.h"
#include "Vantry/Core/TIConstValue.h"

namespace Vantry::DataModel {

// A read-only observable value with an edit-gesture state.
template <class T>
class TIConstCaptureValue : public virtual Core::TIConstValue<T>, public virtual Core::IConstCapture
{
};

// The read-only model value of one kind: its value, description and capture state.
template <class T, class InfoI>
class TIConstCaptureObject : public virtual TIConstCaptureValue<T>
{
public:
    // Both return the object's description.
    virtual const InfoI& GetInfo() const = 0;
    virtual const InfoI& GetObjectInfo() const = 0;
};

} // namespace Vantry::DataModel
