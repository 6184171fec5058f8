#include <benchmark/benchmark.h>

#include "Bench/BenchSupport.h"
#include "Tests/Support/AppKitTestSupport.h"

#include "Vantry/AppEngine/SkinUI/CGUISkinWidget.h"
#include "Vantry/AppEngine/SkinUI/CGUISubSkinLightWidget.h"
#include "Vantry/GUI/CResourcesManager.h"
#include "Vantry/Layout/CGroupLayoutCell.h"

#include <CoreFoundation/CoreFoundation.h>

#include <filesystem>
#include <fstream>
#include <memory>
#include <string>

// A nested skin of 200 widgets: reloading it after a source change inside an open containing
// skin, against loading the same document as a whole skin. The containing skin must stay as it
// is (its model objects are not made again).

namespace {

using Vantry::AppEngine::CGUISkinWidget;
using Vantry::AppEngine::CGUISubSkinLightWidget;

constexpr int kWidgets = 200;

std::string WriteSkin(const std::string& name, const std::string& text)
{
    const std::filesystem::path path = std::filesystem::temp_directory_path() / name;
    std::ofstream(path) << text;
    return path.string();
}

// Two files of the same 200 grids, so that switching between them is a source change.
const std::string& GridSkinPath(int copy)
{
    static const std::string text = [] {
        std::string body = R"X(<SKIN><MODEL><PARAM id="level" min="-60" max="0"/></MODEL><COLUMN>)X";
        for (int row = 0; row < kWidgets / 20; ++row)
        {
            body += "<ROW>";
            for (int column = 0; column < 20; ++column)
                body += "<GRID id=\"w" + std::to_string(row * 20 + column) +
                        "\" x_param_info_id=\"level.info\" y_param_info_id=\"level.info\" width=\"8\" height=\"8\"/>";
            body += "</ROW>";
        }
        return body + "</COLUMN></SKIN>";
    }();
    static const std::string paths[2] = {WriteSkin("NestedSkinBenchA.xml", text),
                                         WriteSkin("NestedSkinBenchB.xml", text)};
    return paths[copy];
}

// Items are reloads: a source change, then the posted reload run by the main loop.
void BM_ReloadNestedSkinAfterSourceChange(benchmark::State& state)
{
    BenchSupport::UseBenchHome("NestedSkinBench");
    const std::string containing = WriteSkin(
        "NestedSkinBenchContaining.xml", R"X(<SKIN><MODEL><PARAM id="gain" min="0" max="1"/></MODEL></SKIN>)X");
    id window = AppKitTest::NewWindow(CGRectMake(0, 0, 400, 300), NSWindowStyleMaskBorderless);
    auto pRoot = std::make_unique<CGUISkinWidget>(nullptr);
    pRoot->SetShowReport(false);
    pRoot->CreateInView(static_cast<NSView*>(AppKitTest::Msg<id>(window, "contentView")));
    bool loaded = pRoot->LoadSkin(containing.c_str(), 1.0);
    auto& rootObjects = pRoot->GetSkinData().GetSkinModel().GetObjects();
    const void* pGain = rootObjects.Find("gain");

    Vantry::Layout::CGroupLayoutCell host(400, 300, 0, 0, 0, Vantry::Layout::kLayoutHorizontal);
    Vantry::AppEngine::CSkinUIElementsHandler::CHandlerState handlerState;
    handlerState.pRootContainer = &host;
    auto pNested = std::make_unique<CGUISubSkinLightWidget>(&pRoot->GetSkinData(), &Vantry::GUI::GetResourcesManager(),
                                                            handlerState, nullptr);
    pNested->SetElementSource(GridSkinPath(0).c_str(), nullptr);
    loaded = pNested->Reload(nullptr) && loaded;
    int copy = 0;
    for (auto _ : state)
    {
        copy = 1 - copy;
        pNested->SetFileSource(GridSkinPath(copy).c_str());
        while (pNested->GetQueuedReloadsCount() > 0)
            CFRunLoopRunInMode(kCFRunLoopDefaultMode, 0.0, true);
        loaded = pNested->IsLoaded() && loaded;
    }
    state.counters["loaded"] = loaded ? 1 : 0;
    state.counters["containing_reloaded"] = rootObjects.Find("gain") == pGain ? 0 : 1;
    pNested.reset();
    pRoot.reset();
    AppKitTest::Msg(window, "close");
}
BENCHMARK(BM_ReloadNestedSkinAfterSourceChange)->Unit(benchmark::kMillisecond)->Iterations(20);

// Items are loads of the same document as a whole skin (both passes).
void BM_LoadSameSkinAsWholeSkin(benchmark::State& state)
{
    BenchSupport::UseBenchHome("NestedSkinBench");
    CGUISkinWidget widget(nullptr);
    widget.SetShowReport(false);
    bool loaded = true;
    for (auto _ : state)
    {
        widget.UnloadSkin();
        loaded = widget.LoadSkin(GridSkinPath(0).c_str(), 1.0) && loaded;
    }
    state.counters["loaded"] = loaded ? 1 : 0;
}
BENCHMARK(BM_LoadSameSkinAsWholeSkin)->Unit(benchmark::kMillisecond)->Iterations(20);

} // namespace
