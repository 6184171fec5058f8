/*
 * Shows a given drawable, substituting an owned empty one for null.
 */
#include "Vantry/GUI/LightWidgets/CGraphicsLightWidget.h"

#include "Vantry/Graphics/C2DGraphics.h"

namespace Vantry::GUI::LightWidgets {

CGraphicsLightWidget::CGraphicsLightWidget(Graphics::I2DGraphics* pGraphics, bool owned)
    : m_Graphics(pGraphics ? pGraphics : new Graphics::C2DEmptyGraphics(true, false), pGraphics ? owned : true)
{
    ConnectGraphics();
}

CGraphicsLightWidget::~CGraphicsLightWidget()
{
    // Disconnecting comes first because Reset may delete the graphics.
    DisconnectGraphics();
    m_Graphics.Reset();
}

} // namespace Vantry::GUI::LightWidgets
