/*
 * Runs each command to completion in the caller's thread while holding one shared lock, so
 * commands from different threads take turns.
 */
#include "Vantry/System/CMutexThreadInvoker.h"

#include "Vantry/Core/CAutoLock.h"

namespace Vantry::System {

bool CMutexThreadInvoker::Invoke(Core::ICommand* pCommand, bool owned)
{
    if (!pCommand)
        return false;
    {
        Core::CAutoLock lock(m_Lock);
        pCommand->Execute();
    }
    // Deleted after this call's hold on the lock has ended.
    if (owned)
        delete pCommand;
    return true;
}

bool CMutexThreadInvoker::InvokeAsync(Core::ICommand* pCommand, bool owned)
{
    return Invoke(pCommand, owned);
}

bool CMutexThreadInvoker::IsInvokerThread() const
{
    return true;
}

} // namespace Vantry::System
