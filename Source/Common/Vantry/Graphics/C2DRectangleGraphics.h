#pragma once

#include "Vantry/Graphics/C2DGraphics.h"
#include "Vantry/Graphics/RGBColor.h"

#include <cstdint>

namespace Vantry::Graphics {

// A one-pixel outline of its rectangle, on the pixel centres. Never hit, always transparent.
class C2DRectangleGraphics : public C2DGraphicsBase
{
public:
    C2DRectangleGraphics() = default;

    void Draw(IDrawSurface& surface) const override;
    bool HitTest(const Core::C2DPoint&) const override { return false; }
    bool SetOpacity(double opacity) override;
    bool IsTransparent() const override { return true; }

    // Redraws when a component changes.
    void SetColor(std::uint8_t red, std::uint8_t green, std::uint8_t blue);
    RGBColor GetColor() const { return RGBColor{m_Red, m_Green, m_Blue}; }

private:
    std::uint8_t m_Red = 255;
    std::uint8_t m_Green = 255;
    std::uint8_t m_Blue = 255;
    double m_Opacity = 1.0;
};

} // namespace Vantry::Graphics
