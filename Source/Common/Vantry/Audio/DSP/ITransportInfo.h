#pragma once

#include <cstdint>

namespace Vantry::Audio::DSP {

// The host's transport state for the current block; positions in quarter notes where musical.
class ITransportInfo
{
public:
    // Beats per minute.
    virtual double GetTempo() const = 0;
    virtual int GetTimeSignatureNumerator() const = 0;
    virtual int GetTimeSignatureDenominator() const = 0;
    virtual bool IsPlaying() const = 0;
    virtual bool IsCycling() const = 0;
    virtual bool IsRecording() const = 0;
    virtual int64_t GetSamplePosition() const = 0;
    virtual double GetSecondsPosition() const = 0;
    virtual double GetBeatPosition() const = 0;
    virtual double GetBarStartPosition() const = 0;
    virtual double GetCycleStart() const = 0;
    virtual double GetCycleEnd() const = 0;
    // 0 none, 1 24, 2 25, 3 29.97, 4 29.97 drop, 5 30, 6 30 drop, 7 23.976, 8 24.975, 9 59.94,
    // 10 60 frames per second.
    virtual int GetSMPTEFrameRate() const = 0;
    // Offset in frames.
    virtual double GetSMPTEFrameFraction() const = 0;
    virtual ~ITransportInfo() = default;
};

} // namespace Vantry::Audio::DSP
