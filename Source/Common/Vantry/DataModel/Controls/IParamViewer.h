#pragma once

#include "Vantry/Core/IConstCapture.h"
#include "Vantry/DataModel/Controls/IParamViewerConfig.h"
#include "Vantry/DataModel/Objects/CaptureKinds.h"

namespace Vantry::DataModel::Controls {

// Follows one param and keeps its value as a normalised position. The capture state is the
// viewer's own edit gesture; GetParamCapture mirrors the param's.
class IParamViewer : public virtual Core::IConstCapture, public virtual IParamViewerConfig
{
public:
    ~IParamViewer() override = default;

    // Null when none is followed.
    virtual const Objects::IConstCaptureParam* GetConstParam() const = 0;
    virtual double GetPosition() const = 0;
    virtual const Core::IConstCapture& GetParamCapture() const = 0;
    // Fired when the position changes.
    virtual Core::IEventProvider& GetValueChangedEvent() const = 0;
};

} // namespace Vantry::DataModel::Controls
