#include <benchmark/benchmark.h>

#include "Tests/Support/AllocationCounter.h"

#include <atomic>
#include <cmath>
#include <cstdlib>
#include <new>
#include <vector>

#include "Vantry/DataModel/Objects/CParamDataToText.h"
#include "Vantry/DataModel/Objects/CParamInfo.h"
#include "Vantry/DataModel/Objects/CParamValueToText.h"

// Every allocation of the program is counted, so a path can be shown to allocate nothing
// (or only its result).
using TestSupport::g_nAllocations;

namespace {

using namespace Vantry::DataModel::Objects;

constexpr int kFormats = 1000000;

// Log-spaced values over the audio band, as a frequency display shows them.
std::vector<double> MakeValues()
{
    std::vector<double> values(1024);
    for (std::size_t i = 0; i < values.size(); ++i)
        values[i] = 20.0 * std::pow(1000.0, static_cast<double>(i) / static_cast<double>(values.size() - 1));
    return values;
}

// One text per iteration through the description's value-to-text; the result is the only
// allocation allowed ("allocations_per_format" must be 1).
void RunFormats(benchmark::State& state, const IConstParamInfo& info, long allowed)
{
    const std::vector<double> values = MakeValues();
    const IParamValueToText& valueToText = *info.GetValueToText();
    std::size_t index = 0;
    long bytes = 0;
    TestSupport::g_bCounting = true;
    const long before = g_nAllocations.load();
    for (auto _ : state) {
        const Vantry::Core::CCharString text = valueToText.ValueToText(values[index]);
        benchmark::DoNotOptimize(text.GetString());
        bytes += text.GetLength();
        index = (index + 1) & (values.size() - 1);
    }
    const double allocations =
        static_cast<double>(g_nAllocations.load() - before) / static_cast<double>(state.iterations());
    state.counters["allocations_per_format"] = allocations;
    state.SetBytesProcessed(bytes);
    state.SetItemsProcessed(state.iterations());
    if (allocations > static_cast<double>(allowed))
        state.SkipWithError("a format allocated beyond its result");
}

// A real frequency param shown with an SI prefix and its unit: "1.5 kHz".
void BM_ValueToTextSuffixAndUnit(benchmark::State& state)
{
    auto* pValueToText = new CParamValueToText("%.2f", true, "{value}Hz");
    pValueToText->SetDropTrailingZeros(true);
    pValueToText->SetAddSpaceAfterValue(true);
    const CParamInfo info(eParamTypeReal, "Frequency", "Hz", "", pValueToText, 20.0, 20000.0, 1000.0);
    RunFormats(state, info, 1);
}
BENCHMARK(BM_ValueToTextSuffixAndUnit)->Iterations(kFormats);

// The plain form: "440.00 Hz".
void BM_ValueToTextPlainWithUnit(benchmark::State& state)
{
    const CParamInfo info(eParamTypeReal, "Frequency", "Hz", "", new CParamValueToText("%.2f", false, "{value} Hz"), 20.0,
        20000.0, 1000.0);
    RunFormats(state, info, 1);
}
BENCHMARK(BM_ValueToTextPlainWithUnit)->Iterations(kFormats);

// A text viewer's data-to-text over that description, "{text_value} {unit}": the nested
// text is a second allocation.
void BM_DataToTextViewer(benchmark::State& state)
{
    const CParamInfo param(eParamTypeReal, "Frequency", "Hz", "", new CParamValueToText("%.1f"), 20.0, 20000.0, 1000.0);
    auto* pDataToText = new CParamDataToText("%.1f", false, "{text_value} {unit}");
    pDataToText->SetParamInfo(param);
    const CParamInfo viewed(eParamTypeReal, "Frequency", "Hz", "", pDataToText, 20.0, 20000.0, 1000.0);
    RunFormats(state, viewed, 2);
}
BENCHMARK(BM_DataToTextViewer)->Iterations(kFormats);

} // namespace
