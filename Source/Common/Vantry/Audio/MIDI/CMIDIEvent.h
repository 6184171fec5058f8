#pragma once

#include "Vantry/Audio/MIDI/IMIDIEvent.h"

#include <cstdint>

namespace Vantry::Audio::MIDI {

// Value of an event that moves when events are reordered.
struct SMIDIEventPayload {
    unsigned char bytes[4] = {0, 0, 0, 0};
    std::int32_t size = 3;
    double time = 0.0;
};

// The MIDI event value: plain fields, no validation (see IConstMIDIEvent about the size).
class CMIDIEvent : public virtual IMIDIEvent
{
public:
    CMIDIEvent() = default;
    CMIDIEvent(const CMIDIEvent& other)
        : IConstMIDIEvent()
        , IMIDIEvent()
        , m_Payload(other.m_Payload)
    {
    }
    // Copies the size, the time and, when the other has bytes, all four of them.
    explicit CMIDIEvent(const IConstMIDIEvent& other);
    CMIDIEvent& operator=(const CMIDIEvent& other)
    {
        m_Payload = other.m_Payload;
        return *this;
    }
    CMIDIEvent& operator=(const IConstMIDIEvent& other);

    int GetSize() const override { return m_Payload.size; }
    const unsigned char* GetBytes() const override { return m_Payload.bytes; }
    double GetTime() const override { return m_Payload.time; }
    ~CMIDIEvent() override = default;
    void SetSize(int size) override { m_Payload.size = size; }
    unsigned char* GetBytes() override { return m_Payload.bytes; }
    void SetTime(double time) override { m_Payload.time = time; }

    SMIDIEventPayload& GetPayload() { return m_Payload; }
    const SMIDIEventPayload& GetPayload() const { return m_Payload; }

private:
    SMIDIEventPayload m_Payload;
};

} // namespace Vantry::Audio::MIDI
