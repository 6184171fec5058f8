#pragma once

#include "Vantry/Math/CSweptRing.h"
#include "Vantry/Math/IFunction.h"
#include "Vantry/Runtime/TTypeInfo.h"

namespace Vantry::Math {

inline constexpr Runtime::STypeIdentity kTypeCSweptValues{"Math::CSweptValues", "{852FDB81-5DDA-4440-9598-AF98A8CFBC3D}"};

// A curve over recorded numbers: x is a time offset in seconds, 0 for the newest record
// and negative for the past. Between two records the answer is a straight line; before
// the oldest record it is the default value.
class CSweptValues : public virtual IFunction
{
public:
    CSweptValues() = default;
    CSweptValues(const CSweptValues&) = default;
    CSweptValues& operator=(const CSweptValues&) = default;

    // Forgets every record and sizes the ring for count records (CSweptRing::GetRingSize).
    void SetPointsCount(int count);
    void SetDuration(double duration) { m_ring.SetDuration(duration); }
    double GetDuration() const { return m_ring.GetDuration(); }
    void SetDefaultValue(double value) { m_defaultValue = value; }
    double GetDefaultValue() const { return m_defaultValue; }
    // Records value at time (seconds); false, nothing changed, when time is not finite or
    // not later than the newest record, or the ring is unsized.
    bool AddValue(double time, double value);
    const CSweptRing& GetRing() const { return m_ring; }

    // Writes "version", "values", the ring and "defaultValue".
    bool Serialize(Serialization::IWriteDataStream& stream) const override;
    ~CSweptValues() override = default;
    const char* GetTypeId() const override;
    double GetValue(double t) const override;
    IFunction* Clone() const override;
    // A ring that does not fit together is discarded: the object is left unsized.
    bool DeSerialize(Serialization::IReadDataStream& stream) override;

private:
    double m_defaultValue = 0.0;
    CSweptRing::DoubleVector m_values;
    CSweptRing m_ring;
};

} // namespace Vantry::Math

VANTRY_DECLARE_TYPE_IDENTITY(Vantry::Math::kTypeCSweptValues, Vantry::Math::CSweptValues);
