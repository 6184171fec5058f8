/*
 * Implements the lock on one pthread mutex, which the constructor sets up and the destructor
 * destroys. Each Lock or successful TryLock needs an Unlock on the same thread, and the mutex must
 * be free when the object is destroyed.
 */
#include "Vantry/System/CCriticalSection.h"

namespace Vantry::System {

CCriticalSection::CCriticalSection()
{
    pthread_mutexattr_t attributes;
    pthread_mutexattr_init(&attributes);
    pthread_mutexattr_settype(&attributes, PTHREAD_MUTEX_RECURSIVE);
    pthread_mutexattr_setprotocol(&attributes, PTHREAD_PRIO_INHERIT);
    if (pthread_mutex_init(&m_Mutex, &attributes) != 0) {
        // A system without priority inheritance still gets a recursive mutex.
        pthread_mutexattr_setprotocol(&attributes, PTHREAD_PRIO_NONE);
        pthread_mutex_init(&m_Mutex, &attributes);
    }
    pthread_mutexattr_destroy(&attributes);
}

CCriticalSection::~CCriticalSection()
{
    pthread_mutex_destroy(&m_Mutex);
}

void CCriticalSection::Lock()
{
    pthread_mutex_lock(&m_Mutex);
}

void CCriticalSection::Unlock()
{
    pthread_mutex_unlock(&m_Mutex);
}

bool CCriticalSection::TryLock()
{
    // While another thread holds the mutex this gives false at once instead of blocking.
    return pthread_mutex_trylock(&m_Mutex) == 0;
}

} // namespace Vantry::System
