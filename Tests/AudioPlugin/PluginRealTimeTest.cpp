/*
 * Runs the plug-in internals block by block and checks that a block allocates nothing on the
 * calling thread and does not wait for the parameter or hand-over lock. It also checks that a sine
 * fed through the analyser ends as a peak in an output curve. The two block tests initialize at 48
 * kHz and run a first block before they measure. They then change inputs on the test thread and
 * look at what the following blocks took over.
 */
#include "AnalyserSineTestSupport.h"
#include "PluginInternalsTestSupport.h"
#include "Support/AllocationCounterState.h"
#include "Support/AudioBlockTestSupport.h"
#include "Support/LockHolder.h"

#include "Vantry/Core/CAutoLock.h"
#include "Vantry/Math/CConstantFunction.h"

#include <gtest/gtest.h>

using namespace PluginInternalsTest;
using TestSupport::CLockHolder;
using TestSupport::STestFilterShape;
namespace DSP = Vantry::Audio::DSP;

namespace {

STestFilterShape RealTimeShape()
{
    // Four params let the allocation test change a different one in each of its four rounds, and
    // two output curves let it alternate between them.
    STestFilterShape shape;
    shape.params = 4;
    shape.strings = 1;
    shape.curves = 2;
    shape.outputCurves = 2;
    shape.privateOutputs = 1;
    return shape;
}

// Allocations made by this thread while the function runs.
template <class F>
long AllocationsOf(F&& function)
{
    // The count is zeroed before counting starts and read after it stops, so the result covers
    // just the call. The function must return normally, because a plain statement after it
    // switches counting off.
    TestSupport::g_nAllocations = 0;
    TestSupport::t_bCountingThisThread = true;
    function();
    TestSupport::t_bCountingThisThread = false;
    return TestSupport::g_nAllocations.load();
}

TEST(PluginRealTime, ABlockWithChangesAndADueHandOverAllocatesNothing)
{
    DarwinDrivenClockScope clock;
    SInstance s(RealTimeShape());
    s.Connect();
    // Set before Initialize. The private output checked after each counted block needs a hand-over
    // in that same block.
    ASSERT_TRUE(s.settings.GetDefaultSettings().SetOutputRefreshRate(0.0));
    s.pInternals->Initialize(HostSetup(), 48000.0);
    CAudioPluginInternalsBase& internals = *s.pInternals;
    RunBlock(internals, 256);
    for (int round = 0; round < 4; ++round)
    {
        // Written on this thread outside the counted block.
        internals.GetInputCurves().GetFactory(0).SetValue(Vantry::Math::CConstantFunction(round));
        internals.GetInputStrings().GetFactory(0).SetValue(round % 2 ? "odd" : "even");
        // Input 0 is not a param here, so param n sits at index n + 1: round 2 writes 3.0 to input
        // 3 and expects it in param 2.
        s.inputs.GetVector()[1 + round].SetValue(round + 1.0);
        s.Filter().GetOutputCurveDirtyFlags().GetAt(round % 2).SetDirty();
        s.Filter().GetPrivateValues().SetValue(0, round);
        EXPECT_EQ(0, AllocationsOf([&] { RunBlock(internals, 256); })) << round;
        EXPECT_EQ(round + 1.0, internals.GetVariations().GetCurrent().GetParams().GetAt(round));
        EXPECT_EQ(static_cast<double>(round), internals.GetPrivateOutputParams().GetAt(0).GetValue());
    }
}

TEST(PluginRealTime, ACountedCAllocationIsSeen)
{
    EXPECT_EQ(0, AllocationsOf([] {}));
#if defined(__SANITIZE_ADDRESS__)
    // Shows that the zero counts elsewhere mean something: one malloc must count as one. The
    // volatile pointer keeps the compiler from dropping the malloc and free pair.
    EXPECT_EQ(1, AllocationsOf([] {
        void* volatile p = std::malloc(16);
        std::free(p);
    }));
#endif
}

TEST(PluginRealTime, BlocksNeverWaitForTheParameterOrHandOverLock)
{
    DarwinDrivenClockScope clock;
    SInstance s(RealTimeShape());
    s.Connect();
    s.pInternals->Initialize(HostSetup(), 48000.0);
    CAudioPluginInternalsBase& internals = *s.pInternals;
    RunBlock(internals, 256);
    {
        // Both locks stay held to the end of this scope. The hundred blocks must still finish,
        // with 33.0 not yet taken over and the hand-over left pending.
        CLockHolder parameters(internals.GetParameterLock());
        CLockHolder readers(internals.GetHandOverLock());
        s.inputs.GetVector()[1].SetValue(33.0);
        for (int block = 0; block < 100; ++block)
            RunBlock(internals, 256);
        EXPECT_NE(33.0, internals.GetVariations().GetCurrent().GetParams().GetAt(0));
        EXPECT_TRUE(internals.IsHandOverPending());
    }
    // With the locks free again, a single block is enough to take the value and complete the
    // hand-over.
    RunBlock(internals, 256);
    EXPECT_EQ(33.0, internals.GetVariations().GetCurrent().GetParams().GetAt(0));
    EXPECT_FALSE(internals.IsHandOverPending());
}

TEST(PluginRealTime, ASineThroughTheAnalyserPeaksAtItsBinInTheHandedOverCurve)
{
    SAnalyserSine s;
    s.Feed();
    CAudioPluginInternalsBase& internals = s.Internals();
    EXPECT_FALSE(internals.IsHandOverPending());
    const int index = s.FindOutputCurve("Average Spectrum(1)");
    ASSERT_GE(index, 0);
    double peak = 0.0;
    double best = 0.0;
    {
        // The lock covers the whole search, because FindPeak reads the held curve in place.
        Vantry::Core::CAutoLock lock(internals.GetHandOverLock());
        SAnalyserSine::FindPeak(*internals.GetOutputCurves().GetFactory(index).GetValueStore().GetHeld(), peak, best);
    }
    EXPECT_NEAR(SAnalyserSine::kFrequency, peak, SAnalyserSine::kBinWidth);
    EXPECT_GT(best, -10.0);
}

} // namespace
