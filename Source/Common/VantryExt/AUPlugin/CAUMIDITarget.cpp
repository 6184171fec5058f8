/*
 * Delivers MIDI events to the host through its output callback. Each event becomes a packet list
 * of its own, with its position carried by the time stamp beside the list, so the packet's own
 * time is left at 0.
 */
#include "VantryExt/AUPlugin/CAUMIDITarget.h"

#include "Vantry/Audio/MIDI/IConstMIDIEvent.h"
#include "Vantry/Containers/IConstVector.h"

#include <CoreMIDI/MIDIServices.h>

#include <cstdint>

namespace VantryExt::AUPlugin {

namespace {

// Room for one packet of a few message bytes.
constexpr ByteCount kPacketListSize = 268;

} // namespace

bool SendMIDIToHost(const AUMIDIOutputCallbackStruct& callback, const AudioTimeStamp& timeStamp,
    const unsigned char* pBytes, int size)
{
    if (callback.midiOutputCallback == nullptr || size <= 0)
        return false;
    // A packet list is built in these raw bytes, so they need its alignment.
    alignas(std::uint64_t) Byte buffer[kPacketListSize];
    MIDIPacketList* pList = reinterpret_cast<MIDIPacketList*>(buffer);
    MIDIPacket* pPacket = MIDIPacketListInit(pList);
    pPacket = MIDIPacketListAdd(pList, kPacketListSize, pPacket, 0, static_cast<ByteCount>(size), pBytes);
    // Null means the message does not fit in the buffer.
    if (pPacket == nullptr)
        return false;
    return callback.midiOutputCallback(callback.userData, &timeStamp, 0, pList) == noErr;
}

bool CAUMIDITarget::SendEvent(const Vantry::Audio::MIDI::IConstMIDIEvent& event)
{
    if (m_Callback.midiOutputCallback == nullptr)
        return false;
    AudioTimeStamp stamp{};
    // Event times count samples from the start of the render call: 48000 plus 12 gives 48012.
    stamp.mSampleTime = m_RenderTime.mSampleTime + event.GetTime();
    stamp.mFlags = kAudioTimeStampSampleTimeValid;
    return SendMIDIToHost(m_Callback, stamp, event.GetBytes(), event.GetSize());
}

bool CAUMIDITarget::SendEvents(const Vantry::Containers::IConstVector<Vantry::Audio::MIDI::IConstMIDIEvent>& events)
{
    bool sent = true;
    // Stops at the first failure, with earlier events already sent; an empty list answers true.
    for (int i = 0; i < events.GetCount() && sent; ++i)
        sent = SendEvent(events.GetAt(i));
    return sent;
}

} // namespace VantryExt::AUPlugin
