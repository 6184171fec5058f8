// cairo surfaces over Core Graphics contexts: an image surface straight over the pixels of the
// context's drawing surface when user space maps to memory by an integer translation, otherwise over a
// recording replayed into the context (from a snapshot of what lay beneath). The image covers the
// clip's box, offset so that the surface's origin stays where it was; under a clip of several
// rectangles the pixels of the box outside them are put back when the surface is flushed. What they drew reaches
// the pixels of grey and 16-bit contexts, and a recording the context, when the surface is destroyed
// or the context flushed (CGContextFlush).

#include <cairo-quartz.h>

#include "CoreGraphics/CGInternal.h"

#include <algorithm>
#include <cmath>
#include <vector>

using namespace PlatformImpl;

namespace {

const cairo_user_data_key_t kQuartzKey{};
const cairo_user_data_key_t kQuartzImageKey{};

} // namespace

struct QuartzSurface
{
    CGContextRef context = nullptr;
    cairo_surface_t* inner = nullptr;     // image over the pixels, or recording
    bool ownsInner = false;               // false when inner is the surface handed out
    cairo_surface_t* snapshot = nullptr;  // recording road: the pixels beneath, at (boxX, boxY)
    int boxX = 0;
    int boxY = 0;
    cairo_matrix_t matrix{};              // surface space to memory
    std::vector<cairo_rectangle_t> clip;  // memory space
    cairo_surface_t* guard = nullptr;     // image road under several clip rectangles: the box's pixels
    cairo_region_t* outside = nullptr;    // the part of the box outside the clip, memory space
};

namespace {

void Replay(QuartzSurface& quartz);
void RestoreOutside(QuartzSurface& quartz);

ContextImpl& ImplOf(const QuartzSurface& quartz)
{
    return *quartz.context->impl;
}

} // namespace

namespace PlatformImpl {

void FlushQuartz(QuartzSurface& quartz)
{
    ContextImpl& impl = ImplOf(quartz);
    if (quartz.snapshot)
        Replay(quartz);
    else
    {
        // The pixels changed under the context's own surface.
        cairo_surface_flush(quartz.inner);
        if (quartz.guard)
            RestoreOutside(quartz);
        cairo_surface_mark_dirty(impl.target);
    }
    FlushShadow(impl);
}

void FlushQuartzSurfaces(ContextImpl& impl)
{
    for (QuartzSurface* quartz : impl.quartzSurfaces)
        FlushQuartz(*quartz);
}

} // namespace PlatformImpl

namespace {

void Replay(QuartzSurface& quartz)
{
    ContextImpl& impl = ImplOf(quartz);
    cairo_surface_flush(quartz.inner);
    cairo_t* cr = cairo_create(impl.target);
    for (const cairo_rectangle_t& r : quartz.clip)
        cairo_rectangle(cr, r.x, r.y, r.width, r.height);
    cairo_clip(cr);
    // From what lay beneath, so that replaying again draws nothing twice.
    cairo_set_operator(cr, CAIRO_OPERATOR_SOURCE);
    cairo_set_source_surface(cr, quartz.snapshot, quartz.boxX, quartz.boxY);
    cairo_paint(cr);
    cairo_set_operator(cr, CAIRO_OPERATOR_OVER);
    cairo_set_matrix(cr, &quartz.matrix);
    cairo_set_source_surface(cr, quartz.inner, 0, 0);
    cairo_paint(cr);
    cairo_destroy(cr);
}

// What was drawn outside the clip goes: the box's pixels there become what they were.
void RestoreOutside(QuartzSurface& quartz)
{
    ContextImpl& impl = ImplOf(quartz);
    cairo_surface_flush(impl.target);
    cairo_t* cr = cairo_create(impl.target);
    const int count = cairo_region_num_rectangles(quartz.outside);
    for (int i = 0; i < count; ++i)
    {
        cairo_rectangle_int_t r;
        cairo_region_get_rectangle(quartz.outside, i, &r);
        cairo_rectangle(cr, r.x, r.y, r.width, r.height);
    }
    cairo_clip(cr);
    cairo_set_operator(cr, CAIRO_OPERATOR_SOURCE);
    cairo_set_source_surface(cr, quartz.guard, quartz.boxX, quartz.boxY);
    cairo_paint(cr);
    cairo_destroy(cr);
}

void DestroyQuartz(void* data)
{
    auto* quartz = static_cast<QuartzSurface*>(data);
    ContextImpl& impl = ImplOf(*quartz);
    FlushQuartz(*quartz);
    std::erase(impl.quartzSurfaces, quartz);
    if (quartz->snapshot)
        cairo_surface_destroy(quartz->snapshot);
    if (quartz->guard)
        cairo_surface_destroy(quartz->guard);
    if (quartz->outside)
        cairo_region_destroy(quartz->outside);
    if (quartz->ownsInner)
        cairo_surface_destroy(quartz->inner);
    // The graphics state saved when the surface was made.
    CGContextRestoreGState(quartz->context);
    CFRelease(quartz->context);
    delete quartz;
}

struct QuartzImage
{
    cairo_surface_t* image; // held by the sub-rectangle
    CGColorSpaceRef space;
};

void DestroyQuartzImage(void* data)
{
    auto* wrapped = static_cast<QuartzImage*>(data);
    CGColorSpaceRelease(wrapped->space);
    delete wrapped;
}

cairo_surface_t* ErrorSurface()
{
    return cairo_image_surface_create(CAIRO_FORMAT_INVALID, 0, 0);
}

bool IsInteger(double value)
{
    return std::nearbyint(value) == value && std::fabs(value) < 1e9;
}

cairo_surface_t* Snapshot(cairo_surface_t* target, int x, int y, int width, int height)
{
    cairo_surface_t* copy = cairo_image_surface_create(cairo_image_surface_get_format(target), width, height);
    cairo_t* cr = cairo_create(copy);
    cairo_set_operator(cr, CAIRO_OPERATOR_SOURCE);
    cairo_set_source_surface(cr, target, -x, -y);
    cairo_paint(cr);
    cairo_destroy(cr);
    return copy;
}

} // namespace

