// The pads: pointer coordinates, relative drags of the scratch pad, the click pad's jump, the
// wheel and the keys on z, reset, frozen axes and the fine-edit dialog of z.

#include "DataModel/Controls/ControlsTestSupport.h"
#include "DataModel/GUIWidgets/KnobTestSupport.h"
#include "DataModel/GUIWidgets/SysWidgetsTestSupport.h"
#include "GUI/DragDropTestSupport.h"
#include "GUI/LightWidgetTestSupport.h"
#include "GUI/WidgetTestSupport.h"
#include "Vantry/DataModel/GUIWidgets/CParamPads.h"
#include "Vantry/GUI/CLightWidgetAdapter.h"

#include <gtest/gtest.h>

#include <memory>
#include <set>
#include <vector>

namespace ParamPadsTest {

namespace Widgets = Vantry::DataModel::GUIWidgets;
namespace PadKeys = Vantry::GUI::Keys;
using Vantry::Core::C2DPoint;
using Vantry::Core::C2DSize;
using Vantry::DataModel::Objects::eParamTypeInteger;
using Vantry::DataModel::Objects::eParamTypeReal;
using PadMouse = DragDropTest::CTestMouseEvent;
using PadKey = KnobTest::CKnobKeyEvent;

// Modifier numbers as the events carry them. Alt is 0, so only an empty set means that no modifier
// is down.
constexpr int kPadAlt = 0;
constexpr int kPadShift = 1;

// The position is the pixel divided by (size - 1), so the first and last pixels give exactly 0 and
// 1, and y is counted from the bottom: at y = 66 of 100 it is (99 - 66) / 99. A point outside on
// one axis leaves both params alone. A side of one pixel would divide by zero, so that axis keeps
// its value while the other still follows the pointer.
TEST(ParamMouseCoordinates, ThePointerSetsXAndYInsideThePadOnlyAndBeginsNoGesture)
{
    struct SCase
    {
        C2DSize size;
        C2DPoint point;
        double x;
        double y;
    };
    const std::vector<SCase> cases = {
        {C2DSize(100, 100), C2DPoint(0, 99), 0.0, 0.0},
        {C2DSize(100, 100), C2DPoint(99, 0), 1.0, 1.0},
        {C2DSize(100, 100), C2DPoint(33, 66), 33.0 / 99, 33.0 / 99},
        {C2DSize(100, 100), C2DPoint(100, 50), 0.3, 0.3},
        {C2DSize(100, 100), C2DPoint(-1, 50), 0.3, 0.3},
        {C2DSize(100, 100), C2DPoint(50, 100), 0.3, 0.3},
        {C2DSize(1, 100), C2DPoint(0, 0), 0.3, 1.0},
        {C2DSize(100, 1), C2DPoint(99, 0), 1.0, 0.3},
    };
    for (const SCase& c : cases)
    {
        // The params are declared before the pad, so the pad, still connected, is destroyed first.
        SysWidgetsTest::CRecordingParam x;
        SysWidgetsTest::CRecordingParam y;
        VantryTest::SetUpParam(x.object, eParamTypeReal, 0, 1, 0.3, 0.5);
        VantryTest::SetUpParam(y.object, eParamTypeReal, 0, 1, 0.3, 0.5);
        Widgets::CGUIParamMouseCoordinates pad;
        pad.GetXControl().ConnectParam(&x.object);
        pad.GetYControl().ConnectParam(&y.object);
        pad.SetSize(c.size);
        // Moving, pressing and dragging all go to the same point, and the values are read after
        // the last of them. None of the three may open a gesture.
        pad.GetMouseTarget().OnMouseMove(PadMouse(c.point));
        pad.GetMouseTarget().OnLeftButtonDown(PadMouse(c.point));
        pad.GetMouseTarget().OnMouseDrag(PadMouse(c.point));
        EXPECT_NEAR(x.object.GetValue(), c.x, 1e-9) << c.point.GetX() << "," << c.point.GetY();
        EXPECT_NEAR(y.object.GetValue(), c.y, 1e-9) << c.point.GetX() << "," << c.point.GetY();
        EXPECT_EQ(x.Count("begin") + y.Count("begin"), 0);
    }
}

// Three recording params 0..1 (x and y at 0.2, defaults 0.5; z stepped 0..4 at 1, default 2).
template <class TPad>
class TPadFixture : public ::testing::Test
{
protected:
    // Three params with different jobs: x and y are continuous and take the drags and arrows, z
    // has five whole steps and takes the wheel. All start away from their defaults so that a reset
    // shows on each. The logs are cleared once everything is connected.
    TPadFixture()
    {
        VantryTest::SetUpParam(x.object, eParamTypeReal, 0, 1, 0.2, 0.5);
        VantryTest::SetUpParam(y.object, eParamTypeReal, 0, 1, 0.2, 0.5);
        VantryTest::SetUpParam(z.object, eParamTypeInteger, 0, 4, 1, 2);
        pad.GetXControl().ConnectParam(&x.object);
        pad.GetYControl().ConnectParam(&y.object);
        pad.GetZControl().ConnectParam(&z.object);
        // The click pad takes its pixel ranges from this size, while the scratch pad uses a fixed
        // 40 pixels whatever its size.
        pad.SetSize(C2DSize(100, 100));
        ClearLogs();
    }
    void ClearLogs()
    {
        x.log.clear();
        y.log.clear();
        z.log.clear();
    }
    Vantry::GUI::IMouseTarget& Mouse() { return pad.GetMouseTarget(); }
    void Key(const PadKey& event)
    {
        pad.GetKeyboardTarget().OnKeyDown(event);
        pad.GetKeyboardTarget().OnKeyUp(event);
    }
    // Compares param values, not positions: z is given in its own units, so its default is 2 and
    // not 0.5.
    void ExpectValues(double xValue, double yValue, double zValue, const char* what)
    {
        EXPECT_NEAR(x.object.GetValue(), xValue, 1e-9) << what;
        EXPECT_NEAR(y.object.GetValue(), yValue, 1e-9) << what;
        EXPECT_NEAR(z.object.GetValue(), zValue, 1e-9) << what;
    }

