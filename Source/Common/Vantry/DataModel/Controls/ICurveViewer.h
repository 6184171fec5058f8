#pragma once

#include "Vantry/Core/IConstCapture.h"
#include "Vantry/DataModel/Controls/IParamViewerConfig.h"
#include "Vantry/DataModel/Objects/CaptureKinds.h"

namespace Vantry::DataModel::Controls {

// Shows a curve y = f(x) in normalised coordinates, one configuration per axis. The capture
// state is the curve's.
class ICurveViewer : public virtual Core::IConstCapture
{
public:
    ~ICurveViewer() override = default;

    virtual void SetVertical(bool vertical) = 0;
    virtual bool IsVertical() const = 0;
    virtual IParamViewerConfig& GetXConfig() = 0;
    virtual const IParamViewerConfig& GetXConfig() const = 0;
    virtual IParamViewerConfig& GetYConfig() = 0;
    virtual const IParamViewerConfig& GetYConfig() const = 0;
    // Null when none is followed.
    virtual const Objects::IConstCaptureCurve* GetCurve() const = 0;
    // The position on the y axis of the curve's value at the x position.
    virtual double GetPositionAt(bool clamp, double xPosition) const = 0;
    // GetPositionAt at count x positions, the curve and both axes read once; pPositions may
    // be pXPositions.
    virtual void GetPositionsAt(bool clamp, const double* pXPositions, double* pPositions, int count) const = 0;
    // The two halves of GetPositionsAt, so that curves sharing an x axis map it once: the x
    // values of the positions, then the positions on the y axis of the curve at x values.
    virtual void GetXValuesAt(const double* pXPositions, double* pXValues, int count) const = 0;
    virtual void GetPositionsOfXValues(bool clamp, const double* pXValues, double* pPositions, int count) const = 0;
    // GetPositionsOfXValues with, per x value, the curve's largest value over the x interval
    // between pXBounds[i] and pXBounds[i + 1] (count + 1 bounds); a formula curve gives its
    // value at the x value (Math::IFunction::GetLargestValues).
    virtual void GetLargestPositionsOfXValues(bool clamp, const double* pXValues, const double* pXBounds,
                                              double* pPositions, int count) const = 0;
    virtual void ResetStepsCount() = 0;
    // Fired by every change of the curve's value, of a configuration or of the orientation.
    virtual Core::IEventProvider& GetChangedEvent() const = 0;
    // Fired by changes of a configuration or of the orientation.
    virtual Core::IEventProvider& GetConfigChangedEvent() const = 0;
    // Fired by the zoom of any axis.
    virtual Core::IEventProvider& GetZoomChangedEvent() const = 0;
};

} // namespace Vantry::DataModel::Controls
