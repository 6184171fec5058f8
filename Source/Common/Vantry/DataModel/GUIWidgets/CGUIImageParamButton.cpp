/*
 * Builds both param buttons around one param control and one pushable state, shared by the user
 * control and, in the image button, by the graphics.
 */
#include "Vantry/DataModel/GUIWidgets/CGUIImageParamButton.h"

namespace Vantry::DataModel::GUIWidgets {

CGUIImageParamButton::CGUIImageParamButton(Objects::ICaptureParam* pParam)
    : m_Control(pParam), m_State(this), m_Graphics(m_Control, m_State), m_UserControl(*this, m_Control, m_State)
{
    SetFocusOnHover(true);
    ConnectGraphics();
}

CGUIImageParamButton::~CGUIImageParamButton()
{
    // The graphics member still exists here; in the base destructor it would not.
    DisconnectGraphics();
}

CGUIInvisibleParamButton::CGUIInvisibleParamButton(Objects::ICaptureParam* pParam)
    : m_Control(pParam), m_State(this), m_UserControl(*this, m_Control, m_State)
{
    SetFocusOnHover(true);
    ConnectGraphics();
}

CGUIInvisibleParamButton::~CGUIInvisibleParamButton()
{
    DisconnectGraphics();
}

} // namespace Vantry::DataModel::GUIWidgets
