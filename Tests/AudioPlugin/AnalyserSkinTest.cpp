// The analyser's spectra in an editor skin: the plug-in's output curves exported into the skin's
// model, the skin's curve graphs bound to them by identifier, drawn in a window after the model's
// refresh ticks.

#include "AnalyserSineTestSupport.h"

#include "Support/FontTestSupport.h"
#include "Support/PictureCompare.h"
#include "Support/SceneChecks.h"
#include "Support/SkinAnalyserChecks.h"
#include "Support/SkinAnalyserScene.h"
#include "Support/TimerTestSupport.h"

#include "Vantry/AppEngine/CSkinModel.h"
#include "Vantry/Audio/Plugin/PluginObjectsExport.h"
#include "Vantry/Core/TArgCommand.h"
#include "Vantry/DataModel/GUIWidgets/CGUICurveViewer.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <map>
#include <memory>
#include <string>
#include <vector>

namespace {

using PluginInternalsTest::SAnalyserSine;

// Every timer registered; the test ticks them all.
class CAnalyserSkinTimers : public Vantry::System::ITimerProvider
{
public:
    void AddTimer(int, Vantry::Core::ICommand* pCommand) override { m_Timers.push_back(pCommand); }
    void RemoveTimer(Vantry::Core::ICommand* pCommand, bool destroy) override
    {
        // Erases each entry equal to the command, so a command registered twice goes in one call.
        std::erase(m_Timers, pCommand);
        if (destroy)
            delete pCommand;
    }
    void TickAll()
    {
        // Works on a copy because a command may add or remove timers while it runs, and that would
        // invalidate iterators into m_Timers.
        const std::vector<Vantry::Core::ICommand*> timers = m_Timers;
        for (Vantry::Core::ICommand* pCommand : timers)
            pCommand->Execute();
    }

private:
    std::vector<Vantry::Core::ICommand*> m_Timers;
};

// Keeps the reported rectangles in call order, so a test can check both the number of redraws and
// their area.
class CAnalyserSkinRedraws : public Vantry::Core::TIArgCommand<const Vantry::Core::C2DRectangle&>
{
public:
    void Execute(const Vantry::Core::C2DRectangle& rectangle) override { rectangles.push_back(rectangle); }
    std::vector<Vantry::Core::C2DRectangle> rectangles;
};

TEST(AnalyserSkin, TheAnalysersSpectrumIsDrawnAtTheSinesFrequency)
{
    FontTest::UseTestFonts();
    ASSERT_TRUE(NSScreenTestSetScreen(1920, 1080, 1));
    SAnalyserSine s;
    CAnalyserSkinTimers timers;
    TestSupport::CHeldInvoker invoker;
    {
        // The inner scope destroys the skin while the timers and the invoker it was given by
        // address still exist, and before the plug-in is disconnected.
        SkinAnalyserScene::SBuiltSkin skin(&timers, &invoker);
        Vantry::AppEngine::CSkinModel& model = skin.skinData.GetSkinModel();
        for (const char* pId : {"dsp.output_curve0", "dsp.output_curve1"})
            model.GetReferencedIds().AddId(pId);
        Vantry::Audio::Plugin::ExportPluginObjectsToModel(s.Internals().GetConnections(), model,
                                                          &model.GetReferencedIds(), nullptr, nullptr, nullptr, nullptr,
                                                          false);
        model.Enable(true);
        NSWindow* window =
            SkinAnalyserScene::ShowSkin(skin, SkinAnalyserScene::Document("dsp.output_curve0", "dsp.output_curve1"),
                                        SkinAnalyserScene::kWidth, SkinAnalyserScene::kHeight);
        ASSERT_NE(window, nullptr);

        // The first graph: the root's second child, after the grid.
        std::unique_ptr<Vantry::Containers::I2WaysIterator<Vantry::GUI::ILightWidget>> pChildren(
            skin.pRoot->GetChildren());
        std::vector<Vantry::GUI::ILightWidget*> children;
        for (pChildren->Begin(); !pChildren->IsEnd(); pChildren->Next())
            children.push_back(pChildren->GetValue());
        // Index 2 needs at least three children. A shorter list or a child of another type gives
        // null, which the assertion below reports before the pointer is used.
        auto* pGraph =
            children.size() > 2 ? dynamic_cast<Vantry::DataModel::GUIWidgets::CGUICurveViewer*>(children[2]) : nullptr;
        ASSERT_NE(pGraph, nullptr);
        ASSERT_NE(pGraph->GetViewer().GetCurve(), nullptr);

        // The picture is copied only after the feed, the timer commands and the calls posted to
        // the invoker have run in this order.
        s.Feed();
        TestSupport::Advance(50);
        timers.TickAll();
        invoker.RunPosted();

        cairo_surface_t* picture = NSWindowTestCopyContent(window);
        ASSERT_NE(picture, nullptr);
        const double position = pGraph->GetViewer().GetXConfig().ValueToPosition(false, SAnalyserSine::kFrequency);
        // The position is taken as a fraction of the width, so 0 is column 0 and 1 is the last
        // column, kGraphWidth - 1. A graph 101 columns wide would put 0.5 at column 50.
        const int expected = static_cast<int>(std::lround(position * (SkinAnalyserScene::kGraphWidth - 1)));
        // The sine falls between two bins: 1000 / 23.4375 is about 42.67, and the nearest bin, 43,
        // lies at about 1007.8 Hz. The tolerance leaves room for that and for rounding.
        EXPECT_NEAR(SkinAnalyserScene::PeakColumn(picture, 1), expected, 2);
        cairo_surface_destroy(picture);

        // One change of the curve redraws the whole graph once.
        CAnalyserSkinRedraws redraws;
        // Attached after the first refresh, so only redraws caused by the second feed are counted.
        pGraph->GetGraphics().GetRedrawEvent().AddListener(&redraws);
        s.Feed();
        TestSupport::Advance(50);
        timers.TickAll();
        invoker.RunPosted();
        // The listener is a local object. It is detached before the assertion, which could leave
        // the function with the event still holding its address.
        pGraph->GetGraphics().GetRedrawEvent().RemoveAllListeners(&redraws);
        ASSERT_EQ(redraws.rectangles.size(), 1u);
        EXPECT_EQ(redraws.rectangles[0],
                  Vantry::Core::C2DRectangle(0, 0, SkinAnalyserScene::kGraphWidth, SkinAnalyserScene::kGraphHeight));
        // objc_msgSend has to be called through a pointer with the method's real signature; close
        // takes no arguments and returns nothing.
        reinterpret_cast<void (*)(id, SEL)>(objc_msgSend)(reinterpret_cast<id>(window), sel_registerName("close"));
    }
    s.Internals().Disconnect();
}

} // namespace
