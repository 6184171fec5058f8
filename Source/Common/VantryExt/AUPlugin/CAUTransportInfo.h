#pragma once

#include "Vantry/Audio/DSP/ITransportInfo.h"

#include <AudioUnit/AUBase.h>

#include <cstdint>

namespace VantryExt::AUPlugin {

// The host's transport for one block: each group of host callbacks (beat and tempo, musical
// time, transport state) is asked at most once, when the DSP first needs it. A callback the
// host did not give, or one that fails, makes its group answer 0 and false.
class CAUTransportInfo final : public Vantry::Audio::DSP::ITransportInfo
{
public:
    CAUTransportInfo(AUBase& audioUnit, const AudioTimeStamp& renderTime);

    double GetTempo() const override;
    int GetTimeSignatureNumerator() const override;
    int GetTimeSignatureDenominator() const override;
    bool IsPlaying() const override;
    bool IsCycling() const override;
    bool IsRecording() const override { return false; }
    int64_t GetSamplePosition() const override;
    double GetSecondsPosition() const override;
    double GetBeatPosition() const override;
    double GetBarStartPosition() const override;
    double GetCycleStart() const override;
    double GetCycleEnd() const override;
    int GetSMPTEFrameRate() const override;
    double GetSMPTEFrameFraction() const override;

private:
    bool AskBeatAndTempo() const;
    bool AskMusicalTime() const;
    bool AskTransportState() const;

    AUBase& m_AudioUnit;
    const AudioTimeStamp& m_RenderTime;
    mutable bool m_bBeatAndTempoAsked = false;
    mutable bool m_bBeatAndTempoValid = false;
    mutable bool m_bMusicalTimeAsked = false;
    mutable bool m_bMusicalTimeValid = false;
    mutable bool m_bTransportStateAsked = false;
    mutable bool m_bTransportStateValid = false;
    mutable double m_CurrentBeat = 0.0;
    mutable double m_Tempo = 0.0;
    mutable int m_Numerator = 0;
    mutable int m_Denominator = 0;
    mutable bool m_bPlaying = false;
    mutable bool m_bCycling = false;
    mutable int64_t m_SamplePosition = 0;
    mutable double m_SecondsPosition = 0.0;
    mutable double m_BarStart = 0.0;
    mutable double m_CycleStart = 0.0;
    mutable double m_CycleEnd = 0.0;
};

} // namespace VantryExt::AUPlugin
