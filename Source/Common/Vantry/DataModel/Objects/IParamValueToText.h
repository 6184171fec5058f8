#pragma once

#include "Vantry/Core/CCharString.h"

namespace Vantry::DataModel::Objects {

// Turns a param value into the text shown to the user and typed text back into a value.
class IParamValueToText
{
public:
    virtual Core::CCharString ValueToText(double value) const = 0;
    // True when a value was read; the value is written only then.
    virtual bool TextToValue(const char* pText, double& value) const = 0;
    // A new copy owned by the caller.
    virtual IParamValueToText* Clone() const = 0;
    virtual ~IParamValueToText() = default;
};

} // namespace Vantry::DataModel::Objects