extern "C" cairo_surface_t* cairo_quartz_surface_create_for_cg_context(CGContextRef cgContext, unsigned int width,
                                                                       unsigned int height)
{
    if (!cgContext)
    {
        ReportInvalid("cairo_quartz_surface_create_for_cg_context");
        return ErrorSurface();
    }
    ContextImpl& impl = *Checked<CGContext>(cgContext, kContextTypeID, "cairo_quartz_surface_create_for_cg_context")->impl;
    if (width == 0 || height == 0 || width > 32767 || height > 32767 || !SyncMatrix(impl))
        return ErrorSurface();

    auto* quartz = new QuartzSurface;
    quartz->matrix = UserToMemory(impl);

    // The clip in memory space, bounded by the pixels.
    double x1, y1, x2, y2;
    cairo_save(impl.cr);
    cairo_identity_matrix(impl.cr);
    cairo_clip_extents(impl.cr, &x1, &y1, &x2, &y2);
    cairo_rectangle_list_t* list = cairo_copy_clip_rectangle_list(impl.cr);
    cairo_restore(impl.cr);
    if (list->status == CAIRO_STATUS_SUCCESS)
        quartz->clip.assign(list->rectangles, list->rectangles + list->num_rectangles);
    else if (x2 > x1 && y2 > y1)
        quartz->clip.push_back(cairo_rectangle_t{x1, y1, x2 - x1, y2 - y1});
    cairo_rectangle_list_destroy(list);
    int bx1 = std::max(0, static_cast<int>(std::floor(x1)));
    int by1 = std::max(0, static_cast<int>(std::floor(y1)));
    int bx2 = std::min(impl.width, static_cast<int>(std::ceil(x2)));
    int by2 = std::min(impl.height, static_cast<int>(std::ceil(y2)));
    bx2 = std::max(bx1, bx2);
    by2 = std::max(by1, by2);

    const cairo_matrix_t& m = quartz->matrix;
    auto w = static_cast<int>(width);
    auto h = static_cast<int>(height);
    bool translation = m.xx == 1 && m.yy == 1 && m.xy == 0 && m.yx == 0 && IsInteger(m.x0) && IsInteger(m.y0);
    // The handed-out surface's space starts this far left and up of the image.
    int offsetX = 0, offsetY = 0;
    if (translation)
    {
        // The surface's rectangle in memory, cut by the clip's pixel box.
        auto ox = static_cast<int>(m.x0);
        auto oy = static_cast<int>(m.y0);
        int rx1 = std::max(ox, bx1), ry1 = std::max(oy, by1);
        int rx2 = std::min(ox + w, bx2), ry2 = std::min(oy + h, by2);
        cairo_format_t format = cairo_image_surface_get_format(impl.target);
        if (rx2 <= rx1 || ry2 <= ry1)
            quartz->inner = cairo_image_surface_create(format, 0, 0);
        else
        {
            // An image surface straight over the pixels of the rectangle.
            cairo_surface_flush(impl.target);
            int stride = cairo_image_surface_get_stride(impl.target);
            unsigned char* origin = cairo_image_surface_get_data(impl.target) + static_cast<ptrdiff_t>(ry1) * stride +
                                    static_cast<ptrdiff_t>(rx1) * 4;
            quartz->inner = cairo_image_surface_create_for_data(origin, format, rx2 - rx1, ry2 - ry1, stride);
            offsetX = ox - rx1;
            offsetY = oy - ry1;
            if (quartz->clip.size() > 1)
            {
                // The box is more than the clip: keep what lies outside the rectangles.
                const cairo_rectangle_int_t box{rx1, ry1, rx2 - rx1, ry2 - ry1};
                quartz->outside = cairo_region_create_rectangle(&box);
                for (const cairo_rectangle_t& r : quartz->clip)
                {
                    const cairo_rectangle_int_t inside{static_cast<int>(std::floor(r.x)),
                                                       static_cast<int>(std::floor(r.y)),
                                                       static_cast<int>(std::ceil(r.x + r.width) - std::floor(r.x)),
                                                       static_cast<int>(std::ceil(r.y + r.height) - std::floor(r.y))};
                    cairo_region_subtract_rectangle(quartz->outside, &inside);
                }
                if (cairo_region_is_empty(quartz->outside))
                {
                    cairo_region_destroy(quartz->outside);
                    quartz->outside = nullptr;
                }
                else
                {
                    quartz->boxX = rx1;
                    quartz->boxY = ry1;
                    quartz->guard = Snapshot(impl.target, rx1, ry1, rx2 - rx1, ry2 - ry1);
                }
            }
        }
    }
    if (!quartz->inner)
    {
        cairo_rectangle_t extents{0, 0, static_cast<double>(w), static_cast<double>(h)};
        quartz->inner = cairo_recording_surface_create(CAIRO_CONTENT_COLOR_ALPHA, &extents);
        cairo_surface_flush(impl.target);
        quartz->boxX = bx1;
        quartz->boxY = by1;
        quartz->snapshot = Snapshot(impl.target, bx1, by1, bx2 - bx1, by2 - by1);
    }
    quartz->context = static_cast<CGContextRef>(const_cast<void*>(CFRetain(cgContext)));
    // As on the platform, the surface saves the context's graphics state and restores it when
    // it goes: a restore-and-save on the context returns to the state the surface was made in.
    CGContextSaveGState(cgContext);

    // Over a window context the surface is no image surface, as on the platform; a recording is
    // wrapped so that it outlives the surface's finish and can be replayed then.
    cairo_surface_t* surface = quartz->inner;
    quartz->ownsInner = impl.isWindow || quartz->snapshot;
    if (quartz->ownsInner)
    {
        int innerWidth = quartz->snapshot ? w : cairo_image_surface_get_width(quartz->inner);
        int innerHeight = quartz->snapshot ? h : cairo_image_surface_get_height(quartz->inner);
        surface = cairo_surface_create_for_rectangle(quartz->inner, 0, 0, innerWidth, innerHeight);
    }
    if (offsetX != 0 || offsetY != 0)
        cairo_surface_set_device_offset(surface, offsetX, offsetY);
    impl.quartzSurfaces.push_back(quartz);
    if (cairo_surface_status(surface) != CAIRO_STATUS_SUCCESS ||
        cairo_surface_set_user_data(surface, &kQuartzKey, quartz, DestroyQuartz) != CAIRO_STATUS_SUCCESS)
        DestroyQuartz(quartz);
    return surface;
}

