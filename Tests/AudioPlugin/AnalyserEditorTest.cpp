// The analyser's spectra in the editor: a skin the editor loads for the plug-in's internals
// sees the output curve the filter hands over at the next tick of the model's refresh timer.

#include "AnalyserSineTestSupport.h"
#include "Support/TemporaryFolder.h"

#include "Platform/AppKitTestFixture.h"
#include "Support/AppKitTestSupport.h"
#include "Support/FontTestSupport.h"
#include "Support/LightWidgetTree.h"
#include "Support/SkinAnalyserScene.h"
#include "Support/TimerTestSupport.h"

#include "Vantry/AppEngine/FindObjectById.h"
#include "Vantry/Audio/Plugin/CAudioPluginSkinGUI.h"
#include "Vantry/Core/TArgCommand.h"
#include "Vantry/DataModel/GUIWidgets/CGUICurveViewer.h"

#include <CoreFoundation/CFRunLoopTestHooks.h>
#include <gtest/gtest.h>
#include <unistd.h>

#include <filesystem>
#include <fstream>
#include <memory>
#include <string>
#include <vector>

namespace AnalyserEditorTest {

// Counts redraw requests and ignores the area, since the test only asks whether a redraw came.
class CSETRedraws : public Vantry::Core::TIArgCommand<const Vantry::Core::C2DRectangle&>
{
public:
    void Execute(const Vantry::Core::C2DRectangle&) override { ++count; }
    int count = 0;
};

class AnalyserEditor : public AppKitTestBase
{
};

// Feeds the analyser while an editor skin shows its output curves, and checks that the graph is
// redrawn by the timer and not by the feeding itself.
TEST_F(AnalyserEditor, TheEditorsSkinSeesTheSpectrumAtTheNextTick)
{
    FontTest::UseTestFonts();
    const TestSupport::CTemporaryFolder temporaryFolder("analysereditor");
    const std::string folder = temporaryFolder.Path();
    const std::string skin = folder + "/spectrum.xml";
    // The temporary stream closes at the end of this statement, so the skin is complete on disk
    // before the editor loads it.
    std::ofstream(skin, std::ios::binary) << SkinAnalyserScene::Document("dsp.output_curve0", "dsp.output_curve1");
    id window = AppKitTest::NewWindow(CGRectMake(0, 0, 400, 300));
    {
        // The nested scopes set the order of teardown: the editor goes first, then the plug-in
        // internals it was connected to, then the window that hosted it.
        PluginInternalsTest::SAnalyserSine s;
        {
            Vantry::Audio::Plugin::CAudioPluginSkinGUI gui;
            gui.GetSkinWidget().SetShowReport(false);
            gui.Connect(&s.Internals().GetConnections());
            // The skin path and the connections are set before Open, which loads the skin with
            // them in place.
            gui.SetPresetSkinFile(skin.c_str());
            ASSERT_TRUE(gui.Open(static_cast<NSView*>(AppKitTest::Msg<id>(window, "contentView"))));
            EXPECT_EQ(gui.GetSkinWidget().GetLoadedPath(), skin);

            std::vector<Vantry::DataModel::GUIWidgets::CGUICurveViewer*> graphs;
            TestSupport::CollectLightWidgets(gui.GetSkinWidget().GetHeld(), graphs);
            // Stops the test here if a graph is missing, as the lines below index into the list.
            ASSERT_EQ(graphs.size(), 2u);
            ASSERT_NE(graphs[0]->GetViewer().GetCurve(), nullptr);

            CSETRedraws redraws;
            graphs[0]->GetGraphics().GetRedrawEvent().AddListener(&redraws);
            s.Feed();
            // Feeding alone must not redraw; the curve waits for the refresh timer.
            EXPECT_EQ(redraws.count, 0);
            TestSupport::Advance(50);
            // Runs what the tick has queued on the run loop before the count is read.
            CFRunLoopTestRunUntilIdle(kCFRunLoopDefaultMode);
            // A lower bound, because the exact number of redraws is not part of the rule.
            EXPECT_GE(redraws.count, 1);
            // The listener is a local that dies before the editor, so it has to be taken off the
            // event first.
            graphs[0]->GetGraphics().GetRedrawEvent().RemoveAllListeners(&redraws);
            gui.Connect(nullptr);
        }
        s.Internals().Disconnect();
    }
    AppKitTest::Msg(window, "close");
    // The overload with an error code does not throw when the removal fails.
    std::error_code ignored;
    std::filesystem::remove_all(folder, ignored);
}

// The zoom parameter takes effect at once, but the skin reload waits for the run loop. Several
// changes before it runs therefore lead to at most one reload, and to none if the zoom ends where
// it began.
TEST_F(AnalyserEditor, GuiZoomReloadsOnceAtTheNewZoom)
{
    const TestSupport::CTemporaryFolder temporaryFolder("analysereditor");
    const std::string folder = temporaryFolder.Path();
    const std::string skin = folder + "/zoom.xml";
    std::ofstream(skin, std::ios::binary) << R"X(<SKIN><PARAM_TEXT param_id="gui.zoom" width="60" height="20"/></SKIN>)X";
    id window = AppKitTest::NewWindow(CGRectMake(0, 0, 400, 300));
    {
        PluginInternalsTest::SAnalyserSine s;
        {
            Vantry::Audio::Plugin::CAudioPluginSkinGUI gui;
            gui.GetSkinWidget().SetShowReport(false);
            gui.Connect(&s.Internals().GetConnections());
            gui.SetPresetSkinFile(skin.c_str());
            ASSERT_TRUE(gui.Open(static_cast<NSView*>(AppKitTest::Msg<id>(window, "contentView"))));
            auto* pZoom = Vantry::AppEngine::FindParamById(gui.GetSkinWidget().GetSkinData().GetSkinModel().GetObjects(),
                                                           "gui.zoom", false);
            ASSERT_NE(pZoom, nullptr);
            // The parameter is in percent while GetSkinZoom is a factor: 150 gives 1.5.
            EXPECT_EQ(pZoom->GetValue(), 100.0);
            EXPECT_EQ(pZoom->GetInfo().GetMin(), 70.0);
            EXPECT_EQ(pZoom->GetInfo().GetMax(), 200.0);
            pZoom->SetValue(150.0);
            EXPECT_EQ(gui.GetSkinZoom(), 1.5);
            CFRunLoopTestRunUntilIdle(kCFRunLoopDefaultMode);
            EXPECT_TRUE(gui.GetSkinWidget().IsSkinLoaded(skin.c_str(), 1.5));

            // The reload built a new skin model, so the parameter must be looked up again; the
            // earlier pointer belongs to the old one.
            pZoom = Vantry::AppEngine::FindParamById(gui.GetSkinWidget().GetSkinData().GetSkinModel().GetObjects(),
                                                     "gui.zoom", false);
            ASSERT_NE(pZoom, nullptr);
            // Kept to recognise the loaded model later: the same address after the run loop means
            // no reload took place.
            const auto* pModelBefore = pZoom;
            pZoom->SetValue(150.0);
            // Limited to the maximum of 200, hence a factor of 2.0.
            pZoom->SetValue(500.0);
            EXPECT_EQ(gui.GetSkinZoom(), 2.0);
            // Back to the loaded zoom before the run loop gets its turn, which makes the pending
            // reload needless.
            pZoom->SetValue(150.0);
            CFRunLoopTestRunUntilIdle(kCFRunLoopDefaultMode);
            EXPECT_EQ(gui.GetSkinZoom(), 1.5);
            // The reload was skipped: the zoom came back to the loaded one before it ran.
            EXPECT_EQ(Vantry::AppEngine::FindParamById(gui.GetSkinWidget().GetSkinData().GetSkinModel().GetObjects(),
                                                       "gui.zoom", false),
                      pModelBefore);
            // Detaches the editor while the connections it uses still exist.
            gui.Connect(nullptr);
        }
        s.Internals().Disconnect();
    }
    AppKitTest::Msg(window, "close");
    std::error_code ignored;
    std::filesystem::remove_all(folder, ignored);
}

} // namespace AnalyserEditorTest
