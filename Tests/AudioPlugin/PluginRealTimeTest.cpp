#include "PluginInternalsTestSupport.h"
#include "Support/AllocationCounterState.h"
#include "Support/AudioBlockTestSupport.h"
#include "Support/LockHolder.h"

#include "PluginsFilters/CMorlinMulti.h"
#include "Vantry/Core/CAutoLock.h"
#include "Vantry/Math/CConstantFunction.h"
#include "Vantry/System/CWorkerThreadsPool.h"

#include <gtest/gtest.h>

#include <cstring>

using namespace PluginInternalsTest;
using TestSupport::CLockHolder;
using TestSupport::STestFilterShape;
namespace DSP = Vantry::Audio::DSP;

namespace {

STestFilterShape EveryKind()
{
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
    TestSupport::g_nAllocations = 0;
    TestSupport::t_bCountingThisThread = true;
    function();
    TestSupport::t_bCountingThisThread = false;
    return TestSupport::g_nAllocations.load();
}

TEST(PluginRealTime, ABlockWithChangesAndADueHandOverAllocatesNothing)
{
    DarwinDrivenClockScope clock;
    SInstance s(EveryKind());
    s.Connect();
    ASSERT_TRUE(s.settings.GetDefaultSettings().SetOutputRefreshRate(0.0));
    s.pInternals->Initialize(HostSetup(), 48000.0);
    CAudioPluginInternalsBase& internals = *s.pInternals;
    RunBlock(internals, 256);
    for (int round = 0; round < 4; ++round)
    {
        // Written on this thread outside the counted block.
        internals.GetInputCurves().GetFactory(0).SetValue(Vantry::Math::CConstantFunction(round));
        internals.GetInputStrings().GetFactory(0).SetValue(round % 2 ? "odd" : "even");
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
    EXPECT_EQ(1, AllocationsOf([] {
        void* volatile p = std::malloc(16);
        std::free(p);
    }));
#endif
}

TEST(PluginRealTime, BlocksNeverWaitForTheParameterOrHandOverLock)
{
    DarwinDrivenClockScope clock;
    SInstance s(EveryKind());
    s.Connect();
    s.pInternals->Initialize(HostSetup(), 48000.0);
    CAudioPluginInternalsBase& internals = *s.pInternals;
    RunBlock(internals, 256);
    {
        CLockHolder parameters(internals.GetParameterLock());
        CLockHolder readers(internals.GetHandOverLock());
        s.inputs.GetVector()[1].SetValue(33.0);
        for (int block = 0; block < 100; ++block)
            RunBlock(internals, 256);
        EXPECT_NE(33.0, internals.GetVariations().GetCurrent().GetParams().GetAt(0));
        EXPECT_TRUE(internals.IsHandOverPending());
    }
    RunBlock(internals, 256);
    EXPECT_EQ(33.0, internals.GetVariations().GetCurrent().GetParams().GetAt(0));
    EXPECT_FALSE(internals.IsHandOverPending());
}

TEST(PluginRealTime, ASineThroughTheAnalyserPeaksAtItsBinInTheHandedOverCurve)
{
    DarwinDrivenClockScope clock;
    constexpr double kRate = 48000.0;
    constexpr int kBlock = 512;
    constexpr double kFrequency = 1000.0;
    Vantry::System::CWorkerThreadsPool pool{0, 0.5f};
    auto* pAnalyser = new PluginsFilters::CMorlinMulti(&pool);
    SInstance s({}, {}, "AU", true, [&](CAudioPluginSetup& setup) {
        delete setup.dsp;
        setup.dsp = pAnalyser;
    });
    s.pFilter = nullptr;
    // The adapter's params start at their defaults.
    for (int i = 0; i < s.inputs.GetCount(); ++i)
        s.inputs.GetVector()[i].SetValue(s.inputs.GetAt(i).GetInfo().GetDefault());
    s.Connect();
    s.pInternals->Initialize(HostSetup(kBlock), kRate);
    CAudioPluginInternalsBase& internals = *s.pInternals;

    TestSupport::CTestBlock block(2, kBlock);
    long long position = 0;
    for (int b = 0; b < static_cast<int>(2 * kRate) / kBlock; ++b)
    {
        block.FillSine(0, kFrequency, kRate, 1.0, position);
        block.FillSine(1, kFrequency, kRate, 1.0, position);
        position += kBlock;
        RunBlock(internals, kBlock, &block.Get());
        // The analyser's worker, run by hand.
        pAnalyser->GetCore().RunIfPending();
    }
    RunBlock(internals, kBlock, &block.Get());
    EXPECT_FALSE(internals.IsHandOverPending());

    auto& curves = internals.GetOutputCurves();
    int index = -1;
    for (int i = 0; i < curves.GetCount(); ++i)
        if (std::strcmp(curves.GetAt(i).GetInfo().GetName(), "Average Spectrum(1)") == 0)
            index = i;
    ASSERT_GE(index, 0);
    constexpr double kBinWidth = kRate / 2048.0;
    double peak = 0.0;
    double best = -1e300;
    {
        Vantry::Core::CAutoLock lock(internals.GetHandOverLock());
        const Vantry::Math::IFunction& curve = *curves.GetFactory(index).GetValueStore().GetHeld();
        for (double x = kBinWidth; x < 20000.0; x += kBinWidth / 4)
        {
            const double level = curve.GetValue(x);
            if (level > best)
            {
                best = level;
                peak = x;
            }
        }
    }
    EXPECT_NEAR(kFrequency, peak, kBinWidth);
    EXPECT_GT(best, -10.0);
}

} // namespace
