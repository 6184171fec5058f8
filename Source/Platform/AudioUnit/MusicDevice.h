/*
 * Declares the C interface that carries MIDI and note calls to music devices and MIDI-driven
 * units. Each selector after the range base numbers one call, and the function-pointer type of
 * matching name gives the signature of the method behind it, with the unit's own object as first
 * argument. MusicDeviceMIDIEvent and MusicDeviceSysEx are the caller's side and take the component
 * instance instead.
 */
#pragma once

// Music devices and MIDI-driven units: the MIDI selectors and calls.

#include <AudioUnit/AUComponent.h>

#ifdef __cplusplus
extern "C" {
#endif

typedef AudioComponentInstance MusicDeviceComponent;
typedef UInt32 MusicDeviceInstrumentID;
typedef UInt32 MusicDeviceGroupID;
typedef UInt32 NoteInstanceID;

typedef struct MusicDeviceNoteParams
{
    // Counts the Float32 values that follow, pitch and velocity included, so this struct as
    // declared goes with 2.
    UInt32 argCount;
    Float32 mPitch;
    Float32 mVelocity;
} MusicDeviceNoteParams;

enum
{
    // Base of the block: each selector is this value plus its position, so 0x0100 + 5 gives
    // StartNote.
    kMusicDeviceRange = 0x0100,
    kMusicDeviceMIDIEventSelect = 0x0101,
    kMusicDeviceSysExSelect = 0x0102,
    kMusicDevicePrepareInstrumentSelect = 0x0103,
    kMusicDeviceReleaseInstrumentSelect = 0x0104,
    kMusicDeviceStartNoteSelect = 0x0105,
    kMusicDeviceStopNoteSelect = 0x0106,
};

typedef OSStatus (*MusicDeviceMIDIEventProc)(void* self, UInt32 inStatus, UInt32 inData1, UInt32 inData2,
                                             UInt32 inOffsetSampleFrame);
typedef OSStatus (*MusicDeviceSysExProc)(void* self, const UInt8* inData, UInt32 inLength);
typedef OSStatus (*MusicDevicePrepareInstrumentProc)(void* self, MusicDeviceInstrumentID inInstrument);
typedef OSStatus (*MusicDeviceReleaseInstrumentProc)(void* self, MusicDeviceInstrumentID inInstrument);
// The method writes the new note's id through outNoteInstanceID; the stop call takes that id back
// to name the note.
typedef OSStatus (*MusicDeviceStartNoteProc)(void* self, MusicDeviceInstrumentID inInstrument,
                                             MusicDeviceGroupID inGroupID, NoteInstanceID* outNoteInstanceID,
                                             UInt32 inOffsetSampleFrame, const MusicDeviceNoteParams* inParams);
typedef OSStatus (*MusicDeviceStopNoteProc)(void* self, MusicDeviceGroupID inGroupID, NoteInstanceID inNoteInstanceID,
                                            UInt32 inOffsetSampleFrame);

OSStatus MusicDeviceMIDIEvent(MusicDeviceComponent inUnit, UInt32 inStatus, UInt32 inData1, UInt32 inData2,
                              UInt32 inOffsetSampleFrame);
OSStatus MusicDeviceSysEx(MusicDeviceComponent inUnit, const UInt8* inData, UInt32 inLength);

#ifdef __cplusplus
}
#endif
