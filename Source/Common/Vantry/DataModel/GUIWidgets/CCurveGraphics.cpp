#include "Vantry/DataModel/GUIWidgets/CCurveGraphics.h"

#include "Vantry/Graphics/DrawOperations.h"

#include <algorithm>
#include <cmath>

namespace Vantry::DataModel::GUIWidgets {

namespace {

// Samples per pixel of the curve's length, at most: a larger sample rate or positions count
// only costs time.
constexpr long long kMaxSamplesPerPixel = 64;

// cairo's round line join: a wide line keeps within half its width of every sample, where a
// miter would reach far above a narrow peak.
constexpr int kRoundJoin = 1;

// Positions that cannot be drawn: +inf above the top, -inf and not-a-number below the bottom.
double Drawable(double position)
{
    if (std::isnan(position))
        return -1.0;
    if (std::isinf(position))
        return position > 0 ? 2.0 : -1.0;
    return position;
}

bool SameRGB(const Graphics::RGBColor& a, const Graphics::RGBColor& b)
{
    return a == b;
}

} // namespace

CCurveGraphics::CCurveGraphics(Controls::ICurveViewer& viewer) : m_Viewer(viewer)
{
    m_Viewer.GetZoomChangedEvent().AddListener(&m_ExtraPixelsForwarder);
    GetSizeEvent().AddListener(&m_ExtraPixelsForwarder);
    m_Viewer.GetChangedEvent().AddListener(&m_RedrawCommand);
}

CCurveGraphics::~CCurveGraphics()
{
    m_Viewer.GetZoomChangedEvent().RemoveAllListeners(&m_ExtraPixelsForwarder);
    GetSizeEvent().RemoveAllListeners(&m_ExtraPixelsForwarder);
    m_Viewer.GetChangedEvent().RemoveAllListeners(&m_RedrawCommand);
}

void CCurveGraphics::OnExtraPixelsChanged()
{
    m_ExtraPixelsChangedEvent.Notify();
}

void CCurveGraphics::OnChanged()
{
    RaiseRedraw();
}

bool CCurveGraphics::SetOpacity(double alpha)
{
    m_dOpacity = alpha;
    return true;
}

void CCurveGraphics::SetColor(const Graphics::RGBColor& color)
{
    if (SameRGB(m_Color, color))
        return;
    m_Color = color;
    RaiseRedraw();
}

void CCurveGraphics::SetPenStyle(EPenStyle style)
{
    SetAndRedraw(m_PenStyle, style);
}

void CCurveGraphics::SetGraphStyle(EGraphStyle style)
{
    SetAndRedraw(m_GraphStyle, style);
}

void CCurveGraphics::SetSampleRate(float rate)
{
    // Compared as a float: a not-a-number rate is stored once, then equal to nothing.
    if (m_SampleRate == rate || (std::isnan(m_SampleRate) && std::isnan(rate)))
        return;
    m_SampleRate = rate;
    RaiseRedraw();
}

void CCurveGraphics::SetAntiAlias(bool antiAlias)
{
    SetAndRedraw(m_bAntiAlias, antiAlias);
}

void CCurveGraphics::SetAntiAliasMode(int mode)
{
    SetAndRedraw(m_AntiAliasMode, mode);
}

void CCurveGraphics::SetLineWidth(double width)
{
    // A width that is not finite would put the drawing context into its error state.
    if (!std::isfinite(width))
        return;
    SetAndRedraw(m_dLineWidth, width);
}

double CCurveGraphics::GetXExtraPixels() const
{
    return (m_Viewer.GetXConfig().GetZoom() - 1) * GetSize().GetWidth();
}

double CCurveGraphics::GetYExtraPixels() const
{
    return (m_Viewer.GetYConfig().GetZoom() - 1) * GetSize().GetHeight();
}

void CCurveGraphics::Draw(Graphics::IDrawSurface& surface) const
{
    m_LastRoad = ERoad::kNothing;
    const Core::C2DSize size = GetSize();
    const int w = size.GetWidth(), h = size.GetHeight();
    if (w < 1 || h < 1)
        return;
    const bool vertical = m_Viewer.IsVertical();
    const double length = vertical ? h : w;
    const float rate = m_SampleRate;

    // The samples: their count and their steps along x.
    long long count = 0;
    double stepH = 0, stepV = 0;
    const int positions = Graphics::SaturateToInt(m_Viewer.GetXConfig().GetZoomedStepsCount());
    if (positions == -1)
    {
        // A rate that is not finite and positive draws nothing, as 0 does.
        if (!(std::isfinite(rate) && rate > 0))
            return;
        const float product = static_cast<float>(length) * rate;
        const double rounded = std::floor(static_cast<double>(product) + 0.5);
        count = static_cast<long long>(std::min(rounded, static_cast<double>(kMaxSamplesPerPixel) * length));
        stepH = stepV = 1.0 / static_cast<double>(rate);
    }
    else
    {
        if (positions < 2)
            return;
        count = std::min<long long>(positions, kMaxSamplesPerPixel * static_cast<long long>(length));
        if (count < 2)
            return;
        stepH = (w - 1) / static_cast<double>(count - 1);
        stepV = (h - 1) / static_cast<double>(count - 1);
    }
    if (!(stepH > 0) || !(stepV > 0) || count <= 1)
        return;
    const double step = vertical ? stepV : stepH;
    const double last = length - 1;                      // the last pixel along x
    const double extent = (vertical ? w : h) - 1;        // the value axis
    const EGraphStyle style = m_GraphStyle;

    // Drawing state and transform, left as set.
    Graphics::SetSourceColor(surface, m_Color, m_dOpacity);
    surface.GetSettings().SetLineWidth(m_dLineWidth);
    surface.GetSettings().SetLineJoin(kRoundJoin);
    surface.GetSettings().SetAntialias(m_bAntiAlias ? m_AntiAliasMode : 1);
    Graphics::IDrawTransform& transform = surface.GetTransform();
    if (vertical)
        transform.Rotate(90);
    else
        transform.Translate(0, h);
    transform.Scale(1, -1);
    transform.Translate(0.5, 0.5);
    if (style != kCurve && style != kBarGraph && style != kFilled)
        return;

    const double base = Drawable(m_Viewer.GetYConfig().GetDefaultPosition(false)) * extent;

    // Only the samples across the clip, one step beyond it on each side.
    const Graphics::DrawRect clip = surface.GetClipping().GetClipExtents();
    const double cx = clip.origin.x, cw = clip.size.x;
    long long first = 0;
    if (cx - step > 0)
    {
        const double guess = std::ceil((cx - step) / step);
        first = guess >= static_cast<double>(count) ? count : static_cast<long long>(guess);
        while (first > 0 && static_cast<double>(first - 1) * step >= cx - step)
            --first;
        while (first < count && static_cast<double>(first) * step < cx - step)
            ++first;
    }
    if (std::isnan(cx))
        first = count;
    const double end = style == kBarGraph ? std::min(cx + step + cw, length) : cx + step + cw;

    Graphics::CCurveSpanRenderer::EKind kind = style == kCurve      ? Graphics::CCurveSpanRenderer::kLines
                                               : style == kBarGraph ? Graphics::CCurveSpanRenderer::kBars
                                                                    : Graphics::CCurveSpanRenderer::kFill;
    m_Renderer.SetBase(base);
    const bool spans = m_bSpansAllowed && m_Renderer.Begin(surface, kind, m_Color, m_dOpacity, m_dLineWidth,
                                                           m_bAntiAlias && m_AntiAliasMode != 1);
    m_LastRoad = spans ? ERoad::kSpans : ERoad::kPath;
    Graphics::IDrawPath& path = surface.GetPath();

    // The samples' x pixels; then, in one batch, their positions and the bounds of the x
    // intervals they stand for, turned into x values through the viewer (which keeps them
    // while the x mapping stays); then the curve's largest value over each interval. Sample
    // i stands for the pixels from the midpoint with sample i - 1 to the midpoint with
    // sample i + 1; the first and the last sample reach the plot's edges. One more sample, at
    // position 1, for the right edge where the samples stop short of it.
    long long index = first;
    m_SampleX.clear();
    for (double sampleX = static_cast<double>(first) * step; index < count && sampleX < end; ++index, sampleX += step)
        m_SampleX.push_back(sampleX);
    // The curve always reaches the right edge.
    const bool edge = style != kBarGraph && index >= count && !m_SampleX.empty() && m_SampleX.back() < last;
    const size_t drawn = m_SampleX.size();
    const size_t batch = drawn + (edge ? 1 : 0);
    m_SampleValues.clear();
    if (batch > 0)
    {
        m_SampleValues.resize(2 * batch + 1);
        double* bounds = m_SampleValues.data() + batch;
        for (size_t i = 0; i < batch; ++i)
        {
            const double x = i < drawn ? m_SampleX[i] : last;
            m_SampleValues[i] = x / last;
            bounds[i] = i > 0 ? (m_SampleX[i - 1] + x) / 2 : first > 0 ? x - step / 2 : 0.0;
        }
        bounds[batch] = index >= count ? last : m_SampleX[drawn - 1] + step / 2;
        for (size_t i = 0; i <= batch; ++i)
            bounds[i] = std::clamp(bounds[i], 0.0, last) / last;
        m_XValues.resize(m_SampleValues.size());
        m_Viewer.GetXValuesAt(m_SampleValues.data(), m_XValues.data(), static_cast<int>(m_SampleValues.size()));
        m_SampleValues.resize(batch);
        m_Viewer.GetLargestPositionsOfXValues(false, m_XValues.data(), m_XValues.data() + batch,
                                              m_SampleValues.data(), static_cast<int>(batch));
        for (double& v : m_SampleValues)
            v = Drawable(v) * extent;
    }
    const size_t samples = m_SampleX.size();

    bool any = false;
    double lastX = 0;
    if (style == kBarGraph)
    {
        for (size_t i = 0; i < samples; ++i)
        {
            const double x = m_SampleX[i];
            const double v = m_SampleValues[i];
            if (v == base)
                continue;
            if (spans)
                m_Renderer.AddBar(x, base, v);
            else
            {
                path.Clear();
                path.MoveTo(x, base);
                path.LineTo(x, v);
                surface.StrokePath();
            }
        }
        if (spans)
            m_Renderer.End();
        return;
    }

    if (!spans)
        path.Clear();
    for (size_t i = 0; i < samples; ++i)
    {
        const double x = m_SampleX[i];
        const double v = m_SampleValues[i];
        if (spans)
            m_Renderer.AddPoint(x, v);
        else if (!any)
        {
            if (style == kFilled)
            {
                path.MoveTo(x, base);
                path.LineTo(x, v);
            }
            else
                path.MoveTo(x, v);
        }
        else
            path.LineTo(x, v);
        any = true;
        lastX = x;
    }
    if (spans && style == kFilled)
        m_Renderer.MarkClose();
    if (edge)
    {
        const double v = m_SampleValues[samples];
        if (spans)
            m_Renderer.AddPoint(last, v);
        else
            path.LineTo(last, v);
    }
    if (spans)
    {
        m_Renderer.End();
        return;
    }
    if (style == kFilled)
    {
        if (any)
        {
            path.LineTo(lastX, base);
            path.Close();
            surface.FillPath();
        }
    }
    else
        surface.StrokePath();
}

bool CCurveGraphics::HitTest(const Core::C2DPoint& point) const
{
    const Core::C2DSize size = GetSize();
    const int w = size.GetWidth(), h = size.GetHeight();
    if (w < 1 || h < 1)
        return false;
    const double position = w > 1 ? point.GetX() / static_cast<double>(w - 1) : 0.0;
    const double y = Drawable(m_Viewer.GetPositionAt(false, position));
    const int yp = Graphics::SaturateToInt((h - 1) * (1 - y) + 0.5);
    const long long py = point.GetY();
    if (m_GraphStyle == kCurve)
        return static_cast<long long>(yp) - 2 <= py && py < static_cast<long long>(yp) + 2;
    const double base = Drawable(m_Viewer.GetYConfig().GetDefaultPosition(false));
    const int b = Graphics::SaturateToInt((h - 1) * (1 - base) + 0.5);
    if (py < b)
        return py >= yp;
    return py <= yp;
}

} // namespace Vantry::DataModel::GUIWidgets
