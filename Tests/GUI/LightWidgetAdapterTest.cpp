// The light-widget adapter: hit walks over a tree, and input, focus, registrations and the
// size and enable exchange through events injected into a window.

#include "DragDropTestSupport.h"
#include "LightWidgetTestSupport.h"
#include "WidgetTestSupport.h"

#include <functional>
#include <memory>
#include <string>

#include "Vantry/GUI/CCursor.h"
#include "Vantry/GUI/CLightWidgetAdapter.h"

using namespace ::LightWidgets;
using DragDropTest::CTestMouseEvent;
using DragDropTest::CTextsIterator;
using WidgetTest::WidgetWindowTest;

namespace {

// A drop target that supports just the formats it is given, for checking how the adapter merges
// the formats of several widgets.
class CFormatsTarget : public CDragDropTargetBase
{
public:
    explicit CFormatsTarget(std::vector<std::string> formats) : m_Formats(std::move(formats)) {}
    Containers::IConstValueIterator<const char*>* BuildSupportedTypesIterator() const override
    {
        return new CTextsIterator(m_Formats);
    }

private:
    std::vector<std::string> m_Formats;
};

// Joins the noted calls into one string and empties the list, so each expectation covers only what
// happened since the last Take or clear.
std::string Take(std::vector<std::string>& calls)
{
    std::string all;
    // The separator goes before every entry but the first: "a FocusIn" and "a LeftButtonDown
    // 20,19" become "a FocusIn, a LeftButtonDown 20,19".
    for (const std::string& call : calls)
        all += (all.empty() ? "" : ", ") + call;
    calls.clear();
    return all;
}

// root 200 x 100 > a (10,30 40x40), b (100,30 40x40); the calls of a and b are noted.
struct STree
{
    // Declared before the widgets that hold its address, so it is destroyed after them.
    std::vector<std::string> calls;
    // Gets no call list, so what the root receives never shows in the expectations.
    CTestLightWidget root {C2DSize(200, 100)};
    CTestLightWidget a {C2DSize(40, 40), &calls, "a"};
    CTestLightWidget b {C2DSize(40, 40), &calls, "b"};

    STree()
    {
        // False leaves the ownership here, as a and b are members. The tests pass true for widgets
        // made with new, which the parent then deletes.
        root.AddChild(&a, false, nullptr);
        root.AddChild(&b, false, nullptr);
        // In root coordinates a covers columns 10 to 49 and b columns 100 to 139, both in rows 30
        // to 69.
        a.SetPosition(C2DPoint(10, 30));
        b.SetPosition(C2DPoint(100, 30));
    }
    // Members are destroyed in reverse order, so a and b go before root. Without this the root
    // would be left with pointers to dead children.
    ~STree() { root.RemoveAllChildren(); }
};

class LightWidgetWalkTest : public ::testing::Test
{
protected:
    void SetUp() override { tree.root.SetHost(&host, nullptr); }
    // Detached while both are still whole, so the tree does not point to a host during
    // destruction.
    void TearDown() override { tree.root.SetHost(nullptr, nullptr); }

    CHostWidget host;
    STree tree;
};

// Puts the tree into a native view inside a real test window. Injected events run through the
// window and the adapter to the light widgets.
class LightWidgetAdapterTest : public WidgetWindowTest
{
protected:
    void SetUp() override
    {
        WidgetWindowTest::SetUp();
        // False keeps the root out of the adapter's ownership, since it is a member of the
        // fixture.
        adapter = std::make_unique<CLightWidgetAdapter>(&tree.root, false);
        ASSERT_TRUE(adapter->CreateNativeNSView(static_cast<NSView*>(content)));
    }
    void TearDown() override
    {
        // The adapter has to go before the window that contains its view, and before the tree it
        // points to.
        adapter.reset();
        WidgetWindowTest::TearDown();
    }
    // The default y lies within the rows of a and b, so x alone picks the widget. Window y 50
    // arrives as row 49 of the root: a mouse at x = 30 is reported to a, placed at (10, 30), as
    // 20,19.
    bool Mouse(NSEventType type, double x, double y = 50)
    {
        return NSEventTestInjectMouse(static_cast<NSWindow*>(window), type, CGPointMake(x, y), 1, 0);
    }
    bool Scroll(double x)
    {
        return NSEventTestInjectScroll(static_cast<NSWindow*>(window), CGPointMake(x, 50), 0, 1, false);
    }

