#pragma once

#include "Vantry/Core/ICapture.h"
#include "Vantry/Core/IEnable.h"
#include "Vantry/DataModel/Controls/IParamViewer.h"

namespace Vantry::DataModel::Controls {

// A param viewer that edits its param: edit gestures, positions, reset to the default and a
// fine mode for precise dragging. A disabled control ignores positions and resets but still
// passes gestures.
class IParamControl : public virtual IParamViewer, public virtual Core::ICapture, public virtual Core::IEnable
{
public:
    ~IParamControl() override = default;

    // Writes the value of the position (limited to 0..1) into the param.
    virtual void SetPosition(double position) = 0;
    virtual void ResetToDefault() = 0;
    Core::ICapture& GetParamCapture() const override = 0;
    // Multiplies the steps count by the fine factor while on.
    virtual void SetFineMode(bool fine) = 0;
    virtual bool IsFineMode() const = 0;
    // Below 1: 1.
    virtual void SetFineFactor(int factor) = 0;
    virtual int GetFineFactor() const = 0;
    // Null when none is connected.
    virtual Objects::ICaptureParam* GetParam() const = 0;
    // The steps a page key moves.
    virtual double GetPageStepFactor() const = 0;
};

} // namespace Vantry::DataModel::Controls
