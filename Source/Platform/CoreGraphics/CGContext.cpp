// Bitmap and window contexts drawing through cairo.

#include <CoreGraphics/CGWindowContext.h>

#include "CoreGraphics/CGInternal.h"

#include <cmath>
#include <cstdlib>
#include <cstring>

namespace PlatformImpl {

OBJC_BUILTIN_CLASS(CGContext, "CGContext", NSObject, NSObject, sizeof(CGContext), kContextTypeID);

namespace {

// These two values are what CGContextGetType answers; callers see the numbers, so they must not
// change.
constexpr int kBitmapContextType = 4;
constexpr int kWindowContextType = 2;
constexpr size_t kMaxSide = 32767; // cairo's limit

// Also runs on half-built state, before cairo_create has been called, hence the null tests. The
// order matters: the cairo context uses the surface, and a direct surface draws into data, so the
// memory goes after both.
void DestroyImpl(ContextImpl* impl)
{
    if (impl->cr)
        cairo_destroy(impl->cr);
    if (impl->target)
        cairo_surface_destroy(impl->target);
    // Only memory that CGBitmapContextCreate allocated itself is freed; a buffer passed in by the
    // caller stays the caller's.
    if (impl->ownsData)
        free(impl->data);
    CGColorSpaceRelease(impl->space);
    delete impl;
}

void ContextDealloc(id self, SEL sel)
{
    auto* context = reinterpret_cast<CGContext*>(self);
    if (ContextImpl* impl = context->impl)
    {
        // Grey and 16-bit drawing sits in the shadow until now. Copying it out before the teardown
        // lets a caller's own buffer keep the last drawing even if CGContextFlush was not called.
        FlushShadow(*impl);
        DestroyImpl(impl);
        context->impl = nullptr;
    }
    // Comes last, because the superclass dealloc ends the object's life and self must not be
    // touched afterwards.
    SendSuper(self, &CGContext_class, sel);
}

void RegisterContextClass()
{
    objc_getClass("NSObject"); // the built-in classes first
    _objc_registerBuiltinClass(&CGContext_class);
    AddMethod(&CGContext_class, "dealloc", ContextDealloc, "v@:");
}

// The comma expression runs the registration during static initialisation; the variable exists
// only to carry that call.
[[maybe_unused]] const bool s_registered = (RegisterContextClass(), true);

// The context's state, or NULL (reported) for a NULL context.
ContextImpl* ImplOf(CGContextRef c, const char* function)
{
    if (!c)
    {
        ReportInvalid(function);
        return nullptr;
    }
    return Checked<CGContext>(c, kContextTypeID, function)->impl;
}

// Window contexts give a null result without a report, so the CGBitmapContext getters answer 0 or
// null for them. A null context is reported by ImplOf under the getter's name.
ContextImpl* BitmapImplOf(CGContextRef c, const char* function)
{
    ContextImpl* impl = ImplOf(c, function);
    return impl && !impl->isWindow ? impl : nullptr;
}

// Takes over impl, whose target must already be set. On failure impl is destroyed here, so callers
// return the result directly and must not use impl again.
CGContextRef NewContext(ContextImpl* impl)
{
    impl->cr = cairo_create(impl->target);
    auto* context = reinterpret_cast<CGContext*>(class_createInstance(&CGContext_class, 0));
    if (!context)
    {
        DestroyImpl(impl);
        return nullptr;
    }
    context->impl = impl;
    // A window context keeps the backing scale that CGWindowContextCreate stored; a bitmap context
    // starts with one unit per pixel.
    impl->state.ctm = impl->isWindow ? impl->state.ctm : CGAffineTransformIdentity;
    impl->state.textMatrix = CGAffineTransformIdentity;
    impl->state.fill[3] = 1;
    // cairo_create reports failure through an object in an error state, not through null, so the
    // status has to be asked.
    if (cairo_status(impl->cr) != CAIRO_STATUS_SUCCESS)
    {
        // The context already owns impl, so this release leads to ContextDealloc, which destroys
        // both; calling DestroyImpl as well would free impl twice.
        CFRelease(context);
        return nullptr;
    }
    SyncMatrix(*impl);
    return context;
}

// The step goes in front of the present CTM, so it acts on user coordinates first. With a CTM
// scaling by 2, a translation by 10 gives tx = 10 * 2 = 20 device units.
void ChangeCTM(CGContextRef c, CGAffineTransform step, const char* function)
{
    if (ContextImpl* impl = ImplOf(c, function))
    {
        impl->state.ctm = CGAffineTransformConcat(step, impl->state.ctm);
        // A CTM that cannot be inverted, such as a scale by 0, is stored but not passed to cairo.
        // The drawing and clipping calls run SyncMatrix again and do nothing while it lasts.
        SyncMatrix(*impl);
    }
}

// Converts the image into a new 32-bit surface that the caller must destroy. The surface can come
// back in an error state, so its status has to be checked before use.
cairo_surface_t* NewArgbSurfaceOf(const CGImage& image)
{
    auto width = static_cast<int>(image.width);
    auto height = static_cast<int>(image.height);
    cairo_surface_t* surface = cairo_image_surface_create(CAIRO_FORMAT_ARGB32, width, height);
    if (cairo_surface_status(surface) != CAIRO_STATUS_SUCCESS)
        return surface;
    // cairo requires a flush before its pixels are touched directly and a mark_dirty afterwards;
    // otherwise it may work from stale contents.
    cairo_surface_flush(surface);
    unsigned char* dst = cairo_image_surface_get_data(surface);
    int stride = cairo_image_surface_get_stride(surface);
    const auto* src = static_cast<const unsigned char*>(image.provider->data);
    // Rows are converted one by one because the image's bytesPerRow and cairo's stride may differ.
    for (size_t y = 0; y < image.height; ++y)
        RowToArgb(image.format.format, src + y * image.bytesPerRow,
                  reinterpret_cast<uint32_t*>(dst + y * static_cast<size_t>(stride)), image.width);
    cairo_surface_mark_dirty(surface);
    return surface;
}

// Shared by CGContextFillRect and CGContextClearRect, which differ only in the operator. The save
// and restore keep the operator and source colour from leaking into later drawing.
void FillWith(CGContextRef c, CGRect rect, cairo_operator_t op, const char* function)
{
    ContextImpl* impl = ImplOf(c, function);
    if (!impl || !SyncMatrix(*impl))
        return;
    cairo_save(impl->cr);
    cairo_set_operator(impl->cr, op);
    const double* fill = impl->state.fill;
    cairo_set_source_rgba(impl->cr, fill[0], fill[1], fill[2], fill[3]);
    // The path is not part of what cairo_save keeps, so leftovers must be dropped or they would be
    // filled too.
    cairo_new_path(impl->cr);
    rect = CGRectStandardize(rect);
    cairo_rectangle(impl->cr, rect.origin.x, rect.origin.y, rect.size.width, rect.size.height);
    cairo_fill(impl->cr);
    cairo_restore(impl->cr);
}

// Clamps a colour component to 0 to 1 and turns NaN into 0: 1.5 gives 1, -0.2 gives 0.
double Unit(CGFloat value)
{
    return std::isnan(value) ? 0 : std::fmin(1.0, std::fmax(0.0, value));
}

} // namespace

// Applies the CTM first and then turns y-up device space into memory rows with y' = height - y. In
// a bitmap 100 high with an identity CTM, y = 100 lands on the top edge of row 0 and y = 30 at 70.
cairo_matrix_t UserToMemory(const ContextImpl& impl)
{
    const CGAffineTransform& t = impl.state.ctm;
    cairo_matrix_t ctm;
    cairo_matrix_init(&ctm, t.a, t.b, t.c, t.d, t.tx, t.ty);
    cairo_matrix_t flip;
    cairo_matrix_init(&flip, 1, 0, 0, -1, 0, impl.height);
    cairo_matrix_t result;
    cairo_matrix_multiply(&result, &ctm, &flip);
    return result;
}

// Hands the current CTM to cairo, or returns false and leaves cairo's matrix alone if it has no
// inverse. The trial inversion on a copy is needed because a singular matrix puts a cairo context
// into an error state that it does not leave, which would end all later drawing.
bool SyncMatrix(ContextImpl& impl)
{
    cairo_matrix_t matrix = UserToMemory(impl);
    cairo_matrix_t inverse = matrix;
    if (cairo_matrix_invert(&inverse) != CAIRO_STATUS_SUCCESS)
        return false;
    cairo_set_matrix(impl.cr, &matrix);
    return true;
}

// Converts the whole 32-bit shadow back into the context's own pixel format. It does nothing for
// window contexts and for bitmaps cairo draws into directly. The shadow is loaded from data only
// at creation, so what a caller writes into the buffer later is replaced by the next flush.
void FlushShadow(ContextImpl& impl)
{
    if (!impl.shadow || !impl.target)
        return;
    // Drawing that cairo still holds back must reach the surface before its bytes are read.
    cairo_surface_flush(impl.target);
    const unsigned char* src = cairo_image_surface_get_data(impl.target);
    auto stride = static_cast<size_t>(cairo_image_surface_get_stride(impl.target));
    for (int y = 0; y < impl.height; ++y)
        RowFromArgb(impl.format.format, reinterpret_cast<const uint32_t*>(src + static_cast<size_t>(y) * stride),
                    impl.data + static_cast<size_t>(y) * impl.bytesPerRow, static_cast<size_t>(impl.width));
}

} // namespace PlatformImpl

