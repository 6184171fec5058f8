/*
 * Keeps a flag under a mutex and pairs it with a condition variable, so that Set in one thread
 * releases Wait in others.
 */
#include "Vantry/System/CEvent.h"

#include "Vantry/System/MonotonicCondition.h"

namespace Vantry::System {

CEvent::CEvent(bool initialState) : m_bSet(initialState)
{
    InitMonotonicCondition(m_Condition);
    pthread_mutex_init(&m_Mutex, nullptr);
}

CEvent::~CEvent()
{
    pthread_cond_destroy(&m_Condition);
    pthread_mutex_destroy(&m_Mutex);
}

bool CEvent::Set()
{
    pthread_mutex_lock(&m_Mutex);
    m_bSet = true;
    // A waiter needs the mutex to leave Wait, so it cannot return and destroy the condition before
    // this broadcast is done.
    const bool woken = pthread_cond_broadcast(&m_Condition) == 0;
    pthread_mutex_unlock(&m_Mutex);
    return woken;
}

bool CEvent::Reset()
{
    pthread_mutex_lock(&m_Mutex);
    m_bSet = false;
    pthread_mutex_unlock(&m_Mutex);
    return true;
}

bool CEvent::Wait(int timeoutMs)
{
    pthread_mutex_lock(&m_Mutex);
    const bool result = WaitForFlag(m_Condition, m_Mutex, m_bSet, timeoutMs);
    pthread_mutex_unlock(&m_Mutex);
    return result;
}

} // namespace Vantry::System
