#pragma once

#include "Vantry/Serialization/ISerialize.h"

namespace Vantry::Containers {
class IConstNamedAttributes;
}

namespace Vantry::Serialization {

// Writes an attribute set (not owned) as the container "namedValues" with the prefix
// "item", each item holding the texts "name" and "value", sorted by name (strcmp).
class CNamedAttributesSerializer : public virtual ISerialize
{
public:
    explicit CNamedAttributesSerializer(const Containers::IConstNamedAttributes* pAttributes);
    ~CNamedAttributesSerializer() override = default;

    bool Serialize(IWriteDataStream& stream) const override;

private:
    const Containers::IConstNamedAttributes* m_pAttributes;
};

} // namespace Vantry::Serialization
