/*
 * Ties a command's registration to this object's lifetime: the constructors add it to the provider
 * and the destructor removes it, and a null provider makes both steps do nothing.
 */
#include "Vantry/CoreUtilities/CCallbackHelper.h"

namespace Vantry::CoreUtilities {

CCallbackHelper::CCallbackHelper(Core::IEventProvider& provider, Core::ICommand* pCommand)
    : CCallbackHelper(&provider, pCommand)
{
}

CCallbackHelper::CCallbackHelper(Core::IEventProvider* pProvider, Core::ICommand* pCommand)
    : m_pProvider(pProvider), m_pCommand(pCommand)
{
    if (m_pProvider)
        m_pProvider->AddListener(m_pCommand);
}

CCallbackHelper::~CCallbackHelper()
{
    if (m_pProvider)
        m_pProvider->RemoveAllListeners(m_pCommand);
}

} // namespace Vantry::CoreUtilities
