#pragma once

// A light widget showing an image through the image graphics it contains; its creator sets the
// image and the drawing options on that member.

#include "Vantry/GUI/CLightWidget.h"
#include "Vantry/Graphics/CImageGraphics.h"

namespace Vantry::GUI::LightWidgets {

class CBitmapLightWidget : public CLightWidget
{
public:
    CBitmapLightWidget();
    ~CBitmapLightWidget() override;

    using CLightWidget::GetGraphics;
    Graphics::CImageGraphics& GetGraphics() override { return m_Graphics; }

private:
    Graphics::CImageGraphics m_Graphics;
};

} // namespace Vantry::GUI::LightWidgets
