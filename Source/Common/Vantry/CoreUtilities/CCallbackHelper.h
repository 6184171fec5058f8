#pragma once

#include "Vantry/Core/ICommand.h"
#include "Vantry/Core/IEventProvider.h"

namespace Vantry::CoreUtilities {

// Keeps a command registered with a provider for exactly the guard's lifetime. Neither
// is owned; the command must outlive the guard.
class CCallbackHelper
{
public:
    CCallbackHelper(Core::IEventProvider& provider, Core::ICommand* pCommand);
    CCallbackHelper(Core::IEventProvider* pProvider, Core::ICommand* pCommand);
    virtual ~CCallbackHelper();

    CCallbackHelper(const CCallbackHelper&) = delete;
    CCallbackHelper& operator=(const CCallbackHelper&) = delete;

private:
    Core::IEventProvider* m_pProvider;
    Core::ICommand* m_pCommand;
};

} // namespace Vantry::CoreUtilities
