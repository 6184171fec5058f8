#include "Vantry/AppEngine/CCustomActionWrapper.h"

#include "Vantry/AppEngine/ICustomAction.h"

#include <utility>

namespace Vantry::AppEngine {

CCustomActionWrapper::CCustomActionWrapper(ICustomAction* pAction)
    : m_pAction(pAction), m_RunCommand(this, &CCustomActionWrapper::RunCustomAction)
{
    SetCommand(&m_RunCommand, false);
}

CCustomActionWrapper::~CCustomActionWrapper()
{
    // A run reached from the action's own destructor finds no action.
    delete std::exchange(m_pAction, nullptr);
}

void CCustomActionWrapper::Disconnect()
{
    if (m_pAction)
        m_pAction->Unlink();
}

void CCustomActionWrapper::RunCustomAction()
{
    if (m_pAction)
        m_pAction->Execute();
}

} // namespace Vantry::AppEngine
