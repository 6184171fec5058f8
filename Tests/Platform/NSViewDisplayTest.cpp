/*
 * Draws views into window backing stores and compares the logged draw calls and the resulting
 * pixels with expected values; a second group checks colour conversion, clamping and filling
 * through the current graphics context. A display pass starts from displayIfNeeded, from copying a
 * window's content or from the run loop, so the order of marking dirty, displaying and reading
 * matters. Views keep plain pointers to probes on the test's stack, which is why each window is
 * closed before its probes go away. Pictures count rows from the top, while unflipped views count
 * y from the bottom.
 */
#include "AppKitTestFixture.h"
#include "CGTestSupport.h"

#include <CoreFoundation/CFRunLoopTestHooks.h>
#include <DarwinTestHooks.h>

#include <string>
#include <thread>
#include <vector>

using namespace AppKitTest;
using CGTest::Pixel;
using CGTest::PixelAt;

namespace {

using Log = std::vector<std::string>;

class NSViewDisplayTest : public AppKitTestBase
{
};

// A Pixel lists its bytes as blue, green, red, alpha, while a Color lists red, green, blue, alpha.
// That is why red has its 255 in third place here but its 1 in first place below.
constexpr Pixel kBackground{236, 236, 236, 255};
constexpr Pixel kRed{0, 0, 255, 255};
constexpr Pixel kBlue{255, 0, 0, 255};
constexpr Color kRedColor{1, 0, 0, 1};
constexpr Color kBlueColor{0, 0, 1, 1};

// Without a title bar the content view fills the frame, so picture positions follow directly from
// view frames.
id Borderless(double width, double height)
{
    return NewWindow(CGRectMake(0, 0, width, height), NSWindowStyleMaskBorderless);
}

// Takes over the caller's reference: the superview retains the view and the release drops the
// creator's hold. The pointer then stays usable for as long as the view remains in the window.
void AddToContent(id window, id view)
{
    Msg(Msg<id>(window, "contentView"), "addSubview:", view);
    Msg(view, "release");
}

// Owns one copied picture for the length of a scope. The surface is null for a window of no size,
// so check it before asking for pixels or sizes.
struct Content
{
    cairo_surface_t* surface;
    // Copying also draws what is still dirty, so tests need no displayIfNeeded first. The picture
    // does not follow later drawing; a new Content is needed for that.
    explicit Content(id window) : surface(NSWindowTestCopyContent(reinterpret_cast<NSWindow*>(window))) {}
    ~Content()
    {
        if (surface)
            cairo_surface_destroy(surface);
    }
    // Counts in pixels from the top-left. In a picture 40 rows high at scale 1, the lowest point
    // row of the window is row 39.
    Pixel At(int x, int y) const { return PixelAt(surface, x, y); }
    int Width() const { return cairo_image_surface_get_width(surface); }
    int Height() const { return cairo_image_surface_get_height(surface); }
};

bool Equal(CGRect a, CGRect b)
{
    return CGRectEqualToRect(a, b);
}

TEST_F(NSViewDisplayTest, DirtyRectanglesReachOnlyTheViewsThatMeetThemBackToFront)
{
    Log log;
    Probe a = Filled("a", kRedColor, &log), b = Filled("b", kBlueColor, &log), c = Filled("c", kBlueColor, &log);
    c.flipped = true;
    id window = Borderless(100, 100);
    id va = NewView(CGRectMake(0, 0, 50, 50), &a);
    id vc = NewView(CGRectMake(10, 10, 20, 20), &c);
    Msg(va, "addSubview:", vc);
    Msg(vc, "release");
    AddToContent(window, va);
    AddToContent(window, NewView(CGRectMake(60, 60, 30, 30), &b));
    // Drops whatever the set-up logged, so the comparison covers this display pass alone.
    log.clear();
    Msg(window, "displayIfNeeded");
    // A parent draws before its subview, and siblings draw in the order they were added, so later
    // ones end up on top.
    EXPECT_EQ(log, (Log{"a drawRect:", "c drawRect:", "b drawRect:"}));
    log.clear();
    id content = Msg<id>(window, "contentView");
    // Both rectangles miss b, which starts at (60, 60), and both meet a and c. They must stay
    // separate in the list being drawn, not merge into one.
    Msg(content, "setNeedsDisplayInRect:", CGRectMake(5, 5, 10, 10));
    Msg(content, "setNeedsDisplayInRect:", CGRectMake(20, 20, 5, 5));
    EXPECT_TRUE(Msg<BOOL>(window, "viewsNeedDisplay"));
    Msg(window, "displayIfNeeded");
    EXPECT_EQ(log, (Log{"a drawRect:", "c drawRect:"}));
    ASSERT_EQ(a.rectsBeingDrawn.size(), 2u);
    EXPECT_TRUE(Equal(a.rectsBeingDrawn[0], CGRectMake(5, 5, 10, 10)));
    EXPECT_TRUE(Equal(a.rectsBeingDrawn[1], CGRectMake(20, 20, 5, 5)));
    // drawRect: gets the box around both rectangles: they run from 5 to 15 and from 20 to 25 on
    // each axis, so the box is 5 to 25, a size of 20.
    EXPECT_TRUE(Equal(a.drawRect, CGRectMake(5, 5, 20, 20)));
    // c is flipped at (10, 10) in a: its y runs down from a's y 30.
    ASSERT_EQ(c.rectsBeingDrawn.size(), 2u);
    // In a, c covers 10 to 30 on both axes, so the first rectangle is cut to 10 to 15. That gives
    // x 10 - 10 = 0 and, counted down from 30, y 30 - 15 = 15.
    EXPECT_TRUE(Equal(c.rectsBeingDrawn[0], CGRectMake(0, 15, 5, 5)));
    // The second rectangle lies wholly inside c: x 20 - 10 = 10 and y 30 - 25 = 5.
    EXPECT_TRUE(Equal(c.rectsBeingDrawn[1], CGRectMake(10, 5, 5, 5)));
    EXPECT_TRUE(Equal(c.drawRect, CGRectMake(0, 5, 15, 15)));
    log.clear();
    Msg(window, "displayIfNeeded");
    EXPECT_TRUE(log.empty()) << "nothing is dirty any more";
    Msg(window, "close");
}

TEST_F(NSViewDisplayTest, FlippedAndUnflippedViewsDrawAtTheirOwnOrigin)
{
    Probe up, down;
    // Each probe paints a 4 by 4 square at its own (0, 0), so where the square lands shows which
    // corner the view takes as its origin.
    up.marker = down.marker = CGRectMake(0, 0, 4, 4);
    up.markerColor = kRedColor;
    down.markerColor = kBlueColor;
    down.flipped = true;
    id window = Borderless(40, 40);
    AddToContent(window, NewView(CGRectMake(0, 0, 20, 20), &up));
    AddToContent(window, NewView(CGRectMake(20, 20, 20, 20), &down));
    Content content(window);
    ASSERT_NE(content.surface, nullptr);
    // The unflipped marker covers rows 36 to 39 of 40, so row 38 is inside it and row 34 is just
    // above.
    EXPECT_EQ(content.At(1, 38), kRed) << "unflipped: (0, 0) is the bottom-left";
    EXPECT_EQ(content.At(1, 34), kBackground);
    // The flipped view's top edge is the window's top edge, so its marker covers rows 0 to 3.
    EXPECT_EQ(content.At(21, 1), kBlue) << "flipped: (0, 0) is the top-left";
    EXPECT_EQ(content.At(21, 5), kBackground);
    EXPECT_EQ(content.At(30, 30), kBackground) << "the window background is drawn first";
    Msg(window, "close");
}

BOOL NSViewDisplayAnswersOpaque(id, SEL)
{
    return YES;
}

// A probe view that answers isOpaque YES.
id NewOpaqueView(CGRect frame, Probe* probe)
{
    // The subclass is registered once and inherits the probe view's drawing, adding just the
    // opaque answer.
    static Class cls = [] {
        Class c = objc_allocateClassPair(Impl::ViewClass(), "NSViewDisplayTestOpaqueView", 0);
        Impl::Add(c, "isOpaque", NSViewDisplayAnswersOpaque, "c@:");
        objc_registerClassPair(c);
        return c;
    }();
    id view = Msg<id>(reinterpret_cast<id>(cls), "alloc");
    // Set before initWithFrame:, so a method that runs during initialisation already finds its
    // probe. The view does not own the probe.
    object_setInstanceVariable(view, "probe", probe);
    return Msg<id>(view, "initWithFrame:", frame);
}

// An opaque view paints its whole rectangle, so the window background is not painted under it
// nor under its subviews: what they leave unpainted keeps what was there.
TEST_F(NSViewDisplayTest, WindowBackgroundIsNotPaintedUnderOpaqueViews)
{
    Probe opaque = Filled("opaque", kRedColor), plain = Filled("plain", kRedColor), inner;
    id window = Borderless(40, 40);
    id opaqueView = NewOpaqueView(CGRectMake(0, 0, 20, 20), &opaque);
    id innerView = NewView(CGRectMake(5, 5, 5, 5), &inner);
    Msg(opaqueView, "addSubview:", innerView);
    Msg(innerView, "release");
    AddToContent(window, opaqueView);
    id plainView = NewView(CGRectMake(20, 20, 20, 20), &plain);
    AddToContent(window, plainView);
    Msg(window, "displayIfNeeded");
    // The first pass painted both views red. With filling off, a later pass shows either the old
    // red or a freshly painted background.
    opaque.fills = plain.fills = false;
    // Just the inner view is dirty, and it is not opaque itself; its opaque parent is what must
    // hold the background back.
    Msg(innerView, "setNeedsDisplay:", YES);
    Msg(window, "displayIfNeeded");
    {
        // The inner scope frees this picture before the next pass, and the second Content then
        // shows the new state.
        Content content(window);
        ASSERT_NE(content.surface, nullptr);
        EXPECT_EQ(content.At(6, 33), kRed) << "under a subview of the opaque view";
    }
    Msg(opaqueView, "setNeedsDisplay:", YES);
    Msg(plainView, "setNeedsDisplay:", YES);
    Msg(window, "displayIfNeeded");
    Content content(window);
    ASSERT_NE(content.surface, nullptr);
    EXPECT_EQ(content.At(2, 38), kRed) << "under the opaque view";
    EXPECT_EQ(content.At(30, 10), kBackground) << "under the plain view";
    Msg(window, "close");
}

TEST_F(NSViewDisplayTest, ScaleTwoDoublesTheBackingStoreAndTheSnapshot)
{
    // The screen is set before the window is made, so the window starts out with a scale of 2.
    ASSERT_TRUE(NSScreenTestSetScreen(1440, 900, 2));
    Probe probe;
    probe.marker = CGRectMake(0, 0, 1, 1);
    probe.markerColor = kRedColor;
    id window = Borderless(30, 20);
    EXPECT_EQ(Msg<double>(window, "backingScaleFactor"), 2.0);
    AddToContent(window, NewView(CGRectMake(0, 0, 10, 10), &probe));
    Content content(window);
    ASSERT_NE(content.surface, nullptr);
    EXPECT_EQ(content.Width(), 60);
    EXPECT_EQ(content.Height(), 40);
    // The marker of one point covers columns 0 to 1 and rows 38 to 39, so (2, 37) is the first
    // pixel diagonally outside it.
    EXPECT_EQ(content.At(0, 39), kRed);
    EXPECT_EQ(content.At(1, 38), kRed) << "one point is two pixels";
    EXPECT_EQ(content.At(2, 37), kBackground);
    Msg(window, "close");
}

void MarkDirty(CFRunLoopTimerRef, void* view)
{
    Msg(static_cast<id>(view), "setNeedsDisplay:", YES);
}

TEST_F(NSViewDisplayTest, RunningTheMainLoopUntilIdleDisplaysAWindowMarkedDirtyFromATimer)
{
    // The clock moves just when the test advances it, so the timer cannot come due during a slow
    // run.
    DarwinDrivenClockScope clock(1000000000);
    Probe probe = Filled("v", kRedColor);
    id window = Borderless(20, 20);
    id view = NewView(CGRectMake(0, 0, 10, 10), &probe);
    AddToContent(window, view);
    Msg(window, "orderFront:", static_cast<id>(nullptr));
    CFRunLoopTestRunUntilIdle(kCFRunLoopDefaultMode);
    EXPECT_EQ(probe.draws, 1) << "a shown window is displayed by the loop";
    // The null callbacks mean the timer does not retain the view. The window keeps it alive, so
    // the window must stay open while the timer can still fire.
    CFRunLoopTimerContext context{0, view, nullptr, nullptr, nullptr};
    CFRunLoopTimerRef timer =
        CFRunLoopTimerCreate(nullptr, CFAbsoluteTimeGetCurrent() + 1, 0, 0, 0, MarkDirty, &context);
    CFRunLoopAddTimer(CFRunLoopGetMain(), timer, kCFRunLoopCommonModes);
    // The clock has not moved, so the timer is not due, and a clean window must not be drawn
    // again.
    CFRunLoopTestRunUntilIdle(kCFRunLoopDefaultMode);
    EXPECT_EQ(probe.draws, 1);
    DarwinAdvanceClock(2000000000);
    // The timer was added to the common modes, so running in the modal panel mode checks that both
    // the timer and the display work there too.
    CFRunLoopTestRunUntilIdle(reinterpret_cast<CFStringRef>(NSModalPanelRunLoopMode));
    EXPECT_EQ(probe.draws, 2);
    // Invalidated before the window closes, because the timer holds a bare pointer to the view.
    CFRunLoopTimerInvalidate(timer);
    CFRelease(timer);
    Msg(window, "close");
}

TEST_F(NSViewDisplayTest, DrawingOutsideTheClipDoesNotReachTheBackingStore)
{
    Probe probe;
    // The marker reaches far past the view on all sides, so any pixel outside the view's 10 by 10
    // square would show a missing clip.
    probe.marker = CGRectMake(-100, -100, 300, 300);
    probe.markerColor = kRedColor;
    id window = Borderless(40, 40);
    id view = NewView(CGRectMake(10, 10, 10, 10), &probe);
    AddToContent(window, view);
    {
        Content content(window);
        EXPECT_EQ(content.At(15, 25), kRed);
        EXPECT_EQ(content.At(5, 25), kBackground);
        EXPECT_EQ(content.At(15, 35), kBackground);
    }
    probe.markerColor = kBlueColor;
    // The colour changes for the whole marker but just a 2 by 2 corner is dirty, so blue beyond
    // that corner would mean the clip was wider than the dirty area.
    Msg(view, "setNeedsDisplayInRect:", CGRectMake(0, 0, 2, 2));
    Content content(window);
    // Row 29 of 40 is window y 10, the bottom row of the view; (15, 25) is view point (5, 4),
    // outside the dirty corner.
    EXPECT_EQ(content.At(10, 29), kBlue) << "the dirty corner is drawn again";
    EXPECT_EQ(content.At(15, 25), kRed) << "the rest of the view is left as it was";
    Msg(window, "close");
}

TEST_F(NSViewDisplayTest, NegativeAndZeroSizesDrawNothing)
{
    Probe negative = Filled("negative", kRedColor), zero = Filled("zero", kRedColor);
    id window = Borderless(20, 20);
    // Read as a normal rectangle, this frame would cover 0 to 5 on both axes. Pixel (2, 17) lies
    // in that square, so the background there shows that the size was not flipped to a positive
    // one.
    AddToContent(window, NewView(CGRectMake(5, 5, -5, -5), &negative));
    AddToContent(window, NewView(CGRectMake(5, 5, 0, 10), &zero));
    Content content(window);
    EXPECT_EQ(negative.draws, 0);
    EXPECT_EQ(zero.draws, 0);
    EXPECT_EQ(content.At(2, 17), kBackground);
    Msg(window, "close");
    id empty = Borderless(0, 0);
    EXPECT_EQ(NSWindowTestCopyContent(reinterpret_cast<NSWindow*>(empty)), nullptr);
    Msg(empty, "close");
}

TEST_F(NSViewDisplayTest, BackingStoreAboveCairosLimitIsClampedAndReported)
{
    // The counter is a running total, so the test compares it with its earlier value.
    unsigned long before = AppKitTestBackingStoreClamps();
    id window = Borderless(40000, 2);
    Content content(window);
    ASSERT_NE(content.surface, nullptr);
    // Cairo image surfaces hold at most 32767 pixels a side, so a width of 40000 is cut to that
    // instead of giving no surface.
    EXPECT_EQ(content.Width(), 32767);
    EXPECT_GT(AppKitTestBackingStoreClamps(), before);
    Msg(window, "close");
}

TEST_F(NSViewDisplayTest, ViewPictureIsItsVisiblePart)
{
    Probe probe = Filled("v", kRedColor);
    id window = Borderless(40, 40);
    id view = NewView(CGRectMake(30, 30, 20, 20), &probe);
    AddToContent(window, view);
    cairo_surface_t* picture = NSViewTestCopyContent(reinterpret_cast<NSView*>(view));
    ASSERT_NE(picture, nullptr);
    // The view runs from 30 to 50 but the window ends at 40, which leaves 10 by 10 points visible.
    EXPECT_EQ(cairo_image_surface_get_width(picture), 10);
    EXPECT_EQ(cairo_image_surface_get_height(picture), 10);
    EXPECT_EQ(PixelAt(picture, 5, 5), kRed);
    cairo_surface_destroy(picture);
    Msg(window, "close");
}

TEST_F(NSViewDisplayTest, SetNeedsDisplayFromAWorkerThreadIsReportedAndCounted)
{
    m_expectOffMainCalls = true;
    id view = NewView(CGRectMake(0, 0, 10, 10));
    unsigned long before = AppKitTestOffMainThreadCalls();
    std::thread worker([view] { Msg(view, "setNeedsDisplay:", YES); });
    // Joining first makes sure the worker's call has been counted before the total is read.
    worker.join();
    EXPECT_EQ(AppKitTestOffMainThreadCalls(), before + 1);
    Msg(view, "setNeedsDisplay:", YES);
    EXPECT_EQ(AppKitTestOffMainThreadCalls(), before + 1) << "the main thread is not counted";
    Msg(view, "release");
}

// ---- Colours and graphics contexts ----------------------------------------------------------

class NSColorTest : public AppKitTestBase
{
};

TEST_F(NSColorTest, SystemColoursConvertToRGB)
{
    struct Case
    {
        const char* selector;
        double rgb;
    };
    for (const Case& c : {Case{"textColor", 0}, Case{"textBackgroundColor", 1}, Case{"controlBackgroundColor", 1}})
    {
        SCOPED_TRACE(c.selector);
        id color = Msg<id>(ClassObject("NSColor"), c.selector);
        id rgb = Msg<id>(color, "colorUsingColorSpaceName:", NSCalibratedRGBColorSpace);
        ASSERT_NE(rgb, nullptr);
        EXPECT_EQ(Msg<double>(rgb, "redComponent"), c.rgb);
        EXPECT_EQ(Msg<double>(rgb, "greenComponent"), c.rgb);
        EXPECT_EQ(Msg<double>(rgb, "blueComponent"), c.rgb);
        EXPECT_NE(Msg<id>(color, "colorUsingColorSpaceName:", NSDeviceRGBColorSpace), nullptr);
    }
    id window = Msg<id>(ClassObject("NSColor"), "windowBackgroundColor");
    // This colour is a pattern without RGB components, so conversion gives nil and callers have to
    // check for it.
    EXPECT_EQ(Msg<id>(window, "colorUsingColorSpaceName:", NSCalibratedRGBColorSpace), nullptr);
    EXPECT_EQ(Msg<id>(window, "colorUsingColorSpaceName:", NSDeviceRGBColorSpace), nullptr);
}

TEST_F(NSColorTest, PatternColourFillsWhenDrawnIntoABitmapContext)
{
    CGTest::Ref<CGContextRef> bitmap(CGTest::NewContext32(1, 1));
    // Kept so that the current context can be put back and later tests do not draw into this
    // bitmap.
    id previous = Msg<id>(ClassObject("NSGraphicsContext"), "currentContext");
    id context = Msg<id>(ClassObject("NSGraphicsContext"), "graphicsContextWithGraphicsPort:flipped:",
                         static_cast<void*>(bitmap.get()), NO);
    ASSERT_NE(context, nullptr);
    EXPECT_EQ(Msg<void*>(context, "graphicsPort"), bitmap.get());
    EXPECT_FALSE(Msg<BOOL>(context, "isFlipped"));
    Msg(ClassObject("NSGraphicsContext"), "setCurrentContext:", context);
    EXPECT_EQ(Msg<id>(ClassObject("NSGraphicsContext"), "currentContext"), context);
    Msg(Msg<id>(ClassObject("NSColor"), "windowBackgroundColor"), "setFill");
    NSRectFill(CGRectMake(0, 0, 1, 1));
    Msg(ClassObject("NSGraphicsContext"), "setCurrentContext:", previous);
    // The pattern fills with the same grey as a window background, although it cannot be converted
    // to RGB.
    EXPECT_EQ(PixelAt(bitmap, 0, 0), kBackground);

    Msg(ClassObject("NSGraphicsContext"), "setCurrentContext:", context);
    // Each save needs its restore. Restoring brings back the earlier fill colour but not the
    // earlier pixels, so the red stays in the bitmap.
    Msg(ClassObject("NSGraphicsContext"), "saveGraphicsState");
    Msg(Msg<id>(ClassObject("NSColor"), "colorWithCalibratedRed:green:blue:alpha:", 1.0, 0.0, 0.0, 1.0), "setFill");
    NSRectFill(CGRectMake(0, 0, 1, 1));
    Msg(ClassObject("NSGraphicsContext"), "restoreGraphicsState");
    Msg(ClassObject("NSGraphicsContext"), "setCurrentContext:", previous);
    EXPECT_EQ(PixelAt(bitmap, 0, 0), kRed);
}

TEST_F(NSColorTest, ComponentsAreClamped)
{
    id color = Msg<id>(ClassObject("NSColor"), "colorWithCalibratedRed:green:blue:alpha:", 1.5, -0.5, 0.25, 2.0);
    // Values outside 0 to 1 move to the nearest end: 1.5 becomes 1, -0.5 becomes 0 and an alpha of
    // 2 becomes 1. 0.25 is exact in binary, so comparing for equality is sound.
    EXPECT_EQ(Msg<double>(color, "redComponent"), 1.0);
    EXPECT_EQ(Msg<double>(color, "greenComponent"), 0.0);
    EXPECT_EQ(Msg<double>(color, "blueComponent"), 0.25);
    EXPECT_EQ(Msg<double>(color, "alphaComponent"), 1.0);
    // Converting to the colour space it already has returns the same object, not an equal copy.
    EXPECT_EQ(Msg<id>(color, "colorUsingColorSpaceName:", NSCalibratedRGBColorSpace), color);
    id device = Msg<id>(color, "colorUsingColorSpaceName:", NSDeviceRGBColorSpace);
    EXPECT_EQ(Msg<double>(device, "blueComponent"), 0.25);
}

} // namespace
