// The common step of every skin widget element over 2,000 light widgets with ids: when the skin
// refers to none of their properties (nothing may be created) and when it refers to all of them.

#include <benchmark/benchmark.h>

#include "Vantry/AppEngine/CGUISkinData.h"
#include "Vantry/AppEngine/CSkinParser.h"
#include "Vantry/AppEngine/ISkinModel.h"
#include "Vantry/AppEngine/ISkinModelExposure.h"
#include "Vantry/AppEngine/SkinUI/CSkinUIElementsHandler.h"
#include "Vantry/AppEngine/SkinUI/WidgetPublishedProperties.h"
#include "Vantry/Containers/CNamedAttributes.h"
#include "Vantry/Containers/IConstValueIterator.h"
#include "Vantry/CoreUtilities/CMemMessageLog.h"
#include "Vantry/GUI/LightWidgets/CGraphicsLightWidget.h"
#include "Vantry/Runtime/IDynamicObject.h"

#include <memory>
#include <string>
#include <vector>

namespace {

constexpr int kWidgets = 2000;

// Suffixes with their leading dot, appended directly to a widget id: w5 gives w5.mouse_down. There
// are 17, so the referenced case adds 34,000 ids.
constexpr const char* kProperties[] = {
    ".enabled",
    ".mouse_over",
    ".mouse_position.x",
    ".mouse_position.y",
    ".mouse_screen_position.x",
    ".mouse_screen_position.y",
    ".mouse_down",
    ".mouse_wheel_up",
    ".mouse_wheel_down",
    ".key_pressed",
    ".key_pressed.characters",
    ".key_pressed.key",
    ".key_released",
    ".key_released.characters",
    ".key_released.key",
    ".focus",
    ".opacity",
};

// Member order matters here. The initialisers of the parser, the skin data and the handler take
// the addresses of members declared above them, so those must be constructed first.
struct SBenchSkin
{
    Vantry::CoreUtilities::CMemMessageLog log;
    Vantry::AppEngine::CSkinParser parser{&log};
    Vantry::AppEngine::CGUISkinData skinData{nullptr, nullptr, nullptr, nullptr, &log};
    std::unique_ptr<Vantry::AppEngine::CSkinUIElementsHandler> pHandler =
        std::make_unique<Vantry::AppEngine::CSkinUIElementsHandler>(&log, &parser, &skinData, nullptr, nullptr);
    std::vector<std::unique_ptr<Vantry::GUI::LightWidgets::CGraphicsLightWidget>> widgets;
    std::vector<Vantry::Containers::CNamedAttributes> attributes;
    bool m_bReferenced;

    explicit SBenchSkin(bool referenced) : m_bReferenced(referenced)
    {
        // A widget and its attributes share the same index in the two vectors, and the benchmark
        // loop pairs them by it.
        for (int i = 0; i < kWidgets; ++i)
        {
            std::string id("w");
            id += std::to_string(i);
            widgets.push_back(std::make_unique<Vantry::GUI::LightWidgets::CGraphicsLightWidget>(nullptr, true));
            attributes.emplace_back();
            attributes.back().SetValue("id", id.c_str());
            attributes.back().SetValue("opacity", "80%");
            attributes.back().SetValue("handled_keys", "all");
        }
        Reference();
    }

    // Clearing the model forgets the references too.
    void Reference()
    {
        if (!m_bReferenced)
            return;
        for (const auto& element : attributes)
        {
            for (const char* pProperty : kProperties)
            {
                std::string id(element.GetValue("id"));
                id += pProperty;
                pHandler->GetModelFactory().GetReferencedIds().AddId(id.c_str());
            }
        }
    }
    ~SBenchSkin()
    {
        // The model is cleared while the widgets and the handler still exist. The handler is then
        // released by hand, because the members declared after it, the widgets among them, would
        // otherwise be destroyed before it.
        skinData.GetSkinModel().Clear();
        pHandler.reset();
    }

    // Walks the names of the model's objects. The benchmark calls it before and after the measured
    // step and uses the difference.
    int CountObjects()
    {
        std::unique_ptr<Vantry::Containers::IConstValueIterator<const char*>> names(
            pHandler->GetModelFactory().GetSkinModel().GetObjects().CreateNameIterator());
        int count = 0;
        for (names->Begin(); !names->IsEnd(); names->Next())
            ++count;
        return count;
    }
};

void BM_ExposeWidgetProperties(benchmark::State& state)
{
    SBenchSkin skin(state.range(0) != 0);
    int created = 0;
    bool result = true;
    for (auto _ : state)
    {
        state.PauseTiming();
        // Objects that were in the model beforehand are subtracted later, so the counter covers
        // only what the step creates.
        const int before = skin.CountObjects();
        state.ResumeTiming();
        // The call is the left operand of &&, so every widget is still processed after a failure
        // and the amount of work stays the same. A single failure is enough to reject the run
        // after the loop.
        for (int i = 0; i < kWidgets; ++i)
            result = Vantry::AppEngine::ExposeWidgetProperties(*skin.pHandler, *skin.widgets[i], skin.attributes[i],
                                                               nullptr) && result;
        state.PauseTiming();
        created = skin.CountObjects() - before;
        // Without this the next iteration would find the objects already registered. Clearing
        // drops the referenced ids as well, so they are added again before timing resumes.
        skin.skinData.GetSkinModel().Clear();
        skin.Reference();
        state.ResumeTiming();
    }
    if (!result)
        state.SkipWithError("a registration failed");
    // A rate divides the count by the time, and the invert flag turns that into seconds per
    // widget: 2,000 widgets in 2 ms reads as 1 microsecond.
    state.counters["per_widget"] =
        benchmark::Counter(static_cast<double>(state.iterations()) * kWidgets,
                           benchmark::Counter::kIsRate | benchmark::Counter::kInvert);
    // Taken from the last iteration. If each of the 17 referenced properties creates one object,
    // this reads 17.
    state.counters["objects_per_widget"] = static_cast<double>(created) / kWidgets;
}

} // namespace

// Argument 0 runs without references and 1 with them, and the name shows which in the report.
BENCHMARK(BM_ExposeWidgetProperties)->ArgName("referenced")->Arg(0)->Arg(1)->Unit(benchmark::kMillisecond);
