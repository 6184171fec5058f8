/*
 * Runs the held script with the log given at construction, and does nothing when no script is set.
 */
#include "Vantry/AngelScriptEngine/CASCommand.h"

namespace Vantry::AngelScriptEngine {

CASCommand::CASCommand(IASScript* pScript, bool owned, Core::IMessageLog* pLog)
    : m_script(pScript, owned ? 1 : 0), m_pLog(pLog)
{
}

void CASCommand::Execute()
{
    if (IASScript* pScript = m_script.Get())
        pScript->Execute(m_pLog);
}

} // namespace Vantry::AngelScriptEngine
