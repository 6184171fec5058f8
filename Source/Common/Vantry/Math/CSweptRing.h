#pragma once

#include "Vantry/Core/TDynamicVector.h"
#include "Vantry/Serialization/ContainerStoredForm.h"

#include <cstdint>

namespace Vantry::Math {

// The time ring and indexes of a recording of values or curves over time. Ring positions
// are logical indexes ANDed with the mask, so logical indexes may run below 0. The
// entries themselves are kept by the owner, position by position beside the times.
class CSweptRing
{
public:
    using DoubleVector = Core::TDynamicVector<double>;

    // Where a time offset falls in the recording.
    struct SLocation
    {
        enum EKind
        {
            kDefault, // before the oldest record, or nothing recorded
            kNewest,  // at or after the newest record: position from
            kBlend,   // between positions from and to, offset seconds after from
        };
        EKind kind = kDefault;
        int from = 0;
        int to = 0;
        double offset = 0.0;
        double span = 0.0; // time(to) - time(from)
    };

    // Ring size for a requested count n: n itself when it is a power of two of 2 or more,
    // 1 for 0 (or less), otherwise the next power of two above n; at most 2^30.
    static int GetRingSize(int count);

    // Sizes the time ring to the ring size of count (all 0) and forgets every record.
    void SetPointsCount(int count);
    // Back to the unsized state: no ring, current index and mask 0, no record.
    void Discard();

    int GetRingSize() const { return m_times.GetCount(); }
    int GetPointsCount() const { return m_pointsCount; }
    int GetCurrentIndex() const { return m_currentIndex; }
    int GetMask() const { return m_mask; }
    double GetPointsPerSecond() const { return m_pointsPerSecond; }
    double GetTime(int logicalIndex) const { return m_times[logicalIndex & m_mask]; }

    void SetDuration(double duration) { m_duration = duration; }
    double GetDuration() const { return m_duration; }

    // False when the ring is unsized, time is not finite, or something is recorded and
    // time is not later than the newest record.
    bool Accepts(double time) const;
    // Makes room for a record at time and returns its ring position; -1 (nothing
    // changed) when the record is not accepted.
    int Advance(double time);

    // Finds the records that enclose time(newest) + t.
    SLocation Locate(double t) const;

    // Evaluation shared by the owners: entry(position) answers for one record,
    // fallback() where no record applies.
    template <class TEntry, class TDefault>
    double Evaluate(double t, TDefault fallback, TEntry entry) const
    {
        const SLocation at = Locate(t);
        switch (at.kind)
        {
        case SLocation::kNewest:
            return entry(at.from);
        case SLocation::kBlend:
        {
            const double a = entry(at.from);
            const double b = entry(at.to);
            return a + (b - a) * at.offset / at.span;
        }
        case SLocation::kDefault:
            break;
        }
        return fallback();
    }

    // Calls visit(position) for every position of a valid record, oldest first.
    template <class TVisit>
    void ForEachValidPosition(TVisit visit) const
    {
        for (int index = m_currentIndex + 1 - m_pointsCount; index <= m_currentIndex; ++index)
            visit(index & m_mask);
    }

    // Writes "times", "currentIndex", "mask", "pointsCount", "duration", "pointsPerSecond".
    bool Serialize(Serialization::IWriteDataStream& stream) const;
    // Reads what Serialize writes; a value absent from a complete stream becomes 0. With
    // emptyTimesOnFailure a time list that fails in a complete stream leaves no times.
    // True when every value was read.
    bool DeSerialize(Serialization::IReadDataStream& stream, bool emptyTimesOnFailure);
    // True when the ring read is usable with entryCount entries: one entry per time, a
    // ring size of 2 or more that is a power of two and matches the mask, and a point
    // count and current index inside the ring.
    bool IsConsistent(int entryCount) const;

private:
    DoubleVector m_times;
    int32_t m_currentIndex = -1;
    int32_t m_mask = 0;
    int32_t m_pointsCount = 0;
    double m_duration = 0.0;
    double m_pointsPerSecond = 0.0;
};

// Writes a list of doubles under the child name, items "value" + index: the stored form
// of the swept rings ("values" and "times").
bool WriteSweptDoubles(Serialization::IWriteDataStream& stream, const char* childName, const char* prefix,
                       const CSweptRing::DoubleVector& values);
bool ReadSweptDoubles(Serialization::IReadDataStream& stream, const char* childName, const char* prefix,
                      CSweptRing::DoubleVector& values);
// Reads a 32-bit integer or a 64-bit float; absent from a complete stream it becomes 0.
template <class T>
bool ReadSweptNumber(Serialization::IReadDataStream& stream, const char* name, T& value);

} // namespace Vantry::Math
