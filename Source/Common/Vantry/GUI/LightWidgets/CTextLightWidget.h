#pragma once

// A light widget showing one line of text: the owner sets the text through the text value and
// the font and other options through the drawer, which redraws when the text changes.

#include "Vantry/DataModel/CCaptureText.h"
#include "Vantry/GUI/CLightWidget.h"
#include "Vantry/Graphics/CTextDrawer.h"

namespace Vantry::GUI::LightWidgets {

class CTextLightWidget : public CLightWidget
{
public:
    // Starts with an empty text in the system's text colour on the system's control background,
    // which is left undrawn when transparent.
    explicit CTextLightWidget(bool transparent);
    ~CTextLightWidget() override;

    using CLightWidget::GetGraphics;
    Graphics::CTextDrawer& GetGraphics() override { return m_Drawer; }
    DataModel::CCaptureText& GetText() { return m_Text; }

private:
    DataModel::CCaptureText m_Text;
    Graphics::CTextDrawer m_Drawer;
};

} // namespace Vantry::GUI::LightWidgets
