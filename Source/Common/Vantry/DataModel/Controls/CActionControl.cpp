/*
 * Lets a widget follow one action at a time and passes the action's enable and info events on as
 * its own. Every change of action goes through ConnectAction, which moves the listeners and then
 * reports what differs for observers.
 */
#include "Vantry/DataModel/Controls/CActionControl.h"

#include "Vantry/DataModel/ListenerSubscription.h"

namespace Vantry::DataModel::Controls {

CActionControl::CActionControl(Objects::IConstAction* pAction)
    : m_EnableListener(&m_EnableChangedEvent, &Core::CEventProvider::Notify),
      m_InfoListener(&m_InfoChangedEvent, &Core::CEventProvider::Notify)
{
    ConnectAction(pAction);
}

CActionControl::~CActionControl()
{
    // No event from a control being destroyed.
    RemoveActionListeners();
    m_pAction = nullptr;
}

bool CActionControl::IsEnabled() const
{
    return m_pAction != nullptr && m_pAction->IsEnabled();
}

Core::IEventProvider& CActionControl::GetEnableChangedEvent() const
{
    return m_EnableChangedEvent;
}

void CActionControl::Connect(Objects::IConstAction& action)
{
    ConnectAction(&action);
}

void CActionControl::Disconnect()
{
    ConnectAction(nullptr);
}

void CActionControl::ConnectAction(Objects::IConstAction* pAction)
{
    // Taken while the old action is still set, since IsEnabled asks the current one. Going from
    // one enabled action to another therefore fires no enable-changed event; going from none to an
    // enabled one does.
    const bool wasEnabled = IsEnabled();
    RemoveActionListeners();
    m_pAction = pAction;
    if (pAction == nullptr)
    {
        // Losing the action shows only as a change of enabled state: neither the connected nor the
        // info event fires here.
        if (wasEnabled)
            m_EnableChangedEvent.Notify();
        return;
    }
    SubscribeOnce(pAction->GetEnableChangedEvent(), &m_EnableListener);
    SubscribeOnce(pAction->GetInfo().GetInfoChangedEvent(), &m_InfoListener);
    m_ActionConnectedEvent.Notify();
    if (IsEnabled() != wasEnabled)
        m_EnableChangedEvent.Notify();
    m_InfoChangedEvent.Notify();
}

void CActionControl::RemoveActionListeners()
{
    // Relies on m_pAction still being the old action, so it must run before the pointer is
    // replaced.
    if (m_pAction == nullptr)
        return;
    m_pAction->GetEnableChangedEvent().RemoveAllListeners(&m_EnableListener);
    m_pAction->GetInfo().GetInfoChangedEvent().RemoveAllListeners(&m_InfoListener);
}

} // namespace Vantry::DataModel::Controls
