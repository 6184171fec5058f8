#pragma once

#include "Vantry/Core/CEventProvider.h"
#include "Vantry/Core/TCommand.h"

namespace Vantry::Core {

// Repeats, synchronously and in the firing thread, the events of another provider that
// can be exchanged at any time. The wrapped provider is not owned; it must outlive the
// wrapper or be unwrapped first.
class CEventProviderWrapper : public CEventProvider
{
public:
    CEventProviderWrapper();
    // Unwraps.
    ~CEventProviderWrapper() override;

    CEventProviderWrapper(const CEventProviderWrapper&) = delete;
    CEventProviderWrapper& operator=(const CEventProviderWrapper&) = delete;

    // Leaves the previous provider (every registration) and joins the new one; null unwraps.
    void SetWrapped(IEventProvider* pProvider);
    IEventProvider* GetWrapped() const { return m_pWrapped; }

private:
    void Relay();

    IEventProvider* m_pWrapped = nullptr;
    TCommand<CEventProviderWrapper> m_RelayCommand;
};

} // namespace Vantry::Core
