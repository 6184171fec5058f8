#pragma once

#include "Vantry/Core/IConstCapture.h"
#include "Vantry/DataModel/Controls/IParamViewerConfig.h"
#include "Vantry/DataModel/Objects/CaptureKinds.h"

namespace Vantry::DataModel::Controls {

// Shows a surface z = f(x, y) in normalised coordinates, one configuration per axis. The
// capture state is the surface's.
class ISurfaceViewer : public virtual Core::IConstCapture
{
public:
    ~ISurfaceViewer() override = default;

    virtual IParamViewerConfig& GetXConfig() = 0;
    virtual const IParamViewerConfig& GetXConfig() const = 0;
    virtual IParamViewerConfig& GetYConfig() = 0;
    virtual const IParamViewerConfig& GetYConfig() const = 0;
    virtual IParamViewerConfig& GetZConfig() = 0;
    virtual const IParamViewerConfig& GetZConfig() const = 0;
    // The position on the z axis of the surface's value at the x and y positions.
    virtual double GetPositionAt(bool clamp, double xPosition, double yPosition) const = 0;
    virtual void ResetStepsCount() = 0;
    // Fired by every change of the surface's value or of a configuration.
    virtual Core::IEventProvider& GetChangedEvent() const = 0;
    virtual Core::IEventProvider& GetConfigChangedEvent() const = 0;
    virtual Core::IEventProvider& GetZoomChangedEvent() const = 0;
    // Null when none is followed.
    virtual const Objects::IConstCaptureSurface* GetSurface() const = 0;
};

} // namespace Vantry::DataModel::Controls
