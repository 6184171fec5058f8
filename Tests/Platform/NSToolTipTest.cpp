// Tooltip rectangles of views and the hover that asks their owners.

#include "ControlTestSupport.h"

#include <AppKit/AppKitTestHooks.h>

#include <string>

using namespace ControlTest;

namespace {

// The answer packs the tag, the point cut to whole numbers and the user data into one string, so a
// single comparison checks that all three reached the owner. Tag 1 hovered at (50, 20) with "data"
// gives "1 50,20 data". The user data must be a C string and not null, since it is appended as
// text.
id AnswerPoint(id, SEL, id, NSToolTipTag tag, CGPoint point, void* userData)
{
    const std::string text = std::to_string(tag) + " " + std::to_string(int(point.x)) + "," +
                             std::to_string(int(point.y)) + " " + static_cast<const char*>(userData);
    return Str(text.c_str());
}

id NewOwner()
{
    // The static initialiser runs once per process, because the runtime refuses a second class
    // pair of the same name.
    static Class cls = [] {
        Class c = objc_allocateClassPair(objc_getClass("NSObject"), "ToolTipTestOwner", 0);
        // The type string has to match AnswerPoint's signature: an object result, self and
        // selector, then the view, a 64-bit tag, a CGPoint passed by value and a plain pointer.
        class_addMethod(c, sel_registerName("view:stringForToolTip:point:userData:"),
                        reinterpret_cast<IMP>(AnswerPoint), "@@:@q{CGPoint=dd}^v");
        objc_registerClassPair(c);
        return c;
    }();
    // The caller owns the new object and releases it.
    return Msg<id>(Msg<id>(reinterpret_cast<id>(cls), "alloc"), "init");
}

// The point is in the view's own coordinates. A hover that finds no text gives "(none)", so
// callers compare strings in both cases.
std::string Hover(id view, double x, double y)
{
    std::string text;
    return NSViewTestHoverToolTip(reinterpret_cast<NSView*>(view), CGPointMake(x, y), &text) ? text : "(none)";
}

using NSToolTipTest = ControlTestBase;

} // namespace

TEST_F(NSToolTipTest, TheLastRectangleHoldingThePointAsksItsOwner)
{
    id view = Add("NSView", CGRectMake(0, 0, 100, 100));
    id owner = NewOwner();
    // Static storage keeps the pointer valid for as long as the view holds the rectangle, and the
    // array is writable because the user data argument is a non-const pointer.
    static char data[] = "data";
    const auto add = [&](CGRect rect, id by) {
        return Msg<NSToolTipTag>(view, "addToolTipRect:owner:userData:", rect, by, static_cast<void*>(data));
    };
    // Both rectangles hold (5, 5), so the order of adding decides there; at (50, 20) just the wide
    // one matches.
    const NSToolTipTag wide = add(CGRectMake(0, 0, 100, 100), owner);
    // This owner is a string without the callback method, and its own text is the expected
    // tooltip.
    const NSToolTipTag plain = add(CGRectMake(0, 0, 10, 10), Str("plain"));
    EXPECT_LT(wide, plain);
    EXPECT_EQ(NSViewTestToolTipCount(reinterpret_cast<NSView*>(view)), 2u);
    EXPECT_EQ(Hover(view, 5, 5), "plain");
    EXPECT_EQ(Hover(view, 50, 20), std::to_string(wide) + " 50,20 data");
    EXPECT_EQ(Hover(view, 150, 20), "(none)");
    // Taking away the upper rectangle uncovers the wide one at the same point, which shows that
    // the tag removed just its own entry.
    Msg(view, "removeToolTip:", plain);
    EXPECT_EQ(Hover(view, 5, 5), std::to_string(wide) + " 5,5 data");
    Msg(view, "removeFromSuperview");
    EXPECT_EQ(NSViewTestToolTipCount(reinterpret_cast<NSView*>(view)), 0u);
    Msg(owner, "release");
}

