/*
 * Builds a MIDI packet list in place in a buffer that the caller owns. MIDIPacketListInit empties
 * the list and returns its first slot; MIDIPacketListAdd then takes the packet returned last and
 * returns the one to pass next. All state lives in the buffer, and a null answer leaves it
 * unchanged.
 */
#include <CoreMIDI/MIDIServices.h>

#include <cstddef>
#include <cstring>

namespace {

constexpr std::size_t kPacketHeader = offsetof(MIDIPacket, data);

} // namespace

extern "C" MIDIPacket* MIDIPacketListInit(MIDIPacketList* pktlist)
{
    if (!pktlist)
        return nullptr;
    pktlist->numPackets = 0;
    pktlist->packet[0].length = 0;
    return &pktlist->packet[0];
}

extern "C" MIDIPacket* MIDIPacketListAdd(MIDIPacketList* pktlist, ByteCount listSize, MIDIPacket* curPacket,
                                         MIDITimeStamp time, ByteCount nData, const Byte* data)
{
    // The 0xFFFF limit keeps nData within the 16-bit length field.
    if (!pktlist || !curPacket || (!data && nData) || nData > 0xFFFF)
        return nullptr;
    Byte* const begin = reinterpret_cast<Byte*>(pktlist);
    Byte* const end = begin + listSize;
    Byte* const current = reinterpret_cast<Byte*>(curPacket);
    if (current < begin + offsetof(MIDIPacketList, packet) || current + kPacketHeader > end)
        return nullptr;
    if (pktlist->numPackets > 0)
    {
        // The same time and no system-exclusive bytes: the bytes join the current packet.
        const bool joinable = curPacket->timeStamp == time && curPacket->length > 0 && curPacket->data[0] != 0xF0 &&
                              nData > 0 && data[0] != 0xF0;
        if (joinable)
        {
            Byte* tail = curPacket->data + curPacket->length;
            // Both limits are tested before copying, so a failed join leaves the packet whole.
            if (curPacket->length + nData > 0xFFFF || tail + nData > end)
                return nullptr;
            std::memcpy(tail, data, nData);
            curPacket->length = static_cast<UInt16>(curPacket->length + nData);
            return curPacket;
        }
    }
    // In an empty list curPacket is itself the free slot. Otherwise, in an aligned list, 3 bytes
    // in the first packet end at offset 4 + 10 + 3 = 17, and the next starts at 20.
    Byte* const target =
        pktlist->numPackets > 0 ? reinterpret_cast<Byte*>(MIDIPacketNext(curPacket)) : current;
    if (target + kPacketHeader + nData > end)
        return nullptr;
    auto* packet = reinterpret_cast<MIDIPacket*>(target);
    packet->timeStamp = time;
    packet->length = static_cast<UInt16>(nData);
    if (nData)
        std::memcpy(packet->data, data, nData);
    ++pktlist->numPackets;
    return packet;
}
