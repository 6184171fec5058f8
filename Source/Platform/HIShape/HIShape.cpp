// Shapes over pixman's 32-bit regions.

#include <HIShape/HIShape.h>
#include <pixman.h>

#include "CoreGraphics/CGInternal.h"

#include <cmath>
#include <vector>

// The region is stored inline but may own heap memory, so each shape needs its region initialised
// in NewShape and finished in ShapeDealloc.
struct __HIShape
{
    Class isa;
    pixman_region32_t region;
};

namespace PlatformImpl {

// The type ID given here is the one RegionOf checks for and HIShapeGetTypeID returns.
OBJC_BUILTIN_CLASS(HIShape, "HIShape", NSObject, NSObject, sizeof(__HIShape), kShapeTypeID);

namespace {

constexpr OSStatus kParamErr = -50;
// Coordinates stay well inside pixman's 32-bit extents, so sums cannot overflow.
constexpr double kLimit = 1 << 29;

// The region is finished before the super call, because that call disposes of the memory holding
// it.
void ShapeDealloc(id self, SEL sel)
{
    pixman_region32_fini(&reinterpret_cast<__HIShape*>(self)->region);
    SendSuper(self, &HIShape_class, sel);
}

void RegisterClasses()
{
    objc_getClass("NSObject"); // the built-in classes first
    _objc_registerBuiltinClass(&HIShape_class);
    AddMethod(&HIShape_class, "dealloc", ShapeDealloc, "v@:");
}

// Runs at load, so the class is registered before ordinary code creates a shape.
[[maybe_unused]] const bool s_registered = (RegisterClasses(), true);

// Limits before converting, since casting a double outside the int32_t range is undefined. 1e12
// becomes 536870912, which is 2 to the power 29.
int32_t Clamp(double v)
{
    return static_cast<int32_t>(std::fmin(std::fmax(v, -kLimit), kLimit));
}

// The pixels a rectangle touches: origin floored, far edge ceiled; false when it covers none.
bool PixelBox(double x, double y, double width, double height, pixman_box32_t* box)
{
    // NaN and infinity are turned away first; they have no meaningful pixel edges.
    if (!(std::isfinite(x) && std::isfinite(y) && std::isfinite(width) && std::isfinite(height)))
        return false;
    // A negative extent is turned round: x 10 with width -4 becomes x 6 with width 4.
    if (width < 0)
    {
        x += width;
        width = -width;
    }
    if (height < 0)
    {
        y += height;
        height = -height;
    }
    // The second corner is exclusive. x 0.5 with width 1 gives edges 0 and 2, so pixels 0 and 1
    // are touched.
    box->x1 = Clamp(std::floor(x));
    box->y1 = Clamp(std::floor(y));
    box->x2 = Clamp(std::ceil(x + width));
    box->y2 = Clamp(std::ceil(y + height));
    // The size is tested as well as the box: x 0.5 with width 0 rounds to edges 0 and 1 and would
    // otherwise count as a pixel. The box test catches rectangles wholly beyond the limit, whose
    // edges clamp to the same value.
    return box->x1 < box->x2 && box->y1 < box->y2 && width > 0 && height > 0;
}

// Makes every shape in this API, mutable or not; the two differ only in the type the caller sees.
// A null rectangle, or one that covers no pixel, gives an empty region. The caller owns the
// result.
__HIShape* NewShape(const CGRect* rect)
{
    auto* shape = reinterpret_cast<__HIShape*>(class_createInstance(&HIShape_class, 0));
    if (!shape)
        return nullptr;
    pixman_box32_t box{};
    if (rect && PixelBox(rect->origin.x, rect->origin.y, rect->size.width, rect->size.height, &box))
        pixman_region32_init_rect(&shape->region, box.x1, box.y1, static_cast<unsigned>(box.x2 - box.x1),
                                  static_cast<unsigned>(box.y2 - box.y1));
    else
        pixman_region32_init(&shape->region);
    return shape;
}

// Checks the shape's type before touching its region; the name passed is that of the public
// function called.
pixman_region32_t* RegionOf(HIShapeRef shape, const char* function)
{
    return &Checked<__HIShape>(shape, kShapeTypeID, function)->region;
}

} // namespace

} // namespace PlatformImpl

using namespace PlatformImpl;

extern "C" HIShapeRef HIShapeCreateWithRect(const CGRect* inRect)
{
    return NewShape(inRect);
}

extern "C" HIShapeRef HIShapeCreateEmpty(void)
{
    return NewShape(nullptr);
}

extern "C" HIMutableShapeRef HIShapeCreateMutable(void)
{
    return NewShape(nullptr);
}

extern "C" HIMutableShapeRef HIShapeCreateMutableWithRect(const CGRect* inRect)
{
    return NewShape(inRect);
}

extern "C" HIMutableShapeRef HIShapeCreateMutableCopy(HIShapeRef inOrig)
{
    pixman_region32_t* source = RegionOf(inOrig, "HIShapeCreateMutableCopy");
    __HIShape* shape = NewShape(nullptr);
    // A failed copy must not pass for an empty shape, so the new object is released and null
    // returned.
    if (shape && !pixman_region32_copy(&shape->region, source))
    {
        CFRelease(shape);
        return nullptr;
    }
    return shape;
}

