#pragma once

#include "Vantry/Core/CAutoLock.h"
#include "Vantry/Core/CEventProvider.h"
#include "Vantry/Core/TCommand.h"
#include "Vantry/DataModel/CTimerProxyLink.h"
#include "Vantry/DataModel/TIConstCaptureObject.h"
#include "Vantry/DataModel/TIConstCaptureObjectFactory.h"
#include "Vantry/DataModel/TIConstCaptureObjectTimerProxy.h"
#include "Vantry/DataModel/TOwnedFactoryValue.h"
#include "Vantry/System/CCriticalSection.h"
#include "Vantry/System/ITimerProvider.h"

namespace Vantry::DataModel {

// Stands for a value factory that another thread changes: the source's events only set
// flags; each timer tick announces, on the timer's thread, a begin edge, then the value
// change, then an end edge. The value is copied from the source only when read.
template <class T, class InfoI>
class TConstCaptureObjectTimerProxy : public virtual TIConstCaptureObjectTimerProxy<TIConstCaptureObject<T, InfoI>>
{
public:
    static constexpr int kDefaultRefreshTimeMs = CTimerProxyLink::kDefaultRefreshTimeMs;

    TConstCaptureObjectTimerProxy(const TIConstCaptureObjectFactory<T, InfoI>* pSource, System::ITimerProvider* pTimers)
        : m_pSource(pSource)
        , m_Link(*pSource, *pSource, pTimers,
              new Core::TCommand<TConstCaptureObjectTimerProxy>(this, &TConstCaptureObjectTimerProxy::Tick))
        , m_bPublishedCapturing(pSource->IsCapturing())
    {
    }

    TConstCaptureObjectTimerProxy(const TConstCaptureObjectTimerProxy&) = delete;
    TConstCaptureObjectTimerProxy& operator=(const TConstCaptureObjectTimerProxy&) = delete;

    Core::IEventProvider& GetValueChangedEvent() const override { return m_ValueChangedEvent; }

    // The link removes the listeners and the timer.
    ~TConstCaptureObjectTimerProxy() override = default;

    // The cached copy; fetched from the source when the cache is empty. A null text is
    // passed on and not cached.
    T GetValue() const override
    {
        if (!m_cache.Has())
            m_cache.Take(m_pSource->GetValue());
        return m_cache.Get();
    }

    const InfoI& GetInfo() const override { return m_pSource->GetInfo(); }
    const InfoI& GetObjectInfo() const override { return m_pSource->GetInfo(); }
    Core::IEventProvider& GetBeginCaptureEvent() const override { return m_BeginCaptureEvent; }
    Core::IEventProvider& GetEndCaptureEvent() const override { return m_EndCaptureEvent; }

    // Re-registers the timer command with the new period, unchecked.
    void SetRefreshTime(int periodMs) override { m_Link.SetRefreshTime(periodMs); }
    int GetRefreshTime() const override { return m_Link.GetRefreshTime(); }
    bool IsCapturing() const override { return m_bPublishedCapturing; }

    // Under the lock, listeners included: a pending change (while enabled) drops the cache
    // and fires the value-changed event.
    void Update() override
    {
        Core::CAutoLock lock(m_Lock);
        if (!m_bUpdateEnabled || !m_Link.TakePendingChange())
            return;
        m_cache.Reset();
        m_ValueChangedEvent.Notify();
    }

    void EnableUpdate(bool enable) override
    {
        Core::CAutoLock lock(m_Lock);
        m_bUpdateEnabled = enable;
    }

    // The tick: begin edge, value change, end edge; nothing while paused.
    virtual void OnTimer()
    {
        if (!m_bActive)
            return;
        const bool previous = m_bPublishedCapturing;
        const bool current = m_Link.IsSourceCapturing();
        m_bPublishedCapturing = current;
        if (current && current != previous)
            m_BeginCaptureEvent.Notify();
        Update();
        if (current != previous && !m_bPublishedCapturing)
            m_EndCaptureEvent.Notify();
    }

    bool IsPaused() const { return !m_bActive; }
    // Only stores the switch: no event fires and the flags stay as they are.
    void SetPaused(bool paused) { m_bActive = !paused; }

protected:
    const TIConstCaptureObjectFactory<T, InfoI>* GetSource() const { return m_pSource; }

    // A write through the proxy: the fresh copy replaces the cache, a pending change is
    // consumed and the value-changed event fires.
    void PublishWrittenValue()
    {
        m_cache.Reset();
        m_cache.Take(m_pSource->GetValue());
        m_Link.ClearPendingChange();
        m_ValueChangedEvent.Notify();
    }

    // Sets the published capture state before the source is told, so the source's own edge
    // brings no second event at the next tick; returns the previous state.
    bool ExchangePublishedCapturing(bool capturing)
    {
        const bool previous = m_bPublishedCapturing;
        m_bPublishedCapturing = capturing;
        return previous;
    }

    void NotifyBeginCapture() { m_BeginCaptureEvent.Notify(); }
    void NotifyEndCapture() { m_EndCaptureEvent.Notify(); }

private:
    void Tick() { OnTimer(); }

    mutable Core::CEventProvider m_ValueChangedEvent;
    mutable Core::CEventProvider m_BeginCaptureEvent;
    mutable Core::CEventProvider m_EndCaptureEvent;
    mutable TOwnedFactoryValue<T> m_cache;
    const TIConstCaptureObjectFactory<T, InfoI>* m_pSource;
    System::CCriticalSection m_Lock;
    // Destroyed first: no listener or tick runs once the rest goes.
    CTimerProxyLink m_Link;
    bool m_bPublishedCapturing;
    bool m_bActive = true;
    bool m_bUpdateEnabled = true;
};

} // namespace Vantry::DataModel
