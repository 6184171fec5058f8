#pragma once

// Operations on bitmaps that derive masks, composites and scaled copies, and the pixel read
// of the hit tests.

#include "Vantry/Core/C2DPoint.h"
#include "Vantry/Graphics/CBitmap.h"

#include <cstdint>

namespace Vantry::Graphics {

// red | green << 8 | blue << 16 of the pixel (stored, premultiplied colours for 32 bits; the level
// in all three for 8-bit grey); 0 outside the bitmap or without pixel access.
std::uint32_t GetBitmapPixel(const IBitmap& bitmap, const Core::C2DPoint& point);
// The whole image unscaled at the position; nothing when the target gives no surface.
void DrawImageIntoBitmap(IBitmap& image, IBitmap& target, const Core::C2DPoint& position);
// A new bitmap of the size times the scale (rounded half away from zero) at the same depth,
// the source stretched over it (owned by the caller).
CDIBBitmap* ScaleBitmap(IBitmap& bitmap, double scale);
// A new 32-bit bitmap of the image's size whose alpha is the mask's (red + 2 green + blue) / 4
// and whose colours are the image's scaled by it; the image's own alpha is ignored and a mask of
// another size is cut or padded with zero (owned by the caller).
CDIBBitmap* ComposeImageWithMask(IBitmap& image, IBitmap& mask);
// A new 8-bit grey bitmap whose levels are the image's alpha (owned by the caller).
CDIBBitmap* MakeAlphaMask(IBitmap& image);

} // namespace Vantry::Graphics
