/*
 * Samples two curve viewers at evenly spaced values of t, turns the pairs into widget pixels and
 * paints them as segments or squares. The constructor ties the viewers' change events to a redraw,
 * and their zoom events and the widget's own size event to the extra-pixels notification. Nothing
 * is cached between draws: the points and both extra-pixel amounts are worked out from the viewers
 * and the current size on each call.
 */
#include "Vantry/DataModel/GUIWidgets/CXYCurvesGraphics.h"

#include "Vantry/Graphics/DrawOperations.h"

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <vector>

namespace Vantry::DataModel::GUIWidgets {

namespace {

struct SXYPoint
{
    double x;
    double y;
};

bool IsDrawable(const SXYPoint& point)
{
    return std::isfinite(point.x) && std::isfinite(point.y);
}

} // namespace

CXYCurvesGraphics::CXYCurvesGraphics(Controls::ICurveViewer& xViewer, Controls::ICurveViewer& yViewer)
    : m_XViewer(xViewer), m_YViewer(yViewer)
{
    m_XViewer.GetZoomChangedEvent().AddListener(&m_ExtraPixelsForwarder);
    m_YViewer.GetZoomChangedEvent().AddListener(&m_ExtraPixelsForwarder);
    GetSizeEvent().AddListener(&m_ExtraPixelsForwarder);
    m_XViewer.GetChangedEvent().AddListener(&m_RedrawCommand);
    m_YViewer.GetChangedEvent().AddListener(&m_RedrawCommand);
}

CXYCurvesGraphics::~CXYCurvesGraphics()
{
    // The commands are members of this object and the viewers outlive it, so a listener left
    // behind would be called after its command is gone.
    m_XViewer.GetZoomChangedEvent().RemoveAllListeners(&m_ExtraPixelsForwarder);
    m_YViewer.GetZoomChangedEvent().RemoveAllListeners(&m_ExtraPixelsForwarder);
    GetSizeEvent().RemoveAllListeners(&m_ExtraPixelsForwarder);
    m_XViewer.GetChangedEvent().RemoveAllListeners(&m_RedrawCommand);
    m_YViewer.GetChangedEvent().RemoveAllListeners(&m_RedrawCommand);
}

void CXYCurvesGraphics::OnExtraPixelsChanged()
{
    m_ExtraPixelsChangedEvent.Notify();
}

void CXYCurvesGraphics::OnChanged()
{
    RaiseRedraw();
}

bool CXYCurvesGraphics::SetOpacity(double alpha)
{
    // Just stored, without raising a redraw here; Draw reads it together with the colour.
    m_dOpacity = alpha;
    return true;
}

void CXYCurvesGraphics::SetColor(const Graphics::RGBColor& color)
{
    SetAndRedraw(m_Color, color);
}

void CXYCurvesGraphics::SetPenStyle(EPenStyle style)
{
    SetAndRedraw(m_PenStyle, style);
}

void CXYCurvesGraphics::SetGraphStyle(EGraphStyle style)
{
    SetAndRedraw(m_GraphStyle, style);
}

void CXYCurvesGraphics::SetAntiAlias(bool antiAlias)
{
    SetAndRedraw(m_bAntiAlias, antiAlias);
}

void CXYCurvesGraphics::SetAntiAliasMode(int mode)
{
    SetAndRedraw(m_AntiAliasMode, mode);
}

void CXYCurvesGraphics::SetPositionsCount(int count)
{
    SetAndRedraw(m_PositionsCount, count);
}

void CXYCurvesGraphics::SetLineWidth(double width)
{
    // A width that is not finite would put the drawing context into its error state.
    if (!std::isfinite(width))
        return;
    SetAndRedraw(m_dLineWidth, width);
}

double CXYCurvesGraphics::GetXExtraPixels() const
{
    // The x curve's values run horizontally, so its value (Y) zoom is the one that counts: zoom 3
    // on a width of 200 gives 400.
    return (m_XViewer.GetYConfig().GetZoom() - 1) * GetSize().GetWidth();
}

double CXYCurvesGraphics::GetYExtraPixels() const
{
    return (m_YViewer.GetYConfig().GetZoom() - 1) * GetSize().GetHeight();
}

void CXYCurvesGraphics::Draw(Graphics::IDrawSurface& surface) const
{
    if (m_PositionsCount < 2)
        return;
    // Bounds the point buffer below. The check above keeps the count at 2 or more, so count - 1 is
    // never zero.
    const std::int64_t count = std::min<std::int64_t>(m_PositionsCount, kMaxPositions);
    const Core::C2DSize size = GetSize();
    // Position 1 lands on the last pixel: a width of 101 gives 100.
    const double right = size.GetWidth() - 1.0;
    const double bottom = size.GetHeight() - 1.0;

    surface.SaveState();
    Graphics::SetSourceColor(surface, m_Color, m_dOpacity);
    Graphics::SetPenStyle(surface, m_PenStyle);
    surface.GetSettings().SetLineWidth(m_dLineWidth);
    surface.GetSettings().SetAntialias(m_bAntiAlias ? m_AntiAliasMode : 1);

    // Both viewers unclamped; widget pixels, values upwards.
    std::vector<SXYPoint> points(static_cast<size_t>(count));
    // Both ends of the range are sampled: 5 points are 0.25 apart, from 0 to 1.
    const double dt = 1.0 / static_cast<double>(count - 1);
    double t = 0;
    for (SXYPoint& point : points)
    {
        point.x = static_cast<float>(m_XViewer.GetPositionAt(false, t) * right);
        // Surface y grows downwards, hence the flip: with bottom at 100, position 0.25 is drawn at
        // 75.
        point.y = static_cast<float>(bottom - m_YViewer.GetPositionAt(false, t) * bottom);
        t += dt;
    }

    Graphics::IDrawPath& path = surface.GetPath();
    if (m_GraphStyle == kCurve)
    {
        for (size_t i = 1; i < points.size(); ++i)
        {
            const SXYPoint& from = points[i - 1];
            const SXYPoint& to = points[i];
            if (!IsDrawable(from) || !IsDrawable(to))
                continue;
            // Each segment is a path of its own, so the curve resumes after an undrawable point.
            path.Clear();
            path.MoveTo(from.x, from.y);
            path.LineTo(to.x, to.y);
            surface.StrokePath();
        }
    }
    else
    {
        const double side = m_dLineWidth;
        path.Clear();
        // Squares are centred on their points: a side of 4 at x 10 covers 8 to 12. They gather in
        // one path, filled once.
        for (const SXYPoint& point : points)
            if (IsDrawable(point))
                path.Rectangle(point.x - side / 2, point.y - side / 2, side, side);
        surface.FillPath();
    }
    surface.RestoreState();
}

} // namespace Vantry::DataModel::GUIWidgets
