#pragma once

#include "Vantry/Audio/DSP/CDynamicAudioStream.h"
#include "Vantry/Audio/DSP/IFilter.h"
#include "Vantry/Audio/MIDI/CMIDIEvent.h"
#include "Vantry/Audio/MIDI/IMIDITarget.h"
#include "Vantry/Audio/PluginHost/CBypassDelayLines.h"
#include "Vantry/Audio/PluginHost/CMIDIOutputQueue.h"
#include "Vantry/Containers/IConstVector.h"
#include "Vantry/Containers/IVector.h"
#include "Vantry/Core/TNCDynamicVector.h"
#include "Vantry/CoreUtilities/TDynamicCollection.h"

#include <atomic>
#include <memory>
#include <thread>

namespace Vantry::Audio::DSP {
class ITransportInfo;
}

namespace Vantry::Audio::PluginHost {

// What a hosted processor plugs into the block frame: the calls of its plug-in format. All of
// them run on the audio thread, inside CHostedBlockFrame::Process.
class IHostedBlockHooks
{
public:
    // The block's host time information, first in every block; null: no musical position.
    virtual void PassTransport(const DSP::ITransportInfo* pTransport) = 0;
    // Whether the plug-in takes the bypass itself; the frame then never bypasses it.
    virtual bool BypassesItself() const = 0;
    // The plug-in's latency in samples, read for every block the frame may bypass.
    virtual int GetBlockLatency() const = 0;
    // The MIDI events of the slice about to be rendered, in block order, their times counted
    // from the slice's start (0 ≤ time < slice length) and their sizes within 0..4. Only for a
    // slice with events.
    virtual void PassMIDIInput(const Containers::IConstVector<MIDI::IConstMIDIEvent>& events) = 0;
    // Renders one slice: one pointer per plug-in input and output channel, in bus order, each
    // to length samples (the plug-in may be handed the same buffer as input and output k).
    virtual void RenderSlice(const float* const* ppInputs, int inputCount, float* const* ppOutputs, int outputCount,
        int length) = 0;
    virtual ~IHostedBlockHooks() = default;
};

// The order of the steps of one block of a hosted processor, and how the block's streams reach
// the plug-in: host time, MIDI output target, bypass through the delay lines, then, slice by
// slice, MIDI input, mapping of the streams, rendering and copy-back.
//
// A block is cut into slices of the set-up's maximum block size, or of 1024 samples when none
// was given. Streams of stride 1 long enough for the block are lent to the plug-in; any other
// stream is copied slice by slice through the frame's own stream of its channel: a missing
// input reads the block's only input when it has exactly one, else silence; an output without a
// write buffer is rendered into an own stream and dropped.
//
// MIDI the plug-in sends (SendMIDIOutput) on the thread running a block goes straight to the
// block's target; from any other thread, or between blocks, it waits in a queue that the next
// block with a target empties into it with one SendEvents. With the MIDI output side off (a
// format whose MIDI output comes back from its render call) only the first road exists.
//
// Set-up (SetMaxBlockSize, SetChannels, ReserveChannels, Setup, the delay lines' Configure) runs
// off the audio thread and never during Process; Process and SetChannelsWithinRoom take no lock
// and allocate nothing.
class CHostedBlockFrame
{
public:
    static constexpr int kDefaultSliceLength = 1024;
    // Events the queue of MIDI output and each slice's MIDI input hold; more are dropped and
    // counted.
    static constexpr int kMIDIOutputCapacity = 2048;
    static constexpr int kMIDIInputCapacity = 2048;

    CHostedBlockFrame(IHostedBlockHooks& hooks, bool midiOutput);
    CHostedBlockFrame(const CHostedBlockFrame&) = delete;
    CHostedBlockFrame& operator=(const CHostedBlockFrame&) = delete;
    ~CHostedBlockFrame() = default;

    // Stores the maximum block size clamped at 0 and sizes the own streams to the slice length;
    // answers the block size to give the plug-in: the slice length.
    int SetMaxBlockSize(int maxBlockSize);
    int GetMaxBlockSize() const { return m_MaxBlockSize; }
    int GetSliceLength() const { return m_MaxBlockSize > 0 ? m_MaxBlockSize : kDefaultSliceLength; }
    // The plug-in's channel counts (negative counts as 0): as many own streams as the larger, or
    // as the larger reserved count.
    void SetChannels(int inputs, int outputs);
    // Makes room for that many channels (the room never goes below the channel counts), so that
    // SetChannelsWithinRoom can change the counts on the audio thread without allocating.
    void ReserveChannels(int inputs, int outputs);
    // On the audio thread: the plug-in's channel counts, an added channel working as any other
    // (its input is the block's stream of that index, else silence, and so on). False, and
    // nothing changed, when a count exceeds the room.
    bool SetChannelsWithinRoom(int inputs, int outputs);
    int GetInputRoom() const { return m_Inputs.GetCapacity(); }
    int GetOutputRoom() const { return m_Outputs.GetCapacity(); }
    int GetInputCount() const { return m_Inputs.GetCount(); }
    int GetOutputCount() const { return m_Outputs.GetCount(); }
    // SetMaxBlockSize, SetChannels, then the delay lines' Configure with the latency and the
    // smaller channel count; answers the plug-in's block size.
    int Setup(int maxBlockSize, int inputs, int outputs, int latency);
    CBypassDelayLines& GetDelayLines() { return m_DelayLines; }
    const CBypassDelayLines& GetDelayLines() const { return m_DelayLines; }

