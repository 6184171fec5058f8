/*
 * Writes the messages for failed object links and for action warnings to a message log that may be
 * absent, in which case nothing is written.
 */
#include "Vantry/AppEngine/GUIActions/LinkedObjects.h"

#include "Vantry/Core/IMessageLog.h"

namespace Vantry::AppEngine::GUIActions {

void LogLinkError(Core::IMessageLog* pLog, const char* pId, const char* pKind)
{
    if (!pLog)
        return;
    Core::CCharString text(pId ? pId : "");
    // Id "gain" with kind "parameter" gives "gain: Unknown parameter identifier (wrong object
    // type)."; a null kind means that no object was found.
    if (pKind)
    {
        text.Append(": Unknown ");
        text.Append(pKind);
        text.Append(" identifier (wrong object type).");
    }
    else
        text.Append(": Unknown identifier (object does not exist).");
    pLog->Log(Core::IMessageLog::kError, text.GetString(), 0);
}

void LogActionWarning(Core::IMessageLog* pLog, const char* pText)
{
    if (pLog)
        pLog->Log(Core::IMessageLog::kWarning, pText, 0);
}

} // namespace Vantry::AppEngine::GUIActions
