/*
 * Subscribes to a provider in that provider's own thread and repeats its events in a target
 * thread. Each source event runs the relay command, which either notifies in place or queues a
 * guarded notice with the target invoker.
 */
#include "Vantry/DataModel/CEventProviderMTProxy.h"

namespace Vantry::DataModel {

CEventProviderMTProxy::CEventProviderMTProxy(Core::IEventProvider& source, System::IThreadInvoker* pTarget,
    System::IThreadInvoker* pSourceInvoker)
    : m_pSourceInvoker(pSourceInvoker), m_pTarget(pTarget), m_pSource(&source),
      m_RelayCommand(this, &CEventProviderMTProxy::Relay),
      m_NotifyCommand(static_cast<Core::INotify*>(this), &Core::INotify::Notify)
{
    m_pSourceInvoker->Invoke(new Core::TCommand<CEventProviderMTProxy>(this, &CEventProviderMTProxy::Connect), true);
}

CEventProviderMTProxy::~CEventProviderMTProxy()
{
    // Has to precede the destruction of the members: a notice still queued points at
    // m_NotifyCommand, which dies with this object.
    m_Liveness.Kill();
    m_pSourceInvoker->Invoke(new Core::TCommand<CEventProviderMTProxy>(this, &CEventProviderMTProxy::Disconnect), true);
}

void CEventProviderMTProxy::Connect()
{
    m_pSource->AddListener(&m_RelayCommand);
}

void CEventProviderMTProxy::Disconnect()
{
    m_pSource->RemoveAllListeners(&m_RelayCommand);
}

void CEventProviderMTProxy::Relay()
{
    if (!m_pTarget || m_pTarget->IsInvokerThread())
    {
        Notify();
        return;
    }
    m_pTarget->InvokeAsync(m_Liveness.CreateGuardedCommand(&m_NotifyCommand), true);
}

} // namespace Vantry::DataModel
