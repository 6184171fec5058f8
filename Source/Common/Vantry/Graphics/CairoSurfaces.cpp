/*
 * Connects cairo with CoreGraphics in both directions: it makes cairo contexts and surfaces over
 * CGContexts and bitmaps, and carries cairo's matrix and clip back to a CGContext. Surfaces made
 * over a bitmap use its pixels in place, so they hold a share of the bitmap's storage that cairo
 * gives back when the surface dies. Creating functions return null on failure and otherwise pass a
 * reference to the caller, while the CGContext and color space getters only lend theirs. The
 * adapted surface at the end draws into a caller's CGContext until it is detached.
 */
#include "Vantry/Graphics/CairoSurfaces.h"

#include "Vantry/Graphics/CBitmap.h"
#include "Vantry/Graphics/CCairoBitmap.h"
#include "Vantry/Graphics/CGUtilities.h"
#include "Vantry/Graphics/SharedNativeHolder.h"

#include <cairo-quartz.h>

#include <cmath>

namespace Vantry::Graphics {

namespace {

// cairo identifies user data by the address of the key, not its content, so these must remain two
// distinct static objects.
const cairo_user_data_key_t kColorSpaceKey{};
const cairo_user_data_key_t kBitmapKeepAliveKey{};

// The device scale of one axis: the length of the transformed unit vector, 1 when degenerate.
double AxisScale(double a, double b)
{
    // For a quarter turn at double size, a = 0 and b = 2 give 2, where a alone would give 0. The
    // fallback to 1 keeps the caller's 1 / scale finite.
    const double scale = std::hypot(a, b);
    return std::isfinite(scale) && scale > 0 ? scale : 1.0;
}

// A size in device pixels, bounded so that the int conversion stays defined.
int ToDevice(int units, double scale)
{
    // Adding a half before truncating rounds a positive size to the nearest pixel: 5 units at
    // scale 1.5 are 7.5, plus 0.5 is 8.
    const double pixels = units * scale + 0.5;
    if (pixels >= 32768.0)
        return 32768;
    if (pixels <= -32768.0)
        return -32768;
    return static_cast<int>(pixels);
}

int EdgeOf(double origin, double length)
{
    // The far edge, not the length, because the surface starts at 0: a box at 10 with length 200
    // needs 210 pixels.
    const double edge = origin + length;
    if (!std::isfinite(edge) || edge <= 0)
        return 0;
    return edge >= 32768.0 ? 32768 : static_cast<int>(edge);
}

// Called by cairo when the surface lets go of its user data. The pixel address is read from the
// context before the share is released, as the context may go with it.
void ReleaseBitmapHolder(void* pHolder)
{
    auto* pShared = static_cast<SharedNativeHolder*>(pHolder);
    auto context = static_cast<CGContextRef>(const_cast<void*>(pShared->object));
    ReleaseHolderSharer(pShared, GetBitmapContextData(context));
}

void ReleaseSurface(void* pSurface)
{
    cairo_surface_destroy(static_cast<cairo_surface_t*>(pSurface));
}

// Keeps the bitmap's pixels alive as long as cairo holds the surface made over them.
void KeepBitmapAlive(cairo_surface_t* pSurface, IBitmap& bitmap)
{
    void* pData = nullptr;
    cairo_destroy_func_t release = nullptr;
    if (auto* pBitmap = dynamic_cast<CBitmap*>(&bitmap))
    {
        SharedNativeHolder* pHolder = pBitmap->GetHolder();
        // This share belongs to the surface and is balanced by ReleaseBitmapHolder.
        AddHolderSharer(pHolder, false);
        pData = pHolder;
        release = ReleaseBitmapHolder;
    }
    else if (auto* pCairoBitmap = dynamic_cast<CCairoBitmap*>(&bitmap))
    {
        cairo_surface_t* pImage = pCairoBitmap->GetImageSurface();
        // A surface holding a reference to itself would never be freed.
        if (!pImage || pImage == pSurface)
            return;
        pData = cairo_surface_reference(pImage);
        release = ReleaseSurface;
    }
    else
        return;
    // If cairo did not take the data, it will never call the release function, so the share is
    // given back here.
    if (cairo_surface_set_user_data(pSurface, &kBitmapKeepAliveKey, pData, release) != CAIRO_STATUS_SUCCESS)
        release(pData);
}

cairo_surface_t* QuartzSurfaceOverContext(IBitmap& bitmap)
{
    CGContextRef context = bitmap.GetNativeContext();
    if (!context)
        return nullptr;
    const Core::C2DSize size = bitmap.GetSize();
    // A negative size would turn into a huge one in the unsigned casts below.
    if (size.GetWidth() <= 0 || size.GetHeight() <= 0)
        return nullptr;
    cairo_surface_t* pSurface = cairo_quartz_surface_create_for_cg_context(
        context, static_cast<unsigned>(size.GetWidth()), static_cast<unsigned>(size.GetHeight()));
    if (cairo_surface_status(pSurface) != CAIRO_STATUS_SUCCESS)
    {
        cairo_surface_destroy(pSurface);
        return nullptr;
    }
    KeepBitmapAlive(pSurface, bitmap);
    return pSurface;
}

bool IsQuartzType(cairo_surface_type_t type)
{
    return type == CAIRO_SURFACE_TYPE_QUARTZ || type == CAIRO_SURFACE_TYPE_QUARTZ_IMAGE;
}

} // namespace

cairo_t* CreateCairoForCGContext(CGContextRef context, int width, int height)
{
    if (!context)
        return nullptr;
    const CGAffineTransform transform = CGContextGetUserSpaceToDeviceSpaceTransform(context);
    // The lengths of the axes, so that mirrored and rotated transforms keep their scale.
    const double sx = AxisScale(transform.a, transform.b);
    const double sy = AxisScale(transform.c, transform.d);
    // Changes the CTM of the context passed in, so that one unit becomes one device pixel. The
    // device scale set on the surface below makes up for it: at scale 2, a width of 100 gives a
    // 200 pixel surface on which callers still draw in 100 units.
    CGContextScaleCTM(context, 1 / sx, 1 / sy);
    width = ToDevice(width, sx);
    height = ToDevice(height, sy);
    if (width < 0 || height < 0)
    {
        // Read after the CTM was scaled, so the box is already in device pixels.
        const CGRect box = CGContextGetClipBoundingBox(context);
        const bool empty = CGRectIsNull(box);
        if (width < 0)
            width = empty ? 0 : EdgeOf(box.origin.x, box.size.width);
        if (height < 0)
            height = empty ? 0 : EdgeOf(box.origin.y, box.size.height);
    }
    cairo_surface_t* pSurface =
        cairo_quartz_surface_create_for_cg_context(context, static_cast<unsigned>(width), static_cast<unsigned>(height));
    if (!pSurface)
        return nullptr;
    if (cairo_surface_status(pSurface) != CAIRO_STATUS_SUCCESS)
    {
        cairo_surface_destroy(pSurface);
        return nullptr;
    }
    cairo_t* pCairo = cairo_create(pSurface);
    cairo_surface_set_device_scale(pSurface, sx, sy);
    // The cairo context holds its own reference to the surface, so destroying the context is
    // enough from here on.
    cairo_surface_destroy(pSurface);
    if (cairo_status(pCairo) != CAIRO_STATUS_SUCCESS)
    {
        cairo_destroy(pCairo);
        return nullptr;
    }
    return pCairo;
}

CGContextRef GetCGContextOfSurface(cairo_surface_t* pSurface)
{
    // cairo returns null for a surface that is not a Quartz one. The context is lent, not
    // retained.
    return pSurface ? cairo_quartz_surface_get_cg_context(pSurface) : nullptr;
}

CGContextRef GetCGContextOfCairo(cairo_t* pCairo)
{
    return pCairo ? GetCGContextOfSurface(cairo_get_target(pCairo)) : nullptr;
}

CGColorSpaceRef GetColorSpaceForSurface(cairo_surface_t* pSurface)
{
    if (!pSurface)
        return nullptr;
    // The space of a bitmap context wins over one attached with SetCairoSurfaceUserData, which
    // serves surfaces without such a context.
    if (CGContextRef context = AsBitmapContext(GetCGContextOfSurface(pSurface)))
        return CGBitmapContextGetColorSpace(context);
    return static_cast<CGColorSpaceRef>(cairo_surface_get_user_data(pSurface, &kColorSpaceKey));
}

void SetCairoSurfaceUserData(cairo_surface_t* pSurface, CGColorSpaceRef space)
{
    // No destroy function is given and the space is not retained, so the caller must keep it alive
    // while the surface can be asked for it.
    if (pSurface)
        cairo_surface_set_user_data(pSurface, &kColorSpaceKey, space, nullptr);
}

void ApplyCairoMatrixToCGContext(cairo_t* pCairo, CGContextRef context)
{
    if (!pCairo || !context)
        return;
    cairo_matrix_t user;
    cairo_get_matrix(pCairo, &user);
    cairo_matrix_t product = user;
    if (cairo_surface_t* pTarget = cairo_get_target(pCairo))
    {
        double sx = 1, sy = 1, ox = 0, oy = 0;
        cairo_surface_get_device_scale(pTarget, &sx, &sy);
        cairo_surface_get_device_offset(pTarget, &ox, &oy);
        cairo_matrix_t device;
        cairo_matrix_init(&device, sx, 0, 0, sy, ox, oy);
        // The user matrix acts first, then the device scale and offset. With a translation of 10
        // and a device scale of 2, x = 1 becomes 11 and then 22.
        cairo_matrix_multiply(&product, &user, &device);
    }
    CGContextConcatCTM(context,
                       CGAffineTransformMake(product.xx, product.yx, product.xy, product.yy, product.x0, product.y0));
}

// cairo reports the clip in user space, so ApplyCairoMatrixToCGContext has to run on the context
// first for the rectangles to land in the right place.
void ApplyCairoClipToCGContext(cairo_t* pCairo, CGContextRef context)
{
    if (!pCairo || !context)
        return;
    cairo_rectangle_list_t* pList = cairo_copy_clip_rectangle_list(pCairo);
    if (pList && pList->status == CAIRO_STATUS_SUCCESS)
    {
        if (pList->num_rectangles > 0)
        {
            // cairo's rectangles have CGRect's layout: x, y, width, height as doubles.
            static_assert(sizeof(cairo_rectangle_t) == sizeof(CGRect));
            CGContextClipToRects(context, reinterpret_cast<const CGRect*>(pList->rectangles),
                                 static_cast<size_t>(pList->num_rectangles));
        }
    }
    else
    {
        // A clip that is not made of whole rectangles, such as a circle, cannot be listed. Its
        // bounding box is used instead, which may let through more than cairo's clip.
        double x1, y1, x2, y2;
        cairo_clip_extents(pCairo, &x1, &y1, &x2, &y2);
        if (x2 - x1 > 0 && y2 - y1 > 0)
            CGContextClipToRect(context, CGRectMake(x1, y1, x2 - x1, y2 - y1));
    }
    if (pList)
        cairo_rectangle_list_destroy(pList);
}

cairo_surface_t* CreateCairoSurfaceForBitmap(IBitmap& bitmap, cairo_surface_t* pTarget)
{
    void* pPixels = bitmap.GetPixels();
    const Core::C2DSize size = bitmap.GetSize();
    cairo_format_t format = CAIRO_FORMAT_INVALID;
    if (pPixels)
    {
        switch (bitmap.GetBitsPerPixel())
        {
        case 1: format = CAIRO_FORMAT_A1; break;
        case 8: format = CAIRO_FORMAT_A8; break;
        case 32: format = CAIRO_FORMAT_ARGB32; break;
        default: break;
        }
    }
    if (format != CAIRO_FORMAT_INVALID)
    {
        // cairo reads the pixels in place with its own row stride, so the bitmap's rows must be
        // laid out the same way: an 8 bit row of 5 pixels takes 8 bytes.
        cairo_surface_t* pImage = cairo_image_surface_create_for_data(
            static_cast<unsigned char*>(pPixels), format, size.GetWidth(), size.GetHeight(),
            cairo_format_stride_for_width(format, size.GetWidth()));
        if (cairo_surface_status(pImage) == CAIRO_STATUS_SUCCESS)
        {
            KeepBitmapAlive(pImage, bitmap);
            if (pTarget && IsQuartzType(cairo_platform_surface_get_type(pTarget)))
            {
                CGColorSpaceRef space = GetColorSpaceForSurface(pTarget);
                CGContextRef context = bitmap.GetNativeContext();
                // Without an RGB space from the target, the bitmap's own space is used if it has a
                // bitmap context.
                if ((!space || CGColorSpaceGetModel(space) != kCGColorSpaceModelRGB) && AsBitmapContext(context))
                    space = CGBitmapContextGetColorSpace(context);
                cairo_surface_t* pWrapper = cairo_quartz_image_surface_create(pImage, space);
                if (cairo_surface_status(pWrapper) == CAIRO_STATUS_SUCCESS)
                {
                    // The wrapper keeps its own reference to the image, and through it the
                    // bitmap's pixels. If wrapping fails, the plain image is returned.
                    cairo_surface_destroy(pImage);
                    pImage = pWrapper;
                }
                else
                    cairo_surface_destroy(pWrapper);
            }
            return pImage;
        }
        cairo_surface_destroy(pImage);
    }
    return QuartzSurfaceOverContext(bitmap);
}

cairo_surface_t* CreateCairoSurfaceForBitmapContext(IBitmap& bitmap)
{
    return QuartzSurfaceOverContext(bitmap);
}

IBitmap* CreateBitmapForCairo(cairo_t* pCairo)
{
    if (!pCairo)
        return nullptr;
    cairo_surface_t* pTarget = cairo_get_target(pCairo);
    switch (cairo_platform_surface_get_type(pTarget))
    {
    case CAIRO_SURFACE_TYPE_IMAGE:
    case CAIRO_SURFACE_TYPE_QUARTZ:
    case CAIRO_SURFACE_TYPE_QUARTZ_IMAGE:
    case CAIRO_SURFACE_TYPE_WIN32:
    case CAIRO_SURFACE_TYPE_WIN32_PRINTING:
        break;
    default:
        return nullptr;
    }
    if (CGContextRef context = AsBitmapContext(GetCGContextOfSurface(pTarget)))
    {
        auto* pAdapter = new CBitmapAdapter(context);
        // The context belongs to the target surface, so the adapter must not release it.
        pAdapter->SetNotOwning();
        return pAdapter;
    }
    return new CCairoBitmap(pTarget);
}

bool WriteBitmapToPNG(IBitmap& bitmap, const char* pPath)
{
    if (!pPath)
        return false;
    // With no target the Quartz wrapper is skipped, and pixels in a supported depth are written
    // from a plain image surface.
    cairo_surface_t* pSurface = CreateCairoSurfaceForBitmap(bitmap, nullptr);
    if (!pSurface)
        return false;
    const cairo_status_t status = cairo_surface_write_to_png(pSurface, pPath);
    cairo_surface_destroy(pSurface);
    return status == CAIRO_STATUS_SUCCESS;
}

// Takes over the caller's surface reference, also on failure, so the caller must not destroy it
// afterwards.
IDrawSurface* NewDrawSurfaceOver(cairo_surface_t* pSurface)
{
    if (!pSurface)
        return nullptr;
    cairo_t* pCairo = cairo_create(pSurface);
    cairo_surface_destroy(pSurface);
    IDrawSurface* pDrawSurface = nullptr;
    if (cairo_status(pCairo) == CAIRO_STATUS_SUCCESS)
        pDrawSurface = new CairoDrawSurface(pCairo);
    // Right in both cases: the draw surface has its own references, and a failed context has to be
    // freed too.
    cairo_destroy(pCairo);
    return pDrawSurface;
}

} // namespace Vantry::Graphics

