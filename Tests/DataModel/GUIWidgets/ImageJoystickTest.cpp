// The joystick: the thumb's position and box, its hit test, drawing, redraws, and the pad
// behaviours with the thumb's travel as pixel ranges.

#include "DataModel/Controls/ControlsTestSupport.h"
#include "DataModel/GUIWidgets/ColorMapsTestSupport.h"
#include "DataModel/GUIWidgets/SysWidgetsTestSupport.h"
#include "GUI/DragDropTestSupport.h"
#include "Graphics/ImageTestSupport.h"
#include "Vantry/DataModel/GUIWidgets/CGUIImageParamJoystick.h"

#include <gtest/gtest.h>

#include <memory>
#include <vector>

namespace ImageJoystickTest {

namespace Widgets = Vantry::DataModel::GUIWidgets;
using Vantry::Core::C2DPoint;
using Vantry::Core::C2DRectangle;
using Vantry::Core::C2DSize;
using Vantry::DataModel::Objects::eParamTypeReal;
using JoystickMouse = DragDropTest::CTestMouseEvent;

// A 100 x 60 joystick with a grey 20 x 20 thumb image in every state, x and y at 0.5.
class ImageJoystick : public ::testing::Test
{
protected:
    // Connects both params before the size is set. The same bitmap serves states 0 to 4, so the
    // thumb measures 20 x 20 whichever state is shown.
    ImageJoystick()
    {
        VantryTest::SetUpParam(x.object, eParamTypeReal, 0, 1, 0.5, 0.0);
        VantryTest::SetUpParam(y.object, eParamTypeReal, 0, 1, 0.5, 0.0);
        joystick.GetXControl().ConnectParam(&x.object);
        joystick.GetYControl().ConnectParam(&y.object);
        for (int state = 0; state < 5; ++state)
            Graphics().SetThumbImage(state, *thumb, nullptr);
        joystick.SetSize(C2DSize(100, 60));
    }
    Widgets::CImageJoystickGraphics& Graphics() { return joystick.GetJoystickGraphics(); }
    void Set(double xValue, double yValue)
    {
        x.object.SetValue(xValue);
        y.object.SetValue(yValue);
    }
    // Adds half of the 20 x 20 thumb to its top-left corner, so it gives the centre only while the
    // thumb box has that size; a test that calls SetThumbSize cannot use it.
    C2DPoint Centre()
    {
        const C2DPoint p = Graphics().GetThumbPosition();
        return C2DPoint(p.GetX() + 10, p.GetY() + 10);
    }

