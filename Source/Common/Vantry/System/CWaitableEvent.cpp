/*
 * Keeps one flag under a mutex, with a condition variable to wake waiters. Set raises the flag,
 * and a wait that succeeds lowers it before it unlocks. The flag carries the signal, so a Set made
 * before anyone waits is not lost.
 */
#include "Vantry/System/CWaitableEvent.h"

#include "Vantry/System/MonotonicCondition.h"

namespace Vantry::System {

CWaitableEvent::CWaitableEvent(bool initialState) : m_bSet(initialState)
{
    InitMonotonicCondition(m_Condition);
    pthread_mutex_init(&m_Mutex, nullptr);
}

CWaitableEvent::~CWaitableEvent()
{
    pthread_cond_destroy(&m_Condition);
    pthread_mutex_destroy(&m_Mutex);
}

bool CWaitableEvent::Set()
{
    pthread_mutex_lock(&m_Mutex);
    m_bSet = true;
    const bool woken = pthread_cond_signal(&m_Condition) == 0;
    pthread_mutex_unlock(&m_Mutex);
    return woken;
}

bool CWaitableEvent::Wait(int timeoutMs)
{
    pthread_mutex_lock(&m_Mutex);
    const bool result = WaitForFlag(m_Condition, m_Mutex, m_bSet, timeoutMs);
    // The wait that returns with the flag set consumes the signal.
    if (result)
        m_bSet = false;
    pthread_mutex_unlock(&m_Mutex);
    return result;
}

bool CWaitableEvent::WaitNanoseconds(long long timeoutNs)
{
    if (timeoutNs < 0)
        return Wait(-1);
    pthread_mutex_lock(&m_Mutex);
    bool result = true;
    // With the flag set or a time-out of 0 there is no wait and the result stays true, so true
    // alone does not tell that the event was set.
    if (!m_bSet && timeoutNs > 0)
        result = WaitForFlagUntil(m_Condition, m_Mutex, m_bSet, MonotonicDeadlineNs(timeoutNs));
    if (result)
        m_bSet = false;
    pthread_mutex_unlock(&m_Mutex);
    return result;
}

} // namespace Vantry::System
