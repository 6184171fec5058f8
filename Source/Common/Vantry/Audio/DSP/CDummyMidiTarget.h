#pragma once

#include "Vantry/Audio/MIDI/IMIDITarget.h"

namespace Vantry::Audio::DSP {

// MIDI target that accepts and drops every event.
class CDummyMidiTarget : public MIDI::IMIDITarget
{
public:
    bool SendEvent(const MIDI::IConstMIDIEvent&) override { return true; }
    bool SendEvents(const Containers::IConstVector<MIDI::IConstMIDIEvent>&) override { return true; }
    ~CDummyMidiTarget() override = default;
};

} // namespace Vantry::Audio::DSP
