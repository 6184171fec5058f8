#pragma once

// Drawing operations shared by the drawables. Each starts a new path where it builds one.

#include "Vantry/Core/C2DPoint.h"
#include "Vantry/Core/C2DRectangle.h"
#include "Vantry/Core/C2DSize.h"
#include "Vantry/Graphics/IDrawSurface.h"
#include "Vantry/Graphics/RGBColor.h"
#include "Vantry/Graphics/TextOptions.h"

namespace Vantry::Graphics {

class IBitmap;

// The value as an int: truncated toward zero, saturated to the int range, 0 for NaN.
int SaturateToInt(double value);

// Components scaled by 1/255 in single precision; RGB at opacity >= 1, else RGBA.
void SetSourceColor(IDrawSurface& surface, const RGBColor& color, double opacity);
// Called by shape drawers between their colour and line settings.
inline void EmptyDrawHook()
{
}
// Lines stay solid whatever the pen style (0 solid, 1 dash, 2 dot, 3 dash-dot, 4 dash-dot-dot).
inline void SetPenStyle(IDrawSurface&, int)
{
}
// A one-pixel line through pixel centres (a horizontal one on the pixel row's centre line).
void DrawPixelLine(IDrawSurface& surface, const Core::C2DPoint& from, const Core::C2DPoint& to);
void DrawLine(IDrawSurface& surface, const DrawXY& from, const DrawXY& to);
void FillRectangle(IDrawSurface& surface, const Core::C2DRectangle& rectangle);
// The outline through the centres of the border pixels; nothing below 1 x 1.
void DrawPixelRectangle(IDrawSurface& surface, const Core::C2DRectangle& rectangle);
void DrawBitmapPart(IDrawSurface& surface, IBitmap& bitmap, const Core::C2DPoint& source,
                    const Core::C2DPoint& destination, const Core::C2DSize& size);
// alpha 0..255.
void DrawBitmapPartWithAlpha(IDrawSurface& surface, IBitmap& bitmap, const Core::C2DPoint& source,
                             const Core::C2DPoint& destination, const Core::C2DSize& size, int alpha);
// The source rectangle scaled onto the destination; nothing for an empty source.
void DrawBitmap(IDrawSurface& surface, IBitmap& bitmap, const Core::C2DRectangle& source,
                const Core::C2DRectangle& destination, int filter, double opacity);
// Intersects the clip with the rectangle.
void ClipToRectangle(IDrawSurface& surface, const Core::C2DRectangle& rectangle);
// The clip extents, origin truncated toward zero, size rounded up.
Core::C2DRectangle GetClipRectangle(IDrawSurface& surface);
bool IsClipEmpty(IDrawSurface& surface);
// One line of text placed in the box by the options' alignments and escapement; the extents
// are measured on the surface when none are given.
void DrawTextInRectangle(IDrawSurface& surface, const char* pText, const Core::C2DRectangle& box,
                         const TextOptions& format, const DrawRect* pExtents = nullptr);

} // namespace Vantry::Graphics
