#pragma once

#include "Vantry/Audio/DSP/CDynamicAudioStream.h"
#include "Vantry/Audio/DSP/CEmptyStreams.h"
#include "Vantry/Audio/DSP/IFilter.h"
#include "Vantry/Containers/TVectorMapper.h"
#include "Vantry/Core/THolder.h"
#include "Vantry/CoreUtilities/TDynamicCollection.h"

namespace Vantry::Audio::DSP {

using CAudioStreamCollection
    = CoreUtilities::TDynamicCollection<CDynamicAudioStream, IAudioStream, Containers::IVector<IAudioStream>>;

// Switches a filter in and out of the signal path: a bypass change ramps a gain between the
// filter's output and the dry input, delayed by the filter's latency so both paths stay aligned.
// While bypassed the filter is fed silence, MIDI input goes straight to the MIDI output and the
// filter's own MIDI output is dropped. Takes no lock: every call runs under the caller's
// processing lock. The block paths allocate nothing while blocks stay within the maximum block
// size given to AttachFilter and the latency does not grow; a longer block or a latency beyond
// the delay lines' capacity resizes the work streams or delay lines on the audio thread.
class CFilterBypassManagerBase
{
public:
    explicit CFilterBypassManagerBase(CAudioStreamCollection& workStreams);
    CFilterBypassManagerBase(const CFilterBypassManagerBase&) = delete;
    CFilterBypassManagerBase& operator=(const CFilterBypassManagerBase&) = delete;
    virtual ~CFilterBypassManagerBase() = default;

    void AttachFilter(IFilter* pFilter, double sampleRate, int maxBlockSize);
    void SetFadeTime(double milliseconds);
    void SetBypass(bool bypass);
    void Process(const ProcessBlock& block);
    // Answers whether the filter still produced output.
    bool ProcessSilentInput(const ProcessBlock& block);
    int GetLatency() const { return m_Latency; }

    // For tests: the ramp state.
    bool IsIdle() const { return m_Idle != 0; }
    float GetGain() const { return m_Gain; }
    float GetStep() const { return m_Step; }
    bool IsActive() const { return m_bActive; }

private:
    using IAudioStreams = Containers::IVector<IAudioStream>;

    void ComputeStep();
    void RefreshLatency();
    // Copy of the block with the bypassed MIDI treatment; sizes the silence streams.
    ProcessBlock PrepareBlock(const ProcessBlock& block);
    const IAudioStreams& BuildDrySignal(const IAudioStreams& source, int n);
    void SizeWorkStreams(int count, int n);
    // Mixes dry and processed into the outputs, advancing the gain; ends the ramp at 0 or 1.
    void Mix(const IAudioStreams& dry, IAudioStreams& outputs, int n, bool additive);
    void CopyDry(const IAudioStreams& dry, IAudioStreams& outputs, int n, bool additive);
    int InputCount() const;
    int OutputCount() const;

    bool m_bSamplesSeen = false;
    CAudioStreamCollection& m_WorkStreams;
    double m_SampleRate = 0.0;
    int m_Idle = 1;
    float m_Gain = 0.0f;
    float m_Step = 0.0f;
    double m_FadeTime = 0.0;
    bool m_bActive = true;
    IFilter* m_pFilter = nullptr;
    CEmptyStreams m_Silence{1, 1};
    CAudioStreamCollection m_DelayLines;
    Containers::TVectorMapper<IAudioStream> m_DryMapping;
    int m_Latency = 0;
    bool m_bOutputActive = false;
};

// The bypass manager owning its work streams.
class CFilterBypassManager : private Core::THolder<CAudioStreamCollection>, public CFilterBypassManagerBase
{
public:
    CFilterBypassManager()
        : CFilterBypassManagerBase(GetHeld())
    {
    }
    ~CFilterBypassManager() override = default;
};

} // namespace Vantry::Audio::DSP
