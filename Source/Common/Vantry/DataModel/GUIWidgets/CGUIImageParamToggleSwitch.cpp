/*
 * Builds the two momentary switches, with and without images, each around one param control. A
 * single user control serves as both mouse and keyboard target and is given the param control and
 * the pushed state.
 */
#include "Vantry/DataModel/GUIWidgets/CGUIImageParamToggleSwitch.h"

namespace Vantry::DataModel::GUIWidgets {

namespace {
constexpr int kToggleSwitchSteps = 2;
} // namespace

CGUIImageParamToggleSwitch::CGUIImageParamToggleSwitch(Objects::ICaptureParam* pParam)
    : m_Control(pParam), m_State(this), m_Graphics(&m_State), m_UserControl(*this, m_Control, m_State)
{
    // Two steps leave the control just the two ends of the param's range.
    m_Control.SetStepsCount(kToggleSwitchSteps);
    SetFocusOnHover(true);
    ConnectGraphics();
}

CGUIImageParamToggleSwitch::~CGUIImageParamToggleSwitch()
{
    DisconnectGraphics();
}

CGUIInvisibleParamToggleSwitch::CGUIInvisibleParamToggleSwitch(Objects::ICaptureParam* pParam)
    : m_Control(pParam), m_State(this), m_UserControl(*this, m_Control, m_State)
{
    m_Control.SetStepsCount(kToggleSwitchSteps);
    SetFocusOnHover(true);
    ConnectGraphics();
}

CGUIInvisibleParamToggleSwitch::~CGUIInvisibleParamToggleSwitch()
{
    DisconnectGraphics();
}

} // namespace Vantry::DataModel::GUIWidgets