    STree tree;
    std::unique_ptr<CLightWidgetAdapter> adapter;
};

// A widget whose listener removes it from its parent and deletes it in the handler named.
class CSelfDeletingWidget : public CTestLightWidget
{
public:
    CSelfDeletingWidget(std::string handler, bool* pDeleted)
        : CTestLightWidget(C2DSize(40, 40)), m_Listener(this, std::move(handler)), m_pDeleted(pDeleted)
    {
    }
    // The flag lives in the test, outside the widget, so it can still be read after the deletion.
    ~CSelfDeletingWidget() override { *m_pDeleted = true; }

    // One object serves as mouse and keyboard listener, so a single handler name can choose from
    // both sets.
    IMouseTarget& GetMouseListener() override { return m_Listener; }
    IKeyboardTarget& GetKeyboardListener() override { return m_Listener; }

private:
    // Both bases get a null next target, so events that are not overridden here end without
    // effect.
    class CListener : public CMouseTarget, public CKeyboardTarget
    {
    public:
        CListener(CSelfDeletingWidget* pWidget, std::string handler)
            : CMouseTarget(nullptr), CKeyboardTarget(nullptr), m_pWidget(pWidget), m_Handler(std::move(handler))
        {
        }

        void OnLeftButtonDown(const IMouseEvent&) override { Handle("LeftButtonDown"); }
        void OnLeftButtonUp(const IMouseEvent&) override { Handle("LeftButtonUp"); }
        void OnLeftClick(const IMouseEvent&) override { Handle("LeftClick"); }
        void OnLeftDoubleClick(const IMouseEvent&) override { Handle("LeftDoubleClick"); }
        void OnRightButtonDown(const IMouseEvent&) override { Handle("RightButtonDown"); }
        void OnRightButtonUp(const IMouseEvent&) override { Handle("RightButtonUp"); }
        void OnRightClick(const IMouseEvent&) override { Handle("RightClick"); }
        void OnMouseEnter(const IMouseEvent&) override { Handle("MouseEnter"); }
        void OnMouseMove(const IMouseEvent&) override { Handle("MouseMove"); }
        void OnMouseLeave(const IEvent&) override { Handle("MouseLeave"); }
        bool OnMouseDrag(const IMouseEvent&) override
        {
            // May have destroyed this listener, so a constant is all that can be returned
            // afterwards.
            Handle("MouseDrag");
            return true;
        }
        void OnMouseWheel(const IMouseWheelEvent&) override { Handle("MouseWheel"); }
        void OnKeyDown(const IKeyEvent&) override { Handle("KeyDown"); }
        void OnKeyUp(const IKeyEvent&) override { Handle("KeyUp"); }
        // Claims every key, so that the key events are offered to this widget.
        bool WantsKey(const IKeyEvent&) override { return true; }
        void OnFocusIn(const IEvent&) override { Handle("FocusIn"); }

    private:
        // Nothing of the listener is touched after the deletion: it is a member of the widget.
        void Handle(const char* handler)
        {
            if (m_Handler != handler)
                return;
            // Copied to a local because the member m_pWidget dies together with the widget.
            CSelfDeletingWidget* pWidget = m_pWidget;
            // Taken out of the tree first: the parent owns the widget, and RemoveChild hands it
            // back, so the delete below is the only one.
            pWidget->GetParent()->RemoveChild(pWidget);
            delete pWidget;
        }

        CSelfDeletingWidget* m_pWidget;
        std::string m_Handler;
    };

    CListener m_Listener;
    bool* m_pDeleted;
};

} // namespace

