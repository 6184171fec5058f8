#include <benchmark/benchmark.h>

#include "Bench/BenchSupport.h"

#include "PluginsFilters/CMorlinMulti.h"
#include "Tests/Support/PluginBlock.h"
#include "Tests/Support/TestPluginFilter.h"

#include "Vantry/Audio/Plugin/AudioPluginFilePaths.h"
#include "Vantry/Audio/Plugin/CAudioPluginInternals.h"
#include "Vantry/DataModel/Objects/CCaptureParam.h"

#include <cstdlib>
#include <filesystem>
#include <functional>
#include <string>
#include <vector>

// A host loading a project opens many instances: one instance's construction, Connect,
// Disconnect and destruction, with the analyser and with a filter of 500 params. Then the
// internals' overhead of one block around an empty DSP call.

namespace {

using namespace Vantry::Audio::Plugin;
using CParams = Vantry::CoreUtilities::TDynamicCollection<Vantry::DataModel::Objects::CCaptureParam,
    Vantry::DataModel::TICaptureObject<double, Vantry::DataModel::Objects::IConstParamInfo>, IPluginParams,
    Vantry::Core::TNCDynamicVector<Vantry::DataModel::Objects::CCaptureParam>>;

// The user folders the first instance makes go to a temporary home unless one is set.
void UseBenchHome()
{
    static const bool s_Set = (BenchSupport::UseBenchHome("vantry-bench-internals"), true);
    (void)s_Set;
}

// The adapter's params of one instance, sized to it and connected.
struct SAdapterParams
{
    explicit SAdapterParams(CAudioPluginInternalsBase& internals)
    {
        inputs.GetVector().SetSize(internals.GetInputParamInfos().GetCount(), true);
        outputs.GetVector().SetSize(internals.GetOutputParamInfos().GetCount(), true);
        internals.Connect(&inputs, &outputs, nullptr, nullptr);
    }
    CParams inputs;
    CParams outputs;
};

void RunInstances(benchmark::State& state, const std::function<Vantry::Audio::DSP::IFilter*()>& makeFilter)
{
    UseBenchHome();
    TAudioPluginConfig<CAudioPluginDllFilePaths> settings(nullptr);
    for (auto _ : state)
    {
        CAudioPluginSetup setup;
        setup.dsp = makeFilter();
        CAudioPluginInternalsBase internals(setup, "AU", settings);
        SAdapterParams params(internals);
        internals.Disconnect();
    }
}

void BM_InstanceWithAnalyser(benchmark::State& state)
{
    RunInstances(state, [] { return new PluginsFilters::CMorlinMulti(); });
}
BENCHMARK(BM_InstanceWithAnalyser)->Unit(benchmark::kMillisecond);

void BM_InstanceWith500Params(benchmark::State& state)
{
    TestSupport::STestFilterShape shape;
    shape.params = 500;
    shape.outputParams = 20;
    shape.curves = 4;
    shape.outputCurves = 4;
    RunInstances(state, [shape] { return new TestSupport::CTestPluginFilter(shape); });
}
BENCHMARK(BM_InstanceWith500Params)->Unit(benchmark::kMillisecond);

// One block of 512 frames at 44.1 kHz, CountDownGestures to ReleaseBlock, around a DSP that
// does nothing, with state.range(0) params and 4 input curves; the output clock is due every
// second block and hands over 4 output curves.
void BM_BlockOverhead(benchmark::State& state)
{
    UseBenchHome();
    TAudioPluginConfig<CAudioPluginDllFilePaths> settings(nullptr);
    TestSupport::STestFilterShape shape;
    shape.params = static_cast<int>(state.range(0));
    shape.curves = 4;
    shape.outputCurves = 4;
    CAudioPluginSetup setup;
    auto* pFilter = new TestSupport::CTestPluginFilter(shape);
    setup.dsp = pFilter;
    CAudioPluginInternalsBase internals(setup, "AU", settings);
    SAdapterParams params(internals);
    internals.Initialize(PluginInternalsTest::HostSetup(512), 44100.0);
    for (auto _ : state)
    {
        pFilter->GetOutputCurveDirtyFlags().GetAt(0).SetDirty();
        PluginInternalsTest::RunBlock(internals, 512);
    }
    internals.Disconnect();
}
BENCHMARK(BM_BlockOverhead)->Arg(1)->Arg(50)->Arg(500)->Unit(benchmark::kMicrosecond);

// The part of a 500-param collection that cannot be avoided: comparing 500 doubles.
void BM_Compare500Doubles(benchmark::State& state)
{
    std::vector<double> pending(500, 1.0);
    std::vector<double> values(500, 1.0);
    for (auto _ : state)
    {
        bool changed = false;
        for (size_t i = 0; i < pending.size(); ++i)
            changed |= values[i] < pending[i] || values[i] > pending[i];
        benchmark::DoNotOptimize(changed);
        benchmark::ClobberMemory();
    }
}
BENCHMARK(BM_Compare500Doubles)->Unit(benchmark::kMicrosecond);

} // namespace
