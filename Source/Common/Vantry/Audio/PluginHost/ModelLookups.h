#pragma once

// Lookups of the model objects a hosting action links to. A miss is logged as an error when a
// log is given: "<id>: Unknown identifier (object does not exist)." or
// "<id>: Unknown object identifier (wrong object type).".

#include "Vantry/AppEngine/IAppModelConnect.h"
#include "Vantry/Core/IMessageLog.h"
#include "Vantry/Runtime/IDynamicObject.h"

#include <type_traits>

namespace Vantry::Runtime {
class INamedObjectsFactory;
} // namespace Vantry::Runtime

namespace Vantry::Audio::PluginHost {

// The interface id under which the model's "global" object answers its named-objects factory.
inline constexpr const char* kNamedObjectsFactoryId = "{DAAB4E88-C323-49DE-A272-A0BB8AD91134}";

void LogModelLookupError(Core::IMessageLog* pLog, const char* pId, bool exists);

// The object as I (a const I is also found among the interfaces offered only for reading).
template <class I>
I* FindModelObject(AppEngine::IAppModelConnect& model, const char* pId, Core::IMessageLog* pLog)
{
    using Interface = std::remove_const_t<I>;
    Runtime::IDynamicObject* pObject = model.FindObject(pId);
    if (!pObject)
    {
        LogModelLookupError(pLog, pId, false);
        return nullptr;
    }
    I* pInterface = Runtime::QueryInterfaceAs<Interface>(pObject);
    if constexpr (std::is_const_v<I>)
        if (!pInterface)
            pInterface = Runtime::QueryConstInterfaceAs<Interface>(pObject);
    if (!pInterface)
        LogModelLookupError(pLog, pId, true);
    return pInterface;
}

// The "global" object's named-objects factory.
const Runtime::INamedObjectsFactory* FindGlobalObjects(AppEngine::IAppModelConnect& model, Core::IMessageLog* pLog);

} // namespace Vantry::Audio::PluginHost
