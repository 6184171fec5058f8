#pragma once

#include "Vantry/Audio/DSP/IFilter.h"
#include "Vantry/Core/TCircularBuffer.h"
#include "Vantry/Core/TDynamicVector.h"
#include "Vantry/Core/TNCDynamicVector.h"

#include <atomic>

namespace Vantry::Audio::PluginHost {

// One delay line per channel that delays the dry input by a hosted plug-in's latency, so that
// a processor whose plug-in cannot bypass itself passes its input through, aligned with the
// processed signal, while it is bypassed. Samples are moved bit for bit.
//
// Configure runs off the audio thread and reserves each line: the next power of two of at
// least max(2 × the latency, 8192, the largest delay asked for since) samples, at most 2^24.
// SetDelay, Process and Feed run on the audio thread and never allocate: a delay beyond a
// line's size is served at that size and counted. No lock: the owner serialises every call.
class CBypassDelayLines
{
public:
    // Samples a line reserves at least, and at most.
    static constexpr int kMinLineSize = 8192;
    static constexpr int kMaxLineSize = 1 << 24;

    // Lines of one sample, delays 0.
    explicit CBypassDelayLines(int channels);
    CBypassDelayLines(const CBypassDelayLines&) = delete;
    CBypassDelayLines& operator=(const CBypassDelayLines&) = delete;
    ~CBypassDelayLines() = default;

    // A negative channel count keeps the current one. Every line restarts from silence.
    void Configure(int maxDelay, int channels);
    // Sets every channel's delay; negative values count as 0.
    void SetDelay(int delay);
    // Writes the delayed inputs to the outputs; without inputs the lines drain (their content
    // comes out, then zeros); without outputs nothing happens.
    void Process(const DSP::ProcessBlock& block);
    // Writes the inputs into the lines without producing output.
    void Feed(const DSP::ProcessBlock& block);

    int GetChannelCount() const { return m_Lines.GetCount(); }
    int GetMaxDelay() const { return m_MaxDelay; }
    // The delay asked for last (before clamping); that served is at most GetLineSize.
    int GetDelay() const { return m_RequestedDelay; }
    // Size of each line: the longest delay served.
    int GetLineSize() const;
    // SetDelay calls whose delay exceeded the lines' size since construction.
    long GetClampedDelayCount() const { return m_ClampedDelays.load(std::memory_order_relaxed); }

private:
    void ProcessChannel(int channel, const DSP::IAudioStream* pInput, DSP::IAudioStream& output, int n);
    void ClearLine(int channel);

    Core::TNCDynamicVector<Core::TCircularBuffer<float>> m_Lines;
    Core::TDynamicVector<int> m_Delays;
    // Per line: it holds only zeros, so a delay of 0 need not clear it again.
    Core::TDynamicVector<bool> m_LinesClear;
    int m_MaxDelay = 0;
    int m_RequestedDelay = 0;
    // The largest delay asked for since the last Configure: the next one reserves it.
    int m_LargestRequest = 0;
    std::atomic<long> m_ClampedDelays{0};
};

} // namespace Vantry::Audio::PluginHost
