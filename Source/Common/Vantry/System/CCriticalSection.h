#pragma once

#include <pthread.h>

#include "Vantry/Core/ILock.h"

namespace Vantry::System {

// Recursive mutex with priority inheritance: the holder may lock it again and it is
// free after as many unlocks as locks; a holder runs at least at the priority of its
// highest waiter.
class CCriticalSection : public virtual Core::ILock
{
public:
    CCriticalSection();
    ~CCriticalSection() override;

    CCriticalSection(const CCriticalSection&) = delete;
    CCriticalSection& operator=(const CCriticalSection&) = delete;

    void Lock() override;
    void Unlock() override;
    // Succeeds also when the calling thread already holds the lock.
    bool TryLock() override;

private:
    pthread_mutex_t m_Mutex;
};

} // namespace Vantry::System
