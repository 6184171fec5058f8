// Film-strip knobs and meters and their mouse and keyboard behaviours: drags, the wheel, keys,
// reset, frames and strips; events reach the widgets through their input entries.

#include "DataModel/Controls/ControlsTestSupport.h"
#include "DataModel/GUIWidgets/ColorMapsTestSupport.h"
#include "DataModel/GUIWidgets/KnobTestSupport.h"
#include "DataModel/GUIWidgets/SysWidgetsTestSupport.h"
#include "GUI/DragDropTestSupport.h"
#include "Graphics/ImageTestSupport.h"
#include "Support/AllocationCounterState.h"
#include "Vantry/DataModel/GUIWidgets/CGUIImageParamKnob.h"
#include "Vantry/DataModel/GUIWidgets/CGUIImageParamMeter.h"

#include <gtest/gtest.h>

#include <memory>
#include <set>
#include <string>
#include <vector>

namespace ParamKnobTest {

namespace Widgets = Vantry::DataModel::GUIWidgets;
using Vantry::Core::C2DPoint;
using Vantry::Core::C2DSize;
using Vantry::DataModel::Objects::eParamTypeInteger;
using Vantry::DataModel::Objects::eParamTypeReal;
namespace Keys = Vantry::GUI::Keys;
using KnobTest::CKnobKeyEvent;
using KnobTest::CKnobWheelEvent;
using KnobTest::KnobChar;

// These numbers go both into an event's modifier set and into SetResetModifierKey, so they must
// match the numbering the widgets use. Alt is 0, a real modifier, so "no modifier" is an empty set
// and never a 0.
constexpr int kKnobAlt = 0;
constexpr int kKnobShift = 1;
constexpr int kKnobCtrl = 3;

using KnobMouse = DragDropTest::CTestMouseEvent;

// A film strip of frames stacked top to bottom, each of its own grey level.
inline std::unique_ptr<Vantry::Graphics::CDIBBitmap> KnobStrip(int frameWidth, int frameHeight, int frames)
{
    return GraphicsTest::NewGreyBitmap(frameWidth, frameHeight * (frames < 1 ? 1 : frames), 128);
}

// A recording param 0..1 (default 0.5) connected to a knob; the invisible knob keeps the
// param's unlimited positions.
template <class TKnob>
class TKnobFixture : public ::testing::Test
{
protected:
    // Starts each test at 0.2, away from both ends and from the default 0.5, so that a step down,
    // a step up and a reset all give different values. The log is cleared last, so a test sees
    // only the entries its own actions cause.
    TKnobFixture()
    {
        // The numbers are minimum, maximum, start value and default: resets go to 0.5, everything
        // else moves from 0.2.
        VantryTest::SetUpParam(param.object, eParamTypeReal, 0, 1, 0.2, 0.5);
        knob.GetControl().ConnectParam(&param.object);
        knob.SetSize(C2DSize(40, 40));
        param.log.clear();
    }

    double Value() const { return param.object.GetValue(); }
    Vantry::GUI::IMouseTarget& Mouse() { return knob.GetMouseTarget(); }
    Vantry::GUI::IKeyboardTarget& Keyboard() { return knob.GetKeyboardTarget(); }
    // Sends one drag event for each point, all with the same modifiers, so pressing or releasing
    // Shift in mid-drag takes a second call. The button is not touched here: the caller must send
    // the press first and the release afterwards.
    void Drag(std::vector<C2DPoint> points, std::set<int> modifiers = {})
    {
        for (const C2DPoint& point : points)
            Mouse().OnMouseDrag(KnobMouse(point, modifiers));
    }
    // A full key stroke. The key-up matters because a step key keeps its gesture open until then;
    // a test of held keys has to call the keyboard target itself.
    void Key(const CKnobKeyEvent& event)
    {
        Keyboard().OnKeyDown(event);
        Keyboard().OnKeyUp(event);
    }

