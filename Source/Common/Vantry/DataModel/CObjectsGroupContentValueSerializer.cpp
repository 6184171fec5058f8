/*
 * Writes a group's members as a child object and reads them back. Both classes write through
 * WriteGroup, which wraps the group in a content serializer living only for that call. Reading
 * goes into the separate writable group reference and also runs when the stream has no child.
 */
#include "Vantry/DataModel/CObjectsGroupContentValueSerializer.h"

#include "Vantry/DataModel/Objects/CObjectsGroupContentSerializer.h"
#include "Vantry/Serialization/CEmptyDataObject.h"
#include "Vantry/Serialization/IReadDataHolder.h"
#include "Vantry/Serialization/IWriteDataHolder.h"

namespace Vantry::DataModel {

namespace {

bool WriteGroup(Serialization::IWriteDataHolder& holder, const Objects::IConstObjectsGroup& group,
    const IDataModelPersistencyPolicy* pPolicy)
{
    const Objects::CObjectsGroupContentSerializer serializer(&group, pPolicy);
    return holder.WriteObject(serializer);
}

} // namespace

CObjectsGroupContentValueSerializer::CObjectsGroupContentValueSerializer(
    const Objects::IConstObjectsGroup& group, const IDataModelPersistencyPolicy* pPolicy)
    : m_group(group), m_pPolicy(pPolicy)
{
}

bool CObjectsGroupContentValueSerializer::Serialize(Serialization::IWriteDataHolder& holder) const
{
    return WriteGroup(holder, m_group, m_pPolicy);
}

CObjectsGroupContentValueDeSerializer::CObjectsGroupContentValueDeSerializer(const Objects::IConstObjectsGroup& group,
    const IDataModelPersistencyPolicy* pPolicy, Objects::IObjectsGroup& writableGroup)
    : m_group(group), m_pPolicy(pPolicy), m_writableGroup(writableGroup)
{
}

bool CObjectsGroupContentValueDeSerializer::Serialize(Serialization::IWriteDataHolder& holder) const
{
    return WriteGroup(holder, m_group, m_pPolicy);
}

bool CObjectsGroupContentValueDeSerializer::DeSerialize(Serialization::IReadDataHolder& holder)
{
    Objects::CObjectsGroupContentDeSerializer deserializer(&m_writableGroup, m_pPolicy);
    const bool read = holder.ReadObject(deserializer);
    // The result of ReadObject alone does not tell whether the members were visited, so the
    // deserializer is asked itself. If it never ran, it runs once on an empty object.
    if (!deserializer.WasCalled())
    {
        // The empty object carries the holder's incremental flag and context, so the members can
        // tell a complete stream, where missing means default, from an incremental one.
        Serialization::CEmptyDataObject empty(holder.IsIncremental(), holder.GetContext());
        deserializer.DeSerialize(empty);
    }
    // An absent group in an incremental stream is unchanged, not a failure.
    return read || holder.IsIncremental();
}

} // namespace Vantry::DataModel
