/*
 * Joins the effect's rendering with the MIDI splitter, so that MIDI calls made through an AUBase
 * pointer end in the AUMIDIBase handlers a subclass overrides.
 */
#pragma once

// An effect that also receives MIDI.

#include <AudioUnit/AUEffectBase.h>
#include <AudioUnit/AUMIDIBase.h>
#include <AudioUnit/AUPlugInDispatch.h>

class AUMIDIEffectBase : public AUEffectBase, public AUMIDIBase
{
public:
    // In-place processing is off by default here, unlike in AUEffectBase. AUEffectBase is
    // constructed first, so AUMIDIBase receives a pointer to a finished base.
    explicit AUMIDIEffectBase(AudioComponentInstance inInstance, bool inProcessesInPlace = false)
        : AUEffectBase(inInstance, inProcessesInPlace), AUMIDIBase(this)
    {
    }

    OSStatus MIDIEvent(UInt32 inStatus, UInt32 inData1, UInt32 inData2, UInt32 inOffsetSampleFrame) override
    {
        return AUMIDIBase::MIDIEvent(inStatus, inData1, inData2, inOffsetSampleFrame);
    }
    OSStatus SysEx(const UInt8* inData, UInt32 inLength) override { return AUMIDIBase::SysEx(inData, inLength); }

    // The Component Manager dispatch of an open instance (-50 without one).
    static OSStatus ComponentEntryDispatch(ComponentParameters* params, AUMIDIEffectBase* This)
    {
        return AUComponentEntryDispatch(params, This);
    }
};
