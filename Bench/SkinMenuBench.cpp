// Building and showing the editor's main menu over a user skins folder of 500 skins in 50
// sub-folders (the menu presented and dismissed).

#include <benchmark/benchmark.h>

#include "Bench/BenchSupport.h"

#include "Vantry/Audio/DSP/ProductInfo.h"
#include "Vantry/Audio/Plugin/AudioPluginFilePaths.h"
#include "Vantry/Audio/Plugin/CAudioPluginSkinGUI.h"
#include "Vantry/Audio/Plugin/CGUIConnections.h"

#include <AppKit/AppKitTestHooks.h>
#include <unistd.h>

#include <filesystem>
#include <fstream>
#include <memory>
#include <string>

namespace {

void BM_BuildSkinMenu(benchmark::State& state)
{
    // The library may call this function several times to settle the iteration count; a static
    // initialiser runs the set-up just once. The comma expression gives it a value to store.
    static const bool s_Home = (BenchSupport::UseBenchHome("skin-menu-bench-home"), true);
    (void)s_Home;
    // The process id keeps runs that happen at the same time out of each other's folders.
    const std::filesystem::path root =
        std::filesystem::temp_directory_path() / ("skin-menu-bench-" + std::to_string(::getpid()));
    Vantry::Audio::Plugin::CAudioPluginDllFilePaths paths(
        nullptr, (root / "P.component/Contents/MacOS/P").c_str(),
        Vantry::Audio::Plugin::SUserFolders{(root / "Preferences").c_str(), (root / "Documents").c_str()});
    // Asked of the paths object rather than put together here, so the files land in the folder
    // that object reports to its users.
    const std::filesystem::path skins = paths.GetUserSkinsPath();
    for (int folder = 0; folder < 50; ++folder)
    {
        const std::filesystem::path sub = skins / ("Folder " + std::to_string(folder));
        std::filesystem::create_directories(sub);
        for (int i = 0; i < 10; ++i)
            std::ofstream(sub / ("skin " + std::to_string(i) + ".xml")) << "<SKIN/>";
    }
    Vantry::Audio::DSP::CFilterProductInfo product{"Maker", "Morlin Multi", "1.0", ""};
    Vantry::Audio::Plugin::CGUIConnections record;
    record.pFilePaths = &paths;
    record.pProductInfo = &product;
    {
        // The inner block ends the GUI's life before the modal state is reset and the folders are
        // deleted.
        Vantry::Audio::Plugin::CAudioPluginSkinGUI gui;
        gui.Connect(&record);
        for (auto _ : state)
        {
            // Set up before each build, because BuildSkinMenu also shows the menu and would
            // otherwise wait for someone to dismiss it.
            AppKitTestScriptMenuDismissal();
            gui.BuildSkinMenu();
        }
        // Disconnects while the record and what it points to are still alive.
        gui.Connect(nullptr);
    }
    AppKitTestResetModal();
    std::error_code error;
    // The overload with an error code does not throw if the clean-up fails.
    std::filesystem::remove_all(root, error);
    // 50 folders of ten files each, as written by the loops above.
    state.counters["skins"] = 500;
}
BENCHMARK(BM_BuildSkinMenu)->Unit(benchmark::kMillisecond);

} // namespace
