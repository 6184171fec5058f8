#include <benchmark/benchmark.h>

#include "Bench/BenchSupport.h"
#include "Bench/LiveHeapBytes.h"

#include "Tests/Support/TestPluginFilter.h"

#include "Vantry/AppEngine/CAppObjectsDictionary.h"
#include "Vantry/AppEngine/CSkinModel.h"
#include "Vantry/Audio/Plugin/AudioPluginFilePaths.h"
#include "Vantry/Audio/Plugin/CAudioPluginInternals.h"
#include "Vantry/Audio/Plugin/PluginObjectsExport.h"
#include "Vantry/Core/ICommand.h"
#include "Vantry/DataModel/Objects/CCaptureParam.h"
#include "Vantry/System/ITimerProvider.h"

#include <memory>
#include <string>

// The export of a filter of 500 params and 12 output curves into a model that references
// every id ("*": every row with its switches and all their derived objects), and, for
// comparison, into one that references exactly the rows and switches. Time of one export and
// heap bytes per object the model's registry holds afterwards.

namespace {

using namespace Vantry::Audio::Plugin;
using CParams = Vantry::CoreUtilities::TDynamicCollection<Vantry::DataModel::Objects::CCaptureParam,
    Vantry::DataModel::TICaptureObject<double, Vantry::DataModel::Objects::IConstParamInfo>, IPluginParams,
    Vantry::Core::TNCDynamicVector<Vantry::DataModel::Objects::CCaptureParam>>;

// Takes the proxies' timers and never ticks them.
class CIdleTimers : public Vantry::System::ITimerProvider
{
public:
    void AddTimer(int, Vantry::Core::ICommand*) override {}
    void RemoveTimer(Vantry::Core::ICommand* pCommand, bool destroy) override
    {
        if (destroy)
            delete pCommand;
    }
};

// Every row and switch of the filter below by id.
void ReferenceRows(Vantry::AppEngine::ISkinModelExposure& ids, int inputs, int curves)
{
    for (const char* pId : {"dsp.sample_rate", "dsp.max_block_size", "dsp.connected_inputs_count",
                            "dsp.connected_outputs_count", "dsp.input_busses_count", "dsp.output_busses_count",
                            "dsp.state", "midi.last_message.channel", "midi.last_message.cc"})
        ids.AddId(pId);
    auto add = [&](const std::string& id) { ids.AddId(id.c_str()); };
    for (int i = 0; i < inputs; ++i)
    {
        const std::string input = "dsp.input" + std::to_string(i);
        add(input);
        add(input + ".paused");
        for (const char* pSuffix : {".channel", ".cc", ".min", ".max", ".enabled"})
            add("midi.input" + std::to_string(i) + pSuffix);
    }
    for (int i = 0; i < curves; ++i)
    {
        add("dsp.output_curve" + std::to_string(i));
        add("dsp.output_curve" + std::to_string(i) + ".paused");
    }
}

// Arg 0: "*"; 1: the rows alone.
void BM_ExportEveryRow(benchmark::State& state)
{
    BenchSupport::UseBenchHome("vantry-bench-export");
    TestSupport::STestFilterShape shape;
    shape.params = 500;
    shape.outputCurves = 12;
    TAudioPluginConfig<CAudioPluginDllFilePaths> settings(nullptr);
    CAudioPluginSetup setup;
    setup.dsp = new TestSupport::CTestPluginFilter(shape);
    CAudioPluginInternalsBase internals(setup, "AU", settings);
    CParams inputs;
    CParams outputs;
    inputs.GetVector().SetSize(internals.GetInputParamInfos().GetCount(), true);
    for (int i = 0; i < inputs.GetCount(); ++i)
        inputs.GetVector()[i].GetDescription().CopyFrom(internals.GetInputParamInfos().GetAt(i));
    outputs.GetVector().SetSize(internals.GetOutputParamInfos().GetCount(), true);
    internals.Connect(&inputs, &outputs, nullptr, nullptr);
    CIdleTimers timers;
    auto makeModel = [&] {
        auto pModel = std::make_unique<Vantry::AppEngine::CSkinModel>(&timers, nullptr, nullptr, nullptr);
        if (state.range(0) == 0)
            pModel->GetReferencedIds().AddId("*");
        else
            ReferenceRows(pModel->GetReferencedIds(), inputs.GetCount(), shape.outputCurves);
        return pModel;
    };
    auto exportInto = [&](Vantry::AppEngine::CSkinModel& model) {
        ExportPluginObjectsToModel(internals.GetConnections(), model, &model.GetReferencedIds(), nullptr, nullptr,
                                   nullptr, nullptr, false);
    };
    // Once untimed: the first export also pays for the pages the heap grows by.
    exportInto(*makeModel());
    long long bytes = 0;
    int objects = 0;
    for (auto _ : state)
    {
        state.PauseTiming();
        auto pModel = makeModel();
        const long long before = BenchSupport::g_liveBytes.load();
        state.ResumeTiming();
        exportInto(*pModel);
        state.PauseTiming();
        bytes = BenchSupport::g_liveBytes.load() - before;
        objects = dynamic_cast<Vantry::AppEngine::CAppObjectsDictionary&>(pModel->GetObjects()).GetCount();
        pModel.reset();
        state.ResumeTiming();
    }
    state.counters["objects"] = objects;
    state.counters["bytes_per_object"] = objects > 0 ? static_cast<double>(bytes) / objects : 0.0;
    internals.Disconnect();
}
BENCHMARK(BM_ExportEveryRow)->Arg(0)->Arg(1)->Unit(benchmark::kMillisecond);

} // namespace
