#include "Vantry/Graphics/CCurveSpanRenderer.h"

#include <cairo-quartz.h>

#include <algorithm>
#include <climits>
#include <cmath>
#include <cstdint>
#include <numbers>

namespace Vantry::Graphics {

namespace {

// Device coordinates are kept inside this range so that every product stays finite.
constexpr double kFar = 1e9;
// Places per pixel column where the outline of an antialiased stroke is sampled.
constexpr int kSteps = 4;

bool IsZero(double value, double scale)
{
    return std::fabs(value) <= 1e-12 * scale;
}

bool IsWhole(double value)
{
    return std::fabs(value - std::nearbyint(value)) < 1e-6;
}

double Clamp(double value, double low, double high)
{
    return value < low ? low : (value > high ? high : value);
}

// Each of the four bytes times a / 255, rounded.
uint32_t Scale4(uint32_t x, unsigned a)
{
    uint32_t rb = (x & 0x00FF00FFu) * a + 0x00800080u;
    rb = ((rb + ((rb >> 8) & 0x00FF00FFu)) >> 8) & 0x00FF00FFu;
    uint32_t ag = ((x >> 8) & 0x00FF00FFu) * a + 0x00800080u;
    ag = (ag + ((ag >> 8) & 0x00FF00FFu)) & 0xFF00FF00u;
    return rb | ag;
}

// The corners of cairo's pen for a round join of the radius (device pixels): enough for the
// polygon to stay within the tolerance of the circle, an even number, at least 4 (at most
// 1024, which only lines thousands of pixels wide would pass).
int JoinCorners(double tolerance, double radius)
{
    if (!(tolerance < radius))
        return tolerance >= 4 * radius ? 1 : 4;
    const double corners = std::ceil(2 * std::numbers::pi / std::acos(1 - tolerance / radius));
    const int even = static_cast<int>(std::min(corners, 1024.0));
    return std::max(4, even + even % 2);
}

} // namespace

CCurveSpanRenderer::~CCurveSpanRenderer()
{
    if (m_bActive)
        End();
}

bool CCurveSpanRenderer::Begin(IDrawSurface& surface, EKind kind, const RGBColor& color, double opacity,
                               double lineWidth, bool antialias)
{
    if (m_bActive)
        End();
    if (!std::isfinite(opacity) || !std::isfinite(lineWidth) || (kind != kFill && lineWidth <= 0))
        return false;
    auto* pCairo = static_cast<cairo_t*>(surface.QueryInterface(kCairoContextInterfaceId));
    if (!pCairo || cairo_status(pCairo) != CAIRO_STATUS_SUCCESS || cairo_get_operator(pCairo) != CAIRO_OPERATOR_OVER)
        return false;
    cairo_surface_t* pTarget = cairo_get_group_target(pCairo);
    if (!pTarget || cairo_surface_status(pTarget) != CAIRO_STATUS_SUCCESS)
        return false;
    const cairo_surface_type_t type = cairo_platform_surface_get_type(pTarget);
    if (type != CAIRO_SURFACE_TYPE_IMAGE &&
        !(type == CAIRO_SURFACE_TYPE_QUARTZ && cairo_platform_quartz_surface_get_image(pTarget)))
        return false;

    // User space to the target's pixels.
    cairo_matrix_t m;
    cairo_get_matrix(pCairo, &m);
    double sx = 1, sy = 1, ox = 0, oy = 0;
    cairo_surface_get_device_scale(pTarget, &sx, &sy);
    cairo_surface_get_device_offset(pTarget, &ox, &oy);
    const double xx = m.xx * sx, xy = m.xy * sx, x0 = m.x0 * sx + ox;
    const double yx = m.yx * sy, yy = m.yy * sy, y0 = m.y0 * sy + oy;
    const double size = std::fabs(xx) + std::fabs(xy) + std::fabs(yx) + std::fabs(yy);
    if (!(size > 0) || !std::isfinite(size + x0 + y0))
        return false;
    if (IsZero(xy, size) && IsZero(yx, size) && xx > 0)
    {
        m_bTransposed = false;
        m_Su = xx, m_Ou = x0, m_Sv = yy, m_Ov = y0;
    }
    else if (IsZero(xx, size) && IsZero(yy, size) && yx > 0)
    {
        m_bTransposed = true;
        m_Su = yx, m_Ou = y0, m_Sv = xy, m_Ov = x0;
    }
    else
        return false;
    if (std::fabs(std::fabs(m_Sv) - m_Su) > 1e-9 * m_Su)
        return false;

    // The clip, in the target's pixels.
    cairo_save(pCairo);
    cairo_identity_matrix(pCairo);
    cairo_rectangle_list_t* pList = cairo_copy_clip_rectangle_list(pCairo);
    cairo_restore(pCairo);
    if (pList->status != CAIRO_STATUS_SUCCESS)
    {
        cairo_rectangle_list_destroy(pList);
        return false;
    }
    std::vector<SClipRect> clip;
    bool aligned = true;
    for (int i = 0; i < pList->num_rectangles; ++i)
    {
        const cairo_rectangle_t& r = pList->rectangles[i];
        const double bx0 = r.x * sx + ox, by0 = r.y * sy + oy;
        const double bx1 = (r.x + r.width) * sx + ox, by1 = (r.y + r.height) * sy + oy;
        if (!IsWhole(bx0) || !IsWhole(by0) || !IsWhole(bx1) || !IsWhole(by1))
        {
            aligned = false;
            break;
        }
        const auto ix0 = static_cast<int>(Clamp(std::nearbyint(bx0), -kFar, kFar));
        const auto iy0 = static_cast<int>(Clamp(std::nearbyint(by0), -kFar, kFar));
        const auto ix1 = static_cast<int>(Clamp(std::nearbyint(bx1), -kFar, kFar));
        const auto iy1 = static_cast<int>(Clamp(std::nearbyint(by1), -kFar, kFar));
        clip.push_back(m_bTransposed ? SClipRect{iy0, iy1, ix0, ix1} : SClipRect{ix0, ix1, iy0, iy1});
    }
    cairo_rectangle_list_destroy(pList);
    if (!aligned)
        return false;

    cairo_surface_flush(pTarget);
    cairo_surface_t* pImage = cairo_surface_map_to_image(pTarget, nullptr);
    const cairo_format_t format = cairo_image_surface_get_format(pImage);
    if (cairo_surface_status(pImage) != CAIRO_STATUS_SUCCESS ||
        (format != CAIRO_FORMAT_ARGB32 && format != CAIRO_FORMAT_RGB24) || !cairo_image_surface_get_data(pImage))
    {
        cairo_surface_unmap_image(pTarget, pImage);
        return false;
    }
    const int width = cairo_image_surface_get_width(pImage);
    const int height = cairo_image_surface_get_height(pImage);
    const int uSize = m_bTransposed ? height : width;
    const int vSize = m_bTransposed ? width : height;
    m_Clip.clear();
    m_U0 = m_V0 = INT_MAX;
    m_U1 = m_V1 = INT_MIN;
    for (SClipRect r : clip)
    {
        r.u0 = std::max(r.u0, 0), r.u1 = std::min(r.u1, uSize);
        r.v0 = std::max(r.v0, 0), r.v1 = std::min(r.v1, vSize);
        if (r.u0 >= r.u1 || r.v0 >= r.v1)
            continue;
        m_Clip.push_back(r);
        m_U0 = std::min(m_U0, r.u0), m_U1 = std::max(m_U1, r.u1);
        m_V0 = std::min(m_V0, r.v0), m_V1 = std::max(m_V1, r.v1);
    }
    if (m_Clip.empty())
        m_U0 = m_U1 = m_V0 = m_V1 = 0;

    m_pCairo = pCairo;
    m_pTarget = pTarget;
    m_pImage = pImage;
    m_pData = cairo_image_surface_get_data(pImage);
    m_Stride = cairo_image_surface_get_stride(pImage);
    m_bArgb = format == CAIRO_FORMAT_ARGB32;
    m_Kind = kind;
    m_bHard = !antialias;
    m_Width = kind == kFill ? 0 : lineWidth * m_Su;
    m_JoinCorners = JoinCorners(cairo_get_tolerance(pCairo), 0.5 * m_Width);
    m_R = color.red, m_G = color.green, m_B = color.blue;
    m_Opacity = Clamp(opacity, 0, 1);
    m_Base = m_Ov + m_Sv * Clamp(m_UserBase, -kFar, kFar);
    m_Base = Clamp(m_Base, -kFar, kFar);
    m_bCloseMarked = false;
    m_bHaveExtension = false;
    m_bHaveColumn = false;
    m_bHaveVertex = false;
    m_bHaveBars = false;
    m_bHaveDirection = false;

    m_Rows = std::max(0, m_V1 - m_V0);
    if (m_Acc.size() < static_cast<size_t>(m_Rows) + 2)
        m_Acc.resize(static_cast<size_t>(m_Rows) + 2, 0.0f);
    m_AccColumn = INT_MIN;
    m_AccLow = INT_MAX;
    m_AccHigh = INT_MIN;
    if (kind == kLines || (kind == kFill && m_bHard))
    {
        // The outline is sampled at the column centres, or at kSteps places per column.
        m_Steps = m_bHard ? 1 : kSteps;
        m_QU0 = m_bHard ? m_U0 + 0.5 : m_U0;
        const size_t places = static_cast<size_t>(m_U1 - m_U0) * static_cast<size_t>(m_Steps) + 1;
        if (m_Upper.size() < places)
        {
            m_Upper.resize(places);
            m_Lower.resize(places);
        }
        std::fill(m_Upper.begin(), m_Upper.begin() + static_cast<ptrdiff_t>(places), -HUGE_VAL);
        std::fill(m_Lower.begin(), m_Lower.begin() + static_cast<ptrdiff_t>(places), HUGE_VAL);
    }
    m_bActive = true;
    return true;
}

CCurveSpanRenderer::SPoint CCurveSpanRenderer::ToDevice(double x, double y) const
{
    SPoint p;
    p.u = Clamp(m_Ou + m_Su * Clamp(x, -kFar, kFar), -kFar, kFar);
    p.v = Clamp(m_Ov + m_Sv * Clamp(y, -kFar, kFar), -kFar, kFar);
    return p;
}

void CCurveSpanRenderer::AddPoint(double x, double y)
{
    if (!m_bActive)
        return;
    const SPoint p = ToDevice(x, y);
    if (m_Kind == kFill && m_bCloseMarked)
    {
        // Past the last sample: out to the point, then straight back to the base under the last
        // sample.
        if (m_bHaveVertex && !m_bHaveExtension && p.u > m_Vertex.u)
        {
            FillPiece(m_Vertex, p, m_Base, p.v);
            m_bHaveExtension = true;
        }
        return;
    }
    // A fill's area is the mean height across the column: every point counts.
    if (m_Kind == kFill)
        FillVertex(p);
    else
        AddReduced(p);
}

void CCurveSpanRenderer::AddReduced(const SPoint& p)
{
    const auto column = static_cast<int>(std::floor(p.u));
    if (m_bHaveColumn && column == m_Column)
    {
        if (p.v < m_Min.v)
            m_Min = p, m_MinIndex = m_nInColumn;
        if (p.v > m_Max.v)
            m_Max = p, m_MaxIndex = m_nInColumn;
        m_Last = p;
        ++m_nInColumn;
        return;
    }
    FlushColumn();
    m_bHaveColumn = true;
    m_Column = column;
    m_First = m_Min = m_Max = m_Last = p;
    m_MinIndex = m_MaxIndex = 0;
    m_nInColumn = 1;
}

void CCurveSpanRenderer::FlushColumn()
{
    if (!m_bHaveColumn)
        return;
    m_bHaveColumn = false;
    LineVertex(m_First);
    const int last = m_nInColumn - 1;
    const bool minFirst = m_MinIndex <= m_MaxIndex;
    const int i1 = minFirst ? m_MinIndex : m_MaxIndex;
    const int i2 = minFirst ? m_MaxIndex : m_MinIndex;
    const SPoint& p1 = minFirst ? m_Min : m_Max;
    const SPoint& p2 = minFirst ? m_Max : m_Min;
    if (i1 != 0 && i1 != last)
        LineVertex(p1);
    if (i2 != 0 && i2 != last && i2 != i1)
        LineVertex(p2);
    if (last > 0)
        LineVertex(m_Last);
}

// The outline of the segment from the last vertex to p: its two sides, its ends (which bound a
// steep segment's cross-section) and the outer side of the round join at the last vertex.
void CCurveSpanRenderer::LineVertex(const SPoint& p)
{
    if (!m_bHaveVertex)
    {
        m_Vertex = p;
        m_bHaveVertex = true;
        return;
    }
    const SPoint a = m_Vertex;
    const double du = p.u - a.u;
    const double dv = p.v - a.v;
    const double length = std::sqrt(du * du + dv * dv);
    if (du < 0 || !(length > 0))
        return;
    m_Vertex = p;
    const double hw = 0.5 * m_Width;
    const double tu = du / length, tv = dv / length;
    const double nu = -tv * hw, nv = tu * hw; // the left normal, towards larger v
    const SPoint aLeft{a.u + nu, a.v + nv}, aRight{a.u - nu, a.v - nv};
    const SPoint pLeft{p.u + nu, p.v + nv}, pRight{p.u - nu, p.v - nv};
    if (!m_bHaveDirection)
        m_StrokeStart = aLeft.u < aRight.u ? aLeft : aRight;
    else
    {
        // A round join: on the outer side of the turn, from the end of one side to the other's
        // (a half turn ahead where the line turns back).
        const double cross = m_DirU * tv - m_DirV * tu;
        const double from = std::atan2(m_NormalV, m_NormalU);
        if (cross != 0)
        {
            const double side = cross > 0 ? -1.0 : 1.0;
            const double start = side > 0 ? from : from + std::numbers::pi;
            double sweep = std::atan2(nv * side, nu * side) - start;
            sweep -= 2 * std::numbers::pi * std::nearbyint(sweep / (2 * std::numbers::pi));
            OutlineJoin(a, start, sweep, side > 0 ? kUpper : kLower);
        }
        else if (m_DirU * tu + m_DirV * tv < 0)
        {
            const double ahead = std::atan2(m_DirV, m_DirU);
            double sweep = ahead - from;
            sweep -= 2 * std::numbers::pi * std::nearbyint(sweep / (2 * std::numbers::pi));
            OutlineJoin(a, from, sweep > 0 ? std::numbers::pi : -std::numbers::pi, m_DirV > 0 ? kUpper : kLower);
        }
    }
    // The sides, and the ends (the one at the larger v bounds from above): the line's first one,
    // its last one at the end, and those of segments narrower than their ends, which bound the
    // stroke between the sides; elsewhere the joins and the neighbours' sides cover them.
    OutlineEdge(aLeft, pLeft, kUpper);
    OutlineEdge(aRight, pRight, kLower);
    const bool narrow = du < 2 * std::fabs(nu);
    if (dv != 0 && (!m_bHaveDirection || narrow))
        OutlineEdge(aLeft, aRight, dv > 0 ? kLower : kUpper);
    if (dv != 0 && narrow)
        OutlineEdge(pLeft, pRight, dv > 0 ? kUpper : kLower);
    m_StrokeEnd = pLeft.u > pRight.u ? pLeft : pRight;
    m_bHaveDirection = true;
    m_DirU = tu, m_DirV = tv;
    m_NormalU = nu, m_NormalV = nv;
}

// An edge of the outline raises the upper bound or lowers the lower bound at the sampling places
// it spans.
void CCurveSpanRenderer::OutlineEdge(SPoint a, SPoint b, int sides)
{
    if (a.u > b.u)
        std::swap(a, b);
    const double du = b.u - a.u;
    if (!(du > 1e-9))
        return;
    const double steps = m_Steps;
    const double last = static_cast<double>((m_U1 - m_U0) * m_Steps);
    const double k0 = std::max(std::ceil((a.u - m_QU0) * steps - 1e-7), 0.0);
    const double k1 = std::min(std::floor((b.u - m_QU0) * steps + 1e-7), last);
    if (k0 > k1)
        return;
    const double slope = (b.v - a.v) / du;
    const double step = slope / steps;
    double v = a.v + (m_QU0 + k0 / steps - a.u) * slope;
    const auto from = static_cast<size_t>(k0), to = static_cast<size_t>(k1);
    if (sides & kUpper)
    {
        double* upper = m_Upper.data();
        double w = v;
        for (size_t k = from; k <= to; ++k, w += step)
            upper[k] = std::max(upper[k], w);
    }
    if (sides & kLower)
    {
        double* lower = m_Lower.data();
        double w = v;
        for (size_t k = from; k <= to; ++k, w += step)
            lower[k] = std::min(lower[k], w);
    }
}

// A round join about the vertex as cairo's stroker draws it: from the angle start through the
// sweep (at most a half turn), by chords through the corners of cairo's pen (a polygon of
// m_JoinCorners corners on the circle of half the width, the first one at angle 0) that lie
// inside the sweep. The chords bound the stroke from one side only.
void CCurveSpanRenderer::OutlineJoin(const SPoint& vertex, double start, double sweep, int side)
{
    const double hw = 0.5 * m_Width;
    const double low = std::min(start, start + sweep), high = std::max(start, start + sweep);
    const double perCorner = m_JoinCorners / (2 * std::numbers::pi);
    SPoint previous{vertex.u + hw * std::cos(low), vertex.v + hw * std::sin(low)};
    for (double k = std::floor(low * perCorner) + 1; k < high * perCorner; ++k)
    {
        const double angle = k / perCorner;
        const SPoint corner{vertex.u + hw * std::cos(angle), vertex.v + hw * std::sin(angle)};
        OutlineEdge(previous, corner, side);
        previous = corner;
    }
    OutlineEdge(previous, SPoint{vertex.u + hw * std::cos(high), vertex.v + hw * std::sin(high)}, side);
}

// Each column of the stroke: the area between its sampled bounds, or without antialiasing the
// rows whose centres lie between the bounds at the column's centre.
void CCurveSpanRenderer::LineColumns()
{
    if (!m_bHaveDirection)
        return;
    const double* upper = m_Upper.data();
    const double* lower = m_Lower.data();
    const int firstColumn = std::max(m_U0, static_cast<int>(Clamp(std::floor(m_StrokeStart.u), -kFar, kFar)));
    const int endColumn = std::min(m_U1, static_cast<int>(Clamp(std::floor(m_StrokeEnd.u), -kFar, kFar)) + 1);
    if (m_bHard)
    {
        HardColumns(firstColumn, endColumn);
        return;
    }
    const double width = 1.0 / m_Steps;
    const auto steps = static_cast<size_t>(m_Steps);
    for (int c = firstColumn; c < endColumn; ++c)
    {
        const auto k0 = static_cast<size_t>(c - m_U0) * steps;
        // Each bound inside one row: the area under it there is given by its mean height.
        double lowMin = lower[k0], lowMax = lowMin, highMin = upper[k0], highMax = highMin;
        double lowSum = 0.5 * (lower[k0] + lower[k0 + steps]), highSum = 0.5 * (upper[k0] + upper[k0 + steps]);
        for (size_t k = k0 + 1; k <= k0 + steps; ++k)
        {
            lowMin = std::min(lowMin, lower[k]), lowMax = std::max(lowMax, lower[k]);
            highMin = std::min(highMin, upper[k]), highMax = std::max(highMax, upper[k]);
            if (k < k0 + steps)
                lowSum += lower[k], highSum += upper[k];
        }
        if (lowMax <= highMin && lowMin > m_V0 && highMax < m_V1 && std::floor(lowMin) == std::floor(lowMax) &&
            std::floor(highMin) == std::floor(highMax))
        {
            SelectColumn(c);
            AddRowPair(lowMin, lowSum * width, 1.0f);
            AddRowPair(highMin, highSum * width, -1.0f);
            continue;
        }
        for (size_t k = k0; k < k0 + steps; ++k)
        {
            double ua = m_QU0 + static_cast<double>(k) * width, ub = ua + width;
            double lowA = lower[k], highA = upper[k], lowB = lower[k + 1], highB = upper[k + 1];
            const bool validA = lowA <= highA, validB = lowB <= highB;
            if (!validA && !validB)
                continue;
            // The stroke's first or last corner inside the step: from or to that point.
            if (!validA)
            {
                if (!(m_StrokeStart.u > ua && m_StrokeStart.u < ub))
                    continue;
                ua = m_StrokeStart.u;
                lowA = highA = m_StrokeStart.v;
            }
            else if (!validB)
            {
                if (!(m_StrokeEnd.u > ua && m_StrokeEnd.u < ub))
                    continue;
                ub = m_StrokeEnd.u;
                lowB = highB = m_StrokeEnd.v;
            }
            SelectColumn(c);
            AccumulateEdge(ub - ua, lowA, lowB, 1.0);
            AccumulateEdge(ub - ua, highA, highB, -1.0);
        }
    }
}

void CCurveSpanRenderer::FillVertex(const SPoint& p)
{
    if (m_bHaveVertex && p.u > m_Vertex.u)
        FillPiece(m_Vertex, p, m_Base, m_Base);
    if (!m_bHaveVertex || p.u >= m_Vertex.u)
    {
        m_Vertex = p;
        m_bHaveVertex = true;
    }
}

void CCurveSpanRenderer::MarkClose()
{
    if (!m_bActive || m_Kind != kFill || m_bCloseMarked)
        return;
    m_bCloseMarked = true;
}

// The area between the line from p to q and the one from base0 under p to base1 under q, column
// by column.
void CCurveSpanRenderer::FillPiece(const SPoint& p, const SPoint& q, double base0, double base1)
{
    const double du = q.u - p.u;
    if (!(du > 0))
        return;
    const double from = std::max(p.u, double(m_U0)), to = std::min(q.u, double(m_U1));
    const double top = (q.v - p.v) / du, bottom = (base1 - base0) / du;
    for (double a = from; a < to;)
    {
        const double column = std::floor(a);
        const double b = std::min(to, column + 1);
        if (m_bHard)
        {
            // The bounds at the column's centre, drawn at the end.
            const double centre = column + 0.5;
            if (a <= centre && centre < b)
            {
                const double line = p.v + (centre - p.u) * top, base = base0 + (centre - p.u) * bottom;
                const auto k = static_cast<size_t>(column - m_U0);
                m_Lower[k] = std::min(line, base);
                m_Upper[k] = std::max(line, base);
            }
        }
        else
        {
            SelectColumn(static_cast<int>(column));
            AccumulateEdge(b - a, p.v + (a - p.u) * top, p.v + (b - p.u) * top, 1.0);
            AccumulateEdge(b - a, base0 + (a - p.u) * bottom, base0 + (b - p.u) * bottom, -1.0);
        }
        a = b;
    }
}

void CCurveSpanRenderer::AddBar(double x, double base, double value)
{
    if (!m_bActive)
        return;
    const SPoint p = ToDevice(x, value);
    const double b = Clamp(m_Ov + m_Sv * Clamp(base, -kFar, kFar), -kFar, kFar);
    const double half = 0.5 * m_Width;
    const double u0 = p.u - half, u1 = p.u + half;
    const double low = std::min(b, p.v), high = std::max(b, p.v);
    const auto column = static_cast<int>(std::floor(p.u));
    if (m_bHaveBars && column == m_BarColumn)
    {
        m_BarU0 = std::min(m_BarU0, u0), m_BarU1 = std::max(m_BarU1, u1);
        m_BarLow = std::min(m_BarLow, low), m_BarHigh = std::max(m_BarHigh, high);
        return;
    }
    if (m_bHaveBars)
        BarSpan(m_BarU0, m_BarU1, m_BarLow, m_BarHigh);
    m_bHaveBars = true;
    m_BarColumn = column;
    m_BarU0 = u0, m_BarU1 = u1, m_BarLow = low, m_BarHigh = high;
}

// Bars are strokes of their own: each is composed over what lies beneath, column by column.
void CCurveSpanRenderer::BarSpan(double u0, double u1, double vLow, double vHigh)
{
    vLow = std::max(vLow, m_V0 - 1.0), vHigh = std::min(vHigh, m_V1 + 1.0);
    u0 = std::max(u0, m_U0 - 1.0), u1 = std::min(u1, m_U1 + 1.0);
    if (vLow >= vHigh || u0 >= u1)
        return;
    const auto c0 = static_cast<int>(std::floor(u0)), c1 = static_cast<int>(std::ceil(u1));
    const auto r0 = std::max(m_V0, static_cast<int>(std::floor(vLow)));
    const auto r1 = std::min(m_V1, static_cast<int>(std::ceil(vHigh)));
    if (r0 >= r1)
        return;
    float* column = m_Acc.data();
    for (int c = std::max(c0, m_U0); c < std::min(c1, m_U1); ++c)
    {
        double across;
        if (m_bHard)
            across = (c + 0.5 >= u0 && c + 0.5 < u1) ? 1 : 0;
        else
            across = std::min(u1, double(c + 1)) - std::max(u0, double(c));
        if (across <= 0)
            continue;
        for (int r = r0; r < r1; ++r)
        {
            double along;
            if (m_bHard)
                along = (r + 0.5 >= vLow && r + 0.5 < vHigh) ? 1 : 0;
            else
                along = std::min(vHigh, double(r + 1)) - std::max(vLow, double(r));
            column[r - m_V0] = static_cast<float>(std::max(0.0, across * along));
        }
        Blend(c, r0 - m_V0, r1 - m_V0);
    }
}

void CCurveSpanRenderer::SelectColumn(int column)
{
    if (column == m_AccColumn)
        return;
    ComposeColumn();
    m_AccColumn = column;
}

// The signed area an edge leaves below it (towards larger v) in each row of the column in work,
// as differences down the column: the running sum is the coverage. The edge spans du of the
// column's width, from va to vb.
void CCurveSpanRenderer::AccumulateEdge(double du, double va, double vb, double weight)
{
    const double d = du * weight;
    if (!(du > 0))
        return;
    const double lowV = m_V0, highV = m_V1;
    const double v0 = Clamp(std::min(va, vb), lowV, highV);
    const double v1 = Clamp(std::max(va, vb), lowV, highV);
    float* column = m_Acc.data();
    const double v0Floor = std::floor(v0);
    const auto r0 = static_cast<int>(v0Floor);
    const auto r1 = static_cast<int>(std::ceil(v1));
    const int i0 = r0 - m_V0;
    if (r1 <= r0 + 1)
    {
        const double mid = 0.5 * (v0 + v1) - v0Floor;
        column[i0] += static_cast<float>(d - d * mid);
        column[i0 + 1] += static_cast<float>(d * mid);
        m_AccLow = std::min(m_AccLow, i0);
        m_AccHigh = std::max(m_AccHigh, i0 + 2);
        return;
    }
    const double inv = 1 / (v1 - v0);
    const double f0 = v0 - v0Floor;
    const double a0 = 0.5 * inv * (1 - f0) * (1 - f0);
    const double f1 = v1 - std::ceil(v1) + 1;
    const double am = 0.5 * inv * f1 * f1;
    const int i1 = r1 - m_V0;
    column[i0] += static_cast<float>(d * a0);
    if (r1 == r0 + 2)
        column[i0 + 1] += static_cast<float>(d * (1 - a0 - am));
    else
    {
        const double a1 = inv * (1.5 - f0);
        column[i0 + 1] += static_cast<float>(d * (a1 - a0));
        const auto middle = static_cast<float>(d * inv);
        for (int i = i0 + 2; i < i1 - 1; ++i)
            column[i] += middle;
        const double a2 = a1 + (r1 - r0 - 3) * inv;
        column[i1 - 1] += static_cast<float>(d * (1 - a2 - am));
    }
    column[i1] += static_cast<float>(d * am);
    m_AccLow = std::min(m_AccLow, i0);
    m_AccHigh = std::max(m_AccHigh, i1 + 1);
}

// A bound inside one row (the one of v) at the mean height mean: the area below it there, as
// differences down the column.
void CCurveSpanRenderer::AddRowPair(double v, double mean, float weight)
{
    const double row = std::floor(v);
    const auto i = static_cast<int>(row) - m_V0;
    const auto below = static_cast<float>(mean - row);
    m_Acc[static_cast<size_t>(i)] += weight * (1.0f - below);
    m_Acc[static_cast<size_t>(i) + 1] += weight * below;
    m_AccLow = std::min(m_AccLow, i);
    m_AccHigh = std::max(m_AccHigh, i + 2);
}

// Without antialiasing each column holds the rows whose centres lie between the bounds at its
// centre. Like cairo's rasterizer, which fills a gap of one pixel between two spans of a row, a
// pixel between two inked neighbours of its row is inked too (rows run across the columns unless
// the graph is turned).
void CCurveSpanRenderer::HardColumns(int firstColumn, int endColumn)
{
    const double* upper = m_Upper.data();
    const double* lower = m_Lower.data();
    auto rows = [&](int c, int& r0, int& r1) {
        r0 = r1 = 0;
        if (c < m_U0 || c >= m_U1)
            return;
        const auto k = static_cast<size_t>(c - m_U0);
        if (!(lower[k] <= upper[k]))
            return;
        r0 = static_cast<int>(Clamp(std::ceil(lower[k] - 0.5), m_V0, m_V1));
        r1 = static_cast<int>(Clamp(std::ceil(upper[k] - 0.5), m_V0, m_V1));
    };
    int previous0 = 0, previous1 = 0, r0 = 0, r1 = 0, next0 = 0, next1 = 0;
    rows(firstColumn - 1, previous0, previous1);
    rows(firstColumn, r0, r1);
    for (int c = firstColumn; c < endColumn; ++c)
    {
        rows(c + 1, next0, next1);
        AddRows(c, r0, r1);
        if (!m_bTransposed)
        {
            // Rows inked on both sides.
            const int both0 = std::max(previous0, next0), both1 = std::min(previous1, next1);
            if (both0 < both1)
            {
                if (r0 >= r1)
                    AddRows(c, both0, both1);
                else
                {
                    AddRows(c, both0, std::min(both1, r0));
                    AddRows(c, std::max(both0, r1), both1);
                }
            }
        }
        previous0 = r0, previous1 = r1;
        r0 = next0, r1 = next1;
    }
}

void CCurveSpanRenderer::AddRows(int column, int r0, int r1)
{
    if (r0 >= r1)
        return;
    SelectColumn(column);
    m_Acc[static_cast<size_t>(r0 - m_V0)] += 1.0f;
    m_Acc[static_cast<size_t>(r1 - m_V0)] -= 1.0f;
    m_AccLow = std::min(m_AccLow, r0 - m_V0);
    m_AccHigh = std::max(m_AccHigh, r1 - m_V0 + 1);
}

void CCurveSpanRenderer::ComposeColumn()
{
    const int column = m_AccColumn;
    if (column == INT_MIN)
        return;
    m_AccColumn = INT_MIN;
    const int low = m_AccLow, high = std::min(m_AccHigh, m_Rows + 2);
    m_AccLow = INT_MAX;
    m_AccHigh = INT_MIN;
    if (low >= high)
        return;
    // Running sums into coverage.
    float* pColumn = m_Acc.data();
    float sum = 0;
    for (int i = low; i < high; ++i)
    {
        sum += pColumn[i];
        pColumn[i] = std::fabs(sum);
    }
    Blend(column, low, high);
}

void CCurveSpanRenderer::Blend(int column, int from, int to)
{
    float* pColumn = m_Acc.data();
    const ptrdiff_t stepRow = m_bTransposed ? 4 : m_Stride;
    const float scale = static_cast<float>(m_Opacity * 255.0);
    const uint32_t source = 0xFF000000u | (m_R << 16) | (m_G << 8) | m_B;
    const bool opaque = m_Opacity >= 1.0;
    const bool hard = m_bHard;
    const uint32_t keep = m_bArgb ? 0u : 0xFF000000u; // RGB24 leaves the unused byte alone
    for (const SClipRect& r : m_Clip)
    {
        if (column < r.u0 || column >= r.u1)
            continue;
        const int first = std::max(from, r.v0 - m_V0), end = std::min(std::min(to, m_Rows), r.v1 - m_V0);
        if (first >= end)
            continue;
        unsigned char* pRow = m_pData +
                              (m_bTransposed ? static_cast<ptrdiff_t>(column) * m_Stride
                                             : static_cast<ptrdiff_t>(column) * 4) +
                              static_cast<ptrdiff_t>(first + m_V0) * stepRow;
        for (int i = first; i < end; ++i, pRow += stepRow)
        {
            float c = pColumn[i];
            if (hard)
                c = c >= 0.5f ? 1.0f : 0.0f; // a winding number, or a bar's 0 or 1
            if (c <= 0.002f)
                continue;
            auto* pPixel = reinterpret_cast<uint32_t*>(pRow);
            const uint32_t d = *pPixel;
            if (c >= 1.0f && opaque)
            {
                *pPixel = (source & ~keep) | (d & keep);
                continue;
            }
            const auto a = static_cast<unsigned>((c >= 1.0f ? 1.0f : c) * scale + 0.5f);
            if (a == 0)
                continue;
            // Premultiplied "over": source x a + destination x (1 - a), two channels at a time.
            const uint32_t blended = Scale4(source, a) + Scale4(d, 255 - a);
            *pPixel = (blended & ~keep) | (d & keep);
        }
    }
    std::fill(pColumn + from, pColumn + to, 0.0f);
}

void CCurveSpanRenderer::End()
{
    if (!m_bActive)
        return;
    if (m_Kind == kBars)
    {
        if (m_bHaveBars)
            BarSpan(m_BarU0, m_BarU1, m_BarLow, m_BarHigh);
        m_bHaveBars = false;
    }
    else if (m_Kind == kLines)
    {
        FlushColumn();
        if (m_bHaveDirection && m_DirV != 0)
        {
            const SPoint left{m_Vertex.u + m_NormalU, m_Vertex.v + m_NormalV};
            const SPoint right{m_Vertex.u - m_NormalU, m_Vertex.v - m_NormalV};
            OutlineEdge(left, right, m_DirV > 0 ? kUpper : kLower);
        }
        LineColumns();
    }
    else if (m_bHard)
        HardColumns(m_U0, m_U1);
    ComposeColumn();
    m_bActive = false;
    cairo_surface_unmap_image(m_pTarget, m_pImage);
    cairo_surface_mark_dirty(m_pTarget);
    m_pImage = nullptr;
    m_pTarget = nullptr;
    m_pCairo = nullptr;
    m_pData = nullptr;
}

} // namespace Vantry::Graphics
