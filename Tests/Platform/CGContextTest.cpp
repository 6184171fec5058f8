// Contexts: orientation, graphics state, grey and 16-bit drawing, window contexts.

#include <gtest/gtest.h>

#include <CoreGraphics/CGWindowContext.h>
#include <cairo-quartz.h>

#include "CGTestSupport.h"

#include <cmath>
#include <cstring>
#include <vector>

using namespace CGTest;

namespace {

// Draws small red or white shapes through Core Graphics calls and through cairo surfaces made over
// the same contexts, then reads the stored bytes back to check where they landed and with what
// value. Contexts start y up and MakeTopDown flips them, while rows in memory run from the top, so
// the expected row depends on whether the flip was made. Grey and 16-bit contexts draw for vectors
// owned by the test, whose bytes are read once a flush or the end of the cairo surface has brought
// them up to date. Window contexts draw into a cairo image surface that the fixture owns, at a
// device scale of 2.
void FillRedThroughCairo(CGContextRef c, double x, double y, double w, double h)
{
    cairo_surface_t* surface = cairo_quartz_surface_create_for_cg_context(
        c, static_cast<unsigned>(CGBitmapContextGetWidth(c)), static_cast<unsigned>(CGBitmapContextGetHeight(c)));
    // A failed ASSERT returns from this helper only, so the calling test runs on and reports the
    // missing pixels as well.
    ASSERT_EQ(cairo_surface_status(surface), CAIRO_STATUS_SUCCESS);
    cairo_t* cr = cairo_create(surface);
    cairo_set_source_rgb(cr, 1, 0, 0);
    cairo_rectangle(cr, x, y, w, h);
    cairo_fill(cr);
    cairo_destroy(cr);
    // Dropping the last reference finishes the surface, so pending drawing has reached the context
    // before the caller reads pixels.
    cairo_surface_destroy(surface);
}

TEST(CGContextOrientationTest, TopDownFillAndCairoLandInTheFirstRows)
{
    Ref<CGContextRef> viaCG(NewContext32(8, 4));
    Ref<CGContextRef> viaCairo(NewContext32(8, 4));
    // With height 4 the flip maps y to 4 - y: the rectangle from y 0 to 2 covers base y 2 to 4,
    // which is rows 0 and 1 in memory.
    MakeTopDown(viaCG, 4);
    MakeTopDown(viaCairo, 4);
    CGContextSetRGBFillColor(viaCG, 1, 0, 0, 1);
    CGContextFillRect(viaCG, CGRectMake(0, 0, 4, 2));
    FillRedThroughCairo(viaCairo, 0, 0, 4, 2);
    for (CGContextRef c : {viaCG.get(), viaCairo.get()})
    {
        for (int y = 0; y < 4; ++y)
            for (int x = 0; x < 8; ++x)
                EXPECT_EQ(PixelAt(c, x, y), (x < 4 && y < 2) ? kRed : kClear) << x << "," << y;
    }
    // Both contexts have rows of exactly 8 * 4 bytes, so there is no padding that could differ
    // between them.
    EXPECT_EQ(memcmp(CGBitmapContextGetData(viaCG), CGBitmapContextGetData(viaCairo), 8 * 4 * 4), 0);
}

TEST(CGContextOrientationTest, YUpContextFillsFromTheBottomRow)
{
    Ref<CGContextRef> c(NewContext32(4, 4));
    CGContextSetRGBFillColor(c, 1, 0, 0, 1);
    // Without a flip y 0 is the bottom edge, so the strip from y 0 to 1 is the last row in memory,
    // row 3.
    CGContextFillRect(c, CGRectMake(0, 0, 4, 1));
    EXPECT_EQ(PixelAt(c, 0, 3), kRed);
    EXPECT_EQ(PixelAt(c, 0, 0), kClear);
}

// An image 2 x 2 whose top row is red and bottom row is clear.
CGImageRef NewRedTopImage()
{
    Ref<CGContextRef> source(NewContext32(2, 2));
    CGContextSetRGBFillColor(source, 1, 0, 0, 1);
    CGContextFillRect(source, CGRectMake(0, 1, 2, 1)); // y up: the top row
    EXPECT_EQ(PixelAt(source, 0, 0), kRed);
    // The caller owns the image. The source context is released on return, so the image has to
    // stay usable without it.
    return CGBitmapContextCreateImage(source);
}

TEST(CGContextOrientationTest, DrawImageIsUprightInYUpAndMirroredInTopDown)
{
    Ref<CGImageRef> image(NewRedTopImage());
    Ref<CGContextRef> yUp(NewContext32(2, 2));
    CGContextDrawImage(yUp, CGRectMake(0, 0, 2, 2), image);
    EXPECT_EQ(PixelAt(yUp, 1, 0), kRed);
    EXPECT_EQ(PixelAt(yUp, 1, 1), kClear);

    Ref<CGContextRef> topDown(NewContext32(2, 2));
    MakeTopDown(topDown, 2);
    // An image's top edge goes to the rectangle's largest y. After the flip y 2 is the bottom of
    // the bitmap, so the red row ends up in row 1.
    CGContextDrawImage(topDown, CGRectMake(0, 0, 2, 2), image);
    EXPECT_EQ(PixelAt(topDown, 1, 0), kClear);
    EXPECT_EQ(PixelAt(topDown, 1, 1), kRed);
}

TEST(CGContextOrientationTest, DrawImageScalesIntoTheRectangle)
{
    Ref<CGImageRef> image(NewRedTopImage());
    Ref<CGContextRef> c(NewContext32(4, 8));
    // Each source row is stretched over four rows, red over 0 to 3 and clear over 4 to 7. Rows 1
    // and 6 are read because they lie away from the seam, where interpolation may mix the two.
    CGContextDrawImage(c, CGRectMake(0, 0, 4, 8), image);
    EXPECT_EQ(PixelAt(c, 3, 1), kRed);
    EXPECT_EQ(PixelAt(c, 3, 6), kClear);
}

// One piece of graphics state and the call that changes it. The lambdas capture nothing, so they
// convert to plain function pointers.
struct StateCase
{
    const char* name;
    void (*change)(CGContextRef);
};

const StateCase kStateCases[] = {
    {"CTM", [](CGContextRef c) { CGContextScaleCTM(c, 2, 3); }},
    {"clip", [](CGContextRef c) { CGContextClipToRect(c, CGRectMake(1, 1, 2, 2)); }},
    {"text matrix", [](CGContextRef c) { CGContextSetTextMatrix(c, CGAffineTransformMake(1, 0, 0, -1, 0, 0)); }},
};

TEST(CGContextStateTest, RestoreBringsBackCTMClipAndTextMatrix)
{
    for (const StateCase& s : kStateCases)
    {
        SCOPED_TRACE(s.name);
        Ref<CGContextRef> c(NewContext32(8, 8));
        // Moving before the save makes the saved state differ from the initial one, so a restore
        // that merely reset the context would fail.
        CGContextTranslateCTM(c, 1, 2);
        CGAffineTransform ctm = CGContextGetCTM(c);
        CGAffineTransform text = CGContextGetTextMatrix(c);
        // The box is reported in user space, so after the move by (1, 2) it is (-1, -2, 8, 8), and
        // it changes with the CTM as well as with the clip.
        CGRect clip = CGContextGetClipBoundingBox(c);
        CGContextSaveGState(c);
        s.change(c);
        // One difference is enough, as a case need not touch all three values. Without this check
        // a change that did nothing would pass the comparisons after the restore.
        bool changed = !CGAffineTransformEqualToTransform(ctm, CGContextGetCTM(c)) ||
                       !CGAffineTransformEqualToTransform(text, CGContextGetTextMatrix(c)) ||
                       !CGRectEqualToRect(clip, CGContextGetClipBoundingBox(c));
        EXPECT_TRUE(changed);
        CGContextRestoreGState(c);
        EXPECT_TRUE(CGAffineTransformEqualToTransform(ctm, CGContextGetCTM(c)));
        EXPECT_TRUE(CGAffineTransformEqualToTransform(text, CGContextGetTextMatrix(c)));
        EXPECT_TRUE(CGRectEqualToRect(clip, CGContextGetClipBoundingBox(c)));
    }
}

TEST(CGContextStateTest, ClipBoxIsInUserSpaceAndClipsFilling)
{
    Ref<CGContextRef> c(NewContext32(8, 8));
    EXPECT_TRUE(CGRectEqualToRect(CGContextGetClipBoundingBox(c), CGRectMake(0, 0, 8, 8)));
    CGContextTranslateCTM(c, 2, 0);
    // In device space this is x 2 to 4 and y 0 to 2, that is columns 2 and 3 of rows 6 and 7.
    CGContextClipToRect(c, CGRectMake(0, 0, 2, 2));
    EXPECT_TRUE(CGRectEqualToRect(CGContextGetClipBoundingBox(c), CGRectMake(0, 0, 2, 2)));
    CGContextSetRGBFillColor(c, 1, 0, 0, 1);
    // Starting at x -2 undoes the move, so the rectangle covers the whole bitmap and the clip
    // alone limits what turns red.
    CGContextFillRect(c, CGRectMake(-2, 0, 8, 8));
    EXPECT_EQ(PixelAt(c, 2, 7), kRed);
    EXPECT_EQ(PixelAt(c, 1, 7), kClear);
    EXPECT_EQ(PixelAt(c, 4, 7), kClear);
    EXPECT_EQ(PixelAt(c, 2, 5), kClear);
}

CGContextRef NewGreyContext(std::vector<unsigned char>& pixels, size_t width, size_t height)
{
    Ref<CGColorSpaceRef> space(CGColorSpaceCreateDeviceGray());
    // One byte per pixel makes the row length equal to the width. The context keeps using the
    // vector's memory, so the vector must outlive it and must not be resized.
    return CGBitmapContextCreate(pixels.data(), width, height, 8, width, space, 0);
}

// A fill colour with components from 0 to 1 and the grey byte it should become.
struct GreyCase
{
    const char* name;
    double r, g, b;
    unsigned expected;
};

TEST(CGContextGreyTest, BytesHoldTheLuminanceOnceFlushed)
{
    const GreyCase cases[] = {
        {"grey 50", 50 / 255.0, 50 / 255.0, 50 / 255.0, 50},
        {"white", 1, 1, 1, 255},
        {"red", 1, 0, 0, 76},   // 0.299 * 255, rounded
        {"green", 0, 1, 0, 150}, // 0.587 * 255, rounded
    };
    for (const GreyCase& g : cases)
    {
        SCOPED_TRACE(g.name);
        // Declared before the context so that it is destroyed after it.
        std::vector<unsigned char> pixels(4 * 2, 0);
        Ref<CGContextRef> c(NewGreyContext(pixels, 4, 2));
        ASSERT_NE(c.get(), nullptr);
        CGContextSetRGBFillColor(c, g.r, g.g, g.b, 1);
        CGContextFillRect(c, CGRectMake(0, 0, 2, 2));
        CGContextFlush(c);
        EXPECT_EQ(pixels[0], g.expected);
        // Row 1, column 1: the fill covers columns 0 and 1 of both rows, so byte 3, in column 3,
        // stays 0.
        EXPECT_EQ(pixels[4 + 1], g.expected);
        EXPECT_EQ(pixels[3], 0u);
    }
}

TEST(CGContextGreyTest, CairoDrawsIntoGreyBitmapsThroughTheShadow)
{
    std::vector<unsigned char> pixels(4 * 4, 0);
    Ref<CGContextRef> c(NewGreyContext(pixels, 4, 4));
    MakeTopDown(c, 4);
    cairo_surface_t* surface = cairo_quartz_surface_create_for_cg_context(c, 4, 4);
    cairo_t* cr = cairo_create(surface);
    cairo_set_source_rgb(cr, 1, 1, 1);
    cairo_rectangle(cr, 0, 0, 2, 1);
    cairo_fill(cr);
    cairo_destroy(cr);
    // The cairo surface is still open here, so flushing the context must by itself bring cairo's
    // drawing into the bytes.
    CGContextFlush(c);
    EXPECT_EQ(pixels[0], 255u);
    EXPECT_EQ(pixels[1], 255u);
    EXPECT_EQ(pixels[2], 0u);
    EXPECT_EQ(pixels[4], 0u);
    // Drawn again, the bytes follow once the surface is destroyed.
    cr = cairo_create(surface);
    cairo_set_source_rgb(cr, 1, 1, 1);
    // Column 0 of row 1 is byte 4, which was 0 until now.
    cairo_rectangle(cr, 0, 1, 1, 1);
    cairo_fill(cr);
    cairo_destroy(cr);
    cairo_surface_destroy(surface);
    EXPECT_EQ(pixels[4], 255u);
}

TEST(CGContextGreyTest, SixteenBitContextStoresFiveBitsPerChannel)
{
    std::vector<unsigned char> pixels(2 * 2 * 2, 0);
    Ref<CGColorSpaceRef> space(CGColorSpaceCreateDeviceRGB());
    // Two pixels of two bytes each make the row length of 4.
    Ref<CGContextRef> c(CGBitmapContextCreate(pixels.data(), 2, 2, 5, 4, space,
                                              kCGBitmapByteOrder16Little | kCGImageAlphaNoneSkipFirst));
    ASSERT_NE(c.get(), nullptr);
    CGContextSetRGBFillColor(c, 1, 0, 0, 1);
    CGContextFillRect(c, CGRectMake(0, 0, 2, 2));
    CGContextFlush(c);
    // The low byte comes first. Full red is 31 << 10, or 0x7C00, stored as 0x00 then 0x7C; the
    // skipped top bit is not checked.
    unsigned value = pixels[0] | unsigned(pixels[1]) << 8;
    EXPECT_EQ((value >> 10) & 31, 31u);
    EXPECT_EQ((value >> 5) & 31, 0u);
    EXPECT_EQ(value & 31, 0u);
    // The copy made as an image holds the flushed values.
    Ref<CGImageRef> image(CGBitmapContextCreateImage(c));
    ASSERT_NE(image.get(), nullptr);
    EXPECT_EQ(CGImageGetBitsPerPixel(image), 16u);
}

// A store of 20 x 10 pixels at scale 2 gives a user space of 10 x 5 units. The store is declared
// first because the context is made from it, and the context is released before it.
struct WindowFixture : ::testing::Test
{
    cairo_surface_t* store = cairo_image_surface_create(CAIRO_FORMAT_ARGB32, 20, 10);
    CGContextRef c = CGWindowContextCreate(store, 2);

