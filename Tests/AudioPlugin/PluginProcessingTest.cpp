/*
 * Checks how input changes reach the DSP block by block. A block runs from BeginBlock through
 * CollectBlockChanges to ReleaseBlock; collecting returns the changes, or null if there are none
 * to apply, and ApplyChanges makes the pending values current. RunBlock does a whole block at once
 * where the steps between do not matter. Host values, parameter objects and curves meet in that
 * collection, and the parameter lock guards it without making the block wait.
 */
#include "PluginInternalsTestSupport.h"
#include "Support/CommandTestSupport.h"
#include "Support/LockHolder.h"
#include "Support/ModelMetadataTestSupport.h"

#include "Vantry/Math/CConstantFunction.h"

#include <gtest/gtest.h>

#include <cmath>
#include <limits>
#include <thread>

using namespace PluginInternalsTest;
using TestSupport::CFunctionCommand;
using TestSupport::CLockHolder;
using TestSupport::STestFilterShape;
namespace DSP = Vantry::Audio::DSP;

namespace {

STestFilterShape Params(int count)
{
    STestFilterShape shape;
    shape.params = count;
    return shape;
}

// A connected, initialised instance.
struct SReady : SInstance
{
    explicit SReady(const STestFilterShape& shape, double sampleRate = 48000.0, int maxBlockSize = 512)
        : SInstance(shape)
    {
        // Connects first, so that Initialize finds the inputs and passes their values to the DSP.
        Connect();
        pInternals->Initialize(HostSetup(maxBlockSize), sampleRate);
    }
    // The DSP's parameters start at input 1, so index 0 here sets input 1.
    void SetParam(int dspIndex, double value) { inputs.GetVector()[dspIndex + 1].SetValue(value); }
    const DSP::IConstFilterProperties& Current() { return pInternals->GetVariations().GetCurrent(); }
};

TEST(PluginProcessing, InitialiseHandsEveryInputToTheDSPAndPublishesTheCounts)
{
    SInstance s(Params(2));
    s.Connect();
    s.inputs.GetVector()[1].SetValue(42.0);
    // A negative block size, which is published as 0 further down.
    CProcessingSetup setup = HostSetup(-5);
    s.pInternals->Initialize(setup, 44100.0);

    CAudioPluginInternalsBase& internals = *s.pInternals;
    EXPECT_EQ(1, s.log.prepares.load());
    // One notification covers both parameters.
    EXPECT_EQ(1, s.log.paramsChanged.load());
    EXPECT_EQ(44100.0, internals.GetConnections().pSampleRate->GetValue());
    EXPECT_EQ(0.0, internals.GetConnections().pMaxBlockSize->GetValue());
    // Half a second of samples: 44100 / 2 = 22050.
    EXPECT_EQ(22050, internals.GetMIDIControl().GetCountdownReload());
    // Three inputs are connected, but the count leaves out input 0 and gives the DSP's two.
    EXPECT_EQ(2, internals.GetConnections().pConnectedInputsCount->GetValue());
    EXPECT_EQ(1, internals.GetConnections().pInputBussesCount->GetValue());
    EXPECT_EQ(42.0, internals.GetVariations().GetCurrent().GetParams().GetAt(0));
    EXPECT_FALSE(DSP::HasPropertyChanges(internals.GetVariations().GetCurrent()));
    EXPECT_TRUE(internals.IsInitialised());
    EXPECT_TRUE(internals.IsAudioRunning());
    EXPECT_EQ(882, dynamic_cast<DSP::COutputDataSync&>(internals.GetOutputClock()).GetInterval());
}

TEST(PluginProcessing, TheFirstBlockAppliesAtOnceAndLaterChangesRamp)
{
    SReady s(Params(2));
    CAudioPluginInternalsBase& internals = *s.pInternals;
    s.SetParam(0, 150.0);
    internals.BeginBlock();
    DSP::CFilterPropertiesVariations* pFirst = internals.CollectBlockChanges(480, nullptr);
    ASSERT_NE(nullptr, pFirst);
    EXPECT_EQ(150.0, pFirst->GetCurrent().GetParams().GetAt(0));
    // The first block after initialisation takes 150 as the current value at once, with no ramp
    // from the earlier value.
    EXPECT_EQ(0, pFirst->GetVariations(DSP::kFilterParams).GetCount());
    pFirst->ApplyChanges(true);
    internals.ReleaseBlock();

    s.SetParam(0, 102.0);
    internals.BeginBlock();
    DSP::CFilterPropertiesVariations* pSecond = internals.CollectBlockChanges(480, nullptr);
    ASSERT_NE(nullptr, pSecond);
    // Until ApplyChanges runs, the current value is the start of the ramp and the pending one its
    // end.
    EXPECT_EQ(150.0, pSecond->GetCurrent().GetParams().GetAt(0));
    EXPECT_EQ(102.0, pSecond->GetPending().GetParams().GetAt(0));
    ASSERT_EQ(1, pSecond->GetVariations(DSP::kFilterParams).GetCount());
    // The slope per sample is (102 - 150) / 480 = -0.1. The unchanged parameter gets a slope of 0
    // in the same list.
    EXPECT_DOUBLE_EQ(-0.1, pSecond->GetVariations(DSP::kFilterParams).GetAt(0).GetAt(0));
    EXPECT_EQ(0.0, pSecond->GetVariations(DSP::kFilterParams).GetAt(0).GetAt(1));
    pSecond->ApplyChanges(true);
    internals.ReleaseBlock();
    EXPECT_EQ(102.0, s.Current().GetParams().GetAt(0));

    // Nothing changed: nothing to apply.
    internals.BeginBlock();
    EXPECT_EQ(nullptr, internals.CollectBlockChanges(480, nullptr));
    internals.ReleaseBlock();
}

TEST(PluginProcessing, AMaximumSlopeLimitsTheRampAndPullsThePendingValueBack)
{
    SInstance s(Params(1));
    VantryTest::CTestModelMetadata metadata;
    // Allows a change of 10 a second, which at 48000 samples a second is 10 / 48000 a sample.
    metadata.AddParam("max_slope", 10.0);
    s.Filter().GetOwnInputParams().GetVector()[0].SetMetadata(&metadata);
    s.Connect();
    s.inputs.GetVector()[1].SetValue(100.0);
    s.pInternals->Initialize(HostSetup(), 48000.0);
    CAudioPluginInternalsBase& internals = *s.pInternals;
    EXPECT_DOUBLE_EQ(10.0 / 48000.0, internals.GetMaxSlopes().GetAt(0));
    // Uses up the first block, which would take a new value at once instead of ramping to it.
    RunBlock(internals, 480);

    s.inputs.GetVector()[1].SetValue(101.0);
    // A block of 480 samples may move the value by 480 * 10 / 48000 = 0.1, so the step from 100 to
    // 101 takes several blocks. The second block reports a change although the input was not
    // touched again, because the pending value is still short of the target.
    for (double expected : {100.1, 100.2})
    {
        internals.BeginBlock();
        DSP::CFilterPropertiesVariations* pChanges = internals.CollectBlockChanges(480, nullptr);
        ASSERT_NE(nullptr, pChanges);
        EXPECT_NEAR(expected, pChanges->GetPending().GetParams().GetAt(0), 1e-9);
        EXPECT_DOUBLE_EQ(10.0 / 48000.0, pChanges->GetVariations(DSP::kFilterParams).GetAt(0).GetAt(0));
        pChanges->ApplyChanges(true);
        internals.ReleaseBlock();
    }
}

TEST(PluginProcessing, HostValuesOverrideTheParamObjectsAndNaNIsNoChange)
{
    SReady s(Params(2));
    CAudioPluginInternalsBase& internals = *s.pInternals;
    RunBlock(internals, 64);
    const double nan = std::numeric_limits<double>::quiet_NaN();
    const double host = 77.0;
    const double bypass = 1.0;
    // Indexed like the inputs: the bypass value first, then the DSP's parameters 0 and 1.
    const double* values[] = {&bypass, &nan, &host};
    internals.BeginBlock();
    DSP::CFilterPropertiesVariations* pChanges = internals.CollectBlockChanges(64, values);
    ASSERT_NE(nullptr, pChanges);
    EXPECT_FALSE(pChanges->GetPending().GetChangeFlags(DSP::kFilterParams).GetAt(0).IsDirty());
    EXPECT_TRUE(pChanges->GetPending().GetChangeFlags(DSP::kFilterParams).GetAt(1).IsDirty());
    EXPECT_EQ(77.0, pChanges->GetPending().GetParams().GetAt(1));
    pChanges->ApplyChanges(true);
    // The null and NaN entries bring no change, and 77 equals the value just applied, so nothing
    // is left to collect.
    const double* onlyNaN[] = {nullptr, &nan, &host};
    EXPECT_EQ(nullptr, internals.CollectBlockChanges(64, onlyNaN));
    internals.ReleaseBlock();
}

TEST(PluginProcessing, ABusyParameterLockDefersTheChangesToTheNextBlock)
{
    STestFilterShape shape = Params(1);
    shape.curves = 1;
    SReady s(shape);
    CAudioPluginInternalsBase& internals = *s.pInternals;
    RunBlock(internals, 64);
    {
        CLockHolder holder(internals.GetParameterLock());
        s.SetParam(0, 5.0);
        internals.BeginBlock();
        // Returns null instead of waiting for the lock. The new value is not lost: the next
        // collection delivers it together with the curve set in between.
        EXPECT_EQ(nullptr, internals.CollectBlockChanges(64, nullptr));
        // BeginBlock is paired with ReleaseBlock even when there was nothing to apply.
        internals.ReleaseBlock();
    }
    internals.GetInputCurves().GetFactory(0).SetValue(Vantry::Math::CConstantFunction(9.0));
    internals.BeginBlock();
    DSP::CFilterPropertiesVariations* pChanges = internals.CollectBlockChanges(64, nullptr);
    ASSERT_NE(nullptr, pChanges);
    EXPECT_EQ(5.0, pChanges->GetPending().GetParams().GetAt(0));
    EXPECT_TRUE(pChanges->GetPending().GetChangeFlags(DSP::kFilterCurves).GetAt(0).IsDirty());
    pChanges->ApplyChanges(true);
    internals.ReleaseBlock();
    EXPECT_EQ(9.0, s.Current().GetCurves().GetAt(0)->GetValue().GetValue(0.0));
}

TEST(PluginProcessing, ACurveReachesTheDSPAsTheSameHolder)
{
    STestFilterShape shape;
    shape.curves = 1;
    SReady s(shape);
    CAudioPluginInternalsBase& internals = *s.pInternals;
    RunBlock(internals, 64);
    auto& factory = internals.GetInputCurves().GetFactory(0);
    std::thread writer([&] { factory.SetValue(Vantry::Math::CConstantFunction(4.0)); });
    // Joined before the block runs, so the new curve is certain to be there for collection.
    writer.join();
    RunBlock(internals, 64);
    DSP::ICurveItem* pHolder = nullptr;
    {
        Vantry::Core::CAutoLock lock(internals.GetParameterLock());
        // Read under the parameter lock. The pointer is then compared with the DSP's, which shows
        // that the curve was passed on by reference and not copied.
        pHolder = factory.GetCurrentItem();
    }
    EXPECT_EQ(pHolder, s.Current().GetCurves().GetAt(0));
    // A new value retires the holder; the audio thread's block only drops its reference,
    // the garbage sweep frees it.
    factory.SetValue(Vantry::Math::CConstantFunction(5.0));
    RunBlock(internals, 64);
    // The block has moved on to the new curve, but the old holder is still listed until
    // ReleaseUnusedValues runs, so nothing is freed in the audio block.
    EXPECT_EQ(1, factory.GetReleaseListCount());
    factory.ReleaseUnusedValues();
    EXPECT_EQ(0, factory.GetReleaseListCount());
}

TEST(PluginProcessing, AMIDIGestureEndsInTheSecondBlockWithOneEndCapture)
{
    SReady s(Params(2));
    CAudioPluginInternalsBase& internals = *s.pInternals;
    int ends = 0;
    CFunctionCommand onEnd([&] { ++ends; });
    auto& param = s.inputs.GetVector()[2];
    param.GetEndCaptureEvent().AddListener(&onEnd);
    // Opens the gesture, so that there is a capture to end when the countdown runs out.
    param.BeginCapture();
    internals.GetMIDIControl().GetGestureCountdowns()[2] = 1000;
    RunBlock(internals, 256);
    EXPECT_EQ(0, ends);
    // The countdown falls by 512, from 1000 to 488, though the block has 256 samples; 512 is also
    // the maximum block size given at initialisation. Another such step goes below zero, which
    // ends the gesture in the second block.
    EXPECT_EQ(488, internals.GetMIDIControl().GetGestureCountdowns()[2]);
    RunBlock(internals, 256);
    EXPECT_EQ(1, ends);
    RunBlock(internals, 256);
    // A third block must not end the same gesture again.
    EXPECT_EQ(1, ends);
    // The listener refers to the local counter, so it is removed before both go out of scope.
    param.GetEndCaptureEvent().RemoveAllListeners(&onEnd);
}

} // namespace
