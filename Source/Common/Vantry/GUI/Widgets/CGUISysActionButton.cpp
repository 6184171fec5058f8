/*
 * Keeps a button's text and enabled state in step with an action, and runs that action on a click.
 * Changes arrive through two listeners on m_Control.
 */
#include "Vantry/GUI/Widgets/CGUISysActionButton.h"

namespace Vantry::GUI {

CGUISysActionButton::CGUISysActionButton(DataModel::Objects::IConstAction* pAction)
    : m_Control(pAction), m_EnableListener(this, &CGUISysActionButton::OnControlEnableChanged),
      m_InfoListener(this, &CGUISysActionButton::OnControlInfoChanged)
{
    m_Control.GetEnableChangedEvent().AddListener(&m_EnableListener);
    m_Control.GetActionInfoChangedEvent().AddListener(&m_InfoListener);
    // The events report later changes only, so the starting state is read here.
    SetEnabled(m_Control.IsEnabled());
    OnControlInfoChanged();
}

CGUISysActionButton::~CGUISysActionButton()
{
    // The listeners are destroyed before m_Control, being declared after it, so its events must
    // let go of them first.
    m_Control.GetEnableChangedEvent().RemoveAllListeners(&m_EnableListener);
    m_Control.GetActionInfoChangedEvent().RemoveAllListeners(&m_InfoListener);
}

void CGUISysActionButton::OnClicked()
{
    DataModel::Objects::IConstAction* pAction = m_Control.GetAction();
    if (pAction && m_Control.IsEnabled())
        pAction->Execute();
}

void CGUISysActionButton::OnControlInfoChanged()
{
    if (DataModel::Objects::IConstAction* pAction = m_Control.GetAction())
        SetText(pAction->GetInfo().GetName());
}

} // namespace Vantry::GUI
