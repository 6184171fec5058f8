/*
 * Creates windows through the fixture and checks frame arithmetic, key and first responder
 * handover, closing, child windows, and the values that windows and the screen report. Order
 * matters in many of these tests, so window callbacks and posted notifications are written as text
 * into one shared log and compared as a sequence. Windows are released by their own close unless a
 * test turns that off, so a test closes each window once and does not use the pointer afterwards.
 * Expected positions depend on a title bar 22 high and, for centring, on a 1920 x 1080 screen.
 */
#include "AppKitTestFixture.h"

#include <string>
#include <vector>

using namespace AppKitTest;

namespace {

using Log = std::vector<std::string>;

class NSWindowTest : public AppKitTestBase
{
};

constexpr NSUInteger kTitled = NSWindowStyleMaskTitled | NSWindowStyleMaskClosable;

bool EqualRects(CGRect a, CGRect b)
{
    return CGRectEqualToRect(a, b);
}

// Checks that the two conversions are inverses for each style, and that the class methods, the
// instance methods and a real window agree on them.
TEST_F(NSWindowTest, FrameAndContentRectsForTitledAndUntitledStyles)
{
    struct Case
    {
        NSUInteger style;
        CGRect content;
        CGRect frame;
    };
    // The title bar sits above the content, so it adds 22 to the height and leaves the origin
    // alone: 200 becomes 222. The titled bit alone decides this; closable and resizable without it
    // add nothing, and a utility window gets the same 22. A content height of 0 is valid and gives
    // a frame of 22.
    const Case cases[] = {
        {kTitled, CGRectMake(10, 20, 300, 200), CGRectMake(10, 20, 300, 222)},
        {NSWindowStyleMaskTitled | NSWindowStyleMaskUtilityWindow, CGRectMake(0, 0, 50, 0), CGRectMake(0, 0, 50, 22)},
        {NSWindowStyleMaskBorderless, CGRectMake(10, 20, 300, 200), CGRectMake(10, 20, 300, 200)},
        {NSWindowStyleMaskClosable | NSWindowStyleMaskResizable, CGRectMake(1, 2, 3, 4), CGRectMake(1, 2, 3, 4)},
    };
    id cls = ClassObject("NSWindow");
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.style);
        EXPECT_TRUE(EqualRects(MsgRect(cls, "frameRectForContentRect:styleMask:", c.content, c.style), c.frame));
        EXPECT_TRUE(EqualRects(MsgRect(cls, "contentRectForFrameRect:styleMask:", c.frame, c.style), c.content));
        id window = NewWindow(c.content, c.style);
        EXPECT_TRUE(EqualRects(MsgRect(window, "frame"), c.frame));
        EXPECT_TRUE(EqualRects(MsgRect(window, "frameRectForContentRect:", c.content), c.frame));
        EXPECT_TRUE(EqualRects(MsgRect(window, "contentRectForFrameRect:", c.frame), c.content));
        // The content view's frame is in window coordinates, so it starts at (0, 0) wherever the
        // window stands on the screen.
        CGRect contentFrame = MsgRect(Msg<id>(window, "contentView"), "frame");
        EXPECT_TRUE(EqualRects(contentFrame, CGRectMake(0, 0, c.content.size.width, c.content.size.height)));
        Msg(window, "close");
    }
}

