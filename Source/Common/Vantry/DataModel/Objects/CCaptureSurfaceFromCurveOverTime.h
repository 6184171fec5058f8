#pragma once

#include "Vantry/DataModel/Objects/CaptureKinds.h"
#include "Vantry/DataModel/Objects/TObjectOverTime.h"
#include "Vantry/Math/CSweptCurvesFunction.h"

namespace Vantry::DataModel::Objects {

using CCaptureSurfaceFromCurveOverTimeBase = TObjectOverTime<const Math::IBinaryFunction&, IConstSurfaceInfo,
    CSurfaceInfo, IConstCaptureCurve, Math::CSweptCurvesFunction>;

// A read-only surface of the recent values of a curve (a spectrogram of a spectrum): x is
// time (negative seconds up to 0), y the curve's x axis, z its y axis. Every tick records a
// clone of the source's current curve (every 100 ms by default, over 10 s by default).
// Disconnecting and a new duration fire the value-changed event.
class CCaptureSurfaceFromCurveOverTime : public CCaptureSurfaceFromCurveOverTimeBase
{
public:
    static constexpr int kDefaultRefreshTimeMs = 100;

    CCaptureSurfaceFromCurveOverTime(const IConstCaptureCurve* pSource, System::ITimerProvider* pTimerProvider);
    ~CCaptureSurfaceFromCurveOverTime() override;

protected:
    void OnDisconnected() override;
    void OnSourceInfoChanged() override;
    void OnTimeAxis(const CParamInfo& axis) override;
    void Sample(double t) override;
};

} // namespace Vantry::DataModel::Objects
