/*
 * Runs one CMorlinMulti under real concurrency, with checks loose enough not to depend on exact
 * timing. The audio thread makes the producer calls and alone touches the block and the
 * variations, while the hand-over thread collects the spectra and evaluates the curves. The two
 * share the filter and processingLock. The hand-over thread is told to stop only once the audio
 * thread has been joined, so collections go on for as long as audio is fed.
 */
#include "PluginsFilters/MorlinMultiTestSupport.h"

#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <cmath>
#include <memory>
#include <mutex>
#include <thread>

namespace {

using namespace MorlinMultiTestSupport;

// An audio thread feeds blocks with parameter changes, silent and skipped blocks and one
// re-preparation, a hand-over thread collects every 20 ms and reads clones of all twelve
// curves, the process-wide pool's workers run the block steps. The preparation and the
// collection exclude each other as the plug-in core's processing lock makes them.
TEST(MorlinMultiStress, AudioHandOverAndWorkersTogether)
{
    CMorlinMulti filter;
    ProcessingSetup setup;
    setup.applyDefaults = true;
    setup.maxBlockSize = 512;
    filter.Prepare(setup, 48000.0);

    std::atomic<bool> done {false};
    std::atomic<int> collections {0};
    std::atomic<int> badValues {0};
    std::mutex processingLock;

    std::thread handOver([&] {
        const double xs[] = {20.0, 440.0, kBinCentre, 8000.0, 21000.0};
        while (!done.load()) {
            {
                // The lock covers the collection alone: the clones below are taken and read
                // without it, so they can overlap a Prepare on the audio thread.
                std::lock_guard<std::mutex> guard(processingLock);
                filter.UpdateOutputs();
            }
            for (int curve = 0; curve < CMorlinMulti::kCurvesCount; ++curve) {
                std::unique_ptr<Vantry::Math::IFunction> pClone(filter.GetOutputCurveValues().GetAt(curve).Clone());
                for (double x : xs) {
                    const double value = pClone->GetValue(x);
                    // A negated range, so that a NaN, for which both comparisons are false, counts
                    // as bad too.
                    if (!(value >= CMorlinMulti::kFloor - 1.0 && value <= 20.0))
                        ++badValues;
                }
            }
            ++collections;
            std::this_thread::sleep_for(std::chrono::milliseconds(20));
        }
    });

    // A plain int is enough, because it is read only after the audio thread has been joined.
    int tail = 0;
    std::thread audio([&] {
        TestSupport::CTestBlock block(2, 512);
        CAudioStreams noOutputs(0, nullptr);
        ProcessBlock silent = block.Get();
        silent.pOutputs = &noOutputs;
        CFilterPropertiesVariations variations;
        variations.SetupFromFilter(filter, 1);
        variations.GetCurrentSet().ClearChangeFlags();
        long long position = 0;
        for (int i = 0; i < 1200; ++i) {
            if (i % 100 >= 95) {
                filter.OnSamplesSkipped(512);
            } else if (i % 100 >= 90) {
                filter.ProcessSilence(silent);
            } else {
                block.FillSine(0, kBinCentre, 48000.0, 0.5, position);
                block.FillSine(1, 2000.0, 48000.0, 0.25, position);
                position += 512;
                // Multiples of 40 leave 0, 20, 40, 60 or 80 modulo 100, so a change never falls on
                // a silent or skipped pass.
                const bool change = i % 40 == 0;
                if (change) {
                    for (CFilterProperties* pSet : {&variations.GetCurrentSet(), &variations.GetPendingSet()}) {
                        // Pass 80, for instance, sets precision 7, stereo mode 2 and sync 1.
                        const std::pair<int, double> values[] = {{CMorlinMulti::kPrecision, 5 + (i / 40) % 5},
                            {CMorlinMulti::kStereoMode, (i / 40) % 3}, {CMorlinMulti::kSync, (i / 80) % 2}};
                        for (const auto& [index, value] : values) {
                            pSet->GetParams().SetAt(index, value);
                            pSet->GetChangeFlags(kFilterParams).GetAt(index).SetDirty();
                        }
                    }
                    block.SetVariations(&variations);
                }
                filter.Process(block.Get());
                if (change && i % 200 == 0) {
                    // Re-prepared while the worker is likely configuring for the change.
                    std::lock_guard<std::mutex> guard(processingLock);
                    filter.Prepare(setup, i % 400 == 0 ? 44100.0 : 48000.0);
                }
                if (change) {
                    // Detached and cleared after one Process call, or the following blocks would
                    // carry the same change again.
                    block.SetVariations(nullptr);
                    variations.GetCurrentSet().ClearChangeFlags();
                    variations.GetPendingSet().ClearChangeFlags();
                }
            }
            tail = filter.GetTailSamples();
            std::this_thread::sleep_for(std::chrono::microseconds(1500));
        }
    });

    audio.join();
    done = true;
    handOver.join();
    // 1200 passes that each sleep at least 1.5 ms last 1.8 s or more, time for about 90
    // collections, so 10 leaves a wide margin.
    EXPECT_GT(collections.load(), 10);
    EXPECT_EQ(badValues.load(), 0);
    EXPECT_GT(tail, 0);
}

} // namespace