// Gives the box around the whole region, which may include pixels outside the shape. An empty
// shape gives the zero rectangle, and a null outRect returns null.
extern "C" CGRect* HIShapeGetBounds(HIShapeRef inShape, CGRect* outRect)
{
    pixman_region32_t* region = RegionOf(inShape, "HIShapeGetBounds");
    if (!outRect)
        return nullptr;
    *outRect = CGRect{};
    if (pixman_region32_not_empty(region))
    {
        const pixman_box32_t* box = pixman_region32_extents(region);
        *outRect = CGRectMake(box->x1, box->y1, box->x2 - box->x1, box->y2 - box->y1);
    }
    return outRect;
}

extern "C" Boolean HIShapeIsEmpty(HIShapeRef inShape)
{
    return !pixman_region32_not_empty(RegionOf(inShape, "HIShapeIsEmpty"));
}

// An empty region has no rectangles, so it counts as rectangular too.
extern "C" Boolean HIShapeIsRectangular(HIShapeRef inShape)
{
    return pixman_region32_n_rects(RegionOf(inShape, "HIShapeIsRectangular")) <= 1;
}

extern "C" Boolean HIShapeContainsPoint(HIShapeRef inShape, const CGPoint* inPoint)
{
    pixman_region32_t* region = RegionOf(inShape, "HIShapeContainsPoint");
    if (!inPoint || !std::isfinite(inPoint->x) || !std::isfinite(inPoint->y))
        return false;
    // Floor rather than a plain cast, which rounds towards zero: -0.5 belongs to pixel -1, not 0.
    // The point (2.7, 3.2) tests pixel (2, 3).
    return pixman_region32_contains_point(region, Clamp(std::floor(inPoint->x)), Clamp(std::floor(inPoint->y)),
                                          nullptr);
}

// The previous contents of outResult are replaced. It may be one of the inputs, since pixman
// allows the result region to be a source.
extern "C" OSStatus HIShapeIntersect(HIShapeRef inShape1, HIShapeRef inShape2, HIMutableShapeRef outResult)
{
    if (!inShape1 || !inShape2 || !outResult)
        return kParamErr;
    pixman_region32_t* result = RegionOf(outResult, "HIShapeIntersect");
    pixman_region32_intersect(result, RegionOf(inShape1, "HIShapeIntersect"), RegionOf(inShape2, "HIShapeIntersect"));
    return 0;
}

extern "C" OSStatus HIShapeUnion(HIShapeRef inShape1, HIShapeRef inShape2, HIMutableShapeRef outResult)
{
    if (!inShape1 || !inShape2 || !outResult)
        return kParamErr;
    pixman_region32_t* result = RegionOf(outResult, "HIShapeUnion");
    pixman_region32_union(result, RegionOf(inShape1, "HIShapeUnion"), RegionOf(inShape2, "HIShapeUnion"));
    return 0;
}

extern "C" OSStatus HIShapeSetEmpty(HIMutableShapeRef inShape)
{
    if (!inShape)
        return kParamErr;
    // Clearing leaves a valid empty region, so the shape can be used again at once.
    pixman_region32_clear(RegionOf(inShape, "HIShapeSetEmpty"));
    return 0;
}

extern "C" OSStatus HIShapeOffset(HIMutableShapeRef inShape, CGFloat inDX, CGFloat inDY)
{
    if (!inShape || !std::isfinite(inDX) || !std::isfinite(inDY))
        return kParamErr;
    pixman_region32_t* region = RegionOf(inShape, "HIShapeOffset");
    // Whole offsets move the region exactly and keep its size.
    if (inDX == std::floor(inDX) && inDY == std::floor(inDY))
    {
        pixman_region32_translate(region, Clamp(inDX), Clamp(inDY));
        return 0;
    }
    // A fractional offset moves each rectangle and rounds it out to the pixels it touches, so the
    // shape can grow. Edges 0 to 10 moved by 0.5 become 0 to 11; moving back by -0.5 gives -1 to
    // 11, not the original.
    int count = 0;
    // The rectangles belong to the region, which therefore has to stay untouched until the loop
    // has read them all.
    const pixman_box32_t* rects = pixman_region32_rectangles(region, &count);
    std::vector<pixman_box32_t> moved;
    moved.reserve(static_cast<size_t>(count));
    for (int i = 0; i < count; ++i)
    {
        pixman_box32_t box{};
        if (PixelBox(rects[i].x1 + inDX, rects[i].y1 + inDY, rects[i].x2 - rects[i].x1, rects[i].y2 - rects[i].y1,
                     &box))
            moved.push_back(box);
    }
    // Rounding can make neighbouring rectangles overlap, so the result is built by union, which
    // merges them.
    pixman_region32_t next;
    pixman_region32_init(&next);
    for (const pixman_box32_t& box : moved)
        pixman_region32_union_rect(&next, &next, box.x1, box.y1, static_cast<unsigned>(box.x2 - box.x1),
                                   static_cast<unsigned>(box.y2 - box.y1));
    // The old storage is freed first, then the struct assignment hands over the storage of next.
    // Finishing next as well would free memory the shape now owns.
    pixman_region32_fini(region);
    *region = next;
    return 0;
}

extern "C" CFTypeID HIShapeGetTypeID(void)
{
    return kShapeTypeID;
}
