// Rebuilding a folder menu over a preset tree, as the GUI thread does when a menu is refreshed.

#include "Vantry/AppEngine/CDirectoryMenuBuilder.h"
#include "Vantry/Containers/CNamedAttributes.h"
#include "Vantry/GUI/CMenuBase.h"

#include "BenchSupport.h"

#include <benchmark/benchmark.h>

#include <filesystem>
#include <string>

namespace fs = std::filesystem;
using Vantry::AppEngine::CDirectoryMenuBuilder;

namespace {

// 5,000 presets in 100 folders, made once per process.
const fs::path& PresetTree()
{
    static const BenchSupport::CPresetTree tree("directory-menu-bench", 100, 50);
    return tree.Path();
}

void BM_RebuildPresetMenu(benchmark::State& state)
{
    const std::string root = PresetTree().string();
    Vantry::GUI::CMenu menu("Presets");
    CDirectoryMenuBuilder builder(&menu);
    Vantry::Containers::CNamedAttributes attributes;
    attributes.SetValue("directories", root.c_str());
    attributes.SetValue("file_types", "*.preset");
    attributes.SetValue("root_path", root.c_str());
    builder.Configure(attributes);
    for (auto _ : state)
    {
        builder.Rebuild();
        benchmark::DoNotOptimize(menu.GetItemCount());
    }
    state.counters["files"] = 5000;
}
BENCHMARK(BM_RebuildPresetMenu)->Unit(benchmark::kMillisecond);

} // namespace
