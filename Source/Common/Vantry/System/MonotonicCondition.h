#pragma once

#include <cerrno>
#include <pthread.h>
#include <time.h>

namespace Vantry::System {

// Condition variables of the events time their waits on the monotonic clock, so that a
// step of the wall clock neither stalls nor shortens a wait.
inline void InitMonotonicCondition(pthread_cond_t& condition)
{
    pthread_condattr_t attributes;
    pthread_condattr_init(&attributes);
    pthread_condattr_setclock(&attributes, CLOCK_MONOTONIC);
    pthread_cond_init(&condition, &attributes);
    pthread_condattr_destroy(&attributes);
}

// Absolute monotonic deadline timeoutMs (>= 0) from now.
inline timespec MonotonicDeadline(int timeoutMs)
{
    timespec deadline{};
    clock_gettime(CLOCK_MONOTONIC, &deadline);
    deadline.tv_sec += timeoutMs / 1000;
    deadline.tv_nsec += static_cast<long>(timeoutMs % 1000) * 1000000L;
    if (deadline.tv_nsec >= 1000000000L) {
        deadline.tv_sec += 1;
        deadline.tv_nsec -= 1000000000L;
    }
    return deadline;
}

// Absolute monotonic deadline timeoutNs (>= 0) nanoseconds from now.
inline timespec MonotonicDeadlineNs(long long timeoutNs)
{
    timespec deadline{};
    clock_gettime(CLOCK_MONOTONIC, &deadline);
    deadline.tv_sec += static_cast<time_t>(timeoutNs / 1000000000LL);
    deadline.tv_nsec += static_cast<long>(timeoutNs % 1000000000LL);
    if (deadline.tv_nsec >= 1000000000L) {
        deadline.tv_sec += 1;
        deadline.tv_nsec -= 1000000000L;
    }
    return deadline;
}

// Waits under the locked mutex until the flag is set or the absolute deadline passes. False
// only when the system wait fails for another reason than the time-out.
inline bool WaitForFlagUntil(pthread_cond_t& condition, pthread_mutex_t& mutex, const bool& flag,
    const timespec& deadline)
{
    while (!flag) {
        const int result = pthread_cond_timedwait(&condition, &mutex, &deadline);
        if (result == ETIMEDOUT)
            return true;
        if (result != 0)
            return false;
    }
    return true;
}

// Waits under the locked mutex until the flag is set or the time-out passes (negative:
// no limit; 0: no block). False only when the system wait fails for another reason than
// the time-out.
inline bool WaitForFlag(pthread_cond_t& condition, pthread_mutex_t& mutex, const bool& flag, int timeoutMs)
{
    if (flag || timeoutMs == 0)
        return true;
    if (timeoutMs < 0) {
        while (!flag)
            if (pthread_cond_wait(&condition, &mutex) != 0)
                return false;
        return true;
    }
    return WaitForFlagUntil(condition, mutex, flag, MonotonicDeadline(timeoutMs));
}

} // namespace Vantry::System
