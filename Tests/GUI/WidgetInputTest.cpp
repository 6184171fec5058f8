// Input dispatch of native widgets, through events injected into the window.

#include "WidgetTestSupport.h"

#include "Vantry/Core/TIArgCommand.h"
#include "Vantry/GUI/CCursor.h"
#include "Vantry/GUI/GUIServices.h"

using namespace Vantry;
using namespace Vantry::GUI;
using namespace WidgetTest;
using Core::C2DPoint;
using Core::C2DSize;

namespace {

// Notes the operations it gets; takes every key and, when asked, every drag.
class CRecordingTargets : public CMouseTarget, public CKeyboardTarget
{
public:
    CRecordingTargets() : CMouseTarget(nullptr), CKeyboardTarget(nullptr) {}

    // CKeyNote writes into this same list, so one Take shows how a target's calls and a key
    // table's notifications interleave.
    std::vector<std::string> calls;
    bool consumeDrags = false;
    std::function<void()> onLeftButtonDown;

    void OnLeftButtonDown(const IMouseEvent&) override
    {
        // The call is noted before the hook runs, so it is on record even when the hook deletes
        // the widget that is dispatching.
        calls.push_back("LeftButtonDown");
        if (onLeftButtonDown)
            onLeftButtonDown();
    }
    void OnLeftButtonUp(const IMouseEvent&) override { calls.push_back("LeftButtonUp"); }
    void OnLeftClick(const IMouseEvent&) override { calls.push_back("LeftClick"); }
    void OnLeftDoubleClick(const IMouseEvent&) override { calls.push_back("LeftDoubleClick"); }
    void OnRightButtonDown(const IMouseEvent&) override { calls.push_back("RightButtonDown"); }
    void OnRightButtonUp(const IMouseEvent&) override { calls.push_back("RightButtonUp"); }
    void OnRightClick(const IMouseEvent&) override { calls.push_back("RightClick"); }
    void OnRightDoubleClick(const IMouseEvent&) override { calls.push_back("RightDoubleClick"); }
    void OnMouseEnter(const IMouseEvent&) override { calls.push_back("MouseEnter"); }
    void OnMouseLeave(const IEvent&) override { calls.push_back("MouseLeave"); }
    bool OnMouseDrag(const IMouseEvent&) override
    {
        calls.push_back("MouseDrag");
        return consumeDrags;
    }
    void OnKeyDown(const IKeyEvent& event) override { calls.push_back("KeyDown " + std::to_string(event.GetKey())); }
    void OnKeyUp(const IKeyEvent& event) override { calls.push_back("KeyUp " + std::to_string(event.GetKey())); }
    bool WantsKey(const IKeyEvent&) override { return true; }

    // Joins the calls noted since the last Take and empties the list, so each expectation covers
    // only the events injected in between. LeftButtonUp followed by LeftClick gives "LeftButtonUp,
    // LeftClick"; no calls give "".
    std::string Take()
    {
        std::string all;
        for (const std::string& call : calls)
            all += (all.empty() ? "" : ", ") + call;
        calls.clear();
        return all;
    }
};

// Notes a key table's notifications into the targets' list.
class CKeyNote : public Core::TIArgCommand<const IKeyEvent&>
{
public:
    // Only the address of the list is kept, so the list must outlive the note.
    CKeyNote(std::vector<std::string>& calls, const char* table) : m_pCalls(&calls), m_Table(table) {}
    void Execute(const IKeyEvent& event) override
    {
        m_pCalls->push_back(m_Table + " " + std::to_string(event.GetKey()));
    }

private:
    std::vector<std::string>* m_pCalls;
    std::string m_Table;
};

// Each test starts with one 200 x 100 widget in the window's content, with both its target
// pointers set to the recorder.
class WidgetInputTest : public WidgetWindowTest
{
protected:
    void SetUp() override
    {
        WidgetWindowTest::SetUp();
        widget = std::make_unique<CTestWidget>();
        widget->pMouseTarget = &targets;
        widget->pKeyboardTarget = &targets;
        // The tests rely on this width: x = 50 and x = 150 hit the widget, x = 250 lies to its
        // right.
        widget->SetSize(C2DSize(200, 100));
        ASSERT_TRUE(widget->CreateNativeNSView(static_cast<NSView*>(content)));
    }
    void TearDown() override
    {
        // The widget goes before the base class tears down the window its view sits in. Tests that
        // have already reset it lose nothing, as resetting an empty pointer does nothing.
        widget.reset();
        WidgetWindowTest::TearDown();
    }
    bool Mouse(NSEventType type, double x, double y, NSInteger clicks = 1)
    {
        return NSEventTestInjectMouse(static_cast<NSWindow*>(window), type, CGPointMake(x, y), clicks, 0);
    }

    // Declared before the widget because the widget holds plain pointers to it, and members are
    // destroyed in reverse order.
    CRecordingTargets targets;
    std::unique_ptr<CTestWidget> widget;
};

} // namespace

