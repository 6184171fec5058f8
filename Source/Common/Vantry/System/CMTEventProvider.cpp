/*
 * Puts one lock around the operations of the base event provider: each forwarding method takes
 * m_Lock for its whole scope and calls the CEventProvider method of the same name. The calls are
 * qualified because an unqualified one would enter the same method again without end.
 */
#include "Vantry/System/CMTEventProvider.h"

#include "Vantry/Core/CAutoLock.h"

namespace Vantry::System {

using Core::CAutoLock;
using Core::CEventProvider;
using Core::ICommand;

CMTEventProvider::CMTEventProvider() = default;

CMTEventProvider::~CMTEventProvider() = default;

void CMTEventProvider::AddListener(ICommand* pCommand)
{
    CAutoLock lock(m_Lock);
    CEventProvider::AddListener(pCommand);
}

void CMTEventProvider::AddListener(ICommand* pCommand) const
{
    CAutoLock lock(m_Lock);
    CEventProvider::AddListener(pCommand);
}

void CMTEventProvider::RemoveListener(ICommand*& pCommand, bool destroy)
{
    CAutoLock lock(m_Lock);
    CEventProvider::RemoveListener(pCommand, destroy);
}

void CMTEventProvider::RemoveAllListeners(ICommand* pCommand)
{
    CAutoLock lock(m_Lock);
    CEventProvider::RemoveAllListeners(pCommand);
}

void CMTEventProvider::Notify()
{
    // Held until the base call returns, so a RemoveListener from another thread waits for a
    // notification under way.
    CAutoLock lock(m_Lock);
    CEventProvider::Notify();
}

bool CMTEventProvider::EnableNotifications(bool enable)
{
    CAutoLock lock(m_Lock);
    return CEventProvider::EnableNotifications(enable);
}

bool CMTEventProvider::AreNotificationsEnabled() const
{
    CAutoLock lock(m_Lock);
    return CEventProvider::AreNotificationsEnabled();
}

int CMTEventProvider::GetSwallowedCount() const
{
    CAutoLock lock(m_Lock);
    return CEventProvider::GetSwallowedCount();
}

int CMTEventProvider::GetListenersCount() const
{
    // The count can be out of date once the lock is released; hold GetLock() around a decision
    // based on it.
    CAutoLock lock(m_Lock);
    return CEventProvider::GetListenersCount();
}

} // namespace Vantry::System
