#pragma once

#include "Vantry/Audio/DSP/AudioStreamOperations.h"
#include "Vantry/Audio/DSP/CDynamicAudioStream.h"
#include "Vantry/Audio/DSP/FilterProperties.h"
#include "Vantry/Audio/DSP/IFilter.h"
#include "Vantry/Audio/MIDI/CBufferMIDITarget.h"
#include "Vantry/Core/CExpGrowthStrategy.h"
#include "Vantry/Core/ICommand.h"
#include "Vantry/Core/TDynamicVector.h"
#include "Vantry/Core/TMemoryCopier.h"
#include "Vantry/CoreUtilities/TDynamicCollection.h"
#include "Vantry/System/CCriticalSection.h"
#include "Vantry/System/CWorkerThreadsPool.h"

#include <atomic>
#include <cstdint>

namespace Vantry::Audio::DSP {

// Moves a filter's block work from the audio thread to a worker of a pool. The audio thread
// appends each block's samples, MIDI events and parameter changes to an input queue and
// schedules the filter's process command; the command takes everything queued into a working
// block (BeginBlock), processes it, publishes its results under the outputs lock and releases
// replaced results afterwards (EndBlock).
//
// The producer calls (BufferInput, AddSkippedSamples, HandOverProperties, RequestReset) come
// from one thread at a time and never wait: when the worker holds the input lock they stage
// their input in an area of their own, merged into the queue in order at the next call that
// gets the lock. Within the capacity fixed by SetupStreams they allocate nothing.
class CThreadedFilterCore
{
public:
    using ReleaseFunction = void (*)(void*);
    using CStreams = CoreUtilities::TDynamicCollection<CDynamicAudioStream, IAudioStream, IAudioStreams>;

    // Each MIDI buffer (queue, staging, working block) holds up to midiCapacity events.
    explicit CThreadedFilterCore(int midiCapacity = 0);
    CThreadedFilterCore(const CThreadedFilterCore&) = delete;
    CThreadedFilterCore& operator=(const CThreadedFilterCore&) = delete;
    // Removes the task (waiting for a run in progress), releases the property items and runs
    // the deferred releases.
    ~CThreadedFilterCore();

    // Preparing thread, no task registered. The queue holds up to maxBlockSize × factor
    // samples per channel (256 when that is not positive) plus slack samples; a longer block
    // keeps its newest. The slack is time a worker woken late may take without loss: the
    // queue counts as nearly full once its room is down to two blocks plus the slack.
    void SetupStreams(int channels, int maxBlockSize, int factor, int slack = 0);
    void BindPropertiesToFilter(const IFilter& filter);
    // Capacity := max(n, releases pending).
    void SetDeferredReleaseCapacity(int n);
    // Registers the command (not owned) as a task of the pool (null: the process-wide one)
    // unless a task exists.
    void SetProcessCommand(Core::ICommand* pCommand, System::CWorkerThreadsPool* pPool);
    // Deletes the task, waiting for a run in progress.
    void RemoveWorkerTask();
    bool HasWorkerTask() const { return m_pTask != nullptr; }
    // Asks the task for a run and wakes a worker for it; never blocks.
    void Schedule();
    // Asks the task for a run without waking a worker (no system call): a later Schedule,
    // or RunIfPending, runs it.
    void MarkPending();
    // Producer side: the queue has room for no more than two blocks of the maximum size and
    // the slack, or input waits staged; the worker should be woken now.
    bool IsQueueNearlyFull() const;
    // Runs an owed run of the task in the calling thread (pools without threads).
    bool RunIfPending();

    // Producer side. False when the block has no inputs or no sample.
    bool BufferInput(const ProcessBlock& block);
    // n > 0: the queue takes n samples without data and its skip mark; true.
    bool AddSkippedSamples(int n);
    // Copies the flagged entries into the queued set; true when anything was copied.
    bool HandOverProperties(const IConstFilterProperties& properties);
    // The next BeginBlock reports a reset; answers false.
    bool RequestReset();

    // Worker side: the queue (everything when minimum < 1, else the first minimum samples
    // when that many are queued) becomes the working block.
    void BeginBlock(int minimum);
    // Caller holds the outputs lock. Runs at the next EndBlock, in order.
    void DeferRelease(void* pObject, ReleaseFunction release);
    // Runs the deferred releases with no lock held.
    void EndBlock();

    System::CCriticalSection& GetOutputsLock() { return m_OutputsLock; }
    // For tests only: the producer's staging goes through it.
    System::CCriticalSection& GetInputLock() { return m_InputLock; }

    // The working block.
    int GetSampleCount() const { return m_Working.count; }
    const IConstAudioStreams& GetStreams() const { return m_Working.streams; }
    // The block counts skipped samples: its streams hold nothing to read.
    bool IsSkipped() const { return m_Working.skipped; }
    const MIDI::CBufferMIDITarget& GetMIDIEvents() const { return m_Working.midi; }
    const CFilterProperties& GetProperties() const { return m_Working.properties; }
    bool IsResetRequested() const { return m_bWorkingReset; }

