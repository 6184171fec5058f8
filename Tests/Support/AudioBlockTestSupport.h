#pragma once

// A processing block over samples the test fills: channels of floats, optional MIDI events,
// optional variations; the streams and event views are made once, so feeding the block
// again allocates nothing.

#include "Vantry/Audio/DSP/CAudioStreams.h"
#include "Vantry/Audio/DSP/IFilter.h"
#include "Vantry/Audio/MIDI/CMIDIEvent.h"
#include "Vantry/Containers/TVectorAdapter.h"

#include <cmath>
#include <numbers>
#include <vector>

namespace TestSupport {

class CTestBlock
{
public:
    using CEvents = Vantry::Containers::TConstVectorAdapter<Vantry::Audio::MIDI::CMIDIEvent,
        Vantry::Audio::MIDI::IConstMIDIEvent, std::vector<Vantry::Audio::MIDI::CMIDIEvent>>;

    CTestBlock(int channels, int length)
        : m_Samples(static_cast<size_t>(channels), std::vector<float>(static_cast<size_t>(length), 0.0f))
        , m_Streams(static_cast<size_t>(channels))
        , m_Inputs(channels, m_Streams.data())
        , m_EventsView(m_Events)
    {
        for (int i = 0; i < channels; ++i)
            m_Streams[static_cast<size_t>(i)].Set(m_Samples[static_cast<size_t>(i)].data(), length);
        m_Block.pInputs = &m_Inputs;
        m_Block.sampleCount = length;
    }

    CTestBlock(const CTestBlock&) = delete;
    CTestBlock& operator=(const CTestBlock&) = delete;

    int GetLength() const { return static_cast<int>(m_Samples[0].size()); }
    float* Channel(int i) { return m_Samples[static_cast<size_t>(i)].data(); }

    // Sample k of channel c := first + k (channel c adds c × 1000).
    void FillRamp(float first)
    {
        for (size_t c = 0; c < m_Samples.size(); ++c)
            for (size_t k = 0; k < m_Samples[c].size(); ++k)
                m_Samples[c][k] = first + static_cast<float>(k) + 1000.0f * static_cast<float>(c);
    }

    // A sine of the given amplitude, its phase running on from sample position on.
    void FillSine(int channel, double frequency, double sampleRate, double amplitude, long long position)
    {
        auto& samples = m_Samples[static_cast<size_t>(channel)];
        for (size_t k = 0; k < samples.size(); ++k)
            samples[k] = static_cast<float>(amplitude
                * std::sin(2.0 * std::numbers::pi * frequency * static_cast<double>(position + static_cast<long long>(k))
                    / sampleRate));
    }

    void AddEvent(double time)
    {
        Vantry::Audio::MIDI::CMIDIEvent event;
        event.SetTime(time);
        m_Events.push_back(event);
        m_Block.pMIDIInput = &m_EventsView;
    }

    void SetVariations(const Vantry::Audio::DSP::IConstFilterPropertiesVariations* pVariations)
    {
        m_Block.pVariations = pVariations;
    }

    const Vantry::Audio::DSP::ProcessBlock& Get() const { return m_Block; }

private:
    std::vector<std::vector<float>> m_Samples;
    std::vector<Vantry::Audio::DSP::CAudioStream> m_Streams;
    Vantry::Audio::DSP::CAudioStreams m_Inputs;
    std::vector<Vantry::Audio::MIDI::CMIDIEvent> m_Events;
    CEvents m_EventsView;
    Vantry::Audio::DSP::ProcessBlock m_Block;
};

} // namespace TestSupport
