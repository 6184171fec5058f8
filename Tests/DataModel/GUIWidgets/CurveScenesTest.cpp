// The curve widget scenes against their reference pictures, and display passes that take the
// span road.

#include "DataModel/GUIWidgets/CurveWidgetsTestSupport.h"
#include "Platform/AppKitTestFixture.h"
#include "Support/AppKitTestSupport.h"
#include "Support/FontTestSupport.h"
#include "Support/PictureCompare.h"
#include "Support/SceneChecks.h"
#include "Vantry/DataModel/GUIWidgets/CGUICurveViewer.h"
#include "Vantry/GUI/CLightWidgetAdapter.h"
#include "Vantry/GUI/LightWidgets/CGraphicsLightWidget.h"
#include "Vantry/Graphics/C2DGraphics.h"

#include <gtest/gtest.h>

using namespace Vantry;
using namespace Vantry::DataModel::GUIWidgets;

namespace {

// Draws curves into real windows and checks the outcome in two ways. The first test hands each
// scene found under the prefix "curve-" to a callback that compares the window with a stored
// picture. The second builds a small widget tree by hand, lets the window display it in three
// passes, and after the second and third asks the graph which way it drew. The curve's data stands
// outside the block that holds the widgets, so it outlives the viewer pointing at it.
TEST(CurveScenesTest, ScenesMatchTheirReferences)
{
    const int seen = SceneChecks::CheckScenes("curve-", [](const SnapshotScenes::Scene& scene, NSWindow* window) {
        EXPECT_TRUE(PictureCompare::MatchesReference(window, "DataModel", scene.name, {8, 20}));
    });
    // The callback alone can't fail if it never runs, so the count catches a prefix that matches
    // too few scenes.
    EXPECT_EQ(seen, 6);
}

using CurveDisplayTest = AppKitTestBase;

// A graph placed away from its native view's origin, repainted alone and through two dirty
// rectangles, draws straight into the window's pixels.
TEST_F(CurveDisplayTest, RepaintsOfAPlacedGraphTakeTheSpanRoad)
{
    for (double scale : {1.0, 2.0})
    {
        NSScreenTestSetScreen(1920, 1080, scale);
        CurveWidgetsTest::SCurve curve([](double x) { return 0.5 + 0.4 * x * (1 - x); });
        id window = AppKitTest::NewWindow(CGRectMake(0, 0, 300, 200), NSWindowStyleMaskBorderless);
        auto* pGround = new Graphics::CColorDrawer(Graphics::RGBColor{255, 255, 255}, true);
        pGround->SetSize(Core::C2DSize(300, 200));
        auto* pRoot = new GUI::LightWidgets::CGraphicsLightWidget(pGround, true);
        auto* pGraph = new CGUICurveViewer(&curve.curve);
        pGraph->SetPosition(Core::C2DPoint(60, 20));
        pGraph->GetGraphics().SetSize(Core::C2DSize(200, 120));
        pGraph->GetCurveGraphics().SetAntiAlias(true);
        pRoot->AddChild(pGraph, true, nullptr);
        {
            GUI::CLightWidgetAdapter adapter(pRoot, true);
            ASSERT_TRUE(adapter.CreateNativeNSView(static_cast<NSView*>(AppKitTest::Msg<id>(window, "contentView"))));
            AppKitTest::Msg(window, "displayIfNeeded");
            // The first pass only brings the window up to date. The copied picture belongs to the
            // caller, so it is destroyed even though nobody reads it.
            cairo_surface_destroy(NSWindowTestCopyContent(static_cast<NSWindow*>(window)));
            // The graph alone.
            pGraph->GetCurveGraphics().SetColor(Graphics::RGBColor{200, 0, 0});
            AppKitTest::Msg(window, "displayIfNeeded");
            // The graph reports the way its last drawing went, so it is asked after each display
            // and before the next change.
            EXPECT_EQ(pGraph->GetCurveGraphics().GetLastRoad(), CCurveGraphics::ERoad::kSpans) << scale;
            // Two dirty rectangles over it.
            pGraph->Invalidate(Core::C2DRectangle(0, 0, 40, 40));
            // The rectangles don't touch: the first ends at 40 on both axes, this one starts at
            // 120, 60.
            pGraph->Invalidate(Core::C2DRectangle(120, 60, 40, 40));
            AppKitTest::Msg(window, "displayIfNeeded");
            EXPECT_EQ(pGraph->GetCurveGraphics().GetLastRoad(), CCurveGraphics::ERoad::kSpans) << scale;
            // The point read below has x 30, left of the graph's edge at 60, so only the ground
            // can show there.
            cairo_surface_t* picture = NSWindowTestCopyContent(static_cast<NSWindow*>(window));
            // The ground beside the graph stayed white; the curve is red.
            EXPECT_EQ(SceneChecks::PointColor(picture, scale, 30, 100), 0xFFFFFFu);
            cairo_surface_destroy(picture);
            AppKitTest::Msg(window, "close");
        }
    }
}

} // namespace
