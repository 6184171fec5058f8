/*
 * Cuts an audio block into slices a hosted plug-in can take and renders each through the hooks,
 * lending the block's buffers where their layout allows and copying otherwise. MapStreams decides
 * once per block how each channel travels, and RenderSlice reads those maps for every slice. The
 * set-up methods size the maps and own streams beforehand, so that Process only reuses memory.
 * BeginMIDIOutput and EndMIDIOutput bracket the block and mark its thread, which lets
 * SendMIDIOutput choose between the block's target and the queue.
 */
#include "Vantry/Audio/PluginHost/CHostedBlockFrame.h"

#include <algorithm>
#include <cstddef>
#include <cstring>

namespace Vantry::Audio::PluginHost {

namespace {

using DSP::IAudioStream;

// The thread id is stored and loaded on the audio thread; an atomic that is not lock-free could
// bring a hidden lock into Process.
static_assert(std::atomic<std::thread::id>::is_always_lock_free);

// Copies samples start .. start + length − 1 of the stream into the buffer; samples the stream
// lacks, and those of a stream without samples or flagged silent, become 0.
void CopySliceIn(const IAudioStream& source, int start, float* pBuffer, int length)
{
    const float* pData = source.IsSilent() ? nullptr : source.GetData();
    // A stream of 1000 samples read at start 768 for 512 gives 232 copied samples and 280 zeros. A
    // start past the end gives a negative count, which is clamped to 0.
    const int available = pData ? std::clamp(source.GetLength() - start, 0, length) : 0;
    const int stride = source.GetStride();
    if (stride == 1)
    {
        if (available > 0)
            std::memcpy(pBuffer, pData + start, static_cast<std::size_t>(available) * sizeof(float));
    }
    else
    {
        // The index is widened before multiplying so that start times stride cannot overflow int.
        // With stride 0 every read hits the same sample, which spreads the stream's one value over
        // the slice.
        const float* pFirst = pData ? pData + static_cast<std::ptrdiff_t>(start) * stride : nullptr;
        for (int k = 0; k < available; ++k)
            pBuffer[k] = pFirst[static_cast<std::ptrdiff_t>(k) * stride];
    }
    if (available < length)
        std::memset(pBuffer + available, 0, static_cast<std::size_t>(length - available) * sizeof(float));
}

// Copies the buffer into samples start .. start + length − 1 of a stream's write buffer, as far
// as the stream reaches.
void CopySliceBack(const float* pBuffer, int length, float* pData, int streamLength, int stride, int start)
{
    if (stride == 0)
    {
        // One value for every sample: the block's first, as a whole-block copy leaves it.
        if (start == 0 && streamLength > 0)
            *pData = pBuffer[0];
        return;
    }
    // Samples past the stream's end are dropped: with 1000 samples, a slice of 512 at 768 writes
    // back only 232.
    const int reach = std::clamp(streamLength - start, 0, length);
    float* pFirst = pData + static_cast<std::ptrdiff_t>(start) * stride;
    for (int k = 0; k < reach; ++k)
        pFirst[static_cast<std::ptrdiff_t>(k) * stride] = pBuffer[k];
}

} // namespace

// All events are built here, so Append only hands out existing slots. A slot still holds its
// earlier payload and must be overwritten, and Append does no bounds check: callers test IsFull
// first.
CHostedBlockFrame::CEventList::CEventList(int capacity)
    : m_Events(capacity)
{
}

CHostedBlockFrame::CHostedBlockFrame(IHostedBlockHooks& hooks, bool midiOutput)
    : m_Hooks(hooks)
    , m_DelayLines(1)
    , m_SliceEvents(kMIDIInputCapacity)
{
    // The queue and its list exist together or not at all, which is why the other methods test
    // only the queue pointer.
    if (midiOutput)
    {
        m_pOutputQueue = std::make_unique<CMIDIOutputQueue>(kMIDIOutputCapacity);
        m_pOutputEvents = std::make_unique<CEventList>(kMIDIOutputCapacity);
    }
}

int CHostedBlockFrame::SetMaxBlockSize(int maxBlockSize)
{
    m_MaxBlockSize = maxBlockSize > 0 ? maxBlockSize : 0;
    SizeOwnStreams();
    return GetSliceLength();
}

void CHostedBlockFrame::SetChannels(int inputs, int outputs)
{
    inputs = std::max(inputs, 0);
    outputs = std::max(outputs, 0);
    // Each vector first takes its whole room, then the count alone changes.
    const int inputRoom = std::max(inputs, m_ReservedInputs);
    const int outputRoom = std::max(outputs, m_ReservedOutputs);
    m_Inputs.SetSize(inputRoom, true);
    // With 2 inputs and 8 reserved, the room becomes 8 and the count 2; SetChannelsWithinRoom can
    // later raise the count to 8.
    m_Inputs.SetSize(inputs, false);
    m_InputPointers.SetSize(inputRoom, true);
    m_InputPointers.SetSize(inputs, false);
    m_Outputs.SetSize(outputRoom, true);
    m_Outputs.SetSize(outputs, false);
    m_OutputPointers.SetSize(outputRoom, true);
    m_OutputPointers.SetSize(outputs, false);
    // The own streams stay at full room rather than at the channel count, since
    // SetChannelsWithinRoom checks their number. The larger count suffices because input k and
    // output k share own stream k.
    m_OwnStreams.GetVector().SetSize(std::max(inputRoom, outputRoom), true);
    SizeOwnStreams();
}

void CHostedBlockFrame::ReserveChannels(int inputs, int outputs)
{
    m_ReservedInputs = std::max(inputs, 0);
    m_ReservedOutputs = std::max(outputs, 0);
    // Repeating the current counts changes only the room, as SetChannels reads the reserved values
    // just stored.
    SetChannels(GetInputCount(), GetOutputCount());
}

bool CHostedBlockFrame::SetChannelsWithinRoom(int inputs, int outputs)
{
    inputs = std::max(inputs, 0);
    outputs = std::max(outputs, 0);
    // Every limit is checked before the first change, so a refusal leaves the counts consistent
    // with one another.
    if (inputs > m_Inputs.GetCapacity() || inputs > m_InputPointers.GetCapacity() ||
        outputs > m_Outputs.GetCapacity() || outputs > m_OutputPointers.GetCapacity() ||
        std::max(inputs, outputs) > m_OwnStreams.GetCount())
        return false;
    m_Inputs.SetSize(inputs, false);
    m_InputPointers.SetSize(inputs, false);
    m_Outputs.SetSize(outputs, false);
    m_OutputPointers.SetSize(outputs, false);
    return true;
}

void CHostedBlockFrame::SizeOwnStreams()
{
    const int length = GetSliceLength();
    for (DSP::CDynamicAudioStream& stream : m_OwnStreams.GetVector())
        stream.SetLength(length, true);
}

int CHostedBlockFrame::Setup(int maxBlockSize, int inputs, int outputs, int latency)
{
    const int blockSize = SetMaxBlockSize(maxBlockSize);
    SetChannels(inputs, outputs);
    // The counts are read back after SetChannels, so negative arguments already count as 0. With 2
    // inputs and 6 outputs the delay lines get 2 channels.
    m_DelayLines.Configure(latency, std::min(GetInputCount(), GetOutputCount()));
    return blockSize;
}

bool CHostedBlockFrame::Process(const DSP::ProcessBlock& block)
{
    m_Hooks.PassTransport(block.pTransportInfo);
    BeginMIDIOutput(block.pMIDIOutput);
    // A plug-in that cannot bypass itself is bypassed through the delay lines, which follow
    // every block it processes so that a bypass stays aligned.
    if (!m_Hooks.BypassesItself())
    {
        m_DelayLines.SetDelay(m_Hooks.GetBlockLatency());
        if (m_Bypassed.load(std::memory_order_relaxed))
        {
            m_DelayLines.Process(block);
            // This early return must close the MIDI bracket too; otherwise the thread mark and the
            // target pointer would outlive the block.
            EndMIDIOutput();
            return false;
        }
        // Feeding comes before rendering because, where a block's inputs and outputs share
        // buffers, rendering overwrites the dry samples.
        m_DelayLines.Feed(block);
    }
    const int n = block.sampleCount;
    if (n > 0)
    {
        // Each slice: its MIDI input, its samples copied in, rendered and copied back.
        MapStreams(block);
        const int sliceLength = GetSliceLength();
        // A block of 2500 samples with slices of 1024 runs as 1024, 1024 and 452.
        for (int start = 0; start < n; start += sliceLength)
        {
            const int length = std::min(sliceLength, n - start);
            PassSliceMIDI(block, start, length);
            RenderSlice(start, length);
        }
    }
    EndMIDIOutput();
    return n > 0;
}

void CHostedBlockFrame::MapStreams(const DSP::ProcessBlock& block)
{
    const int n = block.sampleCount;
    const Containers::IVector<IAudioStream>* pInputs = block.pInputs;
    const int inputs = pInputs ? pInputs->GetCount() : 0;
    for (int k = 0; k < m_Inputs.GetCount(); ++k)
    {
        SInputMap& map = m_Inputs[k];
        // Maps persist between blocks, so each is reset first; a pointer left from the previous
        // block could refer to a buffer that is gone.
        map = SInputMap();
        if (k < inputs)
        {
            const IAudioStream& stream = pInputs->GetAt(k);
            const float* pData = stream.GetData();
            // A lent pointer is read for all n samples, so a shorter stream has to be copied,
            // which pads its end with zeros.
            if (pData && stream.GetStride() == 1 && stream.GetLength() >= n)
                map.pBase = pData;
            else
                map.pSource = &stream;
        }
        else if (inputs == 1)
        {
            // A mono block thus feeds every further plug-in input. It is copied even if it could
            // be lent, so each input has a buffer of its own.
            map.pSource = &pInputs->GetAt(0);
        }
    }
    Containers::IVector<IAudioStream>* pOutputs = block.pOutputs;
    const int outputs = pOutputs ? pOutputs->GetCount() : 0;
    for (int k = 0; k < m_Outputs.GetCount(); ++k)
    {
        SOutputMap& map = m_Outputs[k];
        map = SOutputMap();
        if (k >= outputs)
            continue;
        IAudioStream& stream = pOutputs->GetAt(k);
        float* pData = stream.GetData();
        if (!pData)
            continue;
        if (stream.GetStride() == 1 && stream.GetLength() >= n)
        {
            map.pBase = pData;
        }
        else
        {
            map.pTarget = pData;
            map.targetLength = stream.GetLength();
            map.targetStride = stream.GetStride();
        }
    }
}

void CHostedBlockFrame::PassSliceMIDI(const DSP::ProcessBlock& block, int start, int length)
{
    if (!block.pMIDIInput)
        return;
    const Containers::IConstVector<MIDI::IConstMIDIEvent>& events = *block.pMIDIInput;
    const double first = start;
    const double end = static_cast<double>(start) + length;
    m_SliceEvents.Clear();
    const int count = events.GetCount();
    for (int i = 0; i < count; ++i)
    {
        const MIDI::IConstMIDIEvent& event = events.GetAt(i);
        const double time = event.GetTime();
        // The interval is half-open, so an event belongs to one slice only: with slices of 1024,
        // time 1024 falls in the second. Writing the test as a negation also rejects a NaN time.
        if (!(time >= first && time < end))
            continue;
        if (m_SliceEvents.IsFull())
        {
            // Skipping on instead of leaving the loop counts every dropped event. Relaxed order is
            // enough for a plain tally.
            m_DroppedInput.fetch_add(1, std::memory_order_relaxed);
            continue;
        }
        MIDI::SMIDIEventPayload& payload = m_SliceEvents.Append().GetPayload();
        // The slot is reused from earlier slices, so stale bytes are wiped before a shorter event
        // is copied in.
        payload = MIDI::SMIDIEventPayload();
        const unsigned char* pBytes = event.GetBytes();
        const int size = pBytes ? std::clamp(event.GetSize(), 0, 4) : 0;
        if (size > 0)
            std::memcpy(payload.bytes, pBytes, static_cast<std::size_t>(size));
        payload.size = size;
        // An event at 1500 in the slice starting at 1024 is passed with time 476.
        payload.time = time - first;
    }
    if (m_SliceEvents.GetCount() > 0)
        m_Hooks.PassMIDIInput(m_SliceEvents);
}

void CHostedBlockFrame::RenderSlice(int start, int length)
{
    Core::TDynamicVector<DSP::CDynamicAudioStream>& own = m_OwnStreams.GetVector();
    for (int k = 0; k < m_Inputs.GetCount(); ++k)
    {
        const SInputMap& map = m_Inputs[k];
        if (map.pBase)
        {
            m_InputPointers[k] = map.pBase + start;
            continue;
        }
        float* pOwn = own[k].GetData();
        if (map.pSource)
            CopySliceIn(*map.pSource, start, pOwn, length);
        else
            std::memset(pOwn, 0, static_cast<std::size_t>(length) * sizeof(float));
        m_InputPointers[k] = pOwn;
    }
    for (int k = 0; k < m_Outputs.GetCount(); ++k)
    {
        const SOutputMap& map = m_Outputs[k];
        // An output that is not lent uses the same own stream as input k, so rendering may
        // overwrite the copied input. That is harmless here because inputs are copied in afresh
        // for every slice.
        m_OutputPointers[k] = map.pBase ? map.pBase + start : own[k].GetData();
    }
    m_Hooks.RenderSlice(m_InputPointers.GetData(), m_InputPointers.GetCount(), m_OutputPointers.GetData(),
        m_OutputPointers.GetCount(), length);
    // The copy-back has to finish before the next slice, which reuses the same own streams.
    for (int k = 0; k < m_Outputs.GetCount(); ++k)
    {
        const SOutputMap& map = m_Outputs[k];
        if (map.pTarget)
            CopySliceBack(m_OutputPointers[k], length, map.pTarget, map.targetLength, map.targetStride, start);
    }
}

void CHostedBlockFrame::BeginMIDIOutput(MIDI::IMIDITarget* pTarget)
{
    m_pBlockTarget = pTarget;
    m_RenderingThread.store(std::this_thread::get_id(), std::memory_order_release);
    // Without a target the queue is left untouched, so its events wait for a later block that has
    // one.
    if (!pTarget || !m_pOutputQueue)
        return;
    CEventList& events = *m_pOutputEvents;
    events.Clear();
    // The list's capacity bounds the work per block: even if other threads keep pushing, at most
    // 2048 events are taken and the rest wait.
    while (!events.IsFull())
    {
        MIDI::SMIDIEventPayload payload;
        if (!m_pOutputQueue->Pop(payload))
            break;
        events.Append().GetPayload() = payload;
    }
    // Queued events are sent before the plug-in renders, so they reach the target ahead of
    // anything it sends during this block.
    if (events.GetCount() > 0)
        pTarget->SendEvents(events);
    events.Clear();
}

void CHostedBlockFrame::EndMIDIOutput()
{
    // A default thread id equals that of no running thread, so calls between blocks fail the
    // comparison in SendMIDIOutput and take the queue.
    m_RenderingThread.store(std::thread::id(), std::memory_order_release);
    m_pBlockTarget = nullptr;
}

bool CHostedBlockFrame::SendMIDIOutput(const MIDI::IConstMIDIEvent& event)
{
    // The target is read only after the id matches, so no other thread touches that plain pointer.
    // During a block without a target, the event goes on to the queue.
    if (m_RenderingThread.load(std::memory_order_acquire) == std::this_thread::get_id() && m_pBlockTarget)
        return m_pBlockTarget->SendEvent(event);
    if (m_pOutputQueue)
    {
        MIDI::SMIDIEventPayload payload;
        const unsigned char* pBytes = event.GetBytes();
        const int size = pBytes ? std::clamp(event.GetSize(), 0, 4) : 0;
        if (size > 0)
            std::memcpy(payload.bytes, pBytes, static_cast<std::size_t>(size));
        payload.size = size;
        payload.time = event.GetTime();
        if (m_pOutputQueue->Push(payload))
            return true;
    }
    // Reached when the queue is full or absent. A refusal by the block's target returns false
    // above without being counted as dropped.
    m_DroppedOutput.fetch_add(1, std::memory_order_relaxed);
    return false;
}

} // namespace Vantry::Audio::PluginHost
