/*
 * Measures the two steps behind skin templates: replaying a recorded template with new parameters,
 * and replacing the delimited names inside a single string. The replay benchmark records a small
 * template once, then instantiates it many times into a handler that only counts elements. Both
 * benchmarks turn on a shared allocation counter just before their loop and off after it, and work
 * with the difference between two readings. Anything built ahead of that point, such as the
 * recorded template or the lookup set, is therefore left out of the allocation figures.
 */
#include <benchmark/benchmark.h>

#include "Tests/Support/AllocationCounter.h"

#include "Bench/BenchSupport.h"

#include "Vantry/AppEngine/AttributeReaders.h"
#include "Vantry/AppEngine/CTemplateParser.h"
#include "Vantry/AppEngine/IParsedTemplateInstance.h"
#include "Vantry/AppEngine/IParserElementHandler.h"
#include "Vantry/Containers/CNamedAttributes.h"

#include <memory>
#include <string>

using TestSupport::g_nAllocations;

namespace {

using namespace Vantry::AppEngine;
using Vantry::Containers::CNamedAttributes;

// Counts what a replay emits and reads one attribute of each start.
class CCountingHandler : public IParserElementHandler
{
public:
    bool OnElementStart(const char* name, Vantry::Containers::INamedAttributes& attributes) override
    {
        // Reading an attribute stands in for the least a real handler does, and DoNotOptimize
        // keeps the compiler from dropping the unused result.
        benchmark::DoNotOptimize(attributes.GetValue("width"));
        benchmark::DoNotOptimize(name);
        ++m_nElements;
        return true;
    }
    bool OnElementEnd(const char* name) override
    {
        benchmark::DoNotOptimize(name);
        return true;
    }

    // Counts starts only and is never reset, so after the loop it holds the total of all
    // iterations and can divide the totals measured over the same loop.
    long m_nElements = 0;
};

CNamedAttributes MakeAttributes(std::initializer_list<std::pair<const char*, const char*>> pairs)
{
    CNamedAttributes attributes;
    for (const auto& pair : pairs)
        attributes.SetValue(pair.first, pair.second);
    return attributes;
}

// A 5-element body, as a skin writes a labelled knob: a cell holding a label, a knob and a
// value text, then a spacer; every element refers to some of the 3 parameters.
void RecordKnobTemplate(CTemplateParser& recorder)
{
    // The attributes beside the id give the parameters values of their own, such as size 32. The
    // benchmark passes 48 and its own values for the other two.
    recorder.BeginTemplate(MakeAttributes({{"id", "KNOB"}, {"param_id", "gain"}, {"label", "Gain"}, {"size", "32"}}));
    // Starts and ends must nest as in the document: CELL stays open until its three children have
    // been recorded, and ROW_SPACER follows as its sibling.
    recorder.RecordElementStart("CELL", MakeAttributes({{"id", "$param_id$_cell"}, {"width", "$size$"}}));
    recorder.RecordElementStart("TEXT", MakeAttributes({{"text", "$label$"}, {"font_size", "10"}}));
    recorder.RecordElementEnd("TEXT");
    recorder.RecordElementStart("IMAGE_PARAM_KNOB",
                                MakeAttributes({{"param_id", "$param_id$"}, {"width", "$size$"}, {"height", "$size$"},
                                                {"image", "knob.png"}, {"images_count", "64"}}));
    recorder.RecordElementEnd("IMAGE_PARAM_KNOB");
    recorder.RecordElementStart("PARAM_TEXT", MakeAttributes({{"param_id", "$param_id$"}, {"width", "$size$"}}));
    recorder.RecordElementEnd("PARAM_TEXT");
    recorder.RecordElementEnd("CELL");
    recorder.RecordElementStart("ROW_SPACER", MakeAttributes({{"width", "4"}}));
    recorder.RecordElementEnd("ROW_SPACER");
    recorder.EndTemplate();
}

// 1,000 instantiations per iteration, each with its 3 parameters and a whole replay.
void BM_TemplateReplay(benchmark::State& state)
{
    constexpr int kInstances = 1000;
    CTemplateParser recorder("TEMPLATE", "TEMPLATE_INNER_CONTENT", nullptr);
    RecordKnobTemplate(recorder);
    // Only borrowed: nothing here deletes it, and the recorder it was found in stays alive for the
    // whole loop.
    IParsedTemplate* pTemplate = recorder.GetTemplates().FindTemplate("KNOB");
    const CNamedAttributes parameters = MakeAttributes({{"param_id", "cutoff"}, {"label", "Cutoff"}, {"size", "48"}});
    CCountingHandler handler;

    // Switched on after the recording and the building of the parameters, so only instantiation,
    // replay and release are counted.
    TestSupport::g_bCounting = true;
    const long before = g_nAllocations.load();
    const double cpuStart = BenchSupport::ThreadCpuSeconds();
    for (auto _ : state)
    {
        for (int i = 0; i < kInstances; ++i)
        {
            // The instance is destroyed at the end of each pass, so its release is part of the
            // measured cost.
            const std::unique_ptr<IParsedTemplateInstance> instance(pTemplate->InstantiateTemplate(parameters, &handler));
            instance->ResumeReplay();
        }
    }
    const double cpuSeconds = BenchSupport::ThreadCpuSeconds() - cpuStart;
    const long allocations = g_nAllocations.load() - before;
    TestSupport::g_bCounting = false;
    // Each instance emits 5 elements, so an iteration of 1,000 instances adds 5,000. With 10,000
    // allocations in that iteration, the counter would read 2 per element.
    const double elements = static_cast<double>(handler.m_nElements);
    state.counters["allocations_per_element"] = static_cast<double>(allocations) / elements;
    state.counters["cpu_ns_per_element"] = cpuSeconds * 1e9 / elements;
    state.SetItemsProcessed(handler.m_nElements);
}
BENCHMARK(BM_TemplateReplay)->Unit(benchmark::kMicrosecond);

// A 200-character value with 5 references, substituted from a set of 8 names.
void BM_ReplaceDelimitedNames(benchmark::State& state)
{
    CNamedAttributes lookup;
    // The value below uses only name0 to name4. The other three entries just make the set larger
    // than the number of names looked up.
    for (int i = 0; i < 8; ++i)
        lookup.SetValue(("name" + std::to_string(i)).c_str(), ("value_" + std::to_string(i)).c_str());
    std::string value;
    // Each piece is 31 characters, such as "some plain text around $name0$ " with its final space,
    // so five make 155 and the dots below add the remaining 45.
    for (int i = 0; i < 5; ++i)
        value += "some plain text around $name" + std::to_string(i) + "$ ";
    while (value.size() < 200)
        value += '.';
    const Vantry::Core::CCharString source(value.c_str());

    TestSupport::g_bCounting = true;
    const long before = g_nAllocations.load();
    for (auto _ : state)
    {
        // The replacement works on the string it is given, so each iteration needs a new copy that
        // still holds its references. The cost of that copy is part of both the time and the
        // allocation count.
        Vantry::Core::CCharString text(source);
        benchmark::DoNotOptimize(ReplaceDelimitedNames(lookup, text, '$'));
        benchmark::DoNotOptimize(text.GetString());
    }
    const long allocations = g_nAllocations.load() - before;
    TestSupport::g_bCounting = false;
    state.counters["allocations_per_call"] = static_cast<double>(allocations) / static_cast<double>(state.iterations());
    // Counts the 200 characters of the source, not the length after substitution.
    state.SetBytesProcessed(static_cast<int64_t>(state.iterations()) * static_cast<int64_t>(value.size()));
}
BENCHMARK(BM_ReplaceDelimitedNames);

} // namespace