    // Samples in the queue as of the last change (staged input not included); any thread.
    int GetQueuedCount() const { return m_QueuedCount.load(std::memory_order_acquire); }
    // Producer side, for offline feeding (never on the audio thread): queues what is staged,
    // waiting for the input lock, and blocks until a block step took everything queued.
    void WaitUntilQueueTaken();
    // Offline: returns once a block step that began after the call has ended (the process
    // command ends every BeginBlock with EndBlock), running it in the calling thread without
    // waking a worker when no worker runs the task. The producer merges its staged input first; another thread
    // (not the audio thread) passes false and leaves the staging to the producer. Returns at
    // once without a task.
    void FinishQueued(bool producer);

    // Input dropped unanalysed since construction: the host blocks (a block counts when any
    // of its samples was lost) and their samples per channel. Any thread.
    long long GetDroppedBlocks() const { return m_DroppedBlocks.load(std::memory_order_relaxed); }
    long long GetDroppedSamples() const { return m_DroppedSamples.load(std::memory_order_relaxed); }
    int GetBufferingFactor() const { return m_Factor; }
    int GetQueueSlack() const { return m_Slack; }
    // Samples the queue holds before it overflows.
    int GetQueueCapacity() const { return m_QueueCapacity; }
    int GetDeferredReleaseCapacity() const;

private:
    struct SRelease
    {
        void* pObject;
        ReleaseFunction release;
    };
    using CReleases = Core::TDynamicVector<SRelease, Core::CExpGrowthStrategy, Core::TMemoryCopier>;

    // Samples, skip mark, MIDI events (times from the start of the queue) and property set.
    struct SQueue
    {
        explicit SQueue(int midiCapacity) : midi(midiCapacity) {}
        int count = 0;
        // Audio blocks appended since the queue was last emptied.
        int appended = 0;
        CStreams streams;
        bool skipped = false;
        MIDI::CBufferMIDITarget midi;
        CFilterProperties properties;
    };

    // What the producer buffered while the worker held the input lock, replayed onto the
    // queue later: the queue is to be emptied first, audio blocks (their starts kept for the
    // queue's overflow rule), then skipped samples.
    struct SStaging : SQueue
    {
        static constexpr int kMaxBlocks = 32;
        explicit SStaging(int midiCapacity) : SQueue(midiCapacity) {}
        bool dropQueue = false;
        // The queue's audio is dropped by an overflow (not advanced over as silence).
        bool dropQueueLost = false;
        int skippedCount = 0;
        int blocks = 0;
        int blockStarts[kMaxBlocks] = {};
        bool hasProperties = false;
        bool IsEmpty() const { return !dropQueue && count == 0 && skippedCount == 0 && !hasProperties; }
    };

    void SizeStreams(CStreams& streams, int channels, int length);
    // Counts the audio the queue holds as dropped (skipped samples are no audio).
    void CountQueueDropped();
    void CountDropped(long long blocks, long long samples);
    // Appends n samples of the sources from sample offset on (MIDI from events within
    // [offset, offset + n)), applying the queue's overflow and skip rules; under the lock.
    void AppendToQueue(const IConstAudioStreams& sources, int offset, int n,
        const Containers::IConstVector<MIDI::IConstMIDIEvent>* pEvents);
    void AddSkippedToQueue(int n);
    void StageInput(const IConstAudioStreams& sources, int offset, int n,
        const Containers::IConstVector<MIDI::IConstMIDIEvent>* pEvents);
    // Moves the queue (everything when m < 1, else its first m samples) into the working block.
    void TakeQueue(int m);
    // Replays the staged input onto the queue; caller holds the input lock.
    void MergeStaging();
    void ClearStaging();
    // After a block step's EndBlock: wakes FinishQueued.
    void NoteStepEnded();

    const int m_MIDICapacity;
    SQueue m_Working;
    bool m_bWorkingReset = false;
    System::CCriticalSection m_OutputsLock;
    System::IPoolWorkerTask* m_pTask = nullptr;
    System::CCriticalSection m_InputLock;
    SQueue m_Queue;
    std::atomic<int> m_QueuedCount{0};
    std::atomic<bool> m_bResetRequest{false};
    SStaging m_Staging;
    CReleases m_Releases;
    int m_ReleaseCount = 0;
    // EndBlock's copy of the pending releases, exchanged with the list under the lock.
    CReleases m_Releasing;
    int m_Factor = 0;
    int m_Slack = 0;
    int m_QueueCapacity = 0;
    // Queued samples from which the producer wakes the worker: the capacity less two blocks
    // and the slack.
    int m_WakeThreshold = 0;
    // Block steps begun (under the input lock) and the serial of the last one ended.
    std::uint32_t m_StepsBegun = 0;
    std::uint32_t m_WorkingStep = 0;
    std::atomic<std::uint32_t> m_StepsEnded{0};
    std::atomic<long long> m_DroppedBlocks{0};
    std::atomic<long long> m_DroppedSamples{0};
};

} // namespace Vantry::Audio::DSP
