/*
 * Turns a model and a fixed object name into a typed factory pointer, or into null with one logged
 * line that tells a missing object from one of the wrong type.
 */
#include "Vantry/Audio/PluginHost/ModelLookups.h"

#include "Vantry/Core/CCharString.h"

namespace Vantry::Audio::PluginHost {

void LogModelLookupError(Core::IMessageLog* pLog, const char* pId, bool exists)
{
    if (!pLog)
        return;
    // A null id becomes empty text, so the message then starts at its colon.
    Core::CCharString text(pId ? pId : "");
    text.Append(exists ? ": Unknown object identifier (wrong object type)."
                       : ": Unknown identifier (object does not exist).");
    pLog->Log(Core::IMessageLog::kError, text.GetString(), 0);
}

const Runtime::INamedObjectsFactory* FindGlobalObjects(AppEngine::IAppModelConnect& model, Core::IMessageLog* pLog)
{
    Runtime::IDynamicObject* pObject = model.FindObject("global");
    if (!pObject)
    {
        LogModelLookupError(pLog, "global", false);
        return nullptr;
    }
    // The answer is untyped, so this id and the type in the cast below must change together.
    void* pFactory = pObject->QueryInterface(kNamedObjectsFactoryId);
    if (!pFactory)
    {
        LogModelLookupError(pLog, "global", true);
        return nullptr;
    }
    return static_cast<const Runtime::INamedObjectsFactory*>(pFactory);
}

} // namespace Vantry::Audio::PluginHost