    // The params come before the pad so that they outlive it.
    SysWidgetsTest::CRecordingParam x;
    SysWidgetsTest::CRecordingParam y;
    SysWidgetsTest::CRecordingParam z;
    TPad pad;
};

using ScratchPad = TPadFixture<Widgets::CParamScratchPad>;
using ClickPad = TPadFixture<Widgets::CGUIInvisibleParamPad>;

// Each axis adds its distance from an anchor, divided by 40, or by 400 with Shift, to the value it
// had there. Whenever Shift changes, the anchor moves to the current point and value, so the value
// stays where it is.
TEST_F(ScratchPad, FortyPixelsDragTheWholeRangeShiftATenthAndShiftNeverJumps)
{
    x.object.SetValue(0);
    Mouse().OnLeftButtonDown(PadMouse(C2DPoint(10, 50)));
    // 20 of 40 pixels give 0.5. The next drag is 40 pixels from the press in x and 10 upwards in
    // y, hence 1.0 and 0.2 + 0.25.
    EXPECT_TRUE(Mouse().OnMouseDrag(PadMouse(C2DPoint(30, 50))));
    EXPECT_NEAR(x.object.GetValue(), 0.5, 1e-9);
    Mouse().OnMouseDrag(PadMouse(C2DPoint(50, 40)));
    EXPECT_NEAR(x.object.GetValue(), 1.0, 1e-9);
    EXPECT_NEAR(y.object.GetValue(), 0.2 + 10.0 / 40, 1e-9) << "y grows upwards";
    EXPECT_TRUE(pad.GetPushableState().IsPushed());
    Mouse().OnLeftButtonUp(PadMouse(C2DPoint(50, 40)));
    EXPECT_FALSE(pad.GetPushableState().IsPushed());
    // Both axes run their gestures side by side, each with a single begin at the press and a
    // single end at the release.
    EXPECT_EQ(x.Count("begin"), 1);
    EXPECT_EQ(x.Count("end"), 1);
    EXPECT_EQ(y.Count("end"), 1);

    x.object.SetValue(0);
    Mouse().OnLeftButtonDown(PadMouse(C2DPoint(0, 0), {kPadShift}));
    Mouse().OnMouseDrag(PadMouse(C2DPoint(40, 0), {kPadShift}));
    EXPECT_NEAR(x.object.GetValue(), 0.1, 1e-9);
    // Only Shift changes here. Measured from the old anchor, the 40 pixels would now count in full
    // and jump from 0.1 to 1.0.
    Mouse().OnMouseDrag(PadMouse(C2DPoint(40, 0)));
    EXPECT_NEAR(x.object.GetValue(), 0.1, 1e-9) << "releasing Shift re-anchors";
    Mouse().OnMouseDrag(PadMouse(C2DPoint(44, 0)));
    EXPECT_NEAR(x.object.GetValue(), 0.2, 1e-9);
    // The opposite jump: the last 4 pixels, measured again at the fine scale, would pull 0.2 back
    // to 0.11. With a new anchor, the next 4 pixels add 4 / 400 = 0.01.
    Mouse().OnMouseDrag(PadMouse(C2DPoint(44, 0), {kPadShift}));
    EXPECT_NEAR(x.object.GetValue(), 0.2, 1e-9) << "pressing Shift re-anchors";
    Mouse().OnMouseDrag(PadMouse(C2DPoint(48, 0), {kPadShift}));
    EXPECT_NEAR(x.object.GetValue(), 0.21, 1e-9);
    Mouse().OnLeftButtonUp(PadMouse(C2DPoint(48, 0)));
}

// A key step is 1 / range, so a range of zero or less has to stop the keys as well as the drags.
// The range is stored as given, not corrected, and the getter returns -40.
TEST_F(ScratchPad, ANonPositivePixelRangeFreezesItsAxisForDragsAndKeys)
{
    pad.SetXPixelRange(-40);
    pad.SetYPixelRange(0);
    EXPECT_EQ(pad.GetXPixelRange(), -40);
    Mouse().OnLeftButtonDown(PadMouse(C2DPoint(50, 50)));
    Mouse().OnMouseDrag(PadMouse(C2DPoint(70, 30)));
    Mouse().OnLeftButtonUp(PadMouse(C2DPoint(70, 30)));
    Key(PadKey(PadKeys::kArrowRight));
    Key(PadKey(PadKeys::kArrowUp));
    ExpectValues(0.2, 0.2, 1, "frozen");

    // A frozen axis works again as soon as its range is positive: 10 of 20 pixels add 0.5 to 0.2.
    pad.SetXPixelRange(20);
    Mouse().OnLeftButtonDown(PadMouse(C2DPoint(50, 50)));
    Mouse().OnMouseDrag(PadMouse(C2DPoint(60, 50)));
    Mouse().OnLeftButtonUp(PadMouse(C2DPoint(60, 50)));
    EXPECT_NEAR(x.object.GetValue(), 0.7, 1e-9);
}

// All three routes reset z along with x and y, although a drag moves only x and y. They differ in
// when the gestures end: the modifier click starts no drag, while a right press keeps all three
// gestures open until the button is released.
TEST_F(ScratchPad, TheResetModifierARightClickAndDResetAllThree)
{
    Mouse().OnLeftButtonDown(PadMouse(C2DPoint(5, 5), {kPadAlt}));
    ExpectValues(0.5, 0.5, 2, "Alt click");
    EXPECT_FALSE(pad.GetMouseControl().IsDragging());
    Mouse().OnLeftButtonUp(PadMouse(C2DPoint(5, 5)));

    // Moves every param off its default again; z needs a whole value within 0..4.
    for (SysWidgetsTest::CRecordingParam* p : {&x, &y, &z})
        p->object.SetValue(p == &z ? 4 : 0.9);
    ClearLogs();
    Mouse().OnRightButtonDown(PadMouse(C2DPoint(5, 5), {}, false));
    ExpectValues(0.5, 0.5, 2, "right press");
    // Ending on the press would leave the release with nothing to close, so both moments are
    // checked.
    EXPECT_EQ(z.Count("end"), 0) << "the gestures last until the release";
    Mouse().OnRightButtonUp(PadMouse(C2DPoint(5, 5), {}, false));
    EXPECT_EQ(x.Count("end") + y.Count("end") + z.Count("end"), 3);

    for (SysWidgetsTest::CRecordingParam* p : {&x, &y, &z})
        p->object.SetValue(p == &z ? 4 : 0.9);
    Key(KnobTest::KnobChar('d'));
    ExpectValues(0.5, 0.5, 2, "d");
}

// A wheel notch or '+' moves z by one of its four intervals, from 1 to 2. An arrow moves its axis
// by one pixel's worth, 1 / 40, and a page key moves y by five of those.
TEST_F(ScratchPad, TheWheelAndPlusMinusStepZTheArrowsXAndYThePageKeysY)
{
    Mouse().OnMouseWheel(KnobTest::CKnobWheelEvent(1));
    EXPECT_NEAR(z.object.GetValue(), 2, 1e-9) << "a quarter of five positions";
    EXPECT_EQ(z.log.front(), "begin");
    EXPECT_EQ(z.log.back(), "end");
    pad.GetMouseControl().SetReverseMouseWheel(true);
    Mouse().OnMouseWheel(KnobTest::CKnobWheelEvent(1));
    EXPECT_NEAR(z.object.GetValue(), 1, 1e-9);
    // The wheel is still reversed here, and '+' must not care: 1, 2, 3 and back to 2.
    Key(KnobTest::KnobChar('+'));
    Key(KnobTest::KnobChar('+'));
    Key(KnobTest::KnobChar('-'));
    EXPECT_NEAR(z.object.GetValue(), 2, 1e-9);

    Key(PadKey(PadKeys::kArrowRight));
    Key(PadKey(PadKeys::kArrowRight));
    Key(PadKey(PadKeys::kArrowDown));
    EXPECT_NEAR(x.object.GetValue(), 0.2 + 2.0 / 40, 1e-9);
    EXPECT_NEAR(y.object.GetValue(), 0.2 - 1.0 / 40, 1e-9);
    // y stood one step below 0.2, so five steps up leave it four above.
    Key(PadKey(PadKeys::kPgUp));
    EXPECT_NEAR(y.object.GetValue(), 0.2 + 4.0 / 40, 1e-9) << "page factor 5";
    Key(PadKey(PadKeys::kArrowLeft, 0, {kPadShift}));
    EXPECT_NEAR(x.object.GetValue(), 0.2 + 2.0 / 40 - 0.1 / 40, 1e-9) << "Shift: a tenth";

    ClearLogs();
    const PadKey held(PadKeys::kArrowUp);
    // Two key-downs stand for a repeating key: both steps belong to one gesture, which only the
    // key-up ends.
    pad.GetKeyboardTarget().OnKeyDown(held);
    pad.GetKeyboardTarget().OnKeyDown(held);
    EXPECT_EQ(y.Count("begin"), 1);
    EXPECT_EQ(y.Count("end"), 0) << "a key holds its gesture";
    pad.GetKeyboardTarget().OnKeyUp(held);
    EXPECT_EQ(y.Count("end"), 1);
    EXPECT_TRUE(pad.GetKeyboardTarget().WantsKey(PadKey(PadKeys::kPgDn)));
    EXPECT_TRUE(pad.GetKeyboardTarget().WantsKey(KnobTest::KnobChar('E')));
}

// With minimum and maximum both 3 there is one position and no interval, so a step computed as 1 /
// (positions - 1) would divide by zero. The exact comparison would also catch a value that is not
// a number.
TEST_F(ScratchPad, ASinglePositionParamKeepsItsValue)
{
    VantryTest::SetUpParam(z.object, eParamTypeInteger, 3, 3, 3, 3);
    VantryTest::SetUpParam(x.object, eParamTypeInteger, 3, 3, 3, 3);
    // Connected again after the new ranges are in place, in the same order as in the fixture.
    pad.GetZControl().ConnectParam(&z.object);
    pad.GetXControl().ConnectParam(&x.object);
    Mouse().OnMouseWheel(KnobTest::CKnobWheelEvent(1));
    Mouse().OnMouseWheel(KnobTest::CKnobWheelEvent(-1));
    // A notch of zero is tried too, since zero times an infinite step would not be zero.
    Mouse().OnMouseWheel(KnobTest::CKnobWheelEvent(0));
    Key(KnobTest::KnobChar('+'));
    Key(KnobTest::KnobChar('-'));
    Key(PadKey(PadKeys::kArrowRight));
    Key(PadKey(PadKeys::kArrowLeft));
    EXPECT_EQ(z.object.GetValue(), 3);
    EXPECT_EQ(x.object.GetValue(), 3);
}

// Here the divisor is the full size, not size - 1 as for the mouse coordinates: the press at 50 of
// 100 gives 0.5 and y = 20 gives (100 - 20) / 100 = 0.8. The jump and the drag after it form one
// gesture.
TEST_F(ClickPad, AClickJumpsToThePointAndTheDragFollowsThePointer)
{
    Mouse().OnLeftButtonDown(PadMouse(C2DPoint(50, 50)));
    EXPECT_NEAR(x.object.GetValue(), 0.5, 1e-9);
    EXPECT_NEAR(y.object.GetValue(), 0.5, 1e-9);
    Mouse().OnMouseDrag(PadMouse(C2DPoint(75, 20)));
    EXPECT_NEAR(x.object.GetValue(), 0.75, 1e-9);
    EXPECT_NEAR(y.object.GetValue(), 0.8, 1e-9);
    Mouse().OnLeftButtonUp(PadMouse(C2DPoint(75, 20)));
    EXPECT_EQ(x.Count("begin"), 1);
    EXPECT_EQ(x.Count("end"), 1);

    pad.SetSize(C2DSize(200, 50));
    // On the resized pad the press goes to the bottom left corner, 0 and 0. The drag then gives
    // 100 / 200 and 25 / 50; the old ranges would have given 1.0 and 0.25.
    Mouse().OnLeftButtonDown(PadMouse(C2DPoint(0, 50)));
    Mouse().OnMouseDrag(PadMouse(C2DPoint(100, 25)));
    Mouse().OnLeftButtonUp(PadMouse(C2DPoint(100, 25)));
    EXPECT_NEAR(x.object.GetValue(), 0.5, 1e-9) << "the ranges follow the size";
    EXPECT_NEAR(y.object.GetValue(), 0.5, 1e-9);

    // A jump would set 0.75 and 0.8. x and y already stand at their defaults, so it is z going
    // from 1 to 2 that shows the reset took place.
    Mouse().OnLeftButtonDown(PadMouse(C2DPoint(150, 10), {kPadAlt}));
    ExpectValues(0.5, 0.5, 2, "the reset modifier resets instead of jumping");
}

// A scratch pad (60 x 40 at (10, 20)) in a light root hosted by the window's content.
class ScratchPadWindow : public WidgetTest::WidgetWindowTest
{
protected:
    // The base class comes first because it provides the content view that hosts the adapter. z is
    // prepared but not connected: the test starts with a pad that has no z.
    void SetUp() override
    {
        WidgetWindowTest::SetUp();
        AppKitTestResetModal();
        VantryTest::SetUpParam(z.object, eParamTypeReal, 0, 1, 0.2, 0.5);
        pPad = std::make_unique<Widgets::CParamScratchPad>();
        pPad->SetSize(C2DSize(60, 40));
        pPad->SetPosition(C2DPoint(10, 20));
        root.AddChild(pPad.get(), false, nullptr);
        adapter = std::make_unique<Vantry::GUI::CLightWidgetAdapter>(&root, false);
        ASSERT_TRUE(adapter->CreateNativeNSView(static_cast<NSView*>(content)));
    }
    void TearDown() override
    {
        // The pad leaves the root before it is destroyed, so the root never holds a pointer to a
        // dead child. The adapter goes before the base class takes the window down.
        if (pPad)
            root.RemoveChild(pPad.get());
        pPad.reset();
        adapter.reset();
        AppKitTestResetModal();
        WidgetWindowTest::TearDown();
    }
    id Host() { return reinterpret_cast<id>(adapter->GetNativeHandle()); }
    // Turns a point counted from the top, as the widgets use, into AppKit's view coordinates
    // counted from the bottom. The 100 is the height of the root and must change with it: At(20,
    // 30) is (20, 70), inside the pad.
    static CGPoint At(int px, int py) { return CGPointMake(px, 100 - py); }

