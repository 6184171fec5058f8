// The editor's About box: the About skin in its dialog when the product ships one, else the
// information box with the composed text.

#include "Platform/AppKitTestFixture.h"
#include "Support/TemporaryFolder.h"

#include "Vantry/Audio/DSP/ProductInfo.h"
#include "Vantry/Audio/Plugin/AboutBoxText.h"
#include "Vantry/Audio/Plugin/AudioPluginFilePaths.h"
#include "Vantry/Audio/Plugin/CAudioPluginSkinGUI.h"
#include "Vantry/Audio/Plugin/CGUIConnections.h"

#include <stdlib.h>

#include <filesystem>
#include <fstream>
#include <memory>
#include <string>

namespace {

// Sets up an editor whose product paths all lie below a temporary folder, so a test decides
// whether an About skin exists by writing the file or leaving it out.
class EditorAboutBoxTest : public AppKitTestBase
{
protected:
    void SetUp() override
    {
        AppKitTestBase::SetUp();
        AppKitTestResetModal();
        root = m_TemporaryFolder.Path();
        // The component path is just text below the temporary root; nothing in the fixture creates
        // that binary.
        pPaths = std::make_unique<Vantry::Audio::Plugin::CAudioPluginDllFilePaths>(
            nullptr, (root + "/P.component/Contents/MacOS/P").c_str(),
            Vantry::Audio::Plugin::SUserFolders{(root + "/Preferences").c_str(), (root + "/Documents").c_str()});
        // The record keeps plain pointers to the paths and the product, and the editor is
        // connected to the record by address, so all three have to outlive pGUI.
        record.pFilePaths = pPaths.get();
        record.pProductInfo = &product;
        pGUI = std::make_unique<Vantry::Audio::Plugin::CAudioPluginSkinGUI>();
        pGUI->Connect(&record);
    }
    void TearDown() override
    {
        // The editor goes first, while the record, the paths and the files it may use still exist.
        pGUI.reset();
        AppKitTestResetModal();
        // With an error_code, remove_all reports a failure there instead of throwing out of the
        // teardown.
        std::error_code ignored;
        std::filesystem::remove_all(root, ignored);
        AppKitTestBase::TearDown();
    }

    TestSupport::CTemporaryFolder m_TemporaryFolder{"aboutbox"};
    std::string root;
    Vantry::Audio::DSP::CFilterProductInfo product{"Maker", "Morlin Multi", "1.2", "2026 Maker"};
    std::unique_ptr<Vantry::Audio::Plugin::CAudioPluginDllFilePaths> pPaths;
    Vantry::Audio::Plugin::CGUIConnections record;
    std::unique_ptr<Vantry::Audio::Plugin::CAudioPluginSkinGUI> pGUI;
};

} // namespace

TEST_F(EditorAboutBoxTest, WithoutAnAboutSkinTheInformationBoxTells)
{
    pGUI->ShowAboutBox();
    const auto records = AppKitTestModalRecords();
    ASSERT_EQ(records.size(), 1u);
    EXPECT_EQ(records[0].kind, AppKitModalKind::Alert);
    EXPECT_EQ(records[0].messageText, "About Morlin Multi");
    // rfind with position 0 compared to 0 is a starts-with test. The engine version after the
    // prefix is left open, so a new version does not break the test.
    EXPECT_EQ(records[0].informativeText.rfind("Morlin Multi (v1.2), by Maker\nORBIX engine version: ", 0), 0u)
        << records[0].informativeText;
}

TEST_F(EditorAboutBoxTest, TheAboutSkinRunsInItsDialogUntilItClosesIt)
{
    const std::string about = pPaths->GetAboutFilePath();
    // ofstream does not create directories, so the parent has to exist before the skin is written.
    std::filesystem::create_directories(std::filesystem::path(about).parent_path());
    // The unnamed stream is closed at the end of this statement, so the skin is completely on disk
    // before ShowAboutBox looks for it.
    std::ofstream(about) << R"X(<SKIN width="90" height="60"><MODEL><STRING id="who" default="$SKIN_NAME$"/>
        <REQUIRED_OBJECTS object_ids="who"/></MODEL></SKIN>)X";
    // The responder ends the modal run at once.
    pGUI->ShowAboutBox();
    const auto records = AppKitTestModalRecords();
    // Just the first record has to be the dialog window. Further records are tolerated as long as
    // none of them is an alert, which would mean the fallback also appeared.
    ASSERT_FALSE(records.empty());
    EXPECT_EQ(records[0].kind, AppKitModalKind::Window);
    for (const AppKitModalRecord& modal : records)
        EXPECT_NE(modal.kind, AppKitModalKind::Alert) << "no fallback box";
}