// FindLightWidgetAt looks for the deepest enabled widget that is opaque at the point. Where a
// child does not qualify, the search falls back to what lies beneath.
TEST_F(LightWidgetWalkTest, EdgesTransparentPixelsAndDisabledParents)
{
    CTestLightWidget inner(C2DSize(10, 10));
    tree.a.AddChild(&inner, false, nullptr);
    // Relative to a, so inner starts at (15, 35) in the root and covers columns 15 to 24 and rows
    // 35 to 44.
    inner.SetPosition(C2DPoint(5, 5));
    // In coordinates of a: this is the point (40, 60) of the root.
    tree.a.graphics.hole = C2DPoint(30, 30);
    const struct
    {
        const char* name;
        C2DPoint point;
        bool aEnabled;
        ILightWidget* pExpected;
    } cases[] = {
        // The left and top edges of a child belong to it.
        {"a child's left-top corner", C2DPoint(10, 30), true, &tree.a},
        {"one pixel left of it", C2DPoint(9, 30), true, &tree.root},
        {"a child's last column", C2DPoint(49, 30), true, &tree.a},
        {"past its right edge", C2DPoint(50, 30), true, &tree.root},
        {"a nested child's corner", C2DPoint(15, 35), true, &inner},
        {"a transparent pixel of a", C2DPoint(40, 60), true, &tree.root},
        {"the enabled child of a disabled parent", C2DPoint(16, 36), false, &inner},
        {"elsewhere on the disabled parent", C2DPoint(30, 50), false, &tree.root},
    };
    for (const auto& c : cases)
    {
        SCOPED_TRACE(c.name);
        // Set again for every row, so no row depends on the one before.
        tree.a.SetEnabled(c.aEnabled);
        // With a disabled, (16, 36) still finds inner, while (30, 50) lies outside inner and falls
        // through to the root.
        EXPECT_EQ(c.pExpected, FindLightWidgetAt(&tree.root, c.point));
    }
    // Now no enabled widget covers (30, 50): inner is still enabled but does not reach that far.
    tree.root.SetEnabled(false);
    tree.a.SetEnabled(false);
    EXPECT_EQ(nullptr, FindLightWidgetAt(&tree.root, C2DPoint(30, 50))) << "nobody";
    // inner is a local and dies before the tree, so a must not keep a pointer to it.
    tree.a.RemoveChild(&inner);
}

// Runs through the conditions that take a widget out of the walks, one after another on the same
// tree, so the order of the steps matters.
TEST_F(LightWidgetWalkTest, FocusableWalkAndMouseSensitivity)
{
    tree.a.SetFocusable(false);
    // The point lies on a, but as a takes no focus the root beneath is the answer.
    EXPECT_EQ(&tree.root, FindFocusableWidgetAt(&tree.root, C2DPoint(30, 50)));
    tree.root.SetMouseSensitive(false);
    EXPECT_EQ(nullptr, FindFocusableWidgetAt(&tree.root, C2DPoint(30, 50)));
    // The root is insensitive by now, but a and b still count: one widget anywhere in the tree is
    // enough.
    EXPECT_TRUE(HasMouseSensitiveWidget(&tree.root));
    tree.a.SetMouseSensitive(false);
    // A hidden widget does not count, although b itself is still mouse sensitive.
    tree.b.SetVisible(false);
    EXPECT_FALSE(HasMouseSensitiveWidget(&tree.root));
    // With the host not shown, making b visible again changes nothing: both walks find nobody,
    // even at (110, 50) in the middle of b.
    host.shown = false;
    tree.b.SetVisible(true);
    EXPECT_FALSE(HasMouseSensitiveWidget(&tree.root)) << "not shown";
    EXPECT_EQ(nullptr, FindLightWidgetAt(&tree.root, C2DPoint(110, 50)));
}

