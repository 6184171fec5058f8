/*
 * Reads and writes the fields of short MIDI channel messages directly in an event's bytes. Status
 * accessors split byte 0 into a type nibble and a channel nibble, translating types through two
 * tables that are inverses of each other. The data accessors all go through GetDataByte and
 * SetDataByte, so bounds checks and 7-bit masking live in one place. Note number, control number,
 * program and channel pressure share byte 1, so the caller has to check the message type first.
 */
#include "Vantry/Audio/MIDI/MIDIEventAccessors.h"

namespace Vantry::Audio::MIDI {

namespace {

// Message types 0..6 of the status high nibbles 0x8 .. 0xE.
constexpr int kTypeOfNibble[7] = {0, 1, 5, 2, 3, 6, 4};
// Status high nibbles of message types 0..6.
constexpr unsigned char kNibbleOfType[7] = {0x80, 0x90, 0xB0, 0xC0, 0xE0, 0xA0, 0xD0};

// Data byte index (1 or 2) masked to 7 bits, or -1 when the event is shorter.
int GetDataByte(const IConstMIDIEvent& event, int index)
{
    const unsigned char* bytes = event.GetBytes();
    // Index 2 needs a size of at least 3; a zero or negative size fails here too.
    if (!bytes || event.GetSize() < index + 1)
        return -1;
    return bytes[index] & 0x7F;
}

void SetDataByte(IMIDIEvent& event, int index, int value)
{
    unsigned char* bytes = event.GetBytes();
    if (!bytes || event.GetSize() < index + 1)
        return;
    bytes[index] = static_cast<unsigned char>(value & 0x7F);
}

} // namespace

int GetMIDIMessageType(const IConstMIDIEvent& event)
{
    const unsigned char* bytes = event.GetBytes();
    if (!bytes)
        return eMIDIOther;
    // Status 0x95 gives kind 1, a note-on. The unsigned subtraction makes anything below 0x80 wrap
    // to a huge value, so the single test against 6 rejects both those and 0xF0 and above, which
    // give 7.
    const unsigned kind = (static_cast<unsigned>(bytes[0] & 0xF0) - 0x80u) >> 4;
    return kind > 6 ? eMIDIOther : kTypeOfNibble[kind];
}

void SetMIDIMessageType(IMIDIEvent& event, int type)
{
    unsigned char* bytes = event.GetBytes();
    if (!bytes || type < 0 || type > 6)
        return;
    bytes[0] = static_cast<unsigned char>((bytes[0] & 0x0F) | kNibbleOfType[type]);
}

int GetMIDIChannel(const IConstMIDIEvent& event)
{
    const unsigned char* bytes = event.GetBytes();
    return bytes ? (bytes[0] & 0x0F) + 1 : 0;
}

void SetMIDIChannel(IMIDIEvent& event, int channel)
{
    unsigned char* bytes = event.GetBytes();
    if (!bytes || channel <= 0)
        return;
    bytes[0] = static_cast<unsigned char>((bytes[0] & 0xF0) | ((channel - 1) & 0x0F));
}

int GetMIDINoteNumber(const IConstMIDIEvent& event)
{
    return GetDataByte(event, 1);
}

void SetMIDINoteNumber(IMIDIEvent& event, int note)
{
    SetDataByte(event, 1, note);
}

int GetMIDIVelocity(const IConstMIDIEvent& event)
{
    return GetDataByte(event, 2);
}

void SetMIDIVelocity(IMIDIEvent& event, int velocity)
{
    SetDataByte(event, 2, velocity);
}

int GetMIDIControlNumber(const IConstMIDIEvent& event)
{
    return GetDataByte(event, 1);
}

void SetMIDIControlNumber(IMIDIEvent& event, int number)
{
    SetDataByte(event, 1, number);
}

int GetMIDIControlValue(const IConstMIDIEvent& event)
{
    return GetDataByte(event, 2);
}

void SetMIDIControlValue(IMIDIEvent& event, int value)
{
    SetDataByte(event, 2, value);
}

int GetMIDIProgramNumber(const IConstMIDIEvent& event)
{
    return GetDataByte(event, 1);
}

void SetMIDIProgramNumber(IMIDIEvent& event, int program)
{
    SetDataByte(event, 1, program);
}

int GetMIDIChannelPressure(const IConstMIDIEvent& event)
{
    return GetDataByte(event, 1);
}

void SetMIDIChannelPressure(IMIDIEvent& event, int pressure)
{
    SetDataByte(event, 1, pressure);
}

int GetMIDIPitchBend(const IConstMIDIEvent& event)
{
    const int low = GetDataByte(event, 1);
    const int high = GetDataByte(event, 2);
    if (low < 0 || high < 0)
        return 0;
    // The second data byte holds the high 7 bits: bytes 0x00 and 0x40 give 64 * 128 - 8192 = 0,
    // the centre, which is also the answer for a short event.
    return ((high << 7) | low) - 8192;
}

} // namespace Vantry::Audio::MIDI
