#pragma once

#include "Vantry/Audio/MIDI/CMIDIEvent.h"

namespace Vantry::Audio::MIDI {

// Stable in-place sort of events by ascending time: equal times keep their order. Only the
// payloads move. No heap allocation; the stack holds a fixed merge buffer and a recursion of
// depth O(log count).
void SortMIDIEventsByTime(CMIDIEvent* events, int count);

} // namespace Vantry::Audio::MIDI