TEST_F(NSWindowTest, SetFrameTopLeftPointThenFrame)
{
    id window = NewWindow(CGRectMake(0, 0, 300, 200));
    // The origin of a frame is its bottom-left corner, so a top edge at 900 with a frame height of
    // 222 puts y at 678.
    Msg(window, "setFrameTopLeftPoint:", CGPointMake(100, 900));
    EXPECT_TRUE(EqualRects(MsgRect(window, "frame"), CGRectMake(100, 678, 300, 222)));
    // Centres the whole frame, title bar included: (1920 - 300) / 2 = 810 and (1080 - 222) / 2 =
    // 429.
    Msg(window, "center");
    EXPECT_TRUE(EqualRects(MsgRect(window, "frame"), CGRectMake(810, 429, 300, 222)));
    // The size given is the content's, so the frame becomes 100 + 22 = 122 high. The bottom-left
    // corner stays put and the top edge moves.
    Msg(window, "setContentSize:", CGSizeMake(400, 100));
    EXPECT_TRUE(EqualRects(MsgRect(window, "frame"), CGRectMake(810, 429, 400, 122)));
    // Base coordinates start at the frame's bottom-left corner, so the conversion adds the origin:
    // 810 + 5 and 429 + 6. The way back must undo it exactly.
    CGPoint screen = Msg<CGPoint>(window, "convertBaseToScreen:", CGPointMake(5, 6));
    EXPECT_EQ(screen.x, 815);
    EXPECT_EQ(screen.y, 435);
    CGPoint base = Msg<CGPoint>(window, "convertScreenToBase:", screen);
    EXPECT_EQ(base.x, 5);
    EXPECT_EQ(base.y, 6);
    Msg(window, "close");
}

TEST_F(NSWindowTest, ExactlyOneKeyWindowWithBecomeAndResignInOrder)
{
    Log log;
    Probe a, b, refusing;
    a.name = "a";
    b.name = "b";
    refusing.name = "refusing";
    // One log for the three windows lets the test see that a resigns before b becomes key, which
    // separate logs could not show.
    a.log = b.log = refusing.log = &log;
    refusing.canBecomeKey = false;
    id wa = NewWindow(CGRectMake(0, 0, 10, 10), kTitled, &a);
    id wb = NewWindow(CGRectMake(0, 0, 10, 10), kTitled, &b);
    id wr = NewWindow(CGRectMake(0, 0, 10, 10), kTitled, &refusing);
    Msg(wa, "makeKeyAndOrderFront:", static_cast<id>(nullptr));
    Msg(wb, "makeKeyWindow");
    // The window is already key, so the repeated call must not send a second pair of callbacks.
    Msg(wb, "makeKeyWindow");
    // This window refuses to become key. The refusal has to come before the current key window is
    // asked to resign, or the log would show b resigning and no window would be key.
    Msg(wr, "makeKeyWindow");
    EXPECT_EQ(log, (Log{"a becomeKeyWindow", "a resignKeyWindow", "b becomeKeyWindow"}));
    EXPECT_FALSE(Msg<BOOL>(wa, "isKeyWindow"));
    EXPECT_TRUE(Msg<BOOL>(wb, "isKeyWindow"));
    EXPECT_FALSE(Msg<BOOL>(wr, "isKeyWindow"));
    log.clear();
    // Ordering the key window out takes its key status away. No other window is made key in its
    // place, not even wa, which was ordered front earlier.
    Msg(wb, "orderOut:", static_cast<id>(nullptr));
    EXPECT_EQ(log, (Log{"b resignKeyWindow"}));
    EXPECT_FALSE(Msg<BOOL>(wb, "isVisible"));
    for (id w : {wa, wb, wr})
        Msg(w, "close");
}

