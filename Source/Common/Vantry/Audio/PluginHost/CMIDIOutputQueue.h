#pragma once

#include "Vantry/Audio/MIDI/CMIDIEvent.h"

#include <atomic>
#include <cstddef>
#include <memory>

namespace Vantry::Audio::PluginHost {

// A bounded queue of MIDI events without a lock: any number of threads push, one thread pops.
// Neither side ever waits for the other: a full queue refuses the event, and an event whose
// sender is still writing it ends what a pop can take for now. Events keep their order per
// sender. The storage is made at construction; pushing and popping allocate nothing.
class CMIDIOutputQueue
{
public:
    // The capacity is rounded up to a power of two (at least 2).
    explicit CMIDIOutputQueue(int capacity);
    CMIDIOutputQueue(const CMIDIOutputQueue&) = delete;
    CMIDIOutputQueue& operator=(const CMIDIOutputQueue&) = delete;

    // Any thread. False when the queue is full.
    bool Push(const MIDI::SMIDIEventPayload& payload);
    // The popping thread only. False when no finished event is waiting.
    bool Pop(MIDI::SMIDIEventPayload& payload);

    int GetCapacity() const { return static_cast<int>(m_Mask + 1); }

private:
    struct SCell
    {
        // The round of the cell: pos when free for the push of pos, pos + 1 once that event
        // is written.
        std::atomic<std::size_t> sequence{0};
        MIDI::SMIDIEventPayload payload;
    };

    std::unique_ptr<SCell[]> m_pCells;
    std::size_t m_Mask;
    alignas(64) std::atomic<std::size_t> m_PushPosition{0};
    alignas(64) std::size_t m_PopPosition = 0;
};

} // namespace Vantry::Audio::PluginHost
