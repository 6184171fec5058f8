/*
 * Draws a one-pixel outline in a colour and opacity kept here; a colour change announces itself
 * through the base's redraw event.
 */
#include "Vantry/Graphics/C2DRectangleGraphics.h"

#include "Vantry/Graphics/DrawOperations.h"
#include "Vantry/Graphics/IDrawSurface.h"

namespace Vantry::Graphics {

void C2DRectangleGraphics::Draw(IDrawSurface& surface) const
{
    const Core::C2DSize size = GetSize();
    if (size.GetWidth() == 0 && size.GetHeight() == 0)
        return;
    SetSourceColor(surface, RGBColor{m_Red, m_Green, m_Blue}, m_Opacity);
    // The surface may still carry another width from earlier drawing.
    surface.GetSettings().SetLineWidth(1.0);
    DrawPixelRectangle(surface, Core::C2DRectangle(0, 0, size.GetWidth(), size.GetHeight()));
}

bool C2DRectangleGraphics::SetOpacity(double opacity)
{
    // Unlike SetColor this raises no redraw event, so the new opacity shows at the next draw.
    m_Opacity = opacity;
    return true;
}

void C2DRectangleGraphics::SetColor(std::uint8_t red, std::uint8_t green, std::uint8_t blue)
{
    if (red == m_Red && green == m_Green && blue == m_Blue)
        return;
    // All three components are stored before the single event, so no listener sees a mixed colour.
    m_Red = red;
    m_Green = green;
    m_Blue = blue;
    RaiseRedraw();
}

} // namespace Vantry::Graphics
