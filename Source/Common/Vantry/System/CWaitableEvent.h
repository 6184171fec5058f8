#pragma once

#include <pthread.h>

namespace Vantry::System {

// Auto-reset event: a set wakes one waiter and is consumed by the wait that returns
// because of it. There is no count: two sets without a waiter leave one signal.
class CWaitableEvent
{
public:
    explicit CWaitableEvent(bool initialState = false);
    virtual ~CWaitableEvent();

    CWaitableEvent(const CWaitableEvent&) = delete;
    CWaitableEvent& operator=(const CWaitableEvent&) = delete;

    // Sets the flag and wakes one waiter; false when the wake-up failed (the flag is set all the same).
    bool Set();
    // Waits until the flag is set or timeoutMs has passed (negative: no limit, 0: no block);
    // a wait that finds the flag set clears it. True when set and also on time-out;
    // false only when the system wait fails.
    bool Wait(int timeoutMs);
    // The same with a time-out in nanoseconds, for waits shorter than a millisecond.
    bool WaitNanoseconds(long long timeoutNs);

private:
    pthread_cond_t m_Condition;
    pthread_mutex_t m_Mutex;
    bool m_bSet;
};

} // namespace Vantry::System
