/*
 * Joins a separate writer and reader of one attribute set behind a single serializable object,
 * passing each call straight on and returning its result.
 */
#include "Vantry/AppEngine/CSerializableNamedAttributes.h"

#include "Vantry/Containers/CNamedAttributes.h"

namespace Vantry::AppEngine {

CSerializableNamedAttributes::CSerializableNamedAttributes(Containers::CNamedAttributes* pAttributes)
    : m_serializer(pAttributes), m_deSerializer(pAttributes)
{
}

bool CSerializableNamedAttributes::Serialize(Serialization::IWriteDataStream& stream) const
{
    return m_serializer.Serialize(stream);
}

bool CSerializableNamedAttributes::DeSerialize(Serialization::IReadDataStream& stream)
{
    return m_deSerializer.DeSerialize(stream);
}

} // namespace Vantry::AppEngine
