// The X11 presenter under an X server of the test's own: windows shown with their size and
// title, their pixels copied, input from the server turned into events, the close button, and
// nothing shown without VANTRY_PRESENTER.

#include "Platform/AppKitTestFixture.h"
#include "Support/XvfbTestSupport.h"

#include <CoreFoundation/CoreFoundation.h>

#include <X11/Xatom.h>
#include <X11/Xutil.h>
#include <X11/extensions/XTest.h>

#include <algorithm>
#include <chrono>
#include <cstdlib>
#include <functional>
#include <string>
#include <vector>

namespace X11PresenterTest {

using AppKitTest::Msg;

class X11Presenter : public AppKitTestBase
{
protected:
    void SetUp() override
    {
        AppKitTestBase::SetUp();
        if (!xvfb.IsRunning())
            GTEST_SKIP() << "Xvfb could not be started";
        const char* display = getenv("DISPLAY");
        m_OldDisplay = display ? display : "";
        setenv("DISPLAY", xvfb.Name().c_str(), 1);
        setenv("VANTRY_PRESENTER", "x11", 1);
        NSWindowTestResetPresenter();
    }
    void TearDown() override
    {
        if (window)
        {
            Msg(window, "close");
            Msg(window, "release");
        }
        window = nil;
        NSWindowTestResetPresenter();
        unsetenv("VANTRY_PRESENTER");
        if (m_OldDisplay.empty())
            unsetenv("DISPLAY");
        else
            setenv("DISPLAY", m_OldDisplay.c_str(), 1);
        AppKitTestBase::TearDown();
    }

    // Runs the main loop until the condition holds (at most 5 s of the server's work).
    static bool RunUntil(const std::function<bool()>& condition)
    {
        const auto end = std::chrono::steady_clock::now() + std::chrono::seconds(5);
        while (!condition())
        {
            if (std::chrono::steady_clock::now() > end)
                return false;
            CFRunLoopRunInMode(kCFRunLoopDefaultMode, 0.01, false);
        }
        return true;
    }

    // A window of 200 x 120 points with a filled probe view, shown and displayed.
    void ShowProbeWindow(NSUInteger style = NSWindowStyleMaskTitled | NSWindowStyleMaskClosable)
    {
        window = AppKitTest::NewWindow(CGRectMake(100, 100, 200, 120), style, &windowProbe);
        Msg(window, "setReleasedWhenClosed:", NO);
        view = AppKitTest::NewView(CGRectMake(0, 0, 200, 120), &viewProbe);
        Msg(window, "setContentView:", view);
        Msg(view, "release");
        Msg(window, "setTitle:", Msg<id>(AppKitTest::ClassObject("NSString"), "stringWithUTF8String:", "Presented"));
        Msg(window, "makeKeyAndOrderFront:", nil);
        Msg(window, "display");
    }

    Window XWindow() const { return Window(NSWindowTestXWindow(static_cast<NSWindow*>(window))); }

    XvfbTest::CXvfb xvfb{1280, 1024};
    std::vector<std::string> windowLog;
    AppKitTest::Probe windowProbe = [this] {
        AppKitTest::Probe probe;
        probe.log = &windowLog;
        return probe;
    }();
    AppKitTest::Probe viewProbe = AppKitTest::Filled("view", {0.2, 0.4, 0.8, 1});
    id window = nil;
    id view = nil;

private:
    std::string m_OldDisplay;
};

TEST_F(X11Presenter, AShownWindowHasItsSizeTitleAndPixels)
{
    ShowProbeWindow();
    ASSERT_NE(XWindow(), 0u);
    Display* x = xvfb.Connection();
    XWindowAttributes attributes{};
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
    CFRunLoopRunInMode(kCFRunLoopDefaultMode, 0.05, false);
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
            if (((pixel >> 16) & 0xFF) != p[2] || ((pixel >> 8) & 0xFF) != p[1] || (pixel & 0xFF) != p[0])
                ++differing;
        }
    EXPECT_EQ(differing, 0);
    XDestroyImage(image);
    cairo_surface_destroy(picture);
}

TEST_F(X11Presenter, ClicksAndKeysOfTheServerBecomeEvents)
{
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
    XTestFakeButtonEvent(x, 5, True, 0);
    XTestFakeButtonEvent(x, 5, False, 0);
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
        windowProbe.shouldClose = answer;
        ShowProbeWindow();
        Display* x = xvfb.Connection();
        ASSERT_TRUE(RunUntil([&] {
            XWindowAttributes attributes{};
            return XGetWindowAttributes(x, XWindow(), &attributes) && attributes.map_state == IsViewable;
        }));
        XEvent event{};
        event.xclient.type = ClientMessage;
        event.xclient.window = XWindow();
        event.xclient.message_type = XInternAtom(x, "WM_PROTOCOLS", False);
        event.xclient.format = 32;
        event.xclient.data.l[0] = long(XInternAtom(x, "WM_DELETE_WINDOW", False));
        event.xclient.data.l[1] = CurrentTime;
        XSendEvent(x, XWindow(), False, NoEventMask, &event);
        XSync(x, False);
        auto asked = [&] {
            return std::find(windowLog.begin(), windowLog.end(), " windowShouldClose:") != windowLog.end();
        };
        ASSERT_TRUE(RunUntil(asked));
        const bool closed = !Msg<BOOL>(window, "isVisible");
        EXPECT_EQ(closed, answer == 1);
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
    NSWindowTestResetPresenter();
    ShowProbeWindow();
    EXPECT_EQ(XWindow(), 0u);
    Window root = 0;
    Window parent = 0;
    Window* children = nullptr;
    unsigned count = 0;
    XQueryTree(xvfb.Connection(), DefaultRootWindow(xvfb.Connection()), &root, &parent, &children, &count);
    EXPECT_EQ(count, 0u);
    if (children)
        XFree(children);
}

} // namespace X11PresenterTest
