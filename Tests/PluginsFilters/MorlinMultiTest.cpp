/*
 * Checks CMorlinMulti stage by stage: its descriptions, the levels it reads for known sines, and
 * how its state, locks and queue behave. Live audio enters through Process, is analysed when the
 * fixture's Step runs the worker's part, and shows in the curves only after UpdateOutputs.
 * FeedSine, Collect and Read wrap these stages, and a test that must hold one back calls Process
 * itself. Curves 0 to 2 belong to analyser 1 and 3 to 5 to analyser 2; 6 to 8 are their means and
 * 9 to 11 their maxima. At the default precision of 7 a frame is 2048 samples, four blocks of 512.
 */
#include "PluginsFilters/MorlinMultiTestSupport.h"
#include "Support/LockHolder.h"

#include "Vantry/Audio/DSP/CIOConfiguration.h"
#include "Vantry/Audio/DSP/ProductInfo.h"
#include "Vantry/DataModel/Objects/CEnumToText.h"
#include "Vantry/DataModel/Objects/CParamValueToText.h"

#include <gtest/gtest.h>

#include <cmath>
#include <cstdlib>
#include <cstring>
#include <limits>
#include <memory>

namespace {

using namespace MorlinMultiTestSupport;

// In dB, for levels compared with kFullScaleLevel, which is what a sine of amplitude 1 at a bin
// centre reads.
constexpr double kTolerance = 0.05;

// The counts are checked in full but the rows only by sample, so a parameter that is not in the
// table can change without this test noticing. Order matters: the parameters and curves are
// addressed by index everywhere else.
TEST(MorlinMulti, DescribesThirteenParamsAndTwelveCurves)
{
    CMorlinMulti filter;
    const auto& params = filter.GetInputParamInfos();
    ASSERT_EQ(params.GetCount(), 13);
    struct SRow
    {
        int index;
        const char* name;
        unsigned int type;
        const char* unit;
        double min, max, defaultValue;
    };
    for (const SRow& row : {SRow {0, "Precision", 1, "", 1, 11, 7}, SRow {1, "Speed", 2, "%", 0, 200, 100},
             SRow {5, "Abs Threshold", 2, "dB", -120, 0, -120}, SRow {7, "Slope", 2, "dB/oct", -10, 10, 0},
             SRow {9, "Reset Peak", 3, "", 0, 1, 0}, SRow {11, "Stereo Mode", 1, "", 0, 2, 0},
             SRow {12, "Sync", 3, "", 0, 1, 0}}) {
        const auto& info = params.GetAt(row.index);
        EXPECT_STREQ(info.GetName(), row.name);
        EXPECT_EQ(info.GetType(), row.type);
        EXPECT_STREQ(info.GetUnit(), row.unit);
        EXPECT_EQ(info.GetMin(), row.min);
        EXPECT_EQ(info.GetMax(), row.max);
        EXPECT_EQ(info.GetDefault(), row.defaultValue);
    }
    EXPECT_STREQ(params.GetAt(0).GetComment(), "Precision of the audio to frequencies transform.");
    EXPECT_STREQ(params.GetAt(1).GetComment(), "");
    // GetValueToText hands out a base type, so the cast also checks which kind of converter the
    // parameter has. Text 2 must agree with stereo mode 2, which the filter treats as mid-side.
    const auto* pEnum =
        dynamic_cast<const Vantry::DataModel::Objects::CEnumToText*>(params.GetAt(11).GetValueToText());
    ASSERT_NE(pEnum, nullptr);
    EXPECT_STREQ(pEnum->GetText(2), "Mid-Side");
    const auto* pFormat =
        dynamic_cast<const Vantry::DataModel::Objects::CParamValueToText*>(params.GetAt(8).GetValueToText());
    ASSERT_NE(pFormat, nullptr);
    EXPECT_STREQ(pFormat->GetFormat(), "%.1f");

    const auto& curves = filter.GetOutputCurveInfos();
    ASSERT_EQ(curves.GetCount(), 12);
    EXPECT_STREQ(curves.GetAt(0).GetName(), "Instant Spectrum(1)");
    EXPECT_STREQ(curves.GetAt(11).GetName(), "Average Spectrum(Max)");
    EXPECT_STREQ(curves.GetAt(4).GetXInfo().GetName(), "Frequency");
    // The same 22000 Hz limits the length of the published spectra, as the clamping test below
    // computes.
    EXPECT_EQ(curves.GetAt(4).GetXInfo().GetMax(), 22000.0);
    EXPECT_STREQ(curves.GetAt(4).GetYInfo().GetUnit(), "dB");
    EXPECT_EQ(curves.GetAt(4).GetYInfo().GetMin(), -120.0);

    EXPECT_EQ(filter.GetProductInfo().GetCategory(), 13);
    EXPECT_STREQ(filter.GetProductInfo().GetVersion(), "2.3");
    EXPECT_STREQ(filter.GetProductInfo().GetName(), "Morlin Multi");
    const IProcessInfo& process = filter.GetProcessInfo();
    ASSERT_EQ(process.GetInputInfos().GetCount(), 2);
    EXPECT_STREQ(process.GetInputInfos().GetAt(1).GetName(), "Right");
    EXPECT_EQ(process.GetOutputInfos().GetCount(), 0);
    // Shared by every instance.
    CMorlinMulti other;
    // Addresses are compared, not contents: equal copies made for each instance would fail here.
    EXPECT_EQ(&other.GetProductInfo(), &filter.GetProductInfo());
    EXPECT_EQ(&other.GetProcessInfo(), &filter.GetProcessInfo());
}

// A host's render thread may ask for the process information while exit() destroys the static
// objects: a handler that runs after every static object made since is destroyed still reads it.
TEST(MorlinMulti, TheProcessInformationOutlivesTheStaticObjectsAtExit)
{
    // In this style the child process runs the test binary afresh up to the statement instead of
    // carrying on from a bare fork, which is unreliable once a process has several threads.
    GTEST_FLAG_SET(death_test_style, "threadsafe");
    EXPECT_EXIT(
        {
            static CMorlinMulti* s_pFilter = new CMorlinMulti();
            std::atexit(
                []
                {
                    // exit() works backwards through handlers and static destructors, so a static
                    // first built by the GetProcessInfo call after the registration would already
                    // be destroyed when this runs. The filter itself is only pointed to by a
                    // static and is never deleted.
                    const IProcessInfo& process = s_pFilter->GetProcessInfo();
                    const bool whole = process.GetInputInfos().GetCount() == 2 &&
                                       std::strcmp(process.GetInputInfos().GetAt(1).GetName(), "Right") == 0;
                    // _Exit ends the process at once with this code, so 42 can only mean that the
                    // information was read whole; a crash or a wrong name gives another result.
                    std::_Exit(whole ? 42 : 1);
                });
            (void)s_pFilter->GetProcessInfo();
            std::exit(0);
        },
        testing::ExitedWithCode(42), "");
}

// The blocks fed here are analysed, but without UpdateOutputs nothing reaches the curves, which
// keep their initial -200 at frequencies inside and outside the tone.
TEST(MorlinMulti, EveryCurveReadsMinus200UntilTheFirstCollection)
{
    SFixture f;
    f.FeedSine(4, 1.0, 1.0);
    for (int curve = 0; curve < CMorlinMulti::kCurvesCount; ++curve)
        for (double x : {10.0, kBinCentre, 20000.0})
            EXPECT_EQ(f.Read(curve, x), -200.0) << curve;
}

// A quarter of the amplitude is 20 * log10(0.25) = -12.0412 dB, the expected distance between the
// two channels. The combined curves work on dB values, not on power: at the tone the mean curve
// therefore lies 6.02 dB below the louder channel.
TEST(MorlinMulti, FullScaleSineAtABinCentreAndTheCombinedCurves)
{
    SFixture f;
    f.FeedSine(20, 1.0, 0.25);
    f.filter.UpdateOutputs();
    EXPECT_NEAR(f.Read(0), kFullScaleLevel, kTolerance);
    EXPECT_NEAR(f.Read(3), kFullScaleLevel - 12.0412, kTolerance);
    // Points off the bin centre are included, so the combination must also hold where the curves
    // are interpolated or far from the tone.
    for (double x : {100.0, 900.0, kBinCentre, 1100.0, 5000.0}) {
        for (int k = 0; k < 3; ++k) {
            EXPECT_DOUBLE_EQ(f.Read(6 + k, x), (f.Read(k, x) + f.Read(k + 3, x)) / 2.0);
            EXPECT_DOUBLE_EQ(f.Read(9 + k, x), std::max(f.Read(k, x), f.Read(k + 3, x)));
        }
    }
    for (int i = 0; i < CMorlinMulti::kCurvesCount; ++i)
        EXPECT_TRUE(f.filter.GetOutputCurveDirtyFlags().GetAt(i).IsDirty());
}

// The lowest threshold is a special case that cuts nothing: a level of -122 dB passes at -120,
// although it lies below it, and goes to the floor at -119.
TEST(MorlinMulti, AbsoluteThresholdAtItsMinimumIsTheFloor)
{
    // A sine that reads about -122 dB.
    const double amplitude = std::pow(10.0, (-122.0 - kFullScaleLevel) / 20.0);
    // A fresh fixture for each threshold keeps the levels of the first run out of the second.
    for (const auto& [threshold, expectsFloor] : {std::pair {-120.0, false}, std::pair {-119.0, true}}) {
        SFixture f;
        f.SetParams({{CMorlinMulti::kAbsThreshold, threshold}});
        f.FeedSine(20, amplitude, amplitude);
        const double level = f.Collect(0);
        if (expectsFloor)
            EXPECT_EQ(level, CMorlinMulti::kFloor);
        else
            EXPECT_NEAR(level, -122.0, 0.1);
    }
}

// Reset Peak acts on an edge in either direction, not on its value: 0 to 1 and 1 to 0 both clear
// the held maximum, while 1 sent again leaves it.
TEST(MorlinMulti, ResetPeakTriggersOnEveryChangeOfState)
{
    SFixture f;
    // With no release the instant curve drops to the floor as soon as a silent frame is complete,
    // so that only the maximum can still show the loud level.
    f.SetParams({{CMorlinMulti::kRelease, 0.0}});
    // Loud, then silent: the max holds the loud level while the instant reads the floor.
    auto loudThenSilent = [&f] {
        // Eight blocks are 4096 samples, two whole frames of sound and then two of silence.
        f.FeedSine(8, 1.0, 1.0);
        f.FeedSine(8, 0.0, 0.0);
        EXPECT_EQ(f.Collect(0), CMorlinMulti::kFloor);
    };
    auto maxAfter = [&f](double resetPeak) {
        f.SetParams({{CMorlinMulti::kResetPeak, resetPeak}});
        // The silent block carries the change through to the analysers without adding a level that
        // could hide the reset.
        f.FeedSine(1, 0.0, 0.0);
        return f.Collect(1);
    };
    loudThenSilent();
    // Curve 1 can be read without another collection, since the Collect inside the lambda has
    // updated all the curves.
    EXPECT_NEAR(f.Read(1), kFullScaleLevel, kTolerance);
    EXPECT_EQ(maxAfter(1.0), CMorlinMulti::kFloor);
    loudThenSilent();
    EXPECT_NEAR(maxAfter(1.0), kFullScaleLevel, kTolerance); // unchanged state: no reset
    EXPECT_EQ(maxAfter(0.0), CMorlinMulti::kFloor);
}

// Two stages are told apart: the output clock goes back to 0 inside Process, the analysers only
// when the worker's step takes the change up. FeedSine would blur this, so the variations are
// attached to the block by hand.
TEST(MorlinMulti, SyncResetsTheClockAtOnceAndTheAnalysersAtTheNextStep)
{
    SFixture f;
    f.FeedSine(8, 1.0, 1.0);
    EXPECT_NEAR(f.Collect(0), kFullScaleLevel, kTolerance);
    EXPECT_GT(f.filter.GetOutputClock().GetRunningTotal(), 0);

    CFilterPropertiesVariations variations;
    variations.SetupFromFilter(f.filter, 1);
    // Both sets get the value and its dirty flag, so the change is there whichever of the two the
    // filter reads.
    for (CFilterProperties* pSet : {&variations.GetCurrentSet(), &variations.GetPendingSet()}) {
        pSet->GetParams().SetAt(CMorlinMulti::kSync, 1.0);
        pSet->GetChangeFlags(kFilterParams).GetAt(CMorlinMulti::kSync).SetDirty();
    }
    f.block.SetVariations(&variations);
    f.block.FillSine(0, kBinCentre, f.fs, 1.0, f.position);
    f.filter.Process(f.block.Get());
    f.block.SetVariations(nullptr);
    // Still 0 although the block brought 512 samples: the block that carries the change is not
    // counted into the new total.
    EXPECT_EQ(f.filter.GetOutputClock().GetRunningTotal(), 0);
    // The reset restarts the frames: the 512 samples after it complete none.
    EXPECT_EQ(f.Collect(0), CMorlinMulti::kFloor);

    // Sync read again with the same state changes nothing.
    f.FeedSine(1, 1.0, 1.0);
    f.SetParams({{CMorlinMulti::kSync, 1.0}});
    EXPECT_GT(f.filter.GetOutputClock().GetRunningTotal(), 0);
    // The way back from 1 to 0 is a change of state as well and resets the clock again.
    f.SetParams({{CMorlinMulti::kSync, 0.0}});
    EXPECT_EQ(f.filter.GetOutputClock().GetRunningTotal(), 0);
}

// loud1 and loud2 say which analyser must read the tone at full scale. Mid and side are half the
// sum and half the difference: L = R = 1 gives a mid of 1, where a plain sum would read 6.02 dB
// too high. A single channel feeds both analysers in stereo, but in mid-side it counts as mid with
// an empty side.
TEST(MorlinMulti, StereoModes)
{
    struct SRow
    {
        const char* name;
        int mode;
        int channels;
        double left;
        double right;
        bool loud1;
        bool loud2;
    };
    for (const SRow& row : {SRow {"stereo, left only", 0, 2, 1.0, 0.0, true, false},
             SRow {"stereo, right only", 0, 2, 0.0, 1.0, false, true},
             SRow {"mid-side, L = R", 2, 2, 1.0, 1.0, true, false},
             SRow {"mid-side, L = -R", 2, 2, 1.0, -1.0, false, true},
             SRow {"mono", 1, 2, 1.0, 1.0, true, false}, SRow {"one channel, stereo", 0, 1, 1.0, 0.0, true, true},
             SRow {"one channel, mid-side", 2, 1, 1.0, 0.0, true, false}}) {
        SCOPED_TRACE(row.name);
        SFixture f;
        // The very first working set already carries the mode.
        f.SetParams({{CMorlinMulti::kStereoMode, row.mode}});
        // The table varies the channel count, so each row needs a block of its own in place of the
        // fixture's.
        TestSupport::CTestBlock block(row.channels, 512);
        for (int b = 0; b < 20; ++b) {
            block.FillSine(0, kBinCentre, f.fs, row.left, f.position);
            if (row.channels > 1)
                block.FillSine(1, kBinCentre, f.fs, row.right, f.position);
            f.position += 512;
            // A step after each block keeps the queue short; twenty blocks without one would
            // overflow it.
            f.filter.Process(block.Get());
            f.Step();
        }
        f.filter.UpdateOutputs();
        EXPECT_EQ(f.filter.GetStereoMode(), row.mode);
        auto check = [&f](int curve, bool loud) {
            if (loud)
                EXPECT_NEAR(f.Read(curve), kFullScaleLevel, kTolerance) << curve;
            else
                EXPECT_EQ(f.Read(curve), CMorlinMulti::kFloor) << curve;
        };
        check(0, row.loud1);
        check(3, row.loud2);
        if (row.mode == CMorlinMulti::kMono) {
            // Never 0 dB: analyser 2 is configured and reads the floor everywhere.
            for (int curve : {3, 4, 5})
                for (double x : {10.0, kBinCentre, 15000.0})
                    EXPECT_EQ(f.Read(curve, x), CMorlinMulti::kFloor) << curve;
            // Curve 10 is the larger of curves 1 and 4, so the floor of the unused analyser does
            // not pull it down as it would the mean.
            EXPECT_NEAR(f.Read(10), kFullScaleLevel, kTolerance);
        }
    }
}

// The tail is a decay time in samples, cut to an integer, plus two frames (4096 at precision 7).
TEST(MorlinMulti, TailFollowsReleaseAndPeakDecay)
{
    {
        SFixture f(44100.0);
        f.SetParams({{CMorlinMulti::kPrecision, 7}, {CMorlinMulti::kRelease, 300}, {CMorlinMulti::kPeakReset, 0}});
        f.FeedSine(1, 0.0, 0.0);
        // The factor is the float 0.001 widened to double, slightly more than 0.001: 15 * 44100 *
        // 0.001 * 300 comes to about 198450.009, which is cut to 198450 and gives a tail of
        // 202546.
        const double release = 44100.0 * static_cast<double>(0.001f) * 300.0;
        EXPECT_EQ(f.filter.GetTailSamples(), static_cast<int>(0.05 * 300.0 * release) + 4096);
        EXPECT_EQ(f.filter.GetTailSamples(), static_cast<int>(15.0 * 44100 * 0.0010000000474974513 * 300) + 4096);
    }
    {
        SFixture f(48000.0);
        f.SetParams({{CMorlinMulti::kPeakReset, 60}});
        f.FeedSine(1, 0.0, 0.0);
        // Here the peak decay decides: 240000 samples are five seconds at 48 kHz, more than the
        // 216000 that the default release of 300 gives by itself.
        EXPECT_EQ(f.filter.GetTailSamples(), 240000 + 2 * 2048);
    }
}

// Out-of-range values go to the nearest bound and a NaN precision to the default. The frame size
// is 16 shifted left by the precision, so 44 is taken as 11 and gives 32768, -3 as 1 and gives 32,
// and NaN as 7 and gives 2048.
TEST(MorlinMulti, ParamValuesAreClampedBeforeUse)
{
    const double nan = std::numeric_limits<double>::quiet_NaN();
    struct SRow
    {
        int param;
        double value;
        int size;
        int stereoMode;
    };
    for (const SRow& row : {SRow {CMorlinMulti::kPrecision, 44, 32768, 0}, SRow {CMorlinMulti::kPrecision, -3, 32, 0},
             SRow {CMorlinMulti::kPrecision, nan, 2048, 0}, SRow {CMorlinMulti::kPrecision, 20, 32768, 0},
             SRow {CMorlinMulti::kAttack, -5, 2048, 0}, SRow {CMorlinMulti::kStereoMode, 7, 2048, 2},
             SRow {CMorlinMulti::kStereoMode, -7, 2048, 0}, SRow {CMorlinMulti::kSpeed, 1e9, 2048, 0},
             SRow {CMorlinMulti::kRelease, -1e9, 2048, 0}}) {
        SCOPED_TRACE(testing::Message() << row.param << " = " << row.value);
        SFixture f;
        f.SetParams({{row.param, row.value}});
        f.FeedSine(2, 1.0, 1.0);
        EXPECT_EQ(f.filter.GetAnalyzer(0).GetSize(), row.size);
        EXPECT_EQ(f.filter.GetAnalyzer(1).GetSize(), row.size);
        EXPECT_EQ(f.filter.GetStereoMode(), row.stereoMode);
        // A release clamped to 0 leaves only the two frames in the tail; the other rows keep the
        // default of 300.
        const double release = row.param == CMorlinMulti::kRelease ? 0.0 : 48000.0 * static_cast<double>(0.001f) * 300.0;
        EXPECT_EQ(f.filter.GetTailSamples(), static_cast<int>(0.05 * 300.0 * release) + 2 * row.size);
        // Published spectra have the configured number of points.
        const auto* pPending = f.filter.GetPendingSpectrum(0);
        ASSERT_NE(pPending, nullptr);
        const auto* pSpectrum = dynamic_cast<const CMorlinMulti::Analyzer::Spectrum*>(pPending->GetFunction());
        ASSERT_NE(pSpectrum, nullptr);
        // One point per bin up to 22000 Hz, rounded, plus one: for 2048 that is 938.67, rounded to
        // 939, so 940 points.
        EXPECT_EQ(pSpectrum->GetTable().GetCount(), static_cast<int>(row.size * 22000.0 / 48000.0 + 0.5) + 1);
    }
}

// An infinite, negative or NaN rate leaves the analysers at size 0 and the tail at 0, even with
// parameters set and blocks fed.
TEST(MorlinMulti, SampleRatesThatAreNotUsableConfigureNothing)
{
    for (double fs : {std::numeric_limits<double>::infinity(), -48000.0, std::numeric_limits<double>::quiet_NaN()}) {
        SFixture f(fs);
        f.SetParams({{CMorlinMulti::kPrecision, 9}});
        f.FeedSine(2, 1.0, 1.0);
        EXPECT_EQ(f.filter.GetAnalyzer(0).GetSize(), 0);
        EXPECT_EQ(f.filter.GetTailSamples(), 0);
    }
}

// Follows the published items by their reference counts, so that a spectrum replaced before its
// collection is neither leaked nor released twice.
TEST(MorlinMulti, OnlyTheNewestPublicationIsCollectedAndTheOlderIsReleasedOnce)
{
    SFixture f;
    // A single block completes no frame of 2048 samples, yet the step already leaves a spectrum
    // pending for each output.
    f.FeedSine(1, 1.0, 1.0);
    ASSERT_TRUE(f.filter.HasPendingSpectra());
    std::unique_ptr<Vantry::Math::IFunction> older[CMorlinMulti::kSpectraCount];
    const Vantry::Math::CFunctionMTRefCountProxy::Item* items[CMorlinMulti::kSpectraCount];
    for (int i = 0; i < CMorlinMulti::kSpectraCount; ++i) {
        // The clone shares the item, which makes two references, the pending one and this one. It
        // also keeps the raw pointer in items valid after the filter has let go.
        older[i].reset(f.filter.GetPendingSpectrum(i)->Clone());
        items[i] = f.filter.GetPendingSpectrum(i)->GetItem();
        EXPECT_EQ(items[i]->GetRefCount(), 2);
    }
    // A reset publishes again without a collection in between.
    f.filter.ResetState();
    f.FeedSine(1, 1.0, 1.0);
    for (int i = 0; i < CMorlinMulti::kSpectraCount; ++i) {
        EXPECT_NE(f.filter.GetPendingSpectrum(i)->GetItem(), items[i]);
        // Only the test's clone is left: 2 would mean that the filter still holds the old item,
        // and 0 could not occur while the clone lives.
        EXPECT_EQ(items[i]->GetRefCount(), 1) << i;
    }
    const auto* pNewest = f.filter.GetPendingSpectrum(0)->GetItem();
    f.filter.UpdateOutputs();
    const auto& curve = dynamic_cast<const Vantry::Math::CFunctionMTRefCountProxy&>(
        f.filter.GetOutputCurveValues().GetAt(0));
    // The collection moves the very item into the curve instead of copying its table.
    EXPECT_EQ(curve.GetItem(), pNewest);
    EXPECT_FALSE(f.filter.HasPendingSpectra());
}

// A clone starts with the settings, clock, tail and dirty flags of its source but with empty
// curves, as its own analysers have produced nothing yet.
TEST(MorlinMulti, CloneCopiesTheRememberedStateButNoSpectra)
{
    SFixture f;
    f.SetParams({{CMorlinMulti::kStereoMode, 2}, {CMorlinMulti::kResetPeak, 1}});
    f.FeedSine(4, 1.0, 1.0);
    f.filter.UpdateOutputs();
    f.FeedSine(4, 1.0, 1.0);
    // Without something pending in the source, the check that the clone has nothing pending would
    // prove little.
    ASSERT_TRUE(f.filter.HasPendingSpectra());
    // One cleared flag among set ones shows that the flags are copied one by one, not all set or
    // all cleared.
    f.filter.GetOutputCurveDirtyFlags().GetAt(3).ClearDirty();

    std::unique_ptr<CMorlinMulti> pClone(dynamic_cast<CMorlinMulti*>(f.filter.Clone()));
    ASSERT_NE(pClone, nullptr);
    EXPECT_EQ(pClone->GetTailSamples(), f.filter.GetTailSamples());
    EXPECT_EQ(pClone->GetOutputClock().GetRunningTotal(), f.filter.GetOutputClock().GetRunningTotal());
    EXPECT_EQ(pClone->GetOutputClock().GetInterval(), f.filter.GetOutputClock().GetInterval());
    EXPECT_EQ(pClone->GetOutputClock().GetSampleRate(), 48000.0);
    EXPECT_EQ(pClone->GetStereoMode(), 2);
    EXPECT_EQ(pClone->GetSampleRate(), 48000.0);
    EXPECT_EQ(pClone->GetInputParamInfos().GetCount(), 13);
    for (int i = 0; i < CMorlinMulti::kCurvesCount; ++i) {
        EXPECT_EQ(pClone->GetOutputCurveDirtyFlags().GetAt(i).IsDirty(), i != 3);
        EXPECT_EQ(pClone->GetOutputCurveValues().GetAt(i).GetValue(kBinCentre), -200.0);
    }
    EXPECT_FALSE(pClone->HasPendingSpectra());
    // With nothing pending, a collection on the clone must leave its curves at the initial value.
    pClone->UpdateOutputs();
    EXPECT_EQ(pClone->GetOutputCurveValues().GetAt(0).GetValue(kBinCentre), -200.0);
}

// A combined curve depends on two spectra that later collections replace. Its clone must keep
// those it was made from, or its values would change or be read from released memory.
TEST(MorlinMulti, ACloneOfACombinedCurveOutlivesLaterCollections)
{
    SFixture f;
    f.FeedSine(8, 1.0, 0.5);
    f.filter.UpdateOutputs();
    std::unique_ptr<Vantry::Math::IFunction> pClone(f.filter.GetOutputCurveValues().GetAt(6).Clone());
    const double xs[] = {100.0, kBinCentre, 3000.0};
    double before[3];
    for (int i = 0; i < 3; ++i)
        before[i] = pClone->GetValue(xs[i]);
    for (int round = 0; round < 3; ++round) {
        // Another frequency and level in each round, starting with silence, so the live curves
        // really move away from the values noted above.
        f.FeedSine(4, 0.1 * round, 0.0, 2000.0);
        f.filter.UpdateOutputs();
        f.Step(); // releases the replaced curves
    }
    // Confirms that the live curve has changed; otherwise the equality below would hold without
    // the clone keeping anything.
    EXPECT_NE(f.Read(6), before[1]);
    for (int i = 0; i < 3; ++i)
        EXPECT_EQ(pClone->GetValue(xs[i]), before[i]);
}

// UpdateOutputs gives up when it finds the lock taken. Nothing is lost by that: the spectra stay
// pending and the next call collects them.
TEST(MorlinMulti, CollectionNeverWaitsForTheOutputsLock)
{
    SFixture f;
    f.FeedSine(8, 1.0, 1.0);
    {
        TestSupport::CLockHolder held(f.filter.GetCore().GetOutputsLock());
        f.filter.UpdateOutputs();
        EXPECT_EQ(f.Read(0), -200.0);
    }
    EXPECT_TRUE(f.filter.HasPendingSpectra());
    f.filter.UpdateOutputs();
    EXPECT_NEAR(f.Read(0), kFullScaleLevel, kTolerance);
    EXPECT_FALSE(f.filter.HasPendingSpectra());
}

// While the worker's side holds the input lock, producer calls must return at once, so a change of
// parameters is staged instead of being applied.
TEST(MorlinMulti, ProducerCallsNeverWaitForTheInputLock)
{
    SFixture f;
    f.FeedSine(8, 1.0, 1.0);
    {
        TestSupport::CLockHolder held(f.filter.GetCore().GetInputLock());
        f.SetParams({{CMorlinMulti::kPrecision, 8}});
        f.block.FillSine(0, kBinCentre, f.fs, 1.0, 0);
        f.filter.Process(f.block.Get());
        f.filter.OnSamplesSkipped(512);
    }
    // The next producer call merges what was staged: the change of precision arrives.
    f.FeedSine(1, 1.0, 1.0);
    // Precision 8 means frames of 16 * 256 = 4096 samples, so this size proves that the staged
    // change was not dropped.
    EXPECT_EQ(f.filter.GetAnalyzer(0).GetSize(), 4096);
}

} // namespace

