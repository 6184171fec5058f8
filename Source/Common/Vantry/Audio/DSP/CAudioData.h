#pragma once

#include "Vantry/Audio/DSP/CAudioStream.h"
#include "Vantry/Audio/DSP/IAudioData.h"
#include "Vantry/Containers/TIdentityConverter.h"
#include "Vantry/Containers/TVectorAdapter.h"
#include "Vantry/Core/Array.h"

namespace Vantry::Audio {

// Plain audio data: the owner sets the rate and length, sizes the streams and gives each
// stream its samples, stride and flags. Destroying it destroys the streams (owned samples
// are freed with them).
class CAudioData : public virtual DSP::IAudioData
{
public:
    using CStreamsView = Containers::TVectorAdapter<DSP::CAudioStream, DSP::IAudioStream, Core::Array<DSP::CAudioStream>,
        Containers::TIdentityConverter<DSP::IAudioStream, DSP::CAudioStream>>;

    CAudioData()
        : m_StreamsView(m_Streams)
    {
    }
    CAudioData(const CAudioData&) = delete;
    CAudioData& operator=(const CAudioData&) = delete;

    double GetSampleRate() const override { return m_SampleRate; }
    uint64_t GetLength() const override { return m_Length; }
    const Containers::IVector<DSP::IAudioStream>& GetStreams() const override { return m_StreamsView; }
    Containers::IVector<DSP::IAudioStream>& GetStreams() override { return m_StreamsView; }
    ~CAudioData() override = default;

    double m_SampleRate = 0.0;
    uint64_t m_Length = 0;
    Core::Array<DSP::CAudioStream> m_Streams;
    // Follows the array's count.
    CStreamsView m_StreamsView;
};

} // namespace Vantry::Audio
