#pragma once

#include "Vantry/Core/CEventProvider.h"
#include "Vantry/Core/TCommand.h"
#include "Vantry/DataModel/Objects/CObjectOverTime.h"
#include "Vantry/DataModel/Objects/CaptureKinds.h"
#include "Vantry/DataModel/TICaptureObjectWrapper.h"
#include "Vantry/Math/CSweptCurvesFunction.h"

namespace Vantry::DataModel::Objects {

// A read-only surface of the recent values of a curve (a spectrogram of a spectrum): x is
// time (negative seconds up to 0), y the curve's x axis, z its y axis. Every tick records a
// clone of the source's current curve (every 100 ms by default, over 10 s by default).
// Never captures. The source is not owned.
class CCaptureSurfaceFromCurveOverTime
    : public virtual TIConstCaptureObjectWrapper<const Math::IBinaryFunction&, IConstSurfaceInfo>,
      public CObjectOverTime
{
public:
    static constexpr int kDefaultRefreshTimeMs = 100;

    CCaptureSurfaceFromCurveOverTime(const IConstCaptureCurve* pSource, System::ITimerProvider* pTimerProvider);
    ~CCaptureSurfaceFromCurveOverTime() override;

    // Forgets the source and fires; the recorded history stays, the default curve is 0.
    void Disconnect() override;
    // Follows the source's axes and y default; null disconnects.
    void Connect(const IConstCaptureCurve* pSource);

    const IConstSurfaceInfo& GetInfo() const override { return m_Info; }
    const IConstSurfaceInfo& GetObjectInfo() const override { return m_Info; }
    // The history.
    const Math::IBinaryFunction& GetValue() const override { return m_History; }
    Core::IEventProvider& GetValueChangedEvent() const override { return m_ValueChangedEvent; }
    Core::IEventProvider& GetBeginCaptureEvent() const override { return m_BeginCaptureEvent; }
    Core::IEventProvider& GetEndCaptureEvent() const override { return m_EndCaptureEvent; }
    bool IsCapturing() const override { return false; }

    const IConstCaptureCurve* GetSource() const { return m_pSource; }
    const Math::CSweptCurvesFunction& GetHistory() const { return m_History; }

protected:
    double GetHistorySpan() const override { return m_History.GetDuration(); }
    void SetHistorySpan(double seconds) override { m_History.SetDuration(seconds); }
    void SetHistoryPointsCount(int count) override { m_History.SetPointsCount(count); }
    void OnTimeAxis(const CParamInfo& axis) override;
    bool HasSource() const override { return m_pSource != nullptr; }
    void Sample(double t) override;

private:
    void SourceInfoChanged();

    const IConstCaptureCurve* m_pSource = nullptr;
    // Observers subscribe through const paths; the lists are not part of the value.
    mutable Core::CEventProvider m_ValueChangedEvent;
    mutable Core::CEventProvider m_BeginCaptureEvent;
    mutable Core::CEventProvider m_EndCaptureEvent;
    Math::CSweptCurvesFunction m_History;
    CSurfaceInfo m_Info;
    Core::TCommand<CCaptureSurfaceFromCurveOverTime> m_InfoListener{this,
        &CCaptureSurfaceFromCurveOverTime::SourceInfoChanged};
};

} // namespace Vantry::DataModel::Objects
