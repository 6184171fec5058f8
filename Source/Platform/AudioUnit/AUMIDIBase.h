#pragma once

// MIDI dispatch of the kit: a message split into status and channel, then handed to the
// note and controller handlers.

#include <AudioUnit/AUBase.h>

class AUMIDIBase
{
public:
    explicit AUMIDIBase(AUBase* inBase) : mAUBaseInstance(inBase) {}
    virtual ~AUMIDIBase() = default;

    AUMIDIBase(const AUMIDIBase&) = delete;
    AUMIDIBase& operator=(const AUMIDIBase&) = delete;

    // HandleMidiEvent(status & 0xF0, status & 0x0F, data1, data2, offset).
    OSStatus MIDIEvent(UInt32 inStatus, UInt32 inData1, UInt32 inData2, UInt32 inOffsetSampleFrame);
    OSStatus SysEx(const UInt8* inData, UInt32 inLength);

    virtual OSStatus HandleMidiEvent(UInt8 status, UInt8 channel, UInt8 data1, UInt8 data2, UInt32 inStartFrame);
    virtual OSStatus HandleNoteOn(UInt8, UInt8, UInt8, UInt32) { return noErr; }
    virtual OSStatus HandleNoteOff(UInt8, UInt8, UInt8, UInt32) { return noErr; }
    virtual OSStatus HandleControlChange(UInt8, UInt8, UInt8, UInt32) { return noErr; }
    virtual OSStatus HandleProgramChange(UInt8, UInt8) { return noErr; }
    virtual OSStatus HandlePitchWheel(UInt8, UInt8, UInt8, UInt32) { return noErr; }
    virtual OSStatus HandleSysEx(const UInt8*, UInt32) { return noErr; }

    AUBase* GetAUBase() const { return mAUBaseInstance; }

private:
    AUBase* mAUBaseInstance;
};
