#pragma once

#include "Vantry/Core/IDisconnect.h"
#include "Vantry/DataModel/Objects/CaptureKinds.h"

namespace Vantry::DataModel::Controls {

// Follows one param and keeps its value as text. The capture state is the param's.
class IParamTextViewer : public virtual TIConstCaptureValue<const char*>, public virtual Core::IDisconnect
{
public:
    ~IParamTextViewer() override = default;
    // Null when none is followed.
    virtual const Objects::IConstCaptureParam* GetConnectedParam() const = 0;
};

// A param text viewer whose text can be typed: a readable text is written into the param.
class IParamTextControl : public virtual IParamTextViewer, public virtual TICaptureValue<const char*>
{
public:
    ~IParamTextControl() override = default;
    // Null when none is edited.
    virtual Objects::ICaptureParam* GetParam() const = 0;
};

} // namespace Vantry::DataModel::Controls
