#pragma once

// The counters of AllocationCounter.h, for the other source files of a program that shows a
// path allocates nothing: AllocationCounter.h itself goes into exactly one file.

#include <atomic>
#include <cstddef>
#include <cstdlib>
#include <new>

namespace TestSupport {

// Clang's ThreadSanitizer runtime defines operator new and delete itself, so they cannot be
// replaced: there the sanitizer's malloc hook counts every allocation, and allocations cannot
// be made to fail.
#if defined(__SANITIZE_THREAD__) && defined(__clang__)
#define TEST_SUPPORT_COUNTS_THROUGH_MALLOC_HOOK 1
inline constexpr bool kCountsThroughMallocHook = true;
#else
inline constexpr bool kCountsThroughMallocHook = false;
#endif

inline std::atomic<bool> g_bCounting{false};
inline std::atomic<long> g_nAllocations{0};
// The largest block counted since the test last cleared it.
inline std::atomic<std::size_t> g_nLargestAllocation{0};
// Counting of the calling thread alone, while other threads run on uncounted. Under the
// address sanitizer the thread's C allocations (malloc and its kin) count too.
inline thread_local bool t_bCountingThisThread = false;
// Set while operator new allocates, so that its malloc is not counted twice.
inline thread_local bool t_bInCountedNew = false;
// While set, operator new of the calling thread fails (throws std::bad_alloc).
inline thread_local bool t_bFailAllocations = false;

inline void NoteAllocationSize(std::size_t size)
{
    std::size_t largest = g_nLargestAllocation.load(std::memory_order_relaxed);
    while (size > largest && !g_nLargestAllocation.compare_exchange_weak(largest, size))
    {
    }
}

inline void* CountedAllocation(std::size_t size)
{
    if (t_bFailAllocations)
        throw std::bad_alloc();
    if (t_bCountingThisThread || g_bCounting.load(std::memory_order_relaxed))
    {
        ++g_nAllocations;
        NoteAllocationSize(size);
    }
    t_bInCountedNew = true;
    void* p = std::malloc(size ? size : 1);
    t_bInCountedNew = false;
    if (p)
        return p;
    throw std::bad_alloc();
}

// The sanitizer's malloc hook: counts the C allocations of a thread that counts its own, or
// every allocation where operator new is not replaced.
inline void CountCAllocation(const volatile void*, std::size_t size)
{
    if (t_bInCountedNew)
        return;
    if (t_bCountingThisThread || (kCountsThroughMallocHook && g_bCounting.load(std::memory_order_relaxed)))
    {
        ++g_nAllocations;
        NoteAllocationSize(size);
    }
}

} // namespace TestSupport
