#pragma once

#include <pthread.h>

namespace Vantry::System {

// Manual-reset event: once set it stays set until reset, and every waiter passes.
class CEvent
{
public:
    explicit CEvent(bool initialState = false);
    virtual ~CEvent();

    CEvent(const CEvent&) = delete;
    CEvent& operator=(const CEvent&) = delete;

    // Sets the flag and wakes every waiter; false when the wake-up failed (the flag is set all the same).
    bool Set();
    // Clears the flag; always true.
    bool Reset();
    // Waits until the flag is set or timeoutMs has passed (negative: no limit, 0: no block).
    // True when set and also on time-out; false only when the system wait fails.
    // The flag is never cleared by a wait.
    bool Wait(int timeoutMs);

private:
    pthread_cond_t m_Condition;
    pthread_mutex_t m_Mutex;
    bool m_bSet;
};

} // namespace Vantry::System
