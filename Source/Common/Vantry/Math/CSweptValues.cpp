/*
 * Keeps recorded numbers beside the times of a CSweptRing and interpolates between them. Positions
 * in m_values and in the ring correspond, so SetPointsCount sizes both, which has to happen before
 * AddValue accepts a record, and DeSerialize checks them against each other.
 */
#include "Vantry/Math/CSweptValues.h"

#include "Vantry/Runtime/TStaticFactory.h"
#include "Vantry/Serialization/IReadDataStream.h"
#include "Vantry/Serialization/IWriteDataStream.h"

VANTRY_REGISTER_STATIC_FACTORY(Vantry::Math::CSweptValues, Vantry::Math::IFunction);

namespace Vantry::Math {

void CSweptValues::SetPointsCount(int count)
{
    m_ring.SetPointsCount(count);
    m_values.SetSize(m_ring.GetRingSize(), true);
    for (double& value : m_values)
        value = 0.0;
}

bool CSweptValues::AddValue(double time, double value)
{
    // Advance both tests the time and moves the ring; at -1 it has changed nothing, so m_values
    // stays untouched too.
    const int position = m_ring.Advance(time);
    if (position < 0)
        return false;
    m_values[position] = value;
    return true;
}

bool CSweptValues::Serialize(Serialization::IWriteDataStream& stream) const
{
    bool result = stream.WriteInt32("version", 1);
    result = WriteSweptDoubles(stream, "values", "value", m_values) && result;
    result = m_ring.Serialize(stream) && result;
    result = stream.WriteFloat64("defaultValue", m_defaultValue) && result;
    return result;
}

const char* CSweptValues::GetTypeId() const
{
    return Runtime::TTypeInfo<CSweptValues>::Id();
}

// With 10 at 1 s and 20 at 3 s, t = -0.5 means 2.5 s, 1.5 into a span of 2: 10 + 10 * 1.5 / 2 =
// 17.5.
double CSweptValues::GetValue(double t) const
{
    return m_ring.Evaluate(
        t, [this] { return m_defaultValue; }, [this](int position) { return m_values[position]; });
}

IFunction* CSweptValues::Clone() const
{
    return new CSweptValues(*this);
}

bool CSweptValues::DeSerialize(Serialization::IReadDataStream& stream)
{
    int32_t version = 0;
    bool result = stream.ReadInt32("version", version);
    result = ReadSweptDoubles(stream, "values", "value", m_values) && result;
    result = m_ring.DeSerialize(stream, false) && result;
    result = ReadSweptNumber(stream, "defaultValue", m_defaultValue) && result;

    // Sizes that disagree would let ring positions index outside m_values, so ring, values and
    // default are reset together; the duration stays as read.
    if (!m_ring.IsConsistent(m_values.GetCount()))
    {
        m_values.SetSize(0, true);
        m_ring.Discard();
        m_defaultValue = 0.0;
        return stream.IsIncremental();
    }
    return result || stream.IsIncremental();
}

} // namespace Vantry::Math
