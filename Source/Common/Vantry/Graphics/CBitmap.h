#pragma once

// Bitmaps over CoreGraphics bitmap contexts kept in a shared holder: several bitmaps and
// platform images may share one block of pixels; the last one to let go frees it.

#include "Vantry/Graphics/IBitmap.h"

namespace Vantry::Graphics {

struct SharedNativeHolder;

class CBitmap : public virtual IBitmap
{
public:
    // Takes the context (an owning holder, one sharer).
    explicit CBitmap(CGContextRef context);
    ~CBitmap() override;

    CBitmap(const CBitmap&) = delete;
    CBitmap& operator=(const CBitmap&) = delete;

    CGContextRef GetNativeContext() const override;
    Core::C2DSize GetSize() const override;
    int GetBitsPerPixel() const override;
    const void* GetPixels() const override;
    void* GetPixels() override;
    IDrawSurface* CreateDrawSurface() override;
    void Clear() override;
    ISharedImage* CreateImage() override;
    IRGBPixelAccess* GetPixelAccess() override;
    const IRGBPixelAccess* GetPixelAccess() const override;

    // Lets go of the current pixels (as one sharer) and takes the context in a new owning holder.
    void SetNativeContext(CGContextRef context);

    // The holder behind the pixels; never null.
    SharedNativeHolder* GetHolder() const { return m_pHolder; }

protected:
    // Shares the holder: one more sharer.
    explicit CBitmap(SharedNativeHolder* pHolder);

private:
    void ReleaseHolder();

    SharedNativeHolder* m_pHolder = nullptr;
};

class CSharedBitmap : public CBitmap, public virtual ISharedBitmap
{
public:
    explicit CSharedBitmap(CGContextRef context);

    ISharedBitmap* CreateSharedCopy() const override;
    ISharedBitmap* CreateSharedCopy() override;
    int GetShareCount() const override;

protected:
    explicit CSharedBitmap(SharedNativeHolder* pHolder);
};

// A top-down bitmap of a size and depth made by the framework.
class CDIBBitmap : public CSharedBitmap
{
public:
    // A zero or invalid size, or a depth without a format, leaves it without pixels.
    CDIBBitmap(const Core::C2DSize& size, int depth);

    // The context's depth; without a context the depth given at construction.
    int GetBitsPerPixel() const override;

private:
    mutable int m_Depth;
};

// A bitmap over a context the caller made or borrowed; DetachNativeContext gives it back before
// the adapter goes, else the adapter frees the pixels and releases the context as it goes.
class CBitmapAdapter : public CBitmap
{
public:
    explicit CBitmapAdapter(CGContextRef context);

    // The context, which the holder forgets without releasing.
    CGContextRef DetachNativeContext();
    // The holder neither frees the pixels nor releases the context.
    void SetNotOwning();
};

// Replaces the pixels by new ones of the size (not copied) at the bitmap's depth; a size with a
// component below 1 leaves the bitmap without pixels. The same size changes nothing.
void Resize(CBitmap& bitmap, const Core::C2DSize& size);

} // namespace Vantry::Graphics
