/*
 * Saves, restores, names and resets the objects of a data model by asking each one which
 * interfaces it answers. The registry calls pair objects with names and pass each pair to the
 * per-object call, which deals with the metadata child first and then moves the value. The
 * metadata step and TransferItems call each other, so items with metadata of their own nest. A
 * names iterator links the two halves of that step: the search leaves it on the first accepted
 * item and the transfer carries on from there.
 */
#include "Vantry/DataModel/ModelObjectStreams.h"

#include "Vantry/Core/CCharString.h"
#include "Vantry/DataModel/CDataModelPersistencyPolicy.h"
#include "Vantry/DataModel/CMetadataItemPersistentProxy.h"
#include "Vantry/DataModel/IConstObjectInfo.h"
#include "Vantry/DataModel/Objects/CEmptyDynamicPropertyValue.h"
#include "Vantry/DataModel/Objects/CaptureKinds.h"
#include "Vantry/DataModel/Objects/IObjectsGroup.h"
#include "Vantry/Runtime/IDynamicObjectsDictionary.h"
#include "Vantry/Serialization/CEmptyDataObject.h"
#include "Vantry/Serialization/CReadDataStreamAttribute.h"
#include "Vantry/Serialization/CWriteDataStreamAttribute.h"
#include "Vantry/Serialization/IReadDataStream.h"
#include "Vantry/Serialization/IValueSerializable.h"
#include "Vantry/Serialization/IWriteDataStream.h"

#include <memory>
#include <optional>
#include <type_traits>

namespace Vantry::DataModel {

namespace {

using NameIterator = Containers::IConstValueIterator<const char*>;

constexpr char kMetaSuffix[] = ".meta";

// Callers pass GetString() of the returned temporary straight into a stream call, and it lives
// until that call ends. An object named gain gets the child gain.meta.
Core::CCharString MetaNameOf(const char* pName)
{
    Core::CCharString name(pName);
    name.Append(kMetaSuffix);
    return name;
}

// One metadata item seen through a proxy, for the walks over a metadata set.
struct SMetadataItem
{
    SMetadataItem(const Runtime::INamedObjectsFactory& metadata, const char* pName) : proxy(metadata, pName) {}

    const IConstObjectInfo* GetInfo() const { return Runtime::QueryConstInterfaceAs<IConstObjectInfo>(&proxy); }