// Runs one case per handler: the widget removes and deletes itself inside that handler, and the
// adapter must not use its pointer for the rest of the event or for later ones. Memory checkers
// see a slip that the expectations do not.
TEST_F(LightWidgetAdapterTest, AWidgetDeletedByItsOwnHandlerIsTouchedNoMore)
{
    // The widget lies at (150, 30), 40 x 40: x = 160 is inside it, x = 120 outside.
    const auto click = [this](NSEventType down, NSEventType up, NSInteger count) {
        // A failed ASSERT leaves only this lambda, not the test; the case then shows up through
        // the flag checked in the loop.
        ASSERT_TRUE(NSEventTestInjectMouse(static_cast<NSWindow*>(window), down, CGPointMake(160, 50), count, 0));
        ASSERT_TRUE(NSEventTestInjectMouse(static_cast<NSWindow*>(window), up, CGPointMake(160, 50), count, 0));
    };
    const auto leftClick = [&] { click(NSEventTypeLeftMouseDown, NSEventTypeLeftMouseUp, 1); };
    const auto rightClick = [&] { click(NSEventTypeRightMouseDown, NSEventTypeRightMouseUp, 1); };
    const auto focusAndKey = [&] {
        // The click comes first because keys go to the widget that has the focus.
        leftClick();
        ASSERT_TRUE(NSEventTestInjectKey(NSEventTypeKeyDown, "a", nullptr, 0, 0));
        ASSERT_TRUE(NSEventTestInjectKey(NSEventTypeKeyUp, "a", nullptr, 0, 0));
    };
    const auto moveIn = [this] { ASSERT_TRUE(Mouse(NSEventTypeMouseMoved, 160)); };
    const struct
    {
        const char* handler;
        std::function<void()> events;
    } cases[] = {
        {"LeftButtonDown", leftClick},
        {"FocusIn", leftClick},
        {"LeftButtonUp", leftClick},
        {"LeftClick", leftClick},
        {"LeftDoubleClick", [&] { click(NSEventTypeLeftMouseDown, NSEventTypeLeftMouseUp, 2); }},
        {"RightButtonDown", rightClick},
        {"RightButtonUp", rightClick},
        {"RightClick", rightClick},
        {"MouseEnter", moveIn},
        {"MouseMove",
         [&] {
             moveIn();
             // The first move into a widget already brings an enter and a move, so this one
             // arrives where the deleted widget was.
             ASSERT_TRUE(Mouse(NSEventTypeMouseMoved, 165));
         }},
        {"MouseLeave",
         [&] {
             moveIn();
             // Column 120 belongs to b, so the mouse leaves the widget for another one and not for
             // empty space.
             ASSERT_TRUE(Mouse(NSEventTypeMouseMoved, 120));
         }},
        {"MouseLeave",
         [this] {
             // Left while captured, dragged out.
             ASSERT_TRUE(Mouse(NSEventTypeLeftMouseDown, 160));
             ASSERT_TRUE(Mouse(NSEventTypeLeftMouseDragged, 120));
             // Ends the press, so the next case does not start with a button held down.
             ASSERT_TRUE(Mouse(NSEventTypeLeftMouseUp, 120));
         }},
        {"MouseDrag",
         [this] {
             ASSERT_TRUE(Mouse(NSEventTypeLeftMouseDown, 160));
             ASSERT_TRUE(Mouse(NSEventTypeLeftMouseDragged, 165));
             ASSERT_TRUE(Mouse(NSEventTypeLeftMouseUp, 165));
         }},
        {"MouseWheel",
         [&] {
             // The wheel goes to the focused widget, so the focus is needed before scrolling.
             leftClick();
             ASSERT_TRUE(Scroll(160));
         }},
        {"KeyDown", focusAndKey},
        {"KeyUp", focusAndKey},
    };
    for (const auto& each : cases)
    {
        SCOPED_TRACE(each.handler);
        bool deleted = false;
        // On the heap, since the widget deletes itself.
        auto* pWidget = new CSelfDeletingWidget(each.handler, &deleted);
        // Covers columns 150 to 189, clear of b, which ends at 139.
        pWidget->SetPosition(C2DPoint(150, 30));
        tree.root.AddChild(pWidget, true, nullptr);
        each.events();
        EXPECT_TRUE(deleted);
        // Cleans up after a case whose handler did not run. The flag is tested first, so a deleted
        // widget is never passed to RemoveChild.
        if (!deleted && tree.root.RemoveChild(pWidget))
            delete pWidget;
        // Later input finds nothing of it.
        ASSERT_TRUE(Mouse(NSEventTypeMouseMoved, 165));
        ASSERT_TRUE(Mouse(NSEventTypeLeftMouseDown, 165));
        ASSERT_TRUE(Mouse(NSEventTypeLeftMouseUp, 165));
        ASSERT_TRUE(Scroll(165));
        ASSERT_TRUE(NSEventTestInjectKey(NSEventTypeKeyDown, "a", nullptr, 0, 0));
        // The press above has been released, and the deleted widget must not be left behind as the
        // capture either.
        EXPECT_EQ(nullptr, adapter->GetInputManager().GetCapture());
    }
}