using namespace PlatformImpl;

extern "C" CFTypeID CGContextGetTypeID(void)
{
    return kContextTypeID;
}

extern "C" CGContextRef CGContextRetain(CGContextRef c)
{
    return RetainIfAny(c);
}

extern "C" void CGContextRelease(CGContextRef c)
{
    ReleaseIfAny(c);
}

extern "C" __attribute__((visibility("default"))) int CGContextGetType(CGContextRef c)
{
    ContextImpl* impl = ImplOf(c, "CGContextGetType");
    if (!impl)
        return 0;
    return impl->isWindow ? kWindowContextType : kBitmapContextType;
}

// Checks the format, size and row length before allocating anything, then chooses between drawing
// straight into the pixels and drawing through a shadow. With null data the context allocates and
// owns the memory; otherwise the caller's buffer must outlive the context.
extern "C" CGContextRef CGBitmapContextCreate(void* data, size_t width, size_t height, size_t bitsPerComponent,
                                              size_t bytesPerRow, CGColorSpaceRef space, uint32_t bitmapInfo)
{
    if (!space)
    {
        ReportInvalid("CGBitmapContextCreate");
        return nullptr;
    }
    FormatInfo format{};
    if (!FindFormatForContext(bitsPerComponent, bitmapInfo, CGColorSpaceGetModel(space), &format))
        return nullptr;
    if (width == 0 || height == 0 || width > kMaxSide || height > kMaxSide)
        return nullptr;
    size_t minRow = MinBytesPerRow(format.format, width);
    // Without a buffer or a row length, grey rows are rounded up to a multiple of 4 bytes, so a
    // width of 5 gives (5 + 3) & ~3 = 8. With a caller's buffer a 0 is not replaced and has to
    // pass the minimum check as it is.
    if (bytesPerRow == 0 && !data)
        bytesPerRow = format.format == PixelFormat::Grey8 ? (width + 3) & ~size_t(3) : minRow;
    size_t total = 0;
    // The overflow check also covers CGBitmapContextCreateImage, which multiplies the same two
    // values again without checking.
    if (bytesPerRow < minRow || __builtin_mul_overflow(bytesPerRow, height, &total))
        return nullptr;

    auto* impl = new ContextImpl;
    impl->width = static_cast<int>(width);
    impl->height = static_cast<int>(height);
    impl->bytesPerRow = bytesPerRow;
    impl->format = format;
    impl->bitmapInfo = bitmapInfo;
    impl->data = static_cast<unsigned char*>(data);
    if (!impl->data)
    {
        // Zeroed memory gives the new bitmap a defined start. If the allocation fails, target
        // stays null and the common failure path below cleans up.
        impl->data = static_cast<unsigned char*>(calloc(total, 1));
        impl->ownsData = true;
    }
    // The context holds its own reference, which DestroyImpl gives back on success and failure
    // paths alike.
    impl->space = CGColorSpaceRetain(space);
    // cairo can use the memory in place only for these two 32-bit layouts, with rows that are a
    // multiple of 4 bytes and a stride that fits an int. A 32-bit bitmap with 42-byte rows
    // therefore goes through the shadow.
    bool direct = (format.format == PixelFormat::Premul32 || format.format == PixelFormat::Rgb32) &&
                  bytesPerRow % 4 == 0 && bytesPerRow <= INT32_MAX;
    if (!impl->data)
        impl->target = nullptr;
    else if (direct)
        impl->target = cairo_image_surface_create_for_data(
            impl->data, format.format == PixelFormat::Premul32 ? CAIRO_FORMAT_ARGB32 : CAIRO_FORMAT_RGB24,
            impl->width, impl->height, static_cast<int>(bytesPerRow));
    else
    {
        // Drawing goes through a 32-bit shadow holding the current pixels, opaque.
        impl->shadow = true;
        impl->target = cairo_image_surface_create(CAIRO_FORMAT_ARGB32, impl->width, impl->height);
        if (cairo_surface_status(impl->target) == CAIRO_STATUS_SUCCESS)
        {
            unsigned char* dst = cairo_image_surface_get_data(impl->target);
            auto stride = static_cast<size_t>(cairo_image_surface_get_stride(impl->target));
            for (size_t y = 0; y < height; ++y)
                RowToArgb(format.format, impl->data + y * bytesPerRow, reinterpret_cast<uint32_t*>(dst + y * stride),
                          width);
            cairo_surface_mark_dirty(impl->target);
        }
    }
    // Catches a failed allocation, a refused direct surface and a failed shadow in one place,
    // since cairo returns an error surface instead of null.
    if (!impl->target || cairo_surface_status(impl->target) != CAIRO_STATUS_SUCCESS)
    {
        DestroyImpl(impl);
        return nullptr;
    }
    return NewContext(impl);
}

