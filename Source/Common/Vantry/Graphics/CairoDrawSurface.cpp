/*
 * Implements the drawing surface on a cairo context, with Core Text and Quartz for native fonts.
 * The surface, its path and its source selector each hold a reference to the same cairo_t, so the
 * path built through m_Path is the one that StrokePath, FillPath and ClipWithPath use, and a
 * source set by a selector or a pattern is the one that painting uses. The mask is kept apart in
 * m_pMask and applied by PaintWithMask. Patterns handed out are linked into a list of the surface,
 * so that its destructor can detach those that outlive it.
 */
#include "Vantry/Graphics/CairoDrawSurface.h"

#include "Vantry/Graphics/CFontDescription.h"
#include "Vantry/Graphics/CairoSurfaces.h"
#include "Vantry/Graphics/Fonts.h"
#include "Vantry/Graphics/IFont.h"
#include "Vantry/Graphics/IBitmap.h"
#include "Vantry/Graphics/PrecomposedUTF8.h"

#include <algorithm>
#include <cmath>
#include <cstring>

#include <CoreText/CTFont.h>
#include <cairo-quartz.h>

namespace Vantry::Graphics {

namespace {

constexpr double kDegreesToRadians = 0.017453292519943295;
constexpr int kLastOperator = CAIRO_OPERATOR_HSL_LUMINOSITY;

DrawRect RectOfCorners(double x1, double y1, double x2, double y2)
{
    return DrawRect{DrawXY{x1, y1}, DrawXY{x2 - x1, y2 - y1}};
}

// The cairo surface over a bitmap, compatible with the context's target; null when none.
cairo_surface_t* SurfaceForBitmap(IBitmap* pBitmap, cairo_t* pCairo)
{
    if (!pBitmap || !pCairo)
        return nullptr;
    return CreateCairoSurfaceForBitmap(*pBitmap, cairo_get_target(pCairo));
}

// A surface pattern over the bitmap whose matrix is translate(x, y); null when none.
cairo_pattern_t* NewBitmapPattern(IBitmap* pBitmap, cairo_t* pCairo, double x, double y)
{
    cairo_surface_t* pSurface = SurfaceForBitmap(pBitmap, pCairo);
    if (!pSurface)
        return nullptr;
    cairo_pattern_t* pPattern = cairo_pattern_create_for_surface(pSurface);
    // The pattern holds its own reference to the surface, so the local one can go.
    cairo_surface_destroy(pSurface);
    cairo_matrix_t matrix;
    cairo_matrix_init_translate(&matrix, x, y);
    // A pattern matrix leads from user space to bitmap space: the user's origin reads the bitmap
    // at (x, y).
    cairo_pattern_set_matrix(pPattern, &matrix);
    return pPattern;
}

// A surface pattern over the part (x, y, width, height) of the bitmap, cut to the bitmap and to
// whole pixels, whose matrix puts the part's point (x, y) on the origin; a transparent pattern
// when the part is empty, null when the bitmap yields no surface.
cairo_pattern_t* NewBitmapPartPattern(IBitmap* pBitmap, cairo_t* pCairo, double x, double y, double width,
                                      double height)
{
    cairo_surface_t* pSurface = SurfaceForBitmap(pBitmap, pCairo);
    if (!pSurface)
        return nullptr;
    const Core::C2DSize size = pBitmap->GetSize();
    // For a bitmap 100 wide, x = 10.5 and width = 20 give left 10 and right 31, so the part is 21
    // pixels wide.
    const double left = std::max(0.0, std::floor(x));
    const double top = std::max(0.0, std::floor(y));
    const double right = std::min(static_cast<double>(size.GetWidth()), std::ceil(x + width));
    const double bottom = std::min(static_cast<double>(size.GetHeight()), std::ceil(y + height));
    if (!(right > left && bottom > top))
    {
        cairo_surface_destroy(pSurface);
        return cairo_pattern_create_rgba(0, 0, 0, 0);
    }
    cairo_surface_t* pPart = cairo_surface_create_for_rectangle(pSurface, left, top, right - left, bottom - top);
    cairo_surface_destroy(pSurface);
    cairo_pattern_t* pPattern = cairo_pattern_create_for_surface(pPart);
    cairo_surface_destroy(pPart);
    cairo_matrix_t matrix;
    // Coordinates in the part start at left and top, so only the remaining fraction is shifted:
    // 10.5 - 10 = 0.5. For a negative x, left is 0 and the shift is x itself.
    cairo_matrix_init_translate(&matrix, x - left, y - top);
    cairo_pattern_set_matrix(pPattern, &matrix);
    return pPattern;
}

} // namespace

// CairoPath

CairoPath::CairoPath(cairo_t* pCairo)
    : m_pCairo(cairo_reference(pCairo))
{
}

CairoPath::~CairoPath()
{
    cairo_destroy(m_pCairo);
    delete[] m_pText;
}

void CairoPath::MoveTo(double x, double y)
{
    cairo_move_to(m_pCairo, x, y);
}

void CairoPath::LineTo(double x, double y)
{
    cairo_line_to(m_pCairo, x, y);
}

void CairoPath::CurveTo(double x1, double y1, double x2, double y2, double x3, double y3)
{
    cairo_curve_to(m_pCairo, x1, y1, x2, y2, x3, y3);
}

void CairoPath::Arc(double xc, double yc, double radius, double angle1, double angle2)
{
    // Angles come in degrees and grow from the positive x axis towards the positive y axis; 90
    // becomes about 1.5708. When angle2 is smaller than angle1, cairo adds full turns until it is
    // not.
    cairo_arc(m_pCairo, xc, yc, radius, angle1 * kDegreesToRadians, angle2 * kDegreesToRadians);
}

void CairoPath::ArcNegative(double xc, double yc, double radius, double angle1, double angle2)
{
    // Runs in the direction of decreasing angles, so 0 to 90 covers the other 270 degrees.
    cairo_arc_negative(m_pCairo, xc, yc, radius, angle1 * kDegreesToRadians, angle2 * kDegreesToRadians);
}

void CairoPath::Rectangle(double x, double y, double w, double h)
{
    cairo_rectangle(m_pCairo, x, y, w, h);
}

void CairoPath::RelMoveTo(double dx, double dy)
{
    cairo_rel_move_to(m_pCairo, dx, dy);
}

void CairoPath::RelLineTo(double dx, double dy)
{
    cairo_rel_line_to(m_pCairo, dx, dy);
}

void CairoPath::RelCurveTo(double dx1, double dy1, double dx2, double dy2, double dx3, double dy3)
{
    cairo_rel_curve_to(m_pCairo, dx1, dy1, dx2, dy2, dx3, dy3);
}

void CairoPath::Text(const char* pText)
{
    // A null result skips the text and leaves the path unchanged. m_pText is the path's own
    // buffer, freed in the destructor.
    if (AssignPrecomposedUTF8(m_pText, pText))
        cairo_text_path(m_pCairo, m_pText);
}

void CairoPath::NewSubPath()
{
    // Leaves no current point, so an arc that follows is not joined to the earlier shape by a
    // line.
    cairo_new_sub_path(m_pCairo);
}

void CairoPath::Close()
{
    cairo_close_path(m_pCairo);
}

void CairoPath::Clear()
{
    // Needed between separate shapes, because stroking, filling and clipping leave the path in
    // place.
    cairo_new_path(m_pCairo);
}

DrawRect CairoPath::GetExtents()
{
    double x1, y1, x2, y2;
    cairo_path_extents(m_pCairo, &x1, &y1, &x2, &y2);
    return RectOfCorners(x1, y1, x2, y2);
}

// CairoPattern

CairoPattern::CairoPattern(CairoDrawSurface* pSurface, cairo_pattern_t* pPattern)
    : m_pSurface(pSurface)
    , m_pPattern(cairo_pattern_reference(pPattern))
{
    if (m_pSurface)
        m_pSurface->Register(this);
}

CairoPattern::~CairoPattern()
{
    if (m_pSurface)
        m_pSurface->Unregister(this);
    cairo_pattern_destroy(m_pPattern);
}

void CairoPattern::SelectAsSource()
{
    if (m_pSurface && m_pSurface->m_pCairo)
        cairo_set_source(m_pSurface->m_pCairo, m_pPattern);
}

void CairoPattern::SelectAsMask()
{
    // AdoptMask takes over the reference it is given, so a new one is passed and the pattern keeps
    // its own.
    if (m_pSurface)
        m_pSurface->AdoptMask(cairo_pattern_reference(m_pPattern));
}

void CairoPattern::SetExtend(int extend)
{
    cairo_pattern_set_extend(m_pPattern, static_cast<cairo_extend_t>(extend));
}

void CairoPattern::SetFilter(int filter)
{
    cairo_pattern_set_filter(m_pPattern, static_cast<cairo_filter_t>(filter));
}

void CairoGradientPattern::AddColorStopRGB(double offset, double r, double g, double b)
{
    cairo_pattern_add_color_stop_rgb(GetCairoPattern(), offset, r, g, b);
}

void CairoGradientPattern::AddColorStopRGBA(double offset, double r, double g, double b, double a)
{
    cairo_pattern_add_color_stop_rgba(GetCairoPattern(), offset, r, g, b, a);
}

// Selectors

void CairoDrawSurface::CairoMaskPatternSelector::SetRGB(double r, double g, double b)
{
    m_pSurface->AdoptMask(cairo_pattern_create_rgb(r, g, b));
}

void CairoDrawSurface::CairoMaskPatternSelector::SetRGBA(double r, double g, double b, double a)
{
    m_pSurface->AdoptMask(cairo_pattern_create_rgba(r, g, b, a));
}

void CairoDrawSurface::CairoMaskPatternSelector::SetBitmap(IBitmap* pBitmap, double x, double y, int extend,
                                                           int filter)
{
    cairo_pattern_t* pPattern = NewBitmapPattern(pBitmap, m_pSurface->m_pCairo, x, y);
    // A bitmap without a surface leaves the previous mask in place.
    if (!pPattern)
        return;
    cairo_pattern_set_filter(pPattern, static_cast<cairo_filter_t>(filter));
    cairo_pattern_set_extend(pPattern, static_cast<cairo_extend_t>(extend));
    m_pSurface->AdoptMask(pPattern);
}

void CairoDrawSurface::CairoMaskPatternSelector::SetBitmapPart(IBitmap* pBitmap, double x, double y, double width,
                                                               double height, int extend, int filter)
{
    cairo_pattern_t* pPattern = NewBitmapPartPattern(pBitmap, m_pSurface->m_pCairo, x, y, width, height);
    if (!pPattern)
        return;
    cairo_pattern_set_filter(pPattern, static_cast<cairo_filter_t>(filter));
    cairo_pattern_set_extend(pPattern, static_cast<cairo_extend_t>(extend));
    m_pSurface->AdoptMask(pPattern);
}

CairoDrawSurface::CairoSourcePatternSelector::CairoSourcePatternSelector(cairo_t* pCairo)
    : m_pCairo(cairo_reference(pCairo))
{
}

CairoDrawSurface::CairoSourcePatternSelector::~CairoSourcePatternSelector()
{
    cairo_destroy(m_pCairo);
}

void CairoDrawSurface::CairoSourcePatternSelector::SetRGB(double r, double g, double b)
{
    cairo_set_source_rgb(m_pCairo, r, g, b);
}

void CairoDrawSurface::CairoSourcePatternSelector::SetRGBA(double r, double g, double b, double a)
{
    cairo_set_source_rgba(m_pCairo, r, g, b, a);
}

void CairoDrawSurface::CairoSourcePatternSelector::SetBitmap(IBitmap* pBitmap, double x, double y, int extend,
                                                             int filter)
{
    cairo_surface_t* pSurface = SurfaceForBitmap(pBitmap, m_pCairo);
    if (!pSurface)
        return;
    // cairo places the surface at (-x, -y), which gives the same mapping as the mask selector: the
    // bitmap's point (x, y) lies on the origin.
    cairo_set_source_surface(m_pCairo, pSurface, -x, -y);
    // The source is borrowed from the context and must not be destroyed. The call above creates it
    // anew, so filter and extend have to be set after that call.
    cairo_pattern_t* pSource = cairo_get_source(m_pCairo);
    cairo_pattern_set_filter(pSource, static_cast<cairo_filter_t>(filter));
    cairo_pattern_set_extend(pSource, static_cast<cairo_extend_t>(extend));
    cairo_surface_destroy(pSurface);
}

void CairoDrawSurface::CairoSourcePatternSelector::SetBitmapPart(IBitmap* pBitmap, double x, double y, double width,
                                                                 double height, int extend, int filter)
{
    cairo_pattern_t* pPattern = NewBitmapPartPattern(pBitmap, m_pCairo, x, y, width, height);
    if (!pPattern)
        return;
    cairo_pattern_set_filter(pPattern, static_cast<cairo_filter_t>(filter));
    cairo_pattern_set_extend(pPattern, static_cast<cairo_extend_t>(extend));
    cairo_set_source(m_pCairo, pPattern);
    cairo_pattern_destroy(pPattern);
}

// CairoDrawSurface

CairoDrawSurface::CairoDrawSurface(cairo_t* pCairo)
    : m_pCairo(cairo_reference(pCairo))
    , m_Path(pCairo)
    , m_MaskSelector(this)
    , m_SourceSelector(pCairo)
{
}

CairoDrawSurface::~CairoDrawSurface()
{
    // Patterns kept by their holders stay valid but select nothing from now on.
    while (m_pPatterns)
    {
        CairoPattern* pPattern = m_pPatterns;
        // Unregister moves m_pPatterns on to the next pattern, which lets the loop end; clearing
        // m_pSurface afterwards keeps the pattern's destructor from reaching into the destroyed
        // surface.
        Unregister(pPattern);
        pPattern->m_pSurface = nullptr;
    }
    ReleaseContext();
    if (m_pMask)
        cairo_pattern_destroy(m_pMask);
    delete m_pBitmap;
    delete[] m_pText;
}

// Gives up only the surface's own reference; m_Path and m_SourceSelector still hold theirs, so the
// cairo_t lives at least as long as they do. The null pointer makes a second call do nothing and
// turns the guarded methods off.
void CairoDrawSurface::ReleaseContext()
{
    if (m_pCairo)
        cairo_destroy(m_pCairo);
    m_pCairo = nullptr;
}

// Puts the pattern at the head of a doubly linked list whose links live in the patterns
// themselves, so no allocation is needed.
void CairoDrawSurface::Register(CairoPattern* pPattern)
{
    pPattern->m_pPrevious = nullptr;
    pPattern->m_pNext = m_pPatterns;
    if (m_pPatterns)
        m_pPatterns->m_pPrevious = pPattern;
    m_pPatterns = pPattern;
}

// The pattern must be in the list: one without a predecessor is taken for the head, and
// m_pPatterns is set to its successor.
void CairoDrawSurface::Unregister(CairoPattern* pPattern)
{
    if (pPattern->m_pPrevious)
        pPattern->m_pPrevious->m_pNext = pPattern->m_pNext;
    else
        m_pPatterns = pPattern->m_pNext;
    if (pPattern->m_pNext)
        pPattern->m_pNext->m_pPrevious = pPattern->m_pPrevious;
    pPattern->m_pPrevious = nullptr;
    pPattern->m_pNext = nullptr;
}

// Takes over the caller's reference without adding one. The mask is no part of cairo's state, so
// SaveState and RestoreState do not touch it.
void CairoDrawSurface::AdoptMask(cairo_pattern_t* pPattern)
{
    if (m_pMask)
        cairo_pattern_destroy(m_pMask);
    m_pMask = pPattern;
}

// Turns a new cairo pattern into an object and consumes the caller's reference, also on failure.
// The object takes its own reference first, so the count goes from 1 to 2 and back to 1. A null
// pattern or one in an error state gives null.
template <class Pattern>
Pattern* CairoDrawSurface::Wrap(cairo_pattern_t* pPattern)
{
    if (!pPattern)
        return nullptr;
    Pattern* pResult = nullptr;
    if (cairo_pattern_status(pPattern) == CAIRO_STATUS_SUCCESS)
        pResult = new Pattern(this, pPattern);
    cairo_pattern_destroy(pPattern);
    return pResult;
}

const char* CairoDrawSurface::Normalize(const char* pText)
{
    return AssignPrecomposedUTF8(m_pText, pText);
}

// Answers with pointers the caller does not own: the cairo context gets no extra reference, and
// the bitmap is made at the first request, kept in m_pBitmap and deleted by the destructor.
// Unknown ids and a released context give null.
void* CairoDrawSurface::QueryInterface(const char* pInterfaceId)
{
    if (!pInterfaceId || !m_pCairo)
        return nullptr;
    if (strcmp(pInterfaceId, kCairoContextInterfaceId) == 0)
        return m_pCairo;
    if (strcmp(pInterfaceId, kCGContextInterfaceId) == 0)
        return GetCGContextOfCairo(m_pCairo);
    if (strcmp(pInterfaceId, kBitmapInterfaceId) == 0)
    {
        if (!m_pBitmap)
            m_pBitmap = CreateBitmapForCairo(m_pCairo);
        return m_pBitmap;
    }
    return nullptr;
}

const void* CairoDrawSurface::QueryConstInterface(const char* pInterfaceId) const
{
    // The cast is needed because a first request for the bitmap stores it in the surface.
    return const_cast<CairoDrawSurface*>(this)->QueryInterface(pInterfaceId);
}

void CairoDrawSurface::Paint()
{
    if (m_pCairo)
        cairo_paint(m_pCairo);
}

void CairoDrawSurface::PaintWithAlpha(double alpha)
{
    if (m_pCairo)
        cairo_paint_with_alpha(m_pCairo, alpha);
}

void CairoDrawSurface::PaintWithMask()
{
    if (!m_pCairo)
        return;
    if (m_pMask)
        cairo_mask(m_pCairo, m_pMask);
    else
        cairo_paint(m_pCairo);
}

void CairoDrawSurface::StrokePath()
{
    // The preserve calls keep the path, so one path can be filled and then stroked.
    if (m_pCairo)
        cairo_stroke_preserve(m_pCairo);
}

void CairoDrawSurface::FillPath()
{
    if (m_pCairo)
        cairo_fill_preserve(m_pCairo);
}

void CairoDrawSurface::ClipWithPath()
{
    // Intersects with the clip already set, so a clip can only shrink here; RestoreState brings
    // the earlier one back.
    if (m_pCairo)
        cairo_clip_preserve(m_pCairo);
}

void CairoDrawSurface::WriteText(const char* pText)
{
    if (m_pCairo && Normalize(pText))
        cairo_show_text(m_pCairo, m_pText);
}

void CairoDrawSurface::SaveState()
{
    if (m_pCairo)
        cairo_save(m_pCairo);
}

void CairoDrawSurface::RestoreState()
{
    if (m_pCairo)
        cairo_restore(m_pCairo);
}

void CairoDrawSurface::PushGroup()
{
    if (m_pCairo)
        cairo_push_group(m_pCairo);
}

IDrawPattern* CairoDrawSurface::PopGroup()
{
    // cairo returns an error pattern when no group is open, and Wrap turns that into null.
    return m_pCairo ? Wrap<CairoPattern>(cairo_pop_group(m_pCairo)) : nullptr;
}

void CairoDrawSurface::ShowPage()
{
    if (m_pCairo)
        cairo_show_page(m_pCairo);
}

void CairoDrawSurface::Flush()
{
    cairo_surface_t* pTarget = m_pCairo ? cairo_get_target(m_pCairo) : nullptr;
    if (!pTarget)
        return;
    cairo_surface_flush(pTarget);
    if (CGContextRef context = GetCGContextOfSurface(pTarget))
    {
        // Drops the graphics state that drawing has left on the Quartz context and returns to the
        // last saved one. The save that follows puts a copy back on the stack, so its depth is
        // unchanged and the next Flush finds a state to restore.
        CGContextRestoreGState(context);
        CGContextSaveGState(context);
    }
}

void CairoDrawSurface::MarkDirty()
{
    // Needed after drawing on the target without cairo, so that cairo does not rely on what it
    // remembers of the content.
    if (cairo_surface_t* pTarget = m_pCairo ? cairo_get_target(m_pCairo) : nullptr)
        cairo_surface_mark_dirty(pTarget);
}

DrawXY CairoDrawSurface::GetPixelScale()
{
    cairo_surface_t* pTarget = m_pCairo ? cairo_get_target(m_pCairo) : nullptr;
    if (!pTarget)
        return DrawXY{0, 0};
    double dx = 1, dy = 1;
    // Sends one user unit in each direction through the current transformation, then applies the
    // target's device scale: a scale of 1.5 on a target with device scale 2 gives 3.
    cairo_user_to_device_distance(m_pCairo, &dx, &dy);
    double sx = 1, sy = 1;
    cairo_surface_get_device_scale(pTarget, &sx, &sy);
    return DrawXY{dx * sx, dy * sy};
}

void CairoDrawSurface::SetAntialias(int antialias)
{
    if (m_pCairo)
        cairo_set_antialias(m_pCairo, static_cast<cairo_antialias_t>(antialias));
}

void CairoDrawSurface::SetBlendMode(int mode)
{
    // cairo aborts on painting with an operator it does not know.
    if (m_pCairo && mode >= 0 && mode <= kLastOperator)
        cairo_set_operator(m_pCairo, static_cast<cairo_operator_t>(mode));
}

void CairoDrawSurface::SetFillRule(int rule)
{
    if (m_pCairo)
        cairo_set_fill_rule(m_pCairo, static_cast<cairo_fill_rule_t>(rule));
}

void CairoDrawSurface::SetTolerance(double tolerance)
{
    if (m_pCairo)
        cairo_set_tolerance(m_pCairo, tolerance);
}

void CairoDrawSurface::SetLineWidth(double width)
{
    if (m_pCairo)
        cairo_set_line_width(m_pCairo, width);
}

void CairoDrawSurface::SetLineCap(int cap)
{
    if (m_pCairo)
        cairo_set_line_cap(m_pCairo, static_cast<cairo_line_cap_t>(cap));
}

void CairoDrawSurface::SetLineJoin(int join)
{
    if (m_pCairo)
        cairo_set_line_join(m_pCairo, static_cast<cairo_line_join_t>(join));
}

void CairoDrawSurface::SetDash(const double* pDashes, int count, double offset)
{
    // A null array or a count of 0 or less turns dashing off and gives solid lines.
    if (m_pCairo)
        cairo_set_dash(m_pCairo, pDashes, pDashes ? std::max(count, 0) : 0, offset);
}

void CairoDrawSurface::Translate(double x, double y)
{
    if (m_pCairo)
        cairo_translate(m_pCairo, x, y);
}

void CairoDrawSurface::Scale(double sx, double sy)
{
    if (m_pCairo)
        cairo_scale(m_pCairo, sx, sy);
}

void CairoDrawSurface::Rotate(double degrees)
{
    if (!m_pCairo)
        return;
    // Brings the angle into the range from 0 to below 360: 450 becomes 90 and -90 becomes 270.
    double angle = std::fmod(degrees, 360.0);
    if (angle < 0)
        angle += 360.0;
    if (angle == 0)
        return;
    cairo_matrix_t matrix;
    // Quarter turns get exact matrices. The cosine of a rounded pi / 2 is not exactly 0, and the
    // small remainder would tilt edges that should stay on the axes.
    if (angle == 90)
        cairo_matrix_init(&matrix, 0, 1, -1, 0, 0, 0);
    else if (angle == 180)
        cairo_matrix_init(&matrix, -1, 0, 0, -1, 0, 0);
    else if (angle == 270)
        cairo_matrix_init(&matrix, 0, -1, 1, 0, 0, 0);
    else
        cairo_matrix_init_rotate(&matrix, angle * M_PI / 180.0);
    // The rotation takes effect before the transformation already set, so it turns around the
    // current user origin.
    cairo_transform(m_pCairo, &matrix);
}

DrawRect CairoDrawSurface::GetClipExtents()
{
    if (!m_pCairo)
        return DrawRect{};
    double x1, y1, x2, y2;
    cairo_clip_extents(m_pCairo, &x1, &y1, &x2, &y2);
    return RectOfCorners(x1, y1, x2, y2);
}

void CairoDrawSurface::ResetClipHint()
{
}

bool CairoDrawSurface::IsInClip(double x, double y)
{
    return m_pCairo && cairo_in_clip(m_pCairo, x, y) != 0;
}

DrawRect CairoDrawSurface::GetTextExtents(const char* pText, int mode)
{
    if (!m_pCairo)
        return DrawRect{};
    cairo_text_extents_t extents{};
    cairo_text_extents(m_pCairo, Normalize(pText), &extents);
    // A glyph reaching left of the start widens the box: a bearing of -2 with an advance of 30
    // gives origin -2 and width 32. A positive bearing is already part of the advance, so the
    // origin stays 0.
    DrawRect result{DrawXY{std::min(extents.x_bearing, 0.0), extents.y_bearing},
                    DrawXY{std::max(-extents.x_bearing, 0.0) + extents.x_advance, extents.height}};
    if (mode == kTextAsTypographicLine)
    {
        cairo_font_extents_t font{};
        cairo_scaled_font_extents(cairo_get_scaled_font(m_pCairo), &font);
        // The height comes from the font instead of the ink, so texts in one font get the same
        // height: ascent 12 and descent 4 give origin -12 and height 16.
        result.origin.y = -font.ascent;
        result.size.y = font.ascent + font.descent;
    }
    return result;
}

DrawXY CairoDrawSurface::GetTextSize(const char* pText, int mode)
{
    return GetTextExtents(pText, mode).size;
}

void CairoDrawSurface::SelectFontFace(const char* pFamily, int slant, int weight)
{
    if (m_pCairo)
        cairo_select_font_face(m_pCairo, Normalize(pFamily ? pFamily : ""), static_cast<cairo_font_slant_t>(slant),
                               static_cast<cairo_font_weight_t>(weight));
}

void CairoDrawSurface::SetFontSize(double size)
{
    if (m_pCairo)
        cairo_set_font_size(m_pCairo, size);
}

void CairoDrawSurface::ApplyFont(const IFontDescription& description, CTFontRef nativeFont)
{
    if (!m_pCairo)
        return;
    cairo_font_options_t* pOptions = cairo_font_options_create();
    // Starting from the context's options leaves the antialiasing as it is for a quality the
    // switch does not name.
    cairo_get_font_options(m_pCairo, pOptions);
    switch (description.GetQuality())
    {
    case kFontQualityDefault:
    case kFontQualityClearType:
        cairo_font_options_set_antialias(pOptions, CAIRO_ANTIALIAS_SUBPIXEL);
        break;
    case kFontQualityAntiAlias:
        cairo_font_options_set_antialias(pOptions, CAIRO_ANTIALIAS_GRAY);
        break;
    case kFontQualityNoAntiAlias:
        cairo_font_options_set_antialias(pOptions, CAIRO_ANTIALIAS_NONE);
        break;
    default:
        break;
    }
    cairo_set_font_options(m_pCairo, pOptions);
    cairo_font_options_destroy(pOptions);
    if (!nativeFont)
    {
        // cairo's selection by name knows only normal and bold, so a weight above regular counts
        // as bold.
        SelectFontFace(description.GetFace(), description.IsItalic() ? kFontSlantItalic : kFontSlantNormal,
                       description.GetWeight() > kFontWeightRegular ? kFontWeightBold : kFontWeightNormal);
        return;
    }
    CGFontRef graphicsFont = CTFontCopyGraphicsFont(nativeFont, nullptr);
    if (!graphicsFont)
        return;
    cairo_font_face_t* pFace = cairo_quartz_font_face_create_for_cgfont(graphicsFont);
    // The font face holds its own reference to the graphics font, as the context does below to the
    // face.
    CGFontRelease(graphicsFont);
    if (!pFace)
        return;
    cairo_set_font_face(m_pCairo, pFace);
    cairo_font_face_destroy(pFace);
    SetFontSize(CTFontGetSize(nativeFont));
}

void CairoDrawSurface::SetNativeFont(CTFontRef nativeFont)
{
    if (!m_pCairo)
        return;
    if (!nativeFont)
    {
        // A null face brings back cairo's default font.
        cairo_set_font_face(m_pCairo, nullptr);
        return;
    }
    CFontDescription description;
    ReadFontDescription(nativeFont, description);
    ApplyFont(description, nativeFont);
}

void CairoDrawSurface::SetFont(const IFont* pFont)
{
    if (!m_pCairo)
        return;
    if (!pFont)
    {
        cairo_set_font_face(m_pCairo, nullptr);
        return;
    }
    ApplyFont(pFont->GetDescription(), pFont->GetNativeFont());
}

IDrawPattern* CairoDrawSurface::NewRGB(double r, double g, double b)
{
    return Wrap<CairoPattern>(cairo_pattern_create_rgb(r, g, b));
}

IDrawPattern* CairoDrawSurface::NewRGBA(double r, double g, double b, double a)
{
    return Wrap<CairoPattern>(cairo_pattern_create_rgba(r, g, b, a));
}

IDrawPattern* CairoDrawSurface::NewBitmap(IBitmap* pBitmap, double x, double y)
{
    // The signs are turned here: the bitmap's origin appears at (x, y) in user space, whereas the
    // selectors put the bitmap's point (x, y) on the user's origin.
    return Wrap<CairoPattern>(NewBitmapPattern(pBitmap, m_pCairo, -x, -y));
}

IGradientDrawPattern* CairoDrawSurface::NewLinearGradient(double x0, double y0, double x1, double y1)
{
    // The gradient starts without colour stops and is transparent until some are added through the
    // returned object.
    return Wrap<CairoGradientPattern>(cairo_pattern_create_linear(x0, y0, x1, y1));
}

IGradientDrawPattern* CairoDrawSurface::NewRadialGradient(double cx0, double cy0, double radius0, double cx1,
                                                          double cy1, double radius1)
{
    return Wrap<CairoGradientPattern>(cairo_pattern_create_radial(cx0, cy0, radius0, cx1, cy1, radius1));
}

} // namespace Vantry::Graphics
