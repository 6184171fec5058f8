// The X11 presenter under an X server of the test's own: windows shown with their size and
// title, their pixels copied, input from the server turned into events, the close button, and
// nothing shown without VANTRY_PRESENTER.

#include "Platform/AppKitTestFixture.h"
#include "Support/TemporaryFolder.h"
#include "Platform/ControlTestSupport.h"
#include "Support/XvfbTestSupport.h"

#include "AppKit/X11/X11Presenter.h"

#include <AppKit/NSViewX11.h>
#include <CoreFoundation/CoreFoundation.h>

#include <X11/Xatom.h>
#include <X11/Xutil.h>
#include <X11/extensions/XTest.h>

#include <stdlib.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <cstdlib>
#include <functional>
#include <memory>
#include <string>
#include <vector>

namespace X11PresenterTest {

using AppKitTest::Msg;

// Gives each test an X server of its own, the presenter running on it and a window with a probe
// view. The tests look at the server through xvfb.Connection(), as another client would, while the
// presenter has its own connection; that is why they sync and wait before they compare the two
// sides.
class X11Presenter : public AppKitTestBase
{
protected:
    void SetUp() override
    {
        AppKitTestBase::SetUp();
        // The server is a member and was started with the fixture. After a skip TearDown still
        // runs, with no window and an empty presenter pointer, and copes with both.
        if (!xvfb.IsRunning())
            GTEST_SKIP() << "Xvfb could not be started";
        m_pPresenter = std::make_unique<XvfbTest::CPresenterOnServer>(xvfb);
    }
    void TearDown() override
    {
        // The window goes while the presenter still runs, then the presenter, then the base. A
        // test that releases the window itself must set it to nil, or it would be released a
        // second time here.
        if (window)
        {
            Msg(window, "close");
            Msg(window, "release");
        }
        window = nil;
        m_pPresenter.reset();
        AppKitTestBase::TearDown();
    }

    // Runs the main loop until the condition holds (at most 5 s of the server's work).
    static bool RunUntil(const std::function<bool()>& condition)
    {
        const auto end = std::chrono::steady_clock::now() + std::chrono::seconds(5);
        // The condition is asked before the loop first runs, so one that already holds costs no
        // time. On a timeout the result is false and no failure is recorded; the caller has to
        // assert it.
        while (!condition())
        {
            if (std::chrono::steady_clock::now() > end)
                return false;
            // The presenter's events are handled inside these short runs. With false as the last
            // argument a run uses its 10 ms instead of returning after the first source.
            CFRunLoopRunInMode(kCFRunLoopDefaultMode, 0.01, false);
        }
        return true;
    }

    // A window of 200 x 120 points with a filled probe view, shown and displayed.
    void ShowProbeWindow(NSUInteger style = NSWindowStyleMaskTitled | NSWindowStyleMaskClosable)
    {
        window = AppKitTest::NewWindow(CGRectMake(100, 100, 200, 120), style, &windowProbe);
        // Keeps close from releasing the window, so a test can still ask a closed window whether
        // it is visible and releases it on its own.
        Msg(window, "setReleasedWhenClosed:", NO);
        view = AppKitTest::NewView(CGRectMake(0, 0, 200, 120), &viewProbe);
        Msg(window, "setContentView:", view);
        // The content view is held by the window from here on; the member view is a borrowed
        // pointer, good as long as the window is.
        Msg(view, "release");
        Msg(window, "setTitle:", Msg<id>(AppKitTest::ClassObject("NSString"), "stringWithUTF8String:", "Presented"));
        Msg(window, "makeKeyAndOrderFront:", nil);
        // Draws now instead of in a later turn of the run loop.
        Msg(window, "display");
    }

    // Asked anew on each use, because the id changes: it is 0 without a presenter and after the X
    // window was destroyed, and a window shown again gets another.
    Window XWindow() const { return Window(NSWindowTestXWindow(static_cast<NSWindow*>(window))); }

    // Whether the stand-in window has a mapped X window (false for nil).
    bool Viewable(id shown) const
    {
        const Window w = shown ? Window(NSWindowTestXWindow(static_cast<NSWindow*>(shown))) : 0;
        XWindowAttributes attributes{};
        // IsViewable, unlike being mapped alone, also needs each ancestor mapped, so a window
        // inside a window manager's frame that is still hidden does not count.
        return w && XGetWindowAttributes(xvfb.Connection(), w, &attributes) && attributes.map_state == IsViewable;
    }

    // Whether the window knows its content's top-left corner to be at (x, y) on the root.
    bool ContentCornerAt(int x, int y) const
    {
        // The window's coordinates run up from the bottom left, the server's down from the top
        // left. On a screen 1024 high a corner at y 250 on the root must therefore be at 774 here.
        const double screenHeight =
            AppKitTest::MsgRect(Msg<id>(AppKitTest::ClassObject("NSScreen"), "mainScreen"), "frame").size.height;
        const double contentHeight = AppKitTest::MsgRect(Msg<id>(window, "contentView"), "frame").size.height;
        // The top of the content is at its height in the window's own coordinates, 120 for the
        // probe window.
        const CGPoint corner = Msg<CGPoint>(window, "convertBaseToScreen:", CGPointMake(0, contentHeight));
        return corner.x == x && corner.y == screenHeight - y;
    }

    // Moves the pointer to the pixel of the stand-in window's X window.
    void PointAt(id shown, int x, int y) const
    {
        Display* d = xvfb.Connection();
        int rootX = 0;
        int rootY = 0;
        Window child = 0;
        // Fake motion takes places on the root, so the pixel is translated first; that also holds
        // inside a frame.
        XTranslateCoordinates(d, Window(NSWindowTestXWindow(static_cast<NSWindow*>(shown))), DefaultRootWindow(d), x,
                              y, &rootX, &rootY, &child);
        XTestFakeMotionEvent(d, -1, rootX, rootY, 0);
        // Waits until the server has handled the motion; the window's own events still need a turn
        // of the run loop.
        XSync(d, False);
    }

    // Presses and releases button 1 as a device would. The server gives the click to whatever
    // window is under the pointer, so one lying over the pixel would get it instead.
    void ClickAt(id shown, int x, int y) const
    {
        PointAt(shown, x, y);
        XTestFakeButtonEvent(xvfb.Connection(), 1, True, 0);
        XTestFakeButtonEvent(xvfb.Connection(), 1, False, 0);
        XSync(xvfb.Connection(), False);
    }

    // Sends one half of a keystroke to the window that has the server's keyboard focus. The symbol
    // is turned into its key and no Shift is added, so a capital would come out in lower case.
    // Each press needs its release, or the key stays down for the keys after it.
    void PressKey(KeySym symbol, bool down) const
    {
        XTestFakeKeyEvent(xvfb.Connection(), XKeysymToKeycode(xvfb.Connection(), symbol), down ? True : False, 0);
        XSync(xvfb.Connection(), False);
    }

    // Types lower-case letters, digits, '.', '/' and spaces, with the keyboard focus on the window.
    void TypeInto(id shown, const char* text) const
    {
        // The focus is set here because a server without a window manager gives it to nobody. X
        // refuses it for a window that is not viewable, so callers wait for Viewable first.
        XSetInputFocus(xvfb.Connection(), Window(NSWindowTestXWindow(static_cast<NSWindow*>(shown))), RevertToParent,
                       CurrentTime);
        for (const char* c = text; *c; ++c)
        {
            const char name[2] = {*c, 0};
            // Letters and digits are their own key names, but punctuation has names such as
            // "period", hence the cases by hand.
            const KeySym symbol = *c == '.' ? XK_period : *c == '/' ? XK_slash : *c == ' ' ? XK_space : XStringToKeysym(name);
            PressKey(symbol, true);
            PressKey(symbol, false);
        }
    }

    // What a person does, step after step, from a timer of the main loop in every mode (so it
    // also acts while a modal question waits): each step runs until it answers true.
    class CPerson
    {
    public:
        // The timer starts at once and so do the 5 s, so a person is made right before the modal
        // call it answers. The timer holds a bare pointer to this object, which is why it cannot
        // be copied.
        explicit CPerson(std::vector<std::function<bool()>> steps)
            : m_Steps(std::move(steps))
        {
            // No retain or release callbacks: the run loop does not keep the person alive, the
            // destructor has to stop the timer.
            CFRunLoopTimerContext context{0, this, nullptr, nullptr, nullptr};
            m_Timer = CFRunLoopTimerCreate(nullptr, CFAbsoluteTimeGetCurrent() + 0.01, 0.01, 0, 0, &Fire, &context);
            CFRunLoopAddTimer(CFRunLoopGetMain(), m_Timer, kCFRunLoopCommonModes);
        }
        ~CPerson()
        {
            // Invalidating takes the timer off the run loop, so Fire cannot run with a person that
            // is gone; only then is the reference given up.
            CFRunLoopTimerInvalidate(m_Timer);
            CFRelease(m_Timer);
        }
        CPerson(const CPerson&) = delete;
        CPerson& operator=(const CPerson&) = delete;
        // Also true after the person gave up, since Fire moves m_Next to the end; the failure is
        // recorded apart from this.
        bool Done() const { return m_Next == m_Steps.size(); }

    private:
        // Does at most one step per tick. A step that answers false is run again 10 ms later, so a
        // step can wait for a window and act on it in one function.
        static void Fire(CFRunLoopTimerRef, void* info)
        {
            auto* person = static_cast<CPerson*>(info);
            // Gives up after 5 s, so a missing window fails the test instead of hanging it.
            if (std::chrono::steady_clock::now() - person->m_Start > std::chrono::seconds(5))
            {
                if (!person->Done())
                {
                    // Recorded once: with m_Next at the end the later ticks find the person done
                    // and do nothing.
                    ADD_FAILURE() << "step " << person->m_Next << " never happened";
                    person->m_Next = person->m_Steps.size();
                    // Ends a question still waiting for the person.
                    Msg(Msg<id>(AppKitTest::ClassObject("NSApplication"), "sharedApplication"), "abortModal");
                }
                return;
            }
            // The bound is tested before the step is looked up, as the timer goes on ticking after
            // the last one.
            if (!person->Done() && person->m_Steps[person->m_Next]())
                ++person->m_Next;
        }
        std::vector<std::function<bool()>> m_Steps;
        size_t m_Next = 0;
        std::chrono::steady_clock::time_point m_Start = std::chrono::steady_clock::now();
        CFRunLoopTimerRef m_Timer = nullptr;
    };

    // While it lives the presenter shows the windows on another server of the test's, with the
    // screen its display's; then on the fixture's own again.
    class COnOtherServer
    {
    public:
        COnOtherServer(const XvfbTest::CXvfb& other, const XvfbTest::CXvfb& own)
            : m_Own(own)
        {
            // The display's name must change before the two resets, because presenter and screen
            // take the display up anew afterwards.
            setenv("DISPLAY", other.Name().c_str(), 1);
            NSWindowTestResetPresenter();
            NSScreenTestResetScreen();
        }
        // Lets go of the other server before naming the fixture's again. Declared after that
        // server, this object is destroyed first, while the server still runs.
        ~COnOtherServer()
        {
            NSWindowTestResetPresenter();
            setenv("DISPLAY", m_Own.Name().c_str(), 1);
        }
        COnOtherServer(const COnOtherServer&) = delete;
        COnOtherServer& operator=(const COnOtherServer&) = delete;

    private:
        const XvfbTest::CXvfb& m_Own;
    };

