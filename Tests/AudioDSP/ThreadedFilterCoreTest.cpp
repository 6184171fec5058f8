/*
 * Tests a queue between a producer, which feeds audio blocks, skipped samples, property changes
 * and reset requests, and a working side, which takes them over with BeginBlock and closes a step
 * with EndBlock. The simpler tests run both sides on one thread: they fill the queue, call
 * BeginBlock and read the working streams, events and flags. A scripted test replays producer
 * calls with and without another thread holding the input lock and wants equal results. The tests
 * with a process command and a worker pool remove the task before the command and its target go
 * away.
 */
#include "AudioDSP/FilterTestSupport.h"
#include "Support/AudioBlockTestSupport.h"
#include "Support/LockHolder.h"

#include "Vantry/Audio/DSP/CThreadedFilterCore.h"
#include "Vantry/Core/TCommand.h"

#include <gtest/gtest.h>

#include <atomic>
#include <memory>
#include <vector>

namespace {

using namespace Vantry::Audio::DSP;
using TestSupport::CTestBlock;

constexpr int kMIDICapacity = 32;

// A core prepared as the analyser prepares its own: 2 channels, factor 2.
struct SCoreFixture
{
    // The defaults give a queue of 2 * 256 + 0 = 512 samples per channel, the number behind many
    // expectations below.
    explicit SCoreFixture(int maxBlock = 256, int factor = 2, int slack = 0)
    {
        core.SetupStreams(2, maxBlock, factor, slack);
        core.BindPropertiesToFilter(filter);
        core.SetDeferredReleaseCapacity(64);
    }

