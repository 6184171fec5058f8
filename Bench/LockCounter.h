#pragma once

// Counts the locks one thread takes while counting is on: the framework's locks and std::mutex
// go through pthread_mutex_lock, which this replaces for the program (include it in exactly one
// source file). Only on x86-64 with the GNU C library, whose own lock it calls under its other
// name; elsewhere nothing is counted and FinishCountingLocks answers -1.

#include <pthread.h>

#include <atomic>

namespace BenchSupport {

inline thread_local bool t_bCountingLocks = false;
inline std::atomic<long> g_nLocks{0};

inline void StartCountingLocks()
{
    g_nLocks = 0;
    t_bCountingLocks = true;
}

inline long FinishCountingLocks()
{
    t_bCountingLocks = false;
#if defined(__x86_64__) && defined(__GLIBC__)
    return g_nLocks.load();
#else
    return -1;
#endif
}

} // namespace BenchSupport

#if defined(__x86_64__) && defined(__GLIBC__)
extern "C" int BenchLibraryMutexLock(pthread_mutex_t* pMutex);
__asm__(".symver BenchLibraryMutexLock, __pthread_mutex_lock@GLIBC_2.2.5");

extern "C" int pthread_mutex_lock(pthread_mutex_t* pMutex)
{
    if (BenchSupport::t_bCountingLocks)
        BenchSupport::g_nLocks.fetch_add(1, std::memory_order_relaxed);
    return BenchLibraryMutexLock(pMutex);
}
#endif
