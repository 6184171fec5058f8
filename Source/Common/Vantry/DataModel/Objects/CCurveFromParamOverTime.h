#pragma once

#include "Vantry/Core/CEventProvider.h"
#include "Vantry/Core/TCommand.h"
#include "Vantry/DataModel/Objects/CObjectOverTime.h"
#include "Vantry/DataModel/Objects/CaptureKinds.h"
#include "Vantry/DataModel/TICaptureObjectWrapper.h"
#include "Vantry/Math/CSweptValues.h"

namespace Vantry::DataModel::Objects {

// A read-only curve of the recent values of a param: x is time (negative seconds up to 0),
// y the values the param had, sampled on the timer provider every period (50 ms by
// default) over the duration (10 s by default). Never captures. The source is not owned.
class CCurveFromParamOverTime : public virtual TIConstCaptureObjectWrapper<const Math::IFunction&, IConstCurveInfo>,
                                public CObjectOverTime
{
public:
    static constexpr int kDefaultRefreshTimeMs = 50;

    CCurveFromParamOverTime(const IConstCaptureParam* pSource, System::ITimerProvider* pTimerProvider);
    ~CCurveFromParamOverTime() override;

    // Forgets the source; the recorded history stays, the default value is 0 again.
    void Disconnect() override;
    // Follows the source's description as the y axis; null disconnects.
    void Connect(const IConstCaptureParam* pSource);

    const IConstCurveInfo& GetInfo() const override { return m_Info; }
    const IConstCurveInfo& GetObjectInfo() const override { return m_Info; }
    // The history.
    const Math::IFunction& GetValue() const override { return m_History; }
    Core::IEventProvider& GetValueChangedEvent() const override { return m_ValueChangedEvent; }
    Core::IEventProvider& GetBeginCaptureEvent() const override { return m_BeginCaptureEvent; }
    Core::IEventProvider& GetEndCaptureEvent() const override { return m_EndCaptureEvent; }
    bool IsCapturing() const override { return false; }

    const IConstCaptureParam* GetSource() const { return m_pSource; }
    const Math::CSweptValues& GetHistory() const { return m_History; }

protected:
    double GetHistorySpan() const override { return m_History.GetDuration(); }
    void SetHistorySpan(double seconds) override { m_History.SetDuration(seconds); }
    void SetHistoryPointsCount(int count) override { m_History.SetPointsCount(count); }
    void OnTimeAxis(const CParamInfo& axis) override;
    bool HasSource() const override { return m_pSource != nullptr; }
    void Sample(double t) override;

private:
    void SourceInfoChanged();

    const IConstCaptureParam* m_pSource = nullptr;
    // Observers subscribe through const paths; the lists are not part of the value.
    mutable Core::CEventProvider m_ValueChangedEvent;
    mutable Core::CEventProvider m_BeginCaptureEvent;
    mutable Core::CEventProvider m_EndCaptureEvent;
    Math::CSweptValues m_History;
    CCurveInfo m_Info;
    Core::TCommand<CCurveFromParamOverTime> m_InfoListener{this, &CCurveFromParamOverTime::SourceInfoChanged};
};

} // namespace Vantry::DataModel::Objects