    // Declared before core, so it is destroyed after it and the core never outlives the filter it
    // is bound to.
    FilterTestSupport::CTestFilter filter {FilterTestSupport::SFilterShape {3}};
    CThreadedFilterCore core {kMIDICapacity};
};

// Copies the working stream up to the shorter of sample count and stream length, so the read stays
// inside the stream even when the count is larger.
std::vector<float> WorkingChannel(const CThreadedFilterCore& core, int channel)
{
    const IAudioStream& stream = core.GetStreams().GetAt(channel);
    const int n = core.GetSampleCount() < stream.GetLength() ? core.GetSampleCount() : stream.GetLength();
    return std::vector<float>(stream.GetData(), stream.GetData() + n);
}

// Times are relative to the start of the working block. An event can lie past its end, as the test
// with a minimum shows.
std::vector<double> WorkingEventTimes(const CThreadedFilterCore& core)
{
    std::vector<double> times;
    const auto& events = core.GetMIDIEvents().GetEvents();
    for (int i = 0; i < events.GetCount(); ++i)
        times.push_back(events.GetAt(i).GetTime());
    return times;
}

// Ramp(512, 3) gives 512, 513, 514. Whole numbers of this size are exact in float, so equality
// works and the first value tells which queued sample a block starts at.
std::vector<float> Ramp(float first, int n)
{
    std::vector<float> samples;
    for (int k = 0; k < n; ++k)
        samples.push_back(first + static_cast<float>(k));
    return samples;
}

TEST(ThreadedFilterCore, TwoBlocksAreTakenAsOneAndAThirdDropsThem)
{
    SCoreFixture f;
    CTestBlock block(2, 256);
    for (float first : {0.0f, 256.0f}) {
        block.FillRamp(first);
        EXPECT_TRUE(f.core.BufferInput(block.Get()));
    }
    f.core.BeginBlock(0);
    EXPECT_EQ(f.core.GetSampleCount(), 512);
    EXPECT_FALSE(f.core.IsSkipped());
    EXPECT_EQ(WorkingChannel(f.core, 0), Ramp(0.0f, 512));
    EXPECT_EQ(WorkingChannel(f.core, 1), Ramp(1000.0f, 512));

    // Now 3 * 256 = 768 samples meet room for 512. The third block does not push out just the
    // oldest 256: both queued blocks go and it stands alone, starting at 512.
    for (float first : {0.0f, 256.0f, 512.0f}) {
        block.FillRamp(first);
        f.core.BufferInput(block.Get());
    }
    f.core.BeginBlock(0);
    EXPECT_EQ(f.core.GetSampleCount(), 256);
    EXPECT_EQ(WorkingChannel(f.core, 0), Ramp(512.0f, 256));
}

TEST(ThreadedFilterCore, MIDIOfTheSecondBlockArrivesLater)
{
    SCoreFixture f;
    CTestBlock block(2, 256);
    block.AddEvent(10.0);
    f.core.BufferInput(block.Get());
    f.core.BufferInput(block.Get());
    f.core.BeginBlock(0);
    // The samples queued ahead of a block are added to its event times: 0 + 10 for the first block
    // and 256 + 10 = 266 for the second.
    EXPECT_EQ(WorkingEventTimes(f.core), (std::vector<double> {10.0, 266.0}));
}

TEST(ThreadedFilterCore, SkippedSamplesMarkTheWholeQueue)
{
    SCoreFixture f;
    CTestBlock block(2, 256);
    f.core.BufferInput(block.Get());
    // The answer tells whether anything was added, so 0 samples give false. 256 samples of audio
    // and 100 skipped ones become a single block of 356, all of it marked as skipped.
    EXPECT_TRUE(f.core.AddSkippedSamples(100));
    EXPECT_FALSE(f.core.AddSkippedSamples(0));
    f.core.BeginBlock(0);
    EXPECT_EQ(f.core.GetSampleCount(), 356);
    EXPECT_TRUE(f.core.IsSkipped());

    f.core.AddSkippedSamples(300);
    f.core.BeginBlock(0);
    EXPECT_EQ(f.core.GetSampleCount(), 300);
    EXPECT_TRUE(f.core.IsSkipped());

    // Audio after a pause starts a fresh queue.
    f.core.AddSkippedSamples(300);
    block.FillRamp(0.0f);
    // The 300 skipped samples are given up when audio arrives, so the count is 256 and not 556,
    // and the skipped mark goes with them.
    f.core.BufferInput(block.Get());
    f.core.BeginBlock(0);
    EXPECT_EQ(f.core.GetSampleCount(), 256);
    EXPECT_FALSE(f.core.IsSkipped());
    EXPECT_EQ(WorkingChannel(f.core, 0), Ramp(0.0f, 256));
}

TEST(ThreadedFilterCore, MinimumTakesThePartAndKeepsTheRestQueued)
{
    SCoreFixture f;
    CTestBlock block(2, 256);
    block.FillRamp(0.0f);
    block.AddEvent(50.0);
    block.AddEvent(150.0);
    f.core.BufferInput(block.Get());
    // Only 100 samples are taken, but the event list comes over whole: 150 shows up although it
    // lies past the end of this part.
    f.core.BeginBlock(100);
    EXPECT_EQ(f.core.GetSampleCount(), 100);
    EXPECT_EQ(WorkingChannel(f.core, 0), Ramp(0.0f, 100));
    EXPECT_EQ(WorkingEventTimes(f.core), (std::vector<double> {50.0, 150.0}));

    // The rest is 256 - 100 = 156 samples. The event at 50 is over and the one at 150 has moved to
    // 50, so that event is seen in both blocks.
    f.core.BeginBlock(0);
    EXPECT_EQ(f.core.GetSampleCount(), 156);
    EXPECT_EQ(WorkingChannel(f.core, 0), Ramp(100.0f, 156));
    EXPECT_EQ(WorkingEventTimes(f.core), (std::vector<double> {50.0}));

    // More than queued: only the properties and the reset request are taken.
    f.core.BufferInput(block.Get());
    f.core.RequestReset();
    // 300 exceeds the 256 samples queued, so no audio moves. The reset request is used up all the
    // same and does not come again with the audio of the next step.
    f.core.BeginBlock(300);
    EXPECT_EQ(f.core.GetSampleCount(), 0);
    EXPECT_TRUE(f.core.IsResetRequested());
    f.core.BeginBlock(0);
    EXPECT_EQ(f.core.GetSampleCount(), 256);
    EXPECT_FALSE(f.core.IsResetRequested());
}

// The capacity is block size times factor plus slack: 256 * 2 = 512, or 64 * 4 + 960 = 1216. A
// factor of 0 counts like 1, and a block size of 0 with factor 2 still gives 256.
TEST(ThreadedFilterCore, LongBlocksKeepTheirNewestSamplesWithinTheCapacity)
{
    struct SRow
    {
        int maxBlock;
        int factor;
        int slack;
        int blockLength;
        int capacity;
    };
    for (const SRow& row : {SRow {256, 2, 0, 1000, 512}, SRow {256, 0, 0, 512, 256}, SRow {0, 2, 0, 300, 256},
             SRow {64, 4, 960, 2000, 1216}}) {
        SCoreFixture f(row.maxBlock, row.factor, row.slack);
        EXPECT_EQ(f.core.GetQueueCapacity(), row.capacity);
        CTestBlock block(2, row.blockLength);
        block.FillRamp(0.0f);
        block.AddEvent(1.0);
        block.AddEvent(static_cast<double>(row.blockLength - 1));
        f.core.BufferInput(block.Get());
        f.core.BeginBlock(0);
        EXPECT_EQ(f.core.GetSampleCount(), row.capacity);
        // In the first row 1000 samples meet 512 places, so the ramp starts at 488. The event at 1
        // lies before that and is lost; the one at 999 moves to 999 - 488 = 511.
        EXPECT_EQ(WorkingChannel(f.core, 0), Ramp(static_cast<float>(row.blockLength - row.capacity), row.capacity));
        EXPECT_EQ(WorkingEventTimes(f.core), (std::vector<double> {static_cast<double>(row.capacity - 1)}));
        EXPECT_EQ(f.core.GetQueueCapacity(), row.capacity);
    }
}

// The producer is told to wake the worker once the room left is two blocks and the slack:
// a worker that comes that late still finds everything queued.
TEST(ThreadedFilterCore, TheQueueIsNearlyFullWithTwoBlocksAndTheSlackLeft)
{
    struct SRow
    {
        int maxBlock;
        int factor;
        int slack;
        int blocksBeforeWake;
    };
    // In the third row the capacity is 1216 and the limit 2 * 64 + 960 = 1088, so two blocks of 64
    // reach it. In the first row two blocks are the whole queue, and it counts as nearly full
    // while still empty.
    for (const SRow& row : {SRow {256, 2, 0, 0}, SRow {64, 4, 0, 2}, SRow {64, 4, 960, 2}, SRow {64, 8, 960, 6}}) {
        SCoreFixture f(row.maxBlock, row.factor, row.slack);
        CTestBlock block(2, row.maxBlock);
        block.FillRamp(0.0f);
        int fed = 0;
        for (; !f.core.IsQueueNearlyFull(); ++fed)
            ASSERT_TRUE(f.core.BufferInput(block.Get()));
        EXPECT_EQ(fed, row.blocksBeforeWake) << row.maxBlock << " x " << row.factor << " + " << row.slack;
        // Two more blocks and the slack fit before anything is dropped.
        const int more = 2 + (row.slack + row.maxBlock - 1) / row.maxBlock;
        // The slack is rounded up to whole blocks: 960 / 64 = 15, so 17 more. With the 2 already
        // fed that makes 19 * 64 = 1216, exactly the capacity, and one further block has to drop.
        for (int i = 0; i < more; ++i)
            f.core.BufferInput(block.Get());
        EXPECT_EQ(f.core.GetDroppedBlocks(), 0);
        f.core.BufferInput(block.Get());
        EXPECT_GT(f.core.GetDroppedBlocks(), 0);
    }
}

// The release callback is a plain function pointer, so its lambda cannot capture the list and
// reaches it through this global.
std::vector<int>* g_pReleased = nullptr;

TEST(ThreadedFilterCore, DeferredReleasesRunInOrderBeyondTheReserve)
{
    SCoreFixture f;
    std::vector<int> released;
    g_pReleased = &released;
    // Sized once up front, because the deferred pointers refer to its elements, which must not
    // move before EndBlock.
    std::vector<int> ids(70);
    std::vector<int> expected;
    for (int i = 0; i < 70; ++i) {
        ids[static_cast<size_t>(i)] = i;
        expected.push_back(i);
        f.core.DeferRelease(&ids[static_cast<size_t>(i)], +[](void* p) { g_pReleased->push_back(*static_cast<int*>(p)); });
    }
    // Nothing may run before EndBlock. 70 entries exceed the reserve of 64, so the last six show
    // that none is lost or reordered when the list has to grow.
    EXPECT_TRUE(released.empty());
    f.core.EndBlock();
    EXPECT_EQ(released, expected);
    // The first call emptied the list; an entry released twice would raise the size above 70.
    f.core.EndBlock();
    EXPECT_EQ(released.size(), 70u);
    g_pReleased = nullptr;
}

TEST(ThreadedFilterCore, TheReleaseListDoesNotGrowInTheSteadyState)
{
    SCoreFixture f;
    int dummy = 0;
    const int capacity = f.core.GetDeferredReleaseCapacity();
    EXPECT_EQ(capacity, 64);
    // Twelve releases a round stay within 64 only because EndBlock empties the list. Entries left
    // behind would pass the reserve in the sixth round, at 72.
    for (int round = 0; round < 100; ++round) {
        for (int i = 0; i < 12; ++i)
            f.core.DeferRelease(&dummy, +[](void*) {});
        f.core.EndBlock();
        EXPECT_EQ(f.core.GetDeferredReleaseCapacity(), capacity);
    }
}

TEST(ThreadedFilterCore, PropertiesWithoutFlagsAreNotHandedOver)
{
    SCoreFixture f;
    CFilterProperties set;
    set.ResizeToFilter(f.filter);
    set.GetParams().SetAt(0, 42.0);
    // The change flag decides, not the value: 42 without a flag is refused and the core keeps 0.
    EXPECT_FALSE(f.core.HandOverProperties(set));
    f.core.BeginBlock(0);
    EXPECT_EQ(f.core.GetProperties().GetParams().GetAt(0), 0.0);
    EXPECT_FALSE(HasPropertyChanges(f.core.GetProperties()));

    set.GetChangeFlags(kFilterParams).GetAt(0).SetDirty();
    EXPECT_TRUE(f.core.HandOverProperties(set));
    f.core.BeginBlock(0);
    EXPECT_EQ(f.core.GetProperties().GetParams().GetAt(0), 42.0);
    EXPECT_TRUE(f.core.GetProperties().GetChangeFlags(kFilterParams).GetAt(0).IsDirty());
    // The next block step sees the value without the flag.
    f.core.BeginBlock(0);
    EXPECT_EQ(f.core.GetProperties().GetParams().GetAt(0), 42.0);
    EXPECT_FALSE(HasPropertyChanges(f.core.GetProperties()));
}

// What one working block held.
struct STaken
{
    int count = 0;
    bool skipped = false;
    std::vector<float> left;
    std::vector<double> events;
    std::vector<double> params;
    std::vector<bool> flags;
    bool reset = false;

