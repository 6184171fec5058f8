#pragma once

#include "Vantry/Serialization/IDeSerialize.h"

namespace Vantry::Serialization {

// Finds out what the stored form of a polymorphic object in an incremental stream
// carries, before the object itself is read.
class CTypeDeSerializerTester : public virtual IDeSerialize
{
public:
    CTypeDeSerializerTester() = default;
    ~CTypeDeSerializerTester() override = default;

    bool DeSerialize(IReadDataStream& stream) override;

    bool IsIncremental() const { return m_incremental; }
    bool IsTested() const { return m_tested; }
    bool GetIsNull() const { return m_isNull; }
    bool IsNullFound() const { return m_isNullFound; }
    bool IsTypeFound() const { return m_typeFound; }

    // True when the tested incremental stream carries only changed values of the held
    // object (neither a true "isNull" nor a "type"): a clone of the held object should
    // read them.
    bool CarriesChangesOnly() const
    {
        return m_tested && m_incremental && !(m_isNullFound && m_isNull) && !m_typeFound;
    }

private:
    bool m_incremental = false;
    bool m_tested = false;
    bool m_isNull = false;
    bool m_isNullFound = false;
    bool m_typeFound = false;
};

} // namespace Vantry::Serialization
