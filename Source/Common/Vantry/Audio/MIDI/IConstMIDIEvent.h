#pragma once

namespace Vantry::Audio::MIDI {

// Read-only MIDI event: up to four message bytes (status, two data bytes, one spare) and a
// time in samples from the first sample of the current block.
//
// The size is whatever the sender stored, host events included: it may lie outside 0..4. The
// accessors check it before reading a data byte; code that copies GetSize () bytes out of an
// event (MIDI output to the host, hosted plug-ins) must clamp it to 0..4 itself.
class IConstMIDIEvent
{
public:
    virtual int GetSize() const = 0;
    // May be null for other implementations.
    virtual const unsigned char* GetBytes() const = 0;
    virtual double GetTime() const = 0;
    virtual ~IConstMIDIEvent() = default;
};

} // namespace Vantry::Audio::MIDI
