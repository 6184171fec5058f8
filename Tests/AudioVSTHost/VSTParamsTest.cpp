// The VST parameters with the test plug-in: the collection, values through setParameter and
// audioMasterAutomate, gestures, texts and the description.

#include "VSTHostTestSupport.h"

#include <gtest/gtest.h>

#include <latch>
#include <memory>
#include <string>
#include <thread>
#include <vector>

namespace {

using Vantry::Audio::VSTHost::CVSTHostParamAdapter;
using VSTHostTest::CVSTEventCounter;
using VSTHostTest::CVSTTestEffect;
using VSTHostTest::VSTTestConfig;

// Checks how a plug-in's parameters appear to the host as capture params. SetValue calls the
// plug-in's setParameter; the plug-in answers with audioMasterAutomate, and the test host's
// callback then makes the param fire its event. Gestures take the same way round through
// audioMasterBeginEdit and audioMasterEndEdit. The tests therefore compare the plug-in's record,
// the opcodes the host counted and the events fired, and clear the record first where the calls
// made on opening would disturb it.
TEST(VSTParams, APluginWithoutParametersGivesAnEmptyCollection)
{
    TestVST2Config config = VSTTestConfig();
    config.numParams = 0;
    CVSTTestEffect effect(config);
    EXPECT_EQ(effect.Processor().GetParams().GetCount(), 0);
    EXPECT_EQ(effect.Processor().GetConstParams().GetCount(), 0);
}

TEST(VSTParams, NamesAndUnitsAreReadOnceAndCutAtTheBuffersEnd)
{
    CVSTTestEffect probe;
    const std::string longName(300, 'n');
    // The texts are read when a collection is built; a collection built after the plug-in
    // changed them shows the new ones.
    TestVST2SetParameterTexts(probe.Effect(), 1, longName.c_str(), "dB", nullptr);
    // Built directly on the effect, because the processor's own collection was made with the
    // probe, before the texts changed.
    Vantry::Audio::VSTHost::CVSTHostParamsAdapter params(probe.Effect(), nullptr);
    ASSERT_EQ(params.GetCount(), 3);
    EXPECT_STREQ(params.GetAt(0).GetInfo().GetName(), "Param 0");
    EXPECT_STREQ(params.GetAt(0).GetInfo().GetUnit(), "%");
    // 255 of the 300 characters remain, which is what a 256-byte buffer holds beside its
    // terminator.
    EXPECT_EQ(std::string(params.GetAt(1).GetInfo().GetName()), std::string(255, 'n'));
    EXPECT_STREQ(params.GetAt(1).GetInfo().GetUnit(), "dB");
    TestVST2SetParameterTexts(probe.Effect(), 0, "Renamed", nullptr, nullptr);
    // The collection keeps the name it read when built; renaming the parameter afterwards does not
    // reach it.
    EXPECT_STREQ(params.GetAt(0).GetInfo().GetName(), "Param 0");
}

TEST(VSTParams, TheDescriptionIsARealValueFrom0To1)
{
    CVSTTestEffect effect;
    const Vantry::DataModel::Objects::IConstParamInfo& info = effect.Processor().GetParams().GetAt(2).GetInfo();
    EXPECT_EQ(info.GetType(), 2u);
    EXPECT_EQ(info.GetMin(), 0.0);
    EXPECT_EQ(info.GetDefault(), 0.0);
    EXPECT_EQ(info.GetMax(), 1.0);
    EXPECT_STREQ(info.GetComment(), "");
    EXPECT_EQ(info.GetMetadata(), nullptr);
    ASSERT_NE(info.GetPositionMapper(), nullptr);
    // Value and position are the same number, as the range is already 0 to 1.
    EXPECT_EQ(info.GetPositionMapper()->ValueToPosition(0.25), 0.25);
    // Both accessors give the same object, not equal copies.
    EXPECT_EQ(&effect.Processor().GetParams().GetAt(2).GetObjectInfo(), &info);
    double value = 0.0;
    ASSERT_NE(info.GetValueToText(), nullptr);
    EXPECT_TRUE(info.GetValueToText()->TextToValue("0.5", value));
    EXPECT_EQ(value, 0.5);
    EXPECT_FALSE(info.GetValueToText()->TextToValue("loud", value));
    // A text that is no number leaves the caller's value as it was.
    EXPECT_EQ(value, 0.5);
}

TEST(VSTParams, ValuesAreAskedFromThePluginEveryTime)
{
    CVSTTestEffect effect;
    Vantry::DataModel::Objects::ICaptureParam& param = effect.Processor().GetParams().GetAt(0);
    EXPECT_EQ(param.GetValue(), 0.25);
    // Goes past the adapter straight to the effect, so a value kept by the adapter would show as
    // the old 0.25. Both numbers are exact in a float and can be compared without tolerance.
    effect.Effect()->setParameter(effect.Effect(), 0, 0.125f);
    EXPECT_EQ(param.GetValue(), 0.125);
}

TEST(VSTParams, SettingTheCurrentValueDoesNothing)
{
    CVSTTestEffect effect;
    Vantry::DataModel::Objects::ICaptureParam& param = effect.Processor().GetParams().GetAt(0);
    CVSTEventCounter changes(param.GetValueChangedEvent());
    effect.ClearCalls();
    param.SetValue(0.25);
    // Equal as a 32-bit float.
    param.SetValue(0.25000000001);
    // 0.25000000001 is off by 1e-11, while neighbouring floats near 0.25 lie about 3e-8 apart, so
    // it rounds to the current value and nothing is sent.
    EXPECT_TRUE(effect.Calls().empty());
    EXPECT_EQ(effect.Host().Count(audioMasterAutomate), 0);
    EXPECT_EQ(changes.Count(), 0);
}

TEST(VSTParams, ANewValueGoesToThePluginAndFiresThroughAutomate)
{
    CVSTTestEffect effect;
    Vantry::DataModel::Objects::ICaptureParam& param = effect.Processor().GetParams().GetAt(0);
    CVSTEventCounter changes(param.GetValueChangedEvent());
    effect.ClearCalls();
    param.SetValue(0.5);
    EXPECT_EQ(effect.Calls(), std::vector<std::string>{"setParameter 0 0.5"});
    EXPECT_EQ(effect.Host().Count(audioMasterAutomate), 1);
    // The param does not fire on its own besides the automation; if it did, the count would be 2.
    EXPECT_EQ(changes.Count(), 1);
    EXPECT_EQ(param.GetValue(), 0.5);

    // The plug-in's own automation fires the same event; indexes outside the parameters fire
    // nothing.
    TestVST2CallHost(effect.Effect(), audioMasterAutomate, 0, 0, nullptr, 0.7f);
    TestVST2CallHost(effect.Effect(), audioMasterAutomate, -1, 0, nullptr, 0.7f);
    TestVST2CallHost(effect.Effect(), audioMasterAutomate, 3, 0, nullptr, 0.7f);
    // One from SetValue and one from index 0. With three parameters the valid indexes are 0 to 2,
    // so the host callback ignores -1 and 3.
    EXPECT_EQ(changes.Count(), 2);
}

TEST(VSTParams, GesturesAreSentOnlyOnAChange)
{
    CVSTTestEffect effect;
    Vantry::DataModel::Objects::ICaptureParam& param = effect.Processor().GetParams().GetAt(1);
    CVSTEventCounter begins(param.GetBeginCaptureEvent());
    CVSTEventCounter ends(param.GetEndCaptureEvent());
    // Ending a gesture that never began sends nothing.
    param.EndCapture();
    EXPECT_EQ(effect.Host().Count(audioMasterEndEdit), 0);
    param.BeginCapture();
    // Gestures do not nest: the second call is swallowed, and a single EndCapture below ends the
    // gesture.
    param.BeginCapture();
    EXPECT_TRUE(param.IsCapturing());
    EXPECT_EQ(effect.Host().Count(audioMasterBeginEdit), 1);
    EXPECT_EQ(begins.Count(), 1);
    param.EndCapture();
    param.EndCapture();
    EXPECT_FALSE(param.IsCapturing());
    EXPECT_EQ(effect.Host().Count(audioMasterEndEdit), 1);
    EXPECT_EQ(ends.Count(), 1);

    // The plug-in's own gestures.
    TestVST2CallHost(effect.Effect(), audioMasterBeginEdit, 1, 0, nullptr, 0.0f);
    // The plug-in's gesture sets the same state as BeginCapture, so the param counts as capturing
    // whichever side began.
    EXPECT_TRUE(param.IsCapturing());
    EXPECT_EQ(begins.Count(), 2);
    TestVST2CallHost(effect.Effect(), audioMasterEndEdit, 1, 0, nullptr, 0.0f);
    EXPECT_FALSE(param.IsCapturing());
    EXPECT_EQ(ends.Count(), 2);
}

TEST(VSTParams, TheCurrentValueShowsThePluginsDisplayTextAndOtherValuesANumber)
{
    CVSTTestEffect effect;
    const auto& toText = *effect.Processor().GetParams().GetAt(0).GetInfo().GetValueToText();
    // 0.25 is the parameter's current value, so the plug-in's own text with three decimals
    // appears. 0.7312 is not, and the plug-in can only describe its current value, so a number
    // with two decimals is shown.
    EXPECT_STREQ(toText.ValueToText(0.25).GetString(), "0.250");
    EXPECT_STREQ(toText.ValueToText(0.7312).GetString(), "0.73");
    TestVST2SetParameterTexts(effect.Effect(), 0, nullptr, nullptr, "-10.03 dB");
    EXPECT_STREQ(toText.ValueToText(0.25).GetString(), "-10.03 dB");
    TestVST2SetParameterTexts(effect.Effect(), 0, nullptr, nullptr, "");
    // An empty display text falls back to the number.
    EXPECT_STREQ(toText.ValueToText(0.25).GetString(), "0.25");
    const std::string longText(400, 'd');
    TestVST2SetParameterTexts(effect.Effect(), 0, nullptr, nullptr, longText.c_str());
    EXPECT_EQ(std::string(toText.ValueToText(0.25).GetString()), std::string(255, 'd'));

    // A clone converts the same way and has no texts of its own.
    std::unique_ptr<Vantry::DataModel::Objects::IParamValueToText> pClone(toText.Clone());
    // The clone still asks the plug-in about the current value 0.25 and formats 0.5 itself. The
    // caller owns it.
    EXPECT_EQ(std::string(pClone->ValueToText(0.25).GetString()), std::string(255, 'd'));
    EXPECT_STREQ(pClone->ValueToText(0.5).GetString(), "0.50");
    // The converter is also a param info, which the cast reaches; in a clone its name and unit are
    // empty.
    const auto* pCloneInfo = dynamic_cast<const Vantry::DataModel::Objects::IConstParamInfo*>(pClone.get());
    ASSERT_NE(pCloneInfo, nullptr);
    EXPECT_STREQ(pCloneInfo->GetName(), "");
    EXPECT_STREQ(pCloneInfo->GetUnit(), "");
}

TEST(VSTParams, AnUnboundAdapterShowsNothingAndSetsNothing)
{
    // Bound to no effect: the value reads as 0, setting it is ignored, and the converter exists
    // but gives an empty text instead of a number.
    CVSTHostParamAdapter param;
    EXPECT_EQ(param.GetValue(), 0.0);
    param.SetValue(0.5);
    EXPECT_STREQ(param.GetInfo().GetValueToText()->ValueToText(0.5).GetString(), "");
}

// Mended: the capturing flag was a plain bool changed from both the caller's and the
// plug-in's threads, so two callers could both send the gesture.
TEST(VSTParams, GesturesFromTwoThreadsAtOnceAreSentOnce)
{
    CVSTTestEffect effect;
    Vantry::DataModel::Objects::ICaptureParam& param = effect.Processor().GetParams().GetAt(0);
    // Whether two calls overlap depends on timing, so the attempt is repeated.
    constexpr int kRounds = 200;
    for (int round = 0; round < kRounds; ++round)
    {
        // Begin and end alternate so that each round leaves the param not capturing; otherwise the
        // next BeginCapture would send nothing.
        for (const bool begin : {true, false})
        {
            // Holds both threads until the second has arrived, to make their calls overlap. A
            // latch cannot be reused, so each pair gets its own.
            std::latch start(2);
            auto capture = [&] {
                start.arrive_and_wait();
                if (begin)
                    param.BeginCapture();
                else
                    param.EndCapture();
            };
            std::thread first(capture);
            std::thread second(capture);
            first.join();
            second.join();
        }
    }
    // 200 rounds with two callers make 400 calls of each kind, of which one per pair may reach the
    // host.
    EXPECT_EQ(effect.Host().Count(audioMasterBeginEdit), kRounds);
    EXPECT_EQ(effect.Host().Count(audioMasterEndEdit), kRounds);
}

} // namespace
