#pragma once

// What the colour scale and the two colour maps share: how many samples an axis gets, the
// alpha byte of an opacity, their 32-bit pixels, and the stretched copy of their bitmaps.

#include "Vantry/Core/C2DRectangle.h"
#include "Vantry/Graphics/IBitmap.h"
#include "Vantry/Graphics/IDrawSurface.h"
#include "Vantry/Graphics/RGBColor.h"

#include <cstdint>

namespace Vantry::DataModel::GUIWidgets::ColorMapPixels {

// Samples along one axis, at most: more than four per pixel cannot be seen once stretched.
inline constexpr int kMaxSamplesPerPixel = 4;
inline constexpr int kMaxSamples = 16384;

// The count (a whole number, or an infinity) limited to four per pixel of the axis's length and
// to kMaxSamples; 0 for a count that is not a number or below 0.
int CapSamples(double count, int lengthPixels);
// One sample per step: (int)(steps + 0.5), capped.
int SamplesFromSteps(double steps, int lengthPixels);
// The length times the rate, in single precision and truncated, capped; 0 for a rate that is not
// finite and positive.
int SamplesFromRate(int lengthPixels, float rate);

// (int)(opacity x 255 + 0.5), saturated to 0-255; 0 for not a number.
int AlphaByte(double opacity);

// A pixel of the drawing library's 32-bit format: alpha in bits 24-31, then red, green and blue,
// the colour premultiplied by the alpha.
inline std::uint32_t PackPixel(const Graphics::RGBColor& color, int alpha)
{
    if (alpha >= 255)
        return 0xFF000000u | (std::uint32_t(color.red) << 16) | (std::uint32_t(color.green) << 8) | color.blue;
    const auto a = static_cast<std::uint32_t>(alpha);
    auto scaled = [a](std::uint8_t c) { return (std::uint32_t(c) * a + 127u) / 255u; };
    return (a << 24) | (scaled(color.red) << 16) | (scaled(color.green) << 8) | scaled(color.blue);
}

// DrawBitmap with filter 4 (bilinear), or nothing when the bitmap has no pixels or the source or
// the destination is empty: a zero scale would put the drawing context into its error state.
void DrawStretched(Graphics::IDrawSurface& surface, Graphics::IBitmap& bitmap, const Core::C2DRectangle& source,
                   const Core::C2DRectangle& destination, double opacity);

} // namespace Vantry::DataModel::GUIWidgets::ColorMapPixels
