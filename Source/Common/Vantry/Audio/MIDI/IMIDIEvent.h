/*
 * Extends the read-only event with setters and writable bytes; the using-declaration keeps the
 * const GetBytes visible beside the new overload.
 */
#pragma once

#include "Vantry/Audio/MIDI/IConstMIDIEvent.h"

namespace Vantry::Audio::MIDI {

// Writable MIDI event.
class IMIDIEvent : public virtual IConstMIDIEvent
{
public:
    using IConstMIDIEvent::GetBytes;
    virtual void SetSize(int size) = 0;
    virtual unsigned char* GetBytes() = 0;
    virtual void SetTime(double time) = 0;
};

} // namespace Vantry::Audio::MIDI
