#pragma once

#include "Vantry/Core/CCapture.h"
#include "Vantry/Core/CEventProvider.h"
#include "Vantry/Core/IEnable.h"
#include "Vantry/Core/IRefreshTime.h"
#include "Vantry/Core/TCommand.h"
#include "Vantry/Core/TIConnect.h"
#include "Vantry/DataModel/IDisconnectAndPause.h"
#include "Vantry/DataModel/Objects/CCaptureParamTimeLink.h"
#include "Vantry/DataModel/Objects/CParamInfo.h"
#include "Vantry/DataModel/TICaptureObjectWrapper.h"

namespace Vantry::DataModel::Objects {

// A writable param in front of a target param: a value written here reaches the target
// gradually, over the duration, through an owned time link whose source is this object.
// Disabled, values reach the target at once. A change of the target from elsewhere becomes
// this object's value. The target is not owned; its owner disconnects this object first.
class CCaptureParamAnimation : public virtual TICaptureObjectWrapper<double, IConstParamInfo>,
                               public virtual Core::TIConnect<ICaptureParam>,
                               public virtual Core::IEnable,
                               public virtual IDisconnectAndPause,
                               public virtual Core::IRefreshTime
{
public:
    static constexpr int kDefaultDurationMs = 250;

    explicit CCaptureParamAnimation(System::ITimerProvider* pTimerProvider, ICaptureParam* pTarget = nullptr);
    CCaptureParamAnimation(const CCaptureParamAnimation&) = delete;
    CCaptureParamAnimation& operator=(const CCaptureParamAnimation&) = delete;
    ~CCaptureParamAnimation() override;

    void Disconnect() override;
    // Copies the target's description (without metadata) and starts from its value.
    void Connect(ICaptureParam& target) override;

    const IConstParamInfo& GetInfo() const override { return m_Info; }
    const IConstParamInfo& GetObjectInfo() const override { return m_Info; }
    // The description, for its owner to fill until a target replaces it.
    CParamInfo& GetDescription() { return m_Info; }
    double GetValue() const override { return m_value; }
    // Fires only on a change; the link then moves the target.
    void SetValue(double value) override;

    Core::IEventProvider& GetValueChangedEvent() const override { return m_ValueChangedEvent; }
    Core::IEventProvider& GetBeginCaptureEvent() const override { return m_Capture.GetBeginCaptureEvent(); }
    Core::IEventProvider& GetEndCaptureEvent() const override { return m_Capture.GetEndCaptureEvent(); }
    bool IsCapturing() const override { return m_Capture.IsCapturing(); }
    void BeginCapture() override { m_Capture.BeginCapture(); }
    void EndCapture() override { m_Capture.EndCapture(); }

    // Disabling finishes a running animation at once.
    void SetEnabled(bool enable) override;
    bool IsEnabled() const override { return m_bEnabled; }
    Core::IEventProvider& GetEnableChangedEvent() const override { return m_EnableChangedEvent; }

    void SetRefreshTime(int periodMs) override { m_Link.SetRefreshTime(periodMs); }
    int GetRefreshTime() const override { return m_Link.GetRefreshTime(); }
    void Pause(bool paused) override { m_Link.Pause(paused); }

    // The animation's length while enabled; 0 or below moves at once and finishes a running
    // animation. Fires nothing.
    void SetDuration(int durationMs);
    int GetDuration() const { return m_duration; }

    ICaptureParam* GetTarget() const { return m_Link.GetTarget(); }
    const CCaptureParamTimeLink& GetLink() const { return m_Link; }

private:
    void ApplyLinkDuration();
    void TargetValueChanged();
    void TargetInfoChanged();

    CParamInfo m_Info;
    double m_value = 0.0;
    Core::CCapture m_Capture;
    bool m_bEnabled = true;
    int m_duration = kDefaultDurationMs;
    // Observers subscribe through const paths; the lists are not part of the value.
    mutable Core::CEventProvider m_ValueChangedEvent;
    mutable Core::CEventProvider m_EnableChangedEvent;
    CCaptureParamTimeLink m_Link;
    Core::TCommand<CCaptureParamAnimation> m_TargetValueListener{this, &CCaptureParamAnimation::TargetValueChanged};
    Core::TCommand<CCaptureParamAnimation> m_TargetInfoListener{this, &CCaptureParamAnimation::TargetInfoChanged};
    bool m_bSetting = false;
};

} // namespace Vantry::DataModel::Objects
