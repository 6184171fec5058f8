#pragma once

// Blocks of host streams for the delay-line and block-frame tests: channels of any stride over
// memory the test fills, with sentinel values between the samples of a strided stream, MIDI
// input events, and a MIDI target that records what reaches it. Everything is made up front,
// so that running a block again allocates nothing.

#include "Vantry/Audio/DSP/CAudioStreams.h"
#include "Vantry/Audio/DSP/IFilter.h"
#include "Vantry/Audio/DSP/ITransportInfo.h"
#include "Vantry/Audio/MIDI/CMIDIEvent.h"
#include "Vantry/Audio/MIDI/IMIDITarget.h"
#include "Vantry/Containers/TVectorAdapter.h"

#include <cstring>
#include <mutex>
#include <thread>
#include <vector>

namespace HostedBlockTest {

namespace DSP = Vantry::Audio::DSP;
namespace MIDI = Vantry::Audio::MIDI;

// What every slot between the samples of a strided stream holds.
inline constexpr float kGap = -777.0f;

// One direction of a block: count streams of length samples and the given stride. A stride of
// -1 makes a stream without samples (null data).
class CHostStreams
{
public:
    CHostStreams(int count, int length, int stride = 1)
        : m_Memory(static_cast<size_t>(count))
        , m_Streams(static_cast<size_t>(count))
        , m_View(count, m_Streams.data())
    {
        for (int c = 0; c < count; ++c)
            SetStride(c, stride, length);
    }
    CHostStreams(const CHostStreams&) = delete;
    CHostStreams& operator=(const CHostStreams&) = delete;

    // Remakes channel c with that stride and length (samples 0, gaps kGap).
    void SetStride(int c, int stride, int length)
    {
        std::vector<float>& memory = m_Memory[static_cast<size_t>(c)];
        const int span = stride < 0 ? 0 : (stride == 0 ? 1 : length * stride);
        memory.assign(static_cast<size_t>(span), kGap);
        for (int k = 0; stride >= 0 && k < (stride == 0 ? 1 : length); ++k)
            memory[static_cast<size_t>(k * (stride == 0 ? 1 : stride))] = 0.0f;
        m_Streams[static_cast<size_t>(c)].Set(stride < 0 ? nullptr : memory.data(), length, 0, stride < 0 ? 1 : stride);
    }

    int GetCount() const { return m_View.GetCount(); }
    DSP::CAudioStreams& Get() { return m_View; }
    DSP::CAudioStream& Stream(int c) { return m_Streams[static_cast<size_t>(c)]; }
    std::vector<float>& Memory(int c) { return m_Memory[static_cast<size_t>(c)]; }

    // Sample k of channel c, along its stride.
    float& At(int c, int k)
    {
        const int stride = m_Streams[static_cast<size_t>(c)].GetStride();
        return m_Memory[static_cast<size_t>(c)][static_cast<size_t>(k * stride)];
    }

    // Sample k of channel c := c × 10000 + first + k.
    void FillRamp(float first)
    {
        for (int c = 0; c < GetCount(); ++c)
        {
            const int length = m_Streams[static_cast<size_t>(c)].GetLength();
            if (m_Memory[static_cast<size_t>(c)].empty())
                continue;
            const int samples = m_Streams[static_cast<size_t>(c)].GetStride() == 0 ? 1 : length;
            for (int k = 0; k < samples; ++k)
                At(c, k) = static_cast<float>(c) * 10000.0f + first + static_cast<float>(k);
        }
    }

private:
    std::vector<std::vector<float>> m_Memory;
    std::vector<DSP::CAudioStream> m_Streams;
    DSP::CAudioStreams m_View;
};

// MIDI input events of a block, kept in a vector made up front.
class CBlockEvents
{
public:
    using CView = Vantry::Containers::TConstVectorAdapter<MIDI::CMIDIEvent, MIDI::IConstMIDIEvent,
        std::vector<MIDI::CMIDIEvent>>;

    CBlockEvents()
        : m_View(m_Events)
    {
    }
    CBlockEvents(const CBlockEvents&) = delete;
    CBlockEvents& operator=(const CBlockEvents&) = delete;