// The text shows in a small borderless window below the pointer; the next hover replaces it,
// a hover with no text hides it, and so does the view going.
TEST_F(NSToolTipTest, AShownTooltipIsASmallWindowBelowThePointer)
{
    id view = Add("NSView", CGRectMake(50, 40, 100, 100));
    // The two rectangles split the view at y 50, so a hover at y 20 asks for the short text and
    // one at y 70 for the long text.
    Msg<NSToolTipTag>(view, "addToolTipRect:owner:userData:", CGRectMake(0, 0, 100, 50), Str("Short"),
                      static_cast<void*>(nullptr));
    Msg<NSToolTipTag>(view, "addToolTipRect:owner:userData:", CGRectMake(0, 50, 100, 50),
                      Str("A much longer tooltip text"), static_cast<void*>(nullptr));
    EXPECT_EQ(NSViewTestShownToolTipWindow(), nullptr);
    // Counted before the first tooltip shows, so the later checks can tell one extra window from a
    // leaked one.
    const size_t windows = AppKitTestWindowCount();

    ASSERT_EQ(Hover(view, 10, 20), "Short");
    NSWindow* tip = NSViewTestShownToolTipWindow();
    ASSERT_NE(tip, nullptr);
    EXPECT_TRUE(Msg<BOOL>(tip, "isVisible"));
    EXPECT_EQ(Msg<NSUInteger>(tip, "styleMask"), NSUInteger(NSWindowStyleMaskBorderless));
    const CGRect hostFrame = ObjcTest::MsgStret<CGRect>(window, "frame");
    // The view's origin (50, 40) plus the hover point (10, 20) gives (60, 60) in the window, which
    // the window's origin moves to the screen.
    const CGPoint pointer = CGPointMake(hostFrame.origin.x + 60, hostFrame.origin.y + 60);
    const CGRect frame = ObjcTest::MsgStret<CGRect>(tip, "frame");
    EXPECT_EQ(frame.origin.x, pointer.x);
    // Screen y grows upwards, so the maximum y is the tooltip's top edge; it must lie under the
    // pointer by less than 40 points.
    EXPECT_LT(CGRectGetMaxY(frame), pointer.y) << "below the pointer";
    EXPECT_GT(CGRectGetMaxY(frame), pointer.y - 40) << "near it";
    EXPECT_GT(frame.size.width, 20);
    EXPECT_LT(frame.size.height, 30);
    EXPECT_EQ(AppKitTestWindowCount(), windows + 1);
    // The text is drawn: dark pixels on the light background.
    cairo_surface_t* picture = NSWindowTestCopyContent(tip);
    ASSERT_NE(picture, nullptr);
    // Cairo needs a flush before the pixels are read directly, or pending drawing might not be in
    // memory yet.
    cairo_surface_flush(picture);
    int dark = 0;
    const int stride = cairo_image_surface_get_stride(picture);
    const unsigned char* data = cairo_image_surface_get_data(picture);
    // A margin of two pixels is left out on each side, so a dark edge cannot pass for text. Byte 1
    // of each four-byte pixel is green, which is low for dark text and high for the light
    // background.
    for (int y = 2; y < cairo_image_surface_get_height(picture) - 2; ++y)
        for (int x = 2; x < cairo_image_surface_get_width(picture) - 2; ++x)
            dark += data[y * stride + x * 4 + 1] < 100 ? 1 : 0;
    cairo_surface_destroy(picture);
    EXPECT_GT(dark, 10);

    ASSERT_EQ(Hover(view, 10, 70), "A much longer tooltip text");
    NSWindow* longer = NSViewTestShownToolTipWindow();
    ASSERT_NE(longer, nullptr);
    EXPECT_GT(ObjcTest::MsgStret<CGRect>(longer, "frame").size.width, frame.size.width);
    EXPECT_EQ(AppKitTestWindowCount(), windows + 1) << "the first tooltip's window went";

    // x 200 is past the view's width of 100, so no rectangle matches and the window count falls
    // back to the starting value.
    EXPECT_EQ(Hover(view, 200, 70), "(none)");
    EXPECT_EQ(NSViewTestShownToolTipWindow(), nullptr);
    EXPECT_EQ(AppKitTestWindowCount(), windows);

    ASSERT_EQ(Hover(view, 10, 20), "Short");
    // The press lands on the hovered point itself, so the tooltip goes because of the press and
    // not because the pointer left the rectangle.
    Click(window, CGPointMake(60, 60), CGPointMake(60, 60));
    EXPECT_EQ(NSViewTestShownToolTipWindow(), nullptr) << "a press hides it";

    ASSERT_EQ(Hover(view, 10, 20), "Short");
    Msg(view, "removeFromSuperview");
    EXPECT_EQ(NSViewTestShownToolTipWindow(), nullptr) << "the view went";
    EXPECT_EQ(AppKitTestWindowCount(), windows);
}