    XvfbTest::CXvfb xvfb{1280, 1024};
    std::vector<std::string> windowLog;
    // Its log is the fixture's windowLog, which tests search for the messages the window was sent.
    // The windows are given the probes by address, so changes made to a probe later are seen too.
    AppKitTest::Probe windowProbe = [this] {
        AppKitTest::Probe probe;
        probe.log = &windowLog;
        return probe;
    }();
    AppKitTest::Probe viewProbe = AppKitTest::Filled("view", {0.2, 0.4, 0.8, 1});
    id window = nil;
    id view = nil;

private:
    std::unique_ptr<XvfbTest::CPresenterOnServer> m_pPresenter;
};

TEST_F(X11Presenter, AShownWindowHasItsSizeTitleAndPixels)
{
    ShowProbeWindow();
    ASSERT_NE(XWindow(), 0u);
    Display* x = xvfb.Connection();
    XWindowAttributes attributes{};
    // The server maps the window in its own time. The attributes keep what the last, successful
    // query found, and the size is compared from them.
    ASSERT_TRUE(RunUntil([&] {
        return XGetWindowAttributes(x, XWindow(), &attributes) && attributes.map_state == IsViewable;
    }));
    EXPECT_EQ(attributes.width, 200);
    EXPECT_EQ(attributes.height, 120);
    char* name = nullptr;
    ASSERT_TRUE(XFetchName(x, XWindow(), &name));
    EXPECT_STREQ(name, "Presented");
    XFree(name);

    // The X window's pixels are the stand-in's picture of the window.
    Msg(window, "display");
    // A short run of the loop lets the redrawn pixels reach the server before its image is
    // fetched.
    CFRunLoopRunInMode(kCFRunLoopDefaultMode, 0.05, false);
    // Both the picture and the image below belong to the test and are freed at its end.
    cairo_surface_t* picture = NSWindowTestCopyContent(static_cast<NSWindow*>(window));
    ASSERT_NE(picture, nullptr);
    XImage* image = XGetImage(x, XWindow(), 0, 0, 200, 120, AllPlanes, ZPixmap);
    ASSERT_NE(image, nullptr);
    int differing = 0;
    const unsigned char* data = cairo_image_surface_get_data(picture);
    const int stride = cairo_image_surface_get_stride(picture);
    for (int y = 0; y < 120; ++y)
        for (int xx = 0; xx < 200; ++xx)
        {
            const unsigned long pixel = XGetPixel(image, xx, y);
            const unsigned char* p = data + y * stride + xx * 4;
            // The server's pixel is 0xRRGGBB, cairo's bytes lie as blue, green, red and a fourth
            // that is ignored. A pixel 0x3366CC must so have 0x33 in p[2], 0x66 in p[1] and 0xCC
            // in p[0].
            if (((pixel >> 16) & 0xFF) != p[2] || ((pixel >> 8) & 0xFF) != p[1] || (pixel & 0xFF) != p[0])
                ++differing;
        }
    EXPECT_EQ(differing, 0);
    XDestroyImage(image);
    cairo_surface_destroy(picture);
}

TEST_F(X11Presenter, ClicksAndKeysOfTheServerBecomeEvents)
{
    // The messages the probe view takes and records in its events; the test waits for one of each.
    viewProbe.handles = {"mouseDown:", "mouseUp:", "keyDown:", "scrollWheel:"};
    viewProbe.acceptsFirstResponder = true;
    ShowProbeWindow();
    Msg(window, "makeFirstResponder:", view);
    Display* x = xvfb.Connection();
    ASSERT_TRUE(RunUntil([&] {
        XWindowAttributes attributes{};
        return XGetWindowAttributes(x, XWindow(), &attributes) && attributes.map_state == IsViewable;
    }));
    // Pointer to (50, 30) of the X window: 90 points up from the bottom in the window.
    int rootX = 0;
    int rootY = 0;
    Window child = 0;
    XTranslateCoordinates(x, XWindow(), DefaultRootWindow(x), 50, 30, &rootX, &rootY, &child);
    XTestFakeMotionEvent(x, -1, rootX, rootY, 0);
    XTestFakeButtonEvent(x, 1, True, 0);
    XTestFakeButtonEvent(x, 1, False, 0);
    // X has no wheel events: one notch down is a press and release of button 5.
    XTestFakeButtonEvent(x, 5, True, 0);
    XTestFakeButtonEvent(x, 5, False, 0);
    // Without a window manager nobody hands out the focus, and the key would not reach the window.
    XSetInputFocus(x, XWindow(), RevertToParent, CurrentTime);
    XTestFakeKeyEvent(x, XKeysymToKeycode(x, XK_a), True, 0);
    XTestFakeKeyEvent(x, XKeysymToKeycode(x, XK_a), False, 0);
    XSync(x, False);
    auto has = [&](const char* selector) {
        for (const auto& received : viewProbe.events)
            if (received.selector == selector)
                return true;
        return false;
    };
    // The events can arrive over several turns of the loop, so all four kinds must be there before
    // their values are compared.
    ASSERT_TRUE(RunUntil([&] { return has("mouseDown:") && has("mouseUp:") && has("keyDown:") && has("scrollWheel:"); }));
    for (const auto& received : viewProbe.events)
    {
        if (received.selector == "mouseDown:")
        {
            EXPECT_EQ(received.location.x, 50);
            EXPECT_EQ(received.location.y, 90);
            EXPECT_EQ(received.clickCount, 1);
        }
        if (received.selector == "keyDown:")
        {
            EXPECT_EQ(received.keyCode, 0); // the platform's code of "a"
        }
        if (received.selector == "scrollWheel:")
        {
            EXPECT_LT(received.deltaY, 0); // button 5 scrolls down
        }
    }
}

TEST_F(X11Presenter, TheWindowManagersCloseAsksTheWindowFirst)
{
    for (const int answer : {0, 1})
    {
        SCOPED_TRACE(answer);
        // The probe's answer to windowShouldClose: in this round: 0 keeps the window open, 1 lets
        // it close. Both rounds must ask.
        windowProbe.shouldClose = answer;
        ShowProbeWindow();
        Display* x = xvfb.Connection();
        ASSERT_TRUE(RunUntil([&] {
            XWindowAttributes attributes{};
            return XGetWindowAttributes(x, XWindow(), &attributes) && attributes.map_state == IsViewable;
        }));
        // The message a window manager sends for its close button: type WM_PROTOCOLS, format 32,
        // with the WM_DELETE_WINDOW atom first and a time second.
        XEvent event{};
        event.xclient.type = ClientMessage;
        event.xclient.window = XWindow();
        event.xclient.message_type = XInternAtom(x, "WM_PROTOCOLS", False);
        event.xclient.format = 32;
        event.xclient.data.l[0] = long(XInternAtom(x, "WM_DELETE_WINDOW", False));
        event.xclient.data.l[1] = CurrentTime;
        // With an empty event mask the server hands the event to the client that created the
        // window, here the presenter, and not to this connection.
        XSendEvent(x, XWindow(), False, NoEventMask, &event);
        XSync(x, False);
        auto asked = [&] {
            return std::find(windowLog.begin(), windowLog.end(), " windowShouldClose:") != windowLog.end();
        };
        ASSERT_TRUE(RunUntil(asked));
        // The turn of the loop that asked the question has ended by now, so its answer must
        // already have taken effect.
        const bool closed = !Msg<BOOL>(window, "isVisible");
        EXPECT_EQ(closed, answer == 1);
        // Cleared for the second round, whose search would otherwise find the first round's
        // question.
        windowLog.clear();
        if (!closed)
            Msg(window, "close");
        Msg(window, "release");
        window = nil;
    }
}

TEST_F(X11Presenter, WithoutThePresenterNothingReachesTheServer)
{
    unsetenv("VANTRY_PRESENTER");
    // SetUp already started the presenter with the variable set, so it has to be reset for the
    // change to count.
    NSWindowTestResetPresenter();
    ShowProbeWindow();
    EXPECT_EQ(XWindow(), 0u);
    Window root = 0;
    Window parent = 0;
    Window* children = nullptr;
    unsigned count = 0;
    // No window manager runs on this server, so any top-level window made for the application
    // would be counted among the root's children.
    XQueryTree(xvfb.Connection(), DefaultRootWindow(xvfb.Connection()), &root, &parent, &children, &count);
    EXPECT_EQ(count, 0u);
    if (children)
        XFree(children);
}

TEST_F(X11Presenter, ADragMovesTheTrackedPointByTheDistanceDragged)
{
    viewProbe.handles = {"mouseDown:", "mouseDragged:", "mouseUp:"};
    ShowProbeWindow();
    ASSERT_TRUE(RunUntil([&] { return Viewable(window); }));
    PointAt(window, 40, 30);
    XTestFakeButtonEvent(xvfb.Connection(), 1, True, 0);
    PointAt(window, 70, 50);
    PointAt(window, 100, 70);
    XTestFakeButtonEvent(xvfb.Connection(), 1, False, 0);
    XSync(xvfb.Connection(), False);
    auto count = [&](const char* selector) {
        return std::count_if(viewProbe.events.begin(), viewProbe.events.end(),
                             [&](const auto& received) { return received.selector == selector; });
    };
    // The release is the last thing sent, so once it has arrived the press and the drags have too.
    ASSERT_TRUE(RunUntil([&] { return count("mouseUp:") == 1; }));
    ASSERT_EQ(count("mouseDown:"), 1);
    // Two motions were sent with the button down, but motions may be merged, so their number is
    // left open and the last one's place is what counts.
    ASSERT_GE(count("mouseDragged:"), 1);
    CGPoint down{};
    CGPoint dragged{};
    for (const auto& received : viewProbe.events)
    {
        if (received.selector == "mouseDown:")
            down = received.location;
        // Each drag overwrites the one before. The pointer goes from (40, 30) to (100, 70) from
        // the top, which is (40, 90) to (100, 50) in the window.
        if (received.selector == "mouseDragged:")
            dragged = received.location;
    }
    // 60 pixels right and 40 down: the point moves up 40 in the window's coordinates.
    EXPECT_EQ(dragged.x - down.x, 60);
    EXPECT_EQ(dragged.y - down.y, -40);
}

TEST_F(X11Presenter, ModifierKeysGiveTheirFlagsAndFlagChanges)
{
    viewProbe.handles = {"keyDown:", "flagsChanged:"};
    viewProbe.acceptsFirstResponder = true;
    ShowProbeWindow();
    Msg(window, "makeFirstResponder:", view);
    ASSERT_TRUE(RunUntil([&] { return Viewable(window); }));
    XSetInputFocus(xvfb.Connection(), XWindow(), RevertToParent, CurrentTime);
    // The keys of a PC keyboard and the flags they must give: Alt acts as Option, and the Super
    // key as Command.
    const struct
    {
        KeySym key;
        NSUInteger flag;
    } modifiers[] = {
        {XK_Shift_L, NSEventModifierFlagShift},
        {XK_Control_L, NSEventModifierFlagControl},
        {XK_Alt_L, NSEventModifierFlagOption},
        {XK_Super_L, NSEventModifierFlagCommand},
    };
    for (const auto& modifier : modifiers)
    {
        SCOPED_TRACE(modifier.flag);
        // Each modifier is judged by its own events; those of the one before would spoil the count
        // of two.
        viewProbe.events.clear();
        PressKey(modifier.key, true);
        PressKey(XK_b, true);
        PressKey(XK_b, false);
        PressKey(modifier.key, false);
        // Collects the flags of each flagsChanged: in order, without the device-dependent bits.
        // Holding Shift around a "b" must give exactly Shift, then 0.
        auto changes = [&] {
            std::vector<NSUInteger> flags;
            for (const auto& received : viewProbe.events)
                if (received.selector == "flagsChanged:")
                    flags.push_back(received.flags & NSEventModifierFlagDeviceIndependentFlagsMask);
            return flags;
        };
        // The second change comes from letting the modifier go, which is sent after the "b", so
        // the keyDown: has arrived by then.
        ASSERT_TRUE(RunUntil([&] { return changes().size() == 2; }));
        EXPECT_EQ(changes(), (std::vector<NSUInteger>{modifier.flag, 0}));
        bool sawKey = false;
        for (const auto& received : viewProbe.events)
            if (received.selector == "keyDown:")
            {
                sawKey = true;
                EXPECT_EQ(received.keyCode, 11); // the platform's code of "b"
                EXPECT_EQ(received.flags & NSEventModifierFlagDeviceIndependentFlagsMask, modifier.flag);
            }
        EXPECT_TRUE(sawKey);
    }
}

TEST_F(X11Presenter, TypedTextReachesTheFocusedTextField)
{
    ShowProbeWindow();
    id field = Msg<id>(Msg<id>(AppKitTest::ClassObject("NSTextField"), "alloc"), "initWithFrame:",
                       CGRectMake(10, 40, 180, 24));
    Msg(view, "addSubview:", field);
    // The view holds the field from here on, so the pointer stays good for the rest of the test.
    Msg(field, "release");
    Msg(window, "makeFirstResponder:", field);
    // Typing sets the server's focus, which needs a viewable window.
    ASSERT_TRUE(RunUntil([&] { return Viewable(window); }));
    TypeInto(window, "take 42.wav");
    // Keys arrive one after another, so the text is polled until the last letter is in. A lost or
    // swapped key keeps it from ever matching.
    ASSERT_TRUE(RunUntil([&] { return ControlTest::Text(Msg<id>(field, "stringValue")) == "take 42.wav"; }));
}

// Editing as a person does on Linux: a click after the suggested text puts the caret there,
// the arrows move it, and Ctrl acts as Command for the editing shortcuts.
TEST_F(X11Presenter, AClickArrowsAndCtrlShortcutsEditAField)
{
    ShowProbeWindow();
    id field = Msg<id>(Msg<id>(AppKitTest::ClassObject("NSTextField"), "alloc"), "initWithFrame:",
                       CGRectMake(10, 40, 180, 24));
    Msg(view, "addSubview:", field);
    Msg(field, "release");
    Msg(field, "setStringValue:", ControlTest::Str("Default"));
    ASSERT_TRUE(RunUntil([&] { return Viewable(window); }));
    // The field spans rows 56..80 from the top of the 120-point window.
    ClickAt(window, 180, 68);
    // The click starts editing; letters typed before the field has its editor would go elsewhere.
    ASSERT_TRUE(RunUntil([&] { return Msg<id>(field, "currentEditor") != nil; }));
    TypeInto(window, "s");
    ASSERT_TRUE(RunUntil([&] { return ControlTest::Text(Msg<id>(field, "stringValue")) == "Defaults"; }));
    const auto press = [&](KeySym symbol) {
        PressKey(symbol, true);
        PressKey(symbol, false);
    };
    // Two steps left of the end of "Defaults" the caret stands before "ts", so the "x" gives
    // "Defaulxts".
    press(XK_Left);
    press(XK_Left);
    TypeInto(window, "x");
    ASSERT_TRUE(RunUntil([&] { return ControlTest::Text(Msg<id>(field, "stringValue")) == "Defaulxts"; }));
    // Home puts the caret before the "D", and Delete removes the letter after it.
    press(XK_Home);
    press(XK_Delete);
    ASSERT_TRUE(RunUntil([&] { return ControlTest::Text(Msg<id>(field, "stringValue")) == "efaulxts"; }));
    // Ctrl stays down over both letters: select all, then copy "efaulxts". The text typed next
    // replaces the selection and leaves the caret behind "new ", where the copy is pasted.
    PressKey(XK_Control_L, true);
    press(XK_a);
    press(XK_c);
    PressKey(XK_Control_L, false);
    TypeInto(window, "new ");
    PressKey(XK_Control_L, true);
    press(XK_v);
    PressKey(XK_Control_L, false);
    ASSERT_TRUE(RunUntil([&] { return ControlTest::Text(Msg<id>(field, "stringValue")) == "new efaulxts"; }));
    // Undo must take back the paste alone and leave the typing before it.
    PressKey(XK_Control_L, true);
    press(XK_z);
    PressKey(XK_Control_L, false);
    ASSERT_TRUE(RunUntil([&] { return ControlTest::Text(Msg<id>(field, "stringValue")) == "new "; }));
}

// The screen is the X display's size (VANTRY_SCREEN still decides when set): a centred window
// sits in the middle of the display.
TEST_F(X11Presenter, TheScreenIsTheDisplaysSize)
{
    NSScreenTestResetScreen(); // not the fixture's
    unsetenv("VANTRY_SCREEN");
    id screen = Msg<id>(AppKitTest::ClassObject("NSScreen"), "mainScreen");
    CGRect frame = AppKitTest::MsgRect(screen, "frame");
    EXPECT_EQ(frame.size.width, 1280);
    EXPECT_EQ(frame.size.height, 1024);
    // Without a title bar the content fills the window, so the X window's corner can be computed
    // from the window's size.
    ShowProbeWindow(NSWindowStyleMaskBorderless);
    Msg(window, "center");
    ASSERT_TRUE(RunUntil([&] { return Viewable(window); }));
    // The window was moved through the presenter's connection; its requests must be handled before
    // another connection asks for the place.
    PlatformImpl::X11::Sync();
    Display* d = xvfb.Connection();
    int x = 0;
    int y = 0;
    Window child = 0;
    XTranslateCoordinates(d, XWindow(), DefaultRootWindow(d), 0, 0, &x, &y, &child);
    // (1280 - 200) / 2 is 540, and the line below gives (1024 - 120) / 2 = 452.
    EXPECT_EQ(x, (1280 - 200) / 2);
    EXPECT_EQ(y, (1024 - 120) / 2);

    Msg(window, "close");
    Msg(window, "release");
    window = nil;
    NSWindowTestResetPresenter();
    // Given as width x height, the variable must win over the display's 1280 x 1024.
    setenv("VANTRY_SCREEN", "1000x700", 1);
    NSScreenTestResetScreen();
    frame = AppKitTest::MsgRect(screen, "frame"); // the display open again
    // Removed before the comparisons, and the screen reset with it, so nothing of the setting is
    // left for what runs next.
    unsetenv("VANTRY_SCREEN");
    NSScreenTestResetScreen();
    EXPECT_EQ(frame.size.width, 1000);
    EXPECT_EQ(frame.size.height, 700);
}

// Twelve curves over one 640 x 320 plot redrawn in a frame: one copy of the plot reaches the
// server, not one per curve.
TEST_F(X11Presenter, TwelveMovingCurvesAreOneCopyPerFrame)
{
    window = AppKitTest::NewWindow(CGRectMake(100, 100, 700, 400), NSWindowStyleMaskBorderless, &windowProbe);
    Msg(window, "setReleasedWhenClosed:", NO);
    // Made at its full length and not resized after, because each view keeps a pointer to its
    // probe in this vector.
    std::vector<AppKitTest::Probe> curves(12, AppKitTest::Filled("curve", {0.1, 0.5, 0.2, 0.3}));
    std::vector<id> views;
    for (size_t i = 0; i < curves.size(); ++i)
    {
        // Each curve spans the plot's width, at its own height band.
        id curve = AppKitTest::NewView(CGRectMake(30, 40 + 10 * double(i), 640, 320 - 10 * double(i)), &curves[i]);
        Msg(Msg<id>(window, "contentView"), "addSubview:", curve);
        Msg(curve, "release");
        views.push_back(curve);
    }
    Msg(window, "orderFront:", nil);
    Msg(window, "display");
    // The copies made while the window comes up are over before counting starts.
    ASSERT_TRUE(RunUntil([&] { return Viewable(window); }));
    auto* shown = static_cast<NSWindow*>(window);
    for (int frame = 0; frame < 3; ++frame)
    {
        // The counter runs on over the window's life, so a frame is judged by the difference.
        const unsigned long before = NSWindowTestScreenCopies(shown);
        for (id curve : views)
            Msg(curve, "setNeedsDisplay:", YES);
        // All twelve views are marked first and then drawn in this one pass. A copy per curve
        // would make the difference 12.
        Msg(window, "displayIfNeeded");
        EXPECT_EQ(NSWindowTestScreenCopies(shown) - before, 1u) << "frame " << frame;
    }
    for (id curve : views)
        Msg(curve, "removeFromSuperview"); // before their probes go
}

namespace {

// The minimum and maximum size the window manager is told, 0 x 0 for none.
void SizeHintsOf(Display* display, Window window, int& minWidth, int& minHeight, int& maxWidth, int& maxHeight)
{
    XSizeHints hints{};
    long supplied = 0;
    // Set before anything can return, so a window without hints and one without the flags below
    // both read as 0.
    minWidth = minHeight = maxWidth = maxHeight = 0;
    if (!XGetWMNormalHints(display, window, &hints, &supplied))
        return;
    // A field of the hints means something only when its flag is set.
    if (hints.flags & PMinSize)
    {
        minWidth = hints.min_width;
        minHeight = hints.min_height;
    }
    if (hints.flags & PMaxSize)
    {
        maxWidth = hints.max_width;
        maxHeight = hints.max_height;
    }
}

} // namespace

// A window that is not resizable tells the window manager its one size, also after the
// application resizes it, and stays where it is at that size when resized from outside; a
// resizable one takes the size with its top-left corner kept.
TEST_F(X11Presenter, AFixedSizeWindowKeepsItsSizeAndPlace)
{
    ShowProbeWindow();
    ASSERT_TRUE(RunUntil([&] { return Viewable(window); }));
    Display* d = xvfb.Connection();
    int minWidth = 0;
    int minHeight = 0;
    int maxWidth = 0;
    int maxHeight = 0;
    SizeHintsOf(d, XWindow(), minWidth, minHeight, maxWidth, maxHeight);
    // Equal minimum and maximum are how an X client says that its size is fixed.
    EXPECT_EQ(std::vector<int>({minWidth, minHeight, maxWidth, maxHeight}), std::vector<int>({200, 120, 200, 120}));
    // The skin makes the editor taller: its top edge stays.
    CGRect frame = AppKitTest::MsgRect(window, "frame");
    // The origin is the bottom-left corner: 60 lower and 60 higher in size leaves the top edge
    // where it was.
    frame.origin.y -= 60;
    frame.size.height += 60;
    Msg(window, "setFrame:display:", frame, YES);
    PlatformImpl::X11::Sync(); // the presenter's requests handled before the server is asked
    SizeHintsOf(d, XWindow(), minWidth, minHeight, maxWidth, maxHeight);
    EXPECT_EQ(std::vector<int>({minWidth, minHeight, maxWidth, maxHeight}), std::vector<int>({200, 180, 200, 180}));
    int x = 0;
    int y = 0;
    Window child = 0;
    XTranslateCoordinates(d, XWindow(), DefaultRootWindow(d), 0, 0, &x, &y, &child);

    const CGRect before = AppKitTest::MsgRect(window, "frame");
    // Sent from the test's connection as another client would. No window manager stands between,
    // so the server carries it out at once and the presenter has to put 200 x 180 back.
    XResizeWindow(d, XWindow(), 400, 300);
    XSync(d, False);
    XWindowAttributes attributes{};
    ASSERT_TRUE(RunUntil([&] {
        XGetWindowAttributes(d, XWindow(), &attributes);
        return attributes.width == 200 && attributes.height == 180;
    }));
    // Waits for the presenter's last requests, so the place read below is the final one.
    PlatformImpl::X11::Sync();
    const CGRect after = AppKitTest::MsgRect(window, "frame");
    // Two things must hold after the resize is undone: the window's own frame is unchanged, and
    // below, its corner on the server is too.
    EXPECT_TRUE(CGRectEqualToRect(before, after));
    int x2 = 0;
    int y2 = 0;
    XTranslateCoordinates(d, XWindow(), DefaultRootWindow(d), 0, 0, &x2, &y2, &child);
    EXPECT_EQ(x2, x);
    EXPECT_EQ(y2, y);

    Msg(window, "close");
    Msg(window, "release");
    window = nil;
    // The style has the resizable flag this time, so the size from outside is taken over instead
    // of undone.
    ShowProbeWindow(NSWindowStyleMaskTitled | NSWindowStyleMaskResizable);
    ASSERT_TRUE(RunUntil([&] { return Viewable(window); }));
    PlatformImpl::X11::Sync();
    SizeHintsOf(d, XWindow(), minWidth, minHeight, maxWidth, maxHeight);
    EXPECT_EQ(maxWidth, 0) << "no size forced";
    XTranslateCoordinates(d, XWindow(), DefaultRootWindow(d), 0, 0, &x, &y, &child);
    // The server keeps the top-left corner on a resize, but the window's origin is at the bottom:
    // 80 pixels more height must lower the origin by 80 for this value to stay.
    const double top = CGRectGetMaxY(AppKitTest::MsgRect(window, "frame"));
    XResizeWindow(d, XWindow(), 300, 200);
    XSync(d, False);
    ASSERT_TRUE(RunUntil([&] { return AppKitTest::MsgRect(window, "frame").size.width == 300; }));
    EXPECT_EQ(CGRectGetMaxY(AppKitTest::MsgRect(window, "frame")), top) << "the top edge kept";
    PlatformImpl::X11::Sync();
    XTranslateCoordinates(d, XWindow(), DefaultRootWindow(d), 0, 0, &x2, &y2, &child);
    EXPECT_EQ(x2, x);
    EXPECT_EQ(y2, y);
}

// A display smaller than a dialog: the screen is the display's size, the dialog's top-left
// corner on the display and a menu opened near the bottom moved up onto it.
TEST_F(X11Presenter, ADisplaySmallerThanTheDialogShowsItsTopLeft)
{
    XvfbTest::CXvfb small(400, 300);
    if (!small.IsRunning())
        GTEST_SKIP() << "a second Xvfb could not be started";
    // Lives to the end of the test and ends before TearDown, so the window has to be closed and
    // released in the test itself while the small server is still shown on.
    const COnOtherServer onSmall(small, xvfb);
    const CGRect screen = AppKitTest::MsgRect(Msg<id>(AppKitTest::ClassObject("NSScreen"), "mainScreen"), "frame");
    EXPECT_EQ(screen.size.width, 400);
    EXPECT_EQ(screen.size.height, 300);
    // Centred by plain arithmetic this window would start at (400 - 710) / 2 = -155, with its
    // title and left side out of reach; the test wants its corner at (0, 0).
    window = AppKitTest::NewWindow(CGRectMake(0, 0, 710, 580), NSWindowStyleMaskTitled, &windowProbe);
    Msg(window, "setReleasedWhenClosed:", NO);
    Msg(window, "center");
    Msg(window, "makeKeyAndOrderFront:", nil);
    Msg(window, "display");
    Display* d = small.Connection();
    XWindowAttributes attributes{};
    ASSERT_TRUE(RunUntil([&] {
        // The window may have no X window yet, and asking the server for window 0 would be an
        // error.
        const Window w = XWindow();
        return w && XGetWindowAttributes(d, w, &attributes) && attributes.map_state == IsViewable;
    }));
    int x = -1;
    int y = -1;
    Window child = 0;
    XTranslateCoordinates(d, XWindow(), DefaultRootWindow(d), 0, 0, &x, &y, &child);
    EXPECT_EQ(x, 0);
    EXPECT_EQ(y, 0);
    EXPECT_EQ(attributes.width, 710);

    id menu = Msg<id>(Msg<id>(AppKitTest::ClassObject("NSMenu"), "alloc"), "init");
    // Twenty rows make the menu taller than the 300 points of the display, so it cannot fit whole.
    for (int i = 0; i < 20; ++i)
        Msg(menu, "addItemWithTitle:action:keyEquivalent:", ControlTest::Str("Item"), static_cast<SEL>(nullptr),
            ControlTest::Str(""));
    id cell = Msg<id>(Msg<id>(AppKitTest::ClassObject("NSPopUpButtonCell"), "alloc"), "initTextCell:pullsDown:",
                      ControlTest::Str(""), NO);
    Msg(cell, "setMenu:", menu);
    CGRect shown{};
    // Set up before the click, since performClickWithFrame:inView: comes back when the menu has
    // ended. The action runs while the menu is open, the one time its window exists, and then
    // injects Escape to end it.
    AppKitTestScriptAction(AppKitModalKind::Menu, [&] {
        shown = AppKitTest::MsgRect(reinterpret_cast<id>(NSMenuTestTrackedWindow()), "frame");
        NSEventTestInjectKey(NSEventTypeKeyDown, "\x1b", "\x1b", 53, 0);
    });
    Msg(cell, "performClickWithFrame:inView:", CGRectMake(50, 20, 10, 10), Msg<id>(window, "contentView"));
    // With a menu higher than the display its lower end may lie outside; its left edge and its top
    // must be on it.
    EXPECT_GE(shown.origin.x, 0);
    EXPECT_LE(CGRectGetMaxY(shown), 300) << "its top on the screen";
    Msg(cell, "release");
    Msg(menu, "release");
    Msg(window, "close");
    Msg(window, "release");
    window = nil;
}

// The window follows its place on the server, moved by another client (a real ConfigureNotify)
// or as a window manager tells it (a synthetic one, on the root): a menu opened at a pointer
// place shows there.
TEST_F(X11Presenter, AMenuOpensAtThePointerAfterTheWindowMoved)
{
    ShowProbeWindow();
    ASSERT_TRUE(RunUntil([&] { return Viewable(window); }));
    Display* d = xvfb.Connection();
    id menu = Msg<id>(Msg<id>(AppKitTest::ClassObject("NSMenu"), "alloc"), "init");
    for (const char* title : {"Copy", "Paste", "Reset"})
        Msg(menu, "addItemWithTitle:action:keyEquivalent:", ControlTest::Str(title), static_cast<SEL>(nullptr),
            ControlTest::Str(""));
    id cell = Msg<id>(Msg<id>(AppKitTest::ClassObject("NSPopUpButtonCell"), "alloc"), "initTextCell:pullsDown:",
                      ControlTest::Str(""), NO);
    Msg(cell, "setMenu:", menu);
    // The menu's top-left corner on the root, opened at a point of the view (the menu's top at
    // the top of the 1-point frame given).
    const auto menuAt = [&](CGPoint point) {
        int x = -1;
        int y = -1;
        // The place is read on the server while the menu is open; the injected Escape then lets
        // the click below return.
        AppKitTestScriptAction(AppKitModalKind::Menu, [&] {
            Window child = 0;
            XTranslateCoordinates(d, Window(NSWindowTestXWindow(NSMenuTestTrackedWindow())), DefaultRootWindow(d), 0,
                                  0, &x, &y, &child);
            NSEventTestInjectKey(NSEventTypeKeyDown, "\x1b", "\x1b", 53, 0);
        });
        Msg(cell, "performClickWithFrame:inView:", CGRectMake(point.x, point.y, 1, 1), view);
        return std::vector<int>({x, y});
    };
    // The second case differs from the others: the server's window stays at (300, 250), and the
    // window is merely told that it is at (520, 130).
    const struct
    {
        bool synthetic;
        int x;
        int y;
    } cases[] = {{false, 300, 250}, {true, 520, 130}, {false, 40, 600}};
    for (const auto& c : cases)
    {
        SCOPED_TRACE(::testing::Message() << c.synthetic << " " << c.x << "," << c.y);
        if (c.synthetic)
        {
            // The window is to believe this event although nothing moved: an event sent by a
            // client carries places on the root.
            XEvent event{};
            event.xconfigure.type = ConfigureNotify;
            event.xconfigure.event = XWindow();
            event.xconfigure.window = XWindow();
            event.xconfigure.x = c.x;
            event.xconfigure.y = c.y;
            event.xconfigure.width = 200;
            event.xconfigure.height = 120;
            XSendEvent(d, XWindow(), False, StructureNotifyMask, &event);
        }
        else
            XMoveWindow(d, XWindow(), c.x, c.y);
        XSync(d, False);
        // The menu is placed by what the window knows of its own position, so that has to be up to
        // date first.
        ASSERT_TRUE(RunUntil([&] {
            return ContentCornerAt(c.x, c.y);
        }));
        // For a window at (300, 250) and the point (20, 30), the 1-point frame ends 31 above the
        // bottom, 89 below the top. The menu's corner must so be at (320, 339), which is 250 + 120
        // - 30 - 1.
        for (const CGPoint point : {CGPointMake(20, 30), CGPointMake(150, 90)})
            EXPECT_EQ(menuAt(point), std::vector<int>({c.x + int(point.x), c.y + 120 - int(point.y) - 1}))
                << point.x << "," << point.y;
    }
    Msg(cell, "release");
    Msg(menu, "release");
}

// A reparenting window manager that tells the window nothing of the moves of its frame (no
// synthetic ConfigureNotify): the window follows its frame, and a real ConfigureNotify, which
// is relative to the frame, is taken to the root.
TEST_F(X11Presenter, AWindowInAFrameFollowsTheFramesMovesUntold)
{
    ShowProbeWindow();
    ASSERT_TRUE(RunUntil([&] { return Viewable(window); }));
    Display* d = xvfb.Connection();
    // The test plays the window manager: this window, without a border, is the frame, so the
    // content's place is the frame's plus its own inside it.
    const Window frame = XCreateSimpleWindow(d, DefaultRootWindow(d), 100, 100, 220, 150, 0, 0, 0);
    XMapWindow(d, frame);
    // 10 and 25 inside a frame at (100, 100) is (110, 125) on the root.
    XReparentWindow(d, XWindow(), frame, 10, 25);
    XSync(d, False);
    const auto follows = [&](int x, int y) {
        return RunUntil([&] {
            return ContentCornerAt(x, y);
        });
    };
    EXPECT_TRUE(follows(110, 125)) << "the real ConfigureNotify of the reparenting";
    // The server sends the inner window no ConfigureNotify for this, as its place in its parent is
    // unchanged; the window must find out by other means that it is at (410, 325).
    XMoveWindow(d, frame, 400, 300);
    XSync(d, False);
    EXPECT_TRUE(follows(410, 325)) << "the frame moved";
    // This time the window itself moves, and the server reports (5, 30) relative to the frame.
    // Taken as a place on the root it would be wrong by the frame's (400, 300).
    XMoveWindow(d, XWindow(), 5, 30);
    XSync(d, False);
    EXPECT_TRUE(follows(405, 330)) << "moved in the frame";
    // Taken out before the frame is destroyed, because destroying a window destroys the windows
    // inside it.
    XReparentWindow(d, XWindow(), DefaultRootWindow(d), 50, 60);
    XDestroyWindow(d, frame);
    XSync(d, False);
    EXPECT_TRUE(follows(50, 60)) << "back on the root";
}

// What the server knows of a pop-up's X window.
struct SPopUpOnServer
{
    // The defaults are also the answer for a window that does not exist, so a menu that did not
    // open fails the expectations instead of passing them.
    bool overrideRedirect = false;
    // A window manager puts a window it manages into a frame, so a parent that is the root means
    // unframed.
    bool underRoot = false;
    std::string type;
    Window transientFor = 0;
};

// Asks the server from the given connection, one property after another. It has to be called while
// the pop-up is open, since its window is gone afterwards.
SPopUpOnServer PopUpOnServer(Display* d, Window w)
{
    SPopUpOnServer shown;
    XWindowAttributes attributes{};
    if (!w || !XGetWindowAttributes(d, w, &attributes))
        return shown;
    shown.overrideRedirect = attributes.override_redirect != False;
    Window root = 0;
    Window parent = 0;
    Window* children = nullptr;
    unsigned count = 0;
    // The list of children is not wanted, but Xlib allocates it when there are any, and it has to
    // be freed.
    if (XQueryTree(d, w, &root, &parent, &children, &count))
        shown.underRoot = parent == root;
    if (children)
        XFree(children);
    Atom type = 0;
    int format = 0;
    unsigned long items = 0;
    unsigned long left = 0;
    unsigned char* data = nullptr;
    // Reads one atom of the property. Xlib returns 32-bit items as longs, which is why the data
    // can be read as an Atom.
    if (XGetWindowProperty(d, w, XInternAtom(d, "_NET_WM_WINDOW_TYPE", False), 0, 1, False, XA_ATOM, &type, &format,
                           &items, &left, &data) == Success &&
        data)
    {
        if (items == 1)
        {
            char* name = XGetAtomName(d, *reinterpret_cast<Atom*>(data));
            shown.type = name ? name : "";
            XFree(name);
        }
        XFree(data);
    }
    XGetTransientForHint(d, w, &shown.transientFor);
    return shown;
}

// Under a window manager: the window is framed and follows the moves the manager makes; its
// menus and lists are not framed (override-redirect pop-ups of their type, transient for the
// window), open at the pointer place, and a press outside every window or Escape leaves them.
TEST_F(X11Presenter, UnderAWindowManagerMenusAreUnframedPopUpsThatFollowTheWindow)
{
    // Declared before the window manager that uses it as its home, so the folder outlasts it.
    TestSupport::CTemporaryFolder home;
    XvfbTest::CWindowManager manager(xvfb, home.Path());
    if (!manager.IsRunning())
        GTEST_SKIP() << "the window manager openbox could not be started";
    // The tests below wait for a number of records, which holds only if counting starts at none.
    AppKitTestResetModal();
    ShowProbeWindow();
    id popUp = ControlTest::NewControl("NSPopUpButton", CGRectMake(10, 10, 120, 24));
    for (const char* title : {"Linear", "Logarithmic", "Octaves"})
        Msg(Msg<id>(popUp, "menu"), "addItemWithTitle:action:keyEquivalent:", ControlTest::Str(title),
            static_cast<SEL>(nullptr), ControlTest::Str(""));
    Msg(view, "addSubview:", popUp);
    Msg(popUp, "release");
    Msg(window, "display");
    Display* d = xvfb.Connection();
    // Once framed, the window's parent is the frame and not the root. Moving it before that would
    // test a window nobody manages.
    const auto framed = [&] {
        const SPopUpOnServer shown = PopUpOnServer(d, XWindow());
        return Viewable(window) && !shown.underRoot;
    };
    ASSERT_TRUE(RunUntil(framed)) << "the window manager frames the window";
    // The translation to the root goes through any frame, so it gives the true place whatever the
    // parent is.
    const auto onRoot = [&](Window w) {
        int x = -1;
        int y = -1;
        Window child = 0;
        XTranslateCoordinates(d, w, DefaultRootWindow(d), 0, 0, &x, &y, &child);
        return std::vector<int>({x, y});
    };
    // Moved as a pager or a script asks the manager to: the window follows its frame.
    XMoveWindow(d, XWindow(), 300, 250);
    XSync(d, False);
    // Where the content ends up depends on the frame's borders, so the exact place is left open:
    // it must have moved right of 250, and the window must know the place the server reports.
    ASSERT_TRUE(RunUntil([&] {
        const std::vector<int> place = onRoot(XWindow());
        return place[0] > 250 && ContentCornerAt(place[0], place[1]);
    }));
    const std::vector<int> place = onRoot(XWindow());

    id cell = Msg<id>(Msg<id>(AppKitTest::ClassObject("NSPopUpButtonCell"), "alloc"), "initTextCell:pullsDown:",
                      ControlTest::Str(""), NO);
    Msg(cell, "setMenu:", Msg<id>(popUp, "menu"));
    SPopUpOnServer menuShown;
    std::vector<int> menuPlace;
    // What the server knows is collected during tracking and compared after it, as the menu's
    // window does not outlive the Escape.
    AppKitTestScriptAction(AppKitModalKind::Menu, [&] {
        const Window menuWindow = Window(NSWindowTestXWindow(NSMenuTestTrackedWindow()));
        menuShown = PopUpOnServer(d, menuWindow);
        menuPlace = onRoot(menuWindow);
        NSEventTestInjectKey(NSEventTypeKeyDown, "\x1b", "\x1b", 53, 0);
    });
    Msg(cell, "performClickWithFrame:inView:", CGRectMake(150, 89, 1, 1), view);
    Msg(cell, "release");
    EXPECT_TRUE(menuShown.overrideRedirect);
    EXPECT_TRUE(menuShown.underRoot) << "not framed";
    EXPECT_EQ(menuShown.type, "_NET_WM_WINDOW_TYPE_POPUP_MENU");
    EXPECT_EQ(menuShown.transientFor, XWindow());
    // The frame given ends at 89 + 1 = 90 above the bottom of 120, which is 30 below the top.
    EXPECT_EQ(menuPlace, std::vector<int>({place[0] + 150, place[1] + 30}));

    // The pop-up button's own list, left by a press outside every window, then by Escape with
    // the keyboard's focus elsewhere.
    const auto list = [] { return reinterpret_cast<id>(NSMenuTestTrackedWindow()); };
    const auto clickPopUp = [&] {
        // The button reaches from 10 to 34 above the bottom, so 22 is its middle, counted from the
        // top for X.
        ClickAt(window, 60, 120 - 22);
        return true;
    };
    SPopUpOnServer listShown;
    const auto listOpen = [&] {
        // Answers false until the list's window is up, so the person's next step, which dismisses
        // it, cannot come too early.
        if (!Viewable(list()))
            return false;
        listShown = PopUpOnServer(d, Window(NSWindowTestXWindow(static_cast<NSWindow*>(list()))));
        return true;
    };
    {
        // Three steps: open the list, wait for it, press at (5, 5) on the root. The window is
        // right of 250, so the press hits none of the application's windows and must still end the
        // list.
        CPerson person({clickPopUp, listOpen, [&] {
                            XTestFakeMotionEvent(d, -1, 5, 5, 0);
                            XTestFakeButtonEvent(d, 1, True, 0);
                            XTestFakeButtonEvent(d, 1, False, 0);
                            XSync(d, False);
                            return true;
                        }});
        // The scripted menu above left the first record, this list leaves the second. Waiting for
        // the record as well shows that tracking has ended.
        ASSERT_TRUE(RunUntil([&] { return person.Done() && AppKitTestModalRecords().size() == 2; }));
    }
    EXPECT_TRUE(listShown.overrideRedirect);
    EXPECT_TRUE(listShown.underRoot);
    EXPECT_EQ(listShown.type, "_NET_WM_WINDOW_TYPE_DROPDOWN_MENU");
    {
        CPerson person({clickPopUp, listOpen, [&] {
                            // Takes the focus away from the application's windows, so Escape has
                            // to reach the list without it.
                            XSetInputFocus(d, PointerRoot, RevertToPointerRoot, CurrentTime);
                            PressKey(XK_Escape, true);
                            PressKey(XK_Escape, false);
                            return true;
                        }});
        ASSERT_TRUE(RunUntil([&] { return person.Done() && AppKitTestModalRecords().size() == 3; }));
    }
    // Record 0 is the scripted menu; the two lists follow, and -1 says that no item was chosen.
    EXPECT_EQ(AppKitTestModalRecords()[1].answer, -1);
    EXPECT_EQ(AppKitTestModalRecords()[2].answer, -1);
    EXPECT_EQ(list(), nullptr);
}

// A dialog larger than the display (Global Settings, 718 x 581, on 400 x 300) keeps its size and
// shows its top-left corner first; the pointer resting at an edge of the display moves it until
// its hidden side shows, so that its buttons at the bottom right can be clicked.
TEST_F(X11Presenter, ADialogLargerThanTheDisplayMovesAtTheEdgesSoItsButtonsCanBeClicked)
{
    XvfbTest::CXvfb small(400, 300);
    if (!small.IsRunning())
        GTEST_SKIP() << "a second Xvfb could not be started";
    const COnOtherServer onSmall(small, xvfb);
    std::vector<ControlTest::Received> actions;
    // Points the shared log at a local vector, so it has to be set back to null before the test
    // returns.
    ControlTest::Log() = &actions;
    id target = ControlTest::NewTarget("target");
    window = AppKitTest::NewWindow(CGRectMake(0, 0, 718, 581), NSWindowStyleMaskTitled, &windowProbe);
    Msg(window, "setReleasedWhenClosed:", NO);
    // 90 wide and 16 in from the right: the button starts at 612, far outside a display 400 wide.
    id ok = ControlTest::NewControl("NSButton", CGRectMake(718 - 16 - 90, 16, 90, 24));
    Msg(ok, "setTarget:", target);
    Msg(ok, "setAction:", sel_registerName("act:"));
    Msg(Msg<id>(window, "contentView"), "addSubview:", ok);
    Msg(ok, "release");
    Msg(window, "center");
    Msg(window, "makeKeyAndOrderFront:", nil);
    Msg(window, "display");
    Display* d = small.Connection();
    const auto place = [&] {
        int x = 0;
        int y = 0;
        Window child = 0;
        XTranslateCoordinates(d, XWindow(), DefaultRootWindow(d), 0, 0, &x, &y, &child);
        return std::vector<int>({x, y});
    };
    ASSERT_TRUE(RunUntil([&] {
        XWindowAttributes attributes{};
        return XWindow() && XGetWindowAttributes(d, XWindow(), &attributes) && attributes.map_state == IsViewable;
    }));
    // As for the smaller dialog, the corner comes first: centring alone would put it at (-159,
    // -140) or thereabouts.
    EXPECT_EQ(place(), std::vector<int>({0, 0}));
    XWindowAttributes attributes{};
    XGetWindowAttributes(d, XWindow(), &attributes);
    // The dialog is not shrunk to the display; its hidden part has to be moved into view.
    EXPECT_EQ(std::vector<int>({attributes.width, attributes.height}), std::vector<int>({718, 581}));
    const auto pointTo = [&](int x, int y) {
        XTestFakeMotionEvent(d, -1, x, y, 0);
        XSync(d, False);
    };
    // The bottom-right corner of the display: the dialog's bottom right comes into view.
    pointTo(399, 299);
    // The move goes on in turns of the run loop while the pointer rests, until the dialog's right
    // and bottom edges meet the display's: (-318, -281).
    ASSERT_TRUE(RunUntil([&] { return place() == std::vector<int>({400 - 718, 300 - 581}); })) << place()[0];
    // The window knows its place: its content's top-left corner is where the server has it.
    EXPECT_TRUE(ContentCornerAt(400 - 718, 300 - 581));
    // Ok, 16 in from the right and the bottom, is on the display: a click presses it.
    int rootX = 0;
    int rootY = 0;
    Window child = 0;
    // The button's middle, (657, 553) in the window, comes out at (339, 272) on the display. The
    // server is asked rather than the sum used, so the click goes where the button really is.
    XTranslateCoordinates(d, XWindow(), DefaultRootWindow(d), 718 - 16 - 45, 581 - 16 - 12, &rootX, &rootY, &child);
    EXPECT_TRUE(rootX >= 0 && rootX < 400 && rootY >= 0 && rootY < 300) << rootX << "," << rootY;
    XTestFakeMotionEvent(d, -1, rootX, rootY, 0);
    XTestFakeButtonEvent(d, 1, True, 0);
    XTestFakeButtonEvent(d, 1, False, 0);
    XSync(d, False);
    ASSERT_TRUE(RunUntil([&] { return !actions.empty(); }));
    EXPECT_EQ(actions[0].action, "act:");
    // And back to the top-left corner.
    pointTo(0, 0);
    // The opposite corner must bring the dialog back, or its top-left part would stay hidden after
    // one visit to the buttons.
    EXPECT_TRUE(RunUntil([&] { return place() == std::vector<int>({0, 0}); }));
    Msg(window, "close");
    // Released here, while the small server is still shown on; TearDown would come after both are
    // gone.
    Msg(window, "release");
    window = nil;
    ControlTest::Log() = nullptr;
    Msg(target, "release");
}

TEST_F(X11Presenter, RedrawingOneViewCopiesOnlyItsRectangle)
{
    ShowProbeWindow();
    AppKitTest::Probe smallProbe = AppKitTest::Filled("small", {0.9, 0.2, 0.1, 1});
    id small = AppKitTest::NewView(CGRectMake(30, 20, 40, 25), &smallProbe);
    Msg(view, "addSubview:", small);
    Msg(small, "release");
    Msg(window, "display");
    ASSERT_TRUE(RunUntil([&] { return Viewable(window); }));
    // Lets copies still under way finish, so none of them paints over the black below.
    CFRunLoopRunInMode(kCFRunLoopDefaultMode, 0.05, false);
    Display* x = xvfb.Connection();
    // Paint the X window black behind the presenter's back; the view's redraw restores its
    // rectangle alone.
    GC gc = XCreateGC(x, XWindow(), 0, nullptr);
    XSetForeground(x, gc, BlackPixel(x, DefaultScreen(x)));
    XFillRectangle(x, XWindow(), gc, 0, 0, 200, 120);
    XFreeGC(x, gc);
    XSync(x, False);
    // A colour other than black, so a copied pixel can be told from the painted background.
    smallProbe.fill = {0.1, 0.8, 0.2, 1};
    Msg(small, "setNeedsDisplay:", YES);
    // The first drawing came with the window's display, the second is the redraw asked for here by
    // the run loop.
    ASSERT_TRUE(RunUntil([&] { return smallProbe.draws >= 2; }));
    CFRunLoopRunInMode(kCFRunLoopDefaultMode, 0.05, false);
    XImage* image = XGetImage(x, XWindow(), 0, 0, 200, 120, AllPlanes, ZPixmap);
    ASSERT_NE(image, nullptr);
    int copied = 0;
    int outside = 0;
    // Counts the pixels that are no longer black, the low 24 bits being the colour. A copy of the
    // whole window would give up to 24000 instead of 40 x 25 = 1000.
    for (int y = 0; y < 120; ++y)
        for (int xx = 0; xx < 200; ++xx)
            if ((XGetPixel(image, xx, y) & 0xFFFFFF) != 0)
            {
                ++copied;
                // The view is 30..70 across and 20..45 up: rows 75..100 from the top.
                if (xx < 30 || xx >= 70 || y < 75 || y >= 100)
                    ++outside;
            }
    XDestroyImage(image);
    EXPECT_EQ(copied, 40 * 25);
    EXPECT_EQ(outside, 0);
    Msg(small, "removeFromSuperview"); // before its probe goes
}

// ---- Windows gone from the server ------------------------------------------------------------------

// Another client (a window manager, a vanishing display) destroys the X window while the window
// draws: the presenter takes the errors as the window being gone and closes it as its close
// button would, where Xlib's own handler ends the process.
TEST_F(X11Presenter, AWindowDestroyedByAnotherClientWhileDrawingIsClosedAndTheProcessGoesOn)
{
    // Xlib's own handler in place of the test's, as in a host.
    const XErrorHandler testHandler = XSetErrorHandler(nullptr);
    ShowProbeWindow();
    ASSERT_TRUE(RunUntil([&] { return Viewable(window); }));
    Display* x = xvfb.Connection();
    // Sent from the test's connection, so the presenter knows nothing of it yet and still holds
    // the id.
    XDestroyWindow(x, XWindow());
    XSync(x, False);
    // Drawn three times without running the loop in between, so the presenter sends requests for a
    // window that is gone before it can handle the notice of it.
    for (int k = 0; k < 3; ++k)
    {
        Msg(view, "setNeedsDisplay:", YES);
        Msg(window, "display");
    }
    EXPECT_TRUE(RunUntil([&] { return !Msg<BOOL>(window, "isVisible"); }));
    // The delegate must have been asked, which shows that the window closed by the way of its
    // close button and did not just vanish.
    EXPECT_NE(std::find(windowLog.begin(), windowLog.end(), " windowShouldClose:"), windowLog.end());
    EXPECT_EQ(XWindow(), 0u);
    // Shown again, it gets an X window of its own.
    Msg(window, "makeKeyAndOrderFront:", nil);
    EXPECT_TRUE(RunUntil([&] { return Viewable(window); }));
    NSWindowTestResetPresenter();
    // Xlib has one error handler for the whole process, so the test's is put back for whatever
    // runs next.
    XSetErrorHandler(testHandler);
}

// Another client destroys the X window of a window, or the child window made in it for a
// plug-in's view, while nothing is drawn: the DestroyNotify closes the window as its close
// button would; the plug-in's own windows inside the child are not the presenter's concern.
TEST_F(X11Presenter, AWindowOrChildWindowDestroyedByAnotherClientClosesTheWindow)
{
    // The first round destroys the window itself, the second the child made in it; both must end
    // the same way.
    for (const bool childWindow : {false, true})
    {
        SCOPED_TRACE(childWindow);
        windowLog.clear();
        ShowProbeWindow();
        const unsigned long child = NSViewX11CreateChildWindow(static_cast<NSView*>(view), 100, 50);
        ASSERT_NE(child, 0u);
        ASSERT_TRUE(RunUntil([&] { return Viewable(window); }));
        Display* x = xvfb.Connection();
        // The plug-in's own window inside the child goes first: nothing happens.
        const Window own = XCreateSimpleWindow(x, Window(child), 0, 0, 20, 20, 0, 0, 0);
        XSync(x, False);
        XDestroyWindow(x, own);
        XSync(x, False);
        // Gives the presenter time to hear of the inner window's end, so the expectation below can
        // fail if it reacts to it.
        PlatformImpl::X11::Sync();
        CFRunLoopRunInMode(kCFRunLoopDefaultMode, 0.05, false);
        EXPECT_TRUE(Msg<BOOL>(window, "isVisible"));
        XDestroyWindow(x, childWindow ? Window(child) : XWindow());
        XSync(x, False);
        EXPECT_TRUE(RunUntil([&] { return !Msg<BOOL>(window, "isVisible"); }));
        EXPECT_NE(std::find(windowLog.begin(), windowLog.end(), " windowShouldClose:"), windowLog.end());
        EXPECT_FALSE(NSViewX11ChildWindowExists(child));
        // The child is already gone in both rounds; asking for its end once more has to do
        // nothing.
        NSViewX11DestroyChildWindow(child);
        Msg(window, "release");
        window = nil;
    }
}

// Errors of another connection (a plug-in drawing into a window that is gone): the same error
// repeated is one line and then its count; many different ones are a few lines a second.
TEST_F(X11Presenter, RepeatedXErrorsOfAnotherConnectionAreToldOnceWithTheirCount)
{
    const XErrorHandler testHandler = XSetErrorHandler(nullptr);
    ShowProbeWindow();
    ASSERT_TRUE(RunUntil([&] { return Viewable(window); }));
    // A connection the presenter does not own, as a plug-in would open one. Its errors come to the
    // same handler, which is set for the process and not for a display.
    Display* other = XOpenDisplay(xvfb.Name().c_str());
    ASSERT_NE(other, nullptr);
    testing::internal::CaptureStderr();
    // The id names no window, so each request fails the same way: one line for the first and a
    // count of 999 for the rest.
    for (int i = 0; i < 1000; ++i)
        XMoveWindow(other, Window(0x7ff0001), 0, 0);
    // Errors come back later than the requests; the sync waits for them, so they fall inside the
    // captured output.
    XSync(other, False);
    // Each request names another window, so these errors are not repeats and only the limit on
    // lines can hold them back.
    for (int i = 0; i < 10000; ++i)
        XMoveWindow(other, Window(0x7ff0002 + i), 0, 0);
    XSync(other, False);
    const std::string told = testing::internal::GetCapturedStderr();
    XCloseDisplay(other);
    XSetErrorHandler(testHandler);
    size_t lines = 0;
    for (char c : told)
        lines += c == '\n';
    // Eleven thousand errors must fit in 30 lines, the count of repeats included.
    EXPECT_LE(lines, 30u) << told;
    EXPECT_NE(told.find("ignored 999 more times: BadWindow"), std::string::npos) << told;
}

// A child window for another client's view: under the root until its window has an X window,
// then inside it at the view's place; an error naming it closes the window it is in.
TEST_F(X11Presenter, AChildWindowSitsInItsWindowAndAnErrorOnItClosesTheWindow)
{
    const XErrorHandler testHandler = XSetErrorHandler(nullptr);
    // Built by hand and not shown yet, unlike with ShowProbeWindow, so the child is made while the
    // window has no X window.
    window = AppKitTest::NewWindow(CGRectMake(100, 100, 200, 120), NSWindowStyleMaskTitled, &windowProbe);
    Msg(window, "setReleasedWhenClosed:", NO);
    view = AppKitTest::NewView(CGRectMake(0, 0, 200, 120), &viewProbe);
    Msg(window, "setContentView:", view);
    Msg(view, "release");
    id inner = AppKitTest::NewView(CGRectMake(20, 30, 100, 50), &viewProbe);
    Msg(view, "addSubview:", inner);
    Msg(inner, "release");
    const unsigned long child = NSViewX11CreateChildWindow(static_cast<NSView*>(inner), 100, 50);
    ASSERT_NE(child, 0u);
    EXPECT_TRUE(NSViewX11ChildWindowExists(child));
    Msg(window, "makeKeyAndOrderFront:", nil);
    ASSERT_TRUE(RunUntil([&] { return Viewable(window); }));
    Display* x = xvfb.Connection();
    Window root = 0;
    Window parent = 0;
    Window* children = nullptr;
    unsigned count = 0;
    ASSERT_TRUE(XQueryTree(x, Window(child), &root, &parent, &children, &count));
    if (children)
        XFree(children);
    // Showing the window has moved the child out of the root and into the window's new X window.
    EXPECT_EQ(parent, XWindow());
    NSViewX11ResizeChildWindow(child, 80, 40);
    // The resize was sent on the presenter's connection, and a sync on the test's own would not
    // wait for it.
    XSync(static_cast<Display*>(PlatformImpl::X11::PresenterDisplay()), False);
    XWindowAttributes attributes{};
    ASSERT_TRUE(XGetWindowAttributes(x, Window(child), &attributes));
    // 20 points in, and 120 - (30 + 50) down from the top.
    EXPECT_EQ(attributes.x, 20);
    EXPECT_EQ(attributes.y, 40);
    EXPECT_EQ(attributes.width, 80);
    EXPECT_EQ(attributes.height, 40);

    // Destroyed by the test's connection and then resized through the presenter before the loop
    // runs: the request fails with an error naming the child, from which the window has to be
    // found.
    XDestroyWindow(x, Window(child));
    XSync(x, False);
    NSViewX11ResizeChildWindow(child, 90, 40);
    EXPECT_TRUE(RunUntil([&] { return !Msg<BOOL>(window, "isVisible"); }));
    EXPECT_FALSE(NSViewX11ChildWindowExists(child));
    // Asking more of it sends nothing.
    NSViewX11DestroyChildWindow(child);
    NSWindowTestResetPresenter();
    XSetErrorHandler(testHandler);
}

// The display lost (its server gone): every window is closed as its close button would, and
// the process goes on without the presenter.
TEST_F(X11Presenter, AServerThatGoesAwayClosesEveryWindowAndTheProcessGoesOn)
{
    // Held by pointers so that the server can be ended in the middle of the test while its
    // presenter object goes on.
    auto pServer = std::make_unique<XvfbTest::CXvfb>(640, 480);
    ASSERT_TRUE(pServer->IsRunning());
    auto pPresenter = std::make_unique<XvfbTest::CPresenterOnServer>(*pServer);
    ShowProbeWindow();
    EXPECT_NE(XWindow(), 0u);
    std::vector<std::string> otherLog;
    AppKitTest::Probe otherProbe;
    otherProbe.log = &otherLog;
    // A second window with a log of its own, to show that the loss closes more than the window
    // that was drawn last.
    id other = AppKitTest::NewWindow(CGRectMake(300, 100, 100, 80), NSWindowStyleMaskTitled, &otherProbe);
    Msg(other, "setReleasedWhenClosed:", NO);
    Msg(other, "makeKeyAndOrderFront:", nil);
    // Both windows are on the server before it goes, so what follows is a lost display and not one
    // that never answered.
    XSync(static_cast<Display*>(PlatformImpl::X11::PresenterDisplay()), False);
    // Ends the server. Xlib by itself ends the process when its connection breaks, so reaching the
    // next line and the loop is part of the test.
    pServer.reset();
    EXPECT_TRUE(RunUntil([&] { return !Msg<BOOL>(window, "isVisible") && !Msg<BOOL>(other, "isVisible"); }));
    EXPECT_NE(std::find(windowLog.begin(), windowLog.end(), " windowShouldClose:"), windowLog.end());
    // The presenter has given the display up, so later windows find none and are drawn in memory
    // alone.
    EXPECT_EQ(PlatformImpl::X11::PresenterDisplay(), nullptr);
    // Windows stay in memory from now on.
    Msg(other, "makeKeyAndOrderFront:", nil);
    Msg(other, "display");
    EXPECT_EQ(NSWindowTestXWindow(static_cast<NSWindow*>(other)), 0u);
    Msg(other, "close");
    Msg(other, "release");
    // Undone before TearDown resets the fixture's own presenter, so the two end in the reverse
    // order of their start.
    pPresenter.reset();
}

TEST_F(X11Presenter, WithoutThePresenterThereIsNoChildWindow)
{
    unsetenv("VANTRY_PRESENTER");
    NSWindowTestResetPresenter();
    ShowProbeWindow();
    // 0 means no child. The caller gets it although the window is shown, since without the
    // presenter it has no X window to put one in.
    EXPECT_EQ(NSViewX11CreateChildWindow(static_cast<NSView*>(view), 100, 50), 0u);
}

// ---- Modal questions answered by a person ---------------------------------------------------------

TEST_F(X11Presenter, AnUnscriptedAlertAnswersTheButtonClicked)
{
    AppKitTestResetModal();
    id alert = Msg<id>(Msg<id>(AppKitTest::ClassObject("NSAlert"), "alloc"), "init");
    Msg(alert, "setMessageText:", ControlTest::Str("Replace the preset?"));
    Msg(alert, "addButtonWithTitle:", ControlTest::Str("OK"));
    Msg(alert, "addButtonWithTitle:", ControlTest::Str("Cancel"));
    // The alert's window can be asked for before it runs, so the person can watch for it to become
    // viewable.
    id panel = Msg<id>(alert, "window");
    // Waits and acts in one step: false until the panel is up, then the click and true.
    CPerson person({[&] {
        if (!Viewable(panel))
            return false;
        // The second button: 90 points wide, left of the first (16 from the right, 8 apart),
        // 16 above the bottom.
        XWindowAttributes attributes{};
        XGetWindowAttributes(xvfb.Connection(), Window(NSWindowTestXWindow(static_cast<NSWindow*>(panel))), &attributes);
        // 420 - 16 - 90 - 8 - 45 = 261 is the middle of the second button, and 28 above the bottom
        // is the middle of its 24-point height. The height is read from the server, the width is
        // known.
        ClickAt(panel, 420 - 16 - 90 - 8 - 45, attributes.height - 16 - 12);
        return true;
    }});
    // Blocks until the alert is answered; the person's timer goes on running inside it, which is
    // how the click comes.
    EXPECT_EQ(Msg<NSInteger>(alert, "runModal"), NSAlertSecondButtonReturn);
    EXPECT_TRUE(person.Done());
    const auto records = AppKitTestModalRecords();
    ASSERT_EQ(records.size(), 1u);
    // Neither scripted nor abandoned: the answer came from the click itself.
    EXPECT_FALSE(records[0].scripted);
    EXPECT_FALSE(records[0].abandoned);
    EXPECT_EQ(records[0].answer, NSAlertSecondButtonReturn);
    Msg(alert, "release");
}

// An alert takes the keyboard: Return and Enter press its default button, Space the focused
// one, Escape "Cancel" (or the only button); once it closes, keys reach the window below.
TEST_F(X11Presenter, KeysAnswerAnAlertAndThenReachTheWindowBelow)
{
    struct SCase
    {
        KeySym key;
        std::vector<const char*> buttons;
        NSInteger answer;
    };
    // Space and Return give the same answer here because the first button has the focus at the
    // start. With three buttons Escape must find "Cancel" in the second place; with "OK" alone it
    // takes that.
    const SCase cases[] = {
        {XK_Return, {"Save", "Cancel"}, NSAlertFirstButtonReturn},
        {XK_KP_Enter, {"Save", "Cancel"}, NSAlertFirstButtonReturn},
        {XK_space, {"Save", "Cancel"}, NSAlertFirstButtonReturn},
        {XK_Escape, {"Save", "Cancel", "Later"}, NSAlertSecondButtonReturn},
        {XK_Escape, {"OK"}, NSAlertFirstButtonReturn},
    };
    viewProbe.handles = {"keyDown:"};
    viewProbe.acceptsFirstResponder = true;
    ShowProbeWindow();
    Msg(window, "makeFirstResponder:", view);
    ASSERT_TRUE(RunUntil([&] { return Viewable(window); }));
    for (const SCase& c : cases)
    {
        SCOPED_TRACE(c.key);
        AppKitTestResetModal();
        id alert = Msg<id>(Msg<id>(AppKitTest::ClassObject("NSAlert"), "alloc"), "init");
        Msg(alert, "setMessageText:", ControlTest::Str("Keep the changes?"));
        for (const char* title : c.buttons)
            Msg(alert, "addButtonWithTitle:", ControlTest::Str(title));
        id panel = Msg<id>(alert, "window");
        CPerson person({[&] {
            if (!Viewable(panel))
                return false;
            // Done by the test, as no window manager gives the new panel the focus.
            XSetInputFocus(xvfb.Connection(), Window(NSWindowTestXWindow(static_cast<NSWindow*>(panel))),
                           RevertToParent, CurrentTime);
            PressKey(c.key, true);
            PressKey(c.key, false);
            return true;
        }});
        EXPECT_EQ(Msg<NSInteger>(alert, "runModal"), c.answer);
        EXPECT_TRUE(person.Done());
        // The window must be key again when the alert has closed, or its first responder would get
        // no keys.
        EXPECT_TRUE(Msg<BOOL>(window, "isKeyWindow"));
        Msg(alert, "release");
    }
    // Nothing from the rounds above may be mistaken for the key sent now.
    viewProbe.events.clear();
    // The panel that had the server's focus is gone, so the focus is given to the window before
    // the key is pressed.
    XSetInputFocus(xvfb.Connection(), XWindow(), RevertToParent, CurrentTime);
    PressKey(XK_a, true);
    PressKey(XK_a, false);
    ASSERT_TRUE(RunUntil([&] { return !viewProbe.events.empty(); }));
    EXPECT_EQ(viewProbe.events[0].selector, "keyDown:");
    EXPECT_EQ(viewProbe.events[0].keyCode, 0);
}

TEST_F(X11Presenter, AnUnscriptedModalWindowRunsUntilStoppedOrClosed)
{
    AppKitTestResetModal();
    ShowProbeWindow();
    id application = Msg<id>(AppKitTest::ClassObject("NSApplication"), "sharedApplication");
    {
        CPerson person({[&] { return Viewable(window); },
                        [&] {
                            // The code given here is what runModalForWindow: must return.
                            Msg(application, "stopModalWithCode:", NSInteger(7)); // as the window's own button would
                            return true;
                        }});
        // The modal run ends but the window stays on screen, which is why the second person finds
        // it viewable at once.
        EXPECT_EQ(Msg<NSInteger>(application, "runModalForWindow:", window), 7);
        EXPECT_TRUE(person.Done());
    }
    {
        // Closed by the window manager: abandoned, answering Cancel.
        CPerson person({[&] { return Viewable(window); },
                        [&] {
                            // The window goes away without anybody stopping the modal run, which
                            // has to end by itself instead of waiting for ever.
                            NSWindowTestPressCloseButton(static_cast<NSWindow*>(window));
                            return true;
                        }});
        EXPECT_EQ(Msg<NSInteger>(application, "runModalForWindow:", window), NSModalResponseCancel);
        EXPECT_TRUE(person.Done());
    }
    const auto records = AppKitTestModalRecords();
    ASSERT_EQ(records.size(), 2u);
    EXPECT_FALSE(records[0].abandoned);
    EXPECT_TRUE(records[1].abandoned);
    // The close button has already closed the window, so its release is all that is left.
    Msg(window, "release");
    window = nil;
}

TEST_F(X11Presenter, AScriptedAnswerStillWinsWithThePresenterOn)
{
    AppKitTestResetModal();
    id alert = Msg<id>(Msg<id>(AppKitTest::ClassObject("NSAlert"), "alloc"), "init");
    Msg(alert, "addButtonWithTitle:", ControlTest::Str("OK"));
    Msg(alert, "addButtonWithTitle:", ControlTest::Str("Cancel"));
    Msg(alert, "addButtonWithTitle:", ControlTest::Str("Later"));
    // Counted from 0, so 2 is the third button, "Later". No person is there to click, so the call
    // returns only because the script answers it.
    AppKitTestScriptAlertButton(2);
    EXPECT_EQ(Msg<NSInteger>(alert, "runModal"), NSAlertThirdButtonReturn);
    ASSERT_EQ(AppKitTestModalRecords().size(), 1u);
    EXPECT_TRUE(AppKitTestModalRecords()[0].scripted);
    Msg(alert, "release");
}

TEST_F(X11Presenter, AnUnscriptedPopUpMenuRunsTheItemClickedAndAClickOutsideOrEscapeDismissesIt)
{
    AppKitTestResetModal();
    std::vector<ControlTest::Received> actions;
    ControlTest::Log() = &actions;
    id target = ControlTest::NewTarget("target");
    ShowProbeWindow();
    id popUp = ControlTest::NewControl("NSPopUpButton", CGRectMake(10, 10, 120, 24));
    for (const char* title : {"Linear", "Logarithmic", "Octaves"})
    {
        id item = Msg<id>(Msg<id>(popUp, "menu"), "addItemWithTitle:action:keyEquivalent:", ControlTest::Str(title),
                          sel_registerName("act:"), ControlTest::Str(""));
        Msg(item, "setTarget:", target);
    }
    Msg(view, "addSubview:", popUp);
    Msg(popUp, "release");
    Msg(window, "display");
    // Answers false until the window is viewable, so the person tries again at the next tick.
    auto clickPopUp = [&] {
        if (!Viewable(window))
            return false;
        ClickAt(window, 60, 120 - 22); // inside the pop-up button, 10 up from the bottom
        return true;
    };
    // No menu means a null window, for which Viewable is false; the person waits on this until the
    // menu is up.
    auto menuShown = [&] { return Viewable(reinterpret_cast<id>(NSMenuTestTrackedWindow())); };
    {
        // Rows of 20 points under a 4-point margin: the third item's middle is 54 down.
        CPerson person({clickPopUp, menuShown, [&] {
                            ClickAt(reinterpret_cast<id>(NSMenuTestTrackedWindow()), 30, 4 + 2 * 20 + 10);
                            return true;
                        }});
        // The action must have been sent as well, since the last step merely sends the click and
        // the menu handles it later.
        ASSERT_TRUE(RunUntil([&] { return person.Done() && !actions.empty(); }));
    }
    ASSERT_EQ(actions.size(), 1u);
    EXPECT_EQ(actions[0].action, "act:");
    EXPECT_EQ(Msg<NSInteger>(popUp, "indexOfSelectedItem"), 2);
    EXPECT_EQ(NSMenuTestTrackedWindow(), nullptr);
    {
        CPerson person({clickPopUp, menuShown, [&] {
                            // Inside the application's window but outside the menu: the click must
                            // end the menu.
                            ClickAt(window, 190, 10); // the window's top-right corner, away from the menu
                            return true;
                        }});
        // No action tells of a dismissed menu, so its modal record is waited for.
        ASSERT_TRUE(RunUntil([&] { return person.Done() && AppKitTestModalRecords().size() == 2; }));
    }
    {
        CPerson person({clickPopUp, menuShown, [&] {
                            XSetInputFocus(xvfb.Connection(), XWindow(), RevertToParent, CurrentTime);
                            PressKey(XK_Escape, true);
                            PressKey(XK_Escape, false);
                            return true;
                        }});
        ASSERT_TRUE(RunUntil([&] { return person.Done() && AppKitTestModalRecords().size() == 3; }));
    }
    // Neither dismissal may send an action or change the selection, which is still the third item
    // from the first round.
    EXPECT_EQ(actions.size(), 1u);
    EXPECT_EQ(Msg<NSInteger>(popUp, "indexOfSelectedItem"), 2);
    EXPECT_EQ(AppKitTestModalRecords()[1].answer, -1);
    EXPECT_EQ(AppKitTestModalRecords()[2].answer, -1);
    EXPECT_EQ(NSMenuTestTrackedWindow(), nullptr);
    ControlTest::Log() = nullptr;
    Msg(target, "release");
}

TEST_F(X11Presenter, SubMenusOpenOnHoverAndTrackingEndsWhenItsWindowCloses)
{
    AppKitTestResetModal();
    std::vector<ControlTest::Received> actions;
    ControlTest::Log() = &actions;
    id target = ControlTest::NewTarget("target");
    ShowProbeWindow();
    id popUp = ControlTest::NewControl("NSPopUpButton", CGRectMake(10, 10, 120, 24));
    id menu = Msg<id>(popUp, "menu");
    Msg(menu, "addItemWithTitle:action:keyEquivalent:", ControlTest::Str("Linear"), sel_registerName("act:"),
        ControlTest::Str(""));
    id more = Msg<id>(menu, "addItemWithTitle:action:keyEquivalent:", ControlTest::Str("More"),
                      static_cast<SEL>(nullptr), ControlTest::Str(""));
    id sub = Msg<id>(Msg<id>(AppKitTest::ClassObject("NSMenu"), "alloc"), "initWithTitle:", ControlTest::Str("More"));
    id deep = Msg<id>(sub, "addItemWithTitle:action:keyEquivalent:", ControlTest::Str("Deep"),
                      sel_registerName("other:"), ControlTest::Str(""));
    Msg(deep, "setTarget:", target);
    // The sub-menu is held by the menu from here on, so the test's own reference is given up.
    Msg(menu, "setSubmenu:forItem:", sub, more);
    Msg(sub, "release");
    Msg(view, "addSubview:", popUp);
    Msg(popUp, "release");
    Msg(window, "display");
    auto clickPopUp = [&] {
        if (!Viewable(window))
            return false;
        ClickAt(window, 60, 120 - 22);
        return true;
    };
    // Level 0 is the menu itself and level 1 the one opened from it; a level that is not open
    // gives nil.
    auto shownAt = [](size_t level) { return reinterpret_cast<id>(NSMenuTestTrackedWindowAt(level)); };
    {
        // No click is made on "More": the pointer resting on its row, 34 down, has to open the
        // second level, and the person waits for it before clicking there.
        CPerson person({clickPopUp, [&] { return Viewable(shownAt(0)); },
                        [&] {
                            PointAt(shownAt(0), 30, 4 + 20 + 10); // over "More"
                            return true;
                        },
                        [&] { return Viewable(shownAt(1)); },
                        [&] {
                            ClickAt(shownAt(1), 30, 4 + 10); // "Deep"
                            return true;
                        }});
        ASSERT_TRUE(RunUntil([&] { return person.Done() && !actions.empty(); }));
    }
    ASSERT_EQ(actions.size(), 1u);
    EXPECT_EQ(actions[0].action, "other:");
    // The sender is the item in the sub-menu, not the pop-up button or the item that led to it.
    EXPECT_EQ(actions[0].sender, deep);
    // Choosing in the sub-menu must end the whole chain, the first level with it.
    EXPECT_EQ(shownAt(0), nullptr);
    {
        // The window manager closes the window while its pop-up's menu is open.
        CPerson person({clickPopUp, [&] { return Viewable(shownAt(0)); }, [&] {
                            // The same request a window manager's close button makes, sent while
                            // tracking runs its own loop; the menu has to end as well as the
                            // window.
                            XEvent event{};
                            event.xclient.type = ClientMessage;
                            event.xclient.window = XWindow();
                            event.xclient.message_type = XInternAtom(xvfb.Connection(), "WM_PROTOCOLS", False);
                            event.xclient.format = 32;
                            event.xclient.data.l[0] = long(XInternAtom(xvfb.Connection(), "WM_DELETE_WINDOW", False));
                            XSendEvent(xvfb.Connection(), XWindow(), False, NoEventMask, &event);
                            XSync(xvfb.Connection(), False);
                            return true;
                        }});
        ASSERT_TRUE(RunUntil([&] { return person.Done() && AppKitTestModalRecords().size() == 2; }));
    }
    // Abandoned tells this end from a menu dismissed by the user.
    EXPECT_TRUE(AppKitTestModalRecords()[1].abandoned);
    EXPECT_EQ(shownAt(0), nullptr);
    EXPECT_FALSE(Msg<BOOL>(window, "isVisible"));
    EXPECT_EQ(actions.size(), 1u);
    Msg(window, "release");
    window = nil;
    ControlTest::Log() = nullptr;
    Msg(target, "release");
}

TEST_F(X11Presenter, AnUnscriptedSavePanelTakesThePathTypedAndRefusesOneThatDoesNotFit)
{
    AppKitTestResetModal();
    const TestSupport::CTemporaryFolder temporaryFolder("x11-save");
    const char* folder = temporaryFolder.CPath();
    id panel = Msg<id>(Msg<id>(AppKitTest::ClassObject("NSSavePanel"), "alloc"), "init");
    Msg(panel, "setReleasedWhenClosed:", NO);
    id types = Msg<id>(AppKitTest::ClassObject("NSArray"), "arrayWithObject:", ControlTest::Str("wav"));
    Msg(panel, "setAllowedFileTypes:", types);
    // OK is 80 wide, 16 from the right and the bottom of the 460 x 122 panel.
    std::string refusal;
    auto clickOK = [&] {
        // The middle of the button: 404 across and 94 down.
        ClickAt(panel, 460 - 16 - 40, 122 - 16 - 12);
        return true;
    };
    // The first OK is refused and leaves the panel running, so the person can read the refusal,
    // mend the name and click again in the same modal run.
    CPerson person({[&] { return Viewable(panel); },
                    [&] {
                        TypeInto(panel, "take.txt");
                        return true;
                    },
                    clickOK,
                    [&] {
                        // Read while the panel runs, because an accepted name clears it; the empty
                        // text is expected at the end.
                        refusal = NSSavePanelTestRefusal(static_cast<NSSavePanel*>(panel));
                        return !refusal.empty();
                    },
                    [&] {
                        // Takes "txt" off "take.txt" and keeps the dot, so typing "wav" gives
                        // "take.wav".
                        for (int i = 0; i < 3; ++i)
                        {
                            PressKey(XK_BackSpace, true);
                            PressKey(XK_BackSpace, false);
                        }
                        TypeInto(panel, "wav");
                        return true;
                    },
                    clickOK});
    const NSInteger answer =
        Msg<NSInteger>(panel, "runModalForDirectory:file:", ControlTest::Str(folder), static_cast<id>(nullptr));
    EXPECT_TRUE(person.Done());
    EXPECT_EQ(answer, NSModalResponseOK);
    EXPECT_EQ(ControlTest::Text(Msg<id>(panel, "filename")), std::string(folder) + "/take.wav");
    EXPECT_EQ(refusal, "Only files of the types wav can be chosen.");
    EXPECT_EQ(std::string(NSSavePanelTestRefusal(static_cast<NSSavePanel*>(panel))), "");
    const auto records = AppKitTestModalRecords();
    ASSERT_EQ(records.size(), 1u);
    EXPECT_EQ(records[0].path, std::string(folder) + "/take.wav");
    Msg(panel, "release");
}

namespace {

// For each column of the window, whether the rows (points from the top) hold dark ink.
std::vector<bool> RowInk(id shown, int top, int bottom)
{
    // One entry for each column, true if any of its rows is dark. It stays empty when the window
    // has no picture, so a caller should compare the size before it uses the entries.
    std::vector<bool> ink;
    cairo_surface_t* picture = NSWindowTestCopyContent(static_cast<NSWindow*>(shown));
    if (!picture)
        return ink;
    // Cairo may hold drawing back; its surface is flushed before the bytes are read directly.
    cairo_surface_flush(picture);
    const unsigned char* data = cairo_image_surface_get_data(picture);
    const int stride = cairo_image_surface_get_stride(picture);
    ink.assign(size_t(cairo_image_surface_get_width(picture)), false);
    // Rows below the picture are left out. The low byte of a pixel is its blue part, and below
    // 0x60 it counts as ink, which text is and a light background is not.
    for (int y = top; y < bottom && y < cairo_image_surface_get_height(picture); ++y)
        for (size_t x = 0; x < ink.size(); ++x)
            if ((*reinterpret_cast<const uint32_t*>(data + y * stride + x * 4) & 0xFF) < 0x60)
                ink[x] = true;
    cairo_surface_destroy(picture);
    return ink;
}

} // namespace

// The suggested name, Return: the panel adds the allowed extension and takes it. A folder typed
// is refused by its name alone, which fits in the panel.
TEST_F(X11Presenter, ReturnInTheSavePanelTakesTheSuggestedNameWithItsExtension)
{
    AppKitTestResetModal();
    const TestSupport::CTemporaryFolder temporaryFolder("x11-save");
    const char* folder = temporaryFolder.CPath();
    // 200 letters make a name far too long for a panel 460 wide, so the refusal naming it has to
    // be shortened to fit.
    const std::string sub = temporaryFolder / std::string(200, 'f');
    ASSERT_EQ(mkdir(sub.c_str(), 0700), 0);
    id panel = Msg<id>(Msg<id>(AppKitTest::ClassObject("NSSavePanel"), "alloc"), "init");
    Msg(panel, "setReleasedWhenClosed:", NO);
    Msg(panel, "setAllowedFileTypes:",
        Msg<id>(AppKitTest::ClassObject("NSArray"), "arrayWithObject:", ControlTest::Str("preset")));
    std::string refusal;
    std::vector<bool> refusalInk;
    const auto press = [&](KeySym symbol) {
        PressKey(symbol, true);
        PressKey(symbol, false);
        return true;
    };
    CPerson person({[&] { return Viewable(panel); },
                    [&] {
                        // The whole suggested name is selected: typing replaces it.
                        TypeInto(panel, std::string(200, 'f').c_str());
                        return press(XK_Return);
                    },
                    [&] {
                        refusal = NSSavePanelTestRefusal(static_cast<NSSavePanel*>(panel));
                        return !refusal.empty();
                    },
                    [&] {
                        // These rows hold the refusal. They are read before the next name is
                        // typed, while it still shows.
                        refusalInk = RowInk(panel, 62, 82);
                        return true;
                    },
                    [&] {
                        // Select all, so the new name replaces the long one instead of being added
                        // to it.
                        PressKey(XK_Control_L, true);
                        press(XK_a);
                        PressKey(XK_Control_L, false);
                        TypeInto(panel, "default settings");
                        return press(XK_Return);
                    }});
    const NSInteger answer = Msg<NSInteger>(panel, "runModalForDirectory:file:", ControlTest::Str(folder),
                                            ControlTest::Str("Default Settings"));
    EXPECT_TRUE(person.Done());
    EXPECT_EQ(answer, NSModalResponseOK);
    // The extension is added by the panel, and the name is the one typed last, in lower case, not
    // the suggestion.
    EXPECT_EQ(ControlTest::Text(Msg<id>(panel, "filename")), std::string(folder) + "/default settings.preset");
    EXPECT_EQ(refusal, "\"" + std::string(200, 'f') + "\" is a folder: give the file a name.");
    // One entry per column of the panel; it also stops an empty result before the ranges below are
    // taken from it.
    ASSERT_EQ(refusalInk.size(), 460u);
    EXPECT_GT(std::count(refusalInk.begin(), refusalInk.begin() + 100, true), 10) << "the refusal shows";
    // The last 16 columns are the margin: ink there would mean that the long name ran on to the
    // edge.
    EXPECT_EQ(std::count(refusalInk.begin() + 460 - 16, refusalInk.end(), true), 0) << "within the margin";
    Msg(panel, "release");
}

// The copies of a frame's redrawn rectangles: overlapping or touching ones merged until none
// do, all in one when their bounding box adds little, kept within the window's pixels.
TEST(X11PresenterCopies, RectanglesAreMergedSoThatNoPixelIsCopiedTwice)
{
    using PlatformImpl::X11::SPixelRect;
    struct Case
    {
        const char* name;
        // The rectangles drawn, in points and with fractions allowed. A frame from 10.5 to 19.5
        // has to cover the pixels 10 to 20, so edges are rounded outwards.
        std::vector<CGRect> redrawn;
        // For two squares of 100 with a gap of 10 the box around both is 21000 pixels against
        // 20000, so one copy will do. Two of 10 at opposite ends would need a box of 510 x 310 for
        // 200 pixels and stay apart.
        std::vector<std::vector<int>> copies; // x0, y0, x1, y1
    } cases[] = {
        {"twelve times the same plot", std::vector<CGRect>(12, CGRectMake(30, 40, 640, 320)), {{30, 40, 670, 360}}},
        {"two overlapping", {CGRectMake(0, 0, 100, 100), CGRectMake(50, 50, 100, 100)}, {{0, 0, 150, 150}}},
        {"two touching", {CGRectMake(0, 0, 100, 10), CGRectMake(0, 10, 100, 10)}, {{0, 0, 100, 20}}},
        {"two far apart", {CGRectMake(0, 0, 10, 10), CGRectMake(500, 300, 10, 10)}, {{0, 0, 10, 10}, {500, 300, 510, 310}}},
        {"near enough for one copy", {CGRectMake(0, 0, 100, 100), CGRectMake(0, 110, 100, 100)}, {{0, 0, 100, 210}}},
        {"a chain merged in turn", {CGRectMake(0, 0, 10, 10), CGRectMake(200, 0, 10, 10), CGRectMake(5, 0, 200, 5)},
         {{0, 0, 210, 10}}},
        {"fractions widen to whole pixels", {CGRectMake(10.5, 20.25, 9, 9.5)}, {{10, 20, 20, 30}}},
        {"outside the window", {CGRectMake(-50, -50, 100, 100), CGRectMake(800, 0, 10, 10)}, {{0, 0, 50, 50}}},
        {"empty", {CGRectMake(10, 10, 0, 5)}, {}},
    };
    // In the chain the first two do not meet; the third reaches from 5 to 205 and touches both, so
    // merging it has to be followed by another look at what is left, down to one copy.
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.name);
        std::vector<std::vector<int>> copies;
        // Clipped to a window of 700 x 400: a rectangle from -50 to 50 keeps 0 to 50, and one that
        // starts at 800 gives no copy at all.
        for (const SPixelRect& r : PlatformImpl::X11::MergeCopies(c.redrawn, 700, 400))
            copies.push_back({r.x0, r.y0, r.x1, r.y1});
        EXPECT_EQ(copies, c.copies);
    }
}

} // namespace X11PresenterTest
