/*
 * Answers the DSP's questions about tempo, position and cycle from the host's callbacks and the
 * render time stamp. A getter built on a callback first runs the Ask method of its group, which
 * fills the cached fields on the first call and tells whether they are valid. The SMPTE getters
 * read the time stamp directly. The object keeps references to the audio unit and the time stamp,
 * so both must outlive it, and the asked flags are not reset, so fresh values need a new object.
 */
#include "VantryExt/AUPlugin/CAUTransportInfo.h"

namespace VantryExt::AUPlugin {

namespace {

// Half away from zero, truncated.
int64_t RoundHalfAway(double value)
{
    // 2.5 becomes 3.0 and gives 3, and -2.5 becomes -3.0 and gives -3. Adding 0.5 whatever the
    // sign would turn -2.5 into -2.
    return static_cast<int64_t>(value < 0.0 ? value - 0.5 : value + 0.5);
}

} // namespace

CAUTransportInfo::CAUTransportInfo(AUBase& audioUnit, const AudioTimeStamp& renderTime)
    : m_AudioUnit(audioUnit), m_RenderTime(renderTime)
{
}

bool CAUTransportInfo::AskBeatAndTempo() const
{
    if (!m_bBeatAndTempoAsked)
    {
        // Set before the callback is looked up, so a missing or failing one is not tried again
        // during this object's life.
        m_bBeatAndTempoAsked = true;
        const HostCallbackInfo& callbacks = m_AudioUnit.GetHostCallbackInfo();
        if (callbacks.beatAndTempoProc != nullptr)
            m_bBeatAndTempoValid =
                callbacks.beatAndTempoProc(callbacks.hostUserData, &m_CurrentBeat, &m_Tempo) == noErr;
    }
    return m_bBeatAndTempoValid;
}

bool CAUTransportInfo::AskMusicalTime() const
{
    if (!m_bMusicalTimeAsked)
    {
        m_bMusicalTimeAsked = true;
        const HostCallbackInfo& callbacks = m_AudioUnit.GetHostCallbackInfo();
        if (callbacks.musicalTimeLocationProc != nullptr)
        {
            UInt32 toNextBeat = 0;
            Float32 numerator = 0.0f;
            UInt32 denominator = 0;
            Float64 downBeat = 0.0;
            m_bMusicalTimeValid = callbacks.musicalTimeLocationProc(
                                      callbacks.hostUserData, &toNextBeat, &numerator, &denominator, &downBeat) == noErr;
            if (m_bMusicalTimeValid)
            {
                // The host gives the numerator as a float; rounding takes 6.9999 to 7, where a
                // plain cast would give 6.
                m_Numerator = static_cast<int>(RoundHalfAway(numerator));
                m_Denominator = static_cast<int>(denominator);
                m_BarStart = downBeat;
            }
        }
    }
    return m_bMusicalTimeValid;
}

bool CAUTransportInfo::AskTransportState() const
{
    if (!m_bTransportStateAsked)
    {
        m_bTransportStateAsked = true;
        const HostCallbackInfo& callbacks = m_AudioUnit.GetHostCallbackInfo();
        if (callbacks.transportStateProc != nullptr)
        {
            // Locals are needed because the callback writes Boolean, an unsigned char, which a
            // bool member cannot receive through a pointer. The changed flag is not kept.
            Boolean playing = false;
            Boolean changed = false;
            Float64 sample = 0.0;
            Boolean cycling = false;
            Float64 cycleStart = 0.0;
            Float64 cycleEnd = 0.0;
            m_bTransportStateValid = callbacks.transportStateProc(callbacks.hostUserData, &playing, &changed, &sample,
                                         &cycling, &cycleStart, &cycleEnd) == noErr;
            if (m_bTransportStateValid)
            {
                m_bPlaying = playing;
                m_bCycling = cycling;
                m_CycleStart = cycleStart;
                m_CycleEnd = cycleEnd;
                m_SamplePosition = RoundHalfAway(sample);
                const AUOutputElement* pOutput = m_AudioUnit.GetOutput(0);
                const double rate = pOutput != nullptr ? pOutput->GetStreamFormat().mSampleRate : 0.0;
                // Uses the unrounded sample: 66150 at 44100 Hz gives 1.5 seconds. Without an
                // output or a rate the seconds stay 0 while the rest of the group is still valid.
                if (rate != 0.0)
                    m_SecondsPosition = sample / rate;
            }
        }
    }
    return m_bTransportStateValid;
}

double CAUTransportInfo::GetTempo() const
{
    return AskBeatAndTempo() ? m_Tempo : 0.0;
}

int CAUTransportInfo::GetTimeSignatureNumerator() const
{
    return AskMusicalTime() ? m_Numerator : 0;
}

int CAUTransportInfo::GetTimeSignatureDenominator() const
{
    return AskMusicalTime() ? m_Denominator : 0;
}

bool CAUTransportInfo::IsPlaying() const
{
    return AskTransportState() && m_bPlaying;
}

bool CAUTransportInfo::IsCycling() const
{
    return AskTransportState() && m_bCycling;
}

int64_t CAUTransportInfo::GetSamplePosition() const
{
    return AskTransportState() ? m_SamplePosition : 0;
}

double CAUTransportInfo::GetSecondsPosition() const
{
    return AskTransportState() ? m_SecondsPosition : 0.0;
}

double CAUTransportInfo::GetBeatPosition() const
{
    return AskBeatAndTempo() ? m_CurrentBeat : 0.0;
}

double CAUTransportInfo::GetBarStartPosition() const
{
    return AskMusicalTime() ? m_BarStart : 0.0;
}

double CAUTransportInfo::GetCycleStart() const
{
    return AskTransportState() ? m_CycleStart : 0.0;
}

double CAUTransportInfo::GetCycleEnd() const
{
    return AskTransportState() ? m_CycleEnd : 0.0;
}

int CAUTransportInfo::GetSMPTEFrameRate() const
{
    // Indexed by the time stamp's SMPTE type, with one entry for each of 0 to 11, so type 2
    // answers 6. Type 10 answers 0, the same as a time stamp without a valid SMPTE time.
    static constexpr int kCodes[] = {1, 2, 6, 5, 3, 4, 10, 9, 10, 9, 0, 7};
    if ((m_RenderTime.mFlags & kAudioTimeStampSMPTETimeValid) == 0 || m_RenderTime.mSMPTETime.mType > 11)
        return 0;
    return kCodes[m_RenderTime.mSMPTETime.mType];
}

double CAUTransportInfo::GetSMPTEFrameFraction() const
{
    if ((m_RenderTime.mFlags & kAudioTimeStampSMPTETimeValid) == 0 || m_RenderTime.mSMPTETime.mSubframeDivisor == 0)
        return 0.0;
    // The cast keeps the fraction: 40 of 80 subframes give 0.5, where integer division would give
    // 0.
    return static_cast<double>(m_RenderTime.mSMPTETime.mSubframes) / m_RenderTime.mSMPTETime.mSubframeDivisor;
}

} // namespace VantryExt::AUPlugin
