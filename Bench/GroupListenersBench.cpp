#include "Vantry/AppEngine/CGroupModelListener.h"
#include "Vantry/DataModel/Objects/CObjectsGroup.h"
#include "Vantry/Runtime/CDynamicObject.h"
#include "Vantry/Runtime/CDynamicObjectsDictionary.h"

#include <benchmark/benchmark.h>

#include <memory>
#include <string>
#include <vector>

using namespace Vantry;

namespace {

constexpr int kObjectCount = 1000;

// 1,000 objects added to a registry with 0 or 20 wildcard group listeners following it; one
// listener in twenty catches each object (with -20: twenty listeners that catch none, the share
// of telling the listeners apart from joining the group). The registry is emptied outside the
// timing.
void BM_AddObjectsWithGroupListeners(benchmark::State& state)
{
    const int listenerCount = static_cast<int>(state.range(0) < 0 ? -state.range(0) : state.range(0));
    const bool none = state.range(0) < 0;
    std::vector<std::string> ids;
    for (int i = 0; i < kObjectCount; ++i)
        ids.push_back("band" + std::to_string(i % 20) + ".gain" + std::to_string(i));
    std::unique_ptr<Runtime::CDynamicObject[]> objects(new Runtime::CDynamicObject[kObjectCount]);
    Runtime::CDynamicObjectsDictionary registry;
    DataModel::Objects::CObjectsGroup group;
    // One dispatcher for the registry, shared by its listeners as the model factory does.
    auto pDispatcher = std::make_shared<AppEngine::CGroupModelDispatcher>(&registry);
    std::vector<std::unique_ptr<AppEngine::CGroupModelListener>> listeners;
    for (int k = 0; k < listenerCount; ++k)
    {
        const std::string pattern = (none ? "x" : "band") + std::to_string(k) + ".gain*";
        const std::string alias = "gain" + std::to_string(k) + "_*";
        listeners.push_back(
            std::make_unique<AppEngine::CGroupModelListener>(pDispatcher, &group, pattern.c_str(), alias.c_str()));
        listeners.back()->Connect();
    }
    for (auto _ : state)
    {
        for (int i = 0; i < kObjectCount; ++i)
            registry.Add(ids[static_cast<size_t>(i)].c_str(), &objects[static_cast<size_t>(i)], false);
        state.PauseTiming();
        registry.Clear();
        state.ResumeTiming();
    }
    state.counters["additions"] =
        benchmark::Counter(static_cast<double>(state.iterations()) * kObjectCount, benchmark::Counter::kIsRate);
    for (auto& listener : listeners)
        listener->Disconnect();
}
BENCHMARK(BM_AddObjectsWithGroupListeners)->Arg(0)->Arg(20)->Arg(-20);

} // namespace
