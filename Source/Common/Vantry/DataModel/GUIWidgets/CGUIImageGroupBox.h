#pragma once

// A framed box drawn from nine images; it takes no input.

#include "Vantry/DataModel/GUIWidgets/CImageGroupBoxGraphics.h"
#include "Vantry/GUI/CLightWidget.h"

namespace Vantry::DataModel::GUIWidgets {

class CGUIImageGroupBox : public GUI::CLightWidget
{
public:
    // Not mouse sensitive.
    CGUIImageGroupBox();
    ~CGUIImageGroupBox() override;

    using CLightWidget::GetGraphics;
    Graphics::I2DGraphics& GetGraphics() override { return m_Graphics; }

    CImageGroupBoxGraphics& GetGroupBoxGraphics() { return m_Graphics; }

private:
    CImageGroupBoxGraphics m_Graphics;
};

} // namespace Vantry::DataModel::GUIWidgets
