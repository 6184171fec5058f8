/*
 * Runs a table of named checks on the free MIDI accessors and on CMIDIEvent, which holds the
 * bytes, size and time they work on. Each row builds its own event, changes or reads it through
 * the accessors, then compares their answers or the raw bytes. Rows share no state, so their order
 * is free. A last row uses an event whose byte pointer is null to pin down the answers when there
 * is nothing to read.
 */
#include "Vantry/Audio/MIDI/CMIDIEvent.h"
#include "Vantry/Audio/MIDI/MIDIEventAccessors.h"

#include <gtest/gtest.h>

#include <functional>
#include <initializer_list>

using namespace Vantry::Audio::MIDI;

namespace {

// Fills the event byte by byte with no bounds check, so the list must fit the event's storage;
// four bytes is the longest used here. An explicit size may be smaller than the list, which leaves
// bytes behind the declared end for a test to watch.
CMIDIEvent Event(std::initializer_list<int> bytes, int size = -1)
{
    CMIDIEvent event;
    int i = 0;
    for (int byte : bytes)
        event.GetBytes()[i++] = static_cast<unsigned char>(byte);
    // Any negative size means "use the byte count", so a row that needs a negative size has to
    // call SetSize itself.
    event.SetSize(size >= 0 ? size : i);
    return event;
}

// Event without bytes, as other implementations may be.
class CNoBytesEvent : public IMIDIEvent
{
public:
    // Claims three bytes although GetBytes answers null, so an accessor that checked the size
    // alone would read through a null pointer.
    int GetSize() const override { return 3; }
    const unsigned char* GetBytes() const override { return nullptr; }
    // Differs from the default time 0, so a copy that lost the time would show.
    double GetTime() const override { return 1.5; }
    void SetSize(int) override {}
    unsigned char* GetBytes() override { return nullptr; }
    void SetTime(double) override {}
};

} // namespace