// Draws straight into an existing ARGB32 image surface, so no shadow is needed. Other surface
// types, other formats and scales besides 1 and 2 give null.
CGContextRef CGWindowContextCreate(cairo_surface_t* backingStore, int scale)
{
    if (!backingStore || (scale != 1 && scale != 2) ||
        cairo_surface_get_type(backingStore) != CAIRO_SURFACE_TYPE_IMAGE ||
        cairo_image_surface_get_format(backingStore) != CAIRO_FORMAT_ARGB32)
        return nullptr;
    auto* impl = new ContextImpl;
    impl->isWindow = true;
    impl->width = cairo_image_surface_get_width(backingStore);
    impl->height = cairo_image_surface_get_height(backingStore);
    impl->format = FormatInfo{PixelFormat::Premul32, 8, 32, kCGColorSpaceModelRGB};
    impl->bitmapInfo = kCGBitmapByteOrder32Little | kCGImageAlphaPremultipliedFirst;
    // The create call already returns an owned reference, so there is no retain here, unlike in
    // CGBitmapContextCreate.
    impl->space = CGColorSpaceCreateDeviceRGB();
    // The context takes its own reference, so the caller may drop the backing store while the
    // context lives.
    impl->target = cairo_surface_reference(backingStore);
    // User units are points: a backing store of 200 by 100 pixels at scale 2 covers 100 by 50
    // units. The height used for the y flip stays in pixels.
    impl->state.ctm = CGAffineTransformMakeScale(scale, scale);
    return NewContext(impl);
}