// A view that leaves its window while it lives takes its shown tooltip with it: removed from its
// superview (itself or an ancestor), or its window closing. Other windows closing leave it up.
TEST_F(NSToolTipTest, AShownTooltipGoesWhenItsViewLeavesTheWindow)
{
    enum class Leave
    {
        RemovedFromSuperview,
        AncestorRemoved,
        WindowClosed
    };
    for (const Leave leave : {Leave::RemovedFromSuperview, Leave::AncestorRemoved, Leave::WindowClosed})
    {
        SCOPED_TRACE(int(leave));
        // Taken afresh in each pass, so a window left behind is reported for the case that leaked
        // it.
        const size_t windows = AppKitTestWindowCount();
        id host = AppKitTest::NewWindow(CGRectMake(100, 100, 200, 150));
        Msg(host, "orderFront:", static_cast<id>(nullptr));
        id outer = NewControl("NSView", CGRectMake(10, 10, 150, 100));
        Msg(Msg<id>(host, "contentView"), "addSubview:", outer);
        Msg(outer, "release"); // the superview's
        // The extra reference keeps the view alive after it is removed. Without it, removal could
        // destroy the view, and the test would no longer show that leaving the window is enough.
        id view = NewControl("NSView", CGRectMake(10, 10, 100, 60)); // ours, kept
        Msg(outer, "addSubview:", view);
        Msg<NSToolTipTag>(view, "addToolTipRect:owner:userData:", CGRectMake(0, 0, 100, 60), Str("Tip"),
                          static_cast<void*>(nullptr));
        ASSERT_EQ(Hover(view, 10, 20), "Tip");
        ASSERT_NE(NSViewTestShownToolTipWindow(), nullptr);

        // Closed while the tooltip is up, to show that the tooltip follows its own view's window
        // and not just any closing window.
        id other = AppKitTest::NewWindow(CGRectMake(0, 0, 40, 30));
        Msg(other, "close");
        EXPECT_NE(NSViewTestShownToolTipWindow(), nullptr) << "another window closing";

        if (leave == Leave::RemovedFromSuperview)
            Msg(view, "removeFromSuperview");
        else if (leave == Leave::AncestorRemoved)
            Msg(outer, "removeFromSuperview");
        else
            Msg(host, "close");
        EXPECT_EQ(NSViewTestShownToolTipWindow(), nullptr);
        EXPECT_EQ(NSViewTestToolTipCount(reinterpret_cast<NSView*>(view)), 1u) << "the view keeps its rectangle";
        // The window-closing case has already closed the host, so this keeps it to one close per
        // pass.
        if (leave != Leave::WindowClosed)
            Msg(host, "close");
        Msg(view, "release");
        EXPECT_EQ(AppKitTestWindowCount(), windows);
    }
}

namespace {

// Both owner classes share this method; the class of self decides the answer, so a plain owner
// does respond to the selector but says NO.
BOOL AnswerBalloon(id self, SEL)
{
    return Msg<BOOL>(self, "isKindOfClass:", objc_getClass("ToolTipTestBalloonOwner"));
}

// The text is the same for both owners, so a difference in window size comes from the style alone.
id AnswerBalloonText(id, SEL, id, NSToolTipTag, CGPoint, void*)
{
    return Str("Balloon text");
}

// An owner answering "isBalloonToolTip": YES for the balloon class, NO for the plain one.
id NewStyledOwner(bool balloon)
{
    static const auto make = [](const char* pName) {
        Class c = objc_allocateClassPair(objc_getClass("NSObject"), pName, 0);
        class_addMethod(c, sel_registerName("view:stringForToolTip:point:userData:"),
                        reinterpret_cast<IMP>(AnswerBalloonText), "@@:@q{CGPoint=dd}^v");
        class_addMethod(c, sel_registerName("isBalloonToolTip"), reinterpret_cast<IMP>(AnswerBalloon), "c@:");
        objc_registerClassPair(c);
        return c;
    };
    // Both classes are registered on the first call, whichever is asked for, and later calls reuse
    // them.
    static Class balloonClass = make("ToolTipTestBalloonOwner");
    static Class plainClass = make("ToolTipTestPlainStyleOwner");
    return Msg<id>(Msg<id>(reinterpret_cast<id>(balloon ? balloonClass : plainClass), "alloc"), "init");
}

} // namespace