namespace {

using namespace MorlinMultiTestSupport;

// Offline each block is analysed within Process, so a worker that never runs by itself
// loses nothing; live, the same feeding drops the queue.
TEST(MorlinMulti, OfflineRenderingLosesNoInput)
{
    for (bool offline : {true, false}) {
        SFixture f;
        f.filter.SetOfflineRendering(offline);
        EXPECT_EQ(f.filter.IsOfflineRendering(), offline);
        // Taken before the feeding, so that only wake requests made by these blocks count.
        const long long wakes = f.pool.GetWakeRequestCount();
        for (int b = 0; b < 40; ++b) {
            f.block.FillSine(0, kBinCentre, f.fs, 1.0, f.position);
            f.block.FillSine(1, kBinCentre, f.fs, 1.0, f.position);
            f.position += f.block.GetLength();
            f.filter.Process(f.block.Get());
        }
        // The only step for all 40 blocks: live, whatever no longer fitted into the queue by now
        // has been dropped.
        f.Step();
        const SInputAnalysisReport report = f.filter.GetInputAnalysisReport();
        if (offline) {
            // The blocks are analysed on the calling thread: no worker is woken for them.
            EXPECT_EQ(f.pool.GetWakeRequestCount(), wakes);
            EXPECT_EQ(report.droppedBlocks, 0);
            // 20480 samples give exactly ten frames of 2048, so at the default settings the frames
            // follow one another without overlap.
            EXPECT_EQ(report.completedFrames, 40 * 512 / 2048);
        } else {
            EXPECT_GT(report.droppedBlocks, 0);
            EXPECT_LT(report.completedFrames, 40 * 512 / 2048);
        }
        EXPECT_EQ(report.frameLength, 2048);
        EXPECT_EQ(report.framesInFlight, 1);
        EXPECT_EQ(report.binCount, 940);
    }
}

// One NaN is analysed as 0 and counted; the next frame's spectrum is back at the tone's level.
TEST(MorlinMulti, ANonFiniteSampleIsAnalysedAsZero)
{
    SFixture f;
    f.FeedSine(40, 1.0, 1.0);
    const double before = f.Collect(0);
    EXPECT_NEAR(before, kFullScaleLevel, 0.05);
    f.block.FillSine(0, kBinCentre, f.fs, 1.0, f.position);
    f.block.FillSine(1, kBinCentre, f.fs, 1.0, f.position);
    // One sample of one channel is enough: in a transform a single NaN would spread over all the
    // bins of its frame.
    f.block.Channel(0)[100] = std::nanf("");
    f.position += f.block.GetLength();
    f.filter.Process(f.block.Get());
    f.Step();
    // Eight blocks finish the frame that holds the bad sample and one more after it, so the level
    // read next comes from an undisturbed frame.
    f.FeedSine(8, 1.0, 1.0);
    EXPECT_NEAR(f.Collect(0), before, 0.1);
    // The maximum would keep a burst caused by the bad sample, even after the instant curve had
    // recovered.
    EXPECT_NEAR(f.Collect(1), before, 0.1);
    EXPECT_EQ(f.filter.GetInputAnalysisReport().nonFiniteSamples, 1);
}

} // namespace

