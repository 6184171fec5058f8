#include <benchmark/benchmark.h>

#include "Bench/BenchSupport.h"

#include "VantryExt/AUPlugin/AUPlugEntry.h"

#include <AudioUnit/AudioUnit.h>

#include <cstdlib>
#include <filesystem>
#include <string>
#include <vector>

// Opening an Audio Unit instance of the analyser (the object with its internals, parameter
// adapters, buses and initial state) and closing it; then 16 in a row, as a host loading a
// project does. Target: under 10 ms per open and close.

namespace {

// The user folders the first instance makes go to a temporary home unless one is set.
void UseBenchHome()
{
    static const bool s_Set = (BenchSupport::UseBenchHome("vantry-bench-auplug"), true);
    (void)s_Set;
}

AudioComponent AnalyserComponent()
{
    UseBenchHome();
    const AudioComponentDescription desc{0x61756D66 /* 'aumf' */, 0x4D724D75 /* 'MrMu' */, 0x516C6C61 /* 'Qlla' */,
        0, 0};
    if (AudioComponent found = AudioComponentFindNext(nullptr, &desc))
        return found;
    return AudioComponentRegister(&desc, CFSTR("Quillon Audio: Morlin Multi"), 0x20302, AudioUnitPlugFactoryEntry);
}

void BM_OpenAndClose(benchmark::State& state)
{
    AudioComponent component = AnalyserComponent();
    const int count = static_cast<int>(state.range(0));
    std::vector<AudioComponentInstance> units(static_cast<size_t>(count), nullptr);
    for (auto _ : state)
    {
        for (AudioComponentInstance& unit : units)
            if (AudioComponentInstanceNew(component, &unit) != noErr)
                state.SkipWithError("open failed");
        for (AudioComponentInstance unit : units)
            AudioComponentInstanceDispose(unit);
    }
    state.SetItemsProcessed(state.iterations() * count);
}
BENCHMARK(BM_OpenAndClose)->Arg(1)->Arg(16)->Unit(benchmark::kMillisecond)->UseRealTime();

} // namespace