// The current responder is asked to resign first, and the new one is asked to accept only after
// that. A refusal at the first step changes nothing, while a refusal at the second leaves the
// window itself as first responder. Both make the call answer NO.
TEST_F(NSWindowTest, MakeFirstResponderAsksTheOldAndTheNew)
{
    Log log;
    Probe accepting, refusing, sticky;
    accepting.name = "accepting";
    refusing.name = "refusing";
    sticky.name = "sticky";
    accepting.log = refusing.log = sticky.log = &log;
    accepting.acceptsFirstResponder = sticky.acceptsFirstResponder = true;
    sticky.refusesToResign = true;
    id window = NewWindow(CGRectMake(0, 0, 50, 50));
    id content = Msg<id>(window, "contentView");
    id va = NewView(CGRectMake(0, 0, 5, 5), &accepting);
    id vr = NewView(CGRectMake(0, 0, 5, 5), &refusing);
    id vs = NewView(CGRectMake(0, 0, 5, 5), &sticky);
    for (id v : {va, vr, vs})
        Msg(content, "addSubview:", v);
    // With nothing chosen yet, the window is its own first responder.
    EXPECT_EQ(Msg<id>(window, "firstResponder"), window);
    EXPECT_TRUE(Msg<BOOL>(window, "makeFirstResponder:", va));
    EXPECT_EQ(Msg<id>(window, "firstResponder"), va);
    log.clear();
    // By the time vr declines, va has already resigned and is not reinstated, so the role falls
    // back to the window.
    EXPECT_FALSE(Msg<BOOL>(window, "makeFirstResponder:", vr));
    EXPECT_EQ(log, (Log{"accepting resignFirstResponder", "refusing acceptsFirstResponder"}));
    EXPECT_EQ(Msg<id>(window, "firstResponder"), window);
    EXPECT_TRUE(Msg<BOOL>(window, "makeFirstResponder:", vs));
    // Here vs keeps the role, even though va would have accepted it.
    EXPECT_FALSE(Msg<BOOL>(window, "makeFirstResponder:", va)) << "the first responder refuses to resign";
    EXPECT_EQ(Msg<id>(window, "firstResponder"), vs);
    // Lifted before the removal, so that the view is willing to resign when it leaves the window.
    sticky.refusesToResign = false;
    Msg(vs, "removeFromSuperview");
    EXPECT_EQ(Msg<id>(window, "firstResponder"), window) << "a view leaving the window stops being first responder";
    // The responder chain runs from a view to its superview and from the content view to the
    // window.
    EXPECT_EQ(Msg<id>(va, "nextResponder"), content);
    EXPECT_EQ(Msg<id>(content, "nextResponder"), window);
    for (id v : {va, vr, vs})
        Msg(v, "release");
    Msg(window, "close");
}

// Appends the name of whichever notification arrives, so the same observer also serves the resize
// and move test. The log is reached through a raw pointer in the instance variable and must
// outlive the observer's registration.
void NoteWillClose(id self, SEL, id notification)
{
    void* log = nullptr;
    object_getInstanceVariable(self, "probe", &log);
    static_cast<Log*>(log)->push_back(Msg<const char*>(Msg<id>(notification, "name"), "UTF8String"));
}

// Returns an observer that the caller owns and must release. Its class is built once per process,
// since the test cases that call this share it and a class name can be registered a single time.
id NewCloseObserver(Log* log)
{
    static Class cls = [] {
        Class c = objc_allocateClassPair(objc_getClass("NSObject"), "WindowCloseObserver", 0);
        class_addIvar(c, "probe", sizeof(void*), 3, "^v");
        class_addMethod(c, sel_registerName("willClose:"), reinterpret_cast<IMP>(NoteWillClose), "v@:@");
        objc_registerClassPair(c);
        return c;
    }();
    id observer = Msg<id>(Msg<id>(reinterpret_cast<id>(cls), "alloc"), "init");
    object_setInstanceVariable(observer, "probe", log);
    return observer;
}

TEST_F(NSWindowTest, ClosePostsWillCloseBeforeReleasing)
{
    Log log;
    Probe probe;
    probe.name = "window";
    probe.log = &log;
    id window = NewWindow(CGRectMake(0, 0, 10, 10), kTitled, &probe);
    // Writes into the same log as the window's probe, which puts the notification and the window's
    // callbacks in one sequence.
    id observer = NewCloseObserver(&log);
    id center = Msg<id>(ClassObject("NSNotificationCenter"), "defaultCenter");
    Msg(center, "addObserver:selector:name:object:", observer, sel_registerName("willClose:"),
        NSWindowWillCloseNotification, window);
    Msg(window, "makeKeyAndOrderFront:", static_cast<id>(nullptr));
    // Drops the line from becoming key, so that what follows is the work of close alone.
    log.clear();
    Msg(window, "close");
    // Observers hear of the closing while the window is still key and alive, so they can still use
    // it. Deallocation comes last, as a window is released when closed by default.
    EXPECT_EQ(log, (Log{"NSWindowWillCloseNotification", "window resignKeyWindow", "window dealloc"}));
    Msg(observer, "release");
}

