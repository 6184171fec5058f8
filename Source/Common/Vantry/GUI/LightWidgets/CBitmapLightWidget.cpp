/*
 * Connects the contained image graphics once constructed and disconnects it before it is
 * destroyed.
 */
#include "Vantry/GUI/LightWidgets/CBitmapLightWidget.h"

namespace Vantry::GUI::LightWidgets {

CBitmapLightWidget::CBitmapLightWidget()
{
    ConnectGraphics();
}

CBitmapLightWidget::~CBitmapLightWidget()
{
    DisconnectGraphics();
}

} // namespace Vantry::GUI::LightWidgets
