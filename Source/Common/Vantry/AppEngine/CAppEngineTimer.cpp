/*
 * Turns the ticks of a timer source into an elapsed event, by registering itself there as the
 * command to call. SetEnabled and SetRefreshTime keep that registration in step with m_bEnabled
 * and m_nPeriodMs. A period set while disabled is only stored, and serves at the next enabling.
 */
#include "Vantry/AppEngine/CAppEngineTimer.h"

#include "Vantry/System/ITimerProvider.h"

namespace Vantry::AppEngine {

CAppEngineTimer::CAppEngineTimer(System::ITimerProvider* pTimerProvider) : m_pTimerProvider(pTimerProvider) {}

CAppEngineTimer::~CAppEngineTimer()
{
    // Muted first, so that leaving the timer source below announces nothing from a timer being
    // destroyed.
    m_EnableChangedEvent.EnableNotifications(false);
    SetEnabled(false);
}

void CAppEngineTimer::SetRefreshTime(int periodMs)
{
    if (periodMs == m_nPeriodMs)
        return;
    m_nPeriodMs = periodMs;
    if (m_bEnabled && m_pTimerProvider)
    {
        // The period is passed only with AddTimer: going from 100 to 250 while running means
        // leaving and registering again with 250.
        m_pTimerProvider->RemoveTimer(this, false);
        m_pTimerProvider->AddTimer(m_nPeriodMs, this);
    }
}

int CAppEngineTimer::GetRefreshTime() const
{
    return m_nPeriodMs;
}

void CAppEngineTimer::SetEnabled(bool enabled)
{
    if (enabled == m_bEnabled)
        return;
    m_bEnabled = enabled;
    if (m_pTimerProvider)
    {
        if (enabled)
            m_pTimerProvider->AddTimer(m_nPeriodMs, this);
        else
            m_pTimerProvider->RemoveTimer(this, false);
    }
    // Comes last, so that a listener finds the new state and registration in place.
    m_EnableChangedEvent.Notify();
}

bool CAppEngineTimer::IsEnabled() const
{
    return m_bEnabled;
}

Core::IEventProvider& CAppEngineTimer::GetEnableChangedEvent() const
{
    return m_EnableChangedEvent;
}

void CAppEngineTimer::Execute()
{
    m_ElapsedEvent.Notify();
}

} // namespace Vantry::AppEngine
