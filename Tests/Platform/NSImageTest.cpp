// Caching a view's drawing into a bitmap representation, and drawing images.

#include "AppKitTestFixture.h"
#include "CGTestSupport.h"

#include <vector>

using namespace AppKitTest;
using CGTest::Pixel;
using CGTest::PixelAt;

namespace {

constexpr Pixel kRed{0, 0, 255, 255};
constexpr Pixel kBlue{255, 0, 0, 255};
constexpr Pixel kGreen{0, 255, 0, 255};
constexpr Pixel kClear{0, 0, 0, 0};

class NSImageTest : public AppKitTestBase
{
protected:
    // A red 20 x 10 view with a blue mark of 5 x 5 at its own origin and a green 5 x 5
    // subview at (15, 5).
    id NewPainted(bool flipped)
    {
        red.flipped = flipped;
        red.marker = CGRectMake(0, 0, 5, 5);
        red.markerColor = {0, 0, 1, 1};
        id view = NewView(CGRectMake(7, 3, 20, 10), &red);
        id sub = NewView(CGRectMake(15, 5, 5, 5), &green);
        Msg(view, "addSubview:", sub);
        Msg(sub, "release");
        return view;
    }

    Probe red = Filled("red", {1, 0, 0, 1});
    Probe green = Filled("green", {0, 1, 0, 1});
};

// The view's rectangle cached into a new image (retained).
id CacheIntoImage(id view, CGRect rect)
{
    id rep = Msg<id>(view, "bitmapImageRepForCachingDisplayInRect:", rect);
    Msg(view, "cacheDisplayInRect:toBitmapImageRep:", rect, rep);
    id image = Msg<id>(Msg<id>(ClassObject("NSImage"), "alloc"), "init");
    Msg(image, "addRepresentation:", rep);
    return image;
}

// Draws the image into the context (y up, 40 x 30) as the current graphics context.
void DrawImage(id image, CGContextRef context, CGPoint point, CGRect from = CGRectZero, NSUInteger operation = 2,
               double fraction = 1.0)
{
    Msg(ClassObject("NSGraphicsContext"), "saveGraphicsState");
    Msg(ClassObject("NSGraphicsContext"), "setCurrentContext:",
        Msg<id>(ClassObject("NSGraphicsContext"), "graphicsContextWithGraphicsPort:flipped:",
                static_cast<void*>(context), NO));
    Msg(image, "drawAtPoint:fromRect:operation:fraction:", point, from, operation, fraction);
    Msg(ClassObject("NSGraphicsContext"), "restoreGraphicsState");
    CGContextFlush(context);
}

} // namespace

TEST_F(NSImageTest, RepresentationsTakeTheWindowsBackingScale)
{
    struct Case
    {
        double scale;
        bool inWindow;
        NSInteger factor;
    };
    for (const Case& c : {Case{1, true, 1}, Case{2, true, 2}, Case{2, false, 1}})
    {
        SCOPED_TRACE(c.scale);
        ASSERT_TRUE(NSScreenTestSetScreen(1920, 1080, c.scale));
        id window = NewWindow(CGRectMake(0, 0, 100, 50));
        id view = NewPainted(false);
        if (c.inWindow)
            Msg(Msg<id>(window, "contentView"), "addSubview:", view);
        id rep = Msg<id>(view, "bitmapImageRepForCachingDisplayInRect:", MsgRect(view, "bounds"));
        EXPECT_EQ(Msg<NSInteger>(rep, "pixelsWide"), 20 * c.factor);
        EXPECT_EQ(Msg<NSInteger>(rep, "pixelsHigh"), 10 * c.factor);
        const CGSize size = Msg<CGSize>(rep, "size");
        EXPECT_EQ(size.width, 20);
        EXPECT_EQ(size.height, 10);
        Msg(view, "release");
        Msg(window, "close");
    }
}

TEST_F(NSImageTest, ACachedViewIsDrawnUprightWithItsSubviews)
{
    // The bottom-left corner of an unflipped view holds the mark, of a flipped one the top-left.
    struct Case
    {
        bool flipped;
        double scale;
        int markRow; // in the context's memory, row 0 at the top
    };
    for (const Case& c : {Case{false, 1, 17}, Case{false, 2, 17}, Case{true, 1, 12}})
    {
        SCOPED_TRACE(testing::Message() << "flipped " << c.flipped << ", scale " << c.scale);
        ASSERT_TRUE(NSScreenTestSetScreen(1920, 1080, c.scale));
        id window = NewWindow(CGRectMake(0, 0, 100, 50));
        id view = NewPainted(c.flipped);
        Msg(Msg<id>(window, "contentView"), "addSubview:", view);
        id image = CacheIntoImage(view, MsgRect(view, "bounds"));
        CGTest::Ref<CGContextRef> context(CGTest::NewContext32(40, 30));
        DrawImage(image, context, CGPointMake(10, 10));
        EXPECT_EQ(PixelAt(context, 12, c.markRow), kBlue);
        EXPECT_EQ(PixelAt(context, 20, 14), kRed);
        EXPECT_EQ(PixelAt(context, 27, c.flipped ? 17 : 12), kGreen);
        EXPECT_EQ(PixelAt(context, 5, 5), kClear);
        EXPECT_EQ(PixelAt(context, 32, 14), kClear);
        Msg(image, "release");
        Msg(view, "release");
        Msg(window, "close");
    }
}

TEST_F(NSImageTest, PartsOfViewsAndImages)
{
    id view = NewPainted(false);
    // The right half of the view: its subview lands in the image's top-right corner.
    id half = CacheIntoImage(view, CGRectMake(10, 0, 10, 10));
    EXPECT_EQ(Msg<CGSize>(half, "size").width, 10);
    CGTest::Ref<CGContextRef> context(CGTest::NewContext32(40, 30));
    DrawImage(half, context, CGPointZero);
    EXPECT_EQ(PixelAt(context, 7, 22), kGreen);
    EXPECT_EQ(PixelAt(context, 2, 27), kRed);

    // Part of an image, at half strength, and a copy that replaces what was there.
    id whole = CacheIntoImage(view, MsgRect(view, "bounds"));
    CGTest::Ref<CGContextRef> parts(CGTest::NewContext32(40, 30));
    DrawImage(whole, parts, CGPointMake(0, 0), CGRectMake(0, 0, 5, 5));
    EXPECT_EQ(PixelAt(parts, 2, 27), kBlue);
    EXPECT_EQ(PixelAt(parts, 7, 27), kClear);
    DrawImage(whole, parts, CGPointMake(20, 0), CGRectZero, 2, 0.5);
    EXPECT_NEAR(static_cast<double>(PixelAt(parts, 30, 27)[3]), 128, 1);
    CGContextSetRGBFillColor(parts, 0, 0, 1, 1);
    CGContextFillRect(parts, CGRectMake(0, 0, 40, 30));
    DrawImage(whole, parts, CGPointZero, CGRectZero, 1, 0.5);
    EXPECT_NEAR(static_cast<double>(PixelAt(parts, 10, 27)[3]), 128, 1) << "copied, not laid over";
    Msg(whole, "release");
    Msg(half, "release");
    Msg(view, "release");
}
