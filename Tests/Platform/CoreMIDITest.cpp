// MIDI into a MIDI effect through the kit's dispatch, and MIDI packet lists.

#include <gtest/gtest.h>

#include <CoreMIDI/CoreMIDI.h>

#include "Platform/AUTestUnits.h"

using namespace AUTest;

TEST(CoreMIDITest, MusicDeviceMIDIEventReachesHandleMidiEventSplit)
{
    CUnit unit(MIDIEffectComponent());
    ASSERT_EQ(unit.status, noErr);
    // The status byte is split into its upper and lower halves: 0x92 arrives as 0x90 on channel 2,
    // with the frame offset 17 passed on.
    ASSERT_EQ(MusicDeviceMIDIEvent(unit, 0x92, 60, 100, 17), noErr);
    ASSERT_EQ(MusicDeviceMIDIEvent(unit, 0xB5, 7, 64, 0), noErr);
    const auto& messages = Object<CTestMIDIEffect>(unit)->messages;
    ASSERT_EQ(messages.size(), 2u);
    EXPECT_EQ(messages[0].status, 0x90);
    EXPECT_EQ(messages[0].channel, 2);
    EXPECT_EQ(messages[0].data1, 60);
    EXPECT_EQ(messages[0].data2, 100);
    EXPECT_EQ(messages[0].offset, 17u);
    EXPECT_EQ(messages[1].status, 0xB0);
    EXPECT_EQ(messages[1].channel, 5);
    const auto& controls = Object<CTestMIDIEffect>(unit)->controls;
    // The controller change arrives twice, once among the general messages and once here as
    // controller 7 with value 64. The note adds no entry.
    ASSERT_EQ(controls.size(), 1u);
    EXPECT_EQ(controls[0], std::make_pair(UInt8{7}, UInt8{64}));
    const UInt8 sysex[] = {0xF0, 0x7E, 0xF7};
    EXPECT_EQ(MusicDeviceSysEx(unit, sysex, sizeof(sysex)), noErr);
}

TEST(CoreMIDITest, PacketListAddKeepsWithinTheBuffer)
{
    alignas(8) Byte buffer[268];
    auto* list = reinterpret_cast<MIDIPacketList*>(buffer);
    MIDIPacket* packet = MIDIPacketListInit(list);
    ASSERT_NE(packet, nullptr);
    EXPECT_EQ(list->numPackets, 0u);
    const Byte message[] = {0xB0, 7, 100};
    // Adding takes the current packet and returns the one the bytes went into, or null if they do
    // not fit. That result has to be handed to the next call.
    packet = MIDIPacketListAdd(list, sizeof(buffer), packet, 0, sizeof(message), message);
    ASSERT_NE(packet, nullptr);
    EXPECT_EQ(list->numPackets, 1u);
    EXPECT_EQ(packet->length, 3);
    EXPECT_EQ(packet->data[2], 100);

    std::vector<Byte> big(300, 0x01);
    big[0] = 0xF0;
    MIDIPacket* fresh = MIDIPacketListInit(list);
    // 300 bytes cannot fit a buffer of 268. The refusal leaves the list empty and usable, so the
    // next add can start from the same packet.
    EXPECT_EQ(MIDIPacketListAdd(list, sizeof(buffer), fresh, 0, big.size(), big.data()), nullptr);
    EXPECT_EQ(list->numPackets, 0u);

    // A later time makes a second packet; the same time joins the bytes.
    packet = MIDIPacketListAdd(list, sizeof(buffer), fresh, 5, sizeof(message), message);
    packet = MIDIPacketListAdd(list, sizeof(buffer), packet, 5, sizeof(message), message);
    EXPECT_EQ(list->numPackets, 1u);
    // Both messages carry time 5, so their 3 + 3 bytes share one packet.
    EXPECT_EQ(packet->length, 6);
    MIDIPacket* second = MIDIPacketListAdd(list, sizeof(buffer), packet, 9, sizeof(message), message);
    ASSERT_NE(second, nullptr);
    EXPECT_EQ(list->numPackets, 2u);
    EXPECT_EQ(MIDIPacketNext(packet), second);
    // EXPECT_EQ binds its arguments by reference, and the 64-bit time may lie on a 4-byte boundary
    // only, so it is copied out first.
    const MIDITimeStamp time = second->timeStamp;
    EXPECT_EQ(time, 9u);
}

TEST(CoreMIDITest, PacketsAfterOddLengthsStartOnFourByteBoundaries)
{
    alignas(8) Byte buffer[512];
    auto* list = reinterpret_cast<MIDIPacketList*>(buffer);
    MIDIPacket* packet = MIDIPacketListInit(list);
    // With 8 bytes of time and 2 of length before the data, the first packet starts at byte 4 and
    // its 3 data bytes end at 17, so the next starts at 20. The following ones start at 32 and 44.
    const Byte lengths[] = {3, 1, 2, 5};
    const Byte bytes[5] = {0x90, 60, 100, 0x80, 60};
    // Each message gets a different time, since equal times would join into one packet. The time
    // doubles as the index into the lengths.
    for (MIDITimeStamp time = 0; time < 4; ++time)
    {
        packet = MIDIPacketListAdd(list, sizeof(buffer), packet, time, lengths[time], bytes);
        ASSERT_NE(packet, nullptr);
        EXPECT_EQ(reinterpret_cast<uintptr_t>(packet) % 4, 0u);
    }
    // Reading back steps by each packet's own length, so it works only if adding and stepping
    // round in the same way.
    const MIDIPacket* read = &list->packet[0];
    for (MIDITimeStamp time = 0; time < 4; ++time, read = MIDIPacketNext(read))
    {
        const MIDITimeStamp stamp = read->timeStamp;
        const UInt16 length = read->length;
        EXPECT_EQ(stamp, time);
        EXPECT_EQ(length, lengths[time]);
    }
}
