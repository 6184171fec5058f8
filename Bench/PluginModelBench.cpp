/*
 * Measures four costs around plug-in models: a bare message loop round trip, switching a model on
 * and off, building an instance model from a generated document, and a param change that is saved
 * to disk. All use manual time. Three hand a lambda to TimeCalls, which reads the clock around
 * each call; the build reads it inside a command on the loop's thread. The last two write their
 * model file into a shared temporary folder and then load it through the paths of CBenchPaths.
 */
#include <benchmark/benchmark.h>

#include "Bench/BenchSupport.h"

#include "Tests/Support/CommandTestSupport.h"
#include "Vantry/AppEngine/CSkinModel.h"
#include "Vantry/AppEngine/IAppObjectsDictionary.h"
#include "Vantry/Audio/Plugin/AudioPluginFilePaths.h"
#include "Vantry/Audio/Plugin/CAudioPluginModel.h"
#include "Vantry/Audio/Plugin/CGlobalModelAutoLoadSaveUtility.h"
#include "Vantry/Audio/Plugin/CGUIConnections.h"
#include "Vantry/Audio/Plugin/PluginModelLoading.h"
#include "Vantry/Core/IMessageLog.h"
#include "Vantry/CoreUtilities/CMemMessageLog.h"
#include "Vantry/CoreUtilities/TDynamicCollection.h"
#include "Vantry/DataModel/Objects/CCaptureParam.h"
#include "Vantry/Runtime/IDynamicObject.h"
#include "Vantry/System/CMessageLoopThread.h"

#include <chrono>
#include <filesystem>
#include <fstream>
#include <memory>
#include <string>
#include <vector>

using namespace Vantry::Audio::Plugin;
using TestSupport::CFunctionCommand;
namespace fs = std::filesystem;
namespace Objects = Vantry::DataModel::Objects;