    // Declared before the knob so that it is destroyed after it: the knob stays connected to this
    // param until its own destructor runs.
    SysWidgetsTest::CRecordingParam param;
    TKnob knob;
};

using UnlimitedKnob = TKnobFixture<Widgets::CGUIInvisibleParamKnob>;
using ImageKnob = TKnobFixture<Widgets::CGUIImageParamKnob>;

// The pixel range is 60, and the value is the one at the press plus the distance from the press
// point divided by 60. Only the result is limited to 0..1. The overshoot is remembered, so on the
// way back the pointer must first return to where the limit was reached.
TEST_F(UnlimitedKnob, AVerticalDragMovesOnePixelRangeForTheWholeRangeWithoutClampingTheStart)
{
    Mouse().OnLeftButtonDown(KnobMouse(C2DPoint(10, 100)));
    // 48 pixels up: 0.2 + 48 / 60 = 1.0, exactly the top.
    Drag({C2DPoint(10, 52)});
    EXPECT_DOUBLE_EQ(Value(), 1.0);
    // 78 pixels up would be 1.5, which is held at 1.0. If the drag were re-anchored at the limit,
    // the 30 pixels back in the next step would already lower the value to 0.5.
    Drag({C2DPoint(10, 22)});
    EXPECT_DOUBLE_EQ(Value(), 1.0);
    Drag({C2DPoint(10, 52)});
    EXPECT_DOUBLE_EQ(Value(), 1.0);
    Drag({C2DPoint(10, 53)});
    EXPECT_NEAR(Value(), 0.2 + 47.0 / 60, 1e-9) << "falls once the pointer is less than 48 pixels above the start";
    Mouse().OnLeftButtonUp(KnobMouse(C2DPoint(10, 53)));
    // However many drag events arrive, the param sees one begin at the press and one end at the
    // release, with every change between them.
    EXPECT_EQ(param.Count("begin"), 1);
    EXPECT_EQ(param.Count("end"), 1);
    EXPECT_EQ(param.log.front(), "begin");
    EXPECT_EQ(param.log.back(), "end");
}

// With Shift the range grows from 60 to 600 pixels. Because the value depends on the distance from
// an anchor, changing the scale in mid-drag must also move the anchor to the current point and
// value; otherwise the distance already covered would be counted again at the new scale.
TEST_F(UnlimitedKnob, FineModeNeedsTenTimesTheDragAndShiftNeverMakesTheValueJump)
{
    param.object.SetValue(0);
    // Shift is already down at the press, so the whole drag is fine: 300 of 600 pixels give 0.5.
    Mouse().OnLeftButtonDown(KnobMouse(C2DPoint(0, 700), {kKnobShift}));
    Drag({C2DPoint(0, 400)}, {kKnobShift});
    EXPECT_NEAR(Value(), 0.5, 1e-9);
    Drag({C2DPoint(0, 100)}, {kKnobShift});
    EXPECT_NEAR(Value(), 1.0, 1e-9) << "600 pixels for the whole range";
    Mouse().OnLeftButtonUp(KnobMouse(C2DPoint(0, 100)));

    param.object.SetValue(0);
    Mouse().OnLeftButtonDown(KnobMouse(C2DPoint(0, 100)));
    Drag({C2DPoint(0, 70)});
    EXPECT_NEAR(Value(), 0.5, 1e-9);
    // The pointer stays put and only Shift changes. With the old anchor, 30 pixels at the fine
    // scale would drop the value from 0.5 to 0.05.
    Drag({C2DPoint(0, 70)}, {kKnobShift});
    EXPECT_NEAR(Value(), 0.5, 1e-9) << "pressing Shift re-anchors the drag";
    // 30 more fine pixels add 30 / 600 = 0.05 to the new anchor value 0.5.
    Drag({C2DPoint(0, 40)}, {kKnobShift});
    EXPECT_NEAR(Value(), 0.55, 1e-9);
    // The same check for letting go of Shift: without a new anchor, the last 30 pixels would count
    // as 30 / 60 and throw the value to 1.0. The 6 pixels that follow add 0.1 to 0.55.
    Drag({C2DPoint(0, 40)});
    Drag({C2DPoint(0, 34)});
    EXPECT_NEAR(Value(), 0.65, 1e-9) << "releasing Shift re-anchors it again";
    Mouse().OnLeftButtonUp(KnobMouse(C2DPoint(0, 34)));
}

TEST_F(UnlimitedKnob, AHorizontalKnobFollowsTheXAxis)
{
    knob.SetHorizontal(true);
    Mouse().OnLeftButtonDown(KnobMouse(C2DPoint(10, 10)));
    // 30 pixels to the right give 0.2 + 30 / 60 = 0.7. The 310 pixels upwards would have reached
    // 1.0 if y still counted.
    Drag({C2DPoint(40, -300)});
    EXPECT_NEAR(Value(), 0.7, 1e-9);
    Mouse().OnLeftButtonUp(KnobMouse(C2DPoint(40, -300)));
}

// Wheel and key steps of an unlimited knob are one pixel's worth, 1 / range, so the range is a
// divisor for them as well as for drags. Zero must not cause a division and a negative range must
// not turn the direction round: both leave the value exactly as it was.
TEST_F(UnlimitedKnob, ANegativeOrZeroPixelRangeFreezesDragsWheelAndKeySteps)
{
    for (int range : {0, -60})
    {
        knob.SetPixelRange(range);
        param.object.SetValue(0.2);
        Mouse().OnLeftButtonDown(KnobMouse(C2DPoint(10, 100)));
        // Goes above and then below the press point, so that movement in either direction would
        // show.
        Drag({C2DPoint(10, 70), C2DPoint(10, 130)});
        Mouse().OnLeftButtonUp(KnobMouse(C2DPoint(10, 130)));
        Mouse().OnMouseWheel(CKnobWheelEvent(3));
        Key(CKnobKeyEvent(Keys::kArrowUp));
        EXPECT_DOUBLE_EQ(Value(), 0.2) << "pixel range " << range;
    }
}

TEST_F(ImageKnob, TheDragIsOneGestureAndShowsThePushedStrip)
{
    // A count of -1 leaves the positions unlimited: the drag ends at 0.2 + 20 / 60 = 0.533333,
    // where three frames would have rounded it to 0.5.
    knob.GetKnobGraphics().SetImagesCount(-1);
    Mouse().OnLeftButtonDown(KnobMouse(C2DPoint(10, 100)));
    // The pushed strip must show on the press itself, before any drag event, and be gone after the
    // release.
    EXPECT_EQ(knob.GetKnobGraphics().GetDrawer().GetImageIndex(), Widgets::PushableWidget::kPushed);
    EXPECT_TRUE(knob.GetMouseControl().IsDragging());
    Drag({C2DPoint(10, 90), C2DPoint(10, 80)});
    Mouse().OnLeftButtonUp(KnobMouse(C2DPoint(10, 80)));
    EXPECT_NE(knob.GetKnobGraphics().GetDrawer().GetImageIndex(), Widgets::PushableWidget::kPushed);
    EXPECT_EQ(param.Count("begin"), 1);
    EXPECT_EQ(param.Count("end"), 1);
    EXPECT_EQ(param.Count("set 0.533333"), 1);
}

// The image count also sets the number of positions: three frames allow 0, 0.5 and 1. A position
// is rounded to the nearest, so 0.2 * 2 = 0.4 goes to frame 0 and 0.3 * 2 = 0.6 to frame 1, and
// the param receives the rounded value.
TEST_F(ImageKnob, FramesFollowTheQuantisedPosition)
{
    knob.GetKnobGraphics().SetImagesCount(3);
    const struct
    {
        double value;
        double position;
        int frame;
    } cases[] = {{0.0, 0.0, 0}, {0.2, 0.0, 0}, {0.3, 0.5, 1}, {0.5, 0.5, 1}, {0.8, 1.0, 2}, {1.0, 1.0, 2}};
    for (const auto& c : cases)
    {
        // The position is set inside a capture, as a gesture would do it.
        knob.GetControl().BeginCapture();
        knob.GetControl().SetPosition(c.value);
        knob.GetControl().EndCapture();
        EXPECT_DOUBLE_EQ(Value(), c.position) << c.value;
        EXPECT_EQ(knob.GetKnobGraphics().GetDrawer().GetFrameIndex(), c.frame) << c.value;
    }
}

// The frame is the value times (count - 1), rounded: with two frames 0.49 gives 0 and 0.5 gives 1.
// The frame height is the strip height divided by the count, 20 / 2 = 10. Counts of 0 and -3
// behave like 1, so the height is never divided by zero or by a negative number.
TEST_F(ImageKnob, FrameCountsChooseFramesAndCountsBelowOneSizeAsOneFrame)
{
    const struct
    {
        int count;
        double value;
        int frame;
        int height;
    } cases[] = {{2, 0.49, 0, 10}, {2, 0.5, 1, 10}, {1, 1.0, 0, 20}, {0, 1.0, 0, 20}, {-3, 1.0, 0, 20}};
    const auto strip = GraphicsTest::NewGreyBitmap(8, 20, 100);
    for (const auto& c : cases)
    {
        Widgets::CParamKnobGraphics& graphics = knob.GetKnobGraphics();
        graphics.SetImagesCount(c.count);
        graphics.SetStateImage(Widgets::PushableWidget::kNormal, *strip, nullptr);
        // Comes after the count and the strip because the size is worked out from both.
        graphics.SizeToImages();
        // Set on the param directly, not through the control, so the graphics must pick up a
        // change that did not come from the knob.
        param.object.SetValue(c.value);
        EXPECT_EQ(graphics.GetDrawer().GetFrameIndex(), c.frame) << c.count << " at " << c.value;
        EXPECT_EQ(graphics.GetSize(), C2DSize(8, c.height)) << c.count;
        ColorMapsTest::SCairoImage image(8, 20);
        GraphicsTest::RecordingDrawSurface surface(*image.surface);
        graphics.Draw(surface);
        // One frame is drawn as one piece, whatever the count.
        EXPECT_EQ(GraphicsTest::DrawnPieces(surface).size(), 1u) << c.count;
    }
}

// Strip and frame are two separate indices: the state picks the strip, the value picks the frame.
// Disabling the knob at the last of three frames must change only the first of them.
TEST_F(ImageKnob, AStateChangeSelectsTheStripWithoutChangingTheFrame)
{
    knob.GetKnobGraphics().SetImagesCount(3);
    param.object.SetValue(1.0);
    ASSERT_EQ(knob.GetKnobGraphics().GetDrawer().GetFrameIndex(), 2);
    knob.SetEnabled(false);
    EXPECT_EQ(knob.GetKnobGraphics().GetDrawer().GetImageIndex(), Widgets::PushableWidget::kDisabled);
    EXPECT_EQ(knob.GetKnobGraphics().GetDrawer().GetFrameIndex(), 2);
}

// With a fixed number of positions a notch is one position, 1 / 10 for 11 of them; an unlimited
// knob moves 1 / 60, or 1 / 600 with Shift. The delta multiplies the step and the reverse flag
// flips its sign: three notches reversed give 0.2 - 3 / 60 = 0.15. A delta of zero changes nothing
// but still begins and ends a gesture.
TEST_F(UnlimitedKnob, EachWheelNotchIsOneGesture)
{
    const struct
    {
        const char* name;
        int steps;
        bool reverse;
        std::set<int> modifiers;
        int delta;
        double expected;
    } cases[] = {
        {"11 positions, one notch", 11, false, {}, 1, 0.3},
        {"11 positions, two notches down", 11, false, {}, -2, 0.0},
        {"11 positions, reversed wheel", 11, true, {}, 1, 0.1},
        {"unlimited", -1, false, {}, 1, 0.2 + 1.0 / 60},
        {"unlimited with Shift", -1, false, {kKnobShift}, 1, 0.2 + 1.0 / 600},
        {"unlimited, reversed wheel", -1, true, {}, 3, 0.2 - 3.0 / 60},
        {"zero delta", -1, false, {}, 0, 0.2},
    };
    for (const auto& c : cases)
    {
        knob.GetControl().SetStepsCount(c.steps);
        knob.GetMouseControl().SetReverseMouseWheel(c.reverse);
        param.object.SetValue(0.2);
        // Cleared after the start value is set, so that the first entry comes from the wheel.
        param.log.clear();
        Mouse().OnMouseWheel(CKnobWheelEvent(c.delta, c.modifiers));
        EXPECT_NEAR(Value(), c.expected, 1e-9) << c.name;
        EXPECT_EQ(param.log.front(), "begin") << c.name;
        EXPECT_EQ(param.log.back(), "end") << c.name;
        // Fine mode from a Shift notch must not outlast the event, or the next drag or notch would
        // be fine too.
        EXPECT_FALSE(knob.GetControl().IsFineMode()) << c.name;
    }
}

TEST_F(UnlimitedKnob, ResetClicksAndRightPressesResetWithoutADrag)
{
    const struct
    {
        const char* name;
        int resetKey;
        std::set<int> modifiers;
    } cases[] = {{"Option-click", kKnobAlt, {kKnobAlt}}, {"Control-click", kKnobCtrl, {kKnobCtrl}}};
    for (const auto& c : cases)
    {
        knob.GetMouseControl().SetResetModifierKey(c.resetKey);
        param.object.SetValue(0.2);
        param.log.clear();
        // The log is compared before the button is released: a reset click completes its whole
        // gesture within the press and leaves no drag behind for the release to end.
        Mouse().OnLeftButtonDown(KnobMouse(C2DPoint(10, 10), c.modifiers));
        EXPECT_DOUBLE_EQ(Value(), 0.5) << c.name;
        EXPECT_FALSE(knob.GetMouseControl().IsDragging()) << c.name;
        EXPECT_EQ(param.log, (std::vector<std::string>{"begin", "set 0.5", "end"})) << c.name;
        Mouse().OnLeftButtonUp(KnobMouse(C2DPoint(10, 10)));
    }
    knob.GetMouseControl().SetResetModifierKey(kKnobCtrl);
    param.object.SetValue(0.2);
    // Only the chosen reset key resets. Any other modifier lets the press start an ordinary drag.
    Mouse().OnLeftButtonDown(KnobMouse(C2DPoint(10, 10), {kKnobAlt}));
    EXPECT_TRUE(knob.GetMouseControl().IsDragging()) << "Option does not reset with the Control reset key";
    Mouse().OnLeftButtonUp(KnobMouse(C2DPoint(10, 10)));

    param.object.SetValue(0.2);
    param.log.clear();
    Mouse().OnRightButtonDown(KnobMouse(C2DPoint(10, 10), {}, false));
    Mouse().OnRightButtonUp(KnobMouse(C2DPoint(10, 10), {}, false));
    EXPECT_EQ(param.log, (std::vector<std::string>{"begin", "set 0.5", "end"}));
}

// Eleven positions make a key step 0.1 and a page five steps: 0.2 + 0.5 = 0.7 upwards, while Page
// Down would reach -0.3 and stops at 0. Reversing the control turns the arrow round but leaves '+'
// counting upwards. Both cases of the letter d reset to the default.
TEST_F(UnlimitedKnob, KeysStepResetAndHoldTheirGestureUntilKeyUp)
{
    knob.GetControl().SetStepsCount(11);
    const struct
    {
        const char* name;
        CKnobKeyEvent event;
        bool reversed;
        double expected;
    } cases[] = {
        {"Up", CKnobKeyEvent(Keys::kArrowUp), false, 0.3},
        {"Right", CKnobKeyEvent(Keys::kArrowRight), false, 0.3},
        {"Down", CKnobKeyEvent(Keys::kArrowDown), false, 0.1},
        {"Left", CKnobKeyEvent(Keys::kArrowLeft), false, 0.1},
        {"Page Up", CKnobKeyEvent(Keys::kPgUp), false, 0.7},
        {"Page Down", CKnobKeyEvent(Keys::kPgDn), false, 0.0},
        {"+", KnobChar('+'), false, 0.3},
        {"-", KnobChar('-'), false, 0.1},
        {"+ reversed", KnobChar('+'), true, 0.3},
        {"Up reversed", CKnobKeyEvent(Keys::kArrowUp), true, 0.1},
        {"d", KnobChar('d'), false, 0.5},
        {"D", KnobChar('D'), false, 0.5},
    };
    for (const auto& c : cases)
    {
        knob.GetControl().SetReverse(c.reversed);
        param.object.SetValue(0.2);
        param.log.clear();
        Keyboard().OnKeyDown(c.event);
        EXPECT_NEAR(Value(), c.expected, 1e-9) << c.name;
        // The reset keys are left out of this check; for them only one begin and one end by key-up
        // are required.
        if (std::string(c.name) != "d" && std::string(c.name) != "D")
        {
            EXPECT_EQ(param.Count("end"), 0) << c.name << ": the gesture lasts until key-up";
        }
        Keyboard().OnKeyUp(c.event);
        EXPECT_EQ(param.Count("begin"), 1) << c.name;
        EXPECT_EQ(param.Count("end"), 1) << c.name;
    }
    knob.GetControl().SetReverse(false);
    param.object.SetValue(0.2);
    param.log.clear();
    // Two key-downs before one key-up, as a held key repeats: 0.2, 0.3, 0.4 within a single
    // gesture.
    Keyboard().OnKeyDown(CKnobKeyEvent(Keys::kArrowUp));
    Keyboard().OnKeyDown(CKnobKeyEvent(Keys::kArrowUp));
    Keyboard().OnKeyUp(CKnobKeyEvent(Keys::kArrowUp));
    EXPECT_NEAR(Value(), 0.4, 1e-9);
    EXPECT_EQ(param.Count("begin"), 1) << "repeats step inside the same gesture";
}

TEST_F(UnlimitedKnob, ClaimedKeysAndSwitchedOffKeys)
{
    for (const CKnobKeyEvent& event : {CKnobKeyEvent(Keys::kArrowUp), CKnobKeyEvent(Keys::kArrowDown),
                                       CKnobKeyEvent(Keys::kArrowLeft), CKnobKeyEvent(Keys::kArrowRight),
                                       CKnobKeyEvent(Keys::kPgUp), CKnobKeyEvent(Keys::kPgDn),
                                       CKnobKeyEvent(Keys::kShift), KnobChar('+'), KnobChar('-'), KnobChar('d'),
                                       KnobChar('D'), KnobChar('e'), KnobChar('E')})
        EXPECT_TRUE(knob.GetKeyboardControl().WantsKey(event)) << event.GetKey() << " " << event.GetCharacter();
    EXPECT_FALSE(knob.GetKeyboardControl().WantsKey(KnobChar('x')));
    EXPECT_FALSE(knob.GetKeyboardControl().WantsKey(CKnobKeyEvent(Keys::kEnter)));

    knob.GetKeyboardControl().SetEnabled(false);
    EXPECT_FALSE(knob.GetKeyboardControl().WantsKey(CKnobKeyEvent(Keys::kArrowUp)));
    // The helper calls the key entry without asking WantsKey, so the switched-off keyboard has to
    // ignore the event there as well. The log must stay empty: not even a begin without a change
    // is allowed.
    Key(CKnobKeyEvent(Keys::kArrowUp));
    Key(KnobChar('d'));
    EXPECT_DOUBLE_EQ(Value(), 0.2);
    EXPECT_TRUE(param.log.empty());
}

// Eleven whole values give a step of 1, with nothing finer to choose. A tenth of a step would be
// rounded back and the knob would seem stuck, so the key and the wheel still move 2 to 3 to 4 with
// Shift down.
TEST_F(UnlimitedKnob, ShiftHasNoEffectOnAnIntegerParamWithOnePositionPerValue)
{
    VantryTest::SetUpParam(param.object, eParamTypeInteger, 0, 10, 2, 5);
    // The param changed its type and range after it was connected, so the positions have to be
    // derived from it again.
    knob.GetControl().ResetStepsCount();
    Key(CKnobKeyEvent(Keys::kArrowUp, 0, {kKnobShift}));
    EXPECT_DOUBLE_EQ(Value(), 3);
    Mouse().OnMouseWheel(CKnobWheelEvent(1, {kKnobShift}));
    EXPECT_DOUBLE_EQ(Value(), 4);
}

TEST_F(UnlimitedKnob, DragWheelAndKeyEventsAllocateNothingOnceTheGestureHasBegun)
{
    // The recording param's log allocates: a plain one takes its place.
    Vantry::DataModel::Objects::CCaptureParam plain;
    VantryTest::SetUpParam(plain, eParamTypeReal, 0, 1, 0.2, 0.5);
    knob.GetControl().ConnectParam(&plain);
    Mouse().OnLeftButtonDown(KnobMouse(C2DPoint(10, 100)));
    // The events are built before counting starts, since a modifier set with an entry allocates.
    // The Drag helper is avoided for the same reason: it builds its points and events as it runs.
    const KnobMouse drags[] = {KnobMouse(C2DPoint(10, 90)), KnobMouse(C2DPoint(10, 80), {kKnobShift}),
                               KnobMouse(C2DPoint(10, 85))};
    const CKnobWheelEvent wheel(1);
    const CKnobKeyEvent up(Keys::kArrowUp);
    TestSupport::g_nAllocations = 0;
    TestSupport::g_bCounting = true;
    for (const KnobMouse& event : drags)
        Mouse().OnMouseDrag(event);
    Mouse().OnLeftButtonUp(drags[2]);
    // The wheel and the key each open and close a gesture of their own while the count is running,
    // so those must not allocate either.
    Mouse().OnMouseWheel(wheel);
    Keyboard().OnKeyDown(up);
    Keyboard().OnKeyUp(up);
    // Counting stops before the checks, whose own allocations would otherwise be included.
    TestSupport::g_bCounting = false;
    EXPECT_EQ(TestSupport::g_nAllocations.load(), 0);
    // Shows that the events really moved the value; ignored events would allocate nothing too.
    EXPECT_NE(plain.GetValue(), 0.2);
    // The local param is destroyed at the end of this test, before the fixture's knob, so the knob
    // has to let go of it first.
    knob.GetControl().ConnectParam(nullptr);
}

// The read-only meter.
class ImageMeter : public ::testing::Test
{
protected:
    // The meter connects through a viewer instead of a control: it follows the param and offers no
    // way to change it.
    ImageMeter()
    {
        VantryTest::SetUpParam(param, eParamTypeReal, 0, 1, 0.0);
        meter.GetViewer().ConnectParam(&param);
    }

