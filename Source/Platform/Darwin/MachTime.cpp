/*
 * Answers the host clock from one of two sources: the system's monotonic clock, or a driven value
 * that tests set and advance. The state sits in one shared SDrivenClock, whose atomics let readers
 * work without a lock while changes take turns on moveLock. A successful start, set or advance
 * publishes the new ticks, leaves moveLock and then calls the observers on the same thread.
 * Releasing the clock returns readers to the real one and notifies nobody.
 */
#include <mach/mach_time.h>

#include <time.h>

#include <algorithm>
#include <atomic>
#include <mutex>
#include <utility>
#include <vector>

#include "DarwinTestHooks.h"

namespace {

// The real clock answers nanoseconds.
uint64_t MonotonicNanoseconds()
{
    timespec now{};
    clock_gettime(CLOCK_MONOTONIC, &now);
    // Widened before the multiplication so that it is done in 64 bits: 2 s and 5 ns give
    // 2000000005.
    return static_cast<uint64_t>(now.tv_sec) * 1000000000u + static_cast<uint64_t>(now.tv_nsec);
}

struct SDrivenClock
{
    std::atomic<bool> driven{false};
    std::atomic<uint64_t> ticks{0};
    std::atomic<uint32_t> numer{1};
    std::atomic<uint32_t> denom{1};
    // Serializes moves so that concurrent Set and Advance never go backwards.
    std::mutex moveLock;
    std::mutex observersLock;
    std::vector<std::pair<DarwinClockObserver, void*>> observers;
};

SDrivenClock& Clock()
{
    static SDrivenClock clock;
    return clock;
}

void NotifyObservers()
{
    SDrivenClock& clock = Clock();
    std::vector<std::pair<DarwinClockObserver, void*>> observers;
    {
        std::lock_guard<std::mutex> guard(clock.observersLock);
        // The observers are called from a copy, outside the lock, so one of them may add or remove
        // observers without deadlock.
        observers = clock.observers;
    }
    for (const auto& [observer, context] : observers)
        observer(context);
}

} // namespace

extern "C" uint64_t mach_absolute_time(void)
{
    SDrivenClock& clock = Clock();
    // Pairs with the release store in DarwinDriveClock: a reader that sees the clock become driven
    // also sees the ticks and ratio stored before it.
    if (clock.driven.load(std::memory_order_acquire))
        return clock.ticks.load(std::memory_order_acquire);
    return MonotonicNanoseconds();
}

extern "C" kern_return_t mach_timebase_info(mach_timebase_info_t info)
{
    if (!info)
        return KERN_INVALID_ARGUMENT;
    SDrivenClock& clock = Clock();
    if (clock.driven.load(std::memory_order_acquire))
    {
        info->numer = clock.numer.load(std::memory_order_relaxed);
        info->denom = clock.denom.load(std::memory_order_relaxed);
    }
    else
    {
        info->numer = 1;
        info->denom = 1;
    }
    return KERN_SUCCESS;
}

extern "C" void DarwinDriveClock(uint64_t ticks, uint32_t numer, uint32_t denom)
{
    SDrivenClock& clock = Clock();
    {
        std::lock_guard<std::mutex> guard(clock.moveLock);
        // A zero in either half of the ratio becomes 1, which keeps ticks * numer / denom free of
        // a division by zero.
        clock.numer.store(numer ? numer : 1, std::memory_order_relaxed);
        clock.denom.store(denom ? denom : 1, std::memory_order_relaxed);
        clock.ticks.store(ticks, std::memory_order_release);
        // Stored last, so that the flag does not become visible ahead of the values it announces.
        clock.driven.store(true, std::memory_order_release);
    }
    NotifyObservers();
}

extern "C" bool DarwinSetClock(uint64_t ticks)
{
    SDrivenClock& clock = Clock();
    {
        std::lock_guard<std::mutex> guard(clock.moveLock);
        // Checked under moveLock, so no other move can slip in between the comparison and the
        // store. At 100, setting 100 succeeds and notifies, while 99 is refused.
        if (!clock.driven.load(std::memory_order_acquire) || ticks < clock.ticks.load(std::memory_order_relaxed))
            return false;
        clock.ticks.store(ticks, std::memory_order_release);
    }
    NotifyObservers();
    return true;
}

extern "C" bool DarwinAdvanceClock(uint64_t ticks)
{
    SDrivenClock& clock = Clock();
    {
        std::lock_guard<std::mutex> guard(clock.moveLock);
        if (!clock.driven.load(std::memory_order_acquire))
            return false;
        clock.ticks.fetch_add(ticks, std::memory_order_acq_rel);
    }
    // Called after moveLock is released, because an observer that moves the clock itself would
    // otherwise deadlock.
    NotifyObservers();
    return true;
}

extern "C" void DarwinReleaseClock(void)
{
    SDrivenClock& clock = Clock();
    std::lock_guard<std::mutex> guard(clock.moveLock);
    clock.driven.store(false, std::memory_order_release);
}

extern "C" bool DarwinIsClockDriven(void)
{
    return Clock().driven.load(std::memory_order_acquire);
}

extern "C" void DarwinAddClockObserver(DarwinClockObserver observer, void* context)
{
    if (!observer)
        return;
    SDrivenClock& clock = Clock();
    std::lock_guard<std::mutex> guard(clock.observersLock);
    clock.observers.emplace_back(observer, context);
}

extern "C" void DarwinRemoveClockObserver(DarwinClockObserver observer, void* context)
{
    SDrivenClock& clock = Clock();
    std::lock_guard<std::mutex> guard(clock.observersLock);
    // Removes one matching pair at most. A pair added twice is called twice per move and needs two
    // removals.
    auto found = std::find(clock.observers.begin(), clock.observers.end(), std::make_pair(observer, context));
    if (found != clock.observers.end())
        clock.observers.erase(found);
}
