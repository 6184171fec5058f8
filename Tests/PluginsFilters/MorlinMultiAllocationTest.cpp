#include "PluginsFilters/MorlinMultiTestSupport.h"
#include "Support/AllocationCounter.h"

#include <gtest/gtest.h>

#include <cmath>

namespace {

using namespace MorlinMultiTestSupport;

TEST(MorlinMulti, TheAudioThreadAndTheCollectionAllocateNothing)
{
    SFixture f;
    CFilterPropertiesVariations variations;
    variations.SetupFromFilter(f.filter, 1);
    CFilterProperties changes;
    changes.ResizeToFilter(f.filter);
    changes.GetParams().SetAt(CMorlinMulti::kSlope, 3.0);
    changes.GetChangeFlags(kFilterParams).GetAt(CMorlinMulti::kSlope).SetDirty();
    f.block.FillSine(0, kBinCentre, f.fs, 1.0, 0);
    f.block.FillSine(1, kBinCentre, f.fs, 1.0, 0);
    // The first step configures outside the counting window.
    f.filter.Process(f.block.Get());
    f.Step();

    int collections = 0;
    for (int round = 0; round < 8; ++round) {
        collections += f.filter.HasPendingSpectra() ? 1 : 0;
        TestSupport::g_nAllocations = 0;
        TestSupport::g_bCounting = true;
        f.block.SetVariations(&variations);
        f.filter.Process(f.block.Get());
        f.block.SetVariations(nullptr);
        f.filter.Process(f.block.Get());
        f.filter.OnSamplesSkipped(256);
        f.filter.OnParamsChanged(changes);
        f.filter.UpdateOutputs();
        TestSupport::g_bCounting = false;
        EXPECT_EQ(TestSupport::g_nAllocations, 0) << round;
        // The worker publishes outside the window.
        f.filter.Process(f.block.Get());
        f.Step();
        f.filter.Process(f.block.Get());
        f.Step();
    }
    EXPECT_GE(collections, 4);
}

// The worker's publications copy into recycled tables: once the pool holds the spectra in
// use (collected, pending and waiting for release), publishing and releasing allocate nothing.
TEST(MorlinMulti, PublishingAllocatesNothingAfterWarmUp)
{
    SFixture f;
    for (int round = 0; round < 6; ++round) {
        f.FeedSine(8, 0.5, 0.25);
        f.filter.UpdateOutputs();
    }
    const int entries = f.filter.GetCurveTablePool().GetEntryCount();
    const long long frames = f.filter.GetInputAnalysisReport().completedFrames;
    TestSupport::g_nAllocations = 0;
    TestSupport::g_bCounting = true;
    for (int round = 0; round < 6; ++round) {
        f.FeedSine(8, 0.5, 0.25);
        f.filter.UpdateOutputs();
    }
    f.Step();
    TestSupport::g_bCounting = false;
    EXPECT_EQ(TestSupport::g_nAllocations, 0);
    EXPECT_GE(f.filter.GetInputAnalysisReport().completedFrames - frames, 12);
    EXPECT_EQ(f.filter.GetCurveTablePool().GetEntryCount(), entries);
}

} // namespace

namespace {

using namespace MorlinMultiTestSupport;

// The producer wakes the worker for a block that completes a frame (or for a parameter
// change), not for every block: at Precision 7 and 48 kHz a frame of 2048 samples completes
// every fourth block of 512.
TEST(MorlinMulti, TheProducerWakesTheWorkerOnlyWhenAFrameCompletes)
{
    SFixture f;
    const long long before = f.pool.GetWakeRequestCount();
    f.FeedSine(32, 0.5, 0.5);
    // Block 1 (the parameters of the preparation), then blocks 4, 8, ..., 32.
    EXPECT_EQ(f.pool.GetWakeRequestCount() - before, 9);
    EXPECT_EQ(f.filter.GetInputAnalysisReport().droppedBlocks, 0);
    EXPECT_EQ(f.filter.GetInputAnalysisReport().completedFrames, 8);
    // A parameter change wakes the worker at the next block.
    f.SetParams({{CMorlinMulti::kSlope, 2.0}});
    const long long beforeChange = f.pool.GetWakeRequestCount();
    f.FeedSine(1, 0.5, 0.5);
    EXPECT_EQ(f.pool.GetWakeRequestCount() - beforeChange, 1);
}

// Long frames and short blocks: between frames the worker is woken once the wake interval of
// audio is queued, not every second block (a steady live input, the worker taking the queue
// only when woken).
TEST(MorlinMulti, ShortBlocksWakeTheWorkerOncePerWakeInterval)
{
    SFixture f(48000.0, 64);
    f.SetParams({{CMorlinMulti::kPrecision, 10}, {CMorlinMulti::kSpeed, 0}});
    constexpr int kBlocks = 300;
    long long seen = f.pool.GetWakeRequestCount();
    int wakes = 0;
    for (int b = 0; b < kBlocks; ++b) {
        f.block.FillSine(0, kBinCentre, f.fs, 0.5, f.position);
        f.block.FillSine(1, kBinCentre, f.fs, 0.5, f.position);
        f.position += f.block.GetLength();
        f.filter.Process(f.block.Get());
        if (f.pool.GetWakeRequestCount() != seen) {
            seen = f.pool.GetWakeRequestCount();
            ++wakes;
            f.Step();
        }
    }
    EXPECT_EQ(f.filter.GetInputAnalysisReport().droppedBlocks, 0);
    // 19,200 samples: the parameters' wake, one frame of 16,384 and one wake per 2,400
    // samples queued (0.05 s), where every second block would be 150.
    const int interval = static_cast<int>(std::ceil(CMorlinMulti::kWakeIntervalSeconds * f.fs / 64.0)) * 64;
    EXPECT_LE(wakes, 2 + kBlocks * 64 / interval + 1);
    EXPECT_GE(wakes, kBlocks * 64 / interval);
}

} // namespace
