#pragma once

#include "Vantry/Audio/MIDI/IConstMIDIEvent.h"
#include "Vantry/Containers/IConstVector.h"

namespace Vantry::Audio::MIDI {

// Accepts MIDI events; true when every event was accepted.
class IMIDITarget
{
public:
    virtual bool SendEvent(const IConstMIDIEvent& event) = 0;
    virtual bool SendEvents(const Containers::IConstVector<IConstMIDIEvent>& events) = 0;
    virtual ~IMIDITarget() = default;
};

} // namespace Vantry::Audio::MIDI
