#pragma once

#include "Vantry/Audio/MIDI/IMIDITarget.h"

#include <AudioUnit/AudioUnitProperties.h>

namespace VantryExt::AUPlugin {

// Sends one MIDI message to the host's MIDI output callback as a packet list of one packet,
// stamped with the given time stamp; true when the callback answered 0. False without a
// callback.
bool SendMIDIToHost(const AUMIDIOutputCallbackStruct& callback, const AudioTimeStamp& timeStamp,
    const unsigned char* pBytes, int size);

// The MIDI output of one block: each event goes to the host's MIDI output callback, stamped
// at the block's render sample time plus the event's offset in the block.
class CAUMIDITarget final : public Vantry::Audio::MIDI::IMIDITarget
{
public:
    CAUMIDITarget(const AUMIDIOutputCallbackStruct& callback, const AudioTimeStamp& renderTime)
        : m_Callback(callback), m_RenderTime(renderTime)
    {
    }

    bool SendEvent(const Vantry::Audio::MIDI::IConstMIDIEvent& event) override;
    bool SendEvents(const Vantry::Containers::IConstVector<Vantry::Audio::MIDI::IConstMIDIEvent>& events) override;

private:
    AUMIDIOutputCallbackStruct m_Callback;
    AudioTimeStamp m_RenderTime;
};

} // namespace VantryExt::AUPlugin