    bool operator==(const STaken&) const = default;
};

// Runs one step and copies its outcome before the next BeginBlock replaces it. For a skipped block
// left stays empty, so its sample contents do not enter the comparison.
STaken Take(CThreadedFilterCore& core)
{
    core.BeginBlock(0);
    STaken taken;
    taken.count = core.GetSampleCount();
    taken.skipped = core.IsSkipped();
    if (!taken.skipped)
        taken.left = WorkingChannel(core, 0);
    taken.events = WorkingEventTimes(core);
    for (int i = 0; i < core.GetProperties().GetParams().GetCount(); ++i) {
        taken.params.push_back(core.GetProperties().GetParams().GetAt(i));
        taken.flags.push_back(core.GetProperties().GetChangeFlags(kFilterParams).GetAt(i).IsDirty());
    }
    taken.reset = core.IsResetRequested();
    return taken;
}

// One producer call of a scripted run.
struct SStep
{
    enum EKind
    {
        Audio,
        Skip,
        Param,
        Reset
    } kind;
    // Number of samples for Audio and Skip, parameter index for Param, unused for Reset.
    int value;
    double param = 0.0;
};

// nextSample runs on across the audio steps, so a lost or swapped block shows up in the values:
// two steps of 128 carry 0 to 127 and 128 to 255.
void RunStep(SCoreFixture& f, const SStep& step, float& nextSample)
{
    switch (step.kind) {
    case SStep::Audio: {
        // The block is gone when this case ends, well before Take reads the samples, so the core
        // has to hold its own copy.
        CTestBlock block(2, step.value);
        block.FillRamp(nextSample);
        block.AddEvent(1.0);
        nextSample += static_cast<float>(step.value);
        f.core.BufferInput(block.Get());
        break;
    }
    case SStep::Skip:
        f.core.AddSkippedSamples(step.value);
        break;
    case SStep::Param: {
        CFilterProperties set;
        set.ResizeToFilter(f.filter);
        set.GetParams().SetAt(step.value, step.param);
        set.GetChangeFlags(kFilterParams).GetAt(step.value).SetDirty();
        f.core.HandOverProperties(set);
        break;
    }
    case SStep::Reset:
        f.core.RequestReset();
        break;
    }
}

// Runs queued, gated and closing steps; the gated ones while another thread holds the input
// lock. Answers the next two working blocks.
std::vector<STaken> RunScript(const std::vector<SStep>& before, const std::vector<SStep>& gated,
    const std::vector<SStep>& after, bool gate)
{
    SCoreFixture f;
    float nextSample = 0.0f;
    for (const SStep& step : before)
        RunStep(f, step, nextSample);
    {
        // The lock is given back at the end of this scope, after the gated steps have run on this
        // thread, so a producer call that waited for it would never return. With gate false the
        // holder stays empty and the same steps form the reference run.
        std::unique_ptr<TestSupport::CLockHolder> holder;
        if (gate)
            holder = std::make_unique<TestSupport::CLockHolder>(f.core.GetInputLock());
        for (const SStep& step : gated)
            RunStep(f, step, nextSample);
    }
    for (const SStep& step : after)
        RunStep(f, step, nextSample);
    // A braced list is evaluated from left to right, so the entries are in step order. The second
    // step shows whether anything was left behind or delivered twice.
    return {Take(f.core), Take(f.core)};
}

TEST(ThreadedFilterCore, ProducerCallsNeverWaitAndLoseNothing)
{
    using S = SStep;
    struct SRow
    {
        const char* name;
        std::vector<SStep> before;
        std::vector<SStep> gated;
        std::vector<SStep> after;
    };
    const std::vector<SRow> rows = {
        {"blocks in order", {}, {{S::Audio, 128}, {S::Audio, 128}}, {{S::Audio, 128}}},
        {"overflow of the staged blocks", {}, {{S::Audio, 256}, {S::Audio, 256}}, {{S::Audio, 256}}},
        {"overflow against the queue", {{S::Audio, 256}}, {{S::Audio, 256}, {S::Audio, 256}}, {{S::Audio, 16}}},
        {"overflow at the closing block", {{S::Audio, 200}}, {{S::Audio, 200}}, {{S::Audio, 200}}},
        {"skip then audio", {{S::Audio, 100}}, {{S::Skip, 300}, {S::Audio, 64}}, {{S::Audio, 64}}},
        {"audio then skip", {{S::Audio, 100}}, {{S::Audio, 64}, {S::Skip, 300}}, {{S::Skip, 10}}},
        {"params in order", {{S::Param, 0, 1.0}}, {{S::Param, 0, 2.0}, {S::Param, 1, 3.0}, {S::Param, 0, 4.0}},
            {{S::Audio, 32}}},
        {"reset while gated", {}, {{S::Reset, 0}, {S::Audio, 32}}, {{S::Param, 2, 9.0}}},
    };
    // The run without the lock is the yardstick, so input set aside under the lock must join the
    // queue in order and by the same overflow rule. With three blocks of 200, 600 samples exceed
    // 512 and the closing 200 remain alone in both runs.
    for (const SRow& row : rows) {
        SCOPED_TRACE(row.name);
        EXPECT_EQ(RunScript(row.before, row.gated, row.after, true), RunScript(row.before, row.gated, row.after, false));
    }
}

} // namespace

