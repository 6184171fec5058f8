#pragma once

namespace Vantry::Audio::DSP {

// Output clock: says when the outputs of the DSP are due to be published.
class IOutputDataSync
{
public:
    virtual bool IsDue() const = 0;
    virtual void Reset() = 0;
    virtual void SetRefreshRate(double rate) = 0;
    virtual double GetRefreshRate() const = 0;
    virtual ~IOutputDataSync() = default;
};

} // namespace Vantry::Audio::DSP