// Gives the live pixels, not a copy. For formats drawn through the shadow they are current only
// after CGContextFlush or CGBitmapContextCreateImage.
extern "C" void* CGBitmapContextGetData(CGContextRef context)
{
    ContextImpl* impl = BitmapImplOf(context, "CGBitmapContextGetData");
    return impl ? impl->data : nullptr;
}

extern "C" size_t CGBitmapContextGetWidth(CGContextRef context)
{
    ContextImpl* impl = BitmapImplOf(context, "CGBitmapContextGetWidth");
    return impl ? static_cast<size_t>(impl->width) : 0;
}

extern "C" size_t CGBitmapContextGetHeight(CGContextRef context)
{
    ContextImpl* impl = BitmapImplOf(context, "CGBitmapContextGetHeight");
    return impl ? static_cast<size_t>(impl->height) : 0;
}

extern "C" size_t CGBitmapContextGetBitsPerComponent(CGContextRef context)
{
    ContextImpl* impl = BitmapImplOf(context, "CGBitmapContextGetBitsPerComponent");
    return impl ? impl->format.bitsPerComponent : 0;
}

extern "C" size_t CGBitmapContextGetBitsPerPixel(CGContextRef context)
{
    ContextImpl* impl = BitmapImplOf(context, "CGBitmapContextGetBitsPerPixel");
    return impl ? impl->format.bitsPerPixel : 0;
}

