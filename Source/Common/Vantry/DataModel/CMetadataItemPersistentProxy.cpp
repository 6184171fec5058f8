/*
 * Puts the items of an object's metadata into a dictionary, so that they can be saved or loaded by
 * name. AddMetadataProxies walks the names and builds a proxy for each, and the saving or loading
 * rule decides whether it goes in. The rules query the proxy itself, so the interfaces they obtain
 * stay cached in it for later use. Proxies refer to the metadata set without owning it, so the set
 * must outlive the dictionary's entries.
 */
#include "Vantry/DataModel/CMetadataItemPersistentProxy.h"

#include "Vantry/DataModel/IConstObjectInfo.h"
#include "Vantry/DataModel/IDataModelPersistencyPolicy.h"
#include "Vantry/Runtime/IDynamicObjectsDictionary.h"
#include "Vantry/Runtime/INamedObjectsFactory.h"
#include "Vantry/Serialization/IValueSerializable.h"

#include <memory>

namespace Vantry::DataModel {

namespace {

constexpr std::size_t kInitialBuckets = 16;

template <class Accept>
bool AddMetadataProxies(Runtime::IDynamicObjectsDictionary& dictionary, const IConstObjectInfo& info, Accept accept)
{
    const Runtime::INamedObjectsFactory* pMetadata = info.GetMetadata();
    if (pMetadata == nullptr)
        return false;
    const std::unique_ptr<Containers::IConstValueIterator<const char*>> names(pMetadata->CreateNamesIterator());
    if (!names)
        return false;
    bool added = false;
    for (names->Begin(); !names->IsEnd(); names->Next())
    {
        const char* pName = names->GetValue();
        auto pProxy = std::make_unique<CMetadataItemPersistentProxy>(*pMetadata, pName);
        // A refused proxy is deleted at the end of the pass and hands its interfaces back. Add
        // stands left of the || so that it runs for each accepted item; with the operands swapped,
        // the first success would skip all later ones.
        if (accept(*pMetadata, pName, *pProxy))
            added = dictionary.Add(pName, pProxy.release(), true) || added;
    }
    return added;
}

} // namespace

CMetadataItemPersistentProxy::CMetadataItemPersistentProxy(const Runtime::INamedObjectsFactory& metadata, const char* pName)
    : m_interfaces(kInitialBuckets), m_name(pName), m_metadata(metadata)
{
    m_interfaces.max_load_factor(1.0f);
}

CMetadataItemPersistentProxy::~CMetadataItemPersistentProxy()
{
    for (const auto& [id, pInterface] : m_interfaces)
    {
        // The id has to be the one given to Create, since the set may choose how to delete the
        // object from it.
        if (pInterface != nullptr)
            m_metadata.Release(pInterface, id.c_str());
    }
}

void* CMetadataItemPersistentProxy::QueryInterface(const char* pInterfaceId)
{
    if (pInterfaceId == nullptr)
        return nullptr;
    const auto it = m_interfaces.find(pInterfaceId);
    if (it != m_interfaces.end())
        return it->second;
    void* pInterface = m_metadata.Create(m_name.GetString(), pInterfaceId, nullptr);
    // A null answer is kept too, so an interface the item lacks is asked for only once. Answers
    // for an empty id are not kept.
    if (*pInterfaceId != '\0')
        m_interfaces.emplace(pInterfaceId, pInterface);
    return pInterface;
}

const void* CMetadataItemPersistentProxy::QueryConstInterface(const char* pInterfaceId) const
{
    // Asking makes and keeps the item's interface; the proxy's own state does not change.
    return const_cast<CMetadataItemPersistentProxy*>(this)->QueryInterface(pInterfaceId);
}

bool AddMetadataProxiesForSaving(Runtime::IDynamicObjectsDictionary& dictionary, const IConstObjectInfo& info,
    const IDataModelPersistencyPolicy* pPolicy, const Containers::IConstNamedAttributes* pContext)
{
    return AddMetadataProxies(dictionary, info,
        [&](const Runtime::INamedObjectsFactory& metadata, const char* pName, CMetadataItemPersistentProxy& proxy)
        {
            if (pPolicy != nullptr && !pPolicy->ShouldSaveMetadataItem(pContext, &metadata, pName))
                return false;
            if (Runtime::QueryInterfaceAs<Serialization::IValueSerializable>(&proxy) == nullptr)
                return false;
            // The item's own description is put to the policy here, and is null when the item does
            // not offer IConstObjectInfo.
            return pPolicy == nullptr
                || pPolicy->ShouldSave(pContext, Runtime::QueryConstInterfaceAs<IConstObjectInfo>(&proxy));
        });
}

bool AddMetadataProxiesForLoading(Runtime::IDynamicObjectsDictionary& dictionary, const IConstObjectInfo& info,
    const IDataModelPersistencyPolicy* pPolicy, const Containers::IConstNamedAttributes* pContext)
{
    return AddMetadataProxies(dictionary, info,
        [&](const Runtime::INamedObjectsFactory& metadata, const char* pName, CMetadataItemPersistentProxy& proxy)
        {
            if (pPolicy != nullptr && !pPolicy->ShouldLoadMetadataItem(pContext, &metadata, pName))
                return false;
            // Unlike saving, loading does not put the item's own description to the policy.
            return Runtime::QueryInterfaceAs<Serialization::IValueDeSerialize>(&proxy) != nullptr;
        });
}

} // namespace Vantry::DataModel
