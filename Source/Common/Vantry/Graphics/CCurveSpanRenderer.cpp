#include "Vantry/Graphics/CCurveSpanRenderer.h"

#include <cairo-quartz.h>

#include <algorithm>
#include <climits>
#include <cmath>

namespace Vantry::Graphics {

namespace {

// Device coordinates are kept inside this range so that every product stays finite.
constexpr double kFar = 1e9;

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

// The integral over v of clamp(v, 0, 1).
double Ramp(double v)
{
    if (v <= 0)
        return 0;
    if (v >= 1)
        return v - 0.5;
    return 0.5 * v * v;
}

// The mean over the piece of how much of row r lies below the edge going from e0 to e1, times
// the piece's length.
double Below(double e0, double e1, double len, int r)
{
    const double d = e1 - e0;
    if (std::fabs(d) < 1e-9)
        return Clamp(0.5 * (e0 + e1) - r, 0, 1) * len;
    return (Ramp(e1 - r) - Ramp(e0 - r)) / d * len;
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
    m_bHaveColumn = false;
    m_bHaveVertex = false;
    m_bHaveBars = false;
    const double pad = m_Width + 2;
    m_VLow = m_V0 - pad;
    m_VHigh = m_V1 + pad;

    // Columns a primitive may reach beside its own: half the width of a steep line, and more.
    const int spread = static_cast<int>(std::ceil(m_Width)) + 2;
    m_Slots = 2 * spread + 6;
    m_Rows = std::max(0, m_V1 - m_V0);
    const size_t cells = static_cast<size_t>(m_Slots) * static_cast<size_t>(m_Rows);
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
        // The closing part is drawn as given.
        if (m_bHaveVertex)
            FillSegment(m_Vertex, p, m_Base, p.v);
        m_Vertex = p;
        m_bHaveVertex = true;
        return;
    }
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

void CCurveSpanRenderer::LineSegment(const SPoint& p, const SPoint& q)
{
    const double du = q.u - p.u;
    const double dv = q.v - p.v;
    if (du < 0 || (du == 0 && dv == 0))
        return;
    // Nothing of a segment wholly above or below the rows worth drawing.
    if (std::max(p.v, q.v) < m_VLow || std::min(p.v, q.v) > m_VHigh)
        return;
    const bool steep = std::fabs(dv) > du;
    const double w = m_Width;
    if (steep)
    {
        const double slope = du / dv;
        const double hw = 0.5 * w * std::sqrt(1 + slope * slope);
        // Cut to the rows worth drawing, then at the columns so that the ring stays short.
        double va = p.v, vb = q.v, ua = p.u, ub = q.u;
        if (va > vb)
            std::swap(va, vb), std::swap(ua, ub);
        const double vLow = std::max(va, m_VLow), vHigh = std::min(vb, m_VHigh);
        if (vLow >= vHigh)
            return;
        const double uLow = ua + (vLow - va) * (ub - ua) / (vb - va);
        const double uHigh = ua + (vHigh - va) * (ub - ua) / (vb - va);
        const double u0 = std::min(uLow, uHigh), u1 = std::max(uLow, uHigh);
        if (u1 + hw + 1 < m_U0 || u0 - hw - 1 > m_U1)
            return;
        const auto c0 = static_cast<int>(std::floor(u0));
        const auto c1 = static_cast<int>(std::floor(u1));
        if (c0 == c1 || u1 == u0)
        {
            RowBand(vLow, vHigh, uLow, uHigh, hw);
            return;
        }
        for (int c = c0; c <= c1; ++c)
        {
            const double sa = std::max(u0, double(c)), sb = std::min(u1, double(c + 1));
            if (sb <= sa)
                continue;
            const double wa = vLow + (sa - uLow) * (vHigh - vLow) / (uHigh - uLow);
            const double wb = vLow + (sb - uLow) * (vHigh - vLow) / (uHigh - uLow);
            if (wa <= wb)
                RowBand(wa, wb, sa, sb, hw);
            else
                RowBand(wb, wa, sb, sa, hw);
        }
        return;
    }
    const double k = dv / du;
    const double half = 0.5 * w * std::sqrt(1 + k * k);
    const double ua = std::max(p.u, double(m_U0) - 1), ub = std::min(q.u, double(m_U1) + 1);
    if (ua >= ub)
        return;
    const auto c0 = static_cast<int>(std::floor(ua));
    const auto c1 = static_cast<int>(std::ceil(ub)) - 1;
    for (int c = c0; c <= c1; ++c)
    {
        const double sa = std::max(ua, double(c)), sb = std::min(ub, double(c + 1));
        if (sb <= sa)
            continue;
        const double va = p.v + (sa - p.u) * k, vb = p.v + (sb - p.u) * k;
        BandPiece(c, sa, sb, va - half, vb - half, va + half, vb + half);
    }
}

void CCurveSpanRenderer::FillSegment(const SPoint& p, const SPoint& q, double base0, double base1)
{
    const double du = q.u - p.u;
    if (du <= 0)
        return;
    const double ua = std::max(p.u, double(m_U0) - 1), ub = std::min(q.u, double(m_U1) + 1);
    if (ua >= ub)
        return;
    const double kt = (q.v - p.v) / du, kb = (base1 - base0) / du;
    const auto c0 = static_cast<int>(std::floor(ua));
    const auto c1 = static_cast<int>(std::ceil(ub)) - 1;
    for (int c = c0; c <= c1; ++c)
    {
        const double sa = std::max(ua, double(c)), sb = std::min(ub, double(c + 1));
        if (sb <= sa)
            continue;
        const double t0 = p.v + (sa - p.u) * kt, t1 = p.v + (sb - p.u) * kt;
        const double b0 = base0 + (sa - p.u) * kb, b1 = base0 + (sb - p.u) * kb;
        const double d0 = t0 - b0, d1 = t1 - b1;
        if ((d0 < 0 && d1 > 0) || (d0 > 0 && d1 < 0))
        {
            // The line crosses the base inside the piece: two pieces.
            const double f = d0 / (d0 - d1);
            const double sm = sa + f * (sb - sa);
            const double vm = t0 + f * (t1 - t0);
            BandPiece(c, sa, sm, std::min(t0, b0), vm, std::max(t0, b0), vm);
            BandPiece(c, sm, sb, vm, std::min(t1, b1), vm, std::max(t1, b1));
        }
        else if (d0 + d1 <= 0)
            BandPiece(c, sa, sb, t0, t1, b0, b1);
        else
            BandPiece(c, sa, sb, b0, b1, t0, t1);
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
    const auto c0 = static_cast<int>(std::floor(u0));
    const auto c1 = static_cast<int>(std::ceil(u1)) - 1;
    for (int c = c0; c <= c1; ++c)
    {
        const double sa = std::max(u0, double(c)), sb = std::min(u1, double(c + 1));
        if (sb > sa)
            BandPiece(c, sa, sb, vLow, vLow, vHigh, vHigh);
    }
}

void CCurveSpanRenderer::BandPiece(int c, double ua, double ub, double a0, double a1, double b0, double b1)
{
    if (c < m_U0 || c >= m_U1)
        return;
    const double len = ub - ua;
    if (!(len > 0))
        return;
    if (m_bHard)
    {
        // Pixels whose centre lies inside.
        const double uc = c + 0.5;
        if (uc < ua || uc >= ub)
            return;
        const double f = (uc - ua) / len;
        const double a = a0 + f * (a1 - a0), b = b0 + f * (b1 - b0);
        const int r0 = std::max(m_V0, static_cast<int>(std::ceil(Clamp(a - 0.5, -kFar, kFar))));
        const int r1 = std::min(m_V1, static_cast<int>(std::ceil(Clamp(b - 0.5, -kFar, kFar))));
        for (int r = r0; r < r1; ++r)
            Add(c, r, 1.0f);
        return;
    }
    const double low = std::min(a0, a1), high = std::max(b0, b1);
    const int r0 = std::max(m_V0, static_cast<int>(std::floor(Clamp(low, -kFar, kFar))));
    const int r1 = std::min(m_V1, static_cast<int>(std::ceil(Clamp(high, -kFar, kFar))));
    // Rows wholly between the edges over the whole piece.
    const double innerLow = std::max(a0, a1), innerHigh = std::min(b0, b1);
    for (int r = r0; r < r1; ++r)
    {
        double coverage;
        if (r >= innerLow && r + 1 <= innerHigh)
            coverage = len;
        else
            coverage = Below(b0, b1, len, r) - Below(a0, a1, len, r);
        if (coverage > 0)
            Add(c, r, static_cast<float>(coverage));
    }
}

void CCurveSpanRenderer::RowBand(double va, double vb, double ua, double ub, double hw)
{
    const double dv = vb - va;
    if (!(dv > 0))
        return;
    const double dudv = (ub - ua) / dv;
    if (m_bHard)
    {
        const int r0 = std::max(m_V0, static_cast<int>(std::ceil(va - 0.5)));
        const int r1 = std::min(m_V1, static_cast<int>(std::ceil(vb - 0.5)));
        for (int r = r0; r < r1; ++r)
        {
            const double uc = ua + (r + 0.5 - va) * dudv;
            const int cs = static_cast<int>(std::ceil(uc - hw - 0.5));
            const int ce = static_cast<int>(std::ceil(uc + hw - 0.5));
            for (int c = std::max(cs, m_U0); c < std::min(ce, m_U1); ++c)
                Add(c, r, 1.0f);
        }
        return;
    }
    const int r0 = std::max(m_V0, static_cast<int>(std::floor(va)));
    const int r1 = std::min(m_V1, static_cast<int>(std::ceil(vb)));
    for (int r = r0; r < r1; ++r)
    {
        const double lo = std::max(double(r), va), hi = std::min(double(r + 1), vb);
        const double lr = hi - lo;
        if (lr <= 0)
            continue;
        const double uc = ua + (0.5 * (lo + hi) - va) * dudv;
        const double x0 = uc - hw, x1 = uc + hw;
        const auto cs = static_cast<int>(std::floor(x0));
        const auto ce = static_cast<int>(std::ceil(x1));
        for (int c = std::max(cs, m_U0); c < std::min(ce, m_U1); ++c)
        {
            const double overlap = std::min(x1, double(c + 1)) - std::max(x0, double(c));
            if (overlap > 0)
                Add(c, r, static_cast<float>(lr * overlap));
        }
    }
}

float* CCurveSpanRenderer::ColumnOf(int column)
{
    int slot = column % m_Slots;
    if (slot < 0)
        slot += m_Slots;
    const auto s = static_cast<size_t>(slot);
    if (m_SlotColumn[s] != column)
    {
        // The slot's older column is done: compose it first.
        if (m_SlotColumn[s] != INT_MIN)
            Compose(slot);
        m_SlotColumn[s] = column;
    }
    return m_Coverage.data() + s * static_cast<size_t>(m_Rows);
}

void CCurveSpanRenderer::Add(int column, int row, float coverage)
{
    if (column < m_U0 || column >= m_U1 || row < m_V0 || row >= m_V1)
        return;
    float* pColumn = ColumnOf(column);
    int slot = column % m_Slots;
    if (slot < 0)
        slot += m_Slots;
    const int index = row - m_V0;
    pColumn[index] += coverage;
    const auto s = static_cast<size_t>(slot);
    m_DirtyLow[s] = std::min(m_DirtyLow[s], index);
    m_DirtyHigh[s] = std::max(m_DirtyHigh[s], index + 1);
}

void CCurveSpanRenderer::Compose(int slot)
{
    const auto s = static_cast<size_t>(slot);
    const int column = m_SlotColumn[s];
    float* pColumn = m_Coverage.data() + s * static_cast<size_t>(m_Rows);
    const int low = m_DirtyLow[s], high = m_DirtyHigh[s];
    m_SlotColumn[s] = INT_MIN;
    m_DirtyLow[s] = INT_MAX;
    m_DirtyHigh[s] = INT_MIN;
    if (low >= high)
        return;
    const double scale = 255.0 * m_Opacity;
    const ptrdiff_t stepRow = m_bTransposed ? 4 : m_Stride;
    for (const SClipRect& r : m_Clip)
    {
        if (column < r.u0 || column >= r.u1)
            continue;
        const int from = std::max(low, r.v0 - m_V0), to = std::min(high, r.v1 - m_V0);
        unsigned char* pRow = m_pData +
                              (m_bTransposed ? static_cast<ptrdiff_t>(column) * m_Stride
                                             : static_cast<ptrdiff_t>(column) * 4) +
                              static_cast<ptrdiff_t>(from + m_V0) * stepRow;
        for (int i = from; i < to; ++i, pRow += stepRow)
        {
            const float c = pColumn[i];
            if (c <= 0)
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
