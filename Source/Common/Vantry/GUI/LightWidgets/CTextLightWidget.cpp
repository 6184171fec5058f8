#include "Vantry/GUI/LightWidgets/CTextLightWidget.h"

#include "Vantry/GUI/GUIServices.h"

#include <cstdint>

namespace Vantry::GUI::LightWidgets {

namespace {

// A system colour of the kind, unpacked from red | green << 8 | blue << 16.
Graphics::RGBColor SystemColor(int kind)
{
    const int bits = GetSystemColor(kind);
    return Graphics::RGBColor{static_cast<std::uint8_t>(bits & 0xFF), static_cast<std::uint8_t>((bits >> 8) & 0xFF),
                              static_cast<std::uint8_t>((bits >> 16) & 0xFF)};
}

constexpr int kTextColor = 0;
constexpr int kControlBackgroundColor = 3;

} // namespace

CTextLightWidget::CTextLightWidget(bool transparent) : m_Text(""), m_Drawer(&m_Text)
{
    m_Drawer.SetTransparent(transparent);
    m_Drawer.SetBackgroundColor(SystemColor(kControlBackgroundColor));
    m_Drawer.SetTextColor(SystemColor(kTextColor));
    ConnectGraphics();
}

CTextLightWidget::~CTextLightWidget()
{
    DisconnectGraphics();
}

} // namespace Vantry::GUI::LightWidgets
