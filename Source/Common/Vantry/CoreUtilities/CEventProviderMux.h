#pragma once

#include "Vantry/Core/CEventProvider.h"
#include "Vantry/Core/TCommand.h"
#include "Vantry/CoreUtilities/CCallbackHelper.h"

namespace Vantry::CoreUtilities {

// An event that fires whenever either of two sources fires. Both sources must outlive it.
class CEventProviderMux : public Core::CEventProvider
{
public:
    CEventProviderMux(Core::IEventProvider& first, Core::IEventProvider& second);
    ~CEventProviderMux() override;

    CEventProviderMux(const CEventProviderMux&) = delete;
    CEventProviderMux& operator=(const CEventProviderMux&) = delete;

private:
    void OnSource();

    Core::TCommand<CEventProviderMux> m_command;
    CCallbackHelper m_first;
    CCallbackHelper m_second;
};

} // namespace Vantry::CoreUtilities
