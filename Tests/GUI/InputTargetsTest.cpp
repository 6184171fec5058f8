// Input targets: forwarding chains in front of the native defaults, which hand what they get
// back to the Cocoa superclass.

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "EventTestSupport.h"
#include "Support/AllocationCounter.h"
#include "Vantry/GUI/CInputTargets.h"
#include "Vantry/GUI/COSXGUIEvents.h"

using namespace Vantry::GUI;
using namespace Vantry::GUI::Private;
using namespace GUIEventTest;
using Vantry::Core::C2DRectangle;
using Vantry::Core::C2DSize;

namespace {

using Strings = std::vector<std::string>;

// The widget's default processing: the message goes to the superclass of the test view.
class CSuperclassProc : public IWindowProc
{
public:
    // Each call leaves one line in Log() that starts with "Base" and names the selector of the
    // native message, so the tests count those lines to see whether a chain reached its end.
    void DefaultProc(INativeEvent& event) override { event.CallSuper(BaseClass()); }
};

// Replaces a single operation. The inherited constructor takes the next target, and the operations
// not overridden here keep the forwarding of CMouseTarget.
class CClickTarget : public CMouseTarget
{
public:
    using CMouseTarget::CMouseTarget;
    // The base version is not called, so a left click ends here and the next target never sees it.
    void OnLeftClick(const IMouseEvent&) override { Log().push_back("click"); }
};

// Gives each test an instance of the test subclass to receive the messages, and a proc that the
// native targets use to reach the superclass.
class InputTargetsTest : public EventWindowTest
{
protected:
    void SetUp() override
    {
        EventWindowTest::SetUp();
        object = NewObject(SubClass());
    }
    void TearDown() override
    {
        // Undoes SetUp in reverse order: the object made last goes first, then the window of the
        // base fixture.
        Msg(object, "release");
        EventWindowTest::TearDown();
    }

