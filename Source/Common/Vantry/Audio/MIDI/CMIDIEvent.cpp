/*
 * Copies an event seen only through the read interface into own fields; construction delegates to
 * assignment over default values.
 */
#include "Vantry/Audio/MIDI/CMIDIEvent.h"

namespace Vantry::Audio::MIDI {

CMIDIEvent::CMIDIEvent(const IConstMIDIEvent& other)
    : IConstMIDIEvent()
    , IMIDIEvent()
{
    *this = other;
}

CMIDIEvent& CMIDIEvent::operator=(const IConstMIDIEvent& other)
{
    if (&other == static_cast<const IConstMIDIEvent*>(this))
        return *this;
    m_Payload.size = other.GetSize();
    m_Payload.time = other.GetTime();
    // Without source bytes the previous ones stay, zeros after construction.
    if (const unsigned char* bytes = other.GetBytes()) {
        for (int i = 0; i < 4; ++i)
            m_Payload.bytes[i] = bytes[i];
    }
    return *this;
}

} // namespace Vantry::Audio::MIDI
