// Building collection items: 100 model items of a 10-element body, and 50 user-interface items
// of a 5-widget body, each time from an empty collection. Reported per item.

#include <benchmark/benchmark.h>

#include "Vantry/AppEngine/CGUISkinData.h"
#include "Vantry/AppEngine/CSkinModel.h"
#include "Vantry/AppEngine/CSkinModelFactory.h"
#include "Vantry/AppEngine/CSkinParser.h"
#include "Vantry/AppEngine/FindObjectById.h"
#include "Vantry/AppEngine/ISkinModelExposure.h"
#include "Vantry/AppEngine/SkinUI/CSkinUIElementsHandler.h"
#include "Vantry/CoreUtilities/CMemMessageLog.h"
#include "Vantry/DataModel/Objects/CaptureKinds.h"
#include "Vantry/GUI/LightWidgets/CGraphicsLightWidget.h"
#include "Vantry/Layout/CGroupLayoutCell.h"

#include <chrono>
#include <filesystem>
#include <fstream>
#include <string>

namespace {

using Vantry::AppEngine::CSkinUIElementsHandler;

// Grows the count param to the count and back to 0, timing the growth; reports the
// milliseconds per item. False when the items were not built.
template <class Built>
void TimeItems(benchmark::State& state, Vantry::DataModel::Objects::ICaptureParam& count, int items, Built built)
{
    double milliseconds = 0.0;
    for (auto _ : state)
    {
        const auto start = std::chrono::steady_clock::now();
        // The items have to exist by the time SetValue returns, because the clock is read straight
        // after it and built() then inspects the result.
        count.SetValue(items);
        const std::chrono::duration<double> elapsed = std::chrono::steady_clock::now() - start;
        // Both callers register with UseManualTime, so only this span is reported. The check and
        // the shrinking below cost wall time but do not enter the figures.
        state.SetIterationTime(elapsed.count());
        milliseconds += elapsed.count() * 1000.0;
        if (!built())
            state.SkipWithError("the items were not built");
        // Emptying the collection makes the next pass build every item again; without it the count
        // would not change and nothing would be grown.
        count.SetValue(0.0);
    }
    // The sum covers all passes, and kAvgIterations divides it by their number. With 3 passes of
    // 20 ms for 100 items, 60 / 100 = 0.6, and 0.6 / 3 gives 0.2 ms per item.
    state.counters["ms_per_item"] =
        benchmark::Counter(milliseconds / items, benchmark::Counter::kAvgIterations);
}

void BM_ModelItems(benchmark::State& state)
{
    constexpr int kItems = 100;
    std::string body;
    // The placeholders are filled in for each item, which gives the ids their form: the tenth
    // param of the last item is c[99].p9.
    for (int i = 0; i < 10; ++i)
        body += "<PARAM id=\"$item_id$.p" + std::to_string(i) + "\" min=\"0\" max=\"10\" default=\"$item_index$\"/>";
    const std::filesystem::path path = std::filesystem::temp_directory_path() / "CollectionItemsBench.xml";
    // The stream is a temporary, so the file is flushed and closed at the end of this statement,
    // before ParseModel opens it.
    std::ofstream(path) << "<MODEL><COLLECTION id=\"c\" count=\"0\">" + body + "</COLLECTION></MODEL>";

    Vantry::CoreUtilities::CMemMessageLog log;
    Vantry::AppEngine::CSkinParser parser(&log);
    Vantry::AppEngine::CSkinModel model(nullptr, nullptr, nullptr, &log);
    Vantry::AppEngine::CSkinModelFactory factory(&log, &parser, &model, nullptr);
    // A failed parse and a missing param both end as null, so one check below covers the two.
    auto* pCount = factory.ParseModel(path.string().c_str(), false)
                       ? Vantry::AppEngine::FindParamById(model.GetObjects(), "c.count", false)
                       : nullptr;
    if (!pCount)
    {
        state.SkipWithError("the model did not load");
        return;
    }
    // Looks only for the last param of the last item. The id is written out, so it has to change
    // along with kItems or the number of params in the body.
    TimeItems(state, *pCount, kItems,
              [&] { return model.GetObjects().Find("c[99].p9") != nullptr; });
    // Cleared by hand while the factory, the parser and the log still exist.
    model.Clear();
}
BENCHMARK(BM_ModelItems)->UseManualTime()->Unit(benchmark::kMillisecond);

// The SKIN element of the bench skin: the model root and the post-open step.
class CBenchSkinStart : public CSkinUIElementsHandler::IStartCommand
{
public:
    // Keeps only a reference back to the handler it is registered with, so it must not be run
    // after that handler is gone.
    explicit CBenchSkinStart(CSkinUIElementsHandler& handler) : m_Handler(handler) {}
    bool Execute(const Vantry::Containers::IConstNamedAttributes& attributes) override
    {
        return m_Handler.BeginModelRoot(attributes, false);
    }

private:
    CSkinUIElementsHandler& m_Handler;
};

// Runs when SKIN closes, by which time the MODEL and COLLECTION elements inside it have been read.
class CBenchSkinEnd : public CSkinUIElementsHandler::IEndCommand
{
public:
    explicit CBenchSkinEnd(CSkinUIElementsHandler& handler) : m_Handler(handler) {}
    bool Execute() override { return m_Handler.ExecutePostOpenCommands(); }

private:
    CSkinUIElementsHandler& m_Handler;
};

void BM_UserInterfaceItems(benchmark::State& state)
{
    constexpr int kItems = 50;
    Vantry::CoreUtilities::CMemMessageLog log;
    Vantry::AppEngine::CSkinParser parser(&log);
    Vantry::AppEngine::CGUISkinData skinData(nullptr, nullptr, nullptr, nullptr, &log);
    Vantry::GUI::LightWidgets::CGraphicsLightWidget light(nullptr, true);
    Vantry::Layout::CGroupLayoutCell root(0, 0, 0, 0, 0, Vantry::Layout::kLayoutHorizontal);
    {
        // The handler lives only for the parse. The timed growth happens after this block, so the
        // collection has to build its items without it, while the parser, log, skin data and both
        // containers remain.
        CSkinUIElementsHandler handler(&log, &parser, &skinData, nullptr, nullptr);
        handler.RegisterElement("SKIN", new CBenchSkinStart(handler), new CBenchSkinEnd(handler));
        CSkinUIElementsHandler::CHandlerState start;
        // Parsed widgets need a layout cell and a light widget to go into. The light widget is the
        // one whose children are counted below.
        start.pRootContainer = &root;
        start.windowContext.pLightContainer = &light;
        handler.SetState(start);
        // Entered before the parse: the rulers name p.info, and c.count is the param looked up and
        // grown afterwards.
        for (const char* pId : {"p", "p.info", "c.count"})
            handler.GetModelFactory().GetReferencedIds().AddId(pId);
        std::string body;
        for (int i = 0; i < 5; ++i)
            body += "<RULER param_info_id=\"p.info\" width=\"20\"/>";
        const std::string skin = "<SKIN><MODEL><PARAM id=\"p\"/></MODEL><COLLECTION id=\"c\" count=\"0\">" + body +
                                 "</COLLECTION></SKIN>";
        parser.SetRootElementName("");
        if (!parser.ParseString(skin.c_str()))
            state.SkipWithError("the skin did not load");
    }
    auto* pCount = Vantry::AppEngine::FindParamById(skinData.GetSkinModel().GetObjects(), "c.count", false);
    if (pCount)
        TimeItems(state, *pCount, kItems, [&] {
            // The iterator is allocated for the caller, so the unique_ptr frees it after each
            // count.
            std::unique_ptr<Vantry::Containers::I2WaysIterator<Vantry::GUI::ILightWidget>> children(light.GetChildren());
            int count = 0;
            for (children->Begin(); !children->IsEnd(); children->Next())
                ++count;
            // Each item adds its five rulers directly to the light widget, so 50 items make 250
            // children. The handler's other elements must add none, or the comparison fails.
            return count == 5 * kItems;
        });
    else
        state.SkipWithError("no count param");
    // The containers are declared after the skin data and so are destroyed before it. Resetting
    // here lets go of the skin's contents while both still exist.
    skinData.Reset();
}
BENCHMARK(BM_UserInterfaceItems)->UseManualTime()->Unit(benchmark::kMillisecond);

} // namespace
