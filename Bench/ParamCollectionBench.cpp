// The audio thread's collection of parameter changes at the start of a block: 64 input
// factories, all changed; try the parameter lock, add a reference to each current item,
// release the item the block held before, clear the changed flag. Beside it, the same work
// done with std::mutex::try_lock and std::shared_ptr copies. Before each block every input
// gets a new value (untimed); only the collection is timed, and the allocations counted are
// those made while it runs.

#include <benchmark/benchmark.h>

#include "Tests/Support/AllocationCounter.h"
#include "Tests/Support/ListOf.h"
#include "Tests/Support/ParameterCollection.h"

#include "Vantry/DataModel/Objects/CCurveInfo.h"
#include "Vantry/DataModel/Plugin/TMTRefCountCaptureObjectFactories.h"
#include "Vantry/Math/CConstantFunction.h"
#include "Vantry/System/CCriticalSection.h"

#include <chrono>
#include <memory>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

namespace {

using Vantry::DataModel::Objects::CCurveInfo;
using Vantry::DataModel::Objects::IConstCurveInfo;
using Vantry::Math::CConstantFunction;
using Vantry::Math::IFunction;
using CCurveFactories = Vantry::Audio::Plugin::TMTRefCountCaptureObjectFactories<IConstCurveInfo, CCurveInfo>;
using CCurveFactory = CCurveFactories::Factory;
using Clock = std::chrono::steady_clock;

constexpr int kInputs = 64;

// A plug-in process always runs several threads; started once, so that the standard library
// does not take the program for single-threaded and skip the atomic reference counts.
void MakeProcessMultiThreaded()
{
    static const bool started = [] {
        std::thread([] {}).join();
        return true;
    }();
    benchmark::DoNotOptimize(started);
}

// Times one collection and counts what it allocates.
template <class F>
void TimeBlock(benchmark::State& state, long& allocations, F collect)
{
    TestSupport::g_nAllocations = 0;
    TestSupport::g_bCounting = true;
    const Clock::time_point start = Clock::now();
    collect();
    const Clock::time_point end = Clock::now();
    TestSupport::g_bCounting = false;
    allocations += TestSupport::g_nAllocations;
    state.SetIterationTime(std::chrono::duration<double>(end - start).count());
}

void BM_CollectRefCountFactories(benchmark::State& state)
{
    MakeProcessMultiThreaded();
    const TestSupport::TNamedDescriptions<CCurveInfo, IConstCurveInfo> infos(kInputs, "input");
    Vantry::System::CCriticalSection parameterLock;
    CCurveFactories factories(infos.GetList(), &parameterLock);
    std::vector<CCurveFactory*> list;
    std::vector<CConstantFunction> values[2];
    for (int i = 0; i < kInputs; ++i)
    {
        list.push_back(&factories.GetFactory(i));
        values[0].emplace_back(i);
        values[1].emplace_back(-i);
    }
    TestSupport::TParameterCollection<CCurveFactory> collection(parameterLock, list);
    long allocations = 0;
    size_t which = 0;
    for (auto _ : state)
    {
        which ^= 1;
        for (size_t i = 0; i < list.size(); ++i)
            list[i]->SetValue(values[which][i]);
        TimeBlock(state, allocations, [&] { benchmark::DoNotOptimize(collection.Collect()); });
    }
    state.counters["allocations"] = static_cast<double>(allocations);
}
BENCHMARK(BM_CollectRefCountFactories)->UseManualTime();

struct SStdInput
{
    std::shared_ptr<const IFunction> current;
    bool changed = true;
};

void BM_CollectStdSharedPtr(benchmark::State& state)
{
    MakeProcessMultiThreaded();
    std::mutex parameterLock;
    std::vector<SStdInput> inputs(kInputs);
    std::vector<std::shared_ptr<const IFunction>> values[2];
    for (int i = 0; i < kInputs; ++i)
    {
        values[0].push_back(std::make_shared<CConstantFunction>(i));
        values[1].push_back(std::make_shared<CConstantFunction>(-i));
    }
    std::vector<std::shared_ptr<const IFunction>> held(kInputs);
    long allocations = 0;
    size_t which = 0;
    for (auto _ : state)
    {
        which ^= 1;
        for (size_t i = 0; i < inputs.size(); ++i)
        {
            std::lock_guard<std::mutex> guard(parameterLock);
            inputs[i].current = values[which][i];
            inputs[i].changed = true;
        }
        TimeBlock(state, allocations, [&] {
            if (!parameterLock.try_lock())
                return;
            for (size_t i = 0; i < inputs.size(); ++i)
            {
                if (!inputs[i].changed)
                    continue;
                held[i] = inputs[i].current;
                inputs[i].changed = false;
            }
            parameterLock.unlock();
            benchmark::DoNotOptimize(held.data());
        });
    }
    state.counters["allocations"] = static_cast<double>(allocations);
}
BENCHMARK(BM_CollectStdSharedPtr)->UseManualTime();

} // namespace
