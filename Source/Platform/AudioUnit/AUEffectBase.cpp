/*
 * Runs an effect's render cycle, serves its two on/off properties and turns raw MIDI words into
 * handler calls. A render pulls input 0, chooses the output buffers and hands both lists to
 * ProcessBufferLists, which a subclass replaces with its signal processing. The bypass and
 * in-place flags, set through SetProperty, steer that path on the next render. The MIDI half masks
 * its arguments once, so the handlers receive values already in range.
 */
#include "AUEffectBase.h"
#include "AUMIDIBase.h"

#include <algorithm>
#include <cstring>

AUEffectBase::AUEffectBase(AudioComponentInstance inInstance, bool inProcessesInPlace)
    : AUBase(inInstance, 1, 1), mProcessesInPlace(inProcessesInPlace)
{
}

OSStatus AUEffectBase::Initialize()
{
    // A nonzero count means the unit lists its channel configurations, so the equality test below
    // is skipped. With none listed, 1 channel in and 2 out is refused, while 2 and 2 passes.
    if (SupportedNumChannels(nullptr) != 0)
        return noErr;
    AUIOElement* input = Inputs().GetIOElement(0);
    AUIOElement* output = Outputs().GetIOElement(0);
    if (input && output && input->NumberChannels() != output->NumberChannels())
        return kAudioUnitErr_FormatNotSupported;
    return noErr;
}

OSStatus AUEffectBase::GetPropertyInfo(AudioUnitPropertyID id, AudioUnitScope scope, AudioUnitElement element,
                                       UInt32& dataSize, Boolean& writable)
{
    if (id == kAudioUnitProperty_BypassEffect || id == kAudioUnitProperty_InPlaceProcessing)
    {
        if (scope != kAudioUnitScope_Global)
            return kAudioUnitErr_InvalidScope;
        dataSize = sizeof(UInt32);
        writable = true;
        return noErr;
    }
    return AUBase::GetPropertyInfo(id, scope, element, dataSize, writable);
}

OSStatus AUEffectBase::GetProperty(AudioUnitPropertyID id, AudioUnitScope scope, AudioUnitElement element,
                                   void* data)
{
    // No size is checked here: data must already have room for a UInt32. GetProperty in
    // AUPlugInDispatch.cpp compares the caller's size with the one from GetPropertyInfo first.
    if (id == kAudioUnitProperty_BypassEffect)
    {
        *static_cast<UInt32*>(data) = IsBypassEffect() ? 1 : 0;
        return noErr;
    }
    if (id == kAudioUnitProperty_InPlaceProcessing)
    {
        *static_cast<UInt32*>(data) = mProcessesInPlace ? 1 : 0;
        return noErr;
    }
    return AUBase::GetProperty(id, scope, element, data);
}

OSStatus AUEffectBase::SetProperty(AudioUnitPropertyID id, AudioUnitScope scope, AudioUnitElement element,
                                   const void* data, UInt32 dataSize)
{
    if (id == kAudioUnitProperty_BypassEffect || id == kAudioUnitProperty_InPlaceProcessing)
    {
        // Just 4 bytes are accepted: 2 bytes give paramErr, 8 give
        // kAudioUnitErr_InvalidPropertyValue. Any nonzero value counts as on.
        if (dataSize < sizeof(UInt32))
            return paramErr;
        if (dataSize != sizeof(UInt32))
            return kAudioUnitErr_InvalidPropertyValue;
        const bool on = *static_cast<const UInt32*>(data) != 0;
        if (id == kAudioUnitProperty_InPlaceProcessing)
        {
            mProcessesInPlace = on;
            return noErr;
        }
        // Listeners hear of a real change only; setting the same bypass value again does nothing.
        if (on != IsBypassEffect())
        {
            SetBypassEffect(on);
            PropertyChanged(id, scope, element);
        }
        return noErr;
    }
    return AUBase::SetProperty(id, scope, element, data, dataSize);
}

