#pragma once

#include "Vantry/AngelScriptEngine/IASScript.h"
#include "Vantry/Core/ICommand.h"
#include "Vantry/Core/TOwnership.h"

namespace Vantry::AngelScriptEngine {

// The command that runs one script (script actions and action triggers).
class CASCommand : public virtual Core::ICommand
{
public:
    // pLog: the log the script reports to when it runs (null: the engine's current log).
    CASCommand(IASScript* pScript, bool owned, Core::IMessageLog* pLog);
    ~CASCommand() override = default;

    // Runs the script when one is set.
    void Execute() override;

    // Replaces the script; an owned script held before is deleted unless it is the new one.
    void SetScript(IASScript* pScript, bool owned) { m_script.Reset(pScript, owned ? 1 : 0); }
    Core::TOwnership<IASScript>& GetScript() { return m_script; }

private:
    Core::TOwnership<IASScript> m_script;
    Core::IMessageLog* m_pLog;
};

} // namespace Vantry::AngelScriptEngine
