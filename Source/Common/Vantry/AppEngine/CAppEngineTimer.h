#pragma once

#include "Vantry/Core/CEventProvider.h"
#include "Vantry/Core/ICommand.h"
#include "Vantry/Core/IEnable.h"
#include "Vantry/Core/IRefreshTime.h"

namespace Vantry::System {
class ITimerProvider;
}

namespace Vantry::AppEngine {

// A model's periodic event: while enabled it runs on the timer source, which calls Execute
// every period, and fires its elapsed event each time. Starts disabled with a period of 0.
// Belongs to the thread of its timer source and takes no lock.
class CAppEngineTimer : public virtual Core::IRefreshTime, public virtual Core::IEnable, public virtual Core::ICommand
{
public:
    // The timer source is not owned; null: the timer never runs.
    explicit CAppEngineTimer(System::ITimerProvider* pTimerProvider);
    ~CAppEngineTimer() override;

    CAppEngineTimer(const CAppEngineTimer&) = delete;
    CAppEngineTimer& operator=(const CAppEngineTimer&) = delete;

    // A new period re-registers a running timer; the same period changes nothing.
    void SetRefreshTime(int periodMs) override;
    int GetRefreshTime() const override;
    Core::IEventProvider& GetElapsedEvent() { return m_ElapsedEvent; }
    // Registers with, respectively leaves, the timer source; fires the enable-changed event on
    // a change only.
    void SetEnabled(bool enabled) override;
    bool IsEnabled() const override;
    Core::IEventProvider& GetEnableChangedEvent() const override;
    // The timer source's tick: fires the elapsed event.
    void Execute() override;

private:
    mutable Core::CEventProvider m_EnableChangedEvent;
    Core::CEventProvider m_ElapsedEvent;
    System::ITimerProvider* m_pTimerProvider;
    int m_nPeriodMs = 0;
    bool m_bEnabled = false;
};

} // namespace Vantry::AppEngine
