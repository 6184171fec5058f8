/*
 * Implements bitmaps whose context sits in a counted holder that other bitmaps and images can
 * share. Size, depth, pixels and surfaces are all derived from the holder's context on demand, so
 * replacing the context changes every answer at once. Each bitmap counts as one sharer from
 * construction until it is destroyed or given another context.
 */
#include "Vantry/Graphics/CBitmap.h"

#include "Vantry/Graphics/CGUtilities.h"
#include "Vantry/Graphics/CImage.h"
#include "Vantry/Graphics/CairoDrawSurface.h"
#include "Vantry/Graphics/CairoSurfaces.h"
#include "Vantry/Graphics/DIBPixelAccess.h"
#include "Vantry/Graphics/SharedNativeHolder.h"

namespace Vantry::Graphics {

CBitmap::CBitmap(CGContextRef context)
    : m_pHolder(NewSharedNativeHolder(context, true))
{
}

CBitmap::CBitmap(SharedNativeHolder* pHolder)
    : m_pHolder(pHolder)
{
    AddHolderSharer(m_pHolder);
}

CBitmap::~CBitmap()
{
    ReleaseHolder();
}

void CBitmap::ReleaseHolder()
{
    // The pixel address comes from the context, so it has to be read before the release, which may
    // be the end of that context.
    void* pPixels = GetBitmapContextData(GetNativeContext());
    ReleaseHolderSharer(m_pHolder, pPixels);
    m_pHolder = nullptr;
}

void CBitmap::SetNativeContext(CGContextRef context)
{
    // Other sharers keep the old holder and its pixels; only this bitmap moves on. A new holder is
    // made even for a null context, which keeps GetHolder non-null.
    ReleaseHolder();
    m_pHolder = NewSharedNativeHolder(context, true);
}

CGContextRef CBitmap::GetNativeContext() const
{
    return m_pHolder ? static_cast<CGContextRef>(const_cast<void*>(m_pHolder->object)) : nullptr;
}

Core::C2DSize CBitmap::GetSize() const
{
    return GetBitmapContextSize(GetNativeContext());
}

int CBitmap::GetBitsPerPixel() const
{
    return GetBitmapContextBitsPerPixel(GetNativeContext());
}

const void* CBitmap::GetPixels() const
{
    return GetBitmapContextData(GetNativeContext());
}

void* CBitmap::GetPixels()
{
    return GetBitmapContextData(GetNativeContext());
}

IDrawSurface* CBitmap::CreateDrawSurface()
{
    return NewDrawSurfaceOver(CreateCairoSurfaceForBitmapContext(*this));
}

void CBitmap::Clear()
{
    CGContextRef context = GetNativeContext();
    ClearPixels(GetBitmapContextData(context), GetBitmapContextSize(context), GetBitmapContextBytesPerRow(context));
}

ISharedImage* CBitmap::CreateImage()
{
    // The image is made from the holder rather than from a copy of the pixels, so it can outlast
    // this bitmap.
    CGImageRef image = CreateImageFromSharedHolder(m_pHolder);
    return image ? new CSharedImage(image) : nullptr;
}

IRGBPixelAccess* CBitmap::GetPixelAccess()
{
    CGContextRef context = GetNativeContext();
    return NewPixelAccess(GetBitmapContextData(context), GetBitsPerPixel(), GetBitmapContextSize(context),
                          GetBitmapContextBytesPerRow(context));
}

const IRGBPixelAccess* CBitmap::GetPixelAccess() const
{
    return const_cast<CBitmap*>(this)->GetPixelAccess();
}

CSharedBitmap::CSharedBitmap(CGContextRef context)
    : CBitmap(context)
{
}

CSharedBitmap::CSharedBitmap(SharedNativeHolder* pHolder)
    : CBitmap(pHolder)
{
}

ISharedBitmap* CSharedBitmap::CreateSharedCopy() const
{
    // The copy is a new object over the same pixels: drawing into one shows in the other, until
    // one of them is given a new context.
    return new CSharedBitmap(GetHolder());
}

ISharedBitmap* CSharedBitmap::CreateSharedCopy()
{
    return new CSharedBitmap(GetHolder());
}

int CSharedBitmap::GetShareCount() const
{
    return GetHolder()->count.load(std::memory_order_acquire);
}

CDIBBitmap::CDIBBitmap(const Core::C2DSize& size, int depth)
    : CSharedBitmap(CGContextRef(nullptr))
    , m_Depth(depth)
{
    // The base starts with an empty holder, which this call replaces. If no context can be made,
    // m_Depth still answers the depth asked for.
    SetNativeContext(CreateFlippedBitmapContext(size, depth));
}

int CDIBBitmap::GetBitsPerPixel() const
{
    // Remembers the context's depth for a time without one. A bitmap built as 0 x 0 at depth 8
    // answers 8, and a later Resize to 20 x 20 uses that to make 8-bit pixels.
    if (GetNativeContext())
        m_Depth = CBitmap::GetBitsPerPixel();
    return m_Depth;
}

CBitmapAdapter::CBitmapAdapter(CGContextRef context)
    : CBitmap(context)
{
}

CGContextRef CBitmapAdapter::DetachNativeContext()
{
    SharedNativeHolder* pHolder = GetHolder();
    auto context = static_cast<CGContextRef>(const_cast<void*>(pHolder->object));
    // With the object cleared, the destructor has no context left to release and the caller owns
    // it. Bitmaps sharing this holder lose the context as well.
    pHolder->object = nullptr;
    return context;
}

void CBitmapAdapter::SetNotOwning()
{
    GetHolder()->owns = false;
}

void Resize(CBitmap& bitmap, const Core::C2DSize& size)
{
    // The context is tested too, so that an equal size returns early only when there are pixels to
    // keep.
    if (size == bitmap.GetSize() && bitmap.GetNativeContext())
        return;
    if (size.GetWidth() <= 0 || size.GetHeight() <= 0)
    {
        bitmap.SetNativeContext(nullptr);
        return;
    }
    // The depth is read while the old context is still in place, since SetNativeContext lets go of
    // it.
    bitmap.SetNativeContext(CreateFlippedBitmapContext(size, bitmap.GetBitsPerPixel()));
}

} // namespace Vantry::Graphics
