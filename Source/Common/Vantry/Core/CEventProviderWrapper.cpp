/*
 * Registers one member command with whichever provider is wrapped and relays its events through
 * Notify.
 */
#include "Vantry/Core/CEventProviderWrapper.h"

namespace Vantry::Core {

CEventProviderWrapper::CEventProviderWrapper() : m_RelayCommand(this, &CEventProviderWrapper::Relay) {}

CEventProviderWrapper::~CEventProviderWrapper()
{
    SetWrapped(nullptr);
}

void CEventProviderWrapper::SetWrapped(IEventProvider* pProvider)
{
    // Leaving first keeps a provider that is set again at a single registration.
    if (m_pWrapped)
        m_pWrapped->RemoveAllListeners(&m_RelayCommand);
    m_pWrapped = pProvider;
    if (m_pWrapped)
        m_pWrapped->AddListener(&m_RelayCommand);
}

void CEventProviderWrapper::Relay()
{
    Notify();
}

} // namespace Vantry::Core
