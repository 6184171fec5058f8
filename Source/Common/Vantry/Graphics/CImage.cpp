/*
 * Wraps a native CGImageRef in a reference-counted holder so that several image objects can stand
 * on one native image. An object counts as one sharer from construction to destruction, and
 * CreateSharedCopy makes another object over the same holder. Size and depth queries fetch the
 * image from the holder on each call.
 */
#include "Vantry/Graphics/CImage.h"

#include "Vantry/Graphics/CGUtilities.h"
#include "Vantry/Graphics/SharedNativeHolder.h"

namespace Vantry::Graphics {

CImage::CImage(CGImageRef image)
    : m_pHolder(NewSharedNativeHolder(image, true))
{
}

CImage::CImage(SharedNativeHolder* pHolder)
    : m_pHolder(pHolder)
{
    // Balances the ReleaseHolderSharer in the destructor; without it, destroying one copy would
    // use up another object's share.
    AddHolderSharer(m_pHolder);
}

CImage::~CImage()
{
    // An image holder has no pixel memory of its own.
    ReleaseHolderSharer(m_pHolder, nullptr);
}

CGImageRef CImage::GetNativeImage() const
{
    return static_cast<CGImageRef>(const_cast<void*>(m_pHolder->object));
}

CGImageRef CImage::GetNativeImage()
{
    return static_cast<CGImageRef>(const_cast<void*>(m_pHolder->object));
}

Core::C2DSize CImage::GetSize() const
{
    CGImageRef image = GetNativeImage();
    if (!image)
        return Core::C2DSize();
    return Core::C2DSize(static_cast<int>(CGImageGetWidth(image)), static_cast<int>(CGImageGetHeight(image)));
}

int CImage::GetBitsPerPixel() const
{
    return GetImageBitsPerPixel(GetNativeImage());
}

CSharedImage::CSharedImage(CGImageRef image)
    : CImage(image)
{
}

CSharedImage::CSharedImage(SharedNativeHolder* pHolder)
    : CImage(pHolder)
{
}

ISharedImage* CSharedImage::CreateSharedCopy() const
{
    return new CSharedImage(GetHolder());
}

ISharedImage* CSharedImage::CreateSharedCopy()
{
    return new CSharedImage(GetHolder());
}

int CSharedImage::GetShareCount() const
{
    // A snapshot: other sharers may come or go right after the load.
    return GetHolder()->count.load(std::memory_order_acquire);
}

} // namespace Vantry::Graphics