extern "C" size_t CGBitmapContextGetBytesPerRow(CGContextRef context)
{
    ContextImpl* impl = BitmapImplOf(context, "CGBitmapContextGetBytesPerRow");
    return impl ? impl->bytesPerRow : 0;
}

// The space is not retained for the caller; it belongs to the context.
extern "C" CGColorSpaceRef CGBitmapContextGetColorSpace(CGContextRef context)
{
    ContextImpl* impl = BitmapImplOf(context, "CGBitmapContextGetColorSpace");
    return impl ? impl->space : nullptr;
}

extern "C" CGBitmapInfo CGBitmapContextGetBitmapInfo(CGContextRef context)
{
    ContextImpl* impl = BitmapImplOf(context, "CGBitmapContextGetBitmapInfo");
    return impl ? impl->bitmapInfo : 0;
}

extern "C" CGImageAlphaInfo CGBitmapContextGetAlphaInfo(CGContextRef context)
{
    return CGBitmapContextGetBitmapInfo(context) & kCGBitmapAlphaInfoMask;
}

// Takes a snapshot: the pixels are copied, so later drawing in the context does not change the
// image.
extern "C" CGImageRef CGBitmapContextCreateImage(CGContextRef context)
{
    ContextImpl* impl = BitmapImplOf(context, "CGBitmapContextCreateImage");
    if (!impl)
        return nullptr;
    // Runs before FlushShadow, so that anything it brings into the target is included in the copy
    // to data.
    FlushQuartzSurfaces(*impl);
    FlushShadow(*impl);
    cairo_surface_flush(impl->target);
    size_t total = impl->bytesPerRow * static_cast<size_t>(impl->height);
    void* copy = malloc(total);
    if (!copy)
        return nullptr;
    memcpy(copy, impl->data, total);
    // From here the provider owns the copy and frees it through the callback when its last
    // reference goes.
    CGDataProviderRef provider = CGDataProviderCreateWithData(
        nullptr, copy, total, [](void*, const void* data, size_t) { free(const_cast<void*>(data)); });
    // Without a provider nobody will run the callback, so the copy is freed by hand.
    if (!provider)
    {
        free(copy);
        return nullptr;
    }
    CGImageRef image = CGImageCreate(static_cast<size_t>(impl->width), static_cast<size_t>(impl->height),
                                     impl->format.bitsPerComponent, impl->format.bitsPerPixel, impl->bytesPerRow,
                                     impl->space, impl->bitmapInfo, provider, nullptr, true,
                                     kCGRenderingIntentDefault);
    // Drops only the creator's reference; the image keeps the provider alive. If CGImageCreate
    // failed, this was the last reference and the copy is freed.
    CGDataProviderRelease(provider);
    return image;
}

// Two stacks grow together: saved holds the CTM, text matrix and fill colour, while cairo's own
// stack holds the clip. Pushing one without the other would pair a restored CTM with the wrong
// clip.
extern "C" void CGContextSaveGState(CGContextRef c)
{
    if (ContextImpl* impl = ImplOf(c, "CGContextSaveGState"))
    {
        impl->saved.push_back(impl->state);
        cairo_save(impl->cr);
    }
}

extern "C" void CGContextRestoreGState(CGContextRef c)
{
    ContextImpl* impl = ImplOf(c, "CGContextRestoreGState");
    // A restore without a matching save is ignored; passing it on would put cairo into a lasting
    // error state.
    if (!impl || impl->saved.empty())
        return;
    impl->state = impl->saved.back();
    impl->saved.pop_back();
    cairo_restore(impl->cr);
    // cairo_restore brings back the matrix cairo had at the save, so it is set again from the
    // restored CTM to keep the two in agreement.
    SyncMatrix(*impl);
}

