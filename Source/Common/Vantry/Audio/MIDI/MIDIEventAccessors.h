#pragma once

#include "Vantry/Audio/MIDI/IMIDIEvent.h"

// Meaning of the bytes of a short channel message. Getters check the size before reading a
// data byte; setters do nothing without writable bytes. None of them looks at the message type.
namespace Vantry::Audio::MIDI {

// Not in status order: pitch bend is 4, polyphonic pressure 5, channel pressure 6.
enum EMIDIMessageType {
    eMIDINoteOff = 0,
    eMIDINoteOn = 1,
    eMIDIControlChange = 2,
    eMIDIProgramChange = 3,
    eMIDIPitchBend = 4,
    eMIDIPolyPressure = 5,
    eMIDIChannelPressure = 6,
    eMIDIOther = 7,
};

// 7 when the status is below 0x80, a system message or there are no bytes.
int GetMIDIMessageType(const IConstMIDIEvent& event);
// Types 0..6 set the status high nibble; the channel is kept. Others change nothing.
void SetMIDIMessageType(IMIDIEvent& event, int type);
// 1..16; 0 without bytes.
int GetMIDIChannel(const IConstMIDIEvent& event);
// Channels above 0 set the low nibble to (channel - 1) & 0x0F (17 writes 1); 0 or less changes nothing.
void SetMIDIChannel(IMIDIEvent& event, int channel);

// Data values are 7-bit: getters answer -1 when the event is too short, setters mask.
int GetMIDINoteNumber(const IConstMIDIEvent& event);
void SetMIDINoteNumber(IMIDIEvent& event, int note);
int GetMIDIVelocity(const IConstMIDIEvent& event);
void SetMIDIVelocity(IMIDIEvent& event, int velocity);
int GetMIDIControlNumber(const IConstMIDIEvent& event);
void SetMIDIControlNumber(IMIDIEvent& event, int number);
int GetMIDIControlValue(const IConstMIDIEvent& event);
void SetMIDIControlValue(IMIDIEvent& event, int value);
int GetMIDIProgramNumber(const IConstMIDIEvent& event);
void SetMIDIProgramNumber(IMIDIEvent& event, int program);
int GetMIDIChannelPressure(const IConstMIDIEvent& event);
void SetMIDIChannelPressure(IMIDIEvent& event, int pressure);
// -8192..8191; 0 when the event is too short.
int GetMIDIPitchBend(const IConstMIDIEvent& event);

} // namespace Vantry::Audio::MIDI
