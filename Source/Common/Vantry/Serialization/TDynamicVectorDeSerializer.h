#pragma once

#include "Vantry/Serialization/ContainerStoredForm.h"

namespace Vantry::Serialization {

// Reads a framework dynamic vector (not owned) written by TVectorSerializer: the vector
// takes the stored count (elements kept through its copier, new ones default-made) and
// every element reads itself in place.
template <class TVector>
class TDynamicVectorDeSerializer : public virtual IDeSerialize
{
public:
    using Item = typename TVector::ValueType;

    TDynamicVectorDeSerializer(TVector* pVector, const char* prefix) : m_pVector(pVector), m_prefix(prefix) {}
    ~TDynamicVectorDeSerializer() override = default;

    // A count absent from a complete stream, negative or above the maximum stored count
    // is refused: false, vector unchanged. Without a count an incremental stream keeps
    // the size and updates the elements.
    bool DeSerialize(IReadDataStream& stream) override
    {
        if (m_pVector == nullptr)
            return false;

        int32_t count = 0;
        if (stream.ReadInt32(MakeContainerCountName(m_prefix).GetString(), count))
        {
            if (!IsStoredItemCountAccepted(count))
                return false;
            m_pVector->SetSize(count, true);
        }
        else if (!stream.IsIncremental())
        {
            return false;
        }

        bool result = true;
        for (int index = 0; index < m_pVector->GetCount(); ++index)
        {
            const Core::CCharString name = MakeContainerItemName(m_prefix, index);
            result = TContainerItem<Item>::Read(stream, name.GetString(), (*m_pVector)[index]) && result;
        }
        return result || stream.IsIncremental();
    }

private:
    TVector* m_pVector;
    const char* m_prefix;
};

} // namespace Vantry::Serialization