namespace {

// The Average(1) and Average(2) curves at the sine's bin after the parts, in blocks of 512:
// {seconds of sine (left, right amplitudes), seconds of digital silence}. Silent blocks
// reach the filter as the bypass manager hands them over (ProcessSilence).
struct SPart
{
    // The sine comes first and the silence after it. Both are cut to whole blocks: at 48 kHz two
    // seconds are 187 blocks, not 187.5.
    double seconds;
    double left;
    double right;
    double silentSeconds;
};

// Each call starts a fresh filter, so the results of two calls can be compared. The step after
// every silent block keeps the queue from filling up during long silences.
std::pair<double, double> AveragesAfter(int mode, std::initializer_list<SPart> parts)
{
    SFixture f;
    f.SetParams({{CMorlinMulti::kStereoMode, mode}});
    CAudioStreams noOutputs(0, nullptr);
    TestSupport::CTestBlock silence(2, 512);
    ProcessBlock silent = silence.Get();
    // Only the copy gets the empty output list, which has to live as long as the copy is in use.
    silent.pOutputs = &noOutputs;
    for (const SPart& part : parts) {
        f.FeedSine(static_cast<int>(part.seconds * f.fs / 512), part.left, part.right);
        for (int b = 0; b < static_cast<int>(part.silentSeconds * f.fs / 512); ++b) {
            f.filter.ProcessSilence(silent);
            f.Step();
        }
    }
    f.Step();
    f.filter.UpdateOutputs();
    return {f.Read(2), f.Read(5)};
}

} // namespace