using namespace Vantry::Graphics;

CAdaptedCairoSurface::CAdaptedCairoSurface(cairo_t* pCairo, CGContextRef context)
    : CairoDrawSurface(pCairo)
    , m_Context(context)
{
}

CAdaptedCairoSurface::~CAdaptedCairoSurface()
{
    // Runs before the base destructor, while the context is still there to be flushed. The
    // qualified name makes clear that no override in a derived class is called.
    CAdaptedCairoSurface::Detach();
}

IAdaptedDrawSurface* CAdaptedCairoSurface::Create(CGContextRef context, int width, int height)
{
    if (!context)
        return nullptr;
    cairo_t* pCairo = CreateCairoForCGContext(context, width, height);
    if (!pCairo)
        return nullptr;
    auto* pSurface = new CAdaptedCairoSurface(pCairo, context);
    cairo_destroy(pCairo);
    return pSurface;
}

// Flushes before letting go, so that pending drawing reaches the CGContext, then hands that
// context back. A second call finds no cairo context to flush and returns null. The destructor
// relies on this when Detach was already called.
CGContextRef CAdaptedCairoSurface::Detach()
{
    CGContextRef context = m_Context;
    if (GetCairo())
    {
        Flush();
        ReleaseContext();
    }
    m_Context = nullptr;
    return context;
}
