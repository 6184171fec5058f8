#pragma once

#include "Vantry/Core/TCommand.h"
#include "Vantry/System/CLivenessToken.h"
#include "Vantry/System/CMTEventProvider.h"
#include "Vantry/System/IThreadInvoker.h"

namespace Vantry::DataModel {

// Repeats the events of a provider owned by another thread (the source thread) to
// listeners that run in a target thread. Each source event posts one notice to the target
// invoker; a fire in the target thread itself, or without a target invoker, notifies at
// once. Registration with the source and its removal run in the source thread; the
// constructor and the destructor wait for them. Notices still queued when the relay is
// destroyed do nothing. The source provider and both invokers must outlive the relay.
class CEventProviderMTProxy : public System::CMTEventProvider
{
public:
    CEventProviderMTProxy(Core::IEventProvider& source, System::IThreadInvoker* pTarget,
        System::IThreadInvoker* pSourceInvoker);
    ~CEventProviderMTProxy() override;

    CEventProviderMTProxy(const CEventProviderMTProxy&) = delete;
    CEventProviderMTProxy& operator=(const CEventProviderMTProxy&) = delete;

private:
    void Connect();
    void Disconnect();
    // In the firing thread, as a listener of the source.
    void Relay();

    System::IThreadInvoker* m_pSourceInvoker;
    System::IThreadInvoker* m_pTarget;
    Core::IEventProvider* m_pSource;
    Core::TCommand<CEventProviderMTProxy> m_RelayCommand;
    // Posted to the target inside a guarded command.
    Core::TCommand<Core::INotify> m_NotifyCommand;
    System::CLivenessToken m_Liveness;
};

} // namespace Vantry::DataModel
