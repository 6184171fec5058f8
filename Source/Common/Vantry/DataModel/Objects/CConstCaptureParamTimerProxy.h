#pragma once

#include "Vantry/Core/CEventProvider.h"
#include "Vantry/DataModel/CTimerProxyLink.h"
#include "Vantry/DataModel/Objects/CaptureKinds.h"
#include "Vantry/DataModel/TIConstCaptureObjectTimerProxy.h"
#include "Vantry/System/CCriticalSection.h"
#include "Vantry/System/ITimerProvider.h"

#include <atomic>

namespace Vantry::DataModel::Objects {

// Stands in a model for a param that another thread changes. The source's events only set
// flags; at each tick the proxy announces, on the timer's thread, a begin edge, then the
// value change, then an end edge. It keeps its own copy of the value, read from the source
// during the update: readers never touch the source. With polling, every update reads the
// source and only real changes are announced.
class CConstCaptureParamTimerProxy : public virtual TIConstCaptureObjectTimerProxy<IConstCaptureParam>
{
public:
    static constexpr int kDefaultRefreshTimeMs = CTimerProxyLink::kDefaultRefreshTimeMs;

    // Neither the source nor the timer provider is owned.
    CConstCaptureParamTimerProxy(const IConstCaptureParam* pSource, System::ITimerProvider* pTimers);
    CConstCaptureParamTimerProxy(const CConstCaptureParamTimerProxy&) = delete;
    CConstCaptureParamTimerProxy& operator=(const CConstCaptureParamTimerProxy&) = delete;

    Core::IEventProvider& GetValueChangedEvent() const override;
    // Its listeners leave the source and its timer the provider.
    ~CConstCaptureParamTimerProxy() override;
    // The proxy's copy; the source is not asked.
    double GetValue() const override;
    // The source's own description.
    const IConstParamInfo& GetInfo() const override;
    const IConstParamInfo& GetObjectInfo() const override;
    Core::IEventProvider& GetBeginCaptureEvent() const override;
    Core::IEventProvider& GetEndCaptureEvent() const override;
    bool IsCapturing() const override;
    // Re-registers the timer command with the new period, unchecked.
    void SetRefreshTime(int periodMs) override;
    int GetRefreshTime() const override;
    // Under the lock, listeners included: the capture edges and the value change recorded
    // since the last update. Nothing while updates are held back.
    void Update() override;
    void EnableUpdate(bool enable) override;
    // The tick: Update, unless paused.
    virtual void OnTimer();

    bool IsPaused() const { return !m_bActive; }
    // Neither fires an event.
    void SetPaused(bool paused) { m_bActive = !paused; }
    void SetPolling(bool polling) { m_bPolling = polling; }
    bool IsPolling() const { return m_bPolling; }

protected:
    // The writable form's write, on the caller's thread: writes the value to the source,
    // then shows the value the source ended up with (which may be clamped), consumes the
    // source's own change notice and fires when the shown value changed or a notice was
    // pending before the write.
    void WriteValue(ICaptureParam& target, double value);
    // Sets the published capture state; returns the previous one.
    bool ExchangePublishedCapturing(bool capturing);
    void NotifyBeginCapture() { m_BeginCaptureEvent.Notify(); }
    void NotifyEndCapture() { m_EndCaptureEvent.Notify(); }

private:
    mutable Core::CEventProvider m_ValueChangedEvent;
    mutable Core::CEventProvider m_BeginCaptureEvent;
    mutable Core::CEventProvider m_EndCaptureEvent;
    double m_Value;
    const IConstCaptureParam* m_pSource;
    System::CCriticalSection m_Lock;
    // The source's listeners and the timer; removed before the lock and the events go.
    CTimerProxyLink m_Link;
    bool m_bPublishedCapturing;
    bool m_bActive = true;
    bool m_bUpdateEnabled = true;
    std::atomic<bool> m_bPolling{false};
};

} // namespace Vantry::DataModel::Objects
