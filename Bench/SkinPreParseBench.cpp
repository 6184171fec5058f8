// The pre-parse of the user-interface elements of a skin: 5,000 elements, each with an id and
// one or two identifier attributes, drag-and-drop lists on one in ten. Side by side with the
// same document parsed with start handlers that do nothing; the marking should add little.

#include <benchmark/benchmark.h>

#include "Vantry/AppEngine/CGUISkinData.h"
#include "Vantry/AppEngine/CSkinParser.h"
#include "Vantry/AppEngine/SkinUI/CSkinUIElementsHandler.h"
#include "Vantry/CoreUtilities/CMemMessageLog.h"

#include <memory>
#include <string>

namespace {

using Vantry::AppEngine::CSkinParser;
using Vantry::Containers::IConstNamedAttributes;

// Also the item count of both benchmarks, which makes their rates elements per second.
constexpr int kElements = 5000;

struct SPreParseElement
{
    const char* pTag;
    const char* pAttributes;
};

// Each attribute text starts with a space because it is appended straight after the id attribute.
// The %d marks are filled in by ReplaceIndex, not by printf, so one index serves every mark in a
// row.
const SPreParseElement kPreParseElements[] = {
    {"IMAGE_PARAM_KNOB", " param_id=\"gain%d\""},
    {"CURVE_GRAPH", " curve_id=\"dsp.output_curve%d\""},
    {"IMAGE_ACTION_BUTTON", " action_id=\"act%d\" right_click_action_id=\"menu%d\""},
    {"TEXT", " string_id=\"label%d\""},
    {"XY_PARAM_PAD", " x_param_id=\"x%d\" y_param_id=\"y%d\""},
};

// Each search resumes where the last replacement began. The digits put there cannot form a new
// mark, so the loop ends. With index 4 the last table row gives x4 and y4.
std::string ReplaceIndex(std::string text, int index)
{
    for (std::size_t at = text.find("%d"); at != std::string::npos; at = text.find("%d", at))
        text.replace(at, 2, std::to_string(index));
    return text;
}

const std::string& PreParseDocument()
{
    // Built once by the first benchmark to ask for it, ahead of its loop, and then shared, so both
    // parse exactly the same text.
    static const std::string document = [] {
        std::string text = "<SKIN>";
        for (int i = 0; i < kElements; ++i)
        {
            // The row repeats every 5 elements and the index every 200, so each reference turns up
            // 25 times in the document. Element 1, for example, is a CURVE_GRAPH for
            // dsp.output_curve1, and so is element 201.
            const SPreParseElement& element = kPreParseElements[i % 5];
            text += std::string("<") + element.pTag + " id=\"e" + std::to_string(i) + "\"" +
                    ReplaceIndex(element.pAttributes, i % 200);
            // A multiple of 10 is also a multiple of 5, so these lists fall only on
            // IMAGE_PARAM_KNOB elements. Element 20 gets the sources "a20;b" and the target "c20".
            if (i % 10 == 0)
                text += " drag_source_ids=\"a" + std::to_string(i) + ";b\" drop_target_ids=\"c" + std::to_string(i) + "\"";
            text += "/>";
        }
        return text + "</SKIN>";
    }();
    return document;
}

class CNoOpStart : public CSkinParser::IStartCommand
{
public:
    bool Execute(const IConstNamedAttributes&) override { return true; }
};

// Every iteration gets a new parser, skin data and handler, because ids marked by one pass would
// otherwise already be present in the next. Building them is kept out of the time.
void BM_SkinPreParseMarking(benchmark::State& state)
{
    const std::string& document = PreParseDocument();
    for (auto _ : state)
    {
        state.PauseTiming();
        Vantry::CoreUtilities::CMemMessageLog log;
        CSkinParser parser(&log);
        parser.SetRootElementName("");
        auto pSkinData = std::make_unique<Vantry::AppEngine::CGUISkinData>(nullptr, nullptr, nullptr, nullptr, &log);
        auto pHandler = std::make_unique<Vantry::AppEngine::CSkinUIElementsHandler>(&log, &parser, pSkinData.get(),
                                                                                    nullptr, nullptr);
        pHandler->RegisterPreParseHandlers();
        state.ResumeTiming();
        const bool parsed = parser.ParseString(document.c_str());
        state.PauseTiming();
        // A successful parse alone does not show that anything was marked, so one id known to be
        // in the document is looked up as well.
        if (!parsed || !pSkinData->GetSkinModel().GetReferencedIds().Contains("dsp.output_curve1"))
        {
            state.SkipWithError("the pre-parse failed");
            break;
        }
        // The handler was given raw pointers to the skin data and the parser, so it goes first.
        // The parser and the log follow at the end of the iteration.
        pHandler.reset();
        pSkinData.reset();
        state.ResumeTiming();
    }
    state.SetItemsProcessed(state.iterations() * kElements);
}
BENCHMARK(BM_SkinPreParseMarking)->Unit(benchmark::kMillisecond);

void BM_SkinPreParseNoOpHandlers(benchmark::State& state)
{
    const std::string& document = PreParseDocument();
    for (auto _ : state)
    {
        state.PauseTiming();
        Vantry::CoreUtilities::CMemMessageLog log;
        CSkinParser parser(&log);
        parser.SetRootElementName("");
        // SKIN and the five tags of kPreParseElements. A tag added to that table belongs here too,
        // or the two benchmarks stop handling the same elements.
        for (const char* pTag : {"SKIN", "IMAGE_PARAM_KNOB", "CURVE_GRAPH", "IMAGE_ACTION_BUTTON", "TEXT", "XY_PARAM_PAD"})
            parser.SetElementStartHandler(pTag, new CNoOpStart);
        state.ResumeTiming();
        if (!parser.ParseString(document.c_str()))
        {
            state.SkipWithError("parse failed");
            break;
        }
    }
    state.SetItemsProcessed(state.iterations() * kElements);
}
BENCHMARK(BM_SkinPreParseNoOpHandlers)->Unit(benchmark::kMillisecond);

} // namespace
