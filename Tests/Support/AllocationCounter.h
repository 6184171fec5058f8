#pragma once

// Counts the allocations of a whole program while counting is on, so a test or a benchmark
// can show that a path allocates nothing. It replaces the global operator new and delete:
// include it in exactly one source file of a program. Both new forms are replaced because
// the address sanitizer's own new[] would not pass through a replaced operator new; the
// replacements are not inlined, so the compiler does not pair new-expressions with malloc.

#include <atomic>
#include <cstddef>
#include <cstdlib>
#include <new>

#include "AllocationCounterState.h"

#if defined(__SANITIZE_ADDRESS__) || defined(TEST_SUPPORT_COUNTS_THROUGH_MALLOC_HOOK)
extern "C" int __sanitizer_install_malloc_and_free_hooks(void (*malloc_hook)(const volatile void*, std::size_t),
    void (*free_hook)(const volatile void*));

namespace TestSupport {

inline void IgnoreCFree(const volatile void*) {}

// Installed before main: C allocations of a counting thread are counted as well.
inline const int g_nMallocHooksInstalled = __sanitizer_install_malloc_and_free_hooks(&CountCAllocation, &IgnoreCFree);

} // namespace TestSupport
#endif

#if !defined(TEST_SUPPORT_COUNTS_THROUGH_MALLOC_HOOK)
__attribute__((noinline)) void* operator new(std::size_t size)
{
    return TestSupport::CountedAllocation(size);
}
__attribute__((noinline)) void* operator new[](std::size_t size)
{
    return TestSupport::CountedAllocation(size);
}
// The nothrow forms (std::stable_sort's temporary buffer) pair with the deletes below too.
__attribute__((noinline)) void* operator new(std::size_t size, const std::nothrow_t&) noexcept
{
    try {
        return TestSupport::CountedAllocation(size);
    } catch (...) {
        return nullptr;
    }
}
__attribute__((noinline)) void* operator new[](std::size_t size, const std::nothrow_t&) noexcept
{
    try {
        return TestSupport::CountedAllocation(size);
    } catch (...) {
        return nullptr;
    }
}
__attribute__((noinline)) void operator delete(void* p, const std::nothrow_t&) noexcept
{
    std::free(p);
}
__attribute__((noinline)) void operator delete[](void* p, const std::nothrow_t&) noexcept
{
    std::free(p);
}
__attribute__((noinline)) void operator delete(void* p) noexcept
{
    std::free(p);
}
__attribute__((noinline)) void operator delete(void* p, std::size_t) noexcept
{
    std::free(p);
}
__attribute__((noinline)) void operator delete[](void* p) noexcept
{
    std::free(p);
}
__attribute__((noinline)) void operator delete[](void* p, std::size_t) noexcept
{
    std::free(p);
}
#endif
