#pragma once

#include "Vantry/Audio/MIDI/CMIDIEvent.h"
#include "Vantry/Audio/MIDI/IMIDITarget.h"
#include "Vantry/Containers/TVectorAdapter.h"
#include "Vantry/Core/Array.h"

namespace Vantry::Audio::MIDI {

// Keeps the events it receives, in arrival order, in an array reserved at construction; also
// a queue moved forward block by block (AdvanceBlock). Without the grow flag a full buffer
// refuses events, and appending, clearing, copying within the capacity and advancing never
// allocate. No lock: the owner serialises every call.
class CBufferMIDITarget : public virtual IMIDITarget
{
public:
    using CConstEventsView = Containers::TConstVectorAdapter<CMIDIEvent, IConstMIDIEvent, Core::Array<CMIDIEvent>,
        Containers::TIdentityConverter<IConstMIDIEvent, CMIDIEvent>>;
    using CEventsView = Containers::TVectorAdapter<CMIDIEvent, IMIDIEvent, Core::Array<CMIDIEvent>,
        Containers::TIdentityConverter<IMIDIEvent, CMIDIEvent>>;

    explicit CBufferMIDITarget(int capacity = 0);
    CBufferMIDITarget(const CBufferMIDITarget&) = delete;
    CBufferMIDITarget& operator=(const CBufferMIDITarget&) = delete;

    bool SendEvent(const IConstMIDIEvent& event) override;
    // Stores what fits in vector order; false when some did not fit.
    bool SendEvents(const Containers::IConstVector<IConstMIDIEvent>& events) override;
    ~CBufferMIDITarget() override = default;

    // Views that follow the count; valid for the buffer's life.
    const Containers::IConstVector<IConstMIDIEvent>& GetEvents() const { return m_ReadView; }
    Containers::IVector<IMIDIEvent>& GetWritableEvents() { return m_WriteView; }
    int GetCount() const { return m_Events.m_Count; }
    int GetCapacity() const { return m_Events.m_Capacity; }
    bool IsSorted() const { return m_Sorted; }
    // When set, a full buffer grows to exactly the new count instead of refusing events.
    void SetGrow(bool grow) { m_Grow = grow; }
    bool IsGrow() const { return m_Grow; }

    void Clear();
    // Takes the other's grow flag, sorted flag and events; grows only when its count exceeds
    // this capacity.
    void CopyFrom(const CBufferMIDITarget& other);
    // Sorts by time (stably, at most once between two appends), drops the events before
    // blockLength and makes the rest relative to it.
    void AdvanceBlock(double blockLength);

private:
    // Reallocates to exactly capacity events, keeping the buffered ones.
    void Reserve(int capacity);

    bool m_Grow = false;
    Core::Array<CMIDIEvent> m_Events;
    bool m_Sorted = true;
    CConstEventsView m_ReadView;
    CEventsView m_WriteView;
};

} // namespace Vantry::Audio::MIDI
