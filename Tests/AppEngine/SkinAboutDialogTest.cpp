// The About box made of an About skin: defines, the skin's size, closing by the skin's action.

#include "ModelDocumentsTestSupport.h"
#include "Platform/AppKitTestFixture.h"
#include "Support/PictureCompare.h"
#include "Support/SceneChecks.h"

#include "Vantry/AppEngine/CGUISkinAboutDialog.h"
#include "Vantry/AppEngine/FindObjectById.h"
#include "Vantry/Audio/DSP/ProductInfo.h"
#include "Vantry/DataModel/Objects/IAction.h"

#include <AppKit/AppKitTestHooks.h>
#include <CoreFoundation/CFRunLoopTestHooks.h>

#include <memory>
#include <string>

namespace {

// The modal script is cleared on both sides of each test, so an action scripted by one test can't
// run in the modal loop of the next.
class SkinAboutDialogTest : public AppKitTestBase
{
protected:
    void SetUp() override
    {
        AppKitTestBase::SetUp();
        AppKitTestResetModal();
    }
    void TearDown() override
    {
        // Runs in the reverse order of SetUp, so the modal state is cleared while the base fixture
        // is still set up.
        AppKitTestResetModal();
        AppKitTestBase::TearDown();
    }
    // An About skin of 120 x 80 whose model shows the defines as strings.
    std::unique_ptr<Vantry::AppEngine::CGUISkinAboutDialog> MakeDialog()
    {
        const std::string path = documents.Write(R"X(<SKIN width="120" height="80"><MODEL>
            <STRING id="software" default="$SOFTWARE_NAME$ $SOFTWARE_VERSION$"/>
            <STRING id="skin" default="$SKIN_NAME$"/><REQUIRED_OBJECTS object_ids="software;skin"/></MODEL></SKIN>)X");
        auto pDialog = std::make_unique<Vantry::AppEngine::CGUISkinAboutDialog>(path.c_str(), 1.0);
        // Report display, product info and the extra define are all set before Create, because the
        // tests expect the strings to hold the replaced defines as soon as Create returns.
        pDialog->GetSkinWidget().SetShowReport(false);
        const Vantry::Audio::DSP::CProductInfo product("Maker", "Morlin Multi", "1.2", "2026 Maker");
        pDialog->SetProductInfo(product);
        pDialog->SetDefine("SKIN_NAME", "No Name");
        return pDialog;
    }
    static const char* Text(Vantry::AppEngine::CGUISkinAboutDialog& dialog, const char* pId)
    {
        // A string that isn't found reads as "(none)", so a comparison fails with a readable text
        // instead of handling a null pointer.
        auto* pString = Vantry::AppEngine::FindStringById(
            dialog.GetSkinWidget().GetSkinData().GetSkinModel().GetObjects(), pId, false);
        return pString ? pString->GetValue() : "(none)";
    }
    static Vantry::DataModel::Objects::IConstAction* CloseAction(Vantry::AppEngine::CGUISkinAboutDialog& dialog)
    {
        // The skin text in MakeDialog declares no "CloseWindow", so the dialog has to supply it.
        // The search gives null when the action is absent, and the callers execute the result
        // without a check.
        return Vantry::AppEngine::FindActionById(dialog.GetSkinWidget().GetSkinData().GetSkinModel().GetObjects(),
                                                 "CloseWindow", false);
    }

    TestSupport::CModelDocuments documents{"about"};
};

} // namespace