// A press captures the widget under the mouse, and the capture lasts until the release, even
// outside the widget.
TEST_F(LightWidgetAdapterTest, PressMoveOutAndRelease)
{
    ASSERT_TRUE(Mouse(NSEventTypeMouseMoved, 30));
    EXPECT_EQ("a MouseEnter 20,19, a MouseMove 20,19", Take(tree.calls));
    ASSERT_TRUE(Mouse(NSEventTypeLeftMouseDown, 30));
    // The focus moves before the button is reported, so the handler for the press already finds
    // the widget focused.
    EXPECT_EQ("a FocusIn, a LeftButtonDown 20,19", Take(tree.calls));
    EXPECT_TRUE(tree.a.HasCapture());
    EXPECT_TRUE(tree.a.HasFocus());
    // Column 70 is past the right edge of a at 50. The position stays relative to a: 70 - 10 gives
    // 60.
    ASSERT_TRUE(Mouse(NSEventTypeLeftMouseDragged, 70));
    ASSERT_TRUE(Mouse(NSEventTypeLeftMouseDragged, 75));
    // The native widget reports each drag as a move too; the captured widget is left once and
    // keeps getting the moves outside.
    EXPECT_EQ("a MouseLeave, a MouseMove 60,19, a MouseDrag 60,19, a MouseMove 60,19, a MouseMove 65,19, "
              "a MouseDrag 65,19, a MouseMove 65,19",
              Take(tree.calls));
    ASSERT_TRUE(Mouse(NSEventTypeLeftMouseUp, 75));
    // The click follows the release although the mouse is outside: the capture decides, not the
    // position.
    EXPECT_EQ("a LeftButtonUp 65,19, a LeftClick 65,19", Take(tree.calls));
    EXPECT_FALSE(tree.a.HasCapture());
}

TEST_F(LightWidgetAdapterTest, TheCursorShownIsTheOneOfTheLightWidgetUnderTheMouse)
{
    std::unique_ptr<CCursor> pHand(CCursor::CreateSystemCursor(1));
    ASSERT_NE(pHand, nullptr);
    tree.a.SetCursor(pHand.get());
    // The first move finds the widget, the next shows its cursor.
    ASSERT_TRUE(Mouse(NSEventTypeMouseMoved, 30));
    ASSERT_TRUE(Mouse(NSEventTypeMouseMoved, 31));
    EXPECT_STREQ(NSCursorTestCurrentName(), "pointingHandCursor");
    // b has no cursor of its own, so the arrow comes back. Again one move changes the widget and
    // the next one shows the cursor.
    ASSERT_TRUE(Mouse(NSEventTypeMouseMoved, 110));
    ASSERT_TRUE(Mouse(NSEventTypeMouseMoved, 111));
    EXPECT_STREQ(NSCursorTestCurrentName(), "arrowCursor");
}

// Releasing over b does not hand b anything: a keeps the capture from the press, and position 100
// is 110 minus the left edge of a.
TEST_F(LightWidgetAdapterTest, PressOnOneReleaseOnAnother)
{
    ASSERT_TRUE(Mouse(NSEventTypeLeftMouseDown, 30));
    ASSERT_TRUE(Mouse(NSEventTypeLeftMouseDragged, 110));
    tree.calls.clear();
    ASSERT_TRUE(Mouse(NSEventTypeLeftMouseUp, 110));
    EXPECT_EQ("a LeftButtonUp 100,19, a LeftClick 100,19", Take(tree.calls));
}

TEST_F(LightWidgetAdapterTest, TheWheelGoesToTheFocusedWidget)
{
    ASSERT_TRUE(Mouse(NSEventTypeMouseMoved, 110));
    ASSERT_TRUE(Scroll(110));
    tree.calls.clear();
    // The mouse is over b, but hovering is not enough to receive the wheel.
    ASSERT_TRUE(Scroll(110));
    EXPECT_EQ("", Take(tree.calls)) << "no focus, nowhere";
    tree.a.SetFocus(true);
    tree.calls.clear();
    ASSERT_TRUE(Scroll(110));
    // The mouse has not left b, yet a gets the wheel, as it holds the focus.
    EXPECT_EQ("a MouseWheel", Take(tree.calls));
}

TEST_F(LightWidgetAdapterTest, LosingTheNativeFocus)
{
    ASSERT_TRUE(Mouse(NSEventTypeLeftMouseDown, 30));
    ASSERT_TRUE(tree.a.HasFocus());
    ASSERT_TRUE(tree.a.HasCapture());
    tree.calls.clear();
    // Takes the first responder status away from the adapter's view, which is how the native focus
    // is lost.
    WidgetTest::Msg(window, "makeFirstResponder:", nil);
    // The capture is dropped in the same step, without a call of its own to the widget.
    EXPECT_EQ("a FocusOut", Take(tree.calls));
    EXPECT_FALSE(tree.a.HasFocus());
    EXPECT_FALSE(tree.a.HasCapture());
    // The late release must find no captured widget and do no harm.
    ASSERT_TRUE(Mouse(NSEventTypeLeftMouseUp, 30));
}

