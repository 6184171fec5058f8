#pragma once

#include <atomic>

#include "Vantry/Core/ICommand.h"
#include "Vantry/Core/IEnable.h"
#include "Vantry/System/CCriticalSection.h"
#include "Vantry/System/CMTEventProvider.h"
#include "Vantry/System/CMessageLoop.h"
#include "Vantry/System/CTimerWithThreadSynchronization.h"
#include "Vantry/System/IThreadInvoker.h"
#include "Vantry/System/ITimerProvider.h"

namespace Vantry::System {

// A timer provider with a clock thread of its own whose ticks run on a target invoker's
// thread (see CTimerWithThreadSynchronization). Enabling it starts the clock thread,
// disabling it stops and joins it; timers keep their registrations meanwhile. AddTimer
// and RemoveTimer run on the target's thread.
class CThreadedTimer : public virtual ITimerProvider, public virtual Core::IEnable
{
public:
    // The target is not owned. With enabled set the clock starts at once.
    CThreadedTimer(IThreadInvoker* pTarget, bool enabled);

    CThreadedTimer(const CThreadedTimer&) = delete;
    CThreadedTimer& operator=(const CThreadedTimer&) = delete;

    // Timers added while disabled tick once the timer is enabled.
    void AddTimer(int periodMs, Core::ICommand* pCommand) override;
    void RemoveTimer(Core::ICommand* pCommand, bool destroy) override;
    // Stops and joins the clock thread first, so no tick reaches a released adapter.
    ~CThreadedTimer() override;
    // From any thread; nothing when unchanged. Disabling from the clock's own thread does
    // not join it. The enable-changed event fires in the calling thread.
    void SetEnabled(bool enabled) override;
    bool IsEnabled() const override;
    Core::IEventProvider& GetEnableChangedEvent() const override;

private:
    CMessageLoop m_Clock;
    CTimerWithThreadSynchronization m_Synchronizer;
    std::atomic<bool> m_bEnabled;
    mutable CMTEventProvider m_EnableChangedEvent;
    // Serializes enable changes.
    CCriticalSection m_EnableLock;
};

} // namespace Vantry::System
