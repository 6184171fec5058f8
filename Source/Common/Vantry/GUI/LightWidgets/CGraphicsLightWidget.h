#pragma once

// A light widget showing a drawable it is given, owned or borrowed; its size is the drawable's.

#include "Vantry/Core/TOwnership.h"
#include "Vantry/GUI/CLightWidget.h"
#include "Vantry/Graphics/I2DGraphics.h"

namespace Vantry::GUI::LightWidgets {

class CGraphicsLightWidget : public CLightWidget
{
public:
    // Owned graphics are deleted with the widget; borrowed ones must outlive it. Null stands for
    // an owned empty drawable that draws and hits nothing.
    CGraphicsLightWidget(Graphics::I2DGraphics* pGraphics, bool owned);
    ~CGraphicsLightWidget() override;

    using CLightWidget::GetGraphics;
    Graphics::I2DGraphics& GetGraphics() override { return *m_Graphics.Get(); }

private:
    Core::TOwnership<Graphics::I2DGraphics> m_Graphics;
};

} // namespace Vantry::GUI::LightWidgets