TEST_F(LightWidgetAdapterTest, FocusOnHoverIsAppliedAtTheNextGetFocus)
{
    ASSERT_TRUE(Mouse(NSEventTypeMouseMoved, 30));
    tree.b.SetFocusOnHover(true);
    // Puts b on top of a, right under a mouse that does not move, so no event tells the adapter
    // about the change.
    tree.b.SetPosition(C2DPoint(10, 30));
    tree.calls.clear();
    // GetFocus is more than a getter: it looks again at what lies under the mouse and gives the
    // focus to b before it answers.
    EXPECT_EQ(&tree.b, adapter->GetInputManager().GetFocus());
    EXPECT_EQ("b FocusIn", Take(tree.calls));
}

TEST_F(LightWidgetAdapterTest, ANonFocusableWidgetHandsTheFocusToTheOneBelow)
{
    // Never positioned, so it sits at the left-top corner of a and covers columns 10 to 29 of the
    // root.
    CTestLightWidget cover(C2DSize(20, 20), &tree.calls, "c");
    tree.a.AddChild(&cover, false, nullptr);
    cover.SetFocusable(false);
    ASSERT_TRUE(Mouse(NSEventTypeLeftMouseDown, 15));
    // Button and focus part ways: the cover gets the press at 15 - 10 = 5, while the focus goes to
    // a beneath it, here after the press.
    EXPECT_EQ("c LeftButtonDown 5,19, a FocusIn", Take(tree.calls));
    EXPECT_TRUE(tree.a.HasFocus());
    ASSERT_TRUE(Mouse(NSEventTypeLeftMouseUp, 15));
    // The cover is a local, so it has to leave the tree before it is destroyed.
    tree.a.RemoveChild(&cover);
}

// Deletes a subtree whose inner widget holds the focus, the capture and a drop target, then sends
// each kind of input that could still find it.
TEST_F(LightWidgetAdapterTest, DeletedFocusedAndCapturedWidgetsAreForgotten)
{
    // The next events must not reach the deleted widgets.
    auto* pBox = new CTestLightWidget(C2DSize(60, 60));
    auto* pInner = new CTestLightWidget(C2DSize(40, 40), &tree.calls, "inner");
    // Ownership is nested: b owns the box and the box owns the inner widget, so emptying b deletes
    // both.
    pBox->AddChild(pInner, true, nullptr);
    tree.b.AddChild(pBox, true, nullptr);
    CFormatsTarget target({"text"});
    pInner->AddDropTarget(&target);
    ASSERT_TRUE(Mouse(NSEventTypeMouseMoved, 110));
    ASSERT_TRUE(Mouse(NSEventTypeLeftMouseDown, 110));
    ASSERT_TRUE(pInner->HasFocus());
    ASSERT_TRUE(pInner->HasCapture());
    tree.calls.clear();
    // The drop target is a local of the test and survives. Only its registration has to vanish
    // with the widget.
    tree.b.RemoveAllChildren();
    EXPECT_EQ(nullptr, adapter->GetInputManager().GetDropTarget()) << "its registrations went with it";
    ASSERT_TRUE(Mouse(NSEventTypeLeftMouseDragged, 115));
    ASSERT_TRUE(Mouse(NSEventTypeLeftMouseUp, 115));
    ASSERT_TRUE(Scroll(115));
    ASSERT_TRUE(NSEventTestInjectKey(NSEventTypeKeyDown, "a", nullptr, 0, 0));
    // With the capture gone, b is found afresh at 115 - 100 = 15. It gets the release but no
    // click, as the press was not its own, and the wheel and the key go nowhere.
    EXPECT_EQ("b MouseEnter 15,19, b MouseMove 15,19, b LeftButtonUp 15,19", Take(tree.calls))
        << "the widget below takes over; nothing has the focus";
}

