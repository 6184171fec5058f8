#pragma once

// MIDI packets and packet lists.

#include <CoreServices/MacTypes.h>

#ifdef __cplusplus
extern "C" {
#endif

typedef UInt64 MIDITimeStamp;

#pragma pack(push, 4)
typedef struct MIDIPacket
{
    MIDITimeStamp timeStamp;
    UInt16 length;
    Byte data[256];
} MIDIPacket;

typedef struct MIDIPacketList
{
    UInt32 numPackets;
    MIDIPacket packet[1];
} MIDIPacketList;
#pragma pack(pop)

// The first packet of a list: empty, ready for MIDIPacketListAdd.
MIDIPacket* MIDIPacketListInit(MIDIPacketList* pktlist);
// Appends the bytes as a new packet after curPacket (or to it, when the time stamp is the
// same and neither holds a system-exclusive message). NULL when the list, of listSize
// bytes, has no room.
MIDIPacket* MIDIPacketListAdd(MIDIPacketList* pktlist, ByteCount listSize, MIDIPacket* curPacket, MIDITimeStamp time,
                              ByteCount nData, const Byte* data);

// Packets start at 4-byte boundaries, so their fields can be read in place.
static inline MIDIPacket* MIDIPacketNext(const MIDIPacket* pkt)
{
    return (MIDIPacket*)(((unsigned long)(pkt->data + pkt->length) + 3) & ~3UL);
}

#ifdef __cplusplus
}
#endif