    ~WindowFixture() override
    {
        // CFRelease must not be given null, and c is null if creation failed.
        if (c)
            CFRelease(c);
        cairo_surface_destroy(store);
    }
};

TEST_F(WindowFixture, DeviceScaleIsTheBaseTransform)
{
    ASSERT_NE(c, nullptr);
    CGAffineTransform t = CGContextGetUserSpaceToDeviceSpaceTransform(c);
    EXPECT_DOUBLE_EQ(t.a, 2);
    EXPECT_DOUBLE_EQ(t.d, 2);
    EXPECT_DOUBLE_EQ(t.b, 0);
    EXPECT_DOUBLE_EQ(t.c, 0);
    EXPECT_NE(CGContextGetType(c), 4);
    // The context gives no access to its pixels, which is why the window tests read the store
    // instead.
    EXPECT_EQ(CGBitmapContextGetData(c), nullptr);
    EXPECT_EQ(CGBitmapContextCreateImage(c), nullptr);
    EXPECT_EQ(CGWindowContextCreate(store, 3), nullptr);
}

TEST_F(WindowFixture, OneUnitLineCoversTwoDevicePixels)
{
    MakeTopDown(c, 5);
    CGContextSaveGState(c);
    CGContextScaleCTM(c, 0.5, 0.5);
    cairo_surface_t* surface = cairo_quartz_surface_create_for_cg_context(c, 20, 10);
    // Halving the CTM cancels the base scale, so the surface is sized in device pixels, 20 by 10.
    // The device scale then gives cairo its 10 by 5 units back.
    cairo_surface_set_device_scale(surface, 2, 2);
    // The image accessors answer 0 and null for a surface that is not an image surface.
    EXPECT_EQ(cairo_image_surface_get_width(surface), 0);
    EXPECT_EQ(cairo_image_surface_get_data(surface), nullptr);
    cairo_t* cr = cairo_create(surface);
    cairo_set_source_rgb(cr, 1, 0, 0);
    cairo_set_line_width(cr, 1);
    // A width of 1 centred on 2.5 covers y 2 to 3, which is 4 to 6 in device pixels: rows 4 and 5
    // in full, with no half-covered edge.
    cairo_move_to(cr, 0, 2.5);
    cairo_line_to(cr, 10, 2.5);
    cairo_stroke(cr);
    cairo_destroy(cr);
    cairo_surface_destroy(surface);
    CGContextRestoreGState(c);
    for (int y = 3; y <= 6; ++y)
        EXPECT_EQ(PixelAt(store, 5, y), (y == 4 || y == 5) ? kRed : kClear) << y;
}

TEST_F(WindowFixture, DrawingOutsideTheClipLeavesTheBackingStoreAlone)
{
    MakeTopDown(c, 5);
    // Five units are ten pixels, so the clip keeps columns 0 to 9 over the full height.
    CGContextClipToRect(c, CGRectMake(0, 0, 5, 5));
    CGContextSetRGBFillColor(c, 1, 0, 0, 1);
    CGContextFillRect(c, CGRectMake(0, 0, 10, 5));
    cairo_surface_t* surface = cairo_quartz_surface_create_for_cg_context(c, 10, 5);
    cairo_t* cr = cairo_create(surface);
    cairo_set_source_rgb(cr, 1, 0, 0);
    // Painting has no shape of its own, so only the clip set on the context can keep cairo out of
    // column 10.
    cairo_paint(cr);
    cairo_destroy(cr);
    cairo_surface_destroy(surface);
    EXPECT_EQ(PixelAt(store, 9, 9), kRed);
    EXPECT_EQ(PixelAt(store, 10, 0), kClear);
    EXPECT_EQ(PixelAt(store, 19, 9), kClear);
}

} // namespace