TEST_F(NSWindowTest, WindowNotReleasedWhenClosedSurvivesClose)
{
    Log log;
    Probe probe;
    probe.name = "window";
    probe.log = &log;
    id window = NewWindow(CGRectMake(0, 0, 10, 10), kTitled, &probe);
    // Close now just hides the window, and the reference from creation stays with the test, which
    // has to release it.
    Msg(window, "setReleasedWhenClosed:", NO);
    Msg(window, "orderFront:", static_cast<id>(nullptr));
    Msg(window, "close");
    // The window was ordered front but never made key, so closing it has no key status to resign
    // and the log stays empty.
    EXPECT_TRUE(log.empty());
    EXPECT_FALSE(Msg<BOOL>(window, "isVisible"));
    Msg(window, "release");
    EXPECT_EQ(log, (Log{"window dealloc"}));
}

// Pressing the button asks windowShouldClose: first and closes only on a yes. The probe is read at
// each press, so changing it between presses changes the answer.
TEST_F(NSWindowTest, CloseButtonHonoursWindowShouldClose)
{
    Log log;
    Probe probe;
    probe.name = "window";
    probe.log = &log;
    probe.shouldClose = 0;
    id window = NewWindow(CGRectMake(0, 0, 10, 10), kTitled, &probe);
    EXPECT_FALSE(NSWindowTestPressCloseButton(reinterpret_cast<NSWindow*>(window)));
    EXPECT_EQ(log, (Log{"window windowShouldClose:"}));
    probe.shouldClose = 1;
    log.clear();
    EXPECT_TRUE(NSWindowTestPressCloseButton(reinterpret_cast<NSWindow*>(window)));
    // The accepted press also released the window, which is why there is no close at the end of
    // this test.
    EXPECT_EQ(log, (Log{"window windowShouldClose:", "window dealloc"}));
}

TEST_F(NSWindowTest, ChildWindowsAndParentWindow)
{
    id parent = NewWindow(CGRectMake(0, 0, 10, 10));
    id child = NewWindow(CGRectMake(0, 0, 5, 5));
    Msg(parent, "orderFront:", static_cast<id>(nullptr));
    // The child was never ordered in itself; being attached to a visible parent is what shows it.
    Msg(parent, "addChildWindow:ordered:", child, NSInteger(NSWindowAbove));
    EXPECT_EQ(Msg<id>(child, "parentWindow"), parent);
    EXPECT_EQ(Msg<NSUInteger>(Msg<id>(parent, "childWindows"), "count"), 1u);
    EXPECT_TRUE(Msg<BOOL>(child, "isVisible")) << "a child of a shown window is shown";
    Msg(parent, "removeChildWindow:", child);
    EXPECT_EQ(Msg<id>(child, "parentWindow"), nullptr);
    Msg(parent, "addChildWindow:ordered:", child, NSInteger(NSWindowAbove));
    // Closing the parent releases it. It detaches the child first, so the child is not left with a
    // pointer to a freed parent, and the child stays open until it is closed separately.
    Msg(parent, "close");
    EXPECT_EQ(Msg<id>(child, "parentWindow"), nullptr) << "a closed parent lets its children go";
    Msg(child, "close");
}

