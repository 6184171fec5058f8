// The linear gauge of the slider and the linear meter: geometry, track clicks and drags,
// redraw rectangles and the images of the widget states.

#include "DataModel/Controls/ControlsTestSupport.h"
#include "DataModel/GUIWidgets/ColorMapsTestSupport.h"
#include "DataModel/GUIWidgets/KnobTestSupport.h"
#include "GUI/DragDropTestSupport.h"
#include "GUI/LightWidgetTestSupport.h"
#include "Graphics/ImageTestSupport.h"
#include "Vantry/DataModel/GUIWidgets/CSkinLinearParamSlider.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <memory>
#include <vector>

namespace LinearSliderTest {

namespace Widgets = Vantry::DataModel::GUIWidgets;
using Vantry::Core::C2DPoint;
using Vantry::Core::C2DRectangle;
using Vantry::Core::C2DSize;
using Vantry::DataModel::Objects::eParamTypeReal;
using SliderMouse = DragDropTest::CTestMouseEvent;

// Track and thumb images of every state.
struct SSliderImages
{
    // One bitmap serves all states, in grey 60 for the track and 200 for the thumb. Tests of the
    // states therefore compare image indexes and not pixels.
    SSliderImages(C2DSize track, C2DSize thumb)
        : trackImage(GraphicsTest::NewGreyBitmap(track.GetWidth(), track.GetHeight(), 60)),
          thumbImage(GraphicsTest::NewGreyBitmap(thumb.GetWidth(), thumb.GetHeight(), 200))
    {
    }
    // A template because the slider and the meter have different graphics classes and state
    // counts: four for the slider, two for the meter.
    template <class TGraphics>
    void Fill(TGraphics& graphics, int states) const
    {
        for (int i = 0; i < states; ++i)
        {
            graphics.GetGauge().GetOffCatalog().SetNormalImage(i, *trackImage, nullptr);
            graphics.GetGauge().GetOnCatalog().SetNormalImage(i, *trackImage, nullptr);
            graphics.GetThumb().GetCatalog().SetNormalImage(i, *thumbImage, nullptr);
        }
        // Comes after the loop, since the sizes are taken from the images just set.
        graphics.SizeToImages();
    }

    std::unique_ptr<Vantry::Graphics::CDIBBitmap> trackImage;
    std::unique_ptr<Vantry::Graphics::CDIBBitmap> thumbImage;
};

// A horizontal slider: gauge 200 x 8, margins 10 and 10, thumb 21 x 15 with automatic centre.
class LinearSlider : public ::testing::Test
{
protected:
    // Direction, margins and images are settled before the extent is computed, because the extent
    // depends on them. It comes out as 200 x 15: the length of the track and the height of the
    // thumb.
    LinearSlider()
    {
        VantryTest::SetUpParam(param, eParamTypeReal, 0, 1, 0.0, 0.0);
        slider.GetControl().ConnectParam(&param);
        Widgets::CSkinParamLinearSliderGraphics& graphics = slider.GetSliderGraphics();
        slider.SetHorizontal(true);
        graphics.SetMarginBefore(10);
        graphics.SetMarginAfter(10);
        images.Fill(graphics, 4);
        slider.SetSize(graphics.ComputeCursorExtent());
    }

    Widgets::CSkinParamLinearSliderGraphics& Graphics() { return slider.GetSliderGraphics(); }
    // Press, DragTo and Release go through the widget's mouse target in its own coordinates. They
    // belong together: a drag continues from the preceding press, and the release ends it.
    void Press(C2DPoint point) { slider.GetMouseTarget().OnLeftButtonDown(SliderMouse(point)); }
    void DragTo(C2DPoint point) { slider.GetMouseTarget().OnMouseDrag(SliderMouse(point)); }
    void Release(C2DPoint point) { slider.GetMouseTarget().OnLeftButtonUp(SliderMouse(point)); }

