/*
 * Assembles the two action buttons from their actions, a widget state and a user control, and
 * keeps the widget's enabled flag equal to the main action's. Each constructor connects the
 * graphics, subscribes to the action's enable event, then reads the current value once. Each
 * destructor undoes the connection and the subscription while the members still exist.
 */
#include "Vantry/DataModel/GUIWidgets/CGUIImageActionButton.h"

namespace Vantry::DataModel::GUIWidgets {

CGUIImageActionButton::CGUIImageActionButton(Objects::IConstAction* pAction, Objects::IConstAction* pRightAction)
    : m_Action(pAction)
    , m_RightAction(pRightAction)
    , m_State(this)
    , m_Graphics(&m_State)
    , m_UserControl(&CLightWidget::GetMouseListener(), &CLightWidget::GetKeyboardListener(), *this, m_Action,
                    m_RightAction, m_State)
    , m_ActionChangedCommand(this, &CGUIImageActionButton::OnActionChanged)
{
    ConnectGraphics();
    SetFocusOnHover(true);
    m_Action.GetEnableChangedEvent().AddListener(&m_ActionChangedCommand);
    // Sets the starting state without waiting for an enable event.
    OnActionChanged();
}

CGUIImageActionButton::~CGUIImageActionButton()
{
    DisconnectGraphics();
    // The command is declared last and so destroyed first; it has to leave the event before that,
    // since the action control outlives it.
    m_Action.GetEnableChangedEvent().RemoveAllListeners(&m_ActionChangedCommand);
}

void CGUIImageActionButton::OnActionChanged()
{
    SetEnabled(m_Action.IsEnabled());
}

CGUIInvisibleActionButton::CGUIInvisibleActionButton(Objects::IConstAction* pAction,
                                                     Objects::IConstAction* pRightAction)
    : m_Action(pAction)
    , m_RightAction(pRightAction)
    , m_State(this)
    , m_UserControl(&CLightWidget::GetMouseListener(), &CLightWidget::GetKeyboardListener(), *this, m_Action,
                    m_RightAction, m_State)
    , m_ActionChangedCommand(this, &CGUIInvisibleActionButton::OnActionChanged)
{
    ConnectGraphics();
    SetFocusOnHover(true);
    m_Action.GetEnableChangedEvent().AddListener(&m_ActionChangedCommand);
    OnActionChanged();
}

CGUIInvisibleActionButton::~CGUIInvisibleActionButton()
{
    DisconnectGraphics();
    m_Action.GetEnableChangedEvent().RemoveAllListeners(&m_ActionChangedCommand);
}

void CGUIInvisibleActionButton::OnActionChanged()
{
    SetEnabled(m_Action.IsEnabled());
}

} // namespace Vantry::DataModel::GUIWidgets
