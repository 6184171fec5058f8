#pragma once

// The grid widget: grid lines laid out from two param descriptions, each followed by an axis
// configuration the widget owns. It does not take the mouse unless told to.

#include "Vantry/DataModel/Controls/CParamViewerConfig.h"
#include "Vantry/DataModel/GUIWidgets/CGridGraphics.h"
#include "Vantry/GUI/CLightWidget.h"

namespace Vantry::DataModel::GUIWidgets {

class CGUIGrid : public GUI::CLightWidget
{
public:
    // Either description may be null; both are borrowed.
    CGUIGrid(const Objects::IConstParamInfo* pXInfo, const Objects::IConstParamInfo* pYInfo);
    ~CGUIGrid() override;

    using CLightWidget::GetGraphics;
    Graphics::I2DGraphics& GetGraphics() override { return m_Graphics; }

    Controls::CParamViewerConfig& GetXConfig() { return m_XConfig; }
    Controls::CParamViewerConfig& GetYConfig() { return m_YConfig; }
    CGridGraphics& GetGridGraphics() { return m_Graphics; }

private:
    Controls::CParamViewerConfig m_XConfig;
    Controls::CParamViewerConfig m_YConfig;
    CGridGraphics m_Graphics;
};

} // namespace Vantry::DataModel::GUIWidgets
