/*
 * Forwards the events of two sources as its own: both helpers register the same command, which
 * calls OnSource.
 */
#include "Vantry/CoreUtilities/CEventProviderMux.h"

namespace Vantry::CoreUtilities {

CEventProviderMux::CEventProviderMux(Core::IEventProvider& first, Core::IEventProvider& second)
    : m_command(this, &CEventProviderMux::OnSource),
      m_first(first, &m_command),
      m_second(second, &m_command)
{
}

// Members are destroyed in reverse order, so both helpers unregister the command before it goes
// away.
CEventProviderMux::~CEventProviderMux() = default;

void CEventProviderMux::OnSource()
{
    Notify();
}

} // namespace Vantry::CoreUtilities