extern "C" void CGContextScaleCTM(CGContextRef c, CGFloat sx, CGFloat sy)
{
    ChangeCTM(c, CGAffineTransformMakeScale(sx, sy), "CGContextScaleCTM");
}

extern "C" void CGContextTranslateCTM(CGContextRef c, CGFloat tx, CGFloat ty)
{
    ChangeCTM(c, CGAffineTransformMakeTranslation(tx, ty), "CGContextTranslateCTM");
}

// The angle is in radians and turns counter-clockwise in y-up space.
extern "C" void CGContextRotateCTM(CGContextRef c, CGFloat angle)
{
    ChangeCTM(c, CGAffineTransformMakeRotation(angle), "CGContextRotateCTM");
}

extern "C" void CGContextConcatCTM(CGContextRef c, CGAffineTransform transform)
{
    ChangeCTM(c, transform, "CGContextConcatCTM");
}

extern "C" CGAffineTransform CGContextGetCTM(CGContextRef c)
{
    ContextImpl* impl = ImplOf(c, "CGContextGetCTM");
    return impl ? impl->state.ctm : CGAffineTransformIdentity;
}

// Same answer as CGContextGetCTM: device space here is pixels with y up, including a window's
// backing scale. The flip to memory rows is left out.
extern "C" CGAffineTransform CGContextGetUserSpaceToDeviceSpaceTransform(CGContextRef c)
{
    ContextImpl* impl = ImplOf(c, "CGContextGetUserSpaceToDeviceSpaceTransform");
    return impl ? impl->state.ctm : CGAffineTransformIdentity;
}

// Cuts the present clip down to the union of the rectangles. A count of 0 clips with an empty
// path, so nothing can be drawn afterwards, whereas a null array with a nonzero count leaves the
// clip alone.
extern "C" void CGContextClipToRects(CGContextRef c, const CGRect* rects, size_t count)
{
    ContextImpl* impl = ImplOf(c, "CGContextClipToRects");
    if (!impl || (count && !rects))
        return;
    if (!SyncMatrix(*impl))
        return;
    cairo_new_path(impl->cr);
    for (size_t i = 0; i < count; ++i)
    {
        // Standardizing gives the rectangles the same winding direction, so areas where they
        // overlap stay inside the clip. Null rectangles have infinite origins and are left out.
        CGRect rect = CGRectStandardize(rects[i]);
        if (!CGRectIsNull(rect))
            cairo_rectangle(impl->cr, rect.origin.x, rect.origin.y, rect.size.width, rect.size.height);
    }
    // The clip can only shrink; CGContextRestoreGState is the way to get a wider one back.
    cairo_clip(impl->cr);
}

extern "C" void CGContextClipToRect(CGContextRef c, CGRect rect)
{
    // Checked here so that the report names this function and not CGContextClipToRects.
    if (!c)
    {
        ReportInvalid("CGContextClipToRect");
        return;
    }
    CGContextClipToRects(c, &rect, 1);
}

// The extents are in user space, which is why the matrix is synced first. With a rotated CTM the
// result is the upright box around the clip. An empty clip or a CTM without an inverse gives
// CGRectNull.
extern "C" CGRect CGContextGetClipBoundingBox(CGContextRef c)
{
    ContextImpl* impl = ImplOf(c, "CGContextGetClipBoundingBox");
    if (!impl || !SyncMatrix(*impl))
        return CGRectNull;
    double x1, y1, x2, y2;
    cairo_clip_extents(impl->cr, &x1, &y1, &x2, &y2);
    if (x2 <= x1 || y2 <= y1)
        return CGRectNull;
    return CGRectMake(x1, y1, x2 - x1, y2 - y1);
}

// Only stored in the graphics state, so save and restore cover it; cairo's matrix is not affected.
extern "C" void CGContextSetTextMatrix(CGContextRef c, CGAffineTransform t)
{
    if (ContextImpl* impl = ImplOf(c, "CGContextSetTextMatrix"))
        impl->state.textMatrix = t;
}