extern "C" CGContextRef cairo_quartz_surface_get_cg_context(cairo_surface_t* surface)
{
    if (!surface)
        return nullptr;
    auto* quartz = static_cast<QuartzSurface*>(cairo_surface_get_user_data(surface, &kQuartzKey));
    return quartz ? quartz->context : nullptr;
}

extern "C" cairo_surface_t* cairo_quartz_image_surface_create(cairo_surface_t* image_surface, CGColorSpaceRef space)
{
    if (!image_surface || cairo_surface_status(image_surface) != CAIRO_STATUS_SUCCESS ||
        cairo_surface_get_type(image_surface) != CAIRO_SURFACE_TYPE_IMAGE)
        return ErrorSurface();
    // The sub-rectangle keeps the image surface alive.
    cairo_surface_t* surface = cairo_surface_create_for_rectangle(image_surface, 0, 0,
                                                                  cairo_image_surface_get_width(image_surface),
                                                                  cairo_image_surface_get_height(image_surface));
    auto* wrapped = new QuartzImage{image_surface, space ? CGColorSpaceRetain(space) : CGColorSpaceCreateDeviceRGB()};
    if (cairo_surface_set_user_data(surface, &kQuartzImageKey, wrapped, DestroyQuartzImage) != CAIRO_STATUS_SUCCESS)
        DestroyQuartzImage(wrapped);
    return surface;
}

extern "C" cairo_surface_t* cairo_quartz_image_surface_get_image(cairo_surface_t* surface)
{
    if (!surface)
        return nullptr;
    auto* wrapped = static_cast<QuartzImage*>(cairo_surface_get_user_data(surface, &kQuartzImageKey));
    return wrapped ? wrapped->image : nullptr;
}

extern "C" cairo_surface_t* cairo_platform_quartz_surface_get_image(cairo_surface_t* surface)
{
    if (!surface)
        return nullptr;
    auto* quartz = static_cast<QuartzSurface*>(cairo_surface_get_user_data(surface, &kQuartzKey));
    return quartz && !quartz->snapshot ? quartz->inner : nullptr;
}

extern "C" cairo_surface_type_t cairo_platform_surface_get_type(cairo_surface_t* surface)
{
    if (!surface)
        return static_cast<cairo_surface_type_t>(-1);
    if (cairo_surface_get_user_data(surface, &kQuartzKey))
        return CAIRO_SURFACE_TYPE_QUARTZ;
    if (cairo_surface_get_user_data(surface, &kQuartzImageKey))
        return CAIRO_SURFACE_TYPE_QUARTZ_IMAGE;
    return cairo_surface_get_type(surface);
}
