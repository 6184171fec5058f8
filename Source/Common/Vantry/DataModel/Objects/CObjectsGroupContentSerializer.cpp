/*
 * Passes a group's members to the shared model object streams, which do the reading and writing,
 * while the two classes here handle a null group and the result.
 */
#include "Vantry/DataModel/Objects/CObjectsGroupContentSerializer.h"

#include "Vantry/DataModel/ModelObjectStreams.h"
#include "Vantry/DataModel/Objects/IObjectsGroup.h"

namespace Vantry::DataModel::Objects {

CObjectsGroupContentSerializer::CObjectsGroupContentSerializer(
    const IConstObjectsGroup* pGroup, const IDataModelPersistencyPolicy* pPolicy)
    : m_pGroup(pGroup), m_pPolicy(pPolicy)
{
}

bool CObjectsGroupContentSerializer::Serialize(Serialization::IWriteDataStream& stream) const
{
    return m_pGroup == nullptr || SerializeModelObjects(stream, m_pGroup->GetObjects(), m_pPolicy);
}

CObjectsGroupContentDeSerializer::CObjectsGroupContentDeSerializer(IObjectsGroup* pGroup, const IDataModelPersistencyPolicy* pPolicy)
    : m_pGroup(pGroup), m_pPolicy(pPolicy)
{
}

bool CObjectsGroupContentDeSerializer::DeSerialize(Serialization::IReadDataStream& stream)
{
    // Set even for a null group, because it records that the stream reached this object, not that
    // members were read.
    m_called = true;
    if (m_pGroup != nullptr)
        DeSerializeModelObjects(stream, m_pGroup->GetObjects(), m_pPolicy);
    return true;
}

} // namespace Vantry::DataModel::Objects
