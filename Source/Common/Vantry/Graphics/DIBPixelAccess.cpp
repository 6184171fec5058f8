/*
 * Chooses the pixel accessor for a bit depth and zeroes pixel memory.
 */
#include "Vantry/Graphics/DIBPixelAccess.h"

namespace Vantry::Graphics {

IRGBPixelAccess* NewPixelAccess(void* pPixels, int depth, const Core::C2DSize& size, std::size_t stride)
{
    // The accessor borrows the memory and checks no coordinates: the pixels must outlive it and
    // points must lie within the size.
    if (!pPixels)
        return nullptr;
    const int width = size.GetWidth();
    const int height = size.GetHeight();
    switch (depth)
    {
    case 8: return new TDIBPixelAccess<CDIB8MonoIterator>(pPixels, width, height, stride);
    case 16: return new TDIBPixelAccess<CDIB16BGRIterator>(pPixels, width, height, stride);
    case 24: return new TDIBPixelAccess<CDIB24BGRIterator>(pPixels, width, height, stride);
    case 32: return new TDIBPixelAccess<CDIB32BGRIterator>(pPixels, width, height, stride);
    default: return nullptr;
    }
}

void ClearPixels(void* pPixels, const Core::C2DSize& size, std::size_t stride)
{
    // Testing the height also keeps a negative one from becoming a huge unsigned byte count.
    if (pPixels && size.GetHeight() > 0)
        memset(pPixels, 0, stride * static_cast<std::size_t>(size.GetHeight()));
}

} // namespace Vantry::Graphics
