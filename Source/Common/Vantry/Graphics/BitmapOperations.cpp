/*
 * Derives new bitmaps from existing ones (scaled copies, images composed with a mask, alpha masks)
 * and reads single pixels. Drawing between bitmaps goes through a surface opened on the target,
 * while the per-pixel loops work on 32-bit words, so sources of another depth are first turned
 * into 32-bit copies. The functions that return a CDIBBitmap pointer hand over a new object even
 * when its surface or pixels are missing, so a non-null result does not prove that anything was
 * drawn.
 */
#include "Vantry/Graphics/BitmapOperations.h"

#include "Vantry/Graphics/DrawOperations.h"

#include <CoreGraphics/CGBitmapContext.h>

#include <cmath>
#include <cstring>
#include <memory>

namespace Vantry::Graphics {

namespace {

// A negative alpha selects the plain draw, 0 and above the draw with that alpha. The surface lives
// only for this call, so it is gone before a caller reads the target's pixels. False means the
// target gave no surface and stays as it was.
bool Draw(IBitmap& source, IBitmap& target, const Core::C2DPoint& position, int alpha)
{
    std::unique_ptr<IDrawSurface> pSurface(target.CreateDrawSurface());
    if (!pSurface)
        return false;
    if (alpha < 0)
        DrawBitmapPart(*pSurface, source, Core::C2DPoint(0, 0), position, source.GetSize());
    else
        DrawBitmapPartWithAlpha(*pSurface, source, Core::C2DPoint(0, 0), position, source.GetSize(), alpha);
    return true;
}

// The bitmap itself when it is 32-bit with pixels of the size (one of another size would be read
// past its end), else a 32-bit copy of the size with the bitmap drawn unscaled at (0, 0), kept in
// pCopy.
IBitmap& As32Bit(IBitmap& bitmap, const Core::C2DSize& size, std::unique_ptr<CDIBBitmap>& pCopy)
{
    if (bitmap.GetBitsPerPixel() == 32 && bitmap.GetPixels() && bitmap.GetSize() == size)
        return bitmap;
    pCopy = std::make_unique<CDIBBitmap>(size, 32);
    // The bitmap may be smaller than the copy: a 10 x 10 mask in a 16 x 16 copy leaves columns and
    // rows 10 to 15 as cleared here, which the composition reads as zero.
    pCopy->Clear();
    Draw(bitmap, *pCopy, Core::C2DPoint(0, 0), -1);
    return *pCopy;
}

std::size_t BytesPerRow(const IBitmap& bitmap)
{
    // Rows may be padded beyond width times pixel size, so row addresses have to use the context's
    // own stride.
    return CGBitmapContextGetBytesPerRow(bitmap.GetNativeContext());
}

// There is no range check: the caller must pass a 32-bit bitmap with pixels and a point inside it.
// The copy by memcpy avoids alignment and aliasing trouble in the raw bytes.
std::uint32_t ReadWord(const IBitmap& bitmap, int x, int y)
{
    std::uint32_t word;
    const auto* pRow = static_cast<const unsigned char*>(bitmap.GetPixels()) + BytesPerRow(bitmap) * std::size_t(y);
    std::memcpy(&word, pRow + std::size_t(x) * 4, 4);
    return word;
}

void WriteWord(IBitmap& bitmap, int x, int y, std::uint32_t word)
{
    auto* pRow = static_cast<unsigned char*>(bitmap.GetPixels()) + BytesPerRow(bitmap) * std::size_t(y);
    std::memcpy(pRow + std::size_t(x) * 4, &word, 4);
}

// An opaque 32-bit grey copy of an 8-bit bitmap with pixels: drawn, an 8-bit bitmap is an alpha
// mask, which leaves nothing of its values in an 8-bit target.
std::unique_ptr<CDIBBitmap> GreyCopyOf8Bit(const IBitmap& bitmap)
{
    const Core::C2DSize size = bitmap.GetSize();
    auto pCopy = std::make_unique<CDIBBitmap>(size, 32);
    if (!pCopy->GetPixels())
        return nullptr;
    const auto* pSource = static_cast<const unsigned char*>(bitmap.GetPixels());
    const std::size_t stride = BytesPerRow(bitmap);
    for (int y = 0; y < size.GetHeight(); ++y)
        for (int x = 0; x < size.GetWidth(); ++x)
        {
            const std::uint32_t value = pSource[stride * std::size_t(y) + std::size_t(x)];
            // The level goes into all three colour bytes, so the channel order does not matter:
            // 0x80 becomes 0xFF808080.
            WriteWord(*pCopy, x, y, 0xFF000000u | value << 16 | value << 8 | value);
        }
    return pCopy;
}

} // namespace

// A black pixel also answers 0, so the result alone cannot tell black from a point outside. Red
// 255, green 128, blue 0 gives 0x0080FF.
std::uint32_t GetBitmapPixel(const IBitmap& bitmap, const Core::C2DPoint& point)
{
    const Core::C2DSize size = bitmap.GetSize();
    if (point.GetX() < 0 || point.GetX() >= size.GetWidth() || point.GetY() < 0 || point.GetY() >= size.GetHeight())
        return 0;
    std::unique_ptr<const IRGBPixelAccess> pAccess(bitmap.GetPixelAccess());
    if (!pAccess)
        return 0;
    const RGBColor color = pAccess->GetPixel(point);
    return std::uint32_t(color.red) | std::uint32_t(color.green) << 8 | std::uint32_t(color.blue) << 16;
}

void DrawImageIntoBitmap(IBitmap& image, IBitmap& target, const Core::C2DPoint& position)
{
    Draw(image, target, position, -1);
}

CDIBBitmap* ScaleBitmap(IBitmap& bitmap, double scale)
{
    const Core::C2DSize size = bitmap.GetSize();
    // A 5 x 4 bitmap at scale 0.5 gives 2.5 and 2, so the copy is 3 x 2. Both sides round
    // separately, so the proportions can shift slightly.
    const Core::C2DSize scaled(SaturateToInt(std::round(size.GetWidth() * scale)),
                               SaturateToInt(std::round(size.GetHeight() * scale)));
    auto* pScaled = new CDIBBitmap(scaled, bitmap.GetBitsPerPixel());
    pScaled->Clear();
    std::unique_ptr<IDrawSurface> pSurface(pScaled->CreateDrawSurface());
    if (!pSurface)
        return pScaled;
    // An 8-bit bitmap scales as its values, through a grey copy.
    std::unique_ptr<CDIBBitmap> pGrey;
    if (bitmap.GetBitsPerPixel() == 8 && bitmap.GetPixels())
        pGrey = GreyCopyOf8Bit(bitmap);
    DrawBitmap(*pSurface, pGrey ? static_cast<IBitmap&>(*pGrey) : bitmap, Core::C2DRectangle(Core::C2DPoint(0, 0), size),
               Core::C2DRectangle(Core::C2DPoint(0, 0), scaled), kFilterBilinear, 1.0);
    return pScaled;
}

// Both sources are brought to the image's size in 32 bits, so one pair of coordinates serves all
// three bitmaps. The copies, where needed, live until the loop is done.
CDIBBitmap* ComposeImageWithMask(IBitmap& image, IBitmap& mask)
{
    const Core::C2DSize size = image.GetSize();
    std::unique_ptr<CDIBBitmap> pImageCopy;
    std::unique_ptr<CDIBBitmap> pMaskCopy;
    IBitmap& pixels = As32Bit(image, size, pImageCopy);
    IBitmap& levels = As32Bit(mask, size, pMaskCopy);
    auto* pResult = new CDIBBitmap(size, 32);
    if (!pResult->GetPixels() || !pixels.GetPixels() || !levels.GetPixels())
        return pResult;
    for (int y = 0; y < size.GetHeight(); ++y)
        for (int x = 0; x < size.GetWidth(); ++x)
        {
            const std::uint32_t m = ReadWord(levels, x, y);
            const std::uint32_t p = ReadWord(pixels, x, y);
            // Red and blue weigh the same, so swapping them changes nothing. The weights add up to
            // 4: a white mask pixel gives (255 + 510 + 255) >> 2 = 255, a grey one of 128 gives
            // 128.
            const std::uint32_t e = ((m & 0xFF) + 2 * ((m >> 8) & 0xFF) + ((m >> 16) & 0xFF)) >> 2;
            std::uint32_t word = e << 24;
            for (int shift = 0; shift < 24; shift += 8)
                word |= (((p >> shift) & 0xFF) * e / 255) << shift;
            WriteWord(*pResult, x, y, word);
        }
    return pResult;
}

// Works in two draws: the image onto a cleared 32-bit bitmap, which collects its alpha in the top
// byte, then that alpha, rewritten as grey, into the 8-bit result.
CDIBBitmap* MakeAlphaMask(IBitmap& image)
{
    const Core::C2DSize size = image.GetSize();
    CDIBBitmap grey(size, 32);
    grey.Clear();
    Draw(image, grey, Core::C2DPoint(0, 0), 255);
    if (grey.GetPixels())
        for (int y = 0; y < size.GetHeight(); ++y)
            for (int x = 0; x < size.GetWidth(); ++x)
                WriteWord(grey, x, y, 0xFF000000u | (ReadWord(grey, x, y) >> 24) * 0x010101u);
    auto* pMask = new CDIBBitmap(size, 8);
    Draw(grey, *pMask, Core::C2DPoint(0, 0), -1);
    return pMask;
}

} // namespace Vantry::Graphics
