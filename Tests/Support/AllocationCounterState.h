#pragma once

// The counters of AllocationCounter.h, for the other source files of a program that shows a
// path allocates nothing: AllocationCounter.h itself goes into exactly one file.

#include <atomic>
#include <cstddef>
#include <cstdlib>
#include <new>

namespace TestSupport {

inline std::atomic<bool> g_bCounting{false};
inline std::atomic<long> g_nAllocations{0};
// Counting of the calling thread alone, while other threads run on uncounted.
inline thread_local bool t_bCountingThisThread = false;

inline void* CountedAllocation(std::size_t size)
{
    if (t_bCountingThisThread || g_bCounting.load(std::memory_order_relaxed))
        ++g_nAllocations;
    if (void* p = std::malloc(size ? size : 1))
        return p;
    throw std::bad_alloc();
}

} // namespace TestSupport
