#pragma once

#include "Vantry/Core/ICommand.h"
#include "Vantry/Core/IConstCapture.h"
#include "Vantry/Core/IValueChangedEventProvider.h"
#include "Vantry/System/ITimerProvider.h"

#include <atomic>

namespace Vantry::DataModel {

// The source side of a timer proxy: listeners on the source's begin-capture, end-capture and
// value-changed events that only set flags, and a timer command that runs the proxy's tick.
// Destruction removes the listeners, then the timer. Neither the source nor the timer
// provider is owned.
class CTimerProxyLink
{
public:
    static constexpr int kDefaultRefreshTimeMs = 50;

    // Subscribes in the order begin, end, value; registers the tick (owned) with the default
    // period; takes the source's capture state.
    CTimerProxyLink(const Core::IConstCapture& capture, const Core::IValueChangedEventProvider& value,
                    System::ITimerProvider* pTimers, Core::ICommand* pTick);
    CTimerProxyLink(const CTimerProxyLink&) = delete;
    CTimerProxyLink& operator=(const CTimerProxyLink&) = delete;
    ~CTimerProxyLink();

    // The timer command is removed with deletion and a new one registered, unchecked.
    void SetRefreshTime(int periodMs);
    int GetRefreshTime() const { return m_RefreshTimeMs; }

    // Whether a change notice came since the flag was last cleared; Take clears it.
    bool IsPendingChange() const { return m_bPendingChange; }
    bool TakePendingChange() { return m_bPendingChange.exchange(false); }
    void ClearPendingChange() { m_bPendingChange = false; }
    bool IsSourceCapturing() const { return m_bSourceCapturing; }

private:
    void RegisterTimer(int periodMs);
    void Tick() { m_pTick->Execute(); }
    void OnSourceBegin() { m_bSourceCapturing = true; }
    void OnSourceEnd() { m_bSourceCapturing = false; }
    void OnSourceChanged() { m_bPendingChange = true; }

    const Core::IConstCapture& m_Capture;
    const Core::IValueChangedEventProvider& m_Value;
    System::ITimerProvider* m_pTimers;
    Core::ICommand* m_pTick;
    Core::ICommand* m_pTimerCommand = nullptr;
    Core::ICommand* m_pBeginListener;
    Core::ICommand* m_pEndListener;
    Core::ICommand* m_pValueListener;
    std::atomic<bool> m_bPendingChange{false};
    std::atomic<bool> m_bSourceCapturing{false};
    int m_RefreshTimeMs = kDefaultRefreshTimeMs;
};

} // namespace Vantry::DataModel