OSStatus AUEffectBase::Render(AudioUnitRenderActionFlags& ioActionFlags, const AudioTimeStamp& timeStamp,
                              UInt32 frames)
{
    AUInputElement* input = GetInput(0);
    AUOutputElement* output = GetOutput(0);
    if (!input->HasInput())
        return kAudioUnitErr_NoConnection;
    OSStatus status = input->PullInput(ioActionFlags, timeStamp, 0, frames);
    if (status != noErr)
        return status;
    // Shares the sample memory: the output list takes over the input's data pointers, which also
    // makes it valid, so PrepareBuffer below is skipped. Differing buffer counts fall back to
    // separate output buffers.
    if (mProcessesInPlace && input->NumberBuffers() == output->NumberBuffers())
        output->SetBufferList(input->GetBufferList());
    if (!output->BufferListValid())
        output->PrepareBuffer(frames);
    // The qualified name avoids the virtual call, so a bypassed effect gets the plain copy even
    // when a subclass overrides ProcessBufferLists.
    if (IsBypassEffect())
        return AUEffectBase::ProcessBufferLists(ioActionFlags, input->GetBufferList(), output->GetBufferList(),
                                                frames);
    return ProcessBufferLists(ioActionFlags, input->GetBufferList(), output->GetBufferList(), frames);
}

OSStatus AUEffectBase::ProcessBufferLists(AudioUnitRenderActionFlags&, const AudioBufferList& input,
                                          AudioBufferList& output, UInt32)
{
    const UInt32 n = std::min(input.mNumberBuffers, output.mNumberBuffers);
    for (UInt32 i = 0; i < n; ++i)
    {
        const AudioBuffer& in = input.mBuffers[i];
        AudioBuffer& out = output.mBuffers[i];
        // In place both pointers are equal and nothing needs moving. Otherwise the smaller size
        // limits the copy: 2048 bytes in and 1024 out moves 1024.
        if (in.mData && out.mData && in.mData != out.mData)
            std::memmove(out.mData, in.mData, std::min(in.mDataByteSize, out.mDataByteSize));
    }
    return noErr;
}

// AUMIDIBase

OSStatus AUMIDIBase::MIDIEvent(UInt32 inStatus, UInt32 inData1, UInt32 inData2, UInt32 inOffsetSampleFrame)
{
    // Status 0x93 becomes message 0x90 on channel 3; data bytes are cut to 0..127.
    return HandleMidiEvent(static_cast<UInt8>(inStatus & 0xF0), static_cast<UInt8>(inStatus & 0x0F),
                           static_cast<UInt8>(inData1 & 0x7F), static_cast<UInt8>(inData2 & 0x7F), inOffsetSampleFrame);
}

OSStatus AUMIDIBase::SysEx(const UInt8* inData, UInt32 inLength)
{
    // Null with length 0 passes, so a HandleSysEx override must not read the data before checking
    // the length.
    if (!inData && inLength)
        return paramErr;
    return HandleSysEx(inData, inLength);
}

OSStatus AUMIDIBase::HandleMidiEvent(UInt8 status, UInt8 channel, UInt8 data1, UInt8 data2, UInt32 inStartFrame)
{
    switch (status)
    {
    case 0x80: return HandleNoteOff(channel, data1, data2, inStartFrame);
    case 0x90:
        // A note-on with velocity 0 is a note-off by MIDI convention, so handlers never get a zero
        // velocity in HandleNoteOn from here.
        return data2 ? HandleNoteOn(channel, data1, data2, inStartFrame)
                     : HandleNoteOff(channel, data1, data2, inStartFrame);
    case 0xB0: return HandleControlChange(channel, data1, data2, inStartFrame);
    case 0xC0: return HandleProgramChange(channel, data1);
    case 0xE0: return HandlePitchWheel(channel, data1, data2, inStartFrame);
    default: return noErr;
    }
}