    // The description and the serializer are both queried from this proxy, so keep the item in
    // scope while either pointer is in use.
    CMetadataItemPersistentProxy proxy;
};

// What the writer (Saving) and the reader of the ".meta" child take from an item.
template <bool Saving>
using TItemSerializer = std::conditional_t<Saving, const Serialization::IValueSerializable, Serialization::IValueDeSerialize>;

// The item's serializer when the policy accepts the item as a metadata item, else null.
template <bool Saving>
TItemSerializer<Saving>* AcceptedItemSerializer(SMetadataItem& item, const Runtime::INamedObjectsFactory& metadata,
    const char* pName, const IDataModelPersistencyPolicy* pPolicy, const Containers::IConstNamedAttributes* pContext)
{
    // A null policy skips this filter only; the item is still refused below when its proxy lacks
    // the serializer interface.
    if (pPolicy != nullptr)
    {
        const bool accepted = Saving ? pPolicy->ShouldSaveMetadataItem(pContext, &metadata, pName)
                                     : pPolicy->ShouldLoadMetadataItem(pContext, &metadata, pName);
        if (!accepted)
            return nullptr;
    }
    if constexpr (Saving)
        return Runtime::QueryInterfaceAs<Serialization::IValueSerializable>(&item.proxy);
    else
        return Runtime::QueryInterfaceAs<Serialization::IValueDeSerialize>(&item.proxy);
}

// Moves the iterator to the first item (the current one included) that the writer or the
// reader takes; the first item written must also have its own description saved.
template <bool Saving>
void SkipToAcceptedItem(NameIterator& names, const Runtime::INamedObjectsFactory& metadata,
    const IDataModelPersistencyPolicy* pPolicy, const Containers::IConstNamedAttributes* pContext)
{
    // Does not call Begin, so the caller must have positioned the iterator. When nothing qualifies
    // it is left at its end.
    for (; !names.IsEnd(); names.Next())
    {
        SMetadataItem item(metadata, names.GetValue());
        if (AcceptedItemSerializer<Saving>(item, metadata, names.GetValue(), pPolicy, pContext) == nullptr)
            continue;
        // Only the starting item is tested here. If a, b and c are accepted and ShouldSave is
        // false for a alone, the child starts at b; later items are left to the check in
        // SerializeModelObjectMetaData.
        if (Saving && pPolicy != nullptr && !pPolicy->ShouldSave(pContext, item.GetInfo()))
            continue;
        return;
    }
}

// A names iterator on the first item the writer or the reader takes, or null when none.
template <bool Saving>
std::unique_ptr<NameIterator> FirstAcceptedItem(const Runtime::INamedObjectsFactory& metadata,
    const IDataModelPersistencyPolicy* pPolicy, const Containers::IConstNamedAttributes* pContext)
{
    std::unique_ptr<NameIterator> names(metadata.CreateNamesIterator());
    if (!names)
        return nullptr;
    names->Begin();
    SkipToAcceptedItem<Saving>(*names, metadata, pPolicy, pContext);
    // A non-null result therefore stands on an accepted item, and callers do not open a child with
    // nothing to transfer.
    if (names->IsEnd())
        return nullptr;
    return names;
}

// Writes or reads every accepted item from the iterator's position on, each with its own
// metadata first; the result is that of the first item.
template <bool Saving, class Stream>
bool TransferItems(Stream& stream, NameIterator& names, const Runtime::INamedObjectsFactory& metadata,
    const IDataModelPersistencyPolicy* pPolicy)
{
    // Empty until an item has been taken, so a first result of false differs from no result and a
    // later true cannot replace it.
    std::optional<bool> firstResult;
    for (; !names.IsEnd(); names.Next())
    {
        const char* pName = names.GetValue();
        SMetadataItem item(metadata, pName);
        // The search stopped at the first match, so the items after it are filtered here, now with
        // the context of the stream being transferred.
        auto* pSerializer = AcceptedItemSerializer<Saving>(item, metadata, pName, pPolicy, stream.GetContext());
        if (pSerializer == nullptr)
            continue;
        // Stays true when the policy leaves the value out, so an omitted item counts as a success.
        bool result = true;
        if constexpr (Saving)
        {
            // Recurses: an item with accepted metadata writes its own nested child into this same
            // stream before its value. The recursion ends at an item that has none.
            if (SerializeModelObjectMetaData(stream, pName, item.GetInfo(), pPolicy))
            {
                Serialization::CWriteDataStreamAttribute holder(stream, pName);
                result = pSerializer->Serialize(holder);
            }
        }
        else if (DeSerializeModelObjectMetaData(stream, pName, item.GetInfo(), pPolicy))
        {
            Serialization::CReadDataStreamAttribute holder(stream, pName);
            result = pSerializer->DeSerialize(holder);
        }
        if (!firstResult)
            firstResult = result;
    }
    // Having taken no item counts as success. The iterator is at its end now, so another transfer
    // needs a newly positioned one.
    return firstResult.value_or(true);
}

} // namespace

// Writes the ".meta" child: the accepted items from the iterator's position on.
class CMetaDataValueSerializer : public virtual Serialization::ISerialize
{
public:
    // Keeps references, so the metadata set and the iterator must outlive the WriteObject call.
    // Serialize is const yet advances the shared iterator, which makes this object good for one
    // pass.
    CMetaDataValueSerializer(const Runtime::INamedObjectsFactory& metadata, NameIterator& names,
        const IDataModelPersistencyPolicy* pPolicy)
        : m_metadata(metadata), m_names(names), m_pPolicy(pPolicy)
    {
    }
    ~CMetaDataValueSerializer() override = default;

    bool Serialize(Serialization::IWriteDataStream& stream) const override
    {
        return TransferItems<true>(stream, m_names, m_metadata, m_pPolicy);
    }

private:
    const Runtime::INamedObjectsFactory& m_metadata;
    NameIterator& m_names;
    const IDataModelPersistencyPolicy* m_pPolicy;
};

// Reads the ".meta" child into the accepted items from the iterator's position on.
class CMetaDataValueDeserializer : public virtual Serialization::IDeSerialize
{
public:
    CMetaDataValueDeserializer(const Runtime::INamedObjectsFactory& metadata, NameIterator& names,
        const IDataModelPersistencyPolicy* pPolicy)
        : m_metadata(metadata), m_names(names), m_pPolicy(pPolicy)
    {
    }
    ~CMetaDataValueDeserializer() override = default;

    bool DeSerialize(Serialization::IReadDataStream& stream) override
    {
        // Set before the transfer, so WasRead tells that the stream delivered the child, whatever
        // the items returned. A failed read thus does not lead to the reset to defaults.
        m_read = true;
        return TransferItems<false>(stream, m_names, m_metadata, m_pPolicy);
    }