    // Any thread; takes effect at the next block.
    void SetBypass(bool bypass) { m_Bypassed.store(bypass, std::memory_order_relaxed); }
    bool IsBypassed() const { return m_Bypassed.load(std::memory_order_relaxed); }

    // One block. Answers whether the plug-in was rendered (false: bypassed, or no samples).
    bool Process(const DSP::ProcessBlock& block);

    // MIDI the plug-in sends, from any thread. False when the target refused it, or when it was
    // dropped: the queue was full, or there is no MIDI output side.
    bool SendMIDIOutput(const MIDI::IConstMIDIEvent& event);
    long GetDroppedMIDIOutputCount() const { return m_DroppedOutput.load(std::memory_order_relaxed); }
    // Events beyond a slice's capacity.
    long GetDroppedMIDIInputCount() const { return m_DroppedInput.load(std::memory_order_relaxed); }

private:
    // A fixed number of events, seen as a vector of the first count of them.
    class CEventList : public virtual Containers::IConstVector<MIDI::IConstMIDIEvent>
    {
    public:
        explicit CEventList(int capacity);
        int GetCount() const override { return m_Count; }
        const MIDI::IConstMIDIEvent& GetAt(int index) const override { return m_Events[index]; }
        bool IsFull() const { return m_Count >= m_Events.GetCount(); }
        MIDI::CMIDIEvent& Append() { return m_Events[m_Count++]; }
        void Clear() { m_Count = 0; }

    private:
        Core::TNCDynamicVector<MIDI::CMIDIEvent> m_Events;
        int m_Count = 0;
    };

    struct SInputMap
    {
        // Lent: sample 0 of the block's stream.
        const float* pBase = nullptr;
        // Copied through the own stream; neither: silence.
        const DSP::IAudioStream* pSource = nullptr;
    };

    struct SOutputMap
    {
        // Lent: sample 0 of the block's stream.
        float* pBase = nullptr;
        // Copied back from the own stream after each slice into the stream's write buffer;
        // neither: dropped.
        float* pTarget = nullptr;
        int targetLength = 0;
        int targetStride = 0;
    };

    using COwnStreams = CoreUtilities::TDynamicCollection<DSP::CDynamicAudioStream, DSP::IAudioStream,
        Containers::IVector<DSP::IAudioStream>>;

    void BeginMIDIOutput(MIDI::IMIDITarget* pTarget);
    void EndMIDIOutput();
    void MapStreams(const DSP::ProcessBlock& block);
    void PassSliceMIDI(const DSP::ProcessBlock& block, int start, int length);
    void RenderSlice(int start, int length);
    void SizeOwnStreams();

    IHostedBlockHooks& m_Hooks;
    int m_MaxBlockSize = 0;
    int m_ReservedInputs = 0;
    int m_ReservedOutputs = 0;
    COwnStreams m_OwnStreams;
    Core::TNCDynamicVector<SInputMap> m_Inputs;
    Core::TNCDynamicVector<SOutputMap> m_Outputs;
    Core::TNCDynamicVector<const float*> m_InputPointers;
    Core::TNCDynamicVector<float*> m_OutputPointers;
    CBypassDelayLines m_DelayLines;
    std::atomic<bool> m_Bypassed{false};

    CEventList m_SliceEvents;
    std::atomic<long> m_DroppedInput{0};

    // The thread running a block (none between blocks) and that block's MIDI output target,
    // touched by that thread alone.
    std::atomic<std::thread::id> m_RenderingThread;
    MIDI::IMIDITarget* m_pBlockTarget = nullptr;
    // The MIDI output side: the queue and the list it is emptied into.
    std::unique_ptr<CMIDIOutputQueue> m_pOutputQueue;
    std::unique_ptr<CEventList> m_pOutputEvents;
    std::atomic<long> m_DroppedOutput{0};
};

} // namespace Vantry::Audio::PluginHost