    // An event with status byte status and data byte data at that time.
    void Add(double time, unsigned char status, unsigned char data = 0, int size = 3)
    {
        MIDI::CMIDIEvent event;
        event.GetBytes()[0] = status;
        event.GetBytes()[1] = data;
        event.SetSize(size);
        event.SetTime(time);
        m_Events.push_back(event);
    }
    const CView& Get() const { return m_View; }

private:
    std::vector<MIDI::CMIDIEvent> m_Events;
    CView m_View;
};

// A MIDI event copied out of a call.
struct SSeenEvent
{
    unsigned char status = 0;
    unsigned char data = 0;
    int size = 0;
    double time = 0.0;
};

inline SSeenEvent Seen(const MIDI::IConstMIDIEvent& event)
{
    SSeenEvent seen;
    seen.size = event.GetSize();
    seen.status = seen.size > 0 ? event.GetBytes()[0] : 0;
    seen.data = seen.size > 1 ? event.GetBytes()[1] : 0;
    seen.time = event.GetTime();
    return seen;
}

// Records every event it receives, how it came (one SendEvents call counts once) and on which
// thread; room for the events is reserved up front.
class CRecordingTarget : public MIDI::IMIDITarget
{
public:
    explicit CRecordingTarget(size_t room = 8192) { m_Events.reserve(room); }

    bool SendEvent(const MIDI::IConstMIDIEvent& event) override
    {
        std::lock_guard<std::mutex> guard(m_Mutex);
        Note();
        ++m_SingleCalls;
        m_Events.push_back(Seen(event));
        return true;
    }
    bool SendEvents(const Vantry::Containers::IConstVector<MIDI::IConstMIDIEvent>& events) override
    {
        std::lock_guard<std::mutex> guard(m_Mutex);
        Note();
        ++m_VectorCalls;
        for (int i = 0; i < events.GetCount(); ++i)
            m_Events.push_back(Seen(events.GetAt(i)));
        return true;
    }

    std::vector<SSeenEvent> Events() const
    {
        std::lock_guard<std::mutex> guard(m_Mutex);
        return m_Events;
    }
    size_t Count() const
    {
        std::lock_guard<std::mutex> guard(m_Mutex);
        return m_Events.size();
    }
    int SingleCalls() const { return m_SingleCalls; }
    int VectorCalls() const { return m_VectorCalls; }
    // Whether a call came from another thread than the one given.
    bool CalledFromOtherThan(std::thread::id thread) const
    {
        std::lock_guard<std::mutex> guard(m_Mutex);
        return m_Thread != std::thread::id() && m_Thread != thread;
    }
    bool CalledFromSeveralThreads() const
    {
        std::lock_guard<std::mutex> guard(m_Mutex);
        return m_SeveralThreads;
    }

private:
    void Note()
    {
        const std::thread::id self = std::this_thread::get_id();
        if (m_Thread != std::thread::id() && m_Thread != self)
            m_SeveralThreads = true;
        m_Thread = self;
    }

    mutable std::mutex m_Mutex;
    std::vector<SSeenEvent> m_Events;
    int m_SingleCalls = 0;
    int m_VectorCalls = 0;
    std::thread::id m_Thread;
    bool m_SeveralThreads = false;
};

// A host transport standing still at 0.
class CStillTransport : public DSP::ITransportInfo
{
public:
    double GetTempo() const override { return 0.0; }
    int GetTimeSignatureNumerator() const override { return 0; }
    int GetTimeSignatureDenominator() const override { return 0; }
    bool IsPlaying() const override { return false; }
    bool IsCycling() const override { return false; }
    bool IsRecording() const override { return false; }
    int64_t GetSamplePosition() const override { return 0; }
    double GetSecondsPosition() const override { return 0.0; }
    double GetBeatPosition() const override { return 0.0; }
    double GetBarStartPosition() const override { return 0.0; }
    double GetCycleStart() const override { return 0.0; }
    double GetCycleEnd() const override { return 0.0; }
    int GetSMPTEFrameRate() const override { return 0; }
    double GetSMPTEFrameFraction() const override { return 0.0; }
};

// A block over the given streams (either may be null).
inline DSP::ProcessBlock MakeBlock(CHostStreams* pInputs, CHostStreams* pOutputs, int samples)
{
    DSP::ProcessBlock block;
    block.pInputs = pInputs ? &pInputs->Get() : nullptr;
    block.pOutputs = pOutputs ? &pOutputs->Get() : nullptr;
    block.sampleCount = samples;
    return block;
}

} // namespace HostedBlockTest
