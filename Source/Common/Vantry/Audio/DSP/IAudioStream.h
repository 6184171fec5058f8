#pragma once

namespace Vantry::Audio::DSP {

// One channel of float samples: sample k lives at GetData () + k × GetStride () (a stride of 0:
// one value stands for every sample). A stream whose silent flag is set reads as zeros.
class IAudioStream
{
public:
    // Pointer to sample 0; a pending clear is carried out first.
    virtual const float* GetData() const = 0;
    // Same, then clears the silent flag: the caller may write audible samples.
    virtual float* GetData() = 0;
    virtual int GetLength() const = 0;
    virtual int GetStride() const = 0;
    virtual bool IsSilent() const = 0;
    virtual void SetSilent(bool silent) = 0;
    virtual ~IAudioStream() = default;
};

} // namespace Vantry::Audio::DSP