// Digital silence after the signal leaves the average where the signal put it, as silence
// before it does; silence judged on the channels a curve reads, not on their mix.
TEST(MorlinMulti, DigitalSilenceLeavesTheAverageAlone)
{
    const double alone = AveragesAfter(CMorlinMulti::kStereo, {{2.0, 1.0, 1.0, 0.0}}).first;
    // Makes sure the reference itself is sound before the other runs are measured against it.
    ASSERT_NEAR(alone, kFullScaleLevel, 0.5);
    struct SRow
    {
        const char* name;
        std::initializer_list<SPart> parts;
    };
    // Were the ten silent seconds averaged in, even a mean of power over 2 of 12 seconds would
    // fall by 7.8 dB, far outside the 0.5 allowed.
    for (const SRow& row : {SRow {"trailing", {{2.0, 1.0, 1.0, 10.0}}},
             SRow {"leading", {{0.0, 0.0, 0.0, 10.0}, {2.0, 1.0, 1.0, 0.0}}}}) {
        const auto [first, second] = AveragesAfter(CMorlinMulti::kStereo, row.parts);
        EXPECT_NEAR(first, alone, 0.5) << row.name;
        EXPECT_NEAR(second, alone, 0.5) << row.name;
    }
    // Mid-Side with L = R after a side signal: the side is 0 but the channels are not, so the
    // side's average falls towards the floor.
    const auto [mid, side] = AveragesAfter(CMorlinMulti::kMidSide, {{1.0, 1.0, 0.0, 0.0}, {4.0, 1.0, 1.0, 0.0}});
    // The first second gives mid and side half the amplitude each; in the four seconds after it
    // the mid is at full level and the side is 0, which counts here because the channels carry
    // sound.
    EXPECT_GT(mid, -20.0);
    EXPECT_LT(side, kFullScaleLevel - 100.0);
}

