// cairo's Quartz entry points over Core Graphics contexts.

#include <gtest/gtest.h>

#include <CoreGraphics/CGWindowContext.h>
#include <cairo-quartz.h>

#include "CGTestSupport.h"
#include "Support/PictureCompare.h"

using namespace CGTest;

namespace {

// The drawing handle takes its own reference to the surface, so destroying it here ends only that
// reference and the caller still owns the surface. A unit rectangle at 0,0 lies on whole pixel
// edges, so under an unscaled top-down context it fills exactly one pixel with pure red and leaves
// no antialiased rim.
void PaintRed(cairo_surface_t* surface, double x, double y, double w, double h)
{
    cairo_t* cr = cairo_create(surface);
    cairo_set_source_rgb(cr, 1, 0, 0);
    cairo_rectangle(cr, x, y, w, h);
    cairo_fill(cr);
    cairo_destroy(cr);
}

TEST(CairoQuartzTest, SurfacesAnswerTheirContextAndTheirType)
{
    Ref<CGContextRef> c(NewContext32(4, 4));
    cairo_surface_t* quartz = cairo_quartz_surface_create_for_cg_context(c, 4, 4);
    // The surface answers with the very pointer it was given, so a caller can go back and forth
    // between the two APIs on one context.
    EXPECT_EQ(cairo_quartz_surface_get_cg_context(quartz), c.get());
    EXPECT_EQ(cairo_platform_surface_get_type(quartz), CAIRO_SURFACE_TYPE_QUARTZ);
    // The number is pinned as well as the name, because already compiled callers carry the value
    // and not the enumerator.
    EXPECT_EQ(int(CAIRO_SURFACE_TYPE_QUARTZ), 6);

    cairo_surface_t* image = cairo_image_surface_create(CAIRO_FORMAT_ARGB32, 2, 2);
    // A surface of another type has no context to give and answers null.
    EXPECT_EQ(cairo_quartz_surface_get_cg_context(image), nullptr);
    EXPECT_EQ(cairo_platform_surface_get_type(image), CAIRO_SURFACE_TYPE_IMAGE);
    EXPECT_EQ(int(CAIRO_SURFACE_TYPE_IMAGE), 0);

    Ref<CGColorSpaceRef> space(CGColorSpaceCreateDeviceRGB());
    cairo_surface_t* wrapper = cairo_quartz_image_surface_create(image, space);
    cairo_surface_destroy(image); // the wrapper keeps it
    EXPECT_EQ(cairo_platform_surface_get_type(wrapper), CAIRO_SURFACE_TYPE_QUARTZ_IMAGE);
    EXPECT_EQ(int(CAIRO_SURFACE_TYPE_QUARTZ_IMAGE), 13);
    // The test's own reference to the image is gone by now, so a width of 2 can only be read
    // because the wrapper holds one.
    EXPECT_EQ(cairo_image_surface_get_width(cairo_quartz_image_surface_get_image(wrapper)), 2);
    EXPECT_EQ(cairo_quartz_surface_get_cg_context(wrapper), nullptr);

    // The wrapper draws as its image.
    cairo_t* cr = cairo_create(quartz);
    cairo_set_source_surface(cr, wrapper, 0, 0);
    cairo_paint(cr);
    cairo_destroy(cr);
    cairo_surface_destroy(wrapper);
    cairo_surface_destroy(quartz);
}

TEST(CairoQuartzTest, NullContextOrEmptySizeGivesASurfaceInError)
{
    Ref<CGContextRef> c(NewContext32(4, 4));
    // Both surfaces are created while the list is built, before the first pass of the loop.
    // cairo's constructors report failure through a surface in an error state and not through
    // null, so each result can be asked for its status and is destroyed like any other.
    for (cairo_surface_t* s : {cairo_quartz_surface_create_for_cg_context(nullptr, 4, 4),
                               cairo_quartz_surface_create_for_cg_context(c, 0, 4)})
    {
        EXPECT_NE(cairo_surface_status(s), CAIRO_STATUS_SUCCESS);
        EXPECT_EQ(cairo_quartz_surface_get_cg_context(s), nullptr);
        cairo_surface_destroy(s);
    }
}

TEST(CairoQuartzTest, SurfaceKeepsTheContextAlive)
{
    // A plain pointer and not a Ref, because the test gives up its reference by hand halfway
    // through.
    CGContextRef c = NewContext32(4, 4);
    MakeTopDown(c, 4);
    cairo_surface_t* quartz = cairo_quartz_surface_create_for_cg_context(c, 4, 4);
    // The address is fetched while the test still owns the context; after the release below it no
    // longer uses c.
    unsigned char* pixels = static_cast<unsigned char*>(CGBitmapContextGetData(c));
    CFRelease(c);
    // From here the surface holds the context up. Without a reference of its own, this drawing and
    // the pixel read after it would touch freed memory.
    PaintRed(quartz, 0, 0, 1, 1);
    // 16 bytes a row is 4 pixels of 4 bytes. The read has to come before the surface is destroyed,
    // since that may free the context together with its pixels.
    EXPECT_EQ(PixelAt(pixels, 16, 0, 0), kRed);
    cairo_surface_destroy(quartz);
}

// A context whose user space is not an integer translation of memory goes through a recording.
struct RoadCase
{
    const char* name;
    bool topDown;
    double scale;
    CGRect clip; // in user space of the top-down context; empty: none
};

TEST(CairoQuartzTest, EveryRoadMatchesCoreGraphicsFilling)
{
    // The filled rectangle is 3 x 2 at 1,1. Scaled by 2 it covers 6 x 4 pixels from 2,2; with the
    // clip at 2,1 only columns 2 and 3 of it remain.
    const RoadCase cases[] = {
        {"top-down", true, 1, CGRectZero},
        {"y-up (mirrored)", false, 1, CGRectZero},
        {"scaled by 2", true, 2, CGRectZero},
        {"clip cutting right and bottom", true, 1, CGRectMake(0, 0, 3, 3)},
        {"clip cutting left and top", true, 1, CGRectMake(2, 1, 5, 5)},
        {"mirrored with clip", false, 1, CGRectMake(1, 1, 4, 4)},
    };
    for (const RoadCase& r : cases)
    {
        SCOPED_TRACE(r.name);
        Ref<CGContextRef> viaCG(NewContext32(8, 8));
        Ref<CGContextRef> viaCairo(NewContext32(8, 8));
        // Both contexts get the same background, transform and clip, so a difference at the end
        // can only come from the way the red was drawn.
        for (CGContextRef c : {viaCG.get(), viaCairo.get()})
        {
            // Something beneath, so that a replay that repeats would show.
            CGContextSetRGBFillColor(c, 0, 0, 1, 0.5);
            // Filled before the transform and the clip are set, so it reaches all 64 pixels in
            // every case.
            CGContextFillRect(c, CGRectMake(0, 0, 8, 8));
            if (r.topDown)
                MakeTopDown(c, 8);
            CGContextScaleCTM(c, r.scale, r.scale);
            if (!CGRectIsEmpty(r.clip))
                CGContextClipToRect(c, r.clip);
        }
        // Half transparent, so the number of times it is drawn shows: once leaves a red share of
        // 0.5, twice would leave 0.5 + 0.25 = 0.75.
        CGContextSetRGBFillColor(viaCG, 1, 0, 0, 0.5);
        CGContextFillRect(viaCG, CGRectMake(1, 1, 3, 2));
        // Created only after the context has its transform and clip, which the surface must take
        // over as they stand.
        cairo_surface_t* quartz = cairo_quartz_surface_create_for_cg_context(viaCairo, 8, 8);
        cairo_t* cr = cairo_create(quartz);
        cairo_set_source_rgba(cr, 1, 0, 0, 0.5);
        cairo_rectangle(cr, 1, 1, 3, 2);
        cairo_fill(cr);
        cairo_destroy(cr);
        CGContextFlush(viaCairo); // flushed, then finished: drawn once
        cairo_surface_destroy(quartz);
        // 32 bytes a row is 8 pixels of 4 bytes. The surface is already destroyed, so drawing it
        // might have held back has reached the bitmap.
        auto result = PictureCompare::ComparePixels(
            static_cast<unsigned char*>(CGBitmapContextGetData(viaCG)), 32,
            static_cast<unsigned char*>(CGBitmapContextGetData(viaCairo)), 32, 8, 8, 1);
        EXPECT_EQ(result.differingPixels, 0u) << "largest difference " << result.largestDifference;
    }
}

TEST(CairoQuartzTest, ImageSurfaceOverABitmapButNotOverAWindow)
{
    Ref<CGContextRef> bitmap(NewContext32(4, 4));
    MakeTopDown(bitmap, 4);
    cairo_surface_t* overBitmap = cairo_quartz_surface_create_for_cg_context(bitmap, 4, 4);
    EXPECT_EQ(cairo_image_surface_get_width(overBitmap), 4);
    // The same address means the surface works directly in the bitmap's memory and not in a copy.
    EXPECT_EQ(cairo_image_surface_get_data(overBitmap), CGBitmapContextGetData(bitmap));
    cairo_surface_destroy(overBitmap);

    cairo_surface_t* store = cairo_image_surface_create(CAIRO_FORMAT_ARGB32, 4, 4);
    CGContextRef window = CGWindowContextCreate(store, 1);
    MakeTopDown(window, 4);
    cairo_surface_t* overWindow = cairo_quartz_surface_create_for_cg_context(window, 4, 4);
    // A width of 0 is how a caller learns that there are no pixels to reach directly; drawing
    // through cairo still works, as the red pixel shows.
    EXPECT_EQ(cairo_image_surface_get_width(overWindow), 0);
    EXPECT_EQ(cairo_quartz_surface_get_cg_context(overWindow), window);
    PaintRed(overWindow, 0, 0, 1, 1);
    cairo_surface_destroy(overWindow);
    // Read after the surface is destroyed, so anything it still held has arrived in the store.
    EXPECT_EQ(PixelAt(store, 0, 0), kRed);
    CFRelease(window);
    cairo_surface_destroy(store);
}

} // namespace
