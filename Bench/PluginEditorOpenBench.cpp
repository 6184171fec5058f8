#include <benchmark/benchmark.h>

#include "Bench/BenchSupport.h"
#include "Tests/Support/AppKitTestSupport.h"

#include "Vantry/Audio/Plugin/CAudioPluginSkinGUI.h"

#include <filesystem>
#include <fstream>
#include <memory>
#include <string>

// The plug-in editor opened in a host view: a new editor object connected to an empty record
// opens a skin of 200 widgets into the parent view, up to the first complete display of the
// window (the time behind the host's editor picture).

namespace {

using Vantry::Audio::Plugin::CAudioPluginSkinGUI;

constexpr int kWidgets = 200;

const std::string& EditorSkinPath()
{
    static const std::string path = [] {
        std::string text = R"X(<SKIN><MODEL><PARAM id="level" min="-60" max="0"/></MODEL><COLUMN>)X";
        for (int row = 0; row < kWidgets / 20; ++row)
        {
            text += "<ROW>";
            for (int column = 0; column < 20; ++column)
                text += R"X(<GRID x_param_info_id="level.info" y_param_info_id="level.info" width="20" height="20"/>)X";
            text += "</ROW>";
        }
        text += "</COLUMN></SKIN>";
        const std::filesystem::path file = std::filesystem::temp_directory_path() / "PluginEditorOpenBench200.xml";
        std::ofstream(file) << text;
        return file.string();
    }();
    return path;
}

// Items are opens: connect, open (load and view), display; the editor's destruction is not timed.
void BM_OpenEditorUntilDisplayed(benchmark::State& state)
{
    BenchSupport::UseBenchHome("PluginEditorOpenBench");
    const std::string& path = EditorSkinPath();
    Vantry::Audio::Plugin::CGUIConnections record;
    id window = AppKitTest::NewWindow(CGRectMake(0, 0, 400, 200));
    NSView* pParent = static_cast<NSView*>(AppKitTest::Msg<id>(window, "contentView"));
    bool opened = true;
    for (auto _ : state)
    {
        auto pGUI = std::make_unique<CAudioPluginSkinGUI>();
        pGUI->GetSkinWidget().SetShowReport(false);
        pGUI->Connect(&record);
        pGUI->SetPresetSkinFile(path.c_str());
        opened = pGUI->Open(pParent) && opened;
        AppKitTest::Msg(window, "display");
        state.PauseTiming();
        pGUI.reset();
        state.ResumeTiming();
    }
    AppKitTest::Msg(window, "close");
    state.counters["opened"] = opened ? 1 : 0;
}
BENCHMARK(BM_OpenEditorUntilDisplayed)->Unit(benchmark::kMillisecond)->Iterations(20);

} // namespace
