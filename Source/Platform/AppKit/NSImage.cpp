// Bitmap image representations and images: the pixels a view's drawing is cached into, and
// their drawing into a graphics context.

#include "AppKit/AppKitInternal.h"
#include "CoreGraphics/CGInternal.h"

#include <algorithm>
#include <cmath>
#include <vector>

namespace PlatformImpl {

namespace {

// Keeps bitmaps as cairo surfaces with a size in points and a scale of 1 or 2, and groups them
// into images that can be drawn into the current graphics context. A bitmap is made by the factory
// at the end, its surface is handed out to be filled, and it is then added to an image, which
// retains it. Size queries and drawing use the image's first bitmap representation and ignore the
// others. Sizes and source rectangles are in points with y up, while pixel rows run from the top
// down, so drawing has to flip.
struct BitmapImageRepObject
{
    Class isa;
    cairo_surface_t* pixels; // ARGB32
    CGSize size;             // points
    int scale;
};

// The vector is held by pointer because the runtime hands out zeroed memory and runs no C++
// constructor; null means not created yet.
struct ImageObject
{
    Class isa;
    std::vector<id>* representations; // retained
};

} // namespace

OBJC_BUILTIN_CLASS(NSImageRep, "NSImageRep", NSObject, NSObject, sizeof(NSObject), 0);
OBJC_BUILTIN_CLASS(NSBitmapImageRep, "NSBitmapImageRep", NSImageRep, NSObject, sizeof(BitmapImageRepObject), 0);
OBJC_BUILTIN_CLASS(NSImage, "NSImage", NSObject, NSObject, sizeof(ImageObject), 0);

namespace {

BitmapImageRepObject* R(id rep)
{
    return reinterpret_cast<BitmapImageRepObject*>(rep);
}

ImageObject* I(id image)
{
    return reinterpret_cast<ImageObject*>(image);
}

NSInteger PixelsWide(id self, SEL)
{
    // An instance made with plain alloc has no surface and reports 0 pixels.
    return R(self)->pixels ? cairo_image_surface_get_width(R(self)->pixels) : 0;
}

NSInteger PixelsHigh(id self, SEL)
{
    return R(self)->pixels ? cairo_image_surface_get_height(R(self)->pixels) : 0;
}

CGSize RepSize(id self, SEL)
{
    return R(self)->size;
}

void RepDealloc(id self, SEL sel)
{
    if (R(self)->pixels)
        cairo_surface_destroy(R(self)->pixels);
    R(self)->pixels = nullptr;
    SendSuper(self, &NSBitmapImageRep_class, sel);
}

// Creates the list on first use, so the other methods also work on an image whose "init" was not
// run.
std::vector<id>& Representations(id image)
{
    if (!I(image)->representations)
        I(image)->representations = new std::vector<id>;
    return *I(image)->representations;
}

id ImageInit(id self, SEL)
{
    Representations(self);
    return self;
}

// Appends with a retain of its own; nil is ignored. Adding the same representation twice stores
// and retains it twice, and dealloc releases it as often.
void AddRepresentation(id self, SEL, id rep)
{
    if (!rep)
        return;
    RetainObject(rep);
    Representations(self).push_back(rep);
}

id RepresentationsOf(id self, SEL)
{
    // The array is a snapshot: representations added later don't appear in it.
    const std::vector<id>& reps = Representations(self);
    return Send<id>(objc_getClass("NSArray"), Sel("arrayWithObjects:count:"), reps.data(),
                    static_cast<NSUInteger>(reps.size()));
}

// The first bitmap representation, or null.
BitmapImageRepObject* FirstBitmap(id image)
{
    // Passes over representations of other classes, which must not be cast to the bitmap struct.
    for (id rep : Representations(image))
        if (Send<BOOL>(rep, Sel("isKindOfClass:"), &NSBitmapImageRep_class))
            return R(rep);
    return nullptr;
}

CGSize ImageSize(id self, SEL)
{
    BitmapImageRepObject* rep = FirstBitmap(self);
    return rep ? rep->size : CGSizeZero;
}

void ImageDealloc(id self, SEL sel)
{
    // The list is null when nothing ever asked for it.
    if (std::vector<id>* reps = I(self)->representations)
    {
        for (id rep : *reps)
            ReleaseObject(rep);
        delete reps;
        I(self)->representations = nullptr;
    }
    SendSuper(self, &NSImage_class, sel);
}

void DrawAtPoint(id self, SEL, CGPoint point, CGRect from, NSUInteger operation, double fraction)
{
    id graphicsContext = CurrentGraphicsContext();
    auto context = graphicsContext ? static_cast<CGContextRef>(Send<void*>(graphicsContext, Sel("graphicsPort")))
                                   : nullptr;
    BitmapImageRepObject* rep = FirstBitmap(self);
    // The type is checked before the cast below, because the port is whatever pointer the graphics
    // context was made with.
    if (!context || !rep || !rep->pixels || CFGetTypeID(context) != kContextTypeID)
        return;
    ContextImpl* impl = reinterpret_cast<CGContext*>(context)->impl;
    const CGRect whole = CGRectMake(0, 0, rep->size.width, rep->size.height);
    // An empty rectangle selects the whole image; any other is cut to the image's bounds. The
    // bottom-left corner of what remains lands on the point, so a rectangle from x -5 to 5 draws
    // columns 0 to 5 starting at the point itself.
    const CGRect source = CGRectIsEmpty(from) ? whole : CGRectIntersection(CGRectStandardize(from), whole);
    if (CGRectIsNull(source) || CGRectIsEmpty(source) || !SyncMatrix(*impl))
        return;
    const double scale = rep->scale;
    cairo_t* cr = impl->cr;
    cairo_save(cr);
    // Pixel row 0 along the top edge of the destination, y up.
    cairo_translate(cr, point.x, point.y + source.size.height);
    // From here one unit is one image pixel and y runs downwards. At scale 2, a source 5 points
    // high covers 10 units, which come out as 5 points again.
    cairo_scale(cr, 1.0 / scale, -1.0 / scale);
    // The path is not part of what cairo_save keeps, so a leftover one would otherwise join the
    // clip.
    cairo_new_path(cr);
    cairo_rectangle(cr, 0, 0, source.size.width * scale, source.size.height * scale);
    cairo_clip(cr);
    // Shifts the surface so that the source's top-left pixel sits at the origin. For a 10 by 10
    // point image at scale 2 and a source at (2, 3) sized 4 by 5, the top is at 8, so the offsets
    // are -4 and -(10 - 8) * 2 = -4.
    cairo_set_source_surface(cr, rep->pixels, -source.origin.x * scale,
                             -(rep->size.height - CGRectGetMaxY(source)) * scale);
    if (operation == 1)
    {
        // A copy replaces what was there with the image at the fraction's strength.
        cairo_set_operator(cr, CAIRO_OPERATOR_CLEAR);
        // The clip keeps the clearing inside the destination rectangle.
        cairo_paint(cr);
        cairo_set_operator(cr, CAIRO_OPERATOR_OVER);
    }
    // NaN is tested separately because clamp would pass it through.
    cairo_paint_with_alpha(cr, std::isnan(fraction) ? 0.0 : std::clamp(fraction, 0.0, 1.0));
    cairo_restore(cr);
}

void RegisterImageClasses()
{
    objc_getClass("NSObject"); // the built-in classes first
    // The base class is registered before the bitmap class that derives from it.
    _objc_registerBuiltinClass(&NSImageRep_class);
    Class cls = &NSBitmapImageRep_class;
    _objc_registerBuiltinClass(cls);
    AddMethod(cls, "pixelsWide", PixelsWide, "q@:");
    AddMethod(cls, "pixelsHigh", PixelsHigh, "q@:");
    AddMethod(cls, "size", RepSize, "{CGSize=dd}@:");
    AddMethod(cls, "dealloc", RepDealloc, "v@:");

    cls = &NSImage_class;
    _objc_registerBuiltinClass(cls);
    AddMethod(cls, "init", ImageInit, "@@:");
    AddMethod(cls, "addRepresentation:", AddRepresentation, "v@:@");
    AddMethod(cls, "representations", RepresentationsOf, "@@:");
    AddMethod(cls, "size", ImageSize, "{CGSize=dd}@:");
    AddMethod(cls, "drawAtPoint:fromRect:operation:fraction:", DrawAtPoint,
              "v@:{CGPoint=dd}{CGRect={CGPoint=dd}{CGSize=dd}}Qd");
    AddMethod(cls, "dealloc", ImageDealloc, "v@:");
}

[[maybe_unused]] const bool s_registered = (RegisterImageClasses(), true);

} // namespace

// Returns a representation the caller owns. A scale other than 2 counts as 1, and negative or NaN
// dimensions become 0. Pixel counts round up so that a partial pixel is covered: 10.2 points at
// scale 2 is 20.4, giving 21 pixels, while the size stays 10.2.
id NewBitmapImageRep(CGSize size, int scale)
{
    auto* rep = reinterpret_cast<BitmapImageRepObject*>(class_createInstance(&NSBitmapImageRep_class, 0));
    rep->scale = scale == 2 ? 2 : 1;
    rep->size = CGSizeMake(std::fmax(0.0, size.width), std::fmax(0.0, size.height));
    const int width = static_cast<int>(std::ceil(rep->size.width * rep->scale));
    const int height = static_cast<int>(std::ceil(rep->size.height * rep->scale));
    rep->pixels = cairo_image_surface_create(CAIRO_FORMAT_ARGB32, width, height);
    return AsId(rep);
}

// Lends the surface without adding a reference, so it lasts only as long as the representation.
// For nil or another class it returns null and leaves the scale unwritten; the scale pointer may
// be null.
cairo_surface_t* BitmapImageRepPixels(id rep, int* scale)
{
    if (!rep || !Send<BOOL>(rep, Sel("isKindOfClass:"), &NSBitmapImageRep_class))
        return nullptr;
    if (scale)
        *scale = R(rep)->scale;
    return R(rep)->pixels;
}

} // namespace PlatformImpl
