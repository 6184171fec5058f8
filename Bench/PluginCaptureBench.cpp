/*
 * Times one Execute of a linked capture action per iteration and records how far the live heap
 * rises meanwhile. A scripted plug-in is stored in a property, which the action finds in a small
 * model by id, together with the params for rate and block size. While the loop runs, a process
 * hook compares the live byte count with a baseline that the loop renews before each capture. The
 * ids and the model's contents have to be in place before Link.
 */
#include <benchmark/benchmark.h>

#include "Bench/LiveHeapBytes.h"
#include "Tests/AudioPluginHost/PluginActionsTestSupport.h"
#include "Vantry/Audio/PluginHost/CCapturePluginAsImpulseAction.h"
#include "Vantry/DataModel/Objects/CCaptureCustomProperty.h"
#include "Vantry/DataModel/Objects/CCaptureParam.h"
#include "Vantry/System/StandardFolders.h"

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <string>
#include <sys/stat.h>
#include <unistd.h>

// An impulse capture through the action, up to the written file, in ms: a stereo plug-in that
// never falls silent at 96 kHz, so the whole 30 seconds in blocks of 4096 (704 blocks), from a
// private instance made from the property's stored value. Counters: the peak heap growth during
// the capture (the capture buffers and the private instance) in MiB.
namespace {

using CaptureAction = Vantry::Audio::PluginHost::CCapturePluginAsImpulseAction;
using Vantry::DataModel::Objects::IConstCaptureCustomProperty;
using Vantry::DataModel::Objects::IConstCaptureParam;

long long g_captureBaseline = 0;
long long g_capturePeak = 0;

void SampleCaptureHeap()
{
    // A smaller sample leaves the peak as it is, and nothing resets it, so it covers all captures
    // of the process.
    g_capturePeak = std::max(g_capturePeak, BenchSupport::g_liveBytes.load() - g_captureBaseline);
}

void BM_CapturePassThroughAt96k(benchmark::State& state)
{
    // mkdtemp writes the final name over the X characters, so this must be a writable array.
    char home[] = "/tmp/vantry-capture-bench-XXXXXX";
    if (!::mkdtemp(home))
    {
        state.SkipWithError("no temporary home");
        return;
    }
    ::setenv("VANTRY_HOME", home, 1);
    // Looked up after VANTRY_HOME is set. The array that comes back belongs to this function,
    // which copies it and frees it with delete[].
    char* pDocuments = nullptr;
    Vantry::System::GetUserDocumentsFolder(pDocuments);
    const std::string documents = pDocuments ? pDocuments : "";
    delete[] pDocuments;
    ::mkdir(documents.c_str(), 0755);
    PluginActionsTest::RegisterScriptedValue();

    // Declared first, so it is destroyed after the plug-in value and the action set up below.
    PluginActionsTest::SCaptureCounts slotCounts;
    Vantry::DataModel::Objects::CCaptureCustomProperty property;
    Vantry::DataModel::Objects::CCaptureParam rate;
    Vantry::DataModel::Objects::CCaptureParam block;
    PluginActionsTest::TActionsModelObject<IConstCaptureCustomProperty> propertyObject{property};
    PluginActionsTest::TActionsModelObject<IConstCaptureParam> rateObject{rate};
    PluginActionsTest::TActionsModelObject<IConstCaptureParam> blockObject{block};
    PluginActionsTest::CActionsModel model;
    model.Add("slot.plugin", propertyObject);
    model.Add("slot.rate", rateObject);
    model.Add("slot.block", blockObject);
    PluginActionsTest::CScriptedPluginValue value;
    value.script = {PluginActionsTest::ECaptureScript::kConstant, 2, 0, 1.0, true};
    value.Attach(new PluginActionsTest::CScriptedPlugin(value.script, slotCounts));
    property.SetValue(value);
    // 30 s at 96000 Hz are 2,880,000 frames; divided by 4096 that is 703.125, hence 704 blocks.
    rate.SetValueDirect(96000.0);
    block.SetValueDirect(4096.0);
    CaptureAction action;
    action.SetPluginPropertyId("slot.plugin");
    action.SetSampleRateParamId("slot.rate");
    action.SetMaxBlockSizeParamId("slot.block");
    if (!action.Link(model))
    {
        state.SkipWithError("link failed");
        return;
    }
    PluginActionsTest::g_pScriptedProcessHook = SampleCaptureHeap;
    const std::string path = documents + "/IRCapture1.wav";
    for (auto _ : state)
    {
        // Setting the counter back to 1 makes each capture write IRCapture1.wav, the one name that
        // is checked and removed below.
        CaptureAction::SetCaptureCounter(1);
        g_captureBaseline = BenchSupport::g_liveBytes.load();
        action.Execute();
        // The check and the removal stay out of the time. The file has to go, or a later iteration
        // could find an old one and rmdir would fail on a folder that is not empty.
        state.PauseTiming();
        struct stat info = {};
        if (::stat(path.c_str(), &info) != 0)
            state.SkipWithError("no file written");
        ::remove(path.c_str());
        state.ResumeTiming();
    }
    // The hook is global and would go on sampling in benchmarks that run later.
    PluginActionsTest::g_pScriptedProcessHook = nullptr;
    state.counters["peak_MiB"] = static_cast<double>(g_capturePeak) / (1024.0 * 1024.0);
    action.Unlink();
    ::rmdir(documents.c_str());
    ::rmdir(home);
}
BENCHMARK(BM_CapturePassThroughAt96k)->Unit(benchmark::kMillisecond);

} // namespace
