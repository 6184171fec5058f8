#pragma once

#include "Vantry/Core/TCommand.h"
#include "Vantry/DataModel/Objects/CAction.h"

namespace Vantry::AppEngine {

class ICustomAction;

// The model action of a custom action: running it runs the custom action while the wrapper
// is enabled. Disconnecting unlinks the custom action and leaves it runnable.
class CCustomActionWrapper : public DataModel::Objects::CAction, public virtual DataModel::Objects::IConstActionWrapper
{
public:
    // Takes ownership of the action (may be null).
    explicit CCustomActionWrapper(ICustomAction* pAction);
    // Destroys the custom action first, then the action part.
    ~CCustomActionWrapper() override;

    CCustomActionWrapper(const CCustomActionWrapper&) = delete;
    CCustomActionWrapper& operator=(const CCustomActionWrapper&) = delete;

    // Unlinks the custom action; the command stays, so Execute still runs it.
    void Disconnect() override;

private:
    void RunCustomAction();

    ICustomAction* m_pAction;
    Core::TCommand<CCustomActionWrapper> m_RunCommand;
};

} // namespace Vantry::AppEngine
