/*
 * Times the opening and the closing of one pane of a settings dialog that is built over 200
 * generated params. A fixture prepares the home folder, a test screen, the data and the dialog,
 * and gives the dialog its own members to work on. Each pass then brings the pane into the
 * opposite state with the clock paused, so only the one transition is measured.
 */
#include <benchmark/benchmark.h>

#include "Bench/BenchSupport.h"

#include <AppKit/AppKit.h>
#include <AppKit/AppKitTestHooks.h>

#include "Vantry/Audio/Plugin/CMIDICCMessage.h"
#include "Vantry/Audio/Plugin/CMIDICCSetting.h"
#include "Vantry/Audio/Plugin/CPluginSettingsDialog.h"
#include "Vantry/CoreUtilities/TDynamicCollection.h"
#include "Vantry/DataModel/CCaptureText.h"
#include "Vantry/DataModel/Objects/CCaptureParam.h"
#include "Vantry/DataModel/Objects/ParamType.h"

#include <memory>
#include <string>
#include <vector>

// The "Control Input" pane of the settings dialog for 200 params (about 1,600 native controls
// and links): the time of its opening (OnOpen, run as its view is made) and of its closing
// (OnClose, run as its view goes).

namespace {

namespace AP = Vantry::Audio::Plugin;
constexpr int kParams = 200;

// A fixed set of params named "Param 0" to "Param 199", each a real value from -60 to 12 dB. GetAt
// does not check its index, which must lie between 0 and GetCount() - 1.
class CBenchParams : public AP::IPluginParams
{
public:
    CBenchParams()
    {
        for (int i = 0; i < kParams; ++i)
        {
            auto pParam = std::make_unique<Vantry::DataModel::Objects::CCaptureParam>();
            // Must stay a reference: the setters below have to change the param's own description,
            // not a copy of it.
            auto& info = pParam->GetDescription();
            info.SetName(("Param " + std::to_string(i)).c_str());
            info.SetUnit("dB");
            info.SetType(Vantry::DataModel::Objects::eParamTypeReal);
            info.SetMin(-60.0);
            info.SetMax(12.0);
            m_Params.push_back(std::move(pParam));
        }
    }
    int GetCount() const override { return static_cast<int>(m_Params.size()); }
    const Vantry::DataModel::Objects::ICaptureParam& GetAt(int i) const override { return *m_Params[static_cast<size_t>(i)]; }
    Vantry::DataModel::Objects::ICaptureParam& GetAt(int i) override { return *m_Params[static_cast<size_t>(i)]; }

private:
    std::vector<std::unique_ptr<Vantry::DataModel::Objects::CCaptureParam>> m_Params;
};

using CBenchSettings = Vantry::CoreUtilities::TDynamicCollection<AP::CMIDICCSetting, AP::IMIDICCSetting,
                                                                 Vantry::Containers::IVector<AP::IMIDICCSetting>>;

// A dialog open with its input pane only (no General tab, no outputs).
struct SPaneBench
{
    SPaneBench()
    {
        // The home folder and the screen are set before the dialog is made, so that it is created
        // under the same conditions on each machine.
        BenchSupport::UseBenchHome("vantry-bench-settings-pane");
        NSScreenTestSetScreen(1920, 1080, 1);
        // As many input settings as there are params; outputs is left empty.
        inputs.GetVector().SetSize(kParams, true);
        // The same params are passed twice, once beside the inputs and once beside the outputs.
        dialog = std::make_unique<AP::CPluginSettingsDialog>(received, skinPath, params, inputs, params, outputs,
                                                             nullptr, nullptr, &useGlobal, nullptr);
        dialog->SetSkinChoiceShown(false);
        dialog->Create(static_cast<NSWindow*>(nullptr));
    }
    AP::CMIDICCMessage received;
    Vantry::DataModel::CCaptureText skinPath{""};
    CBenchParams params;
    CBenchSettings inputs;
    CBenchSettings outputs;
    Vantry::DataModel::CBoolValue useGlobal;
    // Declared last so that it is destroyed first, while the members passed to its constructor
    // still exist.
    std::unique_ptr<AP::CPluginSettingsDialog> dialog;
};

void BM_InputPaneOpen(benchmark::State& state)
{
    SPaneBench bench;
    AP::CMIDICCSettingsPane& pane = bench.dialog->GetInputPane();
    auto* pParent = static_cast<Vantry::GUI::IWidget*>(&bench.dialog->GetTabView());
    for (auto _ : state)
    {
        state.PauseTiming();
        // Closes what the dialog's creation or the previous pass left open, so that CreateIn
        // builds the whole pane again.
        pane.Close();
        state.ResumeTiming();
        pane.CreateIn(pParent);
        benchmark::DoNotOptimize(pane.GetTableControls().data());
    }
    // Read after the last pass, which leaves the pane open with its controls in place.
    state.counters["controls"] = static_cast<double>(pane.GetTableControls().size());
}
BENCHMARK(BM_InputPaneOpen)->Unit(benchmark::kMillisecond);

void BM_InputPaneClose(benchmark::State& state)
{
    SPaneBench bench;
    AP::CMIDICCSettingsPane& pane = bench.dialog->GetInputPane();
    auto* pParent = static_cast<Vantry::GUI::IWidget*>(&bench.dialog->GetTabView());
    for (auto _ : state)
    {
        state.PauseTiming();
        // The first pass may find a pane that was made with the dialog, while later ones find it
        // closed by the pass before. The check keeps it from being created twice.
        if (!pane.GetNativeHandle())
            pane.CreateIn(pParent);
        state.ResumeTiming();
        pane.Close();
    }
}
BENCHMARK(BM_InputPaneClose)->Unit(benchmark::kMillisecond);

} // namespace
