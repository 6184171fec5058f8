// The editor's main menu over the built bundle's data folder: the manual and the legal notices
// typeset and copied at build time are found, so the menu offers them.

#include "Platform/AppKitTestFixture.h"
#include "Support/TemporaryFolder.h"

#include "Vantry/Audio/DSP/ProductInfo.h"
#include "Vantry/Audio/Plugin/AudioPluginFilePaths.h"
#include "Vantry/Audio/Plugin/CAudioPluginSkinGUI.h"
#include "Vantry/Audio/Plugin/CGUIConnections.h"
#include "Vantry/Audio/Plugin/ProductHooks.h"

#include <AppKit/AppKitTestHooks.h>
#include <gtest/gtest.h>

#include <algorithm>
#include <memory>
#include <string>
#include <vector>

namespace {

class ProductMenusTest : public AppKitTestBase
{
protected:
    // The modal records are cleared before each test, so the last one seen belongs to this test's
    // own menu. Preferences and documents are pointed into a temporary folder, which keeps the
    // user's own out of the result.
    void SetUp() override
    {
        AppKitTestBase::SetUp();
        AppKitTestResetModal();
        const std::string root = m_Folder.Path();
        m_pPaths = std::make_unique<Vantry::Audio::Plugin::CAudioPluginDllFilePaths>(
            nullptr, (std::string(VANTRY_MORLIN_MULTI_BUNDLE) + "/Contents/MacOS/Morlin Multi").c_str(),
            Vantry::Audio::Plugin::SUserFolders{(root + "/Preferences").c_str(), (root + "/Documents").c_str()});
        // The record holds plain pointers, so the paths object has to live at least as long as the
        // GUI connected to the record.
        m_Record.pFilePaths = m_pPaths.get();
        m_Record.pProductInfo = Vantry::Audio::Plugin::GetProductFilterInfo();
        m_pGUI = std::make_unique<Vantry::Audio::Plugin::CAudioPluginSkinGUI>();
        m_pGUI->GetSkinWidget().SetShowReport(false);
    }
    void TearDown() override
    {
        // The GUI goes first, while the record, the paths and the AppKit test state it was
        // connected to are still there.
        m_pGUI.reset();
        AppKitTestResetModal();
        AppKitTestBase::TearDown();
    }
    // The top-level titles of the last menu presented.
    static std::vector<std::string> LastMenuTitles()
    {
        // Gives an empty list if no menu was presented. Entries of submenus have a depth above 0
        // and are left out, as are separators.
        const auto records = AppKitTestModalRecords();
        std::vector<std::string> titles;
        if (!records.empty())
            for (const AppKitMenuItemRecord& item : records.back().menuItems)
                if (item.depth == 0 && !item.separator)
                    titles.push_back(item.title);
        return titles;
    }

    TestSupport::CTemporaryFolder m_Folder{"productmenus"};
    std::unique_ptr<Vantry::Audio::Plugin::CAudioPluginDllFilePaths> m_pPaths;
    Vantry::Audio::Plugin::CGUIConnections m_Record;
    std::unique_ptr<Vantry::Audio::Plugin::CAudioPluginSkinGUI> m_pGUI;
};

} // namespace

TEST_F(ProductMenusTest, TheMainMenuOffersTheManualAndTheLegalInformation)
{
    m_pGUI->Connect(&m_Record);
    // Scripted before the menu is built, so that the dismissal is already waiting when the menu is
    // presented.
    AppKitTestScriptMenuDismissal();
    m_pGUI->BuildSkinMenu();
    const std::vector<std::string> titles = LastMenuTitles();
    const auto manual = std::find(titles.begin(), titles.end(), "User Manual");
    const auto legal = std::find(titles.begin(), titles.end(), "Legal Information");
    EXPECT_NE(manual, titles.end());
    EXPECT_NE(legal, titles.end());
    // A missing legal entry would be the end position and still compare as later, so this order
    // means something only together with the two checks above.
    EXPECT_LT(manual, legal);
    EXPECT_EQ(titles.back(), "About");
}
