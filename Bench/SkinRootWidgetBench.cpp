/*
 * Measures how long the skin root widget takes to load a large generated skin, and how much
 * processor time an open skin uses when nothing happens. The load benchmark keeps one widget and,
 * in each iteration, unloads it, pre-parses the skin, adds the ids a host would refer to and then
 * loads it. The idle benchmark puts a new widget into a real window, runs the main loop and
 * compares processor time with wall time. Both take their skins from files written to the
 * temporary directory, and report as counters whether the load succeeded.
 */
#include <benchmark/benchmark.h>

#include "Bench/BenchSupport.h"
#include "Tests/Support/AppKitTestSupport.h"

#include "Vantry/AppEngine/ISkinModelExposure.h"
#include "Vantry/AppEngine/SkinUI/CGUISkinWidget.h"
#include "Vantry/Containers/IConstValueIterator.h"

#include <CoreFoundation/CoreFoundation.h>

#include <ctime>
#include <filesystem>
#include <fstream>
#include <memory>
#include <string>

// The skin root widget: loading a generated skin of 2,000 grids with ids (both passes, with 20
// published properties referenced by the host) and the idle cost of an open skin whose editor
// timer runs at the normal priority.

namespace {

using Vantry::AppEngine::CGUISkinWidget;

constexpr int kWidgets = 2000;
constexpr int kReferenced = 20;

// An existing file of the same name is overwritten. The unnamed stream closes at the end of its
// statement, so the text is on disk before the path is returned.
std::string WriteSkin(const std::string& name, const std::string& text)
{
    const std::filesystem::path path = std::filesystem::temp_directory_path() / name;
    std::ofstream(path) << text;
    return path.string();
}

const std::string& GeneratedSkinPath()
{
    static const std::string path = [] {
        std::string text = R"X(<SKIN><MODEL><PARAM id="level" min="-60" max="0"/></MODEL><COLUMN>)X";
        // Makes 40 rows of 50 grids, numbered straight through: row 3, column 7 is w157. The ids
        // added before loading rely on this numbering.
        for (int row = 0; row < kWidgets / 50; ++row)
        {
            text += "<ROW>";
            for (int column = 0; column < 50; ++column)
                text += "<GRID id=\"w" + std::to_string(row * 50 + column) +
                        "\" x_param_info_id=\"level.info\" y_param_info_id=\"level.info\" width=\"8\" height=\"8\"/>";
            text += "</ROW>";
        }
        return WriteSkin("SkinRootWidgetBench2000.xml", text + "</COLUMN></SKIN>");
    }();
    return path;
}

// Counts by walking the names from Begin to IsEnd. The caller owns the iterator that
// CreateNameIterator returns, hence the unique_ptr.
int CountObjects(CGUISkinWidget& widget)
{
    std::unique_ptr<Vantry::Containers::IConstValueIterator<const char*>> names(
        widget.GetSkinData().GetSkinModel().GetObjects().CreateNameIterator());
    int count = 0;
    for (names->Begin(); !names->IsEnd(); names->Next())
        ++count;
    return count;
}

// Items are loads: the model pass with the host's references, then the build pass.
void BM_LoadGeneratedSkin(benchmark::State& state)
{
    BenchSupport::UseBenchHome("SkinRootWidgetBench");
    CGUISkinWidget widget(nullptr);
    widget.SetShowReport(false);
    const std::string& path = GeneratedSkinPath();
    int objects = 0;
    bool loaded = true;
    for (auto _ : state)
    {
        // Comes first so that each load starts from an unloaded widget. It is inside the timed
        // part, so unloading the previous skin counts towards the result.
        widget.UnloadSkin();
        // The ids have to be added between this call and LoadSkin, so that the build pass finds
        // them. The result can be null, and then no references are added.
        Vantry::AppEngine::ISkinModelExposure* pIds = widget.PreParseSkin(path.c_str());
        if (pIds)
            for (int i = 0; i < kReferenced; ++i)
            {
                // Spreads the references evenly: with a step of 2000 / 20 = 100 they are
                // w0.mouse_over, w100.mouse_over and so on up to w1900.mouse_over.
                std::string id = std::to_string(i * (kWidgets / kReferenced));
                id.insert(0, 1, 'w');
                id += ".mouse_over";
                pIds->AddId(id.c_str());
            }
        // The call stands on the left of && so that it still runs after an earlier failure, while
        // one failed load keeps the flag false for good.
        loaded = widget.LoadSkin(path.c_str(), 1.0) && loaded;
        state.PauseTiming();
        objects = CountObjects(widget);
        state.ResumeTiming();
    }
    state.counters["loaded"] = loaded ? 1 : 0;
    state.counters["model_objects"] = objects;
}
BENCHMARK(BM_LoadGeneratedSkin)->Unit(benchmark::kMillisecond)->Iterations(5);

// Covers every thread of the process, not just the caller, so work done in the background shows up
// in the idle figure.
double ProcessCpuSeconds()
{
    timespec now{};
    clock_gettime(CLOCK_PROCESS_CPUTIME_ID, &now);
    return static_cast<double>(now.tv_sec) + static_cast<double>(now.tv_nsec) * 1e-9;
}

// An open skin with the editor timer on and nothing changing: the CPU share of the process over
// 3 s of wall time while the main loop runs.
void BM_IdleOpenSkinWithEditorTimer(benchmark::State& state)
{
    BenchSupport::UseBenchHome("SkinRootWidgetBench");
    const std::string path = WriteSkin(
        "SkinRootWidgetBenchIdle.xml",
        R"X(<SKIN refresh_priority="normal"><MODEL><CURVE id="c0"/><CURVE id="c1"/><CURVE id="c2"/><CURVE id="c3"/></MODEL>
<ROW><CURVE_GRAPH curve_id="c0" width="100" height="50"/><CURVE_GRAPH curve_id="c1" width="100" height="50"/>
<CURVE_GRAPH curve_id="c2" width="100" height="50"/><CURVE_GRAPH curve_id="c3" width="100" height="50"/></ROW></SKIN>)X");
    for (auto _ : state)
    {
        // Sized to the skin: four graphs of 100 by 50 side by side fill 400 by 50.
        id window = AppKitTest::NewWindow(CGRectMake(0, 0, 400, 50), NSWindowStyleMaskBorderless);
        auto pWidget = std::make_unique<CGUISkinWidget>(nullptr);
        pWidget->SetShowReport(false);
        pWidget->CreateInView(static_cast<NSView*>(AppKitTest::Msg<id>(window, "contentView")));
        const bool loaded = pWidget->LoadSkin(path.c_str(), 1.0);
        // Read after the widget is created and the skin loaded, so that only the idle period is
        // measured.
        const double cpuStart = ProcessCpuSeconds();
        timespec wallStart{};
        clock_gettime(CLOCK_MONOTONIC, &wallStart);
        // Passing false keeps the loop running after a source is handled. It can still return
        // early if the mode has no sources or timers, so the elapsed time is measured and not
        // taken to be 3 s.
        CFRunLoopRunInMode(kCFRunLoopDefaultMode, 3.0, false);
        timespec wallEnd{};
        clock_gettime(CLOCK_MONOTONIC, &wallEnd);
        const double cpu = ProcessCpuSeconds() - cpuStart;
        const double wall = static_cast<double>(wallEnd.tv_sec - wallStart.tv_sec) +
                            static_cast<double>(wallEnd.tv_nsec - wallStart.tv_nsec) * 1e-9;
        state.counters["loaded"] = loaded ? 1 : 0;
        // Needed to read the result: a low processor share says nothing about the timer if the
        // timer was off.
        state.counters["timer_on"] = pWidget->GetEditorTimer().IsEnabled() ? 1 : 0;
        state.counters["wall_s"] = wall;
        state.counters["cpu_ms"] = cpu * 1e3;
        // The share of one core: 0.03 s of processor time over 3 s gives 1 percent. Several busy
        // threads can push it above 100.
        state.counters["cpu_percent"] = wall > 0.0 ? 100.0 * cpu / wall : 0.0;
        // The widget was created inside the window's content view, so it is destroyed before the
        // window is closed.
        pWidget.reset();
        AppKitTest::Msg(window, "close");
    }
}
// One iteration already lasts about 3 s. Real time is reported because an idle process uses far
// less processor time than that.
BENCHMARK(BM_IdleOpenSkinWithEditorTimer)->Iterations(1)->Unit(benchmark::kSecond)->UseRealTime();

} // namespace