// The adapter has one drop target and one drag source for the whole tree. They exist as long as at
// least one light widget has something registered.
TEST_F(LightWidgetAdapterTest, DropFormatsAndDragSourcesAreCounted)
{
    CFormatsTarget text({"text"});
    CFormatsTarget more({"text", "url"});
    tree.a.AddDropTarget(&text);
    tree.b.AddDropTarget(&more);
    CLightWidgetAdapterDropTarget* pTarget = adapter->GetInputManager().GetDropTarget();
    ASSERT_NE(nullptr, pTarget);
    // "text" is registered by both widgets but listed once.
    EXPECT_EQ((std::vector<std::string> {"text", "url"}), DragDropTest::Texts(pTarget->BuildSupportedTypesIterator()));
    tree.b.RemoveDropTarget(&more);
    // Counting is what keeps "text" here: b has withdrawn it, a has not. A plain set would have
    // lost it.
    EXPECT_EQ((std::vector<std::string> {"text"}),
              DragDropTest::Texts(adapter->GetInputManager().GetDropTarget()->BuildSupportedTypesIterator()));
    tree.a.RemoveDropTarget(&text);
    EXPECT_EQ(nullptr, adapter->GetInputManager().GetDropTarget());

    CDragDropSourceBase one, two;
    tree.a.AddDragSource(&one);
    tree.b.AddDragSource(&two);
    EXPECT_EQ(2, adapter->GetInputManager().GetDragSourceCount());
    tree.a.RemoveDragSource(&one);
    // One source is still registered, so the shared one must stay until the last is removed.
    EXPECT_NE(nullptr, adapter->GetInputManager().GetDragSource());
    tree.b.RemoveDragSource(&two);
    EXPECT_EQ(nullptr, adapter->GetInputManager().GetDragSource());
}

TEST_F(LightWidgetAdapterTest, AMoveBetweenParentsKeepsTheCountsExact)
{
    // A move inside one tree registers nothing again.
    CFormatsTarget text({"text"});
    tree.a.AddDropTarget(&text);
    tree.a.SetParent(&tree.b, false, nullptr);
    tree.a.SetParent(&tree.root, false, nullptr);
    // Had either move registered the target again or failed to keep it, the count would be 2 or 0.
    EXPECT_EQ(1, adapter->GetInputManager().GetDropFormatCount());
    tree.a.RemoveDropTarget(&text);
    EXPECT_EQ(0, adapter->GetInputManager().GetDropFormatCount());
    EXPECT_EQ(nullptr, adapter->GetInputManager().GetDropTarget());
}

// The root and the adapter mirror each other's size and enabled state, whichever side is changed.
TEST_F(LightWidgetAdapterTest, SizeAndEnableFollowBothWays)
{
    TestSupport::CFunctionCommand rootSizes;
    tree.root.GetSizeEvent().AddListener(&rootSizes);
    tree.root.SetSize(C2DSize(150, 80));
    EXPECT_EQ(C2DSize(150, 80), adapter->GetSize());
    adapter->SetSize(C2DSize(120, 60));
    EXPECT_EQ(C2DSize(120, 60), tree.root.GetSize());
    // Two changes, two runs: the echo from the other side must not set the same size again and
    // notify once more.
    EXPECT_EQ(2, rootSizes.GetRuns()) << "one step each way";
    tree.root.SetEnabled(false);
    EXPECT_FALSE(adapter->IsEnabled());
    adapter->SetEnabled(true);
    EXPECT_TRUE(tree.root.IsEnabled());
    Core::ICommand* pCommand = &rootSizes;
    // The listener is a local and dies before the tree, so it has to leave the event here. It is
    // also not to be deleted.
    tree.root.GetSizeEvent().RemoveListener(pCommand, false);
}

TEST_F(LightWidgetAdapterTest, ResetInputEmptiesTheTreeAfterTheFocus)
{
    // Owned by the root and thus deleted by the reset. The test does not touch the pointer after
    // that.
    auto* pOwned = new CTestLightWidget(C2DSize(10, 10), &tree.calls, "owned");
    tree.root.AddChild(pOwned, true, nullptr);
    pOwned->SetFocus(true);
    // Makes a the hovered widget, so the reset has a hover to forget as well as a focus.
    ASSERT_TRUE(Mouse(NSEventTypeMouseMoved, 30));
    tree.calls.clear();
    adapter->ResetInput();
    // The owned widget could still report the loss of the focus, which shows that the focus is
    // taken away before the tree is emptied.
    EXPECT_EQ("owned FocusOut", Take(tree.calls));
    EXPECT_EQ(nullptr, adapter->GetCursor()) << "no hover";
    // a is not owned by the root, so it outlives the reset and can be asked for its parent.
    EXPECT_EQ(nullptr, tree.a.GetParent());
    // The caller owns the iterator that GetChildren returns.
    std::unique_ptr<Containers::I2WaysIterator<ILightWidget>> pChildren(tree.root.GetChildren());
    pChildren->Begin();
    EXPECT_TRUE(pChildren->IsEnd());
}
