/*
 * Gives an attribute set that lives elsewhere a stored form, by pairing a writer and a reader over
 * the same set.
 */
#pragma once

#include "Vantry/Serialization/CNamedAttributesDeSerializer.h"
#include "Vantry/Serialization/CNamedAttributesSerializer.h"
#include "Vantry/Serialization/ISerializable.h"

namespace Vantry::Containers {
class CNamedAttributes;
}

namespace Vantry::AppEngine {

// An attribute set (not owned) in its stored form, the child object "namedValues".
class CSerializableNamedAttributes : public virtual Serialization::ISerializable
{
public:
    // Both members are given this one pointer, so the set must stay alive for as long as either is
    // used.
    explicit CSerializableNamedAttributes(Containers::CNamedAttributes* pAttributes);
    bool Serialize(Serialization::IWriteDataStream& stream) const override;
    ~CSerializableNamedAttributes() override = default;
    bool DeSerialize(Serialization::IReadDataStream& stream) override;

private:
    Serialization::CNamedAttributesSerializer m_serializer;
    Serialization::CNamedAttributesDeSerializer m_deSerializer;
};

} // namespace Vantry::AppEngine
