/*
 * Builds the common drawing operations from the path, source, transform, clip and font of an
 * IDrawSurface. The line and rectangle functions replace the surface's current path, then stroke
 * or fill it with the source and line settings the caller has already made. The bitmap and text
 * functions move the transform and set a source or path between SaveState and RestoreState.
 * ClipToRectangle has no such bracket, so its clip stays until the caller restores a state saved
 * earlier.
 */
#include "Vantry/Graphics/DrawOperations.h"

#include "Vantry/Graphics/IBitmap.h"

#include <algorithm>
#include <climits>
#include <cmath>
#include <numbers>

namespace Vantry::Graphics {

namespace {

// The offset of content within its spare room: a room of 30 gives 30 at the end, 15 centred and 0
// otherwise. A negative room, from content larger than the box, makes the first two offsets
// negative.
double Aligned(int alignment, double room)
{
    if (alignment == TextOptions::kAlignEnd)
        return room;
    if (alignment == TextOptions::kAlignCenter)
        return room / 2.0;
    return 0.0;
}

// The rectangle as a new path.
void RectanglePath(IDrawSurface& surface, const Core::C2DRectangle& rectangle)
{
    IDrawPath& path = surface.GetPath();
    path.Clear();
    path.Rectangle(rectangle.GetX(), rectangle.GetY(), rectangle.GetWidth(), rectangle.GetHeight());
}

} // namespace

int SaturateToInt(double value)
{
    // The negated comparison is also true for NaN, which the self-comparison then picks out. Both
    // range tests must precede the cast, since converting an out-of-range double to int is
    // undefined.
    if (!(value > INT_MIN))
        return value != value ? 0 : INT_MIN;
    return value >= INT_MAX ? INT_MAX : static_cast<int>(value);
}

void SetSourceColor(IDrawSurface& surface, const RGBColor& color, double opacity)
{
    constexpr float kScale = 1.0f / 255.0f;
    const double r = static_cast<double>(static_cast<float>(color.red) * kScale);
    const double g = static_cast<double>(static_cast<float>(color.green) * kScale);
    const double b = static_cast<double>(static_cast<float>(color.blue) * kScale);
    if (opacity >= 1.0)
        surface.GetSource().SetRGB(r, g, b);
    else
        surface.GetSource().SetRGBA(r, g, b, opacity);
}

void DrawPixelLine(IDrawSurface& surface, const Core::C2DPoint& from, const Core::C2DPoint& to)
{
    IDrawPath& path = surface.GetPath();
    path.Clear();
    // A horizontal line starts on the whole x coordinate but ends on a pixel centre: (2, 5) to (6,
    // 5) is stroked from x 2 to 6.5 at y 5.5. Other lines run from centre to centre.
    if (from.GetY() == to.GetY())
        path.MoveTo(from.GetX(), from.GetY() + 0.5);
    else
        path.MoveTo(from.GetX() + 0.5, from.GetY() + 0.5);
    path.LineTo(to.GetX() + 0.5, to.GetY() + 0.5);
    surface.StrokePath();
}

void DrawLine(IDrawSurface& surface, const DrawXY& from, const DrawXY& to)
{
    IDrawPath& path = surface.GetPath();
    path.Clear();
    path.MoveTo(from.x, from.y);
    path.LineTo(to.x, to.y);
    surface.StrokePath();
}

void FillRectangle(IDrawSurface& surface, const Core::C2DRectangle& rectangle)
{
    RectanglePath(surface, rectangle);
    surface.FillPath();
}

void DrawPixelRectangle(IDrawSurface& surface, const Core::C2DRectangle& rectangle)
{
    if (rectangle.GetWidth() < 1 || rectangle.GetHeight() < 1)
        return;
    IDrawPath& path = surface.GetPath();
    path.Clear();
    // Half a pixel in and one pixel less in size: a 10 x 4 rectangle at the origin gives a path
    // from (0.5, 0.5) to (9.5, 3.5), so a stroke one unit wide stays inside the rectangle.
    path.Rectangle(rectangle.GetX() + 0.5, rectangle.GetY() + 0.5, rectangle.GetWidth() - 1.0,
                   rectangle.GetHeight() - 1.0);
    surface.StrokePath();
}

namespace {

// The part is its own source with padded edges, so that a scaled surface never blends in the
// pixels around it; what lies outside the bitmap draws nothing.
void PaintBitmapPart(IDrawSurface& surface, IBitmap& bitmap, const Core::C2DPoint& source,
                     const Core::C2DPoint& destination, const Core::C2DSize& size, const double* pAlpha)
{
    const Core::C2DSize whole = bitmap.GetSize();
    // The area the bitmap really covers, measured from the corner of the requested part. With
    // source x -3, a width of 10 and a bitmap 5 wide, left is 3 and right is min(10, 5 + 3) = 8.
    const double left = std::max(0, -source.GetX());
    const double top = std::max(0, -source.GetY());
    const double right = std::min(static_cast<double>(size.GetWidth()),
                                  static_cast<double>(whole.GetWidth()) - source.GetX());
    const double bottom = std::min(static_cast<double>(size.GetHeight()),
                                   static_cast<double>(whole.GetHeight()) - source.GetY());
    if (!(right > left && bottom > top))
        return;
    surface.SaveState();
    surface.GetTransform().Translate(destination.GetX(), destination.GetY());
    surface.GetSource().SetBitmapPart(&bitmap, source.GetX(), source.GetY(), size.GetWidth(), size.GetHeight(),
                                      kExtendPad, kFilterBilinear);
    IDrawPath& path = surface.GetPath();
    path.Clear();
    path.Rectangle(left, top, right - left, bottom - top);
    // Painting fills the whole clip and a padded source goes on past its edges, so this clip is
    // what confines the drawing to the covered area.
    surface.ClipWithPath();
    if (pAlpha)
        surface.PaintWithAlpha(*pAlpha);
    else
        surface.Paint();
    surface.RestoreState();
}

} // namespace

void DrawBitmapPart(IDrawSurface& surface, IBitmap& bitmap, const Core::C2DPoint& source,
                    const Core::C2DPoint& destination, const Core::C2DSize& size)
{
    PaintBitmapPart(surface, bitmap, source, destination, size, nullptr);
}

void DrawBitmapPartWithAlpha(IDrawSurface& surface, IBitmap& bitmap, const Core::C2DPoint& source,
                             const Core::C2DPoint& destination, const Core::C2DSize& size, int alpha)
{
    // The factor is 1/255, so an alpha of 128 gives an opacity of about 0.502.
    const double opacity = alpha * 0.00392156862745098;
    PaintBitmapPart(surface, bitmap, source, destination, size, &opacity);
}

void DrawBitmap(IDrawSurface& surface, IBitmap& bitmap, const Core::C2DRectangle& source,
                const Core::C2DRectangle& destination, int filter, double opacity)
{
    // Both source sizes are divisors in the scale below.
    if (source.GetWidth() == 0 || source.GetHeight() == 0)
        return;
    surface.SaveState();
    surface.GetTransform().Translate(destination.GetX(), destination.GetY());
    // Scaling after the translation leaves the destination offset unscaled and makes one unit a
    // source pixel. A 20 x 10 source on a 40 x 40 destination scales by 2 and 4, so the clip
    // rectangle below is given in the source's size.
    surface.GetTransform().Scale(static_cast<double>(destination.GetWidth()) / source.GetWidth(),
                                 static_cast<double>(destination.GetHeight()) / source.GetHeight());
    surface.GetSource().SetBitmap(&bitmap, source.GetX(), source.GetY(), kExtendPad, filter);
    IDrawPath& path = surface.GetPath();
    path.Clear();
    path.Rectangle(0, 0, source.GetWidth(), source.GetHeight());
    surface.ClipWithPath();
    if (opacity != 1.0)
        surface.PaintWithAlpha(opacity);
    else
        surface.Paint();
    surface.RestoreState();
}

void ClipToRectangle(IDrawSurface& surface, const Core::C2DRectangle& rectangle)
{
    RectanglePath(surface, rectangle);
    surface.ClipWithPath();
}

Core::C2DRectangle GetClipRectangle(IDrawSurface& surface)
{
    // Origin and size are rounded separately: an origin of 1.7 with a size of 3.2 becomes 1 and 4.
    const DrawRect extents = surface.GetClipping().GetClipExtents();
    return Core::C2DRectangle(SaturateToInt(std::trunc(extents.origin.x)), SaturateToInt(std::trunc(extents.origin.y)),
                              SaturateToInt(std::ceil(extents.size.x)), SaturateToInt(std::ceil(extents.size.y)));
}

bool IsClipEmpty(IDrawSurface& surface)
{
    const DrawRect extents = surface.GetClipping().GetClipExtents();
    return extents.size.x == 0.0 || extents.size.y == 0.0;
}

// Works in a frame at the box's corner, turned when the escapement (in degrees) is not zero, and
// aligns the text's extents inside that frame. Extents passed in must belong to the same text in
// the surface's font, because they replace the measurement.
void DrawTextInRectangle(IDrawSurface& surface, const char* pText, const Core::C2DRectangle& box,
                         const TextOptions& format, const DrawRect* pExtents)
{
    const char* pDrawn = pText ? pText : "";
    surface.SaveState();
    surface.GetTransform().Translate(box.GetX(), box.GetY());
    double width = box.GetWidth();
    double height = box.GetHeight();
    const double angle = format.escapement;
    if (angle != 0.0)
    {
        const double a = angle * std::numbers::pi / 180.0;
        const double c = std::fabs(std::cos(a));
        const double s = std::fabs(std::sin(a));
        double rotatedWidth;
        double rotatedHeight;
        if (std::fabs(c - s) >= 0.000001)
        {
            // Finds the frame W x H whose rotated bounds fill the box, from c*W + s*H = width and
            // s*W + c*H = height. At 90 degrees in a 100 x 20 box, c is about 0, s is 1 and the
            // divisor -1, which gives W = 20 and H = 100.
            const double divisor = std::cos(a) * std::cos(a) - std::sin(a) * std::sin(a);
            rotatedWidth = (c * width - s * height) / divisor;
            rotatedHeight = (c * height - s * width) / divisor;
        }
        else
        {
            // Near 45 degrees and its odd multiples c equals s, the divisor goes to 0 and the
            // equations have no single solution. The frame height is therefore fixed to the line
            // height, and the width follows from the box height alone.
            const double lineHeight = surface.GetFont().GetTextExtents(pDrawn, kTextAsTypographicLine).size.y;
            rotatedHeight = lineHeight;
            rotatedWidth = height / c - lineHeight;
        }
        // Brings angles from -360 up into 0 to 360, so -90 becomes 270. The quadrant then decides
        // where the frame's origin lies in the box: at 90 degrees in the 100 x 20 box it is (0,
        // 20), the lower left corner, from which the text runs upwards.
        const double v = std::fmod(angle + 360.0, 360.0);
        double tx;
        double ty;
        if (v <= 90.0)
        {
            tx = 0.0;
            ty = rotatedWidth * s;
        }
        else if (v <= 180.0)
        {
            tx = rotatedWidth * c;
            ty = height;
        }
        else if (v <= 270.0)
        {
            tx = width;
            ty = height - rotatedWidth * s;
        }
        else
        {
            tx = width - rotatedWidth * c;
            ty = 0.0;
        }
        surface.GetTransform().Translate(tx, ty);
        surface.GetTransform().Rotate(-angle);
        width = rotatedWidth;
        height = rotatedHeight;
    }
    const DrawRect extents = pExtents ? *pExtents : surface.GetFont().GetTextExtents(pDrawn, kTextAsTypographicLine);
    const double dy = Aligned(format.verticalAlignment, height - extents.size.y);
    const double dx = Aligned(format.horizontalAlignment, width - extents.size.x);
    IDrawPath& path = surface.GetPath();
    path.Clear();
    // Taking off the extents' origin puts the corner of the measured box, not the text's starting
    // point, at the aligned position.
    path.MoveTo(dx - extents.origin.x, dy - extents.origin.y);
    surface.WriteText(pDrawn);
    surface.RestoreState();
}

} // namespace Vantry::Graphics
