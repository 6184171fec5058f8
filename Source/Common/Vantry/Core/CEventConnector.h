#pragma once

#include "Vantry/Core/ICommand.h"
#include "Vantry/Core/IDisconnect.h"
#include "Vantry/Core/IEventProvider.h"

namespace Vantry::Core {

// Remembers a command listening to an event (neither owned) so that disconnecting takes the
// command off the event. Destruction does nothing: the event may be gone by then.
class CEventConnector : public virtual IDisconnect
{
public:
    CEventConnector(IEventProvider* pEvent, ICommand* pCommand) : m_pEvent(pEvent), m_pCommand(pCommand) {}
    CEventConnector(const CEventConnector&) = delete;
    CEventConnector& operator=(const CEventConnector&) = delete;
    ~CEventConnector() override = default;

    // Removes every registration of the command, once.
    void Disconnect() override
    {
        if (m_pEvent != nullptr && m_pCommand != nullptr)
            m_pEvent->RemoveAllListeners(m_pCommand);
        m_pEvent = nullptr;
    }

private:
    IEventProvider* m_pEvent;
    ICommand* m_pCommand;
};

} // namespace Vantry::Core