// Short blocks at high rates: the worker is woken once about 50 ms are queued, and the queue
// holds two blocks and 20 ms beyond that, so a worker that comes that late loses nothing; one
// block more is dropped.
TEST(MorlinMulti, AWorkerTwentyMillisecondsLateLosesNothingAtShortBlocks)
{
    // blocksBeforeWake is 50 ms in blocks, rounded up: 2400 / 64 = 37.5 gives 38, 9600 / 128 gives
    // 75, and 2205 / 512 = 4.3 gives 5.
    struct SRow
    {
        double fs;
        int block;
        int blocksBeforeWake;
    };
    for (const SRow& row : {SRow {48000.0, 64, 38}, SRow {192000.0, 128, 75}, SRow {44100.0, 512, 5}}) {
        SCOPED_TRACE(testing::Message() << row.fs << " Hz, " << row.block);
        SFixture f(row.fs, row.block);
        // The 20 ms in samples, rounded up: 960, 3840 and 882 for the three rows.
        const int slack = static_cast<int>(std::ceil(0.02 * row.fs));
        EXPECT_EQ(f.filter.GetInputAnalysisReport().queueLength,
            CMorlinMulti::BufferingFactor(row.fs, row.block) * row.block + slack);
        EXPECT_EQ(f.filter.GetInputAnalysisReport().maxBlockLength, row.block);
        // The worker never runs: every block fed stays queued.
        TestSupport::CTestBlock block(2, row.block);
        const auto feed = [&] {
            block.FillSine(0, kBinCentre, row.fs, 0.5, f.position);
            block.FillSine(1, kBinCentre, row.fs, 0.5, f.position);
            f.position += row.block;
            f.filter.Process(block.Get());
        };
        int fed = 0;
        for (; !f.filter.GetCore().IsQueueNearlyFull(); ++fed)
            feed();
        EXPECT_EQ(fed, row.blocksBeforeWake);
        // Two blocks and as many whole blocks as the slack holds still fit.
        const int late = 2 + slack / row.block;
        for (int b = 0; b < late; ++b)
            feed();
        EXPECT_EQ(f.filter.GetInputAnalysisReport().droppedBlocks, 0);
        // Every sample fed is still there, which also shows that nothing has emptied the queue in
        // the meantime.
        EXPECT_EQ(f.filter.GetCore().GetQueuedCount(), (fed + late) * row.block);
        // What is left of the queue is now shorter than one block, so this one cannot be taken in.
        feed();
        EXPECT_GT(f.filter.GetInputAnalysisReport().droppedBlocks, 0);
    }
}