TEST_F(SkinAboutDialogTest, TheSkinSeesTheDefinesAndSetsTheWindowSize)
{
    auto pDialog = MakeDialog();
    ASSERT_TRUE(pDialog->Create(static_cast<NSWindow*>(nullptr)));
    EXPECT_STREQ(pDialog->GetTitle(), "About Morlin Multi");
    // The default "$SOFTWARE_NAME$ $SOFTWARE_VERSION$" with name "Morlin Multi" and version "1.2"
    // becomes "Morlin Multi 1.2".
    EXPECT_STREQ(Text(*pDialog, "software"), "Morlin Multi 1.2");
    EXPECT_STREQ(Text(*pDialog, "skin"), "No Name");
    const Vantry::Core::C2DSize size = pDialog->GetContentSize();
    EXPECT_EQ(size.GetWidth(), 120);
    EXPECT_EQ(size.GetHeight(), 80);

    // The skin's "CloseWindow" ends the modal run.
    AppKitTestScriptAction(AppKitModalKind::Window, [&pDialog] { CloseAction(*pDialog)->Execute(); });
    // The closing action must be scripted before this call, which returns only once the modal run
    // has ended.
    pDialog->RunModal();
    EXPECT_EQ(pDialog->GetOwnNativeWindow(), nullptr);
}

TEST_F(SkinAboutDialogTest, EscapeClosesAClosablePanelWithoutZoomOrMiniaturise)
{
    auto pDialog = MakeDialog();
    ASSERT_TRUE(pDialog->Create(static_cast<NSWindow*>(nullptr)));
    id native = pDialog->GetOwnNativeWindow();
    // A button the window doesn't have counts as hidden, so the checks accept either way of
    // leaving out zoom and miniaturise.
    auto hidden = [native](NSUInteger which) {
        id button = AppKitTest::Msg<id>(native, "standardWindowButton:", which);
        return !button || AppKitTest::Msg<BOOL>(button, "isHidden");
    };
    EXPECT_FALSE(hidden(NSWindowCloseButton));
    EXPECT_TRUE(hidden(NSWindowMiniaturizeButton));
    EXPECT_TRUE(hidden(NSWindowZoomButton));
    pDialog->BringToFront();
    // 53 is the macOS key code of Escape and "\x1b" is its character.
    EXPECT_TRUE(NSEventTestInjectKey(NSEventTypeKeyDown, "\x1b", nullptr, 53, 0));
    EXPECT_EQ(pDialog->GetOwnNativeWindow(), nullptr);
    NSEventTestReset();
}

TEST_F(SkinAboutDialogTest, APostedCloseAfterTheDialogWentDoesNothing)
{
    // Closed by another road first: the post finds the close done.
    auto pDialog = MakeDialog();
    ASSERT_TRUE(pDialog->Create(static_cast<NSWindow*>(nullptr)));
    // Execute only posts the close to the run loop. Close then does the work directly, and the
    // posted call runs later, when the loop is drained.
    CloseAction(*pDialog)->Execute();
    pDialog->Close();
    CFRunLoopTestRunUntilIdle(kCFRunLoopDefaultMode);
    EXPECT_EQ(pDialog->GetOwnNativeWindow(), nullptr);

    // Closed and destroyed before the post runs.
    pDialog = MakeDialog();
    ASSERT_TRUE(pDialog->Create(static_cast<NSWindow*>(nullptr)));
    CloseAction(*pDialog)->Execute();
    pDialog->Close();
    // The post is still queued while the dialog is destroyed, so it must not reach the dialog when
    // the loop runs. There is no expectation after it: getting through the drain is the check.
    pDialog.reset();
    CFRunLoopTestRunUntilIdle(kCFRunLoopDefaultMode);
}

TEST_F(SkinAboutDialogTest, ASkinThatDoesNotLoadFailsTheCreation)
{
    // The elements are never closed, so the document isn't well-formed XML and Create has to
    // return false.
    Vantry::AppEngine::CGUISkinAboutDialog dialog((documents.Write("<SKIN><NOT_CLOSED>")).c_str(), 1.0);
    dialog.GetSkinWidget().SetShowReport(false);
    EXPECT_FALSE(dialog.Create(static_cast<NSWindow*>(nullptr)));
}

TEST(SkinAboutDialogScene, MatchesItsReferences)
{
    const int seen = SceneChecks::CheckScenes("about-box", [](const SnapshotScenes::Scene& scene, NSWindow* window) {
        EXPECT_TRUE(PictureCompare::MatchesReference(window, "AppEngine", scene.name, {8, 20}));
    });
    // Without the count the test would also pass if no scene had been run.
    EXPECT_EQ(seen, 2);
}
