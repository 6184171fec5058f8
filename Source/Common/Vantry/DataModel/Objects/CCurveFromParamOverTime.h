#pragma once

#include "Vantry/DataModel/Objects/CaptureKinds.h"
#include "Vantry/DataModel/Objects/TObjectOverTime.h"
#include "Vantry/Math/CSweptValues.h"

namespace Vantry::DataModel::Objects {

using CCurveFromParamOverTimeBase =
    TObjectOverTime<const Math::IFunction&, IConstCurveInfo, CCurveInfo, IConstCaptureParam, Math::CSweptValues>;

// A read-only curve of the recent values of a param: x is time (negative seconds up to 0),
// y the values the param had, sampled on the timer provider every period (50 ms by
// default) over the duration (10 s by default). Without a source it reads 0 everywhere.
class CCurveFromParamOverTime : public CCurveFromParamOverTimeBase
{
public:
    static constexpr int kDefaultRefreshTimeMs = 50;

    CCurveFromParamOverTime(const IConstCaptureParam* pSource, System::ITimerProvider* pTimerProvider);
    ~CCurveFromParamOverTime() override;

protected:
    void OnDisconnected() override;
    void OnSourceInfoChanged() override;
    void OnTimeAxis(const CParamInfo& axis) override;
    void Sample(double t) override;
};

} // namespace Vantry::DataModel::Objects
