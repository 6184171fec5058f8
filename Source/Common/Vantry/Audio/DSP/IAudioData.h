#pragma once

#include "Vantry/Audio/DSP/IAudioStream.h"
#include "Vantry/Containers/IVector.h"

#include <cstdint>

namespace Vantry::Audio::DSP {

// A block of multi-channel audio: a sample rate, a length in samples per channel and one
// stream per channel.
class IAudioData
{
public:
    virtual double GetSampleRate() const = 0;
    virtual uint64_t GetLength() const = 0;
    virtual const Containers::IVector<IAudioStream>& GetStreams() const = 0;
    virtual Containers::IVector<IAudioStream>& GetStreams() = 0;
    virtual ~IAudioData() = default;
};

} // namespace Vantry::Audio::DSP
