#pragma once

// Three-byte MIDI messages for the plug-in's MIDI tests.

#include "Vantry/Audio/MIDI/CMIDIEvent.h"

namespace MIDIEventTest {

inline Vantry::Audio::MIDI::CMIDIEvent Event(int status, int data1, int data2 = 0)
{
    Vantry::Audio::MIDI::CMIDIEvent event;
    event.SetSize(3);
    event.GetBytes()[0] = static_cast<unsigned char>(status);
    event.GetBytes()[1] = static_cast<unsigned char>(data1);
    event.GetBytes()[2] = static_cast<unsigned char>(data2);
    return event;
}

} // namespace MIDIEventTest
