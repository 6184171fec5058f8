/*
 * Pairs a clock loop with a synchronizer that has the clock as its source and the caller's invoker
 * as its target. Timer calls are passed to the synchronizer. SetEnabled starts or stops the clock
 * under the enable lock, then notifies the listeners.
 */
#include "Vantry/System/CThreadedTimer.h"

#include "Vantry/Core/CAutoLock.h"

namespace Vantry::System {

CThreadedTimer::CThreadedTimer(IThreadInvoker* pTarget, bool enabled)
    : m_Synchronizer(&m_Clock, pTarget), m_bEnabled(enabled)
{
    if (enabled)
        m_Clock.Start();
}

CThreadedTimer::~CThreadedTimer()
{
    // The synchronizer, destroyed next, releases its adapters from the stopped clock.
    m_Clock.Stop();
}

void CThreadedTimer::AddTimer(int periodMs, Core::ICommand* pCommand)
{
    m_Synchronizer.AddTimer(periodMs, pCommand);
}

void CThreadedTimer::RemoveTimer(Core::ICommand* pCommand, bool destroy)
{
    m_Synchronizer.RemoveTimer(pCommand, destroy);
}

void CThreadedTimer::SetEnabled(bool enabled)
{
    {
        Core::CAutoLock lock(m_EnableLock);
        if (enabled == m_bEnabled.load(std::memory_order_acquire))
            return;
        m_bEnabled.store(enabled, std::memory_order_release);
        if (!enabled)
            m_Clock.Stop();
        else if (!m_Clock.IsRunning())
            m_Clock.Start();
    }
    // Notified after the enable lock is released, so a slow handler does not hold up another
    // thread's SetEnabled; the state may have changed again by then.
    m_EnableChangedEvent.Notify();
}

bool CThreadedTimer::IsEnabled() const
{
    return m_bEnabled.load(std::memory_order_acquire);
}

Core::IEventProvider& CThreadedTimer::GetEnableChangedEvent() const
{
    return m_EnableChangedEvent;
}

} // namespace Vantry::System
