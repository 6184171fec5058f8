/*
 * Paints a two-colour gradient that follows the axis of a parameter configuration. Changes to the
 * configuration or the colours only raise a redraw; Draw does the work, sampling positions from 0
 * to 1, turning each into a value and then a colour, and writing the pixels into a reused strip
 * bitmap. The strip is then stretched over the widget, so its resolution is independent of the
 * widget's size when the parameter has steps.
 */
#include "Vantry/DataModel/GUIWidgets/CColorScaleGraphics.h"

#include "Vantry/DataModel/GUIWidgets/ColorMapPixels.h"

#include <algorithm>
#include <cstdint>

namespace Vantry::DataModel::GUIWidgets {

CColorScaleGraphics::CColorScaleGraphics(Controls::IParamViewerConfig& config)
    : m_Config(config), m_pStrip(std::make_unique<Graphics::CDIBBitmap>(Core::C2DSize(0, 0), 32))
{
    m_Config.GetChangedEvent().AddListener(&m_RedrawCommand);
}

CColorScaleGraphics::~CColorScaleGraphics()
{
    // The configuration outlives this object, so a command left registered would be called after
    // its destruction.
    m_Config.GetChangedEvent().RemoveAllListeners(&m_RedrawCommand);
}

void CColorScaleGraphics::OnConfigChanged()
{
    RaiseRedraw();
}

// Raises no redraw itself; the new value is read by the next Draw.
bool CColorScaleGraphics::SetOpacity(double alpha)
{
    m_dOpacity = alpha;
    return true;
}

void CColorScaleGraphics::SetLowColor(const Graphics::RGBColor& color)
{
    Graphics::RgbToHsv(m_Colors, color);
    RaiseRedraw();
}

void CColorScaleGraphics::SetHighColor(const Graphics::RGBColor& color)
{
    Graphics::RgbToHsvEnd(m_Colors, color);
    RaiseRedraw();
}

void CColorScaleGraphics::SetOrientation(int orientation)
{
    SetAndRedraw(m_Orientation, orientation);
}

void CColorScaleGraphics::Draw(Graphics::IDrawSurface& surface) const
{
    const Objects::IConstParamInfo* pInfo = m_Config.GetParamInfo();
    if (pInfo == nullptr)
        return;
    const Core::C2DSize size = GetSize();
    const bool vertical = m_Orientation == kVertical;
    const int length = vertical ? size.GetHeight() : size.GetWidth();
    int n = length;
    const double steps = m_Config.GetZoomedStepsCount();
    // -1 means no steps, which keeps one sample per pixel of length.
    if (steps != -1.0)
        n = ColorMapPixels::SamplesFromSteps(steps, length);

    // Draw is const but still writes here, as the bitmap is reached through a pointer.
    Graphics::CDIBBitmap& strip = *m_pStrip;
    // At least two samples are needed, since the spacing below divides by n - 1.
    if (n > 1)
    {
        // Opacity is packed into each pixel, and DrawStretched is given 1.0.
        const int alpha = ColorMapPixels::AlphaByte(m_dOpacity);
        const double min = pInfo->GetMin();
        const double max = pInfo->GetMax();
        const Core::C2DSize stripSize = strip.GetSize();
        // Sized for the widget even when n is smaller, so 5 samples on a 200-pixel widget leave
        // room for the repeated pixel below.
        if (!vertical && stripSize.GetWidth() < std::max(n, size.GetWidth()))
            Graphics::Resize(strip, Core::C2DSize(std::max(n, size.GetWidth()), 1));
        else if (vertical && stripSize.GetHeight() < std::max(n, size.GetHeight()))
            Graphics::Resize(strip, Core::C2DSize(1, std::max(n, size.GetHeight())));
        auto* pPixels = static_cast<std::uint32_t*>(strip.GetPixels());
        if (pPixels == nullptr)
            return;
        // Going down one sample means skipping a whole row of the strip.
        const size_t stride = vertical ? static_cast<size_t>(strip.GetSize().GetWidth()) : 1;
        const double step = 1.0 / (n - 1);
        // Row 0 is the top, so a vertical strip starts at the high end and walks down. With n = 5
        // the step is 0.25 and both ends, 0 and 1, are sampled.
        double position = vertical ? 1.0 : 0.0;
        for (int i = 0; i < n; ++i)
        {
            const double value = m_Config.PositionToValue(position);
            // Normalises the value, not the position, so a bent axis bends the gradient: with a
            // range of 20 to 220, value 70 gives 0.25. An empty range skips the division by zero.
            const double t = max == min ? value - min : (value - min) / (max - min);
            Graphics::RGBColor color;
            Graphics::InterpolateHsv(m_Colors, color, t);
            pPixels[static_cast<size_t>(i) * stride] = ColorMapPixels::PackPixel(color, alpha);
            position += vertical ? -step : step;
        }
    }
    // The pixel after the strip repeats its last one: the bilinear filter reads half a pixel beyond
    // the strip's end, which would otherwise fade into the unused part of the bitmap.
    const Core::C2DSize stripSize = strip.GetSize();
    auto* pPixels = static_cast<std::uint32_t*>(strip.GetPixels());
    // When n fills the strip there is no pixel after it, and the write would run past the bitmap.
    if (pPixels != nullptr && n >= 1 && n < (vertical ? stripSize.GetHeight() : stripSize.GetWidth()))
    {
        const size_t stride = vertical ? static_cast<size_t>(stripSize.GetWidth()) : 1;
        pPixels[static_cast<size_t>(n) * stride] = pPixels[static_cast<size_t>(n - 1) * stride];
    }
    const Core::C2DRectangle source = vertical ? Core::C2DRectangle(0, 0, 1, n) : Core::C2DRectangle(0, 0, n, 1);
    ColorMapPixels::DrawStretched(surface, strip, source, Core::C2DRectangle(0, 0, size.GetWidth(), size.GetHeight()),
                                  1.0);
}

} // namespace Vantry::DataModel::GUIWidgets
