#pragma once

// The read-only twin of the image param knob: a needle or LED meter showing a param's position
// as one frame of a film strip, with a strip for the active and one for the disabled widget.

#include "Vantry/DataModel/Controls/CParamViewer.h"
#include "Vantry/DataModel/GUIWidgets/CInactiveWidgetState.h"
#include "Vantry/DataModel/GUIWidgets/CParamKnobGraphics.h"
#include "Vantry/GUI/CLightWidget.h"

namespace Vantry::DataModel::GUIWidgets {

class CGUIImageParamMeter : public GUI::CLightWidget
{
public:
    // Not mouse sensitive.
    explicit CGUIImageParamMeter(const Objects::IConstCaptureParam* pParam = nullptr);
    ~CGUIImageParamMeter() override;

    using CLightWidget::GetGraphics;
    Graphics::I2DGraphics& GetGraphics() override { return m_Graphics; }

    Controls::CParamViewer& GetViewer() { return m_Viewer; }
    CGUIImageParamMeterGraphics& GetMeterGraphics() { return m_Graphics; }

private:
    Controls::CParamViewer m_Viewer;
    CInactiveWidgetState m_State;
    CGUIImageParamMeterGraphics m_Graphics;
};

} // namespace Vantry::DataModel::GUIWidgets
