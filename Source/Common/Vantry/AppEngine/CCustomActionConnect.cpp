/*
 * Links a custom action to its host's model, lending it the host's message log for the length of
 * the call.
 */
#include "Vantry/AppEngine/CCustomActionConnect.h"

#include "Vantry/AppEngine/AppModelViews.h"
#include "Vantry/AppEngine/ICustomAction.h"
#include "Vantry/AppEngine/ICustomActionHost.h"

using Vantry::AppEngine::CLinkAppModel;
using Vantry::AppEngine::ICustomAction;
using Vantry::AppEngine::ICustomActionHost;

CCustomActionConnect::CCustomActionConnect(ICustomActionHost* pModelFactory, ICustomAction* pAction)
    : m_pModelFactory(pModelFactory), m_pAction(pAction)
{
}

bool CCustomActionConnect::Execute()
{
    if (!m_pModelFactory || !m_pAction)
        return false;
    CLinkAppModel model(*m_pModelFactory);
    Vantry::Core::IMessageLog* pPrevious = m_pAction->SetMessageLog(m_pModelFactory->GetMessageLog());
    const bool linked = m_pAction->Link(model);
    // Put back whether or not the link succeeded, so that the action does not go on using the
    // host's log afterwards.
    m_pAction->SetMessageLog(pPrevious);
    return linked;
}