    id object = nil;
    CSuperclassProc proc;
};

// A null next target is a valid end of a chain: the operations do nothing, and those with a result
// answer false.
TEST_F(InputTargetsTest, TargetWithoutNextIgnoresEverything)
{
    // One native message backs the mouse, wheel and key events. Its kind does not matter here,
    // since nothing may be handed on to Cocoa.
    COSXNativeNSEvent native(object, sel_registerName("mouseDown:"), Mouse(NSEventTypeLeftMouseDown, {5, 5}));
    COSXMouseEvent mouse(native, true, false, false);
    COSXMouseWheelEvent wheel(native);
    COSXKeyEvent key(native);
    // Drops what the setup may have logged, so that the final check sees the calls below and
    // nothing else.
    Log().clear();
    CMouseTarget mouseTarget(nullptr);
    mouseTarget.OnLeftButtonDown(mouse);
    mouseTarget.OnLeftClick(mouse);
    mouseTarget.OnRightClick(mouse);
    mouseTarget.OnMouseLeave(mouse);
    mouseTarget.OnMouseWheel(wheel);
    EXPECT_FALSE(mouseTarget.OnMouseDrag(mouse));
    CKeyboardTarget keyboardTarget(nullptr);
    keyboardTarget.OnKeyDown(key);
    keyboardTarget.OnFocusIn(key);
    EXPECT_FALSE(keyboardTarget.WantsKey(key));
    EXPECT_TRUE(Log().empty());
}

// Chain: CClickTarget, then CNativeMouseTarget, then proc, then the superclass.
TEST_F(InputTargetsTest, OverriddenClickKeepsTheClickAndPassesTheRestToCocoa)
{
    CNativeMouseTarget native(&proc);
    CClickTarget target(&native);
    COSXNativeNSEvent downMessage(object, sel_registerName("mouseDown:"), Mouse(NSEventTypeLeftMouseDown, {5, 5}));
    COSXMouseEvent down(downMessage, true, false, false);
    // This first pass is wiped by the Clear below. The same event object is sent again afterwards
    // and must still reach the superclass, so handing an event on does not use it up.
    target.OnLeftButtonDown(down);
    COSXNativeNSEvent upMessage(object, sel_registerName("mouseUp:"), Mouse(NSEventTypeLeftMouseUp, {5, 5}));
    COSXMouseEvent up(upMessage, false, false, false);
    Log().clear();
    target.OnLeftButtonDown(down);
    target.OnLeftButtonUp(up);
    // The native default would pass a left click to Cocoa too, so a third "Base" line would appear
    // here if the override forwarded it.
    target.OnLeftClick(up);
    EXPECT_EQ(Log(), (Strings{"Base mouseDown:", "Base mouseUp:", "click"}));
}

// A table over the mouse operations: each one is called through a forwarding target, and the log
// shows whether the native default passed it to the superclass.
TEST_F(InputTargetsTest, NativeDefaultsPassAllButTheQuietOperationsToCocoa)
{
    CNativeMouseTarget native(&proc);
    CMouseTarget target(&native);
    COSXNativeNSEvent message(object, sel_registerName("rightMouseUp:"), Mouse(NSEventTypeRightMouseDown, {5, 5}));
    COSXMouseEvent mouse(message, false, false, true);
    COSXMouseWheelEvent wheel(message);
    struct Case
    {
        const char* name;
        // A plain function pointer is enough because the lambdas below capture nothing. Their
        // auto& parameter takes its type from this signature, so rows that do not use the wheel
        // event need not name it.
        void (*call)(IMouseTarget&, const IMouseEvent&, const IMouseWheelEvent&);
        // Says whether the superclass is called, not what the operation returns: OnMouseDrag
        // returns false and still reaches Cocoa.
        bool reachesCocoa;
    };
    const Case cases[] = {
        {"OnLeftButtonDown", [](IMouseTarget& t, const IMouseEvent& e, auto&) { t.OnLeftButtonDown(e); }, true},
        {"OnLeftButtonUp", [](IMouseTarget& t, const IMouseEvent& e, auto&) { t.OnLeftButtonUp(e); }, true},
        {"OnLeftClick", [](IMouseTarget& t, const IMouseEvent& e, auto&) { t.OnLeftClick(e); }, true},
        {"OnLeftDoubleClick", [](IMouseTarget& t, const IMouseEvent& e, auto&) { t.OnLeftDoubleClick(e); }, true},
        {"OnRightButtonDown", [](IMouseTarget& t, const IMouseEvent& e, auto&) { t.OnRightButtonDown(e); }, true},
        {"OnRightButtonUp", [](IMouseTarget& t, const IMouseEvent& e, auto&) { t.OnRightButtonUp(e); }, true},
        {"OnRightClick", [](IMouseTarget& t, const IMouseEvent& e, auto&) { t.OnRightClick(e); }, false},
        {"OnRightDoubleClick", [](IMouseTarget& t, const IMouseEvent& e, auto&) { t.OnRightDoubleClick(e); }, true},
        {"OnMouseEnter", [](IMouseTarget& t, const IMouseEvent& e, auto&) { t.OnMouseEnter(e); }, false},
        {"OnMouseMove", [](IMouseTarget& t, const IMouseEvent& e, auto&) { t.OnMouseMove(e); }, false},
        {"OnMouseHover", [](IMouseTarget& t, const IMouseEvent& e, auto&) { t.OnMouseHover(e); }, true},
        {"OnMouseLeave", [](IMouseTarget& t, const IMouseEvent& e, auto&) { t.OnMouseLeave(e); }, false},
        {"OnMouseDrag", [](IMouseTarget& t, const IMouseEvent& e, auto&) { EXPECT_FALSE(t.OnMouseDrag(e)); }, true},
        {"OnMouseWheel", [](IMouseTarget& t, const IMouseEvent&, const IMouseWheelEvent& w) { t.OnMouseWheel(w); },
         true},
    };
    for (const Case& c : cases)
    {
        // Cleared for each row, so that one row's line is not counted for the next.
        Log().clear();
        c.call(target, mouse, wheel);
        // Exactly one line is expected, so a target that forwarded an event twice would fail as
        // well. The name tells which row broke.
        EXPECT_EQ(Log().size(), c.reachesCocoa ? 1u : 0u) << c.name;
    }
}

// WantsKey is a question and is answered false without a call to the superclass; the other
// operations hand the native message on.
TEST_F(InputTargetsTest, KeyboardChainReachesCocoaButWantsNoKey)
{
    CNativeKeyboardTarget native(&proc);
    CKeyboardTarget target(&native);
    // All operations below share this message. The superclass gets the message's own selector
    // whatever the operation is, so even OnFocusIn and OnKeyUp are logged as "Base keyDown:".
    COSXNativeNSEvent message(object, sel_registerName("keyDown:"), KeyDown("a"));
    COSXKeyEvent key(message);
    Log().clear();
    EXPECT_FALSE(target.WantsKey(key));
    target.OnKeyDown(key);
    target.OnOtherKeyEvent(key);
    target.OnFocusIn(key);
    target.OnFocusOut(key);
    target.OnKeyUp(key);
    // Six calls give five lines: WantsKey adds none.
    EXPECT_EQ(Log(), (Strings(5, "Base keyDown:")));
    // A modifier-key event passes nothing on.
    COSXModifierKeyEvent modifier(message, Vantry::GUI::Keys::kShift);
    Log().clear();
    target.OnKeyDown(modifier);
    EXPECT_TRUE(Log().empty());
}

// Unlike the mouse and keyboard defaults, the widget handler sends nothing to the superclass by
// itself. That takes an explicit PassToSuper.
TEST_F(InputTargetsTest, WidgetEventsChainLetsOpeningGoAhead)
{
    CNativeWidgetEventsHandler native(&proc);
    CWidgetEventsTarget target(&native);
    COSXOpenEvent open(C2DRectangle(0, 0, 10, 10));
    COSXSizeEvent size(C2DSize(3, 4));
    COSXPositionEvent position(1, 2);
    COSXNativeBoolEvent enableMessage(object, sel_registerName("setEnabled:"), true);
    COSXEnableEvent enable(enableMessage);
    Log().clear();
    // The native default at the end of the chain agrees to the opening, and the forwarding target
    // must return that answer unchanged.
    EXPECT_TRUE(target.OnOpen(open));
    target.OnSize(size);
    target.OnMove(position);
    target.OnEnable(enable);
    target.OnOtherEvent(size);
    target.OnClose(size);
    target.OnMovedToWindow(size);
    EXPECT_TRUE(Log().empty());
    // The enable event still carries its native message with the value true, which the superclass
    // logs as YES.
    native.PassToSuper(enable);
    EXPECT_EQ(Log(), (Strings{"Base setEnabled: YES"}));
}

TEST_F(InputTargetsTest, MouseEventThroughThreeTargetsAllocatesNothing)
{
    // The end of the chain. It handles the event without logging, because a log entry could itself
    // allocate and spoil the count.
    class CCounting : public IMouseTarget
    {
    public:
        void OnLeftButtonDown(const IMouseEvent&) override {}
        void OnLeftButtonUp(const IMouseEvent&) override {}
        void OnLeftClick(const IMouseEvent&) override {}
        void OnLeftDoubleClick(const IMouseEvent&) override {}
        void OnRightButtonDown(const IMouseEvent&) override {}
        void OnRightButtonUp(const IMouseEvent&) override {}
        void OnRightClick(const IMouseEvent&) override {}
        void OnRightDoubleClick(const IMouseEvent&) override {}
        void OnMouseEnter(const IMouseEvent&) override {}
        // Adding up the positions proves that the event really travelled through the chain and was
        // not dropped early.
        void OnMouseMove(const IMouseEvent& event) override { x += event.GetPosition().GetX(); }
        void OnMouseHover(const IMouseEvent&) override {}
        void OnMouseLeave(const IEvent&) override {}
        bool OnMouseDrag(const IMouseEvent&) override { return false; }
        void OnMouseWheel(const IMouseWheelEvent&) override {}
        int x = 0;
    } last;
    // Built from the end backwards, as each target needs the next one: first, then second, then
    // last.
    CMouseTarget second(&last);
    CMouseTarget first(&second);
    // Created outside the lambda, so the allocation of the Cocoa event itself is not part of the
    // measurement.
    NSEvent* moved = Mouse(NSEventTypeLeftMouseDown, {7, 5});
    // The first pass may register the selector and fill the runtime's caches: a later event
    // must not allocate.
    SEL selector = sel_registerName("mouseMoved:");
    auto dispatch = [&] {
        // Both wrappers are built inside the measured call, so they must not allocate either.
        COSXNativeNSEvent message(view, selector, moved);
        COSXMouseEvent mouse(message, false, false, false);
        first.OnMouseMove(mouse);
    };
    dispatch();
    // Reset before counting is switched on, so that earlier allocations cannot leak into the
    // result.
    TestSupport::g_nAllocations = 0;
    TestSupport::g_bCounting = true;
    dispatch();
    // Switched off before the checks, since the test framework may allocate in them.
    TestSupport::g_bCounting = false;
    EXPECT_EQ(TestSupport::g_nAllocations.load(), 0);
    // Both passes arrived: 7 from the first and 7 from the counted one make 14.
    EXPECT_EQ(last.x, 14);
}

} // namespace
