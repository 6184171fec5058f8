#pragma once

#include "Vantry/Core/IEventProvider.h"
#include "Vantry/DataModel/IReverse.h"
#include "Vantry/DataModel/Objects/IConstParamInfo.h"
#include "Vantry/Math/EParamValueCurve.h"
#include "Vantry/Math/IFunction.h"

namespace Vantry::DataModel::Controls {

// How a control's normalised position (0 to 1) maps onto a param value and back: steps,
// response curve, reversal, exponential scaling, the description's position mapper, zoom
// and positions zoom.
class IParamViewerConfig : public virtual IReverse
{
public:
    ~IParamViewerConfig() override = default;

    // Null when no description is followed.
    virtual const Objects::IConstParamInfo* GetParamInfo() const = 0;
    // Both fire the changed event on every call, also when nothing changes. Kinds outside
    // the table give the linear pair.
    virtual void SetResponseCurve(Math::EParamValueCurve curve) = 0;
    // Shared functions, not owned.
    virtual void SetResponseCurveFunctions(const Math::IFunction* pCurve, const Math::IFunction* pInverse) = 0;
    virtual void SetExponential(bool exponential) = 0;
    virtual void SetUseParameterCurve(bool use) = 0;
    // Below 1, infinite or not a number: 1.
    virtual void SetZoom(double zoom) = 0;
    virtual double GetZoom() const = 0;
    virtual void SetZoomOffset(double offset) = 0;
    virtual double GetZoomOffset() const = 0;
    virtual void SetPositionsZoomEnabled(bool enabled) = 0;
    virtual bool IsPositionsZoomEnabled() const = 0;
    virtual void SetPositionsZoomBaseFactor(int factor) = 0;
    // -1: no maximum.
    virtual void SetMaxPositionsZoom(int maximum) = 0;
    // -1: unlimited; limited by the followed description's type.
    virtual void SetStepsCount(int count) = 0;
    virtual int GetStepsCount() const = 0;
    // The steps count multiplied by the positions zoom factor.
    virtual int GetEffectiveStepsCount() const = 0;
    // The positions that fall inside the zoomed travel.
    virtual double GetZoomedStepsCount() const = 0;
    // The count the followed description's type gives.
    virtual void ResetStepsCount() = 0;
    virtual double GetDefaultPosition(bool clamp) const = 0;
    virtual double GetStartPosition(bool clamp) const = 0;
    virtual double GetEndPosition(bool clamp) const = 0;
    virtual double ValueToPosition(bool clamp, double value) const = 0;
    virtual double PositionToValue(double position) const = 0;
    // Fired by every change of the configuration, the followed description's included.
    virtual Core::IEventProvider& GetChangedEvent() const = 0;
    virtual Core::IEventProvider& GetZoomChangedEvent() const = 0;
    virtual Core::IEventProvider& GetZoomOffsetChangedEvent() const = 0;
    virtual Core::IEventProvider& GetParamInfoConnectedEvent() const = 0;
};

} // namespace Vantry::DataModel::Controls
