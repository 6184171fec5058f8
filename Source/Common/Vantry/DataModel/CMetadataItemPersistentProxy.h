#pragma once

#include "Vantry/Core/CCharString.h"
#include "Vantry/Runtime/IDynamicObject.h"

#include <string>
#include <unordered_map>

namespace Vantry::Containers {
class IConstNamedAttributes;
}

namespace Vantry::Runtime {
class INamedObjectsFactory;
class IDynamicObjectsDictionary;
}

namespace Vantry::DataModel {

class IConstObjectInfo;
class IDataModelPersistencyPolicy;

// Stands for one named item of a metadata set (not owned): each interface asked for is made
// by the set once, kept, and handed back to the set when the proxy is destroyed.
class CMetadataItemPersistentProxy : public virtual Runtime::IDynamicObject
{
public:
    CMetadataItemPersistentProxy(const Runtime::INamedObjectsFactory& metadata, const char* pName);
    ~CMetadataItemPersistentProxy() override;

    CMetadataItemPersistentProxy(const CMetadataItemPersistentProxy&) = delete;
    CMetadataItemPersistentProxy& operator=(const CMetadataItemPersistentProxy&) = delete;

    void* QueryInterface(const char* pInterfaceId) override;
    const void* QueryConstInterface(const char* pInterfaceId) const override;

    const char* GetName() const { return m_name.GetString(); }

private:
    mutable std::unordered_map<std::string, void*> m_interfaces;
    Core::CCharString m_name;
    const Runtime::INamedObjectsFactory& m_metadata;
};

// Adds to the dictionary, owned and under the item's name, a proxy for every item of the
// description's metadata that is written with a model state: accepted by the policy as a
// metadata item, offering IValueSerializable and with its own description saved. Without a
// policy every serializable item is taken. True when at least one proxy was added.
bool AddMetadataProxiesForSaving(Runtime::IDynamicObjectsDictionary& dictionary, const IConstObjectInfo& info,
    const IDataModelPersistencyPolicy* pPolicy, const Containers::IConstNamedAttributes* pContext);
// The same for reading: items the policy lets load that offer IValueDeSerialize.
bool AddMetadataProxiesForLoading(Runtime::IDynamicObjectsDictionary& dictionary, const IConstObjectInfo& info,
    const IDataModelPersistencyPolicy* pPolicy, const Containers::IConstNamedAttributes* pContext);

} // namespace Vantry::DataModel
