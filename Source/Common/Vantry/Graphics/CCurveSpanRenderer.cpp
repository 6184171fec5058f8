#include "Vantry/Graphics/CCurveSpanRenderer.h"

#include <cairo-quartz.h>

#include <algorithm>
#include <climits>
#include <cmath>

namespace Vantry::Graphics {

namespace {

// Device coordinates are kept inside this range so that every product stays finite.
constexpr double kFar = 1e9;
// cairo's default.
constexpr double kMiterLimit = 10.0;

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

unsigned Div255(unsigned value)
{
    value += 128;
    return (value + (value >> 8)) >> 8;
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
    const double pad = kMiterLimit * m_Width + 2;
    m_VLow = m_V0 - pad;
    m_VHigh = m_V1 + pad;

    // Columns a piece may reach beside its own: a miter reaches the miter limit times half the width.
    const int spread = static_cast<int>(std::ceil(kMiterLimit * 0.5 * std::min(m_Width, 1e4))) + 2;
    m_Slots = 2 * spread + 6;
    m_Rows = std::max(0, m_V1 - m_V0);
    const size_t cells = static_cast<size_t>(m_Slots) * static_cast<size_t>(m_Rows + 2);
    if (m_Coverage.size() < cells)
        m_Coverage.resize(cells);
    m_SlotColumn.assign(static_cast<size_t>(m_Slots), INT_MIN);
    m_DirtyLow.assign(static_cast<size_t>(m_Slots), INT_MAX);
    m_DirtyHigh.assign(static_cast<size_t>(m_Slots), INT_MIN);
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
        if (m_bHaveVertex && !m_bHaveExtension)
        {
            AddEdge(m_Vertex, p);
            AddEdge(p, SPoint{m_Vertex.u, m_Base});
            m_bHaveExtension = true;
        }
        return;
    }
    // A fill's area is the mean height across the column: every point counts.
    if (m_Kind == kFill)
        EmitVertex(p);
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
    EmitVertex(m_First);
    const int last = m_nInColumn - 1;
    const bool minFirst = m_MinIndex <= m_MaxIndex;
    const int i1 = minFirst ? m_MinIndex : m_MaxIndex;
    const int i2 = minFirst ? m_MaxIndex : m_MinIndex;
    const SPoint& p1 = minFirst ? m_Min : m_Max;
    const SPoint& p2 = minFirst ? m_Max : m_Min;
    if (i1 != 0 && i1 != last)
        EmitVertex(p1);
    if (i2 != 0 && i2 != last && i2 != i1)
        EmitVertex(p2);
    if (last > 0)
        EmitVertex(m_Last);
}

void CCurveSpanRenderer::EmitVertex(const SPoint& p)
{
    if (m_bHaveVertex)
    {
        if (m_Kind == kFill)
            FillSegment(m_Vertex, p, m_Base, m_Base);
        else
            LineSegment(m_Vertex, p);
    }
    else if (m_Kind == kFill)
    {
        // Up from the base under the first point.
        AddEdge(SPoint{p.u, m_Base}, p);
    }
    m_Vertex = p;
    m_bHaveVertex = true;
}

void CCurveSpanRenderer::MarkClose()
{
    if (!m_bActive || m_Kind != kFill || m_bCloseMarked)
        return;
    FlushColumn();
    m_bCloseMarked = true;
}

// The stroke of a line: a rectangle per segment (cut at the columns, so that the ring of columns
// holds every piece), and at each vertex a miter or, beyond the miter limit, a bevel.
void CCurveSpanRenderer::LineSegment(const SPoint& p, const SPoint& q)
{
    const double du = q.u - p.u;
    const double dv = q.v - p.v;
    const double length = std::sqrt(du * du + dv * dv);
    if (du < 0 || !(length > 0))
        return;
    const double hw = 0.5 * m_Width;
    const double tu = du / length, tv = dv / length; // direction
    const double nu = -tv * hw, nv = tu * hw;         // left normal, half the width long
    const bool visible = !(std::max(p.v, q.v) < m_VLow || std::min(p.v, q.v) > m_VHigh);
    if (m_bHaveDirection && visible)
    {
        // The join at p, on the outer side of the turn.
        const double cross = m_DirU * tv - m_DirV * tu;
        if (cross != 0)
        {
            const double side = cross > 0 ? -1.0 : 1.0;
            const double anu = -m_DirV * hw * side, anv = m_DirU * hw * side;
            const double bnu = nu * side, bnv = nv * side;
            const double cosInterior = -(m_DirU * tu + m_DirV * tv);
            SPoint join[4];
            int count = 0;
            join[count++] = p;
            join[count++] = SPoint{p.u + anu, p.v + anv};
            if (2 <= kMiterLimit * kMiterLimit * (1 - cosInterior))
            {
                // n_a + n_b scaled so that its projection on either normal is half the width.
                const double dot = (anu * bnu + anv * bnv) / (hw * hw);
                const double k = 1 / (1 + dot);
                join[count++] = SPoint{p.u + (anu + bnu) * k, p.v + (anv + bnv) * k};
            }
            join[count++] = SPoint{p.u + bnu, p.v + bnv};
            AddPolygon(join, count);
        }
    }
    m_bHaveDirection = true;
    m_DirU = tu;
    m_DirV = tv;
    if (!visible)
        return;
    // Pieces no longer than a column.
    const double from = std::max(p.u, double(m_U0) - hw - 1), to = std::min(q.u, double(m_U1) + hw + 1);
    if (du == 0)
    {
        const SPoint quad[4] = {{p.u - nu, p.v - nv}, {q.u - nu, q.v - nv}, {q.u + nu, q.v + nv}, {p.u + nu, p.v + nv}};
        AddPolygon(quad, 4);
        return;
    }
    if (from >= to)
        return;
    double a = from;
    while (a < to)
    {
        const double b = std::min(to, std::floor(a) + 1);
        const double va = p.v + (a - p.u) * dv / du, vb = p.v + (b - p.u) * dv / du;
        const SPoint quad[4] = {{a - nu, va - nv}, {b - nu, vb - nv}, {b + nu, vb + nv}, {a + nu, va + nv}};
        AddPolygon(quad, 4);
        a = b;
    }
}

// The fill's outline, edge by edge: the top from p to q, the base back under it.
void CCurveSpanRenderer::FillSegment(const SPoint& p, const SPoint& q, double base0, double base1)
{
    const double du = q.u - p.u;
    if (du < 0)
        return;
    if (du == 0)
    {
        AddEdge(p, q);
        AddEdge(SPoint{q.u, base1}, SPoint{p.u, base0});
        return;
    }
    const double from = std::max(p.u, double(m_U0) - 1), to = std::min(q.u, double(m_U1) + 1);
    double a = from;
    while (a < to)
    {
        const double b = std::min(to, std::floor(a) + 1);
        const double fa = (a - p.u) / du, fb = (b - p.u) / du;
        AddEdge(SPoint{a, p.v + fa * (q.v - p.v)}, SPoint{b, p.v + fb * (q.v - p.v)});
        AddEdge(SPoint{b, base0 + fb * (base1 - base0)}, SPoint{a, base0 + fa * (base1 - base0)});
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

void CCurveSpanRenderer::BarSpan(double u0, double u1, double vLow, double vHigh)
{
    vLow = std::max(vLow, m_VLow), vHigh = std::min(vHigh, m_VHigh);
    u0 = std::max(u0, double(m_U0) - 1), u1 = std::min(u1, double(m_U1) + 1);
    if (vLow >= vHigh || u0 >= u1)
        return;
    // Bars are strokes of their own: each is composed over what lies beneath.
    const auto c0 = static_cast<int>(std::floor(u0)), c1 = static_cast<int>(std::ceil(u1));
    const auto r0 = std::max(m_V0, static_cast<int>(std::floor(vLow)));
    const auto r1 = std::min(m_V1, static_cast<int>(std::ceil(vHigh)));
    for (int c = std::max(c0, m_U0); c < std::min(c1, m_U1); ++c)
    {
        double across;
        if (m_bHard)
            across = (c + 0.5 >= u0 && c + 0.5 < u1) ? 1 : 0;
        else
            across = std::min(u1, double(c + 1)) - std::max(u0, double(c));
        if (across <= 0)
            continue;
        float* column = ColumnOf(c);
        const size_t s = static_cast<size_t>(SlotOf(c));
        for (int r = r0; r < r1; ++r)
        {
            double along;
            if (m_bHard)
                along = (r + 0.5 >= vLow && r + 0.5 < vHigh) ? 1 : 0;
            else
                along = std::min(vHigh, double(r + 1)) - std::max(vLow, double(r));
            const auto a = static_cast<float>(across * along);
            if (a <= 0)
                continue;
            float& cell = column[r - m_V0];
            cell = cell + a - cell * a;
            m_DirtyLow[s] = std::min(m_DirtyLow[s], r - m_V0);
            m_DirtyHigh[s] = std::max(m_DirtyHigh[s], r - m_V0 + 1);
        }
    }
}

void CCurveSpanRenderer::AddPolygon(const SPoint* points, int count)
{
    double area = 0;
    for (int i = 0; i < count; ++i)
    {
        const SPoint& a = points[i];
        const SPoint& b = points[(i + 1) % count];
        area += a.u * b.v - b.u * a.v;
    }
    if (area == 0)
        return;
    // Every polygon turns the same way, so that overlaps add up.
    for (int i = 0; i < count; ++i)
    {
        if (area > 0)
            AddEdge(points[i], points[(i + 1) % count]);
        else
            AddEdge(points[(i + 1) % count], points[i]);
    }
}

// The signed area an edge leaves on its left in each cell of the columns it crosses, as
// differences along the column: the running sum down a column is the coverage.
void CCurveSpanRenderer::AddEdge(SPoint p0, SPoint p1)
{
    if (p0.u == p1.u)
        return;
    double direction = 1;
    if (p0.u > p1.u)
    {
        std::swap(p0, p1);
        direction = -1;
    }
    const double dvdu = (p1.v - p0.v) / (p1.u - p0.u);
    const double lowV = m_V0, highV = m_V1;
    const double uStart = std::max(p0.u, double(m_U0)), uEnd = std::min(p1.u, double(m_U1));
    if (uStart >= uEnd)
        return;
    if (m_bHard)
    {
        // Crossings of the columns' centre lines: the running sum is the winding number at the
        // pixel centres.
        for (auto c = static_cast<int>(std::ceil(uStart - 0.5)); c + 0.5 < uEnd; ++c)
        {
            const double v = p0.v + (c + 0.5 - p0.u) * dvdu;
            const int row = static_cast<int>(std::ceil(Clamp(v, lowV, highV) - 0.5));
            const int i = std::min(std::max(row, m_V0), m_V1) - m_V0;
            float* column = ColumnOf(c);
            const size_t s = static_cast<size_t>(SlotOf(c));
            column[i] += static_cast<float>(direction);
            m_DirtyLow[s] = std::min(m_DirtyLow[s], i);
            m_DirtyHigh[s] = std::max(m_DirtyHigh[s], i + 1);
        }
        return;
    }
    double v = p0.v + (uStart - p0.u) * dvdu;
    for (auto c = static_cast<int>(std::floor(uStart)); c < uEnd; ++c)
    {
        const double du = std::min(double(c + 1), uEnd) - std::max(double(c), uStart);
        if (du <= 0)
            continue;
        const double vNext = v + dvdu * du;
        const double d = du * direction;
        double v0 = Clamp(std::min(v, vNext), lowV, highV);
        double v1 = Clamp(std::max(v, vNext), lowV, highV);
        float* column = ColumnOf(c);
        const size_t s = static_cast<size_t>(SlotOf(c));
        const double v0Floor = std::floor(v0);
        const auto r0 = static_cast<int>(v0Floor);
        const auto r1 = static_cast<int>(std::ceil(v1));
        const int i0 = r0 - m_V0;
        if (r1 <= r0 + 1)
        {
            const double mid = 0.5 * (v0 + v1) - v0Floor;
            column[i0] += static_cast<float>(d - d * mid);
            column[i0 + 1] += static_cast<float>(d * mid);
            m_DirtyLow[s] = std::min(m_DirtyLow[s], i0);
            m_DirtyHigh[s] = std::max(m_DirtyHigh[s], i0 + 2);
        }
        else
        {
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
                for (int i = i0 + 2; i < i1 - 1; ++i)
                    column[i] += static_cast<float>(d * inv);
                const double a2 = a1 + (r1 - r0 - 3) * inv;
                column[i1 - 1] += static_cast<float>(d * (1 - a2 - am));
            }
            column[i1] += static_cast<float>(d * am);
            m_DirtyLow[s] = std::min(m_DirtyLow[s], i0);
            m_DirtyHigh[s] = std::max(m_DirtyHigh[s], i1 + 1);
        }
        v = vNext;
    }
}

int CCurveSpanRenderer::SlotOf(int column) const
{
    const int slot = column % m_Slots;
    return slot < 0 ? slot + m_Slots : slot;
}

float* CCurveSpanRenderer::ColumnOf(int column)
{
    const auto s = static_cast<size_t>(SlotOf(column));
    if (m_SlotColumn[s] != column)
    {
        // The slot's older column is done: compose it first.
        if (m_SlotColumn[s] != INT_MIN)
            Compose(static_cast<int>(s));
        m_SlotColumn[s] = column;
    }
    return m_Coverage.data() + s * static_cast<size_t>(m_Rows + 2);
}

void CCurveSpanRenderer::Compose(int slot)
{
    const auto s = static_cast<size_t>(slot);
    const int column = m_SlotColumn[s];
    float* pColumn = m_Coverage.data() + s * static_cast<size_t>(m_Rows + 2);
    const int low = m_DirtyLow[s], high = std::min(m_DirtyHigh[s], m_Rows + 2);
    m_SlotColumn[s] = INT_MIN;
    m_DirtyLow[s] = INT_MAX;
    m_DirtyHigh[s] = INT_MIN;
    if (low >= high)
        return;
    // Running sums into coverage (bars hold coverage already).
    if (m_Kind != kBars)
    {
        float sum = 0;
        for (int i = low; i < high; ++i)
        {
            sum += pColumn[i];
            pColumn[i] = std::fabs(sum);
        }
    }
    const double scale = 255.0 * m_Opacity;
    const ptrdiff_t stepRow = m_bTransposed ? 4 : m_Stride;
    for (const SClipRect& r : m_Clip)
    {
        if (column < r.u0 || column >= r.u1)
            continue;
        const int from = std::max(low, r.v0 - m_V0), to = std::min(std::min(high, m_Rows), r.v1 - m_V0);
        if (from >= to)
            continue;
        unsigned char* pRow = m_pData +
                              (m_bTransposed ? static_cast<ptrdiff_t>(column) * m_Stride
                                             : static_cast<ptrdiff_t>(column) * 4) +
                              static_cast<ptrdiff_t>(from + m_V0) * stepRow;
        for (int i = from; i < to; ++i, pRow += stepRow)
        {
            float c = pColumn[i];
            if (m_bHard)
                c = c >= 0.5f ? 1.0f : 0.0f; // a winding number, or a bar's 0 or 1
            if (c <= 0.002f)
                continue;
            const auto a = static_cast<unsigned>((c >= 1 ? 1.0 : double(c)) * scale + 0.5);
            if (a == 0)
                continue;
            auto* pPixel = reinterpret_cast<uint32_t*>(pRow);
            const uint32_t d = *pPixel;
            const unsigned inv = 255 - a;
            const unsigned r8 = Div255(m_R * a + ((d >> 16) & 0xFF) * inv);
            const unsigned g8 = Div255(m_G * a + ((d >> 8) & 0xFF) * inv);
            const unsigned b8 = Div255(m_B * a + (d & 0xFF) * inv);
            const unsigned a8 = m_bArgb ? a + Div255((d >> 24) * inv) : (d >> 24);
            *pPixel = (a8 << 24) | (r8 << 16) | (g8 << 8) | b8;
        }
    }
    std::fill(pColumn + low, pColumn + high, 0.0f);
}

void CCurveSpanRenderer::ComposeAll()
{
    for (int slot = 0; slot < m_Slots; ++slot)
        if (m_SlotColumn[static_cast<size_t>(slot)] != INT_MIN)
            Compose(slot);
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
    else
    {
        FlushColumn();
        if (m_Kind == kFill && m_bHaveVertex && !m_bHaveExtension)
            AddEdge(m_Vertex, SPoint{m_Vertex.u, m_Base});
    }
    ComposeAll();
    m_bActive = false;
    cairo_surface_unmap_image(m_pTarget, m_pImage);
    cairo_surface_mark_dirty(m_pTarget);
    m_pImage = nullptr;
    m_pTarget = nullptr;
    m_pCairo = nullptr;
    m_pData = nullptr;
}

} // namespace Vantry::Graphics
