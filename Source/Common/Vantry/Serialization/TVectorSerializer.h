#pragma once

#include "Vantry/Serialization/ContainerStoredForm.h"

namespace Vantry::Serialization {

// Writes a framework dynamic vector (not owned) in the container form under the prefix.
template <class TVector>
class TVectorSerializer : public virtual ISerialize
{
public:
    using Item = typename TVector::ValueType;

    TVectorSerializer(const TVector* pVector, const char* prefix) : m_pVector(pVector), m_prefix(prefix) {}
    ~TVectorSerializer() override = default;

    // Every write is attempted; true only when all succeeded.
    bool Serialize(IWriteDataStream& stream) const override
    {
        if (m_pVector == nullptr)
            return false;
        const int count = m_pVector->GetCount();
        bool result = stream.WriteInt32(MakeContainerCountName(m_prefix).GetString(), count);
        for (int index = 0; index < count; ++index)
        {
            const Core::CCharString name = MakeContainerItemName(m_prefix, index);
            result = TContainerItem<Item>::Write(stream, name.GetString(), (*m_pVector)[index]) && result;
        }
        return result;
    }

private:
    const TVector* m_pVector;
    const char* m_prefix;
};

} // namespace Vantry::Serialization
