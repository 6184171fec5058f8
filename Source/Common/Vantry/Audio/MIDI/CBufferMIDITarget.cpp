/*
 * Buffers copies of MIDI events in one array. Appending writes behind the count and clears the
 * sorted flag; AdvanceBlock sorts only when that flag is clear, drops the elapsed events and
 * shifts the rest back in time. Both views wrap the same array.
 */
#include "Vantry/Audio/MIDI/CBufferMIDITarget.h"

#include "Vantry/Audio/MIDI/SortMIDIEventsByTime.h"

namespace Vantry::Audio::MIDI {

CBufferMIDITarget::CBufferMIDITarget(int capacity)
    : m_ReadView(m_Events)
    , m_WriteView(m_Events)
{
    if (capacity > 0)
        Reserve(capacity);
}

void CBufferMIDITarget::Reserve(int capacity)
{
    m_Events.SetCapacity(capacity);
    m_Events.m_Capacity = capacity;
}

bool CBufferMIDITarget::SendEvent(const IConstMIDIEvent& event)
{
    const int count = m_Events.m_Count;
    if (count >= m_Events.m_Capacity) {
        if (!m_Grow)
            return false;
        // The event may live in this buffer: copy it before the storage moves.
        const CMIDIEvent copy(event);
        Reserve(count + 1);
        m_Events[count] = copy;
    } else {
        m_Events[count] = event;
    }
    m_Events.m_Count = count + 1;
    m_Sorted = false;
    return true;
}

bool CBufferMIDITarget::SendEvents(const Containers::IConstVector<IConstMIDIEvent>& events)
{
    const int n = events.GetCount();
    if (n <= 0)
        return true;
    const int count = m_Events.m_Count;
    // Added as long long, since the sum of two int counts can exceed an int.
    const long long wanted = static_cast<long long>(count) + n;
    int newCount;
    bool accepted;
    if (m_Grow) {
        if (wanted > 0x7FFFFFFF)
            return false;
        newCount = static_cast<int>(wanted);
        accepted = true;
        if (newCount > m_Events.m_Capacity) {
            // Events of this very buffer stay reachable through the vector once the storage moved.
            if (&events == &m_ReadView) {
                Reserve(newCount);
                for (int i = 0; i < n; ++i)
                    m_Events[count + i] = m_Events[i];
                m_Events.m_Count = newCount;
                m_Sorted = false;
                return true;
            }
            Reserve(newCount);
        }
    } else {
        accepted = wanted <= m_Events.m_Capacity;
        // With capacity 8, 6 events held and 5 offered, 2 are stored and the answer is false. A
        // buffer already full is left unchanged, sorted flag included.
        newCount = accepted ? static_cast<int>(wanted) : m_Events.m_Capacity;
        if (newCount == count)
            return accepted;
    }
    for (int i = 0; i < newCount - count; ++i)
        m_Events[count + i] = events.GetAt(i);
    m_Events.m_Count = newCount;
    m_Sorted = false;
    return accepted;
}

void CBufferMIDITarget::Clear()
{
    m_Events.m_Count = 0;
    m_Sorted = true;
}

void CBufferMIDITarget::CopyFrom(const CBufferMIDITarget& other)
{
    if (&other == this)
        return;
    const int count = other.m_Events.m_Count;
    if (count > m_Events.m_Capacity) {
        // Emptied first, so that the reallocation has no old events to keep.
        m_Events.m_Count = 0;
        Reserve(count);
    }
    for (int i = 0; i < count; ++i)
        m_Events[i] = other.m_Events[i];
    m_Events.m_Count = count;
    m_Grow = other.m_Grow;
    m_Sorted = other.m_Sorted;
}

void CBufferMIDITarget::AdvanceBlock(double blockLength)
{
    const int count = m_Events.m_Count;
    if (count == 0) {
        m_Sorted = true;
        return;
    }
    if (!m_Sorted) {
        SortMIDIEventsByTime(m_Events.m_Items, count);
        m_Sorted = true;
    }
    int first = 0;
    // The negated test also counts a NaN time as elapsed. With times 10, 64 and 100 and a
    // blockLength of 64, only 10 is dropped and the others become 0 and 36.
    while (first < count && !(m_Events[first].GetTime() >= blockLength))
        ++first;
    if (first > 0) {
        // Moves towards the front in rising order, so no payload is overwritten before it is read.
        for (int i = first; i < count; ++i)
            m_Events[i - first].GetPayload() = m_Events[i].GetPayload();
        m_Events.m_Count = count - first;
    }
    for (int i = 0; i < m_Events.m_Count; ++i) {
        SMIDIEventPayload& payload = m_Events[i].GetPayload();
        // Subtracting the same value from each time keeps the order, so the sorted flag can stay
        // set.
        payload.time -= blockLength;
    }
}

} // namespace Vantry::Audio::MIDI
