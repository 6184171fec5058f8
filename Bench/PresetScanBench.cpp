/*
 * Times a full scan of a generated preset tree against a plain sorted walk of the same folders, so
 * the gap between the two figures is what the scan adds to the walking. Both benchmarks take the
 * path from one shared tree before their timed loops start, which keeps the creation of the files
 * out of the measurement whichever of them runs first.
 */
#include "Vantry/Audio/Plugin/CAudioPluginInternals.h"
#include "Vantry/System/CSortedDirectoryWalker.h"

#include "BenchSupport.h"

#include <benchmark/benchmark.h>

#include <filesystem>
#include <string>

namespace fs = std::filesystem;
using Vantry::Audio::Plugin::CAudioPluginInternalsBase;

namespace {

// 1,000 presets in 50 sub-folders, made once per process.
const fs::path& PresetTree()
{
    static const BenchSupport::CPresetTree tree("preset-scan-bench", 50, 20);
    return tree.Path();
}

// The sorted walk of the same tree, sub-folders included, as the scan's floor.
int Walk(const std::string& path)
{
    int count = 0;
    Vantry::System::CSortedDirectoryWalker walker(path.c_str(), Vantry::System::CSortedDirectoryWalker::kSortByStem);
    for (walker.Begin(); !walker.IsEnd(); walker.Next())
    {
        const std::string name = walker.GetValue();
        if (walker.IsFolder())
        {
            // Following "." would re-enter the same folder without end, and ".." would climb out
            // of the tree.
            if (name != "." && name != "..")
                count += Walk(path + "/" + name);
        }
        else
            ++count;
    }
    return count;
}

void BM_BareSortedWalk(benchmark::State& state)
{
    const std::string root = PresetTree().string();
    for (auto _ : state)
        benchmark::DoNotOptimize(Walk(root));
}
BENCHMARK(BM_BareSortedWalk)->Unit(benchmark::kMillisecond);

void BM_ScanUserPresets(benchmark::State& state)
{
    const std::string root = PresetTree().string();
    for (auto _ : state)
    {
        // The results are new in each pass, so no pass appends to those of an earlier one; making
        // and destroying them is part of the measured time.
        CAudioPluginInternalsBase::CPresetList list;
        CAudioPluginInternalsBase::CPresetFolder folder("User Presets");
        std::vector<int> starts;
        benchmark::DoNotOptimize(
            CAudioPluginInternalsBase::ScanPresetFolder(root.c_str(), folder, list, nullptr, 0, &starts));
    }
}
BENCHMARK(BM_ScanUserPresets)->Unit(benchmark::kMillisecond);

} // namespace