extern "C" CGAffineTransform CGContextGetTextMatrix(CGContextRef c)
{
    ContextImpl* impl = ImplOf(c, "CGContextGetTextMatrix");
    return impl ? impl->state.textMatrix : CGAffineTransformIdentity;
}

// Stores the clamped colour without telling cairo; FillWith sets it as the source at each fill.
extern "C" void CGContextSetRGBFillColor(CGContextRef c, CGFloat red, CGFloat green, CGFloat blue, CGFloat alpha)
{
    if (ContextImpl* impl = ImplOf(c, "CGContextSetRGBFillColor"))
    {
        impl->state.fill[0] = Unit(red);
        impl->state.fill[1] = Unit(green);
        impl->state.fill[2] = Unit(blue);
        impl->state.fill[3] = Unit(alpha);
    }
}

extern "C" void CGContextSetGrayFillColor(CGContextRef c, CGFloat gray, CGFloat alpha)
{
    if (!c)
    {
        ReportInvalid("CGContextSetGrayFillColor");
        return;
    }
    CGContextSetRGBFillColor(c, gray, gray, gray, alpha);
}

extern "C" void CGContextFillRect(CGContextRef c, CGRect rect)
{
    FillWith(c, rect, CAIRO_OPERATOR_OVER, "CGContextFillRect");
}

// The clear operator ignores the fill colour, but the clip and the CTM still apply.
extern "C" void CGContextClearRect(CGContextRef c, CGRect rect)
{
    FillWith(c, rect, CAIRO_OPERATOR_CLEAR, "CGContextClearRect");
}

extern "C" void CGContextDrawImage(CGContextRef c, CGRect rect, CGImageRef image)
{
    ContextImpl* impl = ImplOf(c, "CGContextDrawImage");
    if (!impl || !image)
    {
        // A null context was already reported by ImplOf, so only a missing image is reported here.
        if (impl)
            ReportInvalid("CGContextDrawImage");
        return;
    }
    const CGImage* img = Checked<CGImage>(image, kImageTypeID, "CGContextDrawImage");
    rect = CGRectStandardize(rect);
    // An empty rectangle would make the scale below 0, a matrix that puts cairo into a lasting
    // error state.
    if (CGRectIsEmpty(rect) || !SyncMatrix(*impl))
        return;
    cairo_surface_t* source = NewArgbSurfaceOf(*img);
    if (cairo_surface_status(source) == CAIRO_STATUS_SUCCESS)
    {
        cairo_t* cr = impl->cr;
        cairo_save(cr);
        // Image row 0 along the rectangle's top edge (maxY) in y-up user space.
        cairo_translate(cr, rect.origin.x, rect.origin.y + rect.size.height);
        // The negative y scale makes image rows run downwards. A 100 by 50 image in the rectangle
        // (10, 20, 200, 100) gets the origin (10, 120) and scales 2 and -2, so row 0 starts at y =
        // 120 and the last row ends at 120 - 100 = 20.
        cairo_scale(cr, rect.size.width / static_cast<double>(img->width),
                    -rect.size.height / static_cast<double>(img->height));
        // Set after the translate and scale, because cairo fixes a source to the matrix in force
        // when it is set.
        cairo_set_source_surface(cr, source, 0, 0);
        // Repeats the edge pixels outward, so a scaled image does not fade into transparency at
        // its borders.
        cairo_pattern_set_extend(cairo_get_source(cr), CAIRO_EXTEND_PAD);
        cairo_new_path(cr);
        cairo_rectangle(cr, 0, 0, static_cast<double>(img->width), static_cast<double>(img->height));
        cairo_fill(cr);
        cairo_restore(cr);
    }
    // Needed in the error case too.
    cairo_surface_destroy(source);
}

// The order carries drawing towards the caller's memory: first into the target, then, for shadowed
// formats, from the target into data.
extern "C" void CGContextFlush(CGContextRef c)
{
    if (ContextImpl* impl = ImplOf(c, "CGContextFlush"))
    {
        FlushQuartzSurfaces(*impl);
        cairo_surface_flush(impl->target);
        FlushShadow(*impl);
    }
}