    std::unique_ptr<Vantry::Graphics::CDIBBitmap> thumb = GraphicsTest::NewGreyBitmap(20, 20, 200);
    // The params are declared before the joystick that is connected to them, so they are destroyed
    // after it.
    SysWidgetsTest::CRecordingParam x;
    SysWidgetsTest::CRecordingParam y;
    Widgets::CGUIImageParamJoystick joystick;
};

TEST_F(ImageJoystick, TheThumbCentreRunsOverTheRectangleInsetByTheMargins)
{
    // No margin is set yet: the centre is at (50, 30), half of 100 x 60, and the corner lies 10
    // pixels up and left of it.
    EXPECT_EQ(Graphics().GetThumbPosition(), C2DPoint(40, 20));
    Graphics().SetHorizontalMargin(10);
    Graphics().SetVerticalMargin(5);
    Set(0, 0);
    // The value of y grows upwards while pixels grow downwards, so y = 0 puts the centre at 60 - 5
    // = 55 and y = 1 at row 5. Horizontally the centre runs from 10 to 100 - 10 = 90.
    EXPECT_EQ(Centre(), C2DPoint(10, 55)) << "bottom-left";
    Set(1, 1);
    EXPECT_EQ(Centre(), C2DPoint(90, 5)) << "top-right";
}

TEST_F(ImageJoystick, OnlyTheThumbAnswersTheHitTest)
{
    // The thumb covers columns 40 to 59 and rows 20 to 39. The first two points are its opposite
    // corners, the next two lie one column outside on either side.
    EXPECT_TRUE(Graphics().HitTest(C2DPoint(40, 20)));
    EXPECT_TRUE(Graphics().HitTest(C2DPoint(59, 39)));
    EXPECT_FALSE(Graphics().HitTest(C2DPoint(60, 30)));
    EXPECT_FALSE(Graphics().HitTest(C2DPoint(39, 30)));
    // The smaller box stays centred on (50, 30), so it covers 45 to 54 and 25 to 34. The point
    // (55, 35) is the first one past its corner.
    Graphics().SetThumbSize(C2DSize(10, 10));
    EXPECT_TRUE(Graphics().HitTest(C2DPoint(45, 25)));
    EXPECT_FALSE(Graphics().HitTest(C2DPoint(55, 35))) << "the box, not the image";
}

TEST_F(ImageJoystick, ADragKeepsTheThumbUnderThePointer)
{
    // The press is on the thumb's centre, so it moves nothing. The drag goes 10 of 100 pixels
    // right and 6 of 60 up, which adds 0.1 to each value of 0.5.
    joystick.GetMouseTarget().OnLeftButtonDown(JoystickMouse(C2DPoint(50, 30)));
    joystick.GetMouseTarget().OnMouseDrag(JoystickMouse(C2DPoint(60, 24)));
    joystick.GetMouseTarget().OnLeftButtonUp(JoystickMouse(C2DPoint(60, 24)));
    EXPECT_NEAR(x.object.GetValue(), 0.6, 1e-9);
    EXPECT_NEAR(y.object.GetValue(), 0.6, 1e-9);
    EXPECT_EQ(x.Count("begin"), 1);
    EXPECT_EQ(x.Count("end"), 1);
}

TEST_F(ImageJoystick, MarginsReDeriveThePixelRangesAndRedrawEverything)
{
    ColorMapsTest::CRedrawRecorder redraws(Graphics());
    Graphics().SetHorizontalMargin(10);
    // The range is the width less both margins, 100 - 2 * 10 = 80. Mouse and keyboard hold
    // separate ranges, and both must follow the margin.
    EXPECT_DOUBLE_EQ(joystick.GetMouseControl().GetXPixelRange(), 80);
    EXPECT_DOUBLE_EQ(joystick.GetKeyboardControl().GetXPixelRange(), 80);
    ASSERT_FALSE(redraws.rectangles.empty());
    EXPECT_EQ(redraws.rectangles.back(), C2DRectangle(0, 0, 100, 60));
    // Empties the recorder, so that the count returned by the next Take belongs to the equal
    // margin alone.
    redraws.Take();
    Graphics().SetHorizontalMargin(10);
    EXPECT_EQ(redraws.Take(), 0) << "an equal margin changes nothing";
    Graphics().SetVerticalMargin(15);
    EXPECT_DOUBLE_EQ(joystick.GetMouseControl().GetYPixelRange(), 30);

    redraws.Take();
    // Read before the value changes, because the first rectangle expected below is the place the
    // thumb leaves.
    const C2DPoint before = Graphics().GetThumbPosition();
    x.object.SetValue(1);
    // A value change repaints just the old and the new thumb box, in that order. With margins of
    // 10 and 15 the thumb goes from (40, 20) to (80, 20), since its centre moves from column 50 to
    // 90.
    ASSERT_EQ(redraws.rectangles.size(), 2u);
    EXPECT_EQ(redraws.rectangles[0], C2DRectangle(before, C2DSize(20, 20)));
    EXPECT_EQ(redraws.rectangles[1], C2DRectangle(Graphics().GetThumbPosition(), C2DSize(20, 20)));
}

TEST_F(ImageJoystick, TheImageKeepsItsSizeAtTheBottomRightOfALargerBox)
{
    // Centred on (50, 30), a 40 x 30 box starts at (50 - 20, 30 - 15) = (30, 15).
    Graphics().SetThumbSize(C2DSize(40, 30));
    const C2DPoint box = Graphics().GetThumbPosition();
    EXPECT_EQ(box, C2DPoint(30, 15));
    ColorMapsTest::SCanvas canvas(100, 60);
    Graphics().Draw(*canvas.surface);
    // The 20 x 20 image sits 40 - 20 = 20 columns and 30 - 20 = 10 rows into the box. The four
    // pixels probe its edges: just before its first corner, on that corner, on its last pixel, and
    // one column past it.
    EXPECT_EQ(ColorMapsTest::AlphaOf(canvas.Pixel(box.GetX() + 19, box.GetY() + 9)), 0);
    EXPECT_EQ(ColorMapsTest::AlphaOf(canvas.Pixel(box.GetX() + 20, box.GetY() + 10)), 255);
    EXPECT_EQ(ColorMapsTest::AlphaOf(canvas.Pixel(box.GetX() + 39, box.GetY() + 29)), 255);
    EXPECT_EQ(ColorMapsTest::AlphaOf(canvas.Pixel(box.GetX() + 40, box.GetY() + 29)), 0);
}

} // namespace ImageJoystickTest
