/*
 * Draws the grid in pixel space from the zoomed step count and default position of each axis. Draw
 * paints the x axis, then the y axis, then the x origin line. DrawAxis turns steps into pixel
 * positions in two walks away from the origin, and Line puts each position on the surface in the
 * style of its kind. Configuration changes raise a redraw, while zoom and size changes are passed
 * on as the extra pixels event.
 */
#include "Vantry/DataModel/GUIWidgets/CGridGraphics.h"

#include "Vantry/DataModel/GUIWidgets/StepWalk.h"
#include "Vantry/Graphics/DrawOperations.h"

#include <cmath>

namespace Vantry::DataModel::GUIWidgets {

CGridGraphics::CGridGraphics(Controls::IParamViewerConfig& xConfig, Controls::IParamViewerConfig& yConfig)
    : m_XConfig(xConfig), m_YConfig(yConfig)
{
    // The events are given pointers to member commands, so the destructor has to undo each
    // registration made here.
    m_XConfig.GetChangedEvent().AddListener(&m_RedrawCommand);
    m_YConfig.GetChangedEvent().AddListener(&m_RedrawCommand);
    m_XConfig.GetZoomChangedEvent().AddListener(&m_ExtraPixelsForwarder);
    m_YConfig.GetZoomChangedEvent().AddListener(&m_ExtraPixelsForwarder);
    GetSizeEvent().AddListener(&m_ExtraPixelsForwarder);
}

CGridGraphics::~CGridGraphics()
{
    m_XConfig.GetChangedEvent().RemoveAllListeners(&m_RedrawCommand);
    m_YConfig.GetChangedEvent().RemoveAllListeners(&m_RedrawCommand);
    m_XConfig.GetZoomChangedEvent().RemoveAllListeners(&m_ExtraPixelsForwarder);
    m_YConfig.GetZoomChangedEvent().RemoveAllListeners(&m_ExtraPixelsForwarder);
    GetSizeEvent().RemoveAllListeners(&m_ExtraPixelsForwarder);
}

void CGridGraphics::OnExtraPixelsChanged()
{
    m_ExtraPixelsChangedEvent.Notify();
}

void CGridGraphics::OnChanged()
{
    RaiseRedraw();
}

bool CGridGraphics::SetOpacity(double alpha)
{
    m_dOpacity = alpha;
    return true;
}

void CGridGraphics::SetXLinesEnabled(bool enabled)
{
    SetAndRedraw(m_bXLines, enabled);
}

void CGridGraphics::SetYLinesEnabled(bool enabled)
{
    SetAndRedraw(m_bYLines, enabled);
}

void CGridGraphics::SetColor(const Graphics::RGBColor& color)
{
    SetAndRedraw(m_Main.color, color);
}

void CGridGraphics::SetPenStyle(EPenStyle style)
{
    SetAndRedraw(m_Main.pen, style);
}

void CGridGraphics::SetKindWidth(double& member, double width)
{
    // A width that is not finite would put the drawing context into its error state.
    if (std::isfinite(width))
        SetAndRedraw(member, width);
}

void CGridGraphics::SetLineWidth(double width)
{
    SetKindWidth(m_Main.width, width);
}

void CGridGraphics::SetOriginColor(const Graphics::RGBColor& color)
{
    SetAndRedraw(m_Origin.color, color);
}

void CGridGraphics::SetOriginPenStyle(EPenStyle style)
{
    SetAndRedraw(m_Origin.pen, style);
}

void CGridGraphics::SetOriginLineWidth(double width)
{
    SetKindWidth(m_Origin.width, width);
}

void CGridGraphics::SetSubdivColor(const Graphics::RGBColor& color)
{
    SetAndRedraw(m_Subdiv.color, color);
}

void CGridGraphics::SetSubdivPenStyle(EPenStyle style)
{
    SetAndRedraw(m_Subdiv.pen, style);
}

void CGridGraphics::SetSubdivLineWidth(double width)
{
    SetKindWidth(m_Subdiv.width, width);
}

// The walks count from 1 up to this number, so zero or less gives no subdivision lines.
void CGridGraphics::SetXSubdivCount(int count)
{
    SetAndRedraw(m_XSubdivCount, count);
}

void CGridGraphics::SetYSubdivCount(int count)
{
    SetAndRedraw(m_YSubdivCount, count);
}

// Pixels by which the zoomed axis exceeds the visible one: a zoom of 2.5 over 200 pixels gives
// 300, a zoom of 1 gives 0.
double CGridGraphics::GetXExtraPixels() const
{
    return (m_XConfig.GetZoom() - 1) * GetSize().GetWidth();
}

double CGridGraphics::GetYExtraPixels() const
{
    return (m_YConfig.GetZoom() - 1) * GetSize().GetHeight();
}

// Limits q before narrowing it to int, since a position outside the int range would not survive
// the cast.
void CGridGraphics::Line(Graphics::IDrawSurface& surface, EAxis axis, long long q, const SLineKind& kind) const
{
    const Core::C2DSize size = GetSize();
    Graphics::SetSourceColor(surface, kind.color, m_dOpacity);
    Graphics::SetPenStyle(surface, kind.pen);
    surface.GetSettings().SetLineWidth(kind.width);
    // Lines are drawn only where the walks put them: inside the area, or just beside it.
    const auto at = static_cast<int>(q < -1000000 ? -1000000 : (q > 1000000000 ? 1000000000 : q));
    if (axis == EAxis::kX)
        Graphics::DrawPixelLine(surface, Core::C2DPoint(at, 0), Core::C2DPoint(at, size.GetHeight()));
    else
    {
        // Turns the count from the bottom into surface coordinates: with a height of 100, q 0
        // becomes y 99 and q 99 becomes y 0.
        const int y = size.GetHeight() - 1 - at;
        Graphics::DrawPixelLine(surface, Core::C2DPoint(0, y), Core::C2DPoint(size.GetWidth(), y));
    }
}

// Maps a position p to pixel p * span + 0.5, cut to a whole number. With 101 pixels, 11 steps and
// an origin of 0.5, d is 0.1 and span is 100, so the origin falls on 50 and the main lines on 60
// to 100 and 40 down to 0.
void CGridGraphics::DrawAxis(Graphics::IDrawSurface& surface, EAxis axis) const
{
    const bool isX = axis == EAxis::kX;
    const Controls::IParamViewerConfig& config = isX ? m_XConfig : m_YConfig;
    const Core::C2DSize size = GetSize();
    const long long length = isX ? size.GetWidth() : size.GetHeight();
    // A count of -1 stands for one step per pixel, which makes d * span one pixel.
    double n = config.GetZoomedStepsCount();
    if (n == -1)
        n = static_cast<double>(length);
    // A single step has no spacing, as n - 1 would be zero; written this way round, the test also
    // stops NaN.
    if (!(n > 1))
        return;
    const double d = 1.0 / (n - 1);
    const double o = config.GetDefaultPosition(false);
    const auto span = static_cast<double>(length - 1);
    // An origin that is not finite has no steps to walk.
    if (!std::isfinite(o) || !std::isfinite(d))
        return;
    const int subdivisions = isX ? m_XSubdivCount : m_YSubdivCount;
    const auto divisor = static_cast<double>(static_cast<float>(subdivisions + 1));
    // Distance of the k-th subdivision from its main line: three subdivisions cut a step into
    // four, so a step of 40 pixels puts them at 10, 20 and 30.
    auto sub = [d, span, divisor](int k) {
        return StepWalk::Truncate(static_cast<double>(static_cast<float>(k)) * d / divisor * span + 0.5);
    };
    // Steps whose subdivisions all fall on their main line.
    const bool dense = subdivisions <= 0 || sub(subdivisions) == 0;
    // q measured along the axis (y from the bottom).
    auto lineAt = [&](long long q, const SLineKind& kind) { Line(surface, axis, q, kind); };

    // The x origin is left to Draw, which paints it after both axes.
    if (!isX)
        lineAt(StepWalk::Truncate(o * span + 0.5), m_Origin);

    // Away from the origin towards the end of the axis (right, or up).
    {
        auto q = [o, d, span](long long j) { return StepWalk::Truncate((o + static_cast<double>(j) * d) * span + 0.5); };
        // The origin can lie before pixel 0, so the walk begins at the first step that reaches the
        // area.
        long long j = StepWalk::FirstStep(1, [&](long long i) { return q(i) >= 0; });
        bool havePrevious = false;
        long long previous = 0;
        while (j > 0)
        {
            const long long at = q(j);
            if (at >= length)
            {
                // The first step past the end is not drawn, but its subdivisions can reach back
                // inside: a step at 105 with a subdivision distance of 5 gives a line at 100 in an
                // area of 101 pixels.
                for (int k = 1; k <= subdivisions; ++k)
                    if (at - sub(k) >= 0 && at - sub(k) < length)
                        lineAt(at - sub(k), m_Subdiv);
                break;
            }
            if (dense && havePrevious && at == previous)
            {
                // Jumps over steps that share the pixel just drawn. With 1001 steps over 101
                // pixels a step is 0.1 pixel, so about ten of them fall on one pixel.
                j = StepWalk::FirstStep(j, [&](long long i) { return q(i) > previous; });
                continue;
            }
            for (int k = 1; k <= subdivisions; ++k)
                lineAt(at - sub(k), m_Subdiv);
            // Drawn after its subdivisions, so that it covers those that round onto it.
            lineAt(at, m_Main);
            havePrevious = true;
            previous = at;
            ++j;
            if (j > StepWalk::kLastStep)
                break;
        }
    }
    // Away from the origin towards the start (left, or down).
    {
        auto q = [o, d, span](long long j) { return StepWalk::Truncate((o - static_cast<double>(j) * d) * span + 0.5); };
        // The same walk mirrored: it begins at the first step before the far end, for an origin
        // beyond it, and stops below pixel 0.
        long long j = StepWalk::FirstStep(1, [&](long long i) { return q(i) < length; });
        bool havePrevious = false;
        long long previous = 0;
        while (j > 0)
        {
            const long long at = q(j);
            if (at < 0)
            {
                for (int k = 1; k <= subdivisions; ++k)
                    if (at + sub(k) >= 0 && at + sub(k) < length)
                        lineAt(at + sub(k), m_Subdiv);
                break;
            }
            if (dense && havePrevious && at == previous)
            {
                j = StepWalk::FirstStep(j, [&](long long i) { return q(i) < previous; });
                continue;
            }
            for (int k = 1; k <= subdivisions; ++k)
                lineAt(at + sub(k), m_Subdiv);
            lineAt(at, m_Main);
            havePrevious = true;
            previous = at;
            ++j;
            if (j > StepWalk::kLastStep)
                break;
        }
    }
}

void CGridGraphics::Draw(Graphics::IDrawSurface& surface) const
{
    const Core::C2DSize size = GetSize();
    if (size.GetWidth() < 1 || size.GetHeight() < 1)
        return;
    surface.SaveState();
    surface.GetSettings().SetLineWidth(1.0);
    if (m_bXLines)
        DrawAxis(surface, EAxis::kX);
    if (m_bYLines)
        DrawAxis(surface, EAxis::kY);
    // Drawn last to keep the x origin above the y lines. It needs n above 0 rather than above 1,
    // so a single step still shows it.
    if (m_bXLines)
    {
        double n = m_XConfig.GetZoomedStepsCount();
        if (n == -1)
            n = size.GetWidth();
        const double o = m_XConfig.GetDefaultPosition(false);
        if (n > 0 && std::isfinite(o))
            Line(surface, EAxis::kX, StepWalk::Truncate(o * (size.GetWidth() - 1) + 0.5), m_Origin);
    }
    surface.RestoreState();
}

} // namespace Vantry::DataModel::GUIWidgets
