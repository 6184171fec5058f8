#pragma once

#include "Vantry/Serialization/IDeSerialize.h"

namespace Vantry::Containers {
class INamedAttributes;
}

namespace Vantry::Serialization {

// Reads an attribute set (not owned) written by CNamedAttributesSerializer. The set is
// replaced by what was read; a complete stream without "namedValues" leaves it empty and
// reports false, an incremental one keeps the attributes it leaves out and succeeds.
class CNamedAttributesDeSerializer : public virtual IDeSerialize
{
public:
    explicit CNamedAttributesDeSerializer(Containers::INamedAttributes* pAttributes);
    ~CNamedAttributesDeSerializer() override = default;

    bool DeSerialize(IReadDataStream& stream) override;

private:
    Containers::INamedAttributes* m_pAttributes;
};

} // namespace Vantry::Serialization
