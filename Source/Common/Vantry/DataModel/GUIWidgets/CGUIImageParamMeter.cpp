/*
 * Wires a read-only param viewer and an inactive widget state into the meter graphics, with mouse
 * input switched off for the widget.
 */
#include "Vantry/DataModel/GUIWidgets/CGUIImageParamMeter.h"

namespace Vantry::DataModel::GUIWidgets {

CGUIImageParamMeter::CGUIImageParamMeter(const Objects::IConstCaptureParam* pParam)
    : m_Viewer(pParam), m_State(this), m_Graphics(m_Viewer, m_State)
{
    ConnectGraphics();
    SetMouseSensitive(false);
}

CGUIImageParamMeter::~CGUIImageParamMeter()
{
    DisconnectGraphics();
}

} // namespace Vantry::DataModel::GUIWidgets
