/*
 * Times the listener list and lock primitives on a single thread with nothing competing for them.
 * The two benchmarks that watch allocations read the shared counter before and after the timed
 * loop and report the difference, so whatever they set up must be finished before the first
 * reading. Notifying must leave the difference at zero, while adding a listener is expected to
 * raise it.
 */
#include <benchmark/benchmark.h>

#include "Tests/Support/AllocationCounter.h"

#include <atomic>
#include <cstdlib>
#include <new>
#include <vector>

#include "Vantry/Core/CAutoLock.h"
#include "Vantry/Core/CEventProvider.h"
#include "Vantry/Core/ICommand.h"
#include "Vantry/System/CCriticalSection.h"
#include "Vantry/System/CMTEventProvider.h"

// Every allocation of the program is counted, so a path can be shown to allocate nothing
// (or only its result).
using TestSupport::g_nAllocations;

namespace {

// Passing the raised count to DoNotOptimize keeps the compiler from dropping a call whose result
// nobody reads.
class CCounter : public Vantry::Core::ICommand
{
public:
    void Execute() override { benchmark::DoNotOptimize(++m_nCalls); }
    long m_nCalls = 0;
};

template <class Provider>
void BM_Notify10Listeners(benchmark::State& state)
{
    Provider provider;
    std::vector<CCounter> listeners(10);
    // The provider is given addresses of vector elements, so the vector has its full size of ten
    // from the start and must not grow afterwards.
    for (auto& listener : listeners)
        provider.AddListener(&listener);

    TestSupport::g_bCounting = true;
    const long before = g_nAllocations.load();
    for (auto _ : state)
        provider.Notify();
    const long allocations = g_nAllocations.load() - before;

    state.counters["allocations"] = static_cast<double>(allocations);
    if (allocations != 0)
        state.SkipWithError("Notify allocated");
}
BENCHMARK_TEMPLATE(BM_Notify10Listeners, Vantry::Core::CEventProvider);
BENCHMARK_TEMPLATE(BM_Notify10Listeners, Vantry::System::CMTEventProvider);

// Adding makes one list entry; shows that the counter above sees allocations.
void BM_AddRemoveListener(benchmark::State& state)
{
    Vantry::Core::CEventProvider provider;
    CCounter listener;
    TestSupport::g_bCounting = true;
    const long before = g_nAllocations.load();
    for (auto _ : state) {
        provider.AddListener(&listener);
        // Undoing the add in the same pass gives the next pass the same list to work on.
        provider.RemoveAllListeners(&listener);
    }
    state.counters["allocations_per_add"] =
        static_cast<double>(g_nAllocations.load() - before) / static_cast<double>(state.iterations());
}
BENCHMARK(BM_AddRemoveListener);

void BM_UncontendedLockUnlock(benchmark::State& state)
{
    Vantry::System::CCriticalSection lock;
    for (auto _ : state) {
        lock.Lock();
        lock.Unlock();
    }
}
BENCHMARK(BM_UncontendedLockUnlock);

void BM_UncontendedAutoLock(benchmark::State& state)
{
    Vantry::System::CCriticalSection lock;
    for (auto _ : state) {
        // The guard lives for one pass, so its construction and destruction are both timed, with
        // the memory barrier between them.
        Vantry::Core::CAutoLock guard(lock);
        benchmark::ClobberMemory();
    }
}
BENCHMARK(BM_UncontendedAutoLock);

} // namespace