    Vantry::DataModel::Objects::CCaptureParam param;
    Widgets::CGUIImageParamMeter meter;
};

// The same rounding as for the knob: with 31 frames, 0.5 * 30 gives frame 15 and 1.0 gives frame
// 30, and a count of 0 acts as a single frame. Setting the param is enough to move the meter.
TEST_F(ImageMeter, FramesStripsAndQuantisation)
{
    EXPECT_FALSE(meter.IsMouseSensitive());
    Widgets::CGUIImageParamMeterGraphics& graphics = meter.GetMeterGraphics();
    const struct
    {
        int count;
        double value;
        int frame;
    } cases[] = {{2, 0.49, 0}, {2, 0.5, 1}, {1, 0.9, 0}, {31, 0.5, 15}, {31, 1.0, 30}, {0, 1.0, 0}};
    for (const auto& c : cases)
    {
        graphics.SetImagesCount(c.count);
        param.SetValue(c.value);
        EXPECT_EQ(graphics.GetDrawer().GetFrameIndex(), c.frame) << c.count << " at " << c.value;
    }
    graphics.SetImagesCount(31);
    param.SetValue(0.51);
    // 0.51 * 30 = 15.3 is rounded to 15, so the viewer reports 0.5, the position of the frame on
    // show.
    EXPECT_NEAR(meter.GetViewer().GetPosition(), 15.0 / 30, 1e-9);
    EXPECT_EQ(graphics.GetDrawer().GetImageIndex(), 1);
    meter.SetEnabled(false);
    EXPECT_EQ(graphics.GetDrawer().GetImageIndex(), 0) << "the disabled strip";
    EXPECT_EQ(graphics.GetDrawer().GetFrameIndex(), 15) << "at the same frame";
    meter.SetEnabled(true);
    EXPECT_EQ(graphics.GetDrawer().GetImageIndex(), 1);
}

} // namespace ParamKnobTest
