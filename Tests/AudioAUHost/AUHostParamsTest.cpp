// The parameters of a hosted Audio Unit as model params: the collection, the descriptions
// with their unit table and text conversions, values and gestures through the event
// listener on the main run loop, gestures from several threads, and real units' parameters.

#include <gtest/gtest.h>

#include "AudioAUHost/ProductHomeTestSupport.h"
#include "AudioAUHost/AUHostAdapterTestSupport.h"
#include "AudioUnit/AudioComponentTestHooks.h"
#include "Platform/AUHostTestBundles.h"

#include "Vantry/Audio/AUHost/CAUHostParamsAdapter.h"
#include "Vantry/DataModel/Objects/CLinearPositionMapper.h"
#include "Vantry/DataModel/Objects/CLogPositionMapper.h"

#include <algorithm>
#include <atomic>
#include <cmath>
#include <cstddef>
#include <cstring>
#include <limits>
#include <memory>
#include <string>
#include <thread>
#include <vector>

namespace {

using CParamsTestParam = Vantry::Audio::AUHost::CAUHostParamAdapter;
using CParamsTestParams = Vantry::Audio::AUHost::CAUHostParamsAdapter;
using CParamsTestInfo = Vantry::Audio::AUHost::CAUHostParamAdapter::CAUParamInfoAdapter;

// The unit text of each unit kind 0 to 26 ("" for Boolean: it keeps the empty text).
const char* const kParamsTestUnitTexts[] = {
    "",      "",      "",      "%",     "s",    "Samps", "Degr.", "",      "Hz",   "Cents", "S-T",    "MIDI", "MIDI", "dB",
    "Gain",  "Degr.", "%",     "Gain",  "L/R",  "Mtrs",  "Cents", "8ve",   "BPM",  "Beats", "ms",     "Ratio"};

// The type the tests expect from GetType: 0 for on/off, 1 for whole-number kinds, 2 for everything
// else. Unknown kinds such as 99 also fall through to 2.
unsigned int ParamsTestTypeOf(AudioUnitParameterUnit unit)
{
    if (unit == kAudioUnitParameterUnit_Boolean)
        return 0;
    if (unit == kAudioUnitParameterUnit_Indexed || unit == kAudioUnitParameterUnit_MIDINoteNumber ||
        unit == kAudioUnitParameterUnit_MIDIController)
        return 1;
    return 2;
}

// The default equals the minimum, and tests rely on it: a parameter from 0 to 10 starts at 0, so
// setting 0.0 counts as no change. The name is built from the id, for example "Param 0".
AUHostUnit::SScriptedParameter ParamsTestParameter(AudioUnitParameterID id, AudioUnitParameterUnit unit, float min,
                                                   float max)
{
    AUHostUnit::SScriptedParameter p;
    p.id = id;
    p.name = "Param " + std::to_string(id);
    p.unit = unit;
    p.minValue = min;
    p.maxValue = max;
    p.defaultValue = min;
    return p;
}

AUHostUnit::SUnitScript ParamsTestScript(std::vector<AUHostUnit::SScriptedParameter> parameters)
{
    AUHostUnit::SUnitScript script;
    script.parameters = std::move(parameters);
    // Without an input, ParamsTestRenderOnce can render the unit without connecting a source to
    // it.
    script.inputMode = AUHostUnit::EInputMode::kNone;
    return script;
}

const CParamsTestInfo& ParamsTestInfoOf(const CParamsTestParam& param)
{
    // A cast to a reference throws if the info has another type, so a mismatch fails the test
    // instead of giving a null pointer.
    return dynamic_cast<const CParamsTestInfo&>(param.GetInfo());
}

std::string ParamsTestText(const CParamsTestParam& param, double value)
{
    return param.GetInfo().GetValueToText()->ValueToText(value).GetString();
}

// Initialises the unit and renders one block of its output bus.
void ParamsTestRenderOnce(AudioUnit unit)
{
    // The unit stays initialised after the call. The helper makes no other change to it, so
    // parameter changes seen afterwards come from the render itself.
    ASSERT_EQ(AudioUnitInitialize(unit), noErr);
    AudioStreamBasicDescription format{};
    UInt32 size = sizeof(format);
    ASSERT_EQ(AudioUnitGetProperty(unit, kAudioUnitProperty_StreamFormat, kAudioUnitScope_Output, 0, &format, &size),
              noErr);
    constexpr UInt32 kFrames = 64;
    // At least one channel is used, so the sample storage and the buffer list are never empty.
    const UInt32 channels = std::max(format.mChannelsPerFrame, 1u);
    std::vector<float> samples(channels * kFrames);
    // AudioBufferList declares a single buffer, so the memory for more is worked out by hand. On a
    // 64-bit platform two channels need 8 + 2 x 16 = 40 bytes.
    std::vector<unsigned char> memory(offsetof(AudioBufferList, mBuffers) + sizeof(AudioBuffer) * channels);
    auto* list = reinterpret_cast<AudioBufferList*>(memory.data());
    list->mNumberBuffers = channels;
    // Each channel gets a buffer of its own with 64 x 4 = 256 bytes. Channel 1 starts at sample 64
    // of the shared storage, right behind channel 0.
    for (UInt32 c = 0; c < channels; ++c)
        list->mBuffers[c] = {1, kFrames * 4, samples.data() + c * kFrames};
    AudioUnitRenderActionFlags flags = 0;
    AudioTimeStamp time{};
    // Only the sample time is marked as valid, and it stays at 0.
    time.mFlags = kAudioTimeStampSampleTimeValid;
    EXPECT_EQ(AudioUnitRender(unit, &flags, &time, 0, kFrames, list), noErr);
}

// A value change of the parameter as a host other than the adapter makes it.
void ParamsTestHostSet(AudioUnit unit, AudioUnitParameterID id, float value)
{
    AudioUnitSetParameter(unit, id, kAudioUnitScope_Global, 0, value, 0);
    // AudioUnitSetParameter changes the value without telling listeners, so the event is sent
    // separately, and after the change, so that a listener reading the value finds the new one.
    // The null sender means that no listener is left out.
    AudioUnitEvent event{};
    event.mEventType = kAudioUnitEvent_ParameterValueChange;
    event.mArgument.mParameter = {unit, id, kAudioUnitScope_Global, 0};
    AUEventListenerNotify(nullptr, nullptr, &event);
}

TEST(AUHostParamsTest, NoUnitNoParametersOrAnUnreadableListGiveAnEmptyCollection)
{
    // This unit does have parameters, so the expected count of 0 can only result from the failing
    // read of the list.
    AUHostUnit::SUnitScript unreadable = ParamsTestScript(AUHostUnit::EveryUnitKind());
    unreadable.parameterListReadFails = true;
    for (const AUHostUnit::SUnitScript& script : {ParamsTestScript({}), unreadable})
    {
        // The unit is declared before the adapter and so destroyed after it. The adapter never
        // outlives the unit it is bound to, an order the other tests keep as well.
        AUHostAdapterTest::CScriptedUnitInstance unit(script);
        CParamsTestParams params(unit);
        EXPECT_EQ(params.GetCount(), 0);
    }
    CParamsTestParams none(nullptr);
    EXPECT_EQ(none.GetCount(), 0);
}

TEST(AUHostParamsTest, EachUnitKindGivesItsUnitTextAndType)
{
    AUHostAdapterTest::CScriptedUnitInstance unit(ParamsTestScript(AUHostUnit::EveryUnitKind()));
    CParamsTestParams params(unit);
    // The kinds 0 to 26 make 27 parameters, and one more has the unknown kind 99.
    ASSERT_EQ(params.GetCount(), 28);
    for (int i = 0; i < params.GetCount(); ++i)
    {
        // Up to index 26 the index is the kind itself. The last parameter, at index 27, has kind
        // 99, which lies outside the text table.
        const AudioUnitParameterUnit kind = i == 27 ? 99 : static_cast<AudioUnitParameterUnit>(i);
        SCOPED_TRACE(kind);
        const Vantry::DataModel::Objects::IConstParamInfo& info = params.GetAt(i).GetInfo();
        // The table has 26 entries, for kinds 0 to 25. Kind 26 is the custom unit, whose text
        // comes from the unit, so it is handled before the range check. Kind 99 gets an empty
        // text.
        const std::string unitText = kind == kAudioUnitParameterUnit_CustomUnit ? "furlongs"
                                     : kind < 26                                ? kParamsTestUnitTexts[kind]
                                                                                : "";
        EXPECT_EQ(std::string(info.GetName()), "Unit " + std::to_string(kind));
        EXPECT_EQ(std::string(info.GetUnit()), unitText);
        EXPECT_EQ(info.GetType(), ParamsTestTypeOf(kind));
        EXPECT_EQ(std::string(info.GetComment()), "");
        // The indexed parameter runs from 1 to 3 and the others from 0 to 10. A minimum other than
        // 0 shows that the range is taken from the unit.
        EXPECT_EQ(info.GetMin(), kind == kAudioUnitParameterUnit_Indexed ? 1.0 : 0.0);
        EXPECT_EQ(info.GetMax(), kind == kAudioUnitParameterUnit_Indexed ? 3.0 : 10.0);
        EXPECT_EQ(info.GetDefault(), info.GetMin());
        EXPECT_EQ(info.GetMetadata(), nullptr);
        // The description is its own text converter, so both calls must give the same object.
        EXPECT_EQ(info.GetValueToText(), &ParamsTestInfoOf(params.GetVector()[i]));
        EXPECT_NE(dynamic_cast<const Vantry::DataModel::Objects::CLinearPositionMapper*>(info.GetPositionMapper()),
                  nullptr);
        EXPECT_EQ(params.GetVector()[i].GetParameterID(), static_cast<AudioUnitParameterID>(i));
    }
}

TEST(AUHostParamsTest, ValueTextsComeFromTheStringsThenTheUnitThenTheType)
{
    std::vector<AUHostUnit::SScriptedParameter> parameters;
    // Three indexed parameters share the same strings and range, so the differences in their texts
    // come only from the two changes below.
    for (AudioUnitParameterID id = 0; id < 3; ++id)
    {
        parameters.push_back(ParamsTestParameter(id, kAudioUnitParameterUnit_Indexed, 1, 4));
        parameters.back().valueStrings = {"Low", "Mid", "High"};
    }
    parameters[1].textConversions = true; // the unit gives texts too
    parameters[2].numberAtValueIndex = 1; // "Mid" is a number
    parameters.push_back(ParamsTestParameter(3, kAudioUnitParameterUnit_Generic, 0, 10));
    AUHostAdapterTest::CScriptedUnitInstance unit(ParamsTestScript(parameters));
    CParamsTestParams params(unit);
    ASSERT_EQ(params.GetCount(), 4);
    // The strings count from the minimum, which is 1 for the indexed parameters. Value 3.9 is cut
    // to 3, index 2, "High", while 4 gives index 3, past the end, and 0 lies before the start.
    // Parameter 0 then shows the plain whole number, and parameter 1 asks the unit and gets "4.00
    // units". For parameter 2 the entry at index 1 is no string, so value 2 shows as "2". The
    // generic parameter shows two decimals.
    const struct
    {
        int param;
        double value;
        const char* text;
    } cases[] = {
        {0, 1, "Low"},        {0, 3, "High"},       {0, 3.9, "High"}, {0, 4, "4"},  {0, 0, "0"},
        {1, 1, "Low"},        {1, 4, "4.00 units"}, {2, 2, "2"},      {2, 3, "High"}, {3, 2.5, "2.50"},
        {0, std::numeric_limits<double>::quiet_NaN(), "nan"},
    };
    for (const auto& c : cases)
        EXPECT_EQ(ParamsTestText(params.GetVector()[c.param], c.value), c.text) << c.param << " " << c.value;
    // The text the unit gave is the host's to release.
    CFStringRef given = unit.Object().lastStringFromValue;
    ASSERT_NE(given, nullptr);
    // A count of 1 means that the adapter has kept no reference to the text after copying it.
    EXPECT_EQ(CFGetRetainCount(given), 1);
}

TEST(AUHostParamsTest, TextsAreReadByTheUnitElseByType)
{
    // One parameter for each way of reading a text: by the unit's own conversion, as a whole
    // number, and as yes or no.
    std::vector<AUHostUnit::SScriptedParameter> parameters = {
        ParamsTestParameter(0, kAudioUnitParameterUnit_Generic, 0, 10),
        ParamsTestParameter(1, kAudioUnitParameterUnit_MIDIController, 0, 127),
        ParamsTestParameter(2, kAudioUnitParameterUnit_Boolean, 0, 1)};
    parameters[0].textConversions = true;
    AUHostAdapterTest::CScriptedUnitInstance unit(ParamsTestScript(parameters));
    CParamsTestParams params(unit);
    ASSERT_EQ(params.GetCount(), 3);
    // The whole-number type cuts "6.5" to 6. Texts without a number and a null text are refused,
    // and for these the expected value is the -1 that the loop stores beforehand.
    const struct
    {
        int param;
        const char* text;
        bool read;
        double value;
    } cases[] = {
        {0, "2.50 units", true, 2.5}, {0, "3.25", true, 3.25}, {0, "units", false, -1},
        {1, "64", true, 64},          {1, "6.5", true, 6},     {1, "high", false, -1},
        {2, "yes", true, 1},          {2, "no", true, 0},      {2, nullptr, false, -1},
    };
    for (const auto& c : cases)
    {
        // -1 lies outside all three ranges, so finding it again after a refused text shows that
        // the output was left alone.
        double value = -1;
        EXPECT_EQ(params.GetAt(c.param).GetInfo().GetValueToText()->TextToValue(c.text, value), c.read)
            << c.param << " " << (c.text ? c.text : "(null)");
        EXPECT_EQ(value, c.value) << c.param << " " << (c.text ? c.text : "(null)");
    }
}

TEST(AUHostParamsTest, NamesPreferTheCFNameAndCutTheFixedFieldAt52)
{
    std::vector<AUHostUnit::SScriptedParameter> parameters(2);
    parameters[0] = ParamsTestParameter(0, kAudioUnitParameterUnit_Generic, 0, 1);
    // The two names differ on purpose, so the result tells which of them the adapter took.
    parameters[0].name = "The CF Name";
    parameters[0].nameKind = AUHostUnit::ENameKind::kCFName;
    parameters[0].fixedName = "fixed";
    parameters[1] = ParamsTestParameter(1, kAudioUnitParameterUnit_Generic, 0, 1);
    // Sixty characters overfill the fixed name field of 52 bytes and leave no room for a
    // terminator. Reading must stop at the end of the field, not at the first zero byte.
    parameters[1].name = std::string(60, 'n');
    AUHostAdapterTest::CScriptedUnitInstance unit(ParamsTestScript(parameters));
    CParamsTestParams params(unit);
    ASSERT_EQ(params.GetCount(), 2);
    EXPECT_EQ(std::string(params.GetAt(0).GetInfo().GetName()), "The CF Name");
    EXPECT_EQ(std::string(params.GetAt(1).GetInfo().GetName()), std::string(52, 'n'));
}

TEST(AUHostParamsTest, ReadingDescriptionsReleasesTheNamesTheUnitHandsOver)
{
    AUHostUnit::SScriptedParameter p = ParamsTestParameter(0, kAudioUnitParameterUnit_CustomUnit, 0, 1);
    // With this kind the reader owns the strings of each description it reads and has to release
    // them.
    p.nameKind = AUHostUnit::ENameKind::kCFNameRelease;
    p.unitName = "furlongs";
    AUHostAdapterTest::CScriptedUnitInstance unit(ParamsTestScript({p}));
    AudioUnitParameterInfo info{};
    UInt32 size = sizeof(info);
    ASSERT_EQ(AudioUnitGetProperty(unit, kAudioUnitProperty_ParameterInfo, kAudioUnitScope_Global, 0, &info, &size),
              noErr);
    ASSERT_NE(info.flags & kAudioUnitParameterFlag_CFNameRelease, 0u);
    // The test gives back the references from its own read but goes on using both pointers. That
    // works only because the scripted unit holds the strings too. The counts taken next are the
    // baseline without any reader.
    CFRelease(info.cfNameString);
    CFRelease(info.unitName);
    const CFIndex nameCount = CFGetRetainCount(info.cfNameString);
    const CFIndex unitCount = CFGetRetainCount(info.unitName);

    CParamsTestParams params(unit);
    ASSERT_EQ(params.GetCount(), 1);
    // Binding to the same unit again is meant to read the description again. The construction and
    // these 49 calls make 50 reads, so a reference lost in each of them would raise the counts by
    // 50.
    for (int i = 1; i < 50; ++i)
        params.GetVector()[0].SetAudioUnit(unit, 0);
    EXPECT_EQ(std::string(params.GetAt(0).GetInfo().GetName()), "Param 0");
    EXPECT_EQ(std::string(params.GetAt(0).GetInfo().GetUnit()), "furlongs");
    EXPECT_EQ(CFGetRetainCount(info.cfNameString), nameCount);
    EXPECT_EQ(CFGetRetainCount(info.unitName), unitCount);
}

TEST(AUHostParamsTest, TheLogarithmicFlagGivesALogarithmicMapperWhereTheRangeAllowsOne)
{
    // The first range can be logarithmic. The next two cannot, with a minimum of 0 and of -1, and
    // the fourth is empty. The last repeats the first range.
    std::vector<AUHostUnit::SScriptedParameter> parameters = {
        ParamsTestParameter(0, kAudioUnitParameterUnit_Hertz, 20, 20000),
        ParamsTestParameter(1, kAudioUnitParameterUnit_Hertz, 0, 10),
        ParamsTestParameter(2, kAudioUnitParameterUnit_Generic, -1, 1),
        ParamsTestParameter(3, kAudioUnitParameterUnit_Generic, 10, 10),
        ParamsTestParameter(4, kAudioUnitParameterUnit_Hertz, 20, 20000)};
    // The last parameter does not get the flag. As its range equals that of the first, the two
    // show that the flag decides and not the range or the unit.
    for (int i = 0; i < 4; ++i)
        parameters[static_cast<size_t>(i)].extraFlags = kAudioUnitParameterFlag_DisplayLogarithmic;
    AUHostAdapterTest::CScriptedUnitInstance unit(ParamsTestScript(parameters));
    CParamsTestParams params(unit);
    ASSERT_EQ(params.GetCount(), 5);
    // The middle of a logarithmic range is the geometric mean: the root of 20 x 20000 is about
    // 632.46. The middle of the linear one is (20 + 20000) / 2 = 10010. In the empty range from 10
    // to 10 the value 10 sits at position 0.
    const struct
    {
        bool logarithmic;
        double value;
        double position;
    } cases[] = {{true, 632.4555320336759, 0.5}, {false, 5, 0.5}, {false, 0, 0.5}, {false, 10, 0.0}, {false, 10010, 0.5}};
    for (int i = 0; i < 5; ++i)
    {
        SCOPED_TRACE(i);
        const Vantry::DataModel::Objects::IParamPositionMapper* pMapper =
            params.GetAt(i).GetInfo().GetPositionMapper();
        ASSERT_NE(pMapper, nullptr);
        EXPECT_EQ(dynamic_cast<const Vantry::DataModel::Objects::CLogPositionMapper*>(pMapper) != nullptr,
                  cases[i].logarithmic);
        EXPECT_NEAR(pMapper->ValueToPosition(cases[i].value), cases[i].position, 1e-9);
        // Going back from a position must give a finite value even for the range from 10 to 10,
        // where dividing by the width would not.
        EXPECT_TRUE(std::isfinite(pMapper->PositionToValue(0.25)));
    }
}

TEST(AUHostParamsTest, AFailingInfoKeepsTheDescription)
{
    AUHostUnit::SUnitScript script = ParamsTestScript({ParamsTestParameter(0, kAudioUnitParameterUnit_Boolean, 2, 5)});
    // Only the description of parameter 0 fails. The list still names it, so the collection is
    // expected to keep an entry for it.
    script.failingInfos = {0};
    AUHostAdapterTest::CScriptedUnitInstance unit(script);
    CParamsTestParams params(unit);
    ASSERT_EQ(params.GetCount(), 1);
    const Vantry::DataModel::Objects::IConstParamInfo& info = params.GetAt(0).GetInfo();
    EXPECT_EQ(std::string(info.GetName()), "");
    // Type 2 and the maximum of 0 are the values of a description that was never filled in, since
    // the script says Boolean and 5.
    EXPECT_EQ(info.GetType(), 2u);
    EXPECT_EQ(info.GetMax(), 0.0);
    // There is no mapper without a description, so code that uses one has to allow for null.
    EXPECT_EQ(info.GetPositionMapper(), nullptr);
    // The value is read from the unit by the parameter's id and needs no description. It is 2.0
    // because the default equals the minimum.
    EXPECT_EQ(params.GetAt(0).GetValue(), 2.0);
}

TEST(AUHostParamsTest, CloneSharesTheValueStrings)
{
    AUHostUnit::SScriptedParameter p = ParamsTestParameter(0, kAudioUnitParameterUnit_Indexed, 0, 2);
    p.valueStrings = {"A", "B", "C"};
    AUHostAdapterTest::CScriptedUnitInstance unit(ParamsTestScript({p}));
    CParamsTestParams params(unit);
    ASSERT_EQ(params.GetCount(), 1);
    const CParamsTestInfo& info = ParamsTestInfoOf(params.GetVector()[0]);
    CFArrayRef strings = info.GetValueStrings();
    ASSERT_NE(strings, nullptr);
    // Taken before the clone is made, so the later checks see only what the clone adds and gives
    // back.
    const CFIndex count = CFGetRetainCount(strings);
    // Clone hands a new object to the caller, so it is put into a unique_ptr. The static type is
    // only the text converter, and the cast below shows that the clone is a full description.
    std::unique_ptr<Vantry::DataModel::Objects::IParamValueToText> clone(info.Clone());
    const auto* pClone = dynamic_cast<const CParamsTestInfo*>(clone.get());
    ASSERT_NE(pClone, nullptr);
    EXPECT_EQ(pClone->GetValueStrings(), strings);
    // One more reference and the same pointer: the clone retains the array and does not copy it.
    EXPECT_EQ(CFGetRetainCount(strings), count + 1);
    // The minimum is 0 here, so value 1 is index 1, "B".
    EXPECT_EQ(std::string(pClone->ValueToText(1).GetString()), "B");
    EXPECT_EQ(std::string(pClone->GetName()), "Param 0");
    EXPECT_EQ(pClone->GetType(), 1u);
    // Each description has a mapper of its own, unlike the value strings, which are shared.
    EXPECT_NE(pClone->GetPositionMapper(), info.GetPositionMapper());
    clone.reset();
    EXPECT_EQ(CFGetRetainCount(strings), count);
}

TEST(AUHostParamsTest, SettingTheCurrentValueCallsNothingAndUnboundParamsDoNothing)
{
    AUHostUnit::SScriptedParameter indexed = ParamsTestParameter(1, kAudioUnitParameterUnit_Indexed, 0, 2);
    indexed.valueStrings = {"A", "B", "C"};
    AUHostAdapterTest::CScriptedUnitInstance unit(
        ParamsTestScript({ParamsTestParameter(0, kAudioUnitParameterUnit_Generic, 0, 10), indexed}));
    // Declared before the adapter, so the main loop that delivers its events is still there while
    // the adapter is destroyed.
    AUTest::CDrivenMainLoop loop;
    CParamsTestParams params(unit);
    ASSERT_EQ(params.GetCount(), 2);
    CParamsTestParam& param = params.GetVector()[0];
    AUHostAdapterTest::CEventRecorder recorder;
    recorder.Listen(param.GetValueChangedEvent(), 'v');
    std::atomic<int>& calls = unit.Object().setParameterCalls;

    // The parameter starts at its default of 0.0, so the first call changes nothing. A NaN is
    // dropped as well, and neither reaches the unit nor raises an event.
    param.SetValue(0.0);
    param.SetValue(std::numeric_limits<double>::quiet_NaN());
    loop.Run();
    EXPECT_EQ(calls.load(), 0);
    EXPECT_EQ(recorder.Take(), "");
    // The unit has the new value as soon as the call returns, while the event waits until the main
    // loop runs.
    param.SetValue(2.5);
    EXPECT_EQ(calls.load(), 1);
    EXPECT_EQ(param.GetValue(), 2.5);
    EXPECT_EQ(recorder.Take(), "");
    loop.Run();
    EXPECT_EQ(recorder.Take(), "v");

    // Binding to no unit cuts the parameter off: its value reads as 0 and setting it no longer
    // reaches the old unit, so the call count stays at 1.
    for (CParamsTestParam& p : params.GetVector())
        p.SetAudioUnit(nullptr, 0);
    EXPECT_EQ(param.GetValue(), 0.0);
    param.SetValue(7.0);
    EXPECT_EQ(calls.load(), 1);
    // The type outlives the binding, so 2.5 still shows as "2.50". The value strings do not, and
    // the indexed parameter shows "1" instead of "B".
    EXPECT_EQ(ParamsTestText(param, 2.5), "2.50");
    EXPECT_EQ(ParamsTestText(params.GetVector()[1], 1), "1");
    double value = 0;
    EXPECT_FALSE(param.GetInfo().GetValueToText()->TextToValue("3", value));
    loop.Run();
    EXPECT_EQ(recorder.Take(), "");
}

TEST(AUHostParamsTest, GesturesAreAnnouncedOnceAndArriveInOrderWithTheValue)
{
    AUHostAdapterTest::CScriptedUnitInstance unit(
        ParamsTestScript({ParamsTestParameter(0, kAudioUnitParameterUnit_Generic, 0, 10)}));
    AUTest::CDrivenMainLoop loop;
    CParamsTestParams params(unit);
    CParamsTestParam& param = params.GetVector()[0];
    AUHostAdapterTest::CEventRecorder recorder;
    recorder.Listen(param.GetValueChangedEvent(), 'v');
    recorder.Listen(param.GetBeginCaptureEvent(), 'b');
    recorder.Listen(param.GetEndCaptureEvent(), 'e');

    // An end without a begin announces nothing.
    param.EndCapture();
    loop.Run();
    EXPECT_EQ(recorder.Take(), "");
    // Doubled calls count once. IsCapturing follows BeginCapture and EndCapture at once in the
    // calling thread, while the events are held back until the loop runs.
    param.BeginCapture();
    param.BeginCapture();
    EXPECT_TRUE(param.IsCapturing());
    param.SetValue(4.0);
    param.EndCapture();
    param.EndCapture();
    EXPECT_FALSE(param.IsCapturing());
    EXPECT_EQ(recorder.Take(), "");
    loop.Run();
    // One letter per event: begin, value change, end, in the order of the calls, with the repeated
    // begin and end left out.
    EXPECT_EQ(recorder.Take(), "bve");
    EXPECT_TRUE(recorder.AllOnMainThread());

    // The unit's own gestures (its view) set the state as they arrive.
    AudioUnitEvent begin{};
    begin.mEventType = kAudioUnitEvent_BeginParameterChangeGesture;
    begin.mArgument.mParameter = {unit, 0, kAudioUnitScope_Global, 0};
    AUEventListenerNotify(nullptr, nullptr, &begin);
    // A gesture sent by the unit sets the state only when the loop delivers it, whereas
    // BeginCapture sets it right away.
    EXPECT_FALSE(param.IsCapturing());
    loop.Run();
    EXPECT_TRUE(param.IsCapturing());
    EXPECT_EQ(recorder.Take(), "b");
}

TEST(AUHostParamsTest, ChangesFromTheRenderAnotherThreadAndSetValueArriveOnceOnTheMainLoop)
{
    AUHostUnit::SUnitScript script = ParamsTestScript({ParamsTestParameter(0, kAudioUnitParameterUnit_Generic, 0, 10),
                                                       ParamsTestParameter(1, kAudioUnitParameterUnit_Generic, 0, 10),
                                                       ParamsTestParameter(2, kAudioUnitParameterUnit_Generic, 0, 10)});
    // The unit itself moves parameter 0 to 3 while it renders, so the change never passes through
    // the adapter.
    script.renderParameterChanges = {{0, 3.0f}};
    AUHostAdapterTest::CScriptedUnitInstance unit(script);
    AUTest::CDrivenMainLoop loop;
    CParamsTestParams params(unit);
    ASSERT_EQ(params.GetCount(), 3);
    AUHostAdapterTest::CEventRecorder recorders[3];
    for (int i = 0; i < 3; ++i)
        recorders[i].Listen(params.GetVector()[i].GetValueChangedEvent(), 'v');

    AudioUnit target = unit;
    // Joined at once, so the threads do not overlap. What counts is that the changes come from a
    // thread other than the main one.
    std::thread([target] { ParamsTestRenderOnce(target); }).join();
    std::thread([target] {
        // The values climb from 0.25 to 20 / 4 = 5. Twenty changes before the loop runs are
        // expected to merge into one event, after which the parameter reads the last value.
        for (int i = 1; i <= 20; ++i)
            ParamsTestHostSet(target, 1, static_cast<float>(i) / 4.0f);
    }).join();
    params.GetVector()[2].SetValue(6.0);
    params.GetVector()[2].SetValue(7.0);
    // Nothing may arrive yet although both threads have ended, since delivery is left to the main
    // loop.
    for (AUHostAdapterTest::CEventRecorder& recorder : recorders)
        EXPECT_EQ(recorder.Take(), "");
    loop.Run();
    for (AUHostAdapterTest::CEventRecorder& recorder : recorders)
    {
        EXPECT_EQ(recorder.Take(), "v");
        EXPECT_TRUE(recorder.AllOnMainThread());
    }
    EXPECT_EQ(params.GetAt(0).GetValue(), 3.0);
    EXPECT_EQ(params.GetAt(1).GetValue(), 5.0);
    EXPECT_EQ(params.GetAt(2).GetValue(), 7.0);
}

TEST(AUHostParamsTest, UnboundOrDestroyedAdaptersReceiveNothingMore)
{
    AUHostAdapterTest::CScriptedUnitInstance unit(
        ParamsTestScript({ParamsTestParameter(0, kAudioUnitParameterUnit_Generic, 0, 10)}));
    AUTest::CDrivenMainLoop loop;
    // Declared before both adapters, so it is still there for as long as either of them can raise
    // an event.
    AUHostAdapterTest::CEventRecorder recorder;
    CParamsTestParams kept(unit);
    recorder.Listen(kept.GetVector()[0].GetValueChangedEvent(), 'v');
    recorder.Listen(kept.GetVector()[0].GetBeginCaptureEvent(), 'b');
    // A second adapter on the same unit and parameter. Its events are recorded as 'w', so a late
    // delivery could be told from one of the kept adapter.
    auto destroyed = std::make_unique<CParamsTestParams>(unit);
    recorder.Listen(destroyed->GetVector()[0].GetValueChangedEvent(), 'w');

    // These leave a gesture and a value change waiting for the main loop. Unbinding the one
    // adapter and destroying the other must also drop what is already waiting, not just later
    // changes.
    kept.GetVector()[0].BeginCapture();
    kept.GetVector()[0].SetValue(1.0);
    kept.GetVector()[0].SetAudioUnit(nullptr, 0);
    destroyed.reset();
    ParamsTestHostSet(unit, 0, 2.0f);
    loop.Run();
    EXPECT_EQ(recorder.Take(), "");
}

TEST(AUHostParamsTest, BeginCaptureFromTwoThreadsAnnouncesOnceWhileTheUnitsGesturesArrive)
{
    AUHostAdapterTest::CScriptedUnitInstance unit(
        ParamsTestScript({ParamsTestParameter(0, kAudioUnitParameterUnit_Generic, 0, 10)}));
    AUTest::CDrivenMainLoop loop;

    // Another listener of the parameter counts the gestures sent by everyone but the unit,
    // which sends its own as from this listener.
    struct SProbeCounts
    {
        std::atomic<int> begins{0};
        std::atomic<int> ends{0};
    } counts;
    // The lambda captures nothing, so it can serve as a C callback, and the counters reach it
    // through refCon. The probe is registered for begin and end only, so whatever is not a begin
    // is an end.
    auto probeProc = [](void* refCon, void*, const AudioUnitEvent* event, UInt64, AudioUnitParameterValue) {
        auto* c = static_cast<SProbeCounts*>(refCon);
        ++(event->mEventType == kAudioUnitEvent_BeginParameterChangeGesture ? c->begins : c->ends);
    };
    AUEventListenerRef probe = nullptr;
    // The probe is attached to the main run loop, so its callback runs inside loop.Run like the
    // deliveries to the adapter.
    ASSERT_EQ(AUEventListenerCreate(probeProc, &counts,
                                    static_cast<CFRunLoopRef>(const_cast<void*>(
                                        GetCFRunLoopFromEventLoop(GetMainEventLoop()))),
                                    kCFRunLoopDefaultMode, 0.05f, 0.05f, &probe),
              noErr);
    auto unitGesture = [&](AudioUnitEventType type) {
        AudioUnitEvent event{};
        event.mEventType = type;
        event.mArgument.mParameter = {unit, 0, kAudioUnitScope_Global, 0};
        return event;
    };
    for (AudioUnitEventType type : {kAudioUnitEvent_BeginParameterChangeGesture, kAudioUnitEvent_EndParameterChangeGesture})
    {
        const AudioUnitEvent event = unitGesture(type);
        ASSERT_EQ(AUEventListenerAddEventType(probe, nullptr, &event), noErr);
    }

    {
        // The inner scope destroys the recorder and the adapter before the probe is disposed of
        // and the unit goes away.
        CParamsTestParams params(unit);
        CParamsTestParam& param = params.GetVector()[0];
        AUHostAdapterTest::CEventRecorder recorder;
        recorder.Listen(param.GetBeginCaptureEvent(), 'b');
        recorder.Listen(param.GetEndCaptureEvent(), 'e');
        constexpr int kRounds = 25;
        std::string expected;
        for (int round = 0; round < kRounds; ++round)
        {
            // The probe is named as the sender, so it is not told of these two gestures while the
            // adapter is. The probe's counters are left with what the adapter announces.
            for (AudioUnitEventType type :
                 {kAudioUnitEvent_BeginParameterChangeGesture, kAudioUnitEvent_EndParameterChangeGesture})
            {
                const AudioUnitEvent event = unitGesture(type);
                AUEventListenerNotify(probe, nullptr, &event);
            }
            // The racers wait on a relaxed flag, which orders nothing: the main loop's
            // deliveries and their captures are concurrent.
            std::atomic<bool> go{false};
            auto racer = [&param, &go] {
                while (!go.load(std::memory_order_relaxed))
                    std::this_thread::yield();
                // Both threads make the same call and only one may announce the gesture. The other
                // has to find the capture already begun.
                param.BeginCapture();
            };
            std::thread first(racer);
            std::thread second(racer);
            // Delivers the unit's begin and end before the racers are let go. Their capture
            // therefore starts from the released state, and the order of the recorded letters is
            // the same in each round.
            loop.Run();
            go.store(true, std::memory_order_relaxed);
            first.join();
            second.join();
            EXPECT_TRUE(param.IsCapturing());
            loop.Run();
            param.EndCapture();
            loop.Run();
            // The first "be" is the unit's gesture and the second comes from the racers' begin and
            // the EndCapture after it. After 25 rounds the text has 100 letters.
            expected += "bebe";
        }
        EXPECT_EQ(recorder.Take(), expected);
        // One begin per round makes 25. If both racers had announced theirs, it would be up to 50.
        EXPECT_EQ(counts.begins.load(), kRounds);
        EXPECT_EQ(counts.ends.load(), kRounds);
    }
    EXPECT_EQ(AUListenerDispose(probe), noErr);
}

// Real units hosted from their bundles: the product's own and the kit's gain effect.
TEST(AUHostParamsTest, RealUnitsCollectionsFollowTheirParameterInfos)
{
    FileSystemTest::CTempFolder root;
    FileSystemTest::CScopedEnvironment home("VANTRY_HOME", AUHostTest::ProductHome().c_str());
    AUHostTest::SEntry gain;
    gain.subtype = "tgbn";
    gain.name = "Vantry Tests: Gain";
    AUHostTest::MakeBundle(root, "plugins", "Gain", AUHostTest::InfoPlist("Gain", {gain}), AUHostTest::ModuleB());
    // The registry is scanned again once the variable is restored.
    struct SParamsTestRescanOnExit
    {
        ~SParamsTestRescanOnExit() { AudioComponentTestRescanBundles(); }
    } rescanOnExit;
    const std::string pluginPath = std::string(VANTRY_COMPONENTS_DIR) + ":" + (root / "plugins");
    // Declared after rescanOnExit and so destroyed before it. The closing scan then runs with the
    // old path and drops the test's bundle from the registry.
    FileSystemTest::CScopedEnvironment pathVariable("VANTRY_AU_PLUGIN_PATH", pluginPath.c_str());
    // Needed because the registry has to pick up the path that was just set before a component can
    // be found.
    AudioComponentTestRescanBundles();

    const AudioComponentDescription product{AUHostUnit::Code("aumf"), AUHostUnit::Code("MrMu"),
                                            AUHostUnit::Code("Qlla"), 0, 0};
    const AudioComponentDescription kitGain{kAudioUnitType_Effect, AUHostUnit::Code("tgbn"),
                                            AUHostUnit::kScriptedManufacturer, 0, 0};
    for (const AudioComponentDescription& desc : {product, kitGain})
    {
        SCOPED_TRACE(desc.componentSubType);
        AudioComponent component = AudioComponentFindNext(nullptr, &desc);
        ASSERT_NE(component, nullptr);
        AudioUnit unit = nullptr;
        ASSERT_EQ(AudioComponentInstanceNew(component, &unit), noErr);
        {
            // The adapter lives only in this block, so it lets go of the unit before the unit is
            // disposed of below.
            CParamsTestParams params(unit);
            UInt32 size = 0;
            Boolean writable = false;
            ASSERT_EQ(AudioUnitGetPropertyInfo(unit, kAudioUnitProperty_ParameterList, kAudioUnitScope_Global, 0,
                                               &size, &writable),
                      noErr);
            // An id takes 4 bytes, so a list of 12 bytes holds three.
            std::vector<AudioUnitParameterID> ids(size / 4);
            ASSERT_EQ(AudioUnitGetProperty(unit, kAudioUnitProperty_ParameterList, kAudioUnitScope_Global, 0,
                                           ids.data(), &size),
                      noErr);
            ASSERT_GT(ids.size(), 0u);
            // Besides the count, the order must match, as the loop compares the parameter at i
            // with the id at i.
            ASSERT_EQ(params.GetCount(), static_cast<int>(ids.size()));
            for (size_t i = 0; i < ids.size(); ++i)
            {
                AudioUnitParameterInfo info{};
                size = sizeof(info);
                ASSERT_EQ(AudioUnitGetProperty(unit, kAudioUnitProperty_ParameterInfo, kAudioUnitScope_Global, ids[i],
                                               &info, &size),
                          noErr);
                // The fixed field may be filled to its last byte without a terminator, so the
                // length is limited to the size of the field.
                std::string name(info.name, strnlen(info.name, sizeof(info.name)));
                // The CF name is used only if the flag is set and the pointer is not null.
                // Otherwise the name from the fixed field stays.
                if ((info.flags & kAudioUnitParameterFlag_HasCFNameString) && info.cfNameString)
                    name = AUHostTest::Text(info.cfNameString);
                // The bound keeps the lookup inside the 26 entries of the table. A custom unit,
                // kind 26, gets its text in the next step.
                std::string unitText = info.unit < 26 ? kParamsTestUnitTexts[info.unit] : "";
                if (info.unit == kAudioUnitParameterUnit_CustomUnit)
                    unitText = AUHostTest::Text(info.unitName);
                // The test's own read was handed its own references, apart from those given to the
                // adapter. They are released only after both texts are copied, and unitName only
                // for a custom unit, as it has no meaning for other kinds.
                if (info.flags & kAudioUnitParameterFlag_CFNameRelease)
                {
                    if (info.cfNameString)
                        CFRelease(info.cfNameString);
                    if (info.unit == kAudioUnitParameterUnit_CustomUnit && info.unitName)
                        CFRelease(info.unitName);
                }
                const CParamsTestParam& param = params.GetVector()[static_cast<int>(i)];
                const Vantry::DataModel::Objects::IConstParamInfo& described = param.GetInfo();
                SCOPED_TRACE(name);
                EXPECT_EQ(param.GetParameterID(), ids[i]);
                EXPECT_EQ(std::string(described.GetName()), name);
                EXPECT_EQ(std::string(described.GetUnit()), unitText);
                EXPECT_EQ(described.GetType(), ParamsTestTypeOf(info.unit));
                EXPECT_EQ(described.GetMin(), info.minValue);
                EXPECT_EQ(described.GetMax(), info.maxValue);
                EXPECT_EQ(described.GetDefault(), info.defaultValue);
                AudioUnitParameterValue value = 0;
                // Reads the value straight from the unit, so the adapter is compared with the
                // unit's current value rather than with the default from the description.
                ASSERT_EQ(AudioUnitGetParameter(unit, ids[i], kAudioUnitScope_Global, 0, &value), noErr);
                EXPECT_EQ(param.GetValue(), value);
            }
        }
        EXPECT_EQ(AudioComponentInstanceDispose(unit), noErr);
    }
}

} // namespace