namespace {

// Takes the queue on a worker of a pool with one thread.
struct STaker
{
    // BeginBlock empties the queue before the count is added, so a waiting producer may go on
    // while taken still lags behind.
    void Take()
    {
        pCore->BeginBlock(0);
        taken += pCore->GetSampleCount();
    }
    CThreadedFilterCore* pCore = nullptr;
    // Atomic because the worker adds to it while the test thread owns the object and reads it.
    std::atomic<int> taken {0};
};

TEST(ThreadedFilterCore, OfflineFeedingWaitsUntilTheWorkerTookTheQueue)
{
    Vantry::System::CWorkerThreadsPool pool(1, 0.5f);
    SCoreFixture f;
    STaker taker;
    taker.pCore = &f.core;
    Vantry::Core::TCommand<STaker> command(&taker, &STaker::Take);
    f.core.SetProcessCommand(&command, &pool);
    CTestBlock block(2, 256);
    // The queue has room for two blocks. Without the wait a slow worker would let a third block
    // drop the others, and the total would depend on timing.
    for (int i = 0; i < 50; ++i) {
        f.core.BufferInput(block.Get());
        f.core.Schedule();
        f.core.WaitUntilQueueTaken();
        EXPECT_EQ(f.core.GetQueuedCount(), 0);
    }
    // Comes before the total is read and before command, which is destroyed ahead of the core,
    // goes out of scope.
    f.core.RemoveWorkerTask();
    EXPECT_EQ(taker.taken.load(), 50 * 256);
}

} // namespace