TEST_F(NSWindowTest, FrameChangesPostResizeAndMove)
{
    Log log;
    id window = NewWindow(CGRectMake(0, 0, 100, 100));
    id observer = NewCloseObserver(&log);
    id center = Msg<id>(ClassObject("NSNotificationCenter"), "defaultCenter");
    Msg(center, "addObserver:selector:name:object:", observer, sel_registerName("willClose:"),
        NSWindowDidResizeNotification, window);
    Msg(center, "addObserver:selector:name:object:", observer, sel_registerName("willClose:"),
        NSWindowDidMoveNotification, window);
    // A notification follows what really changed in the frame, not which setter was called or the
    // display flag. This call moves the window and the next one changes just its size; the third
    // changes both and posts twice, and the last repeats the same frame and posts nothing: 1 + 1 +
    // 2 + 0 = 4.
    Msg(window, "setFrameOrigin:", CGPointMake(5, 5));
    Msg(window, "setFrame:display:", CGRectMake(5, 5, 50, 50), NO);
    Msg(window, "setFrame:display:", CGRectMake(6, 6, 60, 60), YES);
    Msg(window, "setFrame:display:", CGRectMake(6, 6, 60, 60), YES);
    EXPECT_EQ(log.size(), 4u) << "move; resize; resize and move; nothing";
    // The content view follows the frame less the title bar: 60 - 22 = 38.
    CGRect content = MsgRect(Msg<id>(window, "contentView"), "frame");
    EXPECT_TRUE(EqualRects(content, CGRectMake(0, 0, 60, 38)));
    Msg(center, "removeObserver:", observer);
    Msg(observer, "release");
    Msg(window, "close");
}

// Each setTitle: adds an entry, even for a title used before, and a nil title is recorded as an
// empty string. Creating the window adds none. An index equal to the count answers null, and so
// does a count of 0 for a null window.
TEST_F(NSWindowTest, TheTitlesGivenAreRecordedInOrder)
{
    id window = NewWindow(CGRectMake(0, 0, 10, 10));
    EXPECT_EQ(NSWindowTestTitleCount(static_cast<NSWindow*>(window)), 0u);
    for (const char* text : {"One", "Two", "One"})
        Msg(window, "setTitle:", Msg<id>(ClassObject("NSString"), "stringWithUTF8String:", text));
    Msg(window, "setTitle:", id(nil));
    const char* expected[] = {"One", "Two", "One", ""};
    ASSERT_EQ(NSWindowTestTitleCount(static_cast<NSWindow*>(window)), 4u);
    for (size_t i = 0; i < 4; ++i)
        EXPECT_STREQ(NSWindowTestTitleAt(static_cast<NSWindow*>(window), i), expected[i]);
    EXPECT_EQ(NSWindowTestTitleAt(static_cast<NSWindow*>(window), 4), nullptr);
    EXPECT_EQ(NSWindowTestTitleCount(nullptr), 0u);
    Msg(window, "close");
}

