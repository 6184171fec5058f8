// The render of the Audio Unit effect, on the host's render thread: the streams over the
// host's buffers, the block through the internals and the DSP, its outputs and the MIDI in and
// out of the blocks; and OnOutputsUpdated, which the instance loop runs after each of its
// output updates. The internals' block steps it drives are in
// CAudioPluginInternalsBlocks.cpp, whose first comment says what may be done on the audio
// thread.

#include "VantryExt/AUPlugin/CAUPlug.h"

#include "Vantry/Audio/DSP/AudioStreamOperations.h"
#include "Vantry/Audio/DSP/CIOConfiguration.h"
#include "Vantry/Containers/TVectorAdapter.h"
#include "VantryExt/AUPlugin/CAUMIDITarget.h"
#include "VantryExt/AUPlugin/CAUTransportInfo.h"

#include <algorithm>
#include <atomic>
#include <cmath>
#include <cstddef>
#include <cstring>
#include <mutex>

namespace VantryExt::AUPlugin {

using Vantry::Audio::DSP::IIOConfiguration;

namespace {

// Samples up to this size, about -200 dB relative to full scale, count as silence.
constexpr float kSilenceThreshold = 1e-10f;

using CStreamsView = Vantry::Containers::TVectorAdapter<Vantry::Audio::DSP::CAudioStream,
    Vantry::Audio::DSP::IAudioStream, Vantry::Core::Array<Vantry::Audio::DSP::CAudioStream>>;
using CMIDIEventsView = Vantry::Containers::TConstVectorAdapter<Vantry::Audio::MIDI::CMIDIEvent,
    Vantry::Audio::MIDI::IConstMIDIEvent,
    Vantry::Core::TDynamicVector<Vantry::Audio::MIDI::CMIDIEvent, Vantry::Core::CStepGrowthStrategy,
        Vantry::Core::TEqualOperatorCopier>>;

// Looks at the samples and not at the streams' silent marks. Streams without data are skipped, and
// an empty array counts as silent, which ProcessBlock allows for.
bool AreStreamsSilent(const Vantry::Core::Array<Vantry::Audio::DSP::CAudioStream>& streams, int frames)
{
    for (int i = 0; i < streams.GetCount(); ++i)
    {
        const Vantry::Audio::DSP::CAudioStream& stream = streams[i];
        const float* pData = stream.GetRawData();
        if (pData == nullptr)
            continue;
        const int stride = stream.GetStride();
        const int count = stride == 0 ? 1 : frames;
        for (int s = 0; s < count; ++s)
            // A NaN is no silence: the DSP gets it (and deals with it).
            if (!(std::fabs(pData[static_cast<std::ptrdiff_t>(s) * stride]) <= kSilenceThreshold))
                return false;
    }
    return true;
}

} // namespace

// Stride 0 makes one float stand for a whole block. Inputs read the first sample and outputs write
// to the second; sharing one would let DSP output appear as input.
void CAUPlug::AssignSilent(Vantry::Audio::DSP::CAudioStream& stream, UInt32 frames, bool input)
{
    stream.Set(input ? &m_SilentSample[0] : &m_SilentSample[1], static_cast<int>(frames), 0, 0);
    stream.SetSilent(input);
}

// Maps channels to streams across the buffer list for both layouts: one interleaved stereo buffer
// gives offsets 0 and 1 with stride 2, two mono buffers give offset 0 and stride 1 each. A null
// buffer still uses up its streams, so the channels after it keep their places.
int CAUPlug::AssignStreams(Vantry::Core::Array<Vantry::Audio::DSP::CAudioStream>& streams, int first, int limit,
    const AudioBufferList& list, UInt32 frames, bool input, bool silent)
{
    int assigned = 0;
    for (UInt32 b = 0; b < list.mNumberBuffers; ++b)
    {
        const AudioBuffer& buffer = list.mBuffers[b];
        const int channels = static_cast<int>(buffer.mNumberChannels);
        for (int c = 0; c < channels && assigned < limit && first + assigned < streams.GetCount(); ++c)
        {
            Vantry::Audio::DSP::CAudioStream& stream = streams[first + assigned];
            if (buffer.mData == nullptr)
                AssignSilent(stream, frames, input);
            else
            {
                stream.Set(static_cast<float*>(buffer.mData), static_cast<int>(frames), c, channels);
                stream.SetSilent(input && silent);
            }
            ++assigned;
        }
    }
    return assigned;
}

// The block computes all output buses at once, so it runs on the first bus asked for at a time
// stamp; calls for other buses at that time just tidy their own buffers.
OSStatus CAUPlug::RenderBus(AudioUnitRenderActionFlags& flags, const AudioTimeStamp& timeStamp, UInt32 bus,
    UInt32 frames)
{
    if (NeedsToRender(timeStamp))
    {
        m_RenderTimeStamp = timeStamp;
        RenderBlock(timeStamp, bus, frames);
    }
    return TidyBus(flags, bus, frames);
}

// The steps depend on their order: inputs are pulled first, then the output may take over the
// input's buffer list, and then the output streams are pointed at the final buffers before the
// block runs. Errors leave as a thrown int.
void CAUPlug::RenderBlock(const AudioTimeStamp& timeStamp, UInt32 bus, UInt32 frames)
{
    const int nIn = m_InputStreams.GetCount();
    int nOut = m_OutputStreams.GetCount();
    if (m_ComponentType == kAudioUnitType_MIDIProcessor)
    {
        for (int k = 0; k < nIn; ++k)
            AssignSilent(m_InputStreams[k], frames, true);
        for (int j = 0; j < nOut; ++j)
            AssignSilent(m_OutputStreams[j], frames, false);
        ProcessBlock(frames);
        return;
    }

    const IIOConfiguration& current = CurrentConfiguration();
    const int inputElements = static_cast<int>(Inputs().GetNumberOfElements());
    const int outputElements = static_cast<int>(Outputs().GetNumberOfElements());
    // Index into the flat stream array, carried across buses: with buses of 2 and 1 channels, bus
    // 0 takes streams 0 and 1 and bus 1 takes stream 2.
    int k = 0;
    bool inputPulled = false;
    const int inputBuses = std::min(inputElements, GetInputBusesCount(current));
    for (int b = 0; b < inputBuses; ++b)
    {
        const int n = GetInputBusChannelsCount(current, b);
        int filled = 0;
        AUInputElement* pInput = GetInput(static_cast<UInt32>(b));
        if (pInput != nullptr && pInput->HasInput())
        {
            AudioUnitRenderActionFlags pullFlags = 0;
            if (pInput->PullInput(pullFlags, timeStamp, static_cast<UInt32>(b), frames) == noErr)
            {
                inputPulled = inputPulled || b == 0;
                const bool silent = (pullFlags & kAudioUnitRenderAction_OutputIsSilence) != 0;
                filled = AssignStreams(m_InputStreams, k, std::min(n, nIn - k), pInput->GetBufferList(), frames,
                    true, silent);
                k += filled;
            }
        }
        // An unconnected bus, a failed pull or a buffer list with too few channels still takes the
        // bus's full share of streams, which keeps the next bus at its configured index.
        for (; filled < n && k < nIn; ++filled, ++k)
            AssignSilent(m_InputStreams[k], frames, true);
    }
    for (; k < nIn; ++k)
        AssignSilent(m_InputStreams[k], frames, true);

    // In place, output 0 adopts the input's buffers, so both sets of streams share memory and no
    // copy is needed. It has to come before the output streams are assigned below.
    if (inputElements == 1 && outputElements == 1 && ProcessesInPlace() && bus == 0 && nOut == nIn &&
        GetOutput(0)->WillAllocateBuffer())
    {
        AUInputElement* pInput = GetInput(0);
        // The loop above pulls nothing when the configuration has no input bus, so the pull is
        // made up for here; a failed one is tried again.
        if (!inputPulled && pInput->HasInput())
        {
            AudioUnitRenderActionFlags pullFlags = 0;
            inputPulled = pInput->PullInput(pullFlags, timeStamp, 0, frames) == noErr;
        }
        if (inputPulled)
            GetOutput(0)->SetBufferList(pInput->GetBufferList());
    }

    int j = 0;
    const int outputBuses = std::min(outputElements, GetOutputBusesCount(current));
    for (int b = 0; b < outputBuses; ++b)
    {
        const int m = GetOutputBusChannelsCount(current, b);
        AUOutputElement* pOutput = GetOutput(static_cast<UInt32>(b));
        if (pOutput == nullptr)
            throw static_cast<int>(kAudioUnitErr_InvalidElement);
        // The bus asked for has to arrive with a valid buffer list, while the others get theirs
        // here because the block writes them all.
        if (static_cast<UInt32>(b) != bus)
            pOutput->PrepareBuffer(frames);
        else if (!pOutput->BufferListValid())
            throw -1;
        int filled = AssignStreams(m_OutputStreams, j, std::min(m, nOut - j), pOutput->GetBufferList(), frames,
            false, false);
        j += filled;
        // Channels the host gives no room for go to the sink sample, so the DSP can write all its
        // outputs.
        for (; filled < m && j < nOut; ++filled, ++j)
            AssignSilent(m_OutputStreams[j], frames, false);
    }
    for (; j < nOut; ++j)
        AssignSilent(m_OutputStreams[j], frames, false);

    ProcessBlock(frames);

    // Without audio outputs the input passes through unchanged.
    if (current.GetOutputInfos().GetCount() == 0 && inputElements > 0 && outputElements > 0 &&
        GetInput(0)->HasInput() && inputPulled)
    {
        AUOutputElement* pOutput = GetOutput(0);
        if (bus != 0)
            pOutput->PrepareBuffer(frames);
        const AudioBufferList& in = GetInput(0)->GetBufferList();
        AudioBufferList& out = pOutput->GetBufferList();
        for (UInt32 i = 0; i < out.mNumberBuffers && in.mNumberBuffers > 0; ++i)
        {
            // If the input has fewer buffers, its last one is repeated: a mono input fills both
            // buffers of a stereo output.
            const AudioBuffer& source = in.mBuffers[std::min(i, in.mNumberBuffers - 1)];
            AudioBuffer& target = out.mBuffers[i];
            // Equal data pointers mean the output already took over the input's buffers, so there
            // is nothing to copy.
            if (source.mNumberChannels != target.mNumberChannels || source.mData == nullptr ||
                target.mData == nullptr || source.mData == target.mData)
                continue;
            // The smallest of the three sizes keeps the copy inside both buffers: 512 mono frames
            // need 2048 bytes, but a target that reports 1024 gets 1024.
            const std::size_t bytes = std::min<std::size_t>(
                {static_cast<std::size_t>(frames) * source.mNumberChannels * sizeof(float), source.mDataByteSize,
                    target.mDataByteSize});
            std::memmove(target.mData, source.mData, bytes);
        }
    }
}

// Runs for each call of RenderBus, even when an earlier one rendered the block. A configured bus
// gets its surplus channels cleared, an unconfigured bus is zeroed whole, and with no configured
// bus the passed-through input stays as it is.
OSStatus CAUPlug::TidyBus(AudioUnitRenderActionFlags& flags, UInt32 bus, UInt32 frames)
{
    AUOutputElement* pOutput = GetOutput(bus);
    if (pOutput == nullptr)
        throw static_cast<int>(kAudioUnitErr_InvalidElement);
    const IIOConfiguration& current = CurrentConfiguration();
    const int buses = GetOutputBusesCount(current);
    AudioBufferList& list = pOutput->GetBufferList();
    if (static_cast<int>(bus) < buses)
    {
        flags &= ~static_cast<AudioUnitRenderActionFlags>(kAudioUnitRenderAction_OutputIsSilence);
        const int fed = GetOutputBusChannelsCount(current, static_cast<int>(bus));
        int position = 0;
        for (UInt32 b = 0; b < list.mNumberBuffers; ++b)
        {
            const AudioBuffer& buffer = list.mBuffers[b];
            const int channels = static_cast<int>(buffer.mNumberChannels);
            // The position counts channels across buffers. With 1 channel fed and an interleaved
            // stereo buffer, position 1 is cleared through offset 1 and stride 2, so channel 0
            // keeps its samples.
            for (int c = 0; c < channels; ++c, ++position)
                if (position >= fed && buffer.mData != nullptr)
                {
                    Vantry::Audio::DSP::CAudioStream channel(
                        static_cast<float*>(buffer.mData), static_cast<int>(frames), c, channels);
                    Vantry::Audio::DSP::ClearAudioStream(channel, static_cast<int>(frames));
                }
        }
        return noErr;
    }
    if (buses == 0)
        return noErr;
    for (UInt32 b = 0; b < list.mNumberBuffers; ++b)
        if (list.mBuffers[b].mData != nullptr)
            std::memset(list.mBuffers[b].mData, 0, list.mBuffers[b].mDataByteSize);
    flags |= kAudioUnitRenderAction_OutputIsSilence;
    return noErr;
}

// Runs one block in a fixed order: parameter changes are collected, the DSP processes under its
// lock, then changes are applied, outputs published and the latency compared. It works on the
// streams RenderBlock assigned and the MIDI events OnMIDIEvent queued since the last block.
void CAUPlug::ProcessBlock(UInt32 frames)
{
    namespace DSP = Vantry::Audio::DSP;
    const int n = static_cast<int>(frames);
    m_Internals.CountDownGestures(n);
    m_Internals.BeginBlock();
    AudioUnitParameterValue bypassValue = 0.0f;
    Globals0()->GetParameter(0, bypassValue);
    DSP::CFilterBypassManager& manager = m_Internals.GetBypassManager();
    manager.SetBypass(bypassValue > 0.5f || IsBypassEffect());

    CStreamsView inputs(m_InputStreams);
    CStreamsView outputs(m_OutputStreams);
    const bool silent = AreStreamsSilent(m_InputStreams, n);
    DSP::CFilterPropertiesVariations* pVariations = m_Internals.CollectBlockChanges(n, nullptr);

    const AUMIDIOutputCallbackStruct callback = GetMIDIOutputCallback();
    CAUTransportInfo transport(*this, m_RenderTimeStamp);
    CAUMIDITarget target(callback, m_RenderTimeStamp);
    CMIDIEventsView events(m_MIDIInputEvents);
    DSP::ProcessBlock block;
    block.pInputs = &inputs;
    block.pOutputs = &outputs;
    block.sampleCount = n;
    block.pVariations = pVariations;
    block.pMIDIInput = &events;
    block.pMIDIOutput = &target;
    block.pTransportInfo = &transport;

    m_Internals.LockDSP();
    // With no input streams the silence test is true as well, so the count check is needed: a DSP
    // without inputs has to run normally.
    if (m_InputStreams.GetCount() > 0 && silent)
        manager.ProcessSilentInput(block);
    else
        manager.Process(block);
    m_Internals.UnlockDSP();

    m_Internals.EndBlock(n);
    if (pVariations != nullptr)
        pVariations->ApplyChanges(true);
    // The events have been played, and without this they would reach the DSP again in the next
    // block.
    m_MIDIInputEvents.SetSize(0, false);

    DSP::IOutputDataSync& clock = m_Internals.GetOutputClock();
    if (clock.IsDue())
    {
        clock.Reset();
        UpdateOutputs(true);
    }
    else if (IsOfflineRender())
    {
        // Rendering a file: what the block added is published with it.
        m_Internals.SetHandOverPending(!m_Internals.HandOverOutputs(false));
    }
    // A hand-over that returned false stays pending and is tried again here, in this block and in
    // later ones, until it succeeds.
    if (m_Internals.IsHandOverPending())
        m_Internals.SetHandOverPending(!m_Internals.HandOverOutputs(false));

    m_Tail.store(m_Internals.GetDSP()->GetTailSamples(), std::memory_order_relaxed);
    m_Internals.ReleaseBlock();
    const int32_t latency = manager.GetLatency();
    // The exchange returns the old value, so the host is told once per change: going from 0 to 64
    // notifies, and the next 64 does not. OnOutputsUpdated compares against the same stored value.
    if (latency != m_Latency.exchange(latency, std::memory_order_relaxed))
        PropertyChanged(kAudioUnitProperty_Latency, kAudioUnitScope_Global, 0);
}

void CAUPlug::UpdateOutputs(bool sendMIDI)
{
    Vantry::Audio::DSP::IFilter& dsp = *m_Internals.GetDSP();
    m_Internals.LockDSP();
    dsp.ComputeOutputs();
    m_Internals.UnlockDSP();
    const Vantry::Containers::IValueVector<double>& values = dsp.GetOutputParamValues();
    auto& settings = m_Internals.GetMIDIController().GetOutputCCSettings();
    const AUMIDIOutputCallbackStruct callback = sendMIDI ? GetMIDIOutputCallback() : AUMIDIOutputCallbackStruct{};
    const int count = std::min({settings.GetCount(), m_OutputParams.GetCount(), values.GetCount()});
    for (int i = 0; i < count; ++i)
    {
        const double value = values.GetAt(i);
        CAUParamAdapter& adapter = m_OutputParams.GetVector()[i];
        if (sendMIDI && settings.GetAt(i).IsAutomationEnabled())
        {
            // The capture pair encloses the change as one automation gesture; other values are
            // stored by SetPluginValue without it.
            adapter.BeginCapture();
            adapter.SetValue(value);
            adapter.EndCapture();
        }
        else
            adapter.SetPluginValue(value);
        if (callback.midiOutputCallback != nullptr && m_Internals.MakeOutputCCMessage(i, m_OutgoingCCEvent))
            SendMIDIToHost(callback, m_RenderTimeStamp, m_OutgoingCCEvent.GetBytes(), m_OutgoingCCEvent.GetSize());
    }
    m_Internals.SetHandOverPending(!m_Internals.HandOverOutputs(false));
}

// Outputs of the instance loop.

void CAUPlug::OnOutputsUpdated()
{
    // Nothing is computed or sent as MIDI here, unlike in UpdateOutputs: the values the DSP
    // already holds go to the params, and without a DSP there is nothing to do.
    Vantry::Audio::DSP::IFilter* pDSP = m_Internals.GetDSP();
    if (pDSP == nullptr)
        return;
    m_Tail.store(pDSP->GetTailSamples(), std::memory_order_relaxed);
    const int32_t latency = pDSP->GetLatencySamples(GetOutput(0)->GetStreamFormat().mSampleRate);
    if (latency != m_Latency.exchange(latency, std::memory_order_relaxed))
        PropertyChanged(kAudioUnitProperty_Latency, kAudioUnitScope_Global, 0);
    const Vantry::Containers::IValueVector<double>& values = pDSP->GetOutputParamValues();
    const int count = std::min(values.GetCount(), m_OutputParams.GetCount());
    for (int i = 0; i < count; ++i)
        m_OutputParams.GetVector()[i].SetPluginValue(values.GetAt(i));
}

// MIDI.

void CAUPlug::SetMIDIOutputCallback(const AUMIDIOutputCallbackStruct& callback)
{
    std::lock_guard<std::mutex> writer(m_MIDIOutputWriter);
    // At rest the counter is even: 4 becomes 5 while the fields change and 6 when both are stored.
    const uint32_t sequence = m_MIDIOutputSequence.load(std::memory_order_relaxed);
    m_MIDIOutputSequence.store(sequence + 1, std::memory_order_relaxed);
    // Release stores: a reader that sees either new field also sees the odd sequence.
    m_MIDIOutputProc.store(callback.midiOutputCallback, std::memory_order_release);
    m_MIDIOutputUserData.store(callback.userData, std::memory_order_release);
    m_MIDIOutputSequence.store(sequence + 2, std::memory_order_release);
}

AUMIDIOutputCallbackStruct CAUPlug::GetMIDIOutputCallback() const
{
    // A retry happens only while the host's thread is between the two stores.
    for (;;)
    {
        const uint32_t before = m_MIDIOutputSequence.load(std::memory_order_acquire);
        // Acquire loads keep the second read of the sequence after them.
        AUMIDIOutputCallbackStruct callback{m_MIDIOutputProc.load(std::memory_order_acquire),
            m_MIDIOutputUserData.load(std::memory_order_acquire)};
        // A pair counts only if the counter was even and has not moved: reading 4, then 5 or 6,
        // means the two fields may not belong together.
        if ((before & 1) == 0 && m_MIDIOutputSequence.load(std::memory_order_relaxed) == before)
            return callback;
    }
}

OSStatus CAUPlug::HandleMidiEvent(UInt8 status, UInt8 channel, UInt8 data1, UInt8 data2, UInt32 startFrame)
{
    OnMIDIEvent(status, channel, data1, data2, startFrame);
    return noErr;
}

OSStatus CAUPlug::OnMIDIEvent(UInt8 status, UInt8 channel, UInt8 data1, UInt8 data2, UInt32 startFrame)
{
    AUMIDIBase::HandleMidiEvent(status, channel, data1, data2, startFrame);
    unsigned char* pBytes = m_IncomingEvent.GetBytes();
    // The message type fills the high half and the channel the low half: 0xB0 on channel 2 gives
    // 0xB2.
    pBytes[0] = static_cast<unsigned char>((status & 0xF0) | (channel & 0x0F));
    pBytes[1] = data1;
    pBytes[2] = data2;
    m_IncomingEvent.SetSize(3);
    m_IncomingEvent.SetTime(static_cast<double>(startFrame));
    const int count = m_MIDIInputEvents.GetCount();
    // When the queue is full the event is left out of the next block, but the internals below
    // still receive it.
    if (count < kMIDIInputCapacity)
    {
        m_MIDIInputEvents.SetSize(count + 1, false);
        m_MIDIInputEvents[count] = m_IncomingEvent;
    }
    Vantry::Audio::Plugin::SMIDICCMessage message{0, 0, 0};
    if (m_Internals.ReceiveMIDIEvent(m_IncomingEvent, message))
        m_Internals.GetMIDIController().GetLastReceivedCCMessage().Set(message, false);
    return noErr;
}

} // namespace VantryExt::AUPlugin
