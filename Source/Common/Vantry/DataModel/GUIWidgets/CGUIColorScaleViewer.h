#pragma once

// The colour scale: a windowless widget owning the param viewer configuration its strip follows
// and the drawer. It does not take the mouse.

#include "Vantry/DataModel/Controls/CParamViewerConfig.h"
#include "Vantry/DataModel/GUIWidgets/CColorScaleGraphics.h"
#include "Vantry/GUI/CLightWidget.h"

namespace Vantry::DataModel::GUIWidgets {

class CGUIColorScaleViewer : public GUI::CLightWidget
{
public:
    // The description (or null) is borrowed; a later one goes through the configuration's
    // ConnectInfo.
    explicit CGUIColorScaleViewer(const Objects::IConstParamInfo* pInfo = nullptr);
    ~CGUIColorScaleViewer() override;

    using CLightWidget::GetGraphics;
    Graphics::I2DGraphics& GetGraphics() override { return m_Graphics; }

    Controls::CParamViewerConfig& GetConfig() { return m_Config; }
    CColorScaleGraphics& GetColorScaleGraphics() { return m_Graphics; }

private:
    Controls::CParamViewerConfig m_Config;
    CColorScaleGraphics m_Graphics;
};

} // namespace Vantry::DataModel::GUIWidgets