    bool WasRead() const { return m_read; }

private:
    bool m_read = false;
    const Runtime::INamedObjectsFactory& m_metadata;
    NameIterator& m_names;
    const IDataModelPersistencyPolicy* m_pPolicy;
};

// The serializer is looked up before the stream is touched, so an object without one leaves
// neither metadata nor value behind.
bool SerializeModelObjectValue(Serialization::IWriteDataStream& stream, const char* pName,
    const Runtime::IDynamicObject& object, const IDataModelPersistencyPolicy* pPolicy)
{
    const auto* pSerializer = Runtime::QueryConstInterfaceAs<Serialization::IValueSerialize>(&object);
    if (pSerializer == nullptr)
        return false;
    // A refusal of the value ends here with true, although the metadata child may already have
    // been written.
    if (!SerializeModelObjectMetaData(stream, pName, Runtime::QueryConstInterfaceAs<IConstObjectInfo>(&object), pPolicy))
        return true;
    Serialization::CWriteDataStreamAttribute holder(stream, pName);
    return pSerializer->Serialize(holder);
}

bool DeSerializeModelObjectValue(Serialization::IReadDataStream& stream, const char* pName,
    Runtime::IDynamicObject& object, const IDataModelPersistencyPolicy* pPolicy)
{
    auto* pDeSerializer = Runtime::QueryInterfaceAs<Serialization::IValueDeSerialize>(&object);
    if (pDeSerializer == nullptr)
        return false;
    // The metadata is restored before ShouldLoad is asked inside this call, so the policy gets a
    // description whose metadata is already loaded.
    if (!DeSerializeModelObjectMetaData(stream, pName, Runtime::QueryConstInterfaceAs<IConstObjectInfo>(&object), pPolicy))
        return true;
    Serialization::CReadDataStreamAttribute holder(stream, pName);
    return pDeSerializer->DeSerialize(holder);
}

bool SerializeModelObjectMetaData(Serialization::IWriteDataStream& stream, const char* pName,
    const IConstObjectInfo* pInfo, const IDataModelPersistencyPolicy* pPolicy)
{
    const Runtime::INamedObjectsFactory* pMetadata = pInfo != nullptr ? pInfo->GetMetadata() : nullptr;
    // Without a description or a metadata set the policy is not asked, so the value of such an
    // object is written under any policy.
    if (pMetadata == nullptr)
        return true;
    if (const auto names = FirstAcceptedItem<true>(*pMetadata, pPolicy, stream.GetContext()))
    {
        const CMetaDataValueSerializer serializer(*pMetadata, *names, pPolicy);
        stream.WriteObject(MetaNameOf(pName).GetString(), serializer);
    }
    return pPolicy == nullptr || pPolicy->ShouldSave(stream.GetContext(), pInfo);
}

bool DeSerializeModelObjectMetaData(Serialization::IReadDataStream& stream, const char* pName,
    const IConstObjectInfo* pInfo, const IDataModelPersistencyPolicy* pPolicy)
{
    const Runtime::INamedObjectsFactory* pMetadata = pInfo != nullptr ? pInfo->GetMetadata() : nullptr;
    if (pMetadata == nullptr)
        return true;
    if (const auto names = FirstAcceptedItem<false>(*pMetadata, pPolicy, stream.GetContext()))
    {
        CMetaDataValueDeserializer deserializer(*pMetadata, *names, pPolicy);
        stream.ReadObject(MetaNameOf(pName).GetString(), deserializer);
        // Without the child a complete stream puts the accepted items back to their defaults.
        if (!deserializer.WasRead() && !stream.IsIncremental())
        {
            // The deserializer has not run, so its iterator still stands on the first accepted
            // item and the same code can read from an empty object. An incremental stream skips
            // this and leaves the items as they are.
            Serialization::CEmptyDataObject empty(false, stream.GetContext());
            deserializer.DeSerialize(empty);
        }
    }
    return pPolicy == nullptr || pPolicy->ShouldLoad(stream.GetContext(), pInfo);
}

bool SerializeModelObjects(Serialization::IWriteDataStream& stream,
    const Runtime::IConstDynamicObjectsDictionary& objects, const IDataModelPersistencyPolicy* pPolicy)
{
    // Objects and names are paired by position alone, so both iterators have to walk the registry
    // in the same order.
    const std::unique_ptr<Containers::IConstIterator<Runtime::IDynamicObject>> it(objects.CreateConstIterator());
    const std::unique_ptr<NameIterator> names(objects.CreateNameIterator());
    if (!it || !names)
        return true;
    bool result = true;
    for (it->Begin(), names->Begin(); !it->IsEnd() && !names->IsEnd(); it->Next(), names->Next())
    {
        const Runtime::IDynamicObject* pObject = it->GetValue();
        // A null entry or a failed object turns the result false without ending the loop, so the
        // siblings after it are still written.
        if (pObject == nullptr || !SerializeModelObjectValue(stream, names->GetValue(), *pObject, pPolicy))
            result = false;
    }
    return result;
}

bool DeSerializeModelObjects(Serialization::IReadDataStream& stream, Runtime::IDynamicObjectsDictionary& objects,
    const IDataModelPersistencyPolicy* pPolicy)
{
    bool result = true;
    // Priority picks the pass but does not sort within it: a, b and c with priorities 0, 1 and 2
    // are read as b, c, a.
    for (const bool priorityPass : {true, false})
    {
        const std::unique_ptr<Containers::IIterator<Runtime::IDynamicObject>> it(objects.CreateIterator());
        const std::unique_ptr<NameIterator> names(objects.CreateNameIterator());
        if (!it || !names)
            return true;
        for (it->Begin(), names->Begin(); !it->IsEnd() && !names->IsEnd(); it->Next(), names->Next())
        {
            Runtime::IDynamicObject* pObject = it->GetValue();
            // A null entry counts as having no priority, so it is passed over in the first pass
            // and turns the result false in the second.
            const bool hasPriority = pObject != nullptr
                && IsMetadataParamAboveZero(
                    Runtime::QueryConstInterfaceAs<IConstObjectInfo>(pObject), kMetadataPersistencePriority);
            if (hasPriority != priorityPass)
                continue;
            if (pObject == nullptr || !DeSerializeModelObjectValue(stream, names->GetValue(), *pObject, pPolicy))
                result = false;
        }
    }
    return result;
}

const char* GetModelObjectTypeId(const Runtime::IDynamicObject* pObject)
{
    if (pObject == nullptr)
        return nullptr;
    // ModelValueSerializerFactory registers these read-only interfaces for writable objects too,
    // so a writable param also yields the IConstCaptureParam name. The first interface answered,
    // in this order, decides.
    const Runtime::IRTTypeInfo* const kTypes[] = {
        &Runtime::TTypeInfo<Objects::IConstCaptureParam>::GetInstance(),
        &Runtime::TTypeInfo<Objects::IConstCaptureString>::GetInstance(),
        &Runtime::TTypeInfo<Objects::IConstCaptureCurve>::GetInstance(),
        &Runtime::TTypeInfo<Objects::IConstCaptureSurface>::GetInstance(),
        &Runtime::TTypeInfo<Objects::IConstCaptureCustomProperty>::GetInstance(),
        &Runtime::TTypeInfo<Objects::IConstObjectsGroup>::GetInstance(),
    };
    for (const Runtime::IRTTypeInfo* pType : kTypes)
    {
        if (pObject->QueryConstInterface(pType->GetTypeId()) != nullptr)
            return pType->GetTypeName();
    }
    return nullptr;
}

// Asks for writable interfaces, so an object offering only read-only ones stays untouched and
// returns false. The checks are not exclusive: an object answering several is reset through each.
bool ResetModelObject(Runtime::IDynamicObject& object)
{
    bool reset = false;
    if (auto* pParam = Runtime::QueryInterfaceAs<Objects::ICaptureParam>(&object))
    {
        pParam->SetValue(pParam->GetInfo().GetDefault());
        reset = true;
    }
    if (auto* pString = Runtime::QueryInterfaceAs<Objects::ICaptureString>(&object))
    {
        pString->SetValue("");
        reset = true;
    }
    if (auto* pProperty = Runtime::QueryInterfaceAs<Objects::ICaptureCustomProperty>(&object))
    {
        pProperty->SetValue(Objects::CEmptyDynamicPropertyValue());
        reset = true;
    }
    if (auto* pGroup = Runtime::QueryInterfaceAs<Objects::IObjectsGroup>(&object))
    {
        Runtime::IDynamicObjectsDictionary& members = pGroup->GetObjects();
        const std::unique_ptr<Containers::IIterator<Runtime::IDynamicObject>> it(members.CreateIterator());
        if (it)
        {
            for (it->Begin(); !it->IsEnd(); it->Next())
            {
                // Null members are skipped and a member's own result is ignored.
                if (Runtime::IDynamicObject* pMember = it->GetValue())
                    ResetModelObject(*pMember);
            }
        }
        // Also true for a group that is empty or whose members had nothing to reset.
        reset = true;
    }
    return reset;
}

} // namespace Vantry::DataModel
