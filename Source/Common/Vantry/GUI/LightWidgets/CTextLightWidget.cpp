/*
 * Sets the drawer's options before connecting it, and disconnects it while it still exists.
 */
#include "Vantry/GUI/LightWidgets/CTextLightWidget.h"

#include "Vantry/GUI/GUIServices.h"

namespace Vantry::GUI::LightWidgets {

namespace {

// System colour kinds.
constexpr int kTextColor = 0;
constexpr int kControlBackgroundColor = 3;

} // namespace

// The drawer points at m_Text, so m_Text must stay declared before it, to be built first and
// destroyed last.
CTextLightWidget::CTextLightWidget(bool transparent) : m_Text(""), m_Drawer(&m_Text)
{
    m_Drawer.SetTransparent(transparent);
    m_Drawer.SetBackgroundColor(GetSystemRGBColor(kControlBackgroundColor));
    m_Drawer.SetTextColor(GetSystemRGBColor(kTextColor));
    ConnectGraphics();
}

CTextLightWidget::~CTextLightWidget()
{
    DisconnectGraphics();
}

} // namespace Vantry::GUI::LightWidgets
