#pragma once

#include "Vantry/Core/TIReturnCommand.h"

namespace Vantry::AppEngine {
class ICustomAction;
class ICustomActionHost;
} // namespace Vantry::AppEngine

// The link command of one custom action: links it against the model being built with the
// model element factory's log in force, then gives the action its own log back. Neither
// the factory nor the action is owned; the action's model action outlives the link pass.
class CCustomActionConnect : public virtual Vantry::Core::TIReturnCommand<bool>
{
public:
    CCustomActionConnect(Vantry::AppEngine::ICustomActionHost* pModelFactory,
                         Vantry::AppEngine::ICustomAction* pAction);
    ~CCustomActionConnect() override = default;

    CCustomActionConnect(const CCustomActionConnect&) = delete;
    CCustomActionConnect& operator=(const CCustomActionConnect&) = delete;

    // The action's link result.
    bool Execute() override;

private:
    Vantry::AppEngine::ICustomActionHost* m_pModelFactory;
    Vantry::AppEngine::ICustomAction* m_pAction;
};