namespace {

using BenchSupport::Percentile;
using Clock = std::chrono::steady_clock;

using CParams = Vantry::CoreUtilities::TDynamicCollection<Objects::CCaptureParam,
    Vantry::DataModel::TICaptureObject<double, Objects::IConstParamInfo>, IPluginParams,
    Vantry::Core::TNCDynamicVector<Objects::CCaptureParam>>;

// Median and 99th percentile of the timed calls, in microseconds.
template <class F>
void TimeCalls(benchmark::State& state, F call)
{
    std::vector<double> us;
    for (auto _ : state)
    {
        const auto start = Clock::now();
        call();
        const auto end = Clock::now();
        // Stored after the end time is taken, so growth of the vector is not part of a sample.
        us.push_back(std::chrono::duration<double, std::micro>(end - start).count());
        // The library wants seconds while the samples are microseconds: a call of 250 us is stored
        // as 250.0 and reported as 0.00025. Benchmarks that use this helper therefore need
        // UseManualTime.
        state.SetIterationTime(std::chrono::duration<double>(end - start).count());
    }
    state.counters["median_us"] = Percentile(us, 0.5);
    state.counters["p99_us"] = Percentile(us, 0.99);
}

// The message loop's own synchronous round trip, for comparison.
void BM_MessageLoopInvoke(benchmark::State& state)
{
    Vantry::System::CMessageLoopThread loop;
    // An empty command, so that only the handover to the loop and back is measured. It lives on
    // this stack and is used again in each iteration.
    CFunctionCommand command([] {});
    TimeCalls(state, [&] { loop.Invoke(&command, false); });
}
BENCHMARK(BM_MessageLoopInvoke)->UseManualTime()->Unit(benchmark::kMicrosecond);

// SetEnabled, IsEnabled and Serialize of a plug-in model are each one synchronous call on the
// model thread.
void BM_PluginModelSetEnabled(benchmark::State& state)
{
    CAudioPluginModel model(nullptr);
    model.SetEnabled(true);
    bool enabled = false;
    TimeCalls(state, [&] {
        // Flipping first makes successive calls ask for true, false, true and so on, so from the
        // second call on each one is a real change.
        enabled = !enabled;
        model.SetEnabled(enabled);
    });
}
BENCHMARK(BM_PluginModelSetEnabled)->UseManualTime()->Unit(benchmark::kMicrosecond);

// Data paths with the models in one folder.
class CBenchPaths : public CAudioPluginFilePathsBase
{
public:
    explicit CBenchPaths(const fs::path& folder)
    {
        // Names are appended by plain concatenation, so the root carries the slash: a folder
        // /tmp/PluginModelBench gives /tmp/PluginModelBench/model.model and
        // /tmp/PluginModelBench/prefs/.
        const std::string root = folder.string() + "/";
        m_Paths[eModelFile] = (root + "model.model").c_str();
        m_Paths[eGlobalModelFile] = (root + "global.model").c_str();
        m_Paths[eFactoryData] = root.c_str();
        m_Paths[eUserPreferences] = (root + "prefs/").c_str();
    }
};

fs::path BenchFolder()
{
    const fs::path folder = fs::temp_directory_path() / "PluginModelBench";
    // Creates the folder and prefs in one call and accepts that they exist already from an earlier
    // run.
    fs::create_directories(folder / "prefs");
    return folder;
}

// 100 required ids, 64 exported input params, 500 links between them and the document's own
// params, formula params over them.
std::string GeneratedModel()
{
    std::string text = "<MODEL><REQUIRED_OBJECTS object_ids=\"";
    // The ids wrap at 64: entries 64 to 99 name dsp.input0 to dsp.input35 a second time. The last
    // entry gets no separator.
    for (int i = 0; i < 100; ++i)
        text += "dsp.input" + std::to_string(i % 64) + (i + 1 < 100 ? ";" : "");
    text += "\"/>";
    for (int i = 0; i < 100; ++i)
        text += "<PARAM id=\"p" + std::to_string(i) + "\" max=\"1\"/>";
    for (int i = 0; i < 50; ++i)
        text += "<FORMULA_PARAM id=\"f" + std::to_string(i) + "\" formula=\"p" + std::to_string(i) + "*2\"/>";
    // Link 130 goes from dsp.input2 to p30. Each p is the target of five links, and no pair occurs
    // twice, since the two remainders only repeat together after 1600 steps.
    for (int i = 0; i < 500; ++i)
        text += "<PARAM_LINK from=\"dsp.input" + std::to_string(i % 64) + "\" to=\"p" + std::to_string(i % 100) +
                "\"/>";
    return text + "</MODEL>";
}

void BM_InstanceModelBuild(benchmark::State& state)
{
    const fs::path folder = BenchFolder();
    // The temporary stream is destroyed at the end of the statement, so the file is flushed and
    // closed before it is loaded.
    std::ofstream(folder / "model.model") << GeneratedModel();
    const CBenchPaths paths(folder);
    CParams inputs;
    // 64 params, to match the ids dsp.input0 to dsp.input63 in the generated document.
    inputs.GetVector().SetSize(64, true);
    CGUIConnections record;
    // The record keeps plain pointers to these locals, which are declared before it and so outlive
    // it.
    record.pFilePaths = &paths;
    record.pInputParams = &inputs;
    // Built on a model thread, as the plug-in model does; the model's release is not timed.
    Vantry::System::CMessageLoopThread thread;
    for (auto _ : state)
    {
        // Held outside the command so that the model outlives the build and can be released by a
        // second command on the same thread.
        std::unique_ptr<Vantry::AppEngine::CSkinModel> pModel;
        double seconds = 0.0;
        CFunctionCommand build([&] {
            // The clock is read within the command, which leaves the thread handover out of the
            // time.
            const auto start = Clock::now();
            pModel = std::make_unique<Vantry::AppEngine::CSkinModel>(&thread.GetTimerSerializer(), &thread, nullptr,
                                                                     nullptr);
            Vantry::CoreUtilities::CMemMessageLog log;
            pModel->SetMessageLog(&log);
            const bool loaded = LoadPluginModel(paths.GetModelFilePath(), *pModel, record, log, nullptr, nullptr,
                                                nullptr, nullptr, nullptr);
            // The log is a local of this command while the model lives on, so it must be detached
            // before the command ends.
            pModel->SetMessageLog(nullptr);
            state.counters["loaded"] = loaded ? 1.0 : 0.0;
            state.counters["errors"] = log.GetCountOfType(Vantry::Core::IMessageLog::kError);
            seconds = std::chrono::duration<double>(Clock::now() - start).count();
        });
        // The call is synchronous, so seconds and pModel are set when it returns.
        thread.Invoke(&build, false);
        state.SetIterationTime(seconds);
        CFunctionCommand release([&] { pModel.reset(); });
        thread.Invoke(&release, false);
    }
}
BENCHMARK(BM_InstanceModelBuild)->UseManualTime()->Unit(benchmark::kMillisecond);

// One change of a global model with 100 persistent params: the notice and the state file's
// rewrite through a temporary file.
void BM_GlobalModelAutoSave(benchmark::State& state)
{
    const fs::path folder = BenchFolder();
    std::string text = "<MODEL id=\"G\">";
    for (int i = 0; i < 100; ++i)
        text += "<PARAM id=\"g" + std::to_string(i) + "\" max=\"1\" persistent=\"1\"/>";
    std::ofstream(folder / "global.model") << text + "</MODEL>";
    const CBenchPaths paths(folder);
    Vantry::AppEngine::CSkinModel model(nullptr, nullptr, nullptr, nullptr);
    Vantry::CoreUtilities::CMemMessageLog log;
    LoadModelWithoutExports(paths.GetGlobalModelFilePath(), model, log, nullptr, &paths);
    // Created after the load, so it starts with a complete model, and declared after the model, so
    // it is destroyed first.
    CGlobalModelAutoLoadSaveUtility utility(model, paths.GetGlobalModelFilePath(), paths.GetUserPreferencesPath());
    // Null when the id is unknown or the object is not a param.
    auto* pParam = Vantry::Runtime::QueryInterfaceAs<Objects::ICaptureParam>(model.GetObjects().FindObject("g0"));
    if (pParam == nullptr)
    {
        state.SkipWithError("no param g0");
        return;
    }
    double value = 0.0;
    TimeCalls(state, [&] {
        // Alternates 1.0 and 0.0, both within the param's max of 1, so that each call differs from
        // the one before.
        value = value > 0.5 ? 0.0 : 1.0;
        pParam->SetValue(value);
    });
}
BENCHMARK(BM_GlobalModelAutoSave)->UseManualTime()->Unit(benchmark::kMicrosecond);

} // namespace
