// The zoom selector: the rectangle of a drag, the zooms and offsets written on release, the
// clamped release, resets and the redraws of the rectangle.

#include "DataModel/Controls/ControlsTestSupport.h"
#include "DataModel/GUIWidgets/ColorMapsTestSupport.h"
#include "DataModel/GUIWidgets/SysWidgetsTestSupport.h"
#include "GUI/DragDropTestSupport.h"
#include "Vantry/DataModel/GUIWidgets/CGUIXYZoomSelector.h"

#include <gtest/gtest.h>

#include <memory>

namespace XYZoomSelectorTest {

namespace Widgets = Vantry::DataModel::GUIWidgets;
using Vantry::Core::C2DPoint;
using Vantry::Core::C2DRectangle;
using Vantry::Core::C2DSize;
using Vantry::DataModel::Objects::eParamTypeReal;
using ZoomMouse = DragDropTest::CTestMouseEvent;

// The modifier given to the mouse event in the reset test, where a left press with it resets at
// once and starts no drag.
constexpr int kZoomAlt = 0;

// A 400 x 200 selector with pointer params, zooms 1..16 (default 1) and offsets 0..1 (default 0).
class XYZoomSelector : public ::testing::Test
{
protected:
    XYZoomSelector()
    {
        VantryTest::SetUpParam(x.object, eParamTypeReal, 0, 1, 0.0, 0.0);
        VantryTest::SetUpParam(y.object, eParamTypeReal, 0, 1, 0.0, 0.0);
        VantryTest::SetUpParam(xZoom.object, eParamTypeReal, 1, 16, 1, 1);
        VantryTest::SetUpParam(yZoom.object, eParamTypeReal, 1, 16, 1, 1);
        VantryTest::SetUpParam(xOffset.object, eParamTypeReal, 0, 1, 0, 0);
        VantryTest::SetUpParam(yOffset.object, eParamTypeReal, 0, 1, 0, 0);
    }
    // Connects a selector to the same params, whose values carry over from any earlier one. The
    // new selector is built before the assignment releases the old one, so a test that calls this
    // twice resets pSelector first.
    void Make(bool zooms = true, bool xOffsetParam = true)
    {
        pSelector = std::make_unique<Widgets::CGUIXYZoomSelector>(
            &x.object, &y.object, zooms ? &xZoom.object : nullptr, zooms ? &yZoom.object : nullptr,
            xOffsetParam ? &xOffset.object : nullptr, &yOffset.object);
        pSelector->SetSize(C2DSize(400, 200));
    }
    // Sends a whole gesture: press, one drag and a release at the drag's end point.
    void Select(C2DPoint from, C2DPoint to)
    {
        pSelector->GetMouseTarget().OnLeftButtonDown(ZoomMouse(from));
        pSelector->GetMouseTarget().OnMouseDrag(ZoomMouse(to));
        pSelector->GetMouseTarget().OnLeftButtonUp(ZoomMouse(to));
    }

