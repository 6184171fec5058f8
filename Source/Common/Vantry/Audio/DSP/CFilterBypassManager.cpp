/*
 * Runs a filter's blocks while fading it in or out against a latency-matched dry signal. Each
 * block first refreshes the latency, adjusts the MIDI routing and feeds the dry path, then takes
 * one of three routes: filter alone, dry alone with the filter running on silence, or a ramp that
 * mixes both. m_Idle tells whether a ramp is running, m_bActive which end is wanted, and the sign
 * of m_Step which way m_Gain moves. AttachFilter must come first, as it sizes the shared work
 * streams and delay lines.
 */
#include "Vantry/Audio/DSP/CFilterBypassManager.h"

#include "Vantry/Audio/DSP/AudioStreamOperations.h"
#include "Vantry/Audio/DSP/CDummyMidiTarget.h"
#include "Vantry/Audio/DSP/IIOConfiguration.h"
#include "Vantry/Audio/MIDI/CMIDIEvent.h"
#include "Vantry/Containers/TCollection.h"

#include <algorithm>
#include <bit>
#include <cmath>
#include <cstddef>
#include <cstdint>
#include <cstring>

namespace Vantry::Audio::DSP {

namespace {

// Blocks carry pointers to these two objects, so they need static lifetime; neither holds state
// that differs between managers.
const Containers::TCollection<MIDI::CMIDIEvent, MIDI::IConstMIDIEvent> kNoMIDIEvents;
CDummyMidiTarget g_DummyMidiTarget;

// Zero or denormal: written as 0.
float FlushToZero(float value)
{
    return (std::bit_cast<uint32_t>(value) & 0x7f800000u) == 0 ? 0.0f : value;
}

// Null means silence: the channel is absent or flagged silent. Access is through a const stream,
// so reading does not drop its silent flag.
const float* ChannelOrSilence(const Containers::IConstVector<IAudioStream>& streams, int i, int& stride)
{
    stride = 0;
    if (i >= streams.GetCount())
        return nullptr;
    const IAudioStream& stream = streams.GetAt(i);
    if (stream.IsSilent())
        return nullptr;
    stride = stream.GetStride();
    return stream.GetData();
}

// Bounds the gain arrays so they fit on the stack whatever the block length; 300 samples run as
// 128, 128 and 44.
constexpr int kRampChunk = 128;

// One channel's run of o = p·w + d·v with the chunk's gains; null channels read as silence.
void MixRun(const float* d, int strideD, const float* p, int strideP, float* o, int strideO, const float* wet,
    const float* dryWeight, int count)
{
    // The usual contiguous case gets a loop without null tests or stride arithmetic.
    if (d && p && strideD == 1 && strideP == 1 && strideO == 1) {
        for (int k = 0; k < count; ++k)
            o[k] = FlushToZero(p[k] * wet[k] + d[k] * dryWeight[k]);
        return;
    }
    for (int k = 0; k < count; ++k) {
        const float dk = d ? d[static_cast<std::ptrdiff_t>(k) * strideD] : 0.0f;
        const float pk = p ? p[static_cast<std::ptrdiff_t>(k) * strideP] : 0.0f;
        o[static_cast<std::ptrdiff_t>(k) * strideO] = FlushToZero(pk * wet[k] + dk * dryWeight[k]);
    }
}

// o = p·g + d·(1 − g²) per sample, every channel from the same start gain; answers the end
// gain, or the start gain without channels or samples. The ramp is worked out once per chunk.
float CrossFadeDryProcessed(const Containers::IConstVector<IAudioStream>& dry,
    const Containers::IConstVector<IAudioStream>& processed, Containers::IVector<IAudioStream>& outputs, int n,
    float gain, float step)
{
    const int channels = outputs.GetCount();
    if (channels == 0 || n <= 0)
        return gain;
    float wet[kRampChunk];
    float dryWeight[kRampChunk];
    float g = gain;
    for (int done = 0; done < n; done += kRampChunk) {
        const int count = std::min(n - done, kRampChunk);
        for (int k = 0; k < count; ++k) {
            wet[k] = g;
            // The dry weight complements a signal scaled by g twice, once before and once after
            // the filter: at g = 0.5, 0.25 and 0.75 add up to 1.
            dryWeight[k] = 1.0f - g * g;
            // Once the gain reaches 0 or 1 it holds there for the rest of the block.
            g = std::clamp(g + step, 0.0f, 1.0f);
        }
        for (int i = 0; i < channels; ++i) {
            IAudioStream& output = outputs.GetAt(i);
            float* o = output.GetData();
            if (!o)
                continue;
            const int strideO = output.GetStride();
            int strideD = 0;
            const float* d = ChannelOrSilence(dry, i, strideD);
            int strideP = 0;
            const float* p = ChannelOrSilence(processed, i, strideP);
            MixRun(d ? d + static_cast<std::ptrdiff_t>(done) * strideD : nullptr, strideD,
                p ? p + static_cast<std::ptrdiff_t>(done) * strideP : nullptr, strideP,
                o + static_cast<std::ptrdiff_t>(done) * strideO, strideO, wet, dryWeight, count);
        }
    }
    return g;
}

} // namespace

CFilterBypassManagerBase::CFilterBypassManagerBase(CAudioStreamCollection& workStreams)
    : m_WorkStreams(workStreams)
{
}

int CFilterBypassManagerBase::InputCount() const
{
    return m_pFilter ? m_pFilter->GetIOConfiguration().GetInputInfos().GetCount() : 0;
}

int CFilterBypassManagerBase::OutputCount() const
{
    return m_pFilter ? m_pFilter->GetIOConfiguration().GetOutputInfos().GetCount() : 0;
}

void CFilterBypassManagerBase::ComputeStep()
{
    // Written as negated comparisons so that NaN also lands here. A step of 0 makes SetBypass
    // switch at once, without a ramp.
    if (!(m_FadeTime > 0.0) || !(m_SampleRate > 0.0)) {
        m_Step = 0.0f;
        m_Idle = 1;
        return;
    }
    // The fade time is in milliseconds: 10 ms at 48000 Hz is 480 samples, so the step is 1/480.
    float step = static_cast<float>(1.0 / (static_cast<double>(0.001f) * m_FadeTime * m_SampleRate));
    // The ramp lasts at least as long as the latency: with 1024 samples of latency the step is at
    // most 1/1024, even if the fade time asks for 480 samples.
    if (m_Latency > 0)
        step = std::min(step, 1.0f / static_cast<float>(m_Latency));
    m_Step = m_bActive ? step : -step;
}

void CFilterBypassManagerBase::AttachFilter(IFilter* pFilter, double sampleRate, int maxBlockSize)
{
    m_pFilter = pFilter;
    if (m_pFilter)
        m_pFilter->SetBypass(!m_bActive);
    m_SampleRate = sampleRate;
    m_Latency = m_pFilter ? std::max(0, m_pFilter->GetLatencySamples(sampleRate)) : 0;
    const int nIn = InputCount();
    const int nOut = OutputCount();
    // During a ramp the filter works in place on the work streams, so they must hold the larger of
    // both channel counts.
    const int channels = std::max(nIn, nOut);
    m_WorkStreams.GetVector().SetSize(channels, false);
    m_DelayLines.GetVector().SetSize(nIn, false);
    m_DryMapping.SetSize(channels, false);
    m_Silence.SetCount(nIn);
    if (maxBlockSize > 0) {
        m_Silence.SetLength(maxBlockSize);
        for (int i = 0; i < channels; ++i)
            m_WorkStreams.GetVector()[i].SetLength(maxBlockSize, false);
    }
    // Room for the history plus one full block, the length BuildDrySignal asks for, so that its
    // resize stays within the capacity.
    const int lineLength = m_Latency + std::max(0, maxBlockSize);
    for (int j = 0; j < nIn; ++j)
        m_DelayLines.GetVector()[j].SetLength(lineLength, false);
    // Resizing keeps old samples, and those of an earlier filter would otherwise come out as dry
    // signal.
    ClearAudioStreams(m_DelayLines);
    ComputeStep();
    // A newly attached filter starts at its end state, without a ramp.
    m_Idle = 1;
    m_Gain = m_bActive ? 1.0f : 0.0f;
    m_bSamplesSeen = false;
    m_bOutputActive = false;
}

void CFilterBypassManagerBase::SetFadeTime(double milliseconds)
{
    m_FadeTime = milliseconds;
    ComputeStep();
}

void CFilterBypassManagerBase::SetBypass(bool bypass)
{
    if (m_pFilter)
        m_pFilter->SetBypass(bypass);
    // The two flags have opposite senses, so unequal values mean the requested state is already
    // set.
    if (bypass != m_bActive)
        return;
    m_bActive = !bypass;
    // In the middle of a ramp this is all that is needed: the gain turns round from where it
    // stands, without a jump.
    m_Step = -m_Step;
    // No new ramp starts when fading is off, when one is already running, or before Process has
    // carried any samples that could click.
    if (m_Step == 0.0f || m_Idle == 0 || !m_bSamplesSeen)
        return;
    m_Idle = 0;
    // The ramp starts at the end opposite its target: 1 falling to 0 for bypass, 0 rising to 1 for
    // activation.
    m_Gain = bypass ? 1.0f : 0.0f;
    m_Step = bypass ? -std::fabs(m_Step) : std::fabs(m_Step);
}

// The filter may change its latency between blocks, and the step depends on it through the cap in
// ComputeStep. The callers have already checked m_pFilter for null.
void CFilterBypassManagerBase::RefreshLatency()
{
    const int latency = std::max(0, m_pFilter->GetLatencySamples(m_SampleRate));
    if (latency != m_Latency) {
        m_Latency = latency;
        ComputeStep();
    }
}

ProcessBlock CFilterBypassManagerBase::PrepareBlock(const ProcessBlock& block)
{
    ProcessBlock copy = block;
    // Depends on the wanted state, not on the gain, so MIDI switches over at the first block of a
    // fade while the audio is still ramping.
    if (block.pMIDIOutput && !m_bActive) {
        if (block.pMIDIInput)
            block.pMIDIOutput->SendEvents(*block.pMIDIInput);
        copy.pMIDIInput = &kNoMIDIEvents;
        copy.pMIDIOutput = &g_DummyMidiTarget;
    }
    m_Silence.SetCount(InputCount());
    m_Silence.SetLength(block.sampleCount);
    return copy;
}

// With latency, each delay line holds the last latency input samples followed by the n new ones,
// and its first n samples are the dry signal. With latency 3 and blocks of 4, the line is 7 long;
// samples 4 to 6 move to the front and new input goes to 3 to 6.
const CFilterBypassManagerBase::IAudioStreams& CFilterBypassManagerBase::BuildDrySignal(
    const IAudioStreams& source, int n)
{
    const IAudioStreams* pSource = &source;
    const int latency = m_Latency;
    if (latency > 0) {
        for (int j = 0; j < m_DelayLines.GetCount(); ++j) {
            CDynamicAudioStream& line = m_DelayLines.GetVector()[j];
            const int length = line.GetLength();
            if (length > latency) {
                float* data = line.GetData();
                std::memmove(data, data + (length - latency), static_cast<std::size_t>(latency) * sizeof(float));
            }
            line.SetLength(latency + n, false);
            // Fetched again because the resize may have moved the buffer.
            float* data = line.GetData();
            // The latency has grown past the stored history. The old samples move up against the
            // new input and zeros fill the gap: latency 5 with 2 stored samples shifts them by 3.
            if (latency > length) {
                const int shift = latency - length;
                std::memmove(data + shift, data, static_cast<std::size_t>(length) * sizeof(float));
                std::fill(data, data + shift, 0.0f);
            }
            int stride = 0;
            const float* samples = ChannelOrSilence(source, j, stride);
            // A silent or absent channel still writes zeros, so that time keeps moving in its
            // line.
            for (int k = 0; k < n; ++k)
                data[latency + k] = samples ? samples[static_cast<std::ptrdiff_t>(k) * stride] : 0.0f;
        }
        pSource = &m_DelayLines;
    }
    const IIOConfiguration& configuration = m_pFilter->GetIOConfiguration();
    int channels = pSource->GetCount();
    int in = configuration.GetInputInfos().GetCount();
    int out = configuration.GetOutputInfos().GetCount();
    // Only the first bus on each side takes part in the dry path, so the channels of a side chain
    // do not reach the outputs.
    if (configuration.GetInputBuses().GetCount() > 0) {
        in = configuration.GetInputBuses().GetAt(0).GetChannelsCount();
        channels = std::min(channels, in);
    }
    if (configuration.GetOutputBuses().GetCount() > 0) {
        out = configuration.GetOutputBuses().GetAt(0).GetChannelsCount();
        channels = std::min(channels, out);
    }
    auto* pMapped = const_cast<IAudioStreams*>(pSource);
    // A mono input is spread to all the outputs of the first bus, or to all outputs without buses,
    // instead of sounding in the first alone.
    if (in == 1 && out > 1) {
        m_DryMapping.SetSize(out, false);
        for (int i = 0; i < out; ++i)
            m_DryMapping.SetEntry(i, pMapped, 0);
        return m_DryMapping;
    }
    if (channels == pSource->GetCount())
        return *pSource;
    m_DryMapping.SetSize(channels, false);
    for (int i = 0; i < channels; ++i)
        m_DryMapping.SetEntry(i, pMapped, i);
    return m_DryMapping;
}

void CFilterBypassManagerBase::SizeWorkStreams(int count, int n)
{
    // Shrinking is refused so that varying block lengths reuse the same storage.
    auto& streams = m_WorkStreams.GetVector();
    streams.SetSize(count, false);
    for (int i = 0; i < count; ++i)
        streams[i].SetLength(n, false);
}

void CFilterBypassManagerBase::Mix(const IAudioStreams& dry, IAudioStreams& outputs, int n, bool additive)
{
    bool running = false;
    if (additive) {
        // The dry signal fades against silence, and the filter's own output is then added without
        // the ramp, since such a filter goes on sounding while bypassed.
        running = CrossFadeAudioStreams(dry, m_Silence, outputs, n, m_Gain, -1, m_Step);
        AddAudioStreams(m_WorkStreams, outputs, n);
    } else {
        m_Gain = CrossFadeDryProcessed(dry, m_WorkStreams, outputs, n, m_Gain, m_Step);
        // Exactly 0 or 1 ends the ramp, which the clamp in CrossFadeDryProcessed makes reachable.
        running = m_Gain > 0.0f && m_Gain < 1.0f;
    }
    if (!running)
        m_Idle = 1;
}

void CFilterBypassManagerBase::CopyDry(const IAudioStreams& dry, IAudioStreams& outputs, int n, bool additive)
{
    CopyAudioStreamsClearRest(dry, outputs, n);
    if (additive)
        AddAudioStreams(m_WorkStreams, outputs, n);
}

void CFilterBypassManagerBase::Process(const ProcessBlock& block)
{
    m_bSamplesSeen |= block.sampleCount != 0;
    if (!m_pFilter)
        return;
    m_bOutputActive = true;
    if (m_pFilter->HandlesBypass()) {
        m_pFilter->Process(block);
        return;
    }
    const bool additive = m_pFilter->AddsOutputWhenBypassed();
    RefreshLatency();
    ProcessBlock copy = PrepareBlock(block);
    const int n = block.sampleCount;
    // Built even when the filter is fully active and the result goes unused, so that the delay
    // lines already hold the recent input when a bypass begins.
    const IAudioStreams& dry = BuildDrySignal(block.pInputs ? *block.pInputs : m_Silence, n);
    if (m_Idle != 0 && m_bActive) {
        m_pFilter->Process(copy);
        return;
    }
    if (m_Idle != 0) {
        SizeWorkStreams(OutputCount(), n);
        copy.pInputs = nullptr;
        copy.pOutputs = &m_WorkStreams;
        // The filter keeps running into the work streams so that its tail decays there; the
        // block's inputs, which dry may refer to, stay intact until CopyDry.
        m_bOutputActive = m_pFilter->ProcessSilence(copy);
        if (block.pOutputs)
            CopyDry(dry, *block.pOutputs, n, additive);
        return;
    }
    SizeWorkStreams(std::max(OutputCount(), InputCount()), n);
    // The work streams still hold the previous block's filter output, which would be taken for
    // input if the block has none.
    for (int i = 0; i < m_WorkStreams.GetCount(); ++i)
        ClearWholeAudioStream(m_WorkStreams.GetAt(i));
    if (block.pInputs) {
        // A local copy, because Mix must later start from the same gain and advance it over the
        // same samples.
        float gain = m_Gain;
        CrossFadeAudioStreams(m_Silence, *block.pInputs, m_WorkStreams, n, gain, -1, m_Step);
    }
    copy.pInputs = &m_WorkStreams;
    copy.pOutputs = &m_WorkStreams;
    m_pFilter->Process(copy);
    if (block.pOutputs)
        Mix(dry, *block.pOutputs, n, additive);
}

bool CFilterBypassManagerBase::ProcessSilentInput(const ProcessBlock& block)
{
    // Without a filter, repeats the last recorded answer, which AttachFilter resets to false.
    if (!m_pFilter)
        return m_bOutputActive;
    if (m_pFilter->HandlesBypass()) {
        m_bOutputActive = m_pFilter->ProcessSilence(block);
        return m_bOutputActive;
    }
    const bool additive = m_pFilter->AddsOutputWhenBypassed();
    RefreshLatency();
    ProcessBlock copy = PrepareBlock(block);
    const int n = block.sampleCount;
    // Silence goes into the delay lines, yet their output may still carry the last latency samples
    // of real input.
    const IAudioStreams& dry = BuildDrySignal(m_Silence, n);
    if (m_Idle != 0 && m_bActive) {
        m_bOutputActive = m_pFilter->ProcessSilence(copy);
        return m_bOutputActive;
    }
    // No input is faded into the work streams here, so the output count is enough.
    SizeWorkStreams(OutputCount(), n);
    copy.pOutputs = &m_WorkStreams;
    m_bOutputActive = m_pFilter->ProcessSilence(copy);
    if (block.pOutputs) {
        if (m_Idle != 0)
            CopyDry(dry, *block.pOutputs, n, additive);
        else
            Mix(dry, *block.pOutputs, n, additive);
    }
    return m_bOutputActive;
}

} // namespace Vantry::Audio::DSP
