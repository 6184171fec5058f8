/*
 * Keeps a list of timers with elapsed counts and drives them from one source timer. Adding or
 * removing a timer recomputes the tick, and ApplyTick moves the source timer only when the tick
 * has changed. Execute adds the tick to the counts and runs the timers that reach their period; it
 * shares its cursor with RemoveTimer, so a command can remove timers during the pass.
 */
#include "Vantry/System/CTimerSerializer.h"

#include <climits>
#include <numeric>

namespace Vantry::System {

using Core::ICommand;

CTimerSerializer::CTimerSerializer(ITimerProvider* pSource, bool enabled)
    : m_Cursor(m_Entries.end()), m_pSource(pSource), m_bEnabled(enabled)
{
}

CTimerSerializer::~CTimerSerializer() = default;

int CTimerSerializer::RoundPeriod(int periodMs)
{
    if (periodMs < 10)
        return 10;
    const int remainder = periodMs % 10;
    if (remainder == 0)
        return periodMs;
    // 43 becomes 43 + 10 - 3 = 50. Above INT_MAX - 10 the addition would overflow, so the result
    // is the largest multiple of 10 that an int holds.
    return periodMs > INT_MAX - 10 ? INT_MAX - INT_MAX % 10 : periodMs + 10 - remainder;
}

void CTimerSerializer::Execute()
{
    const int tick = m_nTick;
    if (tick <= 0)
        return;
    // The cursor is advanced before an entry's command runs, so that the command may
    // remove its own entry or any other.
    const bool wasTicking = m_bTicking;
    m_bTicking = true;
    m_Cursor = m_Entries.begin();
    while (m_Cursor != m_Entries.end())
    {
        SEntry& entry = *m_Cursor;
        ++m_Cursor;
        entry.elapsed += tick;
        if (entry.elapsed >= entry.period)
        {
            // Reset before the call, as the command may remove its own timer and with it this
            // entry.
            entry.elapsed = 0;
            entry.pCommand->Execute();
        }
    }
    m_bTicking = wasTicking;
}

void CTimerSerializer::AddTimer(int periodMs, ICommand* pCommand)
{
    if (!pCommand)
        return;
    const int period = RoundPeriod(periodMs);
    bool found = false;
    for (SEntry& entry : m_Entries)
    {
        if (entry.pCommand == pCommand)
        {
            entry.period = period;
            entry.elapsed = 0;
            found = true;
            break;
        }
    }
    if (!found)
        m_Entries.push_back(SEntry{pCommand, 0, period});
    ApplyTick(ComputeTick());
}

void CTimerSerializer::RemoveTimer(ICommand* pCommand, bool destroy)
{
    if (!pCommand)
        return;
    for (auto it = m_Entries.begin(); it != m_Entries.end(); ++it)
    {
        if (it->pCommand == pCommand)
        {
            // Erasing the entry under the cursor would invalidate the cursor; erasing any other
            // list entry leaves it valid.
            if (m_bTicking && m_Cursor == it)
                ++m_Cursor;
            m_Entries.erase(it);
            break;
        }
    }
    if (destroy)
        delete pCommand;

    if (m_Entries.empty())
    {
        if (m_pSource)
            m_pSource->RemoveTimer(AsCommand(), false);
        m_nTick = -1;
        return;
    }
    ApplyTick(ComputeTick());
}

int CTimerSerializer::ComputeTick() const
{
    // Periods of 40 and 60 give a tick of 20: the first timer runs on every second tick, the other
    // on every third.
    int tick = -1;
    for (const SEntry& entry : m_Entries)
        tick = tick < 0 ? entry.period : std::gcd(tick, entry.period);
    return tick;
}

void CTimerSerializer::ApplyTick(int tick)
{
    if (tick == m_nTick)
        return;
    m_nTick = tick;
    if (m_bEnabled)
    {
        // Switching off and on registers the source timer at the new tick; listeners are notified
        // both times.
        SetEnabled(false);
        SetEnabled(true);
    }
}

void CTimerSerializer::SetEnabled(bool enabled)
{
    if (enabled == m_bEnabled)
        return;
    m_bEnabled = enabled;
    if (m_pSource)
    {
        // Without entries the tick is -1 and nothing is registered; the first AddTimer does that
        // through ApplyTick.
        if (enabled && m_nTick != -1)
            m_pSource->AddTimer(m_nTick, AsCommand());
        else
            m_pSource->RemoveTimer(AsCommand(), false);
    }
    m_EnableChangedEvent.Notify();
}

bool CTimerSerializer::IsEnabled() const
{
    return m_bEnabled;
}

Core::IEventProvider& CTimerSerializer::GetEnableChangedEvent() const
{
    return m_EnableChangedEvent;
}

void CTimerSerializer::SetSource(ITimerProvider* pSource)
{
    const bool enabled = m_bEnabled;
    // The old source has to lose the timer before the pointer to it is replaced.
    SetEnabled(false);
    m_pSource = pSource;
    SetEnabled(enabled);
}

void CTimerSerializer::ResetElapsed()
{
    for (SEntry& entry : m_Entries)
        entry.elapsed = 0;
}

} // namespace Vantry::System