TEST_F(NSWindowTest, StateAcceptedAndAnswered)
{
    // The last argument asks for a panel instead of a plain window, which the class check below
    // confirms.
    id window = NewWindow(CGRectMake(0, 0, 10, 10), kTitled, nullptr, true);
    EXPECT_TRUE(Msg<BOOL>(window, "isKindOfClass:", objc_getClass("NSPanel")));
    Msg(window, "setLevel:", NSInteger(3));
    EXPECT_EQ(Msg<NSInteger>(window, "level"), 3);
    Msg(window, "setAlphaValue:", 0.5);
    EXPECT_EQ(Msg<double>(window, "alphaValue"), 0.5);
    // The accented letter takes two bytes in UTF-8, so this shows that a title survives the round
    // trip beyond ASCII.
    id title = Msg<id>(ClassObject("NSString"), "stringWithUTF8String:", "Réglages");
    Msg(window, "setTitle:", title);
    EXPECT_STREQ(Msg<const char*>(Msg<id>(window, "title"), "UTF8String"), "Réglages");
    for (NSUInteger b = 0; b < 3; ++b)
    {
        id button = Msg<id>(window, "standardWindowButton:", b);
        ASSERT_NE(button, nullptr);
        Msg(button, "setHidden:", YES);
        Msg(button, "setEnabled:", NO);
        EXPECT_TRUE(Msg<BOOL>(button, "isHidden"));
        EXPECT_FALSE(Msg<BOOL>(button, "isEnabled"));
    }
    // The first value past the three buttons answers nil instead of aborting.
    EXPECT_EQ(Msg<id>(window, "standardWindowButton:", NSUInteger(3)), nullptr);
    EXPECT_EQ(Msg<double>(window, "backingScaleFactor"), 1.0);
    id space = Msg<id>(window, "colorSpace");
    EXPECT_NE(Msg<CGColorSpaceRef>(space, "CGColorSpace"), nullptr);
    // Nothing is checked about these three; it is enough that the window answers them, since an
    // unknown selector aborts the process.
    Msg(window, "disableCursorRects");
    Msg(window, "recalculateKeyViewLoop");
    Msg(window, "setAutorecalculatesKeyViewLoop:", YES);
    Msg(window, "close");
}

TEST_F(NSWindowTest, ScreenAnswersItsConfiguration)
{
    id screens = Msg<id>(ClassObject("NSScreen"), "screens");
    ASSERT_EQ(Msg<NSUInteger>(screens, "count"), 1u);
    id screen = Msg<id>(screens, "objectAtIndex:", NSUInteger(0));
    EXPECT_EQ(screen, Msg<id>(ClassObject("NSScreen"), "mainScreen"));
    EXPECT_TRUE(EqualRects(MsgRect(screen, "frame"), CGRectMake(0, 0, 1920, 1080)));
    // The same screen object is asked again afterwards, so a changed configuration must show
    // through objects already handed out. A scale of 2 is accepted and 3 is refused.
    ASSERT_TRUE(NSScreenTestSetScreen(1440, 900, 2));
    EXPECT_TRUE(EqualRects(MsgRect(screen, "frame"), CGRectMake(0, 0, 1440, 900)));
    EXPECT_EQ(Msg<double>(screen, "backingScaleFactor"), 2.0);
    EXPECT_FALSE(NSScreenTestSetScreen(1440, 900, 3));
    struct Case
    {
        const char* text;
        bool ok;
        double w, h, s;
    };
    // The form is width, x, height and an optional @ with the scale, which is 1 when left out. A
    // missing height, a negative size, an unsupported scale or text after the scale is refused.
    // The zeros in the refused rows are fillers.
    const Case cases[] = {{"1440x900@2", true, 1440, 900, 2}, {"800x600", true, 800, 600, 1},
                          {"800x600@3", false, 0, 0, 0},     {"800", false, 0, 0, 0},
                          {"800x600@2x", false, 0, 0, 0},    {"-5x600", false, 0, 0, 0}};
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.text);
        double w = 0, h = 0, s = 0;
        EXPECT_EQ(NSScreenTestParse(c.text, &w, &h, &s), c.ok);
        // After a refusal the outputs are not looked at, so no promise is made about what they
        // hold.
        if (c.ok)
        {
            EXPECT_EQ(w, c.w);
            EXPECT_EQ(h, c.h);
            EXPECT_EQ(s, c.s);
        }
    }
}

using NSWindowDeathTest = NSWindowTest;

TEST_F(NSWindowDeathTest, ContentViewOfTwoWindowsAborts)
{
    id a = NewWindow(CGRectMake(0, 0, 10, 10));
    id b = NewWindow(CGRectMake(0, 0, 10, 10));
    // The abort happens in a child process, so here a still owns its content view and both windows
    // close normally.
    EXPECT_DEATH(Msg(b, "setContentView:", Msg<id>(a, "contentView")), "already the content view of another window");
    Msg(a, "close");
    Msg(b, "close");
}

} // namespace