    SysWidgetsTest::CRecordingParam z;
    LightWidgets::CTestLightWidget root{C2DSize(200, 100)};
    std::unique_ptr<Widgets::CParamScratchPad> pPad;
    std::unique_ptr<Vantry::GUI::CLightWidgetAdapter> adapter;
};

// The dialog edits z, so it needs a z param that is both connected and enabled; the first two
// parts each lack one of these. The mouse and the keyboard are checked separately because each
// control reports its own dialog.
TEST_F(ScratchPadWindow, ADoubleClickOrEOpensTheDialogOfZOnlyWithAZ)
{
    // A double click is sent as two clicks with the counts 1 and 2, the way AppKit reports it.
    EventTest::Click(Host(), At(20, 30), 1);
    EventTest::Click(Host(), At(20, 30), 2);
    EXPECT_EQ(pPad->GetMouseControl().GetFineEditDialog(), nullptr) << "no z param";

    // From here on z is connected, so only the switch can hold the dialog back.
    pPad->GetZControl().ConnectParam(&z.object);
    pPad->SetZEnabled(false);
    EventTest::Click(Host(), At(20, 30), 1);
    EventTest::Click(Host(), At(20, 30), 2);
    pPad->GetKeyboardTarget().OnKeyDown(KnobTest::KnobChar('e'));
    EXPECT_EQ(pPad->GetMouseControl().GetFineEditDialog(), nullptr) << "z off";
    EXPECT_EQ(pPad->GetKeyboardControl().GetFineEditDialog(), nullptr) << "z off";

    pPad->SetZEnabled(true);
    EventTest::Click(Host(), At(20, 30), 1);
    EventTest::Click(Host(), At(20, 30), 2);
    Vantry::GUI::CWindow* pFirst = pPad->GetMouseControl().GetFineEditDialog();
    ASSERT_NE(pFirst, nullptr);
    // A second double click while the first dialog exists must still leave the mouse control with
    // a dialog.
    EventTest::Click(Host(), At(25, 30), 1);
    EventTest::Click(Host(), At(25, 30), 2);
    EXPECT_NE(pPad->GetMouseControl().GetFineEditDialog(), nullptr);
    pPad->GetKeyboardTarget().OnKeyDown(KnobTest::KnobChar('e'));
    EXPECT_NE(pPad->GetKeyboardControl().GetFineEditDialog(), nullptr);
}

} // namespace ParamPadsTest
