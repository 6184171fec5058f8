#include "Vantry/Audio/DSP/CThreadedFilterCore.h"

#include "Vantry/Audio/MIDI/CMIDIEvent.h"
#include "Vantry/Core/CAutoLock.h"

#include <climits>
#include <cstddef>
#include <cstring>
#include <utility>

namespace Vantry::Audio::DSP {

namespace {

constexpr int kDefaultQueueLength = 256;

// n samples of the source from sample offset on into destination (stride 1); a silent source
// or one without data gives zeros, a stride of 0 repeats its one value.
void ReadSamples(const IAudioStream& source, int offset, float* destination, int n)
{
    const float* data = source.IsSilent() ? nullptr : source.GetData();
    const int stride = source.GetStride();
    if (!data) {
        std::memset(destination, 0, static_cast<std::size_t>(n) * sizeof(float));
    } else if (stride == 1) {
        std::memmove(destination, data + offset, static_cast<std::size_t>(n) * sizeof(float));
    } else {
        for (int k = 0; k < n; ++k)
            destination[k] = data[static_cast<std::ptrdiff_t>(offset + k) * stride];
    }
}

// Channel i of the destinations reads source i, or the last source beyond them.
void ReadChannels(const IConstAudioStreams& sources, int offset, CThreadedFilterCore::CStreams& destinations,
    int destinationOffset, int n)
{
    const int sourceCount = sources.GetCount();
    if (sourceCount <= 0 || n <= 0)
        return;
    auto& streams = destinations.GetVector();
    for (int i = 0; i < streams.GetCount(); ++i)
        ReadSamples(sources.GetAt(i < sourceCount ? i : sourceCount - 1), offset,
            streams[i].GetData() + destinationOffset, n);
}

// The events with a time in [from, to), moved by shift, go to the target while it has room.
void SendEvents(const Containers::IConstVector<MIDI::IConstMIDIEvent>* pEvents, double from, double to, double shift,
    MIDI::CBufferMIDITarget& target)
{
    if (!pEvents || target.GetCapacity() <= 0)
        return;
    for (int i = 0; i < pEvents->GetCount(); ++i) {
        const MIDI::IConstMIDIEvent& event = pEvents->GetAt(i);
        const double time = event.GetTime();
        if (!(time >= from && time < to))
            continue;
        MIDI::CMIDIEvent moved(event);
        moved.SetTime(time + shift);
        target.SendEvent(moved);
    }
}

int AddSaturated(int a, int b)
{
    return a > INT_MAX - b ? INT_MAX : a + b;
}

} // namespace

CThreadedFilterCore::CThreadedFilterCore(int midiCapacity)
    : m_MIDICapacity(midiCapacity > 0 ? midiCapacity : 0)
    , m_Working(m_MIDICapacity)
    , m_Queue(m_MIDICapacity)
    , m_Staging(m_MIDICapacity)
{
}

CThreadedFilterCore::~CThreadedFilterCore()
{
    RemoveWorkerTask();
    m_Queue.properties.ReleaseRefCountItemVectors();
    m_Working.properties.ReleaseRefCountItemVectors();
    m_Staging.properties.ReleaseRefCountItemVectors();
    EndBlock();
}

void CThreadedFilterCore::SizeStreams(CStreams& streams, int channels, int length)
{
    auto& vector = streams.GetVector();
    vector.SetSize(channels < 0 ? 0 : channels, true);
    for (CDynamicAudioStream& stream : vector)
        stream.SetLength(length, false);
}

void CThreadedFilterCore::SetupStreams(int channels, int maxBlockSize, int factor, int slack)
{
    m_Factor = factor;
    m_Slack = slack > 0 ? slack : 0;
    const long long blocks = static_cast<long long>(maxBlockSize) * factor;
    const long long wanted = (blocks > 0 ? blocks : kDefaultQueueLength) + m_Slack;
    int length = wanted > INT_MAX ? INT_MAX : static_cast<int>(wanted);
    // The queue never shrinks: a larger earlier capacity stays the limit.
    if (m_Queue.streams.GetCount() > 0 && m_QueueCapacity > length)
        length = m_QueueCapacity;
    m_QueueCapacity = length;
    // The worker is woken once the queue has room for no more than two blocks of the maximum
    // size and the slack, so that it has two block periods and the slack to take the queue
    // before it overflows (with a factor of 2 and no slack that is every block).
    const long long largest = maxBlockSize > 0 ? maxBlockSize : length;
    const long long margin = 2 * largest + m_Slack;
    m_WakeThreshold = length > margin ? static_cast<int>(length - margin) : 0;
    SizeStreams(m_Queue.streams, channels, length);
    SizeStreams(m_Staging.streams, channels, length);
    SizeStreams(m_Working.streams, channels, length);
    m_Queue.count = 0;
    m_Queue.appended = 0;
    m_Queue.skipped = false;
    m_Queue.midi.Clear();
    m_QueuedCount.store(0, std::memory_order_release);
    m_QueuedCount.notify_all();
    m_Working.count = 0;
    ClearStaging();
    m_Staging.properties.ClearChangeFlags();
}

void CThreadedFilterCore::BindPropertiesToFilter(const IFilter& filter)
{
    m_Queue.properties.ResizeToFilter(filter);
    m_Working.properties.ResizeToFilter(filter);
    m_Staging.properties.ResizeToFilter(filter);
}

void CThreadedFilterCore::SetDeferredReleaseCapacity(int n)
{
    Core::CAutoLock lock(m_OutputsLock);
    const int capacity = n > m_ReleaseCount ? n : m_ReleaseCount;
    if (m_Releases.GetCount() < capacity)
        m_Releases.SetSize(capacity, false);
    if (m_Releasing.GetCount() < capacity)
        m_Releasing.SetSize(capacity, false);
}

int CThreadedFilterCore::GetDeferredReleaseCapacity() const
{
    return m_Releases.GetCapacity();
}

void CThreadedFilterCore::SetProcessCommand(Core::ICommand* pCommand, System::CWorkerThreadsPool* pPool)
{
    if (m_pTask || !pCommand)
        return;
    System::CWorkerThreadsPool& pool = pPool ? *pPool : System::GetGlobalWorkerThreadsPool();
    m_pTask = pool.AddTask(pCommand, false);
}

void CThreadedFilterCore::RemoveWorkerTask()
{
    delete std::exchange(m_pTask, nullptr);
}

void CThreadedFilterCore::Schedule()
{
    if (m_pTask)
        m_pTask->Schedule();
}

void CThreadedFilterCore::MarkPending()
{
    if (m_pTask)
        m_pTask->MarkPending();
}

bool CThreadedFilterCore::IsQueueNearlyFull() const
{
    return !m_Staging.IsEmpty() || GetQueuedCount() >= m_WakeThreshold;
}

bool CThreadedFilterCore::RunIfPending()
{
    return m_pTask && m_pTask->RunIfPending();
}

bool CThreadedFilterCore::BufferInput(const ProcessBlock& block)
{
    const int n = block.sampleCount;
    if (!block.pInputs || block.pInputs->GetCount() <= 0 || n < 1)
        return false;
    if (m_Queue.streams.GetCount() <= 0)
        return true;
    // A block longer than the queue keeps its newest samples.
    const int kept = n < m_QueueCapacity ? n : m_QueueCapacity;
    const int offset = n - kept;
    if (offset > 0)
        CountDropped(1, offset);
    const auto* pEvents = m_MIDICapacity > 0 ? block.pMIDIInput : nullptr;
    if (m_InputLock.TryLock()) {
        MergeStaging();
        AppendToQueue(*block.pInputs, offset, kept, pEvents);
        m_QueuedCount.store(m_Queue.count, std::memory_order_release);
        m_InputLock.Unlock();
    } else {
        StageInput(*block.pInputs, offset, kept, pEvents);
    }
    return true;
}

void CThreadedFilterCore::AppendToQueue(const IConstAudioStreams& sources, int offset, int n,
    const Containers::IConstVector<MIDI::IConstMIDIEvent>* pEvents)
{
    if (m_Queue.skipped) {
        // Audio after a pause starts a fresh queue.
        m_Queue.count = 0;
        m_Queue.skipped = false;
        m_Queue.midi.Clear();
    }
    if (m_Queue.count + n > m_QueueCapacity) {
        CountQueueDropped();
        m_Queue.count = 0;
        m_Queue.appended = 0;
        m_Queue.midi.Clear();
    }
    for (CDynamicAudioStream& stream : m_Queue.streams.GetVector())
        stream.SetSilent(false);
    ReadChannels(sources, offset, m_Queue.streams, m_Queue.count, n);
    SendEvents(pEvents, offset, offset + n, m_Queue.count - offset, m_Queue.midi);
    m_Queue.count += n;
    ++m_Queue.appended;
}

void CThreadedFilterCore::AddSkippedToQueue(int n)
{
    // Queued audio is advanced over as silence: the input was silent (that is why samples
    // are skipped), so nothing counts as dropped.
    m_Queue.appended = 0;
    m_Queue.skipped = true;
    m_Queue.count = AddSaturated(m_Queue.count, n);
}

void CThreadedFilterCore::CountQueueDropped()
{
    if (!m_Queue.skipped && m_Queue.count > 0)
        CountDropped(m_Queue.appended > 0 ? m_Queue.appended : 1, m_Queue.count);
}

void CThreadedFilterCore::CountDropped(long long blocks, long long samples)
{
    // Only the producer writes the counts.
    m_DroppedBlocks.store(m_DroppedBlocks.load(std::memory_order_relaxed) + blocks, std::memory_order_relaxed);
    m_DroppedSamples.store(m_DroppedSamples.load(std::memory_order_relaxed) + samples, std::memory_order_relaxed);
}

void CThreadedFilterCore::StageInput(const IConstAudioStreams& sources, int offset, int n,
    const Containers::IConstVector<MIDI::IConstMIDIEvent>* pEvents)
{
    SStaging& staging = m_Staging;
    // Staged skipped samples followed by audio, or staged audio that overflows even an empty
    // queue: the queue's rules drop everything before this block.
    if (staging.skippedCount > 0 || staging.count + n > m_QueueCapacity) {
        // Overflowing audio is lost; audio before skipped samples was silent.
        const bool overflow = staging.skippedCount == 0;
        if (overflow && staging.count > 0)
            CountDropped(staging.blocks, staging.count);
        const bool hasProperties = staging.hasProperties;
        const bool queueLost = (staging.dropQueue && staging.dropQueueLost) || overflow;
        ClearStaging();
        staging.hasProperties = hasProperties;
        staging.dropQueue = true;
        staging.dropQueueLost = queueLost;
    }
    if (staging.blocks == SStaging::kMaxBlocks) {
        // Out of block marks: the first two blocks count as one (an overflow then keeps both).
        for (int i = 1; i + 1 < staging.blocks; ++i)
            staging.blockStarts[i] = staging.blockStarts[i + 1];
        --staging.blocks;
    }
    staging.blockStarts[staging.blocks++] = staging.count;
    ReadChannels(sources, offset, staging.streams, staging.count, n);
    SendEvents(pEvents, offset, offset + n, staging.count - offset, staging.midi);
    staging.count += n;
}

void CThreadedFilterCore::ClearStaging()
{
    m_Staging.dropQueue = false;
    m_Staging.dropQueueLost = false;
    m_Staging.count = 0;
    m_Staging.skippedCount = 0;
    m_Staging.blocks = 0;
    m_Staging.midi.Clear();
    m_Staging.hasProperties = false;
}

void CThreadedFilterCore::MergeStaging()
{
    SStaging& staging = m_Staging;
    if (staging.IsEmpty())
        return;
    if (staging.dropQueue) {
        if (staging.dropQueueLost)
            CountQueueDropped();
        m_Queue.count = 0;
        m_Queue.appended = 0;
        m_Queue.skipped = false;
        m_Queue.midi.Clear();
    }
    if (staging.count > 0) {
        if (m_Queue.skipped) {
            m_Queue.count = 0;
            m_Queue.skipped = false;
            m_Queue.midi.Clear();
        }
        // The first staged block that overflows the queue drops what was queued before it.
        int start = 0;
        int firstBlock = 0;
        for (int i = 0; i < staging.blocks; ++i) {
            const int end = i + 1 < staging.blocks ? staging.blockStarts[i + 1] : staging.count;
            if (m_Queue.count + end > m_QueueCapacity) {
                start = staging.blockStarts[i];
                CountQueueDropped();
                if (start > 0)
                    CountDropped(i, start);
                firstBlock = i;
                m_Queue.appended = 0;
                m_Queue.count = 0;
                m_Queue.midi.Clear();
                break;
            }
        }
        const int n = staging.count - start;
        for (CDynamicAudioStream& stream : m_Queue.streams.GetVector())
            stream.SetSilent(false);
        ReadChannels(staging.streams, start, m_Queue.streams, m_Queue.count, n);
        SendEvents(&staging.midi.GetEvents(), start, staging.count, m_Queue.count - start, m_Queue.midi);
        m_Queue.count += n;
        m_Queue.appended += staging.blocks - firstBlock;
    }
    if (staging.skippedCount > 0)
        AddSkippedToQueue(staging.skippedCount);
    if (staging.hasProperties) {
        m_Queue.properties.CopyChanges(staging.properties);
        staging.properties.ClearChangeFlags();
    }
    ClearStaging();
}

bool CThreadedFilterCore::AddSkippedSamples(int n)
{
    if (n <= 0)
        return false;
    if (m_InputLock.TryLock()) {
        MergeStaging();
        AddSkippedToQueue(n);
        m_QueuedCount.store(m_Queue.count, std::memory_order_release);
        m_InputLock.Unlock();
    } else {
        m_Staging.skippedCount = AddSaturated(m_Staging.skippedCount, n);
    }
    return true;
}

bool CThreadedFilterCore::HandOverProperties(const IConstFilterProperties& properties)
{
    if (m_InputLock.TryLock()) {
        MergeStaging();
        const bool copied = m_Queue.properties.CopyChanges(properties);
        m_QueuedCount.store(m_Queue.count, std::memory_order_release);
        m_InputLock.Unlock();
        return copied;
    }
    const bool copied = m_Staging.properties.CopyChanges(properties);
    m_Staging.hasProperties = m_Staging.hasProperties || copied;
    return copied;
}

bool CThreadedFilterCore::RequestReset()
{
    m_bResetRequest.store(true, std::memory_order_release);
    return false;
}

void CThreadedFilterCore::BeginBlock(int minimum)
{
    {
        Core::CAutoLock lock(m_InputLock);
        // The working set equals the queued set as of the last BeginBlock, and every later
        // change is flagged: copying the flagged entries makes it a copy, flags included.
        m_Working.properties.ClearChangeFlags();
        m_Working.properties.CopyChanges(m_Queue.properties);
        m_Queue.properties.ClearChangeFlags();
        m_bWorkingReset = m_bResetRequest.exchange(false, std::memory_order_acq_rel);
        m_WorkingStep = ++m_StepsBegun;

        m_Working.count = 0;
        m_Working.skipped = false;
        m_Working.midi.Clear();
        const int m = minimum < 0 ? 0 : minimum;
        if (m > m_Queue.count)
            return;
        TakeQueue(m);
        m_QueuedCount.store(m_Queue.count, std::memory_order_release);
    }
    // After the lock is left: a woken producer finds it free.
    m_QueuedCount.notify_all();
}

void CThreadedFilterCore::WaitUntilQueueTaken()
{
    if (!m_Staging.IsEmpty()) {
        {
            Core::CAutoLock lock(m_InputLock);
            MergeStaging();
            m_QueuedCount.store(m_Queue.count, std::memory_order_release);
        }
    }
    // The producer may have only marked the step owed: a worker is woken for it.
    if (GetQueuedCount() > 0)
        Schedule();
    for (int queued = GetQueuedCount(); queued > 0; queued = GetQueuedCount())
        m_QueuedCount.wait(queued, std::memory_order_acquire);
}

void CThreadedFilterCore::FinishQueued(bool producer)
{
    if (!m_pTask)
        return;
    std::uint32_t target = 0;
    {
        Core::CAutoLock lock(m_InputLock);
        if (producer) {
            MergeStaging();
            m_QueuedCount.store(m_Queue.count, std::memory_order_release);
        }
        target = m_StepsBegun + 1;
    }
    // The run is owed without a wake-up: the calling thread runs it itself, with no system
    // call, unless a worker is running the task.
    MarkPending();
    auto reached = [target](std::uint32_t ended) { return static_cast<std::int32_t>(ended - target) >= 0; };
    for (;;) {
        std::uint32_t ended = m_StepsEnded.load(std::memory_order_acquire);
        if (reached(ended))
            return;
        if (RunIfPending())
            continue;
        // A worker runs the task and keeps the owed run pending: it is woken for it (once
        // however often this is reached), and the end of that run is waited for.
        Schedule();
        ended = m_StepsEnded.load(std::memory_order_acquire);
        if (reached(ended))
            return;
        m_StepsEnded.wait(ended, std::memory_order_acquire);
    }
}

void CThreadedFilterCore::TakeQueue(int m)
{
    const int queued = m_Queue.count;
    // Skipped samples have no data: only what the queue streams hold is copied.
    const int held = queued < m_QueueCapacity ? queued : m_QueueCapacity;
    auto& working = m_Working.streams.GetVector();
    const auto& queue = m_Queue.streams.GetVector();
    working.SetSize(queue.GetCount(), false);
    for (int i = 0; i < queue.GetCount(); ++i) {
        working[i].SetLength(held, false);
        if (!m_Queue.skipped && held > 0)
            std::memcpy(working[i].GetData(), queue[i].GetData(), static_cast<std::size_t>(held) * sizeof(float));
    }
    m_Working.count = queued;
    m_Working.skipped = m_Queue.skipped;
    m_Working.midi.CopyFrom(m_Queue.midi);

    if (m < 1) {
        m_Queue.midi.Clear();
        m_Queue.appended = 0;
        m_Queue.count = 0;
        m_Queue.skipped = false;
        return;
    }
    const int remaining = queued - m;
    if (remaining > 0) {
        const int back = held - m > 0 ? held - m : 0;
        for (int i = 0; i < queue.GetCount(); ++i) {
            if (back > 0 && !m_Queue.skipped)
                std::memmove(m_Queue.streams.GetVector()[i].GetData(), working[i].GetData() + m,
                    static_cast<std::size_t>(back) * sizeof(float));
            working[i].SetLength(m < held ? m : held, false);
        }
        m_Working.count = m;
        m_Queue.midi.AdvanceBlock(m);
    } else {
        m_Queue.midi.Clear();
        m_Queue.skipped = false;
        m_Queue.appended = 0;
    }
    m_Queue.count = remaining > 0 ? remaining : 0;
}

void CThreadedFilterCore::DeferRelease(void* pObject, ReleaseFunction release)
{
    // Growing is a safety net only (geometric, the pairs kept): the owner reserves enough for
    // what it defers between two blocks.
    if (m_ReleaseCount >= m_Releases.GetCount())
        m_Releases.SetSize(m_ReleaseCount + 1, false);
    m_Releases[m_ReleaseCount++] = SRelease {pObject, release};
}

void CThreadedFilterCore::EndBlock()
{
    int count = 0;
    {
        Core::CAutoLock lock(m_OutputsLock);
        if (m_ReleaseCount == 0) {
            NoteStepEnded();
            return;
        }
        std::swap(m_Releases, m_Releasing);
        count = std::exchange(m_ReleaseCount, 0);
        // The list keeps its reserve after the exchange.
        if (m_Releases.GetCount() < m_Releasing.GetCount())
            m_Releases.SetSize(m_Releasing.GetCount(), false);
    }
    for (int i = 0; i < count; ++i)
        if (m_Releasing[i].release)
            m_Releasing[i].release(m_Releasing[i].pObject);
    NoteStepEnded();
}

void CThreadedFilterCore::NoteStepEnded()
{
    if (m_StepsEnded.load(std::memory_order_relaxed) == m_WorkingStep)
        return;
    m_StepsEnded.store(m_WorkingStep, std::memory_order_release);
    m_StepsEnded.notify_all();
}

} // namespace Vantry::Audio::DSP