// The press is reported only for a click count of 1, while the release is reported for every count
// here and then followed by the click it completes. A count of 2 gives a double click with either
// button. At 4 the buttons differ: the left one gives a double click again, the right one only its
// release.
TEST_F(WidgetInputTest, ClickCountsDecideTheClicks)
{
    const struct
    {
        NSEventType down;
        NSInteger clicks;
        const char* pressed;
        const char* released;
    } cases[] = {
        {NSEventTypeLeftMouseDown, 1, "LeftButtonDown", "LeftButtonUp, LeftClick"},
        {NSEventTypeLeftMouseDown, 2, "", "LeftButtonUp, LeftDoubleClick"},
        {NSEventTypeLeftMouseDown, 4, "", "LeftButtonUp, LeftDoubleClick"},
        {NSEventTypeRightMouseDown, 1, "RightButtonDown", "RightButtonUp, RightClick"},
        {NSEventTypeRightMouseDown, 2, "", "RightButtonUp, RightDoubleClick"},
        {NSEventTypeRightMouseDown, 4, "", "RightButtonUp"},
    };
    for (const auto& c : cases)
    {
        ASSERT_TRUE(Mouse(c.down, 50, 50, c.clicks));
        EXPECT_EQ(targets.Take(), c.pressed) << c.down << " " << c.clicks;
        // AppKit numbers each button's up event one after its down event, so adding 1 gives the
        // matching release for both buttons.
        ASSERT_TRUE(Mouse(c.down + 1, 50, 50, c.clicks));
        EXPECT_EQ(targets.Take(), c.released) << c.down << " " << c.clicks;
    }
}

// One injected event changes two modifiers, and each is handled to its end before the next:
// target, then table for key 5, then the same for key 7. Collecting all target calls first would
// give a different string.
TEST_F(WidgetInputTest, ModifierChangesGoToTheTargetThenToTheirTable)
{
    // Key input goes to the view that has the focus, so the widget takes it before any key is
    // injected.
    widget->SetFocus(true);
    CKeyNote downs(targets.calls, "down table");
    CKeyNote ups(targets.calls, "up table");
    widget->GetKeyDownEvent(nullptr).AddListener(&downs);
    widget->GetKeyUpEvent(nullptr).AddListener(&ups);
    ASSERT_TRUE(NSEventTestInjectModifiers(NSEventModifierFlagShift | NSEventModifierFlagCommand));
    EXPECT_EQ(targets.Take(), "KeyDown 5, down table 5, KeyDown 7, down table 7");
    // No flags left means both modifiers were released, so the difference from the previous state
    // yields two key-ups, in the same order as the downs.
    ASSERT_TRUE(NSEventTestInjectModifiers(0));
    EXPECT_EQ(targets.Take(), "KeyUp 5, up table 5, KeyUp 7, up table 7");
    // The notes are locals, while the widget lives until TearDown, so they leave its tables before
    // they go out of scope.
    Core::TIArgCommand<const IKeyEvent&>* pDowns = &downs;
    Core::TIArgCommand<const IKeyEvent&>* pUps = &ups;
    widget->GetKeyDownEvent(nullptr).RemoveListener(pDowns, false);
    widget->GetKeyUpEvent(nullptr).RemoveListener(pUps, false);
}

// A single key press reaches OnKeyDown twice: first as the key, numbered 1, then as its character
// event, for which GetKey gives 0.
TEST_F(WidgetInputTest, AKeyDownAlsoGivesItsCharacterEvent)
{
    widget->SetFocus(true);
    ASSERT_TRUE(NSEventTestInjectKey(NSEventTypeKeyDown, "\r", nullptr, 36, 0));
    EXPECT_EQ(targets.Take(), "KeyDown 1, KeyDown 0");
}

TEST_F(WidgetInputTest, LeavingWithTheButtonHeldKeepsTheCapture)
{
    // The pointer has to enter first: the later MouseLeave and the change of IsMouseOver depend on
    // the widget having been entered.
    ASSERT_TRUE(Mouse(NSEventTypeMouseMoved, 50, 50));
    EXPECT_EQ(targets.Take(), "MouseEnter");
    EXPECT_TRUE(widget->IsMouseOver());
    ASSERT_TRUE(Mouse(NSEventTypeLeftMouseDown, 50, 50));
    // x = 250 is outside the widget, yet the drag still arrives because of the capture, and it
    // comes before the leave. Only the release ends the capture.
    ASSERT_TRUE(Mouse(NSEventTypeLeftMouseDragged, 250, 50));
    EXPECT_EQ(targets.Take(), "LeftButtonDown, MouseDrag, MouseLeave");
    EXPECT_FALSE(widget->IsMouseOver());
    EXPECT_TRUE(widget->HasCapture());
    ASSERT_TRUE(Mouse(NSEventTypeLeftMouseUp, 250, 50));
    EXPECT_FALSE(widget->HasCapture());
}

