// Rebuilding a folder menu over a preset tree, as the GUI thread does when a menu is refreshed.

#include "Vantry/AppEngine/CDirectoryMenuBuilder.h"
#include "Vantry/Containers/CNamedAttributes.h"
#include "Vantry/GUI/CMenuBase.h"

#include <benchmark/benchmark.h>

#include <filesystem>
#include <fstream>
#include <string>

#include <unistd.h>

namespace fs = std::filesystem;
using Vantry::AppEngine::CDirectoryMenuBuilder;

namespace {

// 5,000 presets in 100 folders, made once per process.
const fs::path& PresetTree()
{
    static const fs::path root = [] {
        const fs::path path = fs::temp_directory_path() / ("directory-menu-bench-" + std::to_string(::getpid()));
        fs::remove_all(path);
        for (int folder = 0; folder < 100; ++folder)
        {
            const fs::path sub = path / ("Folder " + std::to_string(folder));
            fs::create_directories(sub);
            for (int i = 0; i < 50; ++i)
                std::ofstream(sub / ("Preset " + std::to_string(i) + ".preset")) << "<Preset/>";
        }
        return path;
    }();
    return root;
}

struct SCleanup
{
    ~SCleanup()
    {
        std::error_code error;
        fs::remove_all(PresetTree(), error);
    }
} g_Cleanup;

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
