// The About box of an About skin: the product's name, version and copyright and the editor
// skin's name, shown by the skin's texts through the dialog's defines.

#include "Support/SnapshotScenes.h"
#include "Support/TemporaryFolder.h"

#include "Vantry/AppEngine/CGUISkinAboutDialog.h"
#include "Vantry/Audio/DSP/ProductInfo.h"
#include "Vantry/Audio/Plugin/ProductHooks.h"

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <memory>
#include <string>
#include <vector>

namespace {

using namespace Vantry;

const char* const kAboutSceneSkin = R"X(<SKIN>
  <WIDGET background_color="#283444" width="220" height="96">
    <COLUMN margin="8" spacing="4" text_color="#F0F0F0">
      <TEXT value="$SOFTWARE_NAME$ $SOFTWARE_VERSION$" font_size="14" font_weight="bold"/>
      <TEXT value="$SOFTWARE_COPYRIGHT$" text_color="#B8C4D4"/>
      <WIDGET background_color="#4878B0" width="200" height="2"/>
      <TEXT value="Skin: $SKIN_NAME$ by $SKIN_AUTHOR$" text_color="#B8C4D4"/>
    </COLUMN>
  </WIDGET>
</SKIN>)X";

// The skin file, written once per process.
const std::string& AboutSceneSkinPath()
{
    static const TestSupport::CTemporaryFolder s_Folder("about-box");
    static const std::string path = [] {
        const std::string folder = s_Folder.Path();
        const std::string file = folder + "/about.xml";
        std::ofstream(file) << kAboutSceneSkin;
        return file;
    }();
    return path;
}

// The dialogs live as long as the process, as the native windows may outlive a test's scope.
NSWindow* AboutBox(const SnapshotScenes::Options&)
{
    static auto* kept = new std::vector<std::unique_ptr<AppEngine::CGUISkinAboutDialog>>;
    kept->push_back(std::make_unique<AppEngine::CGUISkinAboutDialog>(AboutSceneSkinPath().c_str(), 1.0));
    AppEngine::CGUISkinAboutDialog& dialog = *kept->back();
    dialog.GetSkinWidget().SetShowReport(false);
    const Audio::DSP::CProductInfo product("Maker", "Morlin Multi", "1.2", "(c) 2026 Maker");
    dialog.SetProductInfo(product);
    dialog.SetDefine("SKIN_NAME", "Scene");
    dialog.SetDefine("SKIN_AUTHOR", "Tester");
    dialog.SetDefine("SKIN_ENGINE_VERSION", "1.0");
    if (!dialog.Create(static_cast<NSWindow*>(nullptr)))
        return nullptr;
    return dialog.GetOwnNativeWindow();
}

#ifdef VANTRY_BUNDLE_DATA_DIR
// The product's own About box, over the bundle's About skin.
NSWindow* ProductAboutBox(const SnapshotScenes::Options&)
{
    static auto* kept = new std::vector<std::unique_ptr<AppEngine::CGUISkinAboutDialog>>;
    const std::string path = std::string(VANTRY_BUNDLE_DATA_DIR) + "/About/about.xml";
    kept->push_back(std::make_unique<AppEngine::CGUISkinAboutDialog>(path.c_str(), 1.0));
    AppEngine::CGUISkinAboutDialog& dialog = *kept->back();
    dialog.GetSkinWidget().SetShowReport(false);
    // The product's own description, as the plug-in hands it to its About box.
    dialog.SetProductInfo(*Audio::Plugin::GetProductFilterInfo());
    if (!dialog.Create(static_cast<NSWindow*>(nullptr)))
        return nullptr;
    return dialog.GetOwnNativeWindow();
}

const SnapshotScenes::Registration s_productAboutBox{
    "product-about-box", "Morlin Multi's About box: the bundle's About skin", ProductAboutBox};
const SnapshotScenes::Registration s_productAboutBoxScale2{
    "product-about-box-scale-2", "Morlin Multi's About box at backing scale 2", ProductAboutBox, 2};
#endif

const SnapshotScenes::Registration s_aboutBox{
    "about-box", "The About box of an About skin: product name, version and copyright, and the editor skin's name",
    AboutBox};
const SnapshotScenes::Registration s_aboutBoxScale2{"about-box-scale-2", "The About box at backing scale 2", AboutBox,
                                                    2};

} // namespace