TEST_F(WidgetInputTest, ADragTheTargetConsumesIsOnlyADrag)
{
    targets.consumeDrags = true;
    ASSERT_TRUE(Mouse(NSEventTypeMouseMoved, 50, 50));
    EXPECT_EQ(targets.Take(), "MouseEnter");
    ASSERT_TRUE(Mouse(NSEventTypeLeftMouseDown, 50, 50));
    ASSERT_TRUE(Mouse(NSEventTypeLeftMouseDragged, 60, 50));
    EXPECT_EQ(targets.Take(), "LeftButtonDown, MouseDrag");
    EXPECT_TRUE(widget->HasCapture());
}

// The front widget is added to the content last, so it lies above the fixture's widget and takes
// the click at (50, 50). Once insensitive, it must be passed over entirely, and the same click
// reaches the widget behind with its full sequence.
TEST_F(WidgetInputTest, AnInsensitiveWidgetLetsTheClickThrough)
{
    CRecordingTargets frontTargets;
    CTestWidget front;
    front.pMouseTarget = &frontTargets;
    front.SetSize(C2DSize(100, 100));
    ASSERT_TRUE(front.CreateNativeNSView(static_cast<NSView*>(content)));
    ASSERT_TRUE(Mouse(NSEventTypeLeftMouseDown, 50, 50));
    ASSERT_TRUE(Mouse(NSEventTypeLeftMouseUp, 50, 50));
    EXPECT_EQ(frontTargets.Take(), "LeftButtonDown, LeftButtonUp, LeftClick");
    EXPECT_EQ(targets.Take(), "");
    front.SetMouseSensitive(false);
    ASSERT_TRUE(Mouse(NSEventTypeLeftMouseDown, 50, 50));
    ASSERT_TRUE(Mouse(NSEventTypeLeftMouseUp, 50, 50));
    EXPECT_EQ(frontTargets.Take(), "");
    EXPECT_EQ(targets.Take(), "LeftButtonDown, LeftButtonUp, LeftClick");
}

// The cover is 100 wide over a widget of 200. At x = 50 the pointer is over both, and the lower
// widget must not count it as entering; at x = 150 only the lower one is left.
TEST_F(WidgetInputTest, EnteringWhereAnotherViewCoversDoesNothing)
{
    CTestWidget cover;
    cover.SetSize(C2DSize(100, 100));
    ASSERT_TRUE(cover.CreateNativeNSView(static_cast<NSView*>(content)));
    ASSERT_TRUE(Mouse(NSEventTypeMouseMoved, 50, 50));
    EXPECT_EQ(targets.Take(), "");
    EXPECT_FALSE(widget->IsMouseOver());
    ASSERT_TRUE(Mouse(NSEventTypeMouseMoved, 150, 50));
    EXPECT_EQ(targets.Take(), "MouseEnter");
}

TEST_F(WidgetInputTest, AWidgetDeletedByItsOwnHandlerIsSurvived)
{
    int inputs = 0;
    struct CInputNote : Core::TIArgCommand<const IEvent&>
    {
        int* pCount;
        void Execute(const IEvent&) override { ++*pCount; }
    } inputNote;
    inputNote.pCount = &inputs;
    widget->GetInputEvent().AddListener(&inputNote);
    // Destroys the widget while it is still inside its own dispatch of the press.
    targets.onLeftButtonDown = [&] { widget.reset(); };
    ASSERT_TRUE(Mouse(NSEventTypeLeftMouseDown, 50, 50));
    EXPECT_EQ(widget, nullptr);
    // The input event belongs to the deleted widget, so a count of 0 shows that dispatch stopped
    // after the handler returned. The release that follows finds no widget and must do no harm
    // either.
    EXPECT_EQ(inputs, 0);
    ASSERT_TRUE(Mouse(NSEventTypeLeftMouseUp, 50, 50));
}

TEST_F(WidgetInputTest, EnteringSetsTheWidgetsCursor)
{
    // The class method returns a cursor that the caller does not own, so it is retained before it
    // is given to CCursor.
    CCursor hand(ObjCSend<NSCursor*>(ObjCSendClass<id>(objc_getClass("NSCursor"), sel_registerName("pointingHandCursor")),
                                     sel_registerName("retain")));
    widget->SetCursor(&hand);
    ASSERT_TRUE(Mouse(NSEventTypeMouseMoved, 50, 50));
    EXPECT_STREQ(NSCursorTestCurrentName(), "pointingHandCursor");
    // The cursor is applied on entering, so the pointer leaves and comes back to make the change
    // show. A null cursor then gives the arrow.
    ASSERT_TRUE(Mouse(NSEventTypeMouseMoved, 250, 50));
    widget->SetCursor(nullptr);
    ASSERT_TRUE(Mouse(NSEventTypeMouseMoved, 50, 50));
    EXPECT_STREQ(NSCursorTestCurrentName(), "arrowCursor");
}
