/*
 * Turns recording times into ring positions, and time offsets into the records around them, while
 * the owners keep values or curves at the same positions. Advance moves m_currentIndex forward
 * under a power-of-two mask, overwriting the oldest record once the ring is full, and Locate
 * searches back from there. SetPointsCount must size the ring before Advance accepts a time, and
 * after DeSerialize the owner must check IsConsistent before using the ring.
 */
#include "Vantry/Math/CSweptRing.h"

#include "Vantry/Serialization/IReadDataStream.h"
#include "Vantry/Serialization/IWriteDataStream.h"
#include "Vantry/Serialization/TDynamicVectorDeSerializer.h"
#include "Vantry/Serialization/TVectorSerializer.h"

#include <bit>
#include <cmath>
#include <type_traits>

namespace Vantry::Math {

namespace {

// Larger rings could not be indexed by 32-bit positions.
constexpr int kMaxRingSize = 1 << 30;

} // namespace

template <class T>
bool ReadSweptNumber(Serialization::IReadDataStream& stream, const char* name, T& value)
{
    bool read = false;
    if constexpr (std::is_same_v<T, double>)
        read = stream.ReadFloat64(name, value);
    else
        read = stream.ReadInt32(name, value);
    if (!read && !stream.IsIncremental())
        value = T{};
    return read;
}

// The template body lives here and not in the header, so other files can link just the
// instantiations named here.
template bool ReadSweptNumber<int32_t>(Serialization::IReadDataStream&, const char*, int32_t&);
template bool ReadSweptNumber<double>(Serialization::IReadDataStream&, const char*, double&);

int CSweptRing::GetRingSize(int count)
{
    if (count <= 0)
        return 1;
    // The cap is tested before the shift: a count above 2^30 has bit width 31, and 1 << 31 does
    // not fit a positive int.
    if (count >= kMaxRingSize)
        return kMaxRingSize;
    const unsigned n = static_cast<unsigned>(count);
    if (n >= 2 && std::has_single_bit(n))
        return count;
    // 5 has bit width 3 and gives 8; 1 has bit width 1 and gives 2.
    return 1 << std::bit_width(n);
}

void CSweptRing::SetPointsCount(int count)
{
    const int size = GetRingSize(count);
    m_times.SetSize(size, true);
    for (double& time : m_times)
        time = 0.0;
    m_mask = size - 1;
    // With -1, Accepts takes a first record at whatever finite time, and that record lands on
    // position 0. m_pointsPerSecond is left alone because Locate uses it from two records on, when
    // Advance has set it anew.
    m_currentIndex = -1;
    m_pointsCount = 0;
}

void CSweptRing::Discard()
{
    m_times.SetSize(0, true);
    m_currentIndex = 0;
    m_mask = 0;
    m_pointsCount = 0;
}

bool CSweptRing::Accepts(double time) const
{
    // A time that is not finite would leave no later time to record.
    if (GetRingSize() == 0 || !std::isfinite(time))
        return false;
    return m_currentIndex == -1 || time > GetTime(m_currentIndex);
}

int CSweptRing::Advance(double time)
{
    if (!Accepts(time))
        return -1;
    const int size = GetRingSize();

    // With 8 positions the mask is 7: index 7 goes on to 8 & 7 = 0, and -1 goes to 0.
    m_currentIndex = (m_currentIndex + 1) & m_mask;
    if (m_pointsCount < size)
        ++m_pointsCount;
    m_times[m_currentIndex] = time;
    // Mean rate over the valid records. With 8 records and the newest at 0, the oldest is logical
    // index -7, and -7 & 7 = 1.
    if (m_pointsCount >= 2)
        m_pointsPerSecond = (m_pointsCount - 1) / (time - GetTime(m_currentIndex + 1 - m_pointsCount));
    return m_currentIndex;
}

// Example: times 0, 1, 2, 3 in a ring of 4, rate 1, t = -1.25. The target is 1.75. The guess
// trunc(-0.75) is moved to -1, giving index 2, whose time 2 is too late, so the search steps to
// index 1 and answers from 1, to 2, offset 0.75, span 1.
CSweptRing::SLocation CSweptRing::Locate(double t) const
{
    SLocation at;
    const int count = m_pointsCount;
    const int current = m_currentIndex;
    if (count == 0)
        return at;
    if (t >= 0)
    {
        at.kind = SLocation::kNewest;
        at.from = current & m_mask;
        return at;
    }
    if (count == 1)
        return at;

    const double target = GetTime(current) + t;
    const int oldest = current - count + 1;
    // Far past and NaN are answered here, before anything becomes an integer.
    if (!(target >= GetTime(oldest)))
        return at;

    // The recording rate guesses the position; the guess stays inside the valid records
    // and below the newest one (target may round to the newest time itself).
    double guess = std::trunc(m_pointsPerSecond * t + 0.5);
    // The negated test also catches a NaN guess, so the cast below gets a number in range.
    if (!(guess >= 1 - count))
        guess = 1 - count;
    if (guess > -1)
        guess = -1;
    int index = current + static_cast<int>(guess);

    // Climbs while the record is too early; the next loop then steps down to the last record not
    // later than target. An uneven recording rate therefore costs extra steps but does not change
    // the answer.
    while (index < current - 1 && target > GetTime(index))
        ++index;
    while (index > current - count)
    {
        if (target >= GetTime(index))
        {
            at.kind = SLocation::kBlend;
            at.from = index & m_mask;
            at.to = (index + 1) & m_mask;
            at.offset = target - GetTime(index);
            at.span = GetTime(index + 1) - GetTime(index);
            return at;
        }
        --index;
    }
    return at;
}

bool CSweptRing::Serialize(Serialization::IWriteDataStream& stream) const
{
    bool result = WriteSweptDoubles(stream, "times", "time", m_times);
    result = stream.WriteInt32("currentIndex", m_currentIndex) && result;
    result = stream.WriteInt32("mask", m_mask) && result;
    result = stream.WriteInt32("pointsCount", m_pointsCount) && result;
    result = stream.WriteFloat64("duration", m_duration) && result;
    result = stream.WriteFloat64("pointsPerSecond", m_pointsPerSecond) && result;
    return result;
}

bool CSweptRing::DeSerialize(Serialization::IReadDataStream& stream, bool emptyTimesOnFailure)
{
    bool result = ReadSweptDoubles(stream, "times", "time", m_times);
    if (!result && emptyTimesOnFailure && !stream.IsIncremental())
        m_times.SetSize(0, true);
    result = ReadSweptNumber(stream, "currentIndex", m_currentIndex) && result;
    result = ReadSweptNumber(stream, "mask", m_mask) && result;
    result = ReadSweptNumber(stream, "pointsCount", m_pointsCount) && result;
    result = ReadSweptNumber(stream, "duration", m_duration) && result;
    result = ReadSweptNumber(stream, "pointsPerSecond", m_pointsPerSecond) && result;
    return result;
}

bool CSweptRing::IsConsistent(int entryCount) const
{
    const int size = m_times.GetCount();
    // Computed in 64 bits because adding 1 to a stored mask of 2^31 - 1 would overflow an int. The
    // test for 2 or more comes before the unsigned cast, so negative masks are out by then.
    const int64_t maskSize = int64_t{m_mask} + 1;
    if (entryCount != size || maskSize < 2 || maskSize != size || !std::has_single_bit(static_cast<uint64_t>(maskSize)))
        return false;
    if (m_pointsCount < 0 || m_pointsCount > size || m_currentIndex < -1 || m_currentIndex > m_mask)
        return false;
    return m_currentIndex != -1 || m_pointsCount == 0;
}

bool WriteSweptDoubles(Serialization::IWriteDataStream& stream, const char* childName, const char* prefix,
                       const CSweptRing::DoubleVector& values)
{
    const Serialization::TVectorSerializer<CSweptRing::DoubleVector> writer(&values, prefix);
    return stream.WriteObject(childName, writer);
}

bool ReadSweptDoubles(Serialization::IReadDataStream& stream, const char* childName, const char* prefix,
                      CSweptRing::DoubleVector& values)
{
    Serialization::TDynamicVectorDeSerializer<CSweptRing::DoubleVector> reader(&values, prefix);
    return stream.ReadObject(childName, reader);
}

} // namespace Vantry::Math