    Vantry::DataModel::Objects::CCaptureParam param;
    Widgets::CSkinLinearParamSlider slider;
    SSliderImages images{C2DSize(200, 8), C2DSize(21, 15)};
};

TEST_F(LinearSlider, TheThumbRidesOnTheTrackBetweenTheMargins)
{
    EXPECT_EQ(slider.GetSize(), C2DSize(200, 15));
    EXPECT_EQ(Graphics().GetGauge().GetSize(), C2DSize(200, 8));
    // The track is 8 high in a 15-pixel widget. Starting at row 4, it leaves 4 rows above and 3
    // below.
    EXPECT_EQ(Graphics().GetGaugeOrigin(), C2DPoint(0, 4));
    for (double v : {0.0, 0.25, 0.5, 0.77, 1.0})
    {
        param.SetValue(v);
        // The margins leave 200 - 20 = 180 columns, and from the first to the last are 179 steps.
        // The thumb's centre column 10 cancels the margin of 10, so its left edge is 179 * v
        // rounded: 44.75 gives 45 at v = 0.25.
        EXPECT_EQ(Graphics().GetThumbPosition(), C2DPoint(static_cast<int>(179 * v + 0.5), 0)) << v;
    }
    // The thumb is 21 wide, so its last column is its left edge plus 20: 179 + 20 = 199.
    EXPECT_EQ(Graphics().GetThumbPosition().GetX() + 20, 199) << "ends on the gauge's last column";
    // Drags divide by the 180 columns of the track, not by the 179 steps used to place the thumb,
    // so thumb and pointer may differ by a pixel.
    EXPECT_DOUBLE_EQ(slider.GetSliderMouseTarget().GetPixelRange(), 180) << "the pixel range is the track length";
}

TEST_F(LinearSlider, ATrackClickJumpsAndDragsFromThereAThumbClickDoesNot)
{
    // At value 0 the thumb covers columns 0 to 20, so column 100 is bare track. It lies 90 columns
    // past the margin, and 90 / 180 = 0.5.
    Press(C2DPoint(0 + 10 + 90, 7));
    EXPECT_DOUBLE_EQ(param.GetValue(), 0.5);
    // Continues from the value the press jumped to: 18 pixels further right add 18 / 180 = 0.1.
    DragTo(C2DPoint(118, 7));
    EXPECT_NEAR(param.GetValue(), 0.6, 1e-9);
    Release(C2DPoint(118, 7));

    param.SetValue(0.5);
    const int thumbX = Graphics().GetThumbPosition().GetX();
    // At 0.5 the thumb starts at column 90. Row 2 is above the track, which starts at row 4, so
    // the press can only meet the thumb; being off its centre, it would shift the value if it were
    // taken for a track click.
    Press(C2DPoint(thumbX + 5, 2));
    EXPECT_DOUBLE_EQ(param.GetValue(), 0.5) << "a click on the thumb";
    // 36 / 180 = 0.2 is added to 0.5. The thumb then goes from 90 to 125, 35 columns, hence the
    // tolerance of 1.
    DragTo(C2DPoint(thumbX + 5 + 36, 2));
    EXPECT_NEAR(param.GetValue(), 0.7, 1e-9);
    EXPECT_NEAR(Graphics().GetThumbPosition().GetX() - thumbX, 36, 1) << "the thumb stays under the pointer";
    Release(C2DPoint(thumbX + 41, 2));

    // The track becomes 300 - 20 = 280 long. Mouse and keyboard hold their own copies of the
    // range, so both are checked.
    slider.SetSize(C2DSize(300, 15));
    EXPECT_DOUBLE_EQ(slider.GetSliderMouseTarget().GetPixelRange(), 280) << "follows every resize of the gauge";
    EXPECT_DOUBLE_EQ(slider.GetKeyboardControl().GetPixelRange(), 280);
}

TEST_F(LinearSlider, AGaugeShorterThanItsMarginsJumpsToZeroAndFreezesTheDrag)
{
    param.SetValue(0.4);
    Graphics().SetMarginBefore(30);
    Graphics().SetMarginAfter(30);
    slider.SetSize(C2DSize(50, 15));
    ASSERT_EQ(Graphics().GetGauge().GetSize().GetWidth(), 50);
    // The margins need 60 of only 50 pixels, and the range is kept as -10 instead of being raised
    // to 0. Code that divides by it has to allow for that.
    EXPECT_DOUBLE_EQ(slider.GetSliderMouseTarget().GetPixelRange(), -10);
    // The value starts at 0.4, so reading 0 afterwards shows that the press did set it.
    Press(C2DPoint(45, 7));
    EXPECT_DOUBLE_EQ(param.GetValue(), 0.0) << "jumps to 0";
    // One drag to either side of small and large distance: a division by -10 would turn the
    // leftward moves into an increase.
    DragTo(C2DPoint(40, 7));
    DragTo(C2DPoint(-40, 7));
    Release(C2DPoint(-40, 7));
    EXPECT_DOUBLE_EQ(param.GetValue(), 0.0) << "a negative pixel range drags nowhere";
    // The wheel relies on the same range and must stay put too.
    slider.GetMouseTarget().OnMouseWheel(KnobTest::CKnobWheelEvent(2));
    EXPECT_DOUBLE_EQ(param.GetValue(), 0.0);
}

TEST_F(LinearSlider, AValueChangeRedrawsTheThumbsAndOnlyTheChangedStrip)
{
    ColorMapsTest::CRedrawRecorder redraws(Graphics());
    param.SetValue(0.5);
    // The order is fixed: the thumb's old box, its new box, then the strip of the track. The strip
    // ends at the new value's column, 10 + 0.5 * 180 = 100.
    EXPECT_EQ(redraws.rectangles, (std::vector<C2DRectangle>{C2DRectangle(0, 0, 21, 15), C2DRectangle(90, 0, 21, 15),
                                                             C2DRectangle(0, 4, 100, 8)}));
    redraws.rectangles.clear();
    param.SetValue(0.6);
    // Now the strip begins where the old value ended, at 100, and runs to 10 + 0.6 * 180 = 118, so
    // it is 18 wide. The thumb's left edge is 179 * 0.6 rounded, 107.
    EXPECT_EQ(redraws.rectangles, (std::vector<C2DRectangle>{C2DRectangle(90, 0, 21, 15),
                                                             C2DRectangle(107, 0, 21, 15),
                                                             C2DRectangle(100, 4, 18, 8)}));
    redraws.rectangles.clear();
    slider.GetControl().SetReverse(true);
    // Searches for the rectangle instead of comparing the whole list, because the number and order
    // of the other redraws do not matter here.
    EXPECT_NE(std::find(redraws.rectangles.begin(), redraws.rectangles.end(), C2DRectangle(0, 4, 200, 8)),
              redraws.rectangles.end())
        << "reversing redraws the whole gauge";
    redraws.rectangles.clear();
    slider.SetEnabled(false);
    // A change of state swaps both images, so the entire track is repainted and not a strip of it.
    EXPECT_EQ(redraws.rectangles.size(), 2u);
    EXPECT_EQ(redraws.rectangles.back(), C2DRectangle(0, 4, 200, 8));
}

// The states are added one on top of another without being taken back. The slider is still focused
// when it is hovered, and both when it is disabled, so the test also fixes the precedence:
// disabled, then hovered, then focused, then normal.
TEST(LinearSliderStates, DisabledFocusedAndHoveredSlidersShowTheirImages)
{
    LightWidgets::CHostWidget host;
    LightWidgets::CCountingManager manager;
    Widgets::CSkinLinearParamSlider slider;
    // The slider gets a host and a manager before it is given the focus below.
    slider.SetHost(&host, &manager);
    const Vantry::GUI::Private::CDummyEvent placeholder;
    EXPECT_EQ(slider.GetSliderGraphics().GetThumb().GetImageIndex(), 1) << "normal";
    slider.SetFocusable(true);
    slider.SetFocus(true);
    // The focus event is delivered by hand, since there is no window here to send it.
    slider.GetKeyboardTarget().OnFocusIn(placeholder);
    EXPECT_EQ(slider.GetSliderGraphics().GetThumb().GetImageIndex(), 2) << "focused";
    slider.GetMouseTarget().OnMouseEnter(SliderMouse(C2DPoint(1, 1)));
    EXPECT_EQ(slider.GetSliderGraphics().GetThumb().GetImageIndex(), 3) << "hovered";
    slider.SetEnabled(false);
    EXPECT_EQ(slider.GetSliderGraphics().GetThumb().GetImageIndex(), 0) << "disabled";
    // Detaches the slider while host and manager are both still alive.
    slider.SetHost(nullptr, nullptr);
}

TEST(LinearSliderGeometry, VerticalGaugesLeaveRoomForTheThumb)
{
    // A vertical meter: v = 1 at the top, ma from the top.
    Vantry::DataModel::Objects::CCaptureParam param;
    VantryTest::SetUpParam(param, eParamTypeReal, 0, 1, 1.0);
    Widgets::CGUIImageParamLinearMeter meter(&param);
    EXPECT_FALSE(meter.IsMouseSensitive());
    Widgets::CGUIImageParamLinearMeterGraphics& graphics = meter.GetMeterGraphics();
    graphics.SetMarginBefore(4);
    graphics.SetMarginAfter(6);
    const SSliderImages meterImages(C2DSize(8, 100), C2DSize(12, 9));
    meterImages.Fill(graphics, 2);
    meter.SetSize(graphics.ComputeCursorExtent());
    // In a vertical gauge the margin after, 6, is the one at the top. The thumb is 9 high with its
    // centre at row 4, so its top edge is 4 above the first track row.
    const int top = graphics.GetGaugeOrigin().GetY() + 6 - 4;
    EXPECT_EQ(graphics.GetThumbPosition().GetY(), top);
    param.SetValue(0.0);
    // The track has 100 - 4 - 6 = 90 rows, so its last row is 89 below the first.
    EXPECT_EQ(graphics.GetThumbPosition().GetY(), graphics.GetGaugeOrigin().GetY() + 6 + 89 - 4)
        << "v = 0 at the bottom";
    meter.SetEnabled(false);
    // With two states the meter uses image 0 when disabled and 1 when enabled.
    EXPECT_EQ(graphics.GetThumb().GetImageIndex(), 0);
    meter.SetEnabled(true);
    EXPECT_EQ(graphics.GetThumb().GetImageIndex(), 1);

    // The vertical slider with margins 0 and 20 and a 30-pixel thumb centred at 14.
    Widgets::CSkinLinearParamSlider slider;
    Widgets::CSkinParamLinearSliderGraphics& sliderGraphics = slider.GetSliderGraphics();
    sliderGraphics.SetMarginBefore(0);
    sliderGraphics.SetMarginAfter(20);
    sliderGraphics.SetThumbCenter(C2DPoint(-1, 14));
    const SSliderImages sliderImages(C2DSize(8, 120), C2DSize(12, 30));
    sliderImages.Fill(sliderGraphics, 4);
    // At the top the thumb's centre reaches row 20, and 14 rows above it still fit within the
    // margin. The gauge needs no offset.
    EXPECT_EQ(sliderGraphics.GetGaugeOrigin().GetY(), 0);
    const C2DSize extent = sliderGraphics.ComputeCursorExtent();
    // At the bottom there is no margin. The centre reaches row 119, and the 30 - 14 - 1 = 15 rows
    // of the thumb below it stick out past the gauge.
    EXPECT_EQ(extent.GetHeight(), 120 + 15);
    // A detour through a much larger size, so the 120 checked below has to be derived from the
    // extent and cannot be left over from before.
    slider.SetSize(C2DSize(20, 500));
    slider.SetSize(extent);
    EXPECT_EQ(sliderGraphics.GetGauge().GetSize().GetHeight(), 120) << "the natural height gives the length back";
}

} // namespace LinearSliderTest