// An owner that answers "isBalloonToolTip" YES gets a rounded balloon whose pointer reaches up
// towards the mouse pointer: the window is taller by the pointer, its top corners are not
// the tip's colour, and the pointer's column is.
TEST_F(NSToolTipTest, ABalloonOwnerGetsARoundedTipWithAPointer)
{
    id view = Add("NSView", CGRectMake(50, 40, 100, 100));
    id balloon = NewStyledOwner(true);
    id plain = NewStyledOwner(false);
    Msg<NSToolTipTag>(view, "addToolTipRect:owner:userData:", CGRectMake(0, 0, 100, 50), balloon,
                      static_cast<void*>(nullptr));
    Msg<NSToolTipTag>(view, "addToolTipRect:owner:userData:", CGRectMake(0, 50, 100, 50), plain,
                      static_cast<void*>(nullptr));

    // The plain tooltip comes first because its height is the yardstick for the balloon, and the
    // next hover replaces its window.
    ASSERT_EQ(Hover(view, 10, 70), "Balloon text");
    EXPECT_FALSE(NSViewTestShownToolTipIsBalloon());
    const CGRect plainFrame = ObjcTest::MsgStret<CGRect>(NSViewTestShownToolTipWindow(), "frame");

    ASSERT_EQ(Hover(view, 10, 20), "Balloon text");
    EXPECT_TRUE(NSViewTestShownToolTipIsBalloon());
    NSWindow* tip = NSViewTestShownToolTipWindow();
    ASSERT_NE(tip, nullptr);
    const CGRect frame = ObjcTest::MsgStret<CGRect>(tip, "frame");
    EXPECT_GT(frame.size.height, plainFrame.size.height);
    const CGRect hostFrame = ObjcTest::MsgStret<CGRect>(window, "frame");
    EXPECT_LT(CGRectGetMaxY(frame), hostFrame.origin.y + 60) << "below the pointer";

    cairo_surface_t* picture = NSWindowTestCopyContent(tip);
    ASSERT_NE(picture, nullptr);
    cairo_surface_flush(picture);
    const int stride = cairo_image_surface_get_stride(picture);
    const unsigned char* data = cairo_image_surface_get_data(picture);
    // Pixels per point, so the checks below can be written in points whatever the screen's scale
    // is.
    const double scale = cairo_image_surface_get_width(picture) / frame.size.width;
    // The tip's colour has much less blue than red (1, 1, 0.84); the backdrop is grey.
    const auto isTip = [&](double x, double y) {
        const unsigned char* pixel = data + int(y * scale) * stride + int(x * scale) * 4;
        // The bytes are promoted to int, so the difference may be negative. The tip's colour gives
        // about 255 - 214 = 41, while grey gives 0, so 20 separates them.
        return pixel[2] - pixel[0] > 20; // BGRA: red minus blue
    };
    EXPECT_FALSE(isTip(1, 1)) << "a rounded corner";
    EXPECT_FALSE(isTip(frame.size.width - 2, 1)) << "the other corner";
    EXPECT_TRUE(isTip(12, 5)) << "the pointer";
    EXPECT_TRUE(isTip(frame.size.width / 2, frame.size.height / 2)) << "the body";
    cairo_surface_destroy(picture);

    Msg(view, "removeFromSuperview");
    Msg(balloon, "release");
    Msg(plain, "release");
}