    SysWidgetsTest::CRecordingParam x;
    SysWidgetsTest::CRecordingParam y;
    SysWidgetsTest::CRecordingParam xZoom;
    SysWidgetsTest::CRecordingParam yZoom;
    SysWidgetsTest::CRecordingParam xOffset;
    SysWidgetsTest::CRecordingParam yOffset;
    // Declared last so that it is destroyed first, while the params it was given pointers to still
    // exist.
    std::unique_ptr<Widgets::CGUIXYZoomSelector> pSelector;
};

// The press opens a gesture on all four params and the release closes it, even when no value is
// written.
TEST_F(XYZoomSelector, AClickWithoutMovementChangesNothingInsideOneGesture)
{
    Make();
    Select(C2DPoint(100, 50), C2DPoint(100, 50));
    EXPECT_EQ(xZoom.object.GetValue(), 1);
    EXPECT_EQ(yZoom.object.GetValue(), 1);
    EXPECT_EQ(xOffset.object.GetValue(), 0);
    EXPECT_EQ(yOffset.object.GetValue(), 0);
    for (SysWidgetsTest::CRecordingParam* p : {&xZoom, &yZoom, &xOffset, &yOffset})
    {
        EXPECT_EQ(p->Count("begin"), 1);
        EXPECT_EQ(p->Count("end"), 1);
    }
    EXPECT_EQ(pSelector->GetSelectorGraphics().GetSelection().GetSize(), C2DSize(0, 0));
}

// Both end pixels count, so 100 to 149 is 50 pixels: the zooms are 400 / 50 = 8 and 200 / 50 = 4.
// The rectangle's centre, pixel 125, becomes the centre of the view: (125 / 399 * 8 - 0.5) / (8 -
// 1) = 0.2866. Values grow upwards in y, so there the centre is 1 - 75 / 199, which gives 0.6642.
TEST_F(XYZoomSelector, ADraggedRectangleFillsTheView)
{
    Make();
    Select(C2DPoint(100, 50), C2DPoint(149, 99));
    EXPECT_DOUBLE_EQ(xZoom.object.GetValue(), 8);
    EXPECT_DOUBLE_EQ(yZoom.object.GetValue(), 4);
    EXPECT_NEAR(xOffset.object.GetValue(), (125.0 / 399 * 8 - 0.5) / 7, 1e-12);
    EXPECT_NEAR(xOffset.object.GetValue(), 0.2866, 1e-4);
    EXPECT_NEAR(yOffset.object.GetValue(), 0.6642, 1e-4);
    EXPECT_EQ(xZoom.log.back(), "end");
    EXPECT_NEAR(x.object.GetValue(), 149.0 / 399, 1e-12) << "the pointer is tracked";
}

TEST_F(XYZoomSelector, AReleaseOutsideIsClampedToTheZoomedRange)
{
    Make();
    // The drag covers 300 to 399 and 100 to 199, 100 pixels each way, so the zooms are 400 / 100 =
    // 4 and 200 / 100 = 2.
    Select(C2DPoint(300, 100), C2DPoint(1000, 1000));
    EXPECT_DOUBLE_EQ(xZoom.object.GetValue(), 4.0) << "x clamped to 399: 100 pixels";
    EXPECT_DOUBLE_EQ(yZoom.object.GetValue(), 2.0) << "y clamped to 199: 100 pixels";
}

TEST_F(XYZoomSelector, WithoutZoomParamsTheConfigurationsZoomsHoldAndWithoutXOffsetOnlyZoomsChange)
{
    Make(false);
    Select(C2DPoint(100, 50), C2DPoint(149, 99));
    EXPECT_EQ(xOffset.object.GetValue(), 0) << "zoom 1: no offset";
    EXPECT_EQ(yOffset.object.GetValue(), 0);

    pSelector.reset();
    Make(false);
    // At zoom 2 and offset 0.5 the view shows 0.25 to 0.75 of the range, so pixel 125 stands for
    // 0.25 + 125 / 399 / 2, about 0.407. That is the centre computed below.
    pSelector->GetXControl().SetZoom(2);
    pSelector->GetXControl().SetZoomOffset(0.5);
    Select(C2DPoint(100, 50), C2DPoint(149, 99));
    const double centre = (0.5 + 125.0 / 399) / 2;
    EXPECT_NEAR(xOffset.object.GetValue(), (centre * 2 - 0.5) / 1, 1e-12) << "centred at the configuration's zoom";
    EXPECT_EQ(yOffset.object.GetValue(), 0);

    // Clears the offset written by the part above, so the last check can tell that it was not
    // written again.
    xOffset.object.SetValue(0);
    pSelector.reset();
    Make(true, false);
    Select(C2DPoint(100, 50), C2DPoint(149, 99));
    EXPECT_DOUBLE_EQ(xZoom.object.GetValue(), 8);
    EXPECT_EQ(xOffset.object.GetValue(), 0);
}

// The right button resets when released, the left button with the modifier already when pressed.
TEST_F(XYZoomSelector, ARightClickOrTheResetModifierResetsTheFour)
{
    Make();
    Select(C2DPoint(100, 50), C2DPoint(149, 99));
    pSelector->GetMouseTarget().OnRightButtonDown(ZoomMouse(C2DPoint(5, 5), {}, false));
    EXPECT_DOUBLE_EQ(xZoom.object.GetValue(), 8) << "reset on the release";
    pSelector->GetMouseTarget().OnRightButtonUp(ZoomMouse(C2DPoint(5, 5), {}, false));
    EXPECT_EQ(xZoom.object.GetValue(), 1);
    EXPECT_EQ(yZoom.object.GetValue(), 1);
    EXPECT_EQ(xOffset.object.GetValue(), 0);
    EXPECT_EQ(yOffset.object.GetValue(), 0);

    // Zooms in again so that the second way of resetting has something to undo.
    Select(C2DPoint(100, 50), C2DPoint(149, 99));
    pSelector->GetMouseTarget().OnLeftButtonDown(ZoomMouse(C2DPoint(5, 5), {kZoomAlt}));
    EXPECT_EQ(xZoom.object.GetValue(), 1);
    EXPECT_FALSE(pSelector->GetMouseControl().IsDragging());
}

// With no pixels to select from, no zoom is written, yet each gesture opened by the press still
// needs its end.
TEST_F(XYZoomSelector, AZeroSizeSelectorChangesNothingAndClosesItsGestures)
{
    Make();
    pSelector->SetSize(C2DSize(0, 0));
    Select(C2DPoint(0, 0), C2DPoint(10, 10));
    EXPECT_EQ(xZoom.object.GetValue(), 1);
    EXPECT_EQ(xZoom.Count("end"), 1);
    EXPECT_EQ(yOffset.Count("end"), 1);
}

TEST_F(XYZoomSelector, TheRectanglesRedrawsCoverTheOldAndTheNewRectangle)
{
    Make();
    ColorMapsTest::CRedrawRecorder redraws(pSelector->GetSelectorGraphics());
    pSelector->GetMouseTarget().OnLeftButtonDown(ZoomMouse(C2DPoint(10, 20)));
    // Drops the redraws of the press, so entries 0 and 1 belong to the drag.
    redraws.Take();
    pSelector->GetMouseTarget().OnMouseDrag(ZoomMouse(C2DPoint(5, 30)));
    ASSERT_EQ(redraws.rectangles.size(), 2u);
    EXPECT_EQ(redraws.rectangles[0], C2DRectangle(10, 20, 1, 1));
    // Both corners count and may come in any order: x from 5 to 10 is 6 pixels, y from 20 to 30 is
    // 11. The old rectangle is announced first so that it gets erased.
    EXPECT_EQ(redraws.rectangles[1], C2DRectangle(5, 20, 6, 11));
    redraws.Take();
    pSelector->GetMouseTarget().OnMouseDrag(ZoomMouse(C2DPoint(5, 30)));
    EXPECT_EQ(redraws.Take(), 0) << "the same rectangle";
    pSelector->GetMouseTarget().OnLeftButtonUp(ZoomMouse(C2DPoint(5, 30)));
    ASSERT_EQ(redraws.rectangles.size(), 2u);
    EXPECT_EQ(redraws.rectangles[0], C2DRectangle(5, 20, 6, 11));
    // The release collapses the selection to an empty rectangle at the release point.
    EXPECT_EQ(redraws.rectangles[1], C2DRectangle(5, 30, 0, 0));
}

} // namespace XYZoomSelectorTest
