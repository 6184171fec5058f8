/*
 * Measures appending to a CCharString one byte at a time and hashing object ids of two lengths.
 * Both append benchmarks begin each iteration with an empty string, so growing and freeing the
 * buffer are part of the time. One passes the length with the text, the other passes only a C
 * string.
 */
#include "Vantry/Core/CCharString.h"
#include "Vantry/CoreUtilities/CCharStringHash.h"

#include <benchmark/benchmark.h>

using Vantry::Core::CCharString;

namespace {

// Builds a 1 MB text one byte at a time; amortised constant time per byte.
void BM_AppendOneByteTo1MB(benchmark::State& state)
{
    const int size = static_cast<int>(state.range(0));
    for (auto _ : state) {
        CCharString text;
        for (int i = 0; i < size; ++i)
            text.AppendChars("x", 1);
        benchmark::DoNotOptimize(text.GetBuffer());
    }
    state.SetBytesProcessed(state.iterations() * size);
    state.SetItemsProcessed(state.iterations() * size);
}
// 1 KB, 32 KB and 1 MB: with amortised constant growth the bytes per second stay roughly level
// across the three.
BENCHMARK(BM_AppendOneByteTo1MB)->Arg(1 << 10)->Arg(1 << 15)->Arg(1 << 20)->Unit(benchmark::kMicrosecond);

void BM_AppendCStringOneByteTo1MB(benchmark::State& state)
{
    for (auto _ : state) {
        CCharString text;
        for (int i = 0; i < (1 << 20); ++i)
            text.Append("x");
        benchmark::DoNotOptimize(text.GetBuffer());
    }
    state.SetBytesProcessed(state.iterations() * (1 << 20));
}
BENCHMARK(BM_AppendCStringOneByteTo1MB)->Unit(benchmark::kMicrosecond);

void BM_HashObjectId(benchmark::State& state)
{
    const Vantry::CoreUtilities::CCharStringHash hash;
    const CCharString id(state.range(0) == 0 ? "{D8677D56-C42F-4831-BB39-F0F1036244A9}" : "dsp.output_curve3");
    for (auto _ : state) {
        const CCharString* key = &id;
        // Passing the pointer through DoNotOptimize hides the key from the compiler, which could
        // otherwise compute the hash once and move it out of the loop.
        benchmark::DoNotOptimize(key);
        benchmark::DoNotOptimize(hash(*key));
    }
    state.SetLabel(id.GetString());
    state.SetBytesProcessed(state.iterations() * id.GetLength());
}
BENCHMARK(BM_HashObjectId)->Arg(0)->Arg(1);

} // namespace