TEST(MIDIEvent, AccessorTable)
{
    const struct {
        const char* name;
        std::function<void()> check;
    } cases[] = {
        {"default event: size 3, time 0, bytes 0, type 7, channel 1",
            [] {
                const CMIDIEvent event;
                EXPECT_EQ(event.GetSize(), 3);
                EXPECT_EQ(event.GetTime(), 0.0);
                // Looks one byte past the default size of 3, because byte 3 has to start at zero
                // too.
                for (int i = 0; i < 4; ++i)
                    EXPECT_EQ(event.GetBytes()[i], 0);
                // Status 0x00 has a high nibble below 0x8, which is no channel message; its low
                // nibble 0 still reads as channel 1.
                EXPECT_EQ(GetMIDIMessageType(event), eMIDIOther);
                EXPECT_EQ(GetMIDIChannel(event), 1);
            }},
        {"status nibbles give the types out of status order",
            [] {
                // Indexed by nibble minus 8: status 0xA3 has nibble 0xA, so types[2] expects 5.
                // The low nibble 3 must not influence the type.
                const int types[] = {0, 1, 5, 2, 3, 6, 4};
                for (int nibble = 0x8; nibble <= 0xE; ++nibble)
                    EXPECT_EQ(GetMIDIMessageType(Event({nibble << 4 | 0x3, 0, 0})), types[nibble - 0x8]);
                for (int type = 0; type <= 6; ++type) {
                    // 0x05 starts without a valid type, so the setter must write the high nibble
                    // and leave the low nibble 5, which is channel 6.
                    CMIDIEvent event = Event({0x05, 0, 0});
                    SetMIDIMessageType(event, type);
                    EXPECT_EQ(GetMIDIMessageType(event), type);
                    EXPECT_EQ(GetMIDIChannel(event), 6);
                }
            }},
        {"0x90 with velocity 0 is a note on",
            [] {
                // MIDI senders often use this form as a note off. The accessor reports the status
                // as it stands, so callers who care must look at the velocity.
                const CMIDIEvent event = Event({0x90, 60, 0});
                EXPECT_EQ(GetMIDIMessageType(event), eMIDINoteOn);
                EXPECT_EQ(GetMIDIVelocity(event), 0);
            }},
        {"0xF8 is type 7 on channel 9, 0x45 is type 7",
            [] {
                EXPECT_EQ(GetMIDIMessageType(Event({0xF8}, 1)), eMIDIOther);
                // The channel is the low nibble plus one, 8 + 1 = 9, even for a system message
                // that has no channel.
                EXPECT_EQ(GetMIDIChannel(Event({0xF8}, 1)), 9);
                EXPECT_EQ(GetMIDIMessageType(Event({0x45, 1, 2})), eMIDIOther);
            }},
        {"a size-1 event answers -1 and 0 and keeps its data bytes, but takes type and channel",
            [] {
                // Three bytes are written but only one is declared; 11 and 22 reveal any setter
                // that writes beyond the size.
                CMIDIEvent event = Event({0xB0, 11, 22}, 1);
                EXPECT_EQ(GetMIDINoteNumber(event), -1);
                EXPECT_EQ(GetMIDIVelocity(event), -1);
                EXPECT_EQ(GetMIDIControlNumber(event), -1);
                EXPECT_EQ(GetMIDIControlValue(event), -1);
                EXPECT_EQ(GetMIDIProgramNumber(event), -1);
                EXPECT_EQ(GetMIDIChannelPressure(event), -1);
                // Answers 0 and not -1, since -1 is a valid bend.
                EXPECT_EQ(GetMIDIPitchBend(event), 0);
                SetMIDINoteNumber(event, 1);
                SetMIDIVelocity(event, 2);
                SetMIDIControlNumber(event, 3);
                SetMIDIControlValue(event, 4);
                SetMIDIProgramNumber(event, 5);
                SetMIDIChannelPressure(event, 6);
                EXPECT_EQ(event.GetBytes()[1], 11);
                EXPECT_EQ(event.GetBytes()[2], 22);
                // The status byte lies inside size 1, so both setters work: 0xB0 becomes 0x90,
                // then channel 3 writes nibble 2.
                SetMIDIMessageType(event, eMIDINoteOn);
                SetMIDIChannel(event, 3);
                EXPECT_EQ(event.GetBytes()[0], 0x92);
            }},
        {"a size-2 event has byte 1 but not byte 2",
            [] {
                CMIDIEvent event = Event({0xC0, 5, 9}, 2);
                EXPECT_EQ(GetMIDIProgramNumber(event), 5);
                EXPECT_EQ(GetMIDIVelocity(event), -1);
                SetMIDIControlValue(event, 1);
                EXPECT_EQ(event.GetBytes()[2], 9);
            }},
        {"sizes outside 0..4 are stored as given and never widen a read",
            [] {
                CMIDIEvent event = Event({0x90, 60, 100});
                event.SetSize(-5);
                EXPECT_EQ(event.GetSize(), -5);
                EXPECT_EQ(GetMIDINoteNumber(event), -1);
                // A huge size does not move the read: velocity still comes from byte 2.
                event.SetSize(1000);
                EXPECT_EQ(event.GetSize(), 1000);
                EXPECT_EQ(GetMIDIVelocity(event), 100);
                event.SetTime(-3.25);
                EXPECT_EQ(event.GetTime(), -3.25);
            }},
        {"pitch bends 0, 8191, -8192",
            [] {
                // The low seven bits come first: 0x40 << 7 is 8192, and taking off the centre 8192
                // leaves 0.
                EXPECT_EQ(GetMIDIPitchBend(Event({0xE0, 0x00, 0x40})), 0);
                EXPECT_EQ(GetMIDIPitchBend(Event({0xE0, 0x7F, 0x7F})), 8191);
                EXPECT_EQ(GetMIDIPitchBend(Event({0xE0, 0x00, 0x00})), -8192);
            }},
        {"type 7, type -1 and channel 0 change nothing",
            [] {
                CMIDIEvent event = Event({0x93, 1, 2});
                SetMIDIMessageType(event, 7);
                SetMIDIMessageType(event, -1);
                SetMIDIChannel(event, 0);
                SetMIDIChannel(event, -4);
                EXPECT_EQ(event.GetBytes()[0], 0x93);
            }},
        {"channel 17 writes 1, 16 writes the low nibble F",
            [] {
                CMIDIEvent event = Event({0x95, 1, 2});
                // Channels above 16 wrap, unlike 0 and negative ones, which are ignored: (17 - 1)
                // & 0xF is 0.
                SetMIDIChannel(event, 17);
                EXPECT_EQ(GetMIDIChannel(event), 1);
                EXPECT_EQ(event.GetBytes()[0], 0x90);
                SetMIDIChannel(event, 16);
                EXPECT_EQ(event.GetBytes()[0], 0x9F);
            }},
        {"values are masked to 7 bits: 200 is stored as 72",
            [] {
                CMIDIEvent event = Event({0xB0, 0, 0});
                // 200 is 0xC8, and 0xC8 & 0x7F is 0x48, or 72.
                SetMIDIControlNumber(event, 200);
                SetMIDIControlValue(event, 200);
                EXPECT_EQ(event.GetBytes()[1], 72);
                EXPECT_EQ(GetMIDIControlValue(event), 72);
                // A raw write goes round the setter's mask, so the getter has to mask as well.
                event.GetBytes()[1] = 0xFF;
                EXPECT_EQ(GetMIDINoteNumber(event), 0x7F);
            }},
        {"copies carry byte 3, size and time",
            [] {
                CMIDIEvent event = Event({0x80, 1, 2, 3}, 4);
                event.SetTime(12.5);
                // The interface type keeps the copy constructor from being chosen, so the
                // conversion from any event is tested apart from the plain copy below.
                const IConstMIDIEvent& asInterface = event;
                const CMIDIEvent copy(asInterface);
                EXPECT_EQ(copy.GetBytes()[3], 3);
                EXPECT_EQ(copy.GetSize(), 4);
                EXPECT_EQ(copy.GetTime(), 12.5);
                const CMIDIEvent valueCopy(event);
                EXPECT_EQ(valueCopy.GetBytes()[3], 3);
            }},
        {"an event without bytes: type 7, channel 0, data -1, setters do nothing",
            [] {
                CNoBytesEvent event;
                EXPECT_EQ(GetMIDIMessageType(event), eMIDIOther);
                // Channel 0 lies outside 1..16 and so marks an event with no status byte.
                EXPECT_EQ(GetMIDIChannel(event), 0);
                EXPECT_EQ(GetMIDINoteNumber(event), -1);
                EXPECT_EQ(GetMIDIPitchBend(event), 0);
                SetMIDIMessageType(event, 1);
                SetMIDIChannel(event, 2);
                SetMIDIVelocity(event, 3);
                const CMIDIEvent copy(event);
                EXPECT_EQ(copy.GetBytes()[0], 0);
                EXPECT_EQ(copy.GetTime(), 1.5);
            }},
    };
    for (const auto& row : cases) {
        // Adds the row name to failures inside the lambda, whose own line would not tell which row
        // ran.
        SCOPED_TRACE(row.name);
        row.check();
    }
}