namespace {

TEST(ThreadedFilterCore, DroppedInputIsCounted)
{
    SCoreFixture f;
    CTestBlock block(2, 256);
    for (int i = 0; i < 3; ++i)
        f.core.BufferInput(block.Get());
    EXPECT_EQ(f.core.GetDroppedBlocks(), 2);
    EXPECT_EQ(f.core.GetDroppedSamples(), 512);
    f.core.BeginBlock(0);
    // A block longer than the queue loses its oldest samples.
    CTestBlock longBlock(2, 600);
    f.core.BufferInput(longBlock.Get());
    // 600 - 512 = 88 samples are lost. They count as one more block although the rest of that
    // block is kept.
    EXPECT_EQ(f.core.GetDroppedBlocks(), 3);
    EXPECT_EQ(f.core.GetDroppedSamples(), 512 + 88);
    f.core.BeginBlock(0);
    // Queued audio followed by skipped samples was silence: nothing counts.
    f.core.BufferInput(block.Get());
    f.core.AddSkippedSamples(300);
    f.core.BufferInput(block.Get());
    EXPECT_EQ(f.core.GetDroppedBlocks(), 3);
}

// A step that takes the queue and ends its block.
struct SEndingTaker
{
    // Both counters are raised before EndBlock, so they are current once the step is over.
    void Take()
    {
        pCore->BeginBlock(0);
        taken += pCore->GetSampleCount();
        ++steps;
        pCore->EndBlock();
    }
    CThreadedFilterCore* pCore = nullptr;
    std::atomic<int> taken {0};
    std::atomic<int> steps {0};
};

// A core whose process command is an ending taker, run by a pool of its own.
struct SEndingTask
{
    explicit SEndingTask(int threads) : pool(threads, 0.5f)
    {
        taker.pCore = &f.core;
        f.core.SetProcessCommand(&command, &pool);
    }
    // The body runs before the members are destroyed, so the task is removed while command, taker
    // and pool still exist.
    ~SEndingTask() { f.core.RemoveWorkerTask(); }
    Vantry::System::CWorkerThreadsPool pool;
    SCoreFixture f;
    SEndingTaker taker;
    Vantry::Core::TCommand<SEndingTaker> command {&taker, &SEndingTaker::Take};
};

// Offline: every block is processed before FinishQueued returns, by the worker or by the
// caller, and nothing is dropped.
TEST(ThreadedFilterCore, FinishQueuedReturnsOnceTheBlockWasProcessed)
{
    // With 0 threads the calling thread has to run the step itself; with 1 either side may do it.
    for (int threads : {0, 1}) {
        SEndingTask task(threads);
        SCoreFixture& f = task.f;
        SEndingTaker& taker = task.taker;
        CTestBlock block(2, 256);
        for (int i = 1; i <= 200; ++i) {
            ASSERT_TRUE(f.core.BufferInput(block.Get()));
            // In each seventh round a scheduled run may take the block first. The total must be i
            // * 256 either way, so an additional step has to find the queue empty.
            if (i % 7 == 0)
                f.core.Schedule(); // a run owed besides, as a collection asks for
            f.core.FinishQueued(true);
            ASSERT_EQ(taker.taken.load(), i * 256) << threads;
        }
        EXPECT_EQ(f.core.GetDroppedBlocks(), 0);
        // Another thread's call waits for a step too, without touching the producer's side.
        const int steps = taker.steps.load();
        // The queue is empty by now, so the step count, not the sample total, has to show that a
        // step ran.
        f.core.FinishQueued(false);
        EXPECT_GT(taker.steps.load(), steps);
        f.core.RemoveWorkerTask();
    }
}

// Offline with idle workers: the calling thread runs every step itself, and no worker is
// woken (no system call per block).
TEST(ThreadedFilterCore, FinishQueuedWakesNoWorkerWhenNoneRunsTheTask)
{
    SEndingTask task(2);
    CTestBlock block(2, 256);
    // Read after the set-up, so only requests made during the 100 rounds can change it.
    const long long wakes = task.pool.GetWakeRequestCount();
    for (int i = 1; i <= 100; ++i) {
        ASSERT_TRUE(task.f.core.BufferInput(block.Get()));
        task.f.core.FinishQueued(true);
        ASSERT_EQ(task.taker.taken.load(), i * 256);
    }
    EXPECT_EQ(task.pool.GetWakeRequestCount(), wakes);
}

} // namespace
