#pragma once

// Lookups of the model objects a built-in action links to. A miss is logged as an error when a
// log is given: "<id>: Unknown identifier (object does not exist)." or
// "<id>: Unknown <kind> identifier (wrong object type).".

#include "Vantry/AppEngine/IAppModelConnect.h"
#include "Vantry/Core/CCharString.h"
#include "Vantry/Runtime/IDynamicObject.h"

#include <type_traits>

namespace Vantry::Core {
class IMessageLog;
}

namespace Vantry::AppEngine::GUIActions {

void LogLinkError(Core::IMessageLog* pLog, const char* pId, const char* pKind);
// Logs the text as a warning (level 0) when there is a log.
void LogActionWarning(Core::IMessageLog* pLog, const char* pText);

// The object under the id as I (a const I is also found among the interfaces offered only for
// reading), or null; the kind is the word of the wrong-type message.
template <class I>
I* LinkObject(IAppModelConnect& model, const char* pId, const char* pKind, Core::IMessageLog* pLog)
{
    using Interface = std::remove_const_t<I>;
    Runtime::IDynamicObject* pObject = model.FindObject(pId);
    if (!pObject)
    {
        LogLinkError(pLog, pId, nullptr);
        return nullptr;
    }
    I* pInterface = Runtime::QueryInterfaceAs<Interface>(pObject);
    if constexpr (std::is_const_v<I>)
        if (!pInterface)
            pInterface = Runtime::QueryConstInterfaceAs<Interface>(pObject);
    if (!pInterface)
        LogLinkError(pLog, pId, pKind);
    return pInterface;
}

// LinkObject for an id that may be empty: an empty id links nothing and counts as linked.
template <class I>
bool LinkOptionalObject(IAppModelConnect& model, const Core::CCharString& id, const char* pKind,
                        Core::IMessageLog* pLog, I*& pObject)
{
    pObject = nullptr;
    if (id.IsEmpty())
        return true;
    pObject = LinkObject<I>(model, id.GetString(), pKind, pLog);
    return pObject != nullptr;
}

} // namespace Vantry::AppEngine::GUIActions
