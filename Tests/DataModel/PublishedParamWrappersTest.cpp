/*
 * Checks the wrappers that present plug-in values, MIDI controller settings, switches and pane
 * values as parameters with a description, a value and a change event. Factory functions build a
 * wrapper over a target given by pointer; the tests own the wrapper through a unique_ptr and
 * declare the target earlier, so the target outlives it. Descriptions are compared in tables, and
 * writes are followed into the target to see how they are converted. Counted notifications then
 * separate the wrappers that pass on their target's event from those that notify after a write by
 * themselves.
 */
#include <gtest/gtest.h>

#include "DataModel/DescriptionTestSupport.h"
#include "Support/TimerTestSupport.h"
#include "Vantry/Audio/Plugin/CMIDICCMessage.h"
#include "Vantry/Audio/Plugin/CMIDICCSetting.h"
#include "Vantry/DataModel/Objects/CParamValueToText.h"
#include "Vantry/DataModel/PublishedParamWrappers.h"
#include "Support/NonFinite.h"

#include <cmath>
#include <limits>
#include <memory>
#include <string>

using namespace Vantry::DataModel;
using Vantry::Audio::Plugin::CMIDICCMessage;
using Vantry::Audio::Plugin::CMIDICCSetting;
using Vantry::Core::CEventProvider;
using Vantry::Core::IEventProvider;
using Vantry::DataModel::Objects::CCaptureParam;
using Vantry::DataModel::Objects::CCaptureParamTimerProxy;
using Vantry::DataModel::Objects::CParamInfo;
using Vantry::DataModel::Objects::ICaptureParam;
using Vantry::DataModel::Objects::IConstParamInfo;
using VantryTest::CNotificationCounter;

namespace {

// The expected maximum where a value has no upper limit of its own. The comparison is exact, so
// infinity would not match.
constexpr double kLargest = std::numeric_limits<double>::max();

// An enable switch firing its event on changes only.
class CSwitch : public virtual Vantry::Core::IEnable
{
public:
    bool IsEnabled() const override { return m_bEnabled; }
    IEventProvider& GetEnableChangedEvent() const override { return m_Changed; }
    void SetEnabled(bool enabled) override
    {
        // Writing the current state is silent. The tests rely on this: a notification after such a
        // write can then come from the wrapper alone.
        if (enabled == m_bEnabled)
            return;
        m_bEnabled = enabled;
        m_Changed.Notify();
    }

    // Open to the tests so that they can choose a starting state without firing the event.
    bool m_bEnabled = false;
    // Mutable because the const getter hands out a reference through which listeners attach.
    mutable CEventProvider m_Changed;
};

// A read-only plug-in value.
template <class T>
class TPluginValue : public virtual Vantry::Core::TIConstValue<T>
{
public:
    IEventProvider& GetValueChangedEvent() const override { return m_Changed; }
    T GetValue() const override { return m_Value; }

    // Assigning this does not notify. A test changes the value and then fires m_Changed itself,
    // which keeps the two steps apart.
    T m_Value{};
    mutable CEventProvider m_Changed;
};

// Returns an owned string, so the text does not depend on the object handed back by ValueToText.
// The converter is used without a null check, so call this just for descriptions that have one.
std::string Text(const IConstParamInfo& info, double value)
{
    return info.GetValueToText()->ValueToText(value).GetString();
}

// What a row of the description table expects.
struct SExpected
{
    // The tables fill this struct by position, so changing the order of the fields changes the
    // meaning of the rows.
    const char* pName;
    const char* pUnit;
    double min;
    double max;
    double defaultValue;
    // In the rows below 0 goes with the switches, 1 with channels, CC numbers, curves and counts,
    // and 2 with values held as doubles.
    unsigned int type;
    // Value and its text, when the row pins the value-to-text.
    double textValue;
    // Null leaves the text unchecked, and textValue is then ignored.
    const char* pText;
};

// Uses non-fatal expectations, so a wrong description reports its mismatches together, with the
// row label telling where they belong.
void ExpectDescription(const IConstParamInfo& info, const SExpected& expected, const std::string& row)
{
    EXPECT_STREQ(expected.pName, info.GetName()) << row;
    // EXPECT_STREQ treats a null pointer and "" as different, so a missing unit is turned into an
    // empty one before comparing.
    EXPECT_STREQ(expected.pUnit, info.GetUnit() ? info.GetUnit() : "") << row;
    EXPECT_EQ(expected.min, info.GetMin()) << row;
    EXPECT_EQ(expected.max, info.GetMax()) << row;
    EXPECT_EQ(expected.defaultValue, info.GetDefault()) << row;
    EXPECT_EQ(expected.type, info.GetType()) << row;
    if (expected.pText)
    {
        // One side is a std::string, so this compares characters and not pointers.
        EXPECT_EQ(expected.pText, Text(info, expected.textValue)) << row;
    }
}

// Supplies the parameter and the MIDI setting that the wrappers refer to. As fixture members both
// outlive the wrappers, which are locals of the test bodies.
class PublishedParamWrappersTest : public ::testing::Test
{
protected:
    PublishedParamWrappersTest()
    {
        // A range that is not symmetric, with a default equal to neither bound, shows which of the
        // three numbers a wrapper took over. The local description ends with the constructor, so
        // its contents are copied into m_Gain.
        CParamInfo gain(2, "Gain", "dB", "", nullptr, -60.0, 12.0, 0.0);
        m_Gain.GetDescription().CopyFrom(gain);
    }

    CCaptureParam m_Gain;
    CMIDICCSetting m_Setting;
};

} // namespace

// The index goes into the name unchanged and without padding: 0 gives "input0" and 12 gives
// "output12". The first argument of MakeMIDICCSettingParamName picks output for true and input for
// false, and the Number enumerators publish as "cc".
TEST(PublishedParamNames, IndexedNamesAreZeroBasedDecimal)
{
    EXPECT_EQ(std::string("dsp.input0.paused"), MakeIndexedName("dsp.input%d.paused", 0).GetString());
    EXPECT_EQ(std::string("midi.output12.cc"),
        MakeMIDICCSettingParamName(true, 12, EMIDICCSettingParam::Number).GetString());
    EXPECT_EQ(std::string("midi.input3.enabled"),
        MakeMIDICCSettingParamName(false, 3, EMIDICCSettingParam::Enabled).GetString());
    EXPECT_STREQ("dsp.output_busses_count", GetAudioSetupParamName(EAudioSetupValue::OutputBussesCount));
    EXPECT_STREQ("midi.last_message.cc", GetLastMessageParamName(ELastMessageValue::Number));
    EXPECT_STREQ("automationEnabled", GetControlSetupParamName(EControlSetupParam::AutomationEnabled));
}

// Builds one wrapper per published value and compares their descriptions in a single table. The
// targets come first, then the wrappers, then the rows that refer to the wrappers.
TEST_F(PublishedParamWrappersTest, DescriptionsOfThePluginModelsExports)
{
    TPluginValue<double> rate;
    TPluginValue<double> blockSize;
    TPluginValue<int> count;
    CMIDICCMessage message;
    CSwitch modelSwitch;
    // Both switches start on because the description takes its default from the state found at
    // creation. That is why the "link1.enabled" and "alive" rows expect a default of 1.
    modelSwitch.m_bEnabled = true;
    CSwitch object;
    object.m_bEnabled = true;
    CCaptureParam source;
    TestSupport::CHandTimerSource timers;
    // The pause wrapper acts on the timer proxy and not on the source parameter, so it needs this
    // extra layer.
    CCaptureParamTimerProxy proxy(&source, &timers);

    std::unique_ptr<CConstDoubleValueParamWrapper> sampleRate(CreateAudioSetupParam(EAudioSetupValue::SampleRate, &rate));
    std::unique_ptr<CConstDoubleValueParamWrapper> maxBlock(
        CreateAudioSetupParam(EAudioSetupValue::MaxBlockSize, &blockSize));
    std::unique_ptr<CConstIntValueParamWrapper> inputs(
        CreateAudioSetupParam(EAudioSetupValue::ConnectedInputsCount, &count, 8));
    // No count is passed here, so the maximum is 2147483647, the largest 32-bit int. The inputs
    // wrapper above was given 8 and reports 8 as its maximum.
    std::unique_ptr<CConstIntValueParamWrapper> busses(CreateAudioSetupParam(EAudioSetupValue::OutputBussesCount, &count));
    std::unique_ptr<CParamPausedWrapper> paused(CreatePausedParam(&proxy, "dsp.input0.paused"));
    std::unique_ptr<CMIDICCMessageParamWrapper> lastChannel(
        CreateLastMessageParam(ELastMessageValue::Channel, &message));
    std::unique_ptr<CMIDICCMessageParamWrapper> lastCC(CreateLastMessageParam(ELastMessageValue::Number, &message));
    // The description passed last supplies the prefix of the name, which gives "Gain Channel", and
    // for Min and Max also the unit and the range.
    std::unique_ptr<ICaptureParam> channel(CreateMIDICCSettingParam(EMIDICCSettingParam::Channel, &m_Setting, m_Gain.GetInfo()));
    std::unique_ptr<ICaptureParam> cc(CreateMIDICCSettingParam(EMIDICCSettingParam::Number, &m_Setting, m_Gain.GetInfo()));
    std::unique_ptr<ICaptureParam> min(CreateMIDICCSettingParam(EMIDICCSettingParam::Min, &m_Setting, m_Gain.GetInfo()));
    std::unique_ptr<ICaptureParam> max(CreateMIDICCSettingParam(EMIDICCSettingParam::Max, &m_Setting, m_Gain.GetInfo()));
    std::unique_ptr<ICaptureParam> enabled(
        CreateMIDICCSettingParam(EMIDICCSettingParam::Enabled, &m_Setting, m_Gain.GetInfo()));
    std::unique_ptr<CEnableParamWrapper> objectEnabled(CreateEnabledParam(&object, "link1.enabled"));
    std::unique_ptr<CEnableParamWrapper> alive(CreateAliveParam(&modelSwitch));

    // The rows hold references to descriptions inside the wrappers, so the wrappers have to stay
    // alive until the loop is done.
    const struct
    {
        const IConstParamInfo& info;
        SExpected expected;
    } rows[] = {
        {sampleRate->GetInfo(), {"Sample Rate", "Hz", 0.0, kLargest, 0.0, 2, 0.0, nullptr}},
        {maxBlock->GetInfo(), {"Max Block Size", "samples", 0.0, kLargest, 0.0, 2, 0.0, nullptr}},
        {inputs->GetInfo(), {"Connected Audio Inputs", "", 0.0, 8.0, 0.0, 1, 0.0, nullptr}},
        {busses->GetInfo(), {"Audio Output Busses", "", 0.0, 2147483647.0, 0.0, 1, 0.0, nullptr}},
        {paused->GetInfo(), {"dsp.input0.paused", "", 0.0, 1.0, 0.0, 0, 0.0, nullptr}},
        {lastChannel->GetInfo(), {"Channel", "", 1.0, 16.0, 1.0, 1, 0.0, nullptr}},
        {lastCC->GetInfo(), {"CC", "", 0.0, 127.0, 0.0, 1, 0.0, nullptr}},
        {channel->GetInfo(), {"Gain Channel", "", 0.0, 16.0, 0.0, 1, 3.0, "3"}},
        {cc->GetInfo(), {"Gain CC", "", 0.0, 127.0, 65.0, 1, 65.0, "65"}},
        {min->GetInfo(), {"Gain min", "dB", -60.0, 12.0, 0.0, 2, 0.0, nullptr}},
        {max->GetInfo(), {"Gain max", "dB", -60.0, 12.0, 0.0, 2, 0.0, nullptr}},
        {enabled->GetInfo(), {"Gain Enabled", "", 0.0, 1.0, 0.0, 0, 1.0, "On"}},
        {objectEnabled->GetInfo(), {"link1.enabled", "", 0.0, 1.0, 1.0, 0, 0.0, "disabled"}},
        {alive->GetInfo(), {"alive", "", 0.0, 1.0, 1.0, 0, 1.0, "alive"}},
    };
    // Labels count from zero: a failure in "row 4" belongs to the fifth entry, the pause switch.
    int index = 0;
    for (const auto& row : rows)
        ExpectDescription(row.info, row.expected, "row " + std::to_string(index++));
    // A table row pins the text of one value. The opposite state of these two switches is checked
    // here, so that both words are covered.
    EXPECT_EQ("asleep", Text(alive->GetInfo(), 0.0));
    EXPECT_EQ("Off", Text(enabled->GetInfo(), 0.0));
}

// Covers the variants shown in dialogs, whose names, ranges and defaults differ from the published
// ones for the same setting.
TEST_F(PublishedParamWrappersTest, DescriptionsOfTheSettingsDialogs)
{
    // The output flag changes the channel range: an output goes from 1 to 16 with default 1, an
    // input from 0 to 16 with default 0. Min and Max default to the matching end of the Gain
    // range, -60 and 12, whereas CreateMIDICCSettingParam gives both of them Gain's own default of
    // 0.
    const struct
    {
        EControlSetupParam which;
        bool output;
        double min;
        double max;
        double defaultValue;
        unsigned int type;
    } rows[] = {
        {EControlSetupParam::AutomationEnabled, false, 0.0, 1.0, 0.0, 0},
        {EControlSetupParam::MIDIEnabled, true, 0.0, 1.0, 0.0, 0},
        {EControlSetupParam::Channel, true, 1.0, 16.0, 1.0, 1},
        {EControlSetupParam::Channel, false, 0.0, 16.0, 0.0, 1},
        {EControlSetupParam::Number, false, 0.0, 127.0, 65.0, 1},
        {EControlSetupParam::Curve, false, 0.0, 12.0, 6.0, 1},
        {EControlSetupParam::Min, false, -60.0, 12.0, -60.0, 2},
        {EControlSetupParam::Max, false, -60.0, 12.0, 12.0, 2},
    };
    for (const auto& row : rows)
    {
        std::unique_ptr<ICaptureParam> wrapper(
            CreateControlSetupParam(row.which, &m_Setting, row.output, m_Gain.GetInfo()));
        const IConstParamInfo& info = wrapper->GetInfo();
        // Both channel rows carry the same label, so tell them apart by the expected minimum, 1 or
        // 0.
        const std::string name = GetControlSetupParamName(row.which);
        EXPECT_EQ(row.min, info.GetMin()) << name;
        EXPECT_EQ(row.max, info.GetMax()) << name;
        EXPECT_EQ(row.defaultValue, info.GetDefault()) << name;
        EXPECT_EQ(row.type, info.GetType()) << name;
    }
    std::unique_ptr<ICaptureParam> min(CreateControlSetupParam(EControlSetupParam::Min, &m_Setting, false, m_Gain.GetInfo()));
    // The dialog keeps the plain parameter name; the published wrapper for the same bound is
    // called "Gain min".
    EXPECT_STREQ("Gain", min->GetInfo().GetName());
    EXPECT_STREQ("dB", min->GetInfo().GetUnit());

    CMIDICCMessage message;
    std::unique_ptr<CMIDICCMessageParamWrapper> inputTable(
        CreateLastMessageParam(ELastMessageValue::Channel, &message, 0));
    // The trailing 0 in the call lowers the minimum from the usual 1, and the default moves down
    // with it.
    EXPECT_EQ(0.0, inputTable->GetInfo().GetMin());
    EXPECT_EQ(0.0, inputTable->GetInfo().GetDefault());

    CDoubleValue rate;
    std::unique_ptr<CDoubleValueParamWrapper> general(CreateGeneralPaneValueParam(&rate));
    // The empty name and unit are part of the expectation: this wrapper describes nothing but its
    // range, 1 to 500, and its default of 20.
    ExpectDescription(general->GetInfo(), {"", "", 1.0, 500.0, 20.0, 2, 0.0, nullptr}, "general");
    CSwitch learner;
    std::unique_ptr<CEnableParamWrapper> learn(CreateLearnParam(&learner));
    ExpectDescription(learn->GetInfo(), {"", "", 0.0, 1.0, 0.0, 0, 0.0, nullptr}, "learn");
}

// Follows writes into m_Setting, whose fields are narrower than the double a parameter accepts.
TEST_F(PublishedParamWrappersTest, WritesReachTheSettingConvertedAndClamped)
{
    std::unique_ptr<ICaptureParam> enabled(
        CreateMIDICCSettingParam(EMIDICCSettingParam::Enabled, &m_Setting, m_Gain.GetInfo()));
    // The setting stores a bool, so 0.6 becomes true and reads back as 1.0, not as 0.6.
    enabled->SetValue(0.6);
    EXPECT_TRUE(m_Setting.IsMIDIEnabled());
    EXPECT_EQ(1.0, enabled->GetValue());
    enabled->SetValue(0.0);
    EXPECT_FALSE(m_Setting.IsMIDIEnabled());

    std::unique_ptr<ICaptureParam> cc(CreateMIDICCSettingParam(EMIDICCSettingParam::Number, &m_Setting, m_Gain.GetInfo()));
    // The fraction is cut off, not rounded: 3.7 becomes 3.
    cc->SetValue(3.7);
    EXPECT_EQ(3, m_Setting.GetNumber());
    // Values beyond the range stop at its end, so 200 is stored as 127.
    cc->SetValue(200.0);
    EXPECT_EQ(127, m_Setting.GetNumber());
    // NaN falls back to the default of 65. The setting held 127 just before, so the old value is
    // not kept either.
    cc->SetValue(kNaN);
    EXPECT_EQ(65, m_Setting.GetNumber());

    std::unique_ptr<ICaptureParam> curve(
        CreateControlSetupParam(EControlSetupParam::Curve, &m_Setting, false, m_Gain.GetInfo()));
    // The value lies above the curve maximum of 12 and also has a fraction; the stored integer is
    // 12, and the wrapper reads back that integer instead of the number written.
    curve->SetValue(12.9);
    EXPECT_EQ(12, m_Setting.GetCurve());
    EXPECT_EQ(12.0, curve->GetValue());

    // The double-backed bounds go to the setting as given.
    std::unique_ptr<ICaptureParam> max(CreateMIDICCSettingParam(EMIDICCSettingParam::Max, &m_Setting, m_Gain.GetInfo()));
    // 40.5 is above Gain's maximum of 12 and is still stored as it is, unlike the CC number.
    max->SetValue(40.5);
    EXPECT_EQ(40.5, m_Setting.GetMax());
    EXPECT_EQ(40.5, max->GetValue());
}

// Compares where notifications come from. Take() returns the count since the last call and starts
// again from zero, so the expected numbers are per step.
TEST_F(PublishedParamWrappersTest, EventsFollowTheirTargets)
{
    // The setting's wrappers share its change event: an unchanged write stays silent.
    std::unique_ptr<ICaptureParam> channel(
        CreateMIDICCSettingParam(EMIDICCSettingParam::Channel, &m_Setting, m_Gain.GetInfo()));
    CNotificationCounter channelEvents(channel->GetValueChangedEvent());
    channel->SetValue(5.0);
    EXPECT_EQ(1, channelEvents.Take());
    channel->SetValue(5.0);
    EXPECT_EQ(0, channelEvents.Take());
    // The change goes straight to another field of the setting, yet the channel wrapper reports
    // it, because the event belongs to the whole setting.
    m_Setting.SetMin(-3.0);
    EXPECT_EQ(1, channelEvents.Take());

    // The table's rows notify after every write.
    std::unique_ptr<ICaptureParam> row(
        CreateControlSetupParam(EControlSetupParam::Channel, &m_Setting, false, m_Gain.GetInfo(), true));
    CNotificationCounter rowEvents(row->GetValueChangedEvent());
    // The setting already holds channel 5 from the earlier write, so its own event stays silent.
    // The single notification is the wrapper's, switched on by the last argument of the factory
    // call.
    row->SetValue(5.0);
    EXPECT_EQ(1, rowEvents.Take());

    // A pause switch has no event of its own target: every write notifies.
    CCaptureParam source;
    TestSupport::CHandTimerSource timers;
    CCaptureParamTimerProxy proxy(&source, &timers);
    std::unique_ptr<CParamPausedWrapper> paused(CreatePausedParam(&proxy, "dsp.input0.paused"));
    CNotificationCounter pausedEvents(paused->GetValueChangedEvent());
    paused->SetValue(1.0);
    EXPECT_TRUE(proxy.IsPaused());
    // Writing the same pause state again still counts, which is why two notifications are expected
    // for one real change.
    paused->SetValue(1.0);
    EXPECT_EQ(2, pausedEvents.Take());

    // The General pane's value notifies on every write, also of the stored value.
    CDoubleValue rate;
    std::unique_ptr<CDoubleValueParamWrapper> general(CreateGeneralPaneValueParam(&rate));
    CNotificationCounter generalEvents(general->GetValueChangedEvent());
    general->SetValue(30.0);
    // Repeats the stored value on purpose: the second notification cannot come from a change.
    general->SetValue(30.0);
    EXPECT_EQ(2, generalEvents.Take());
    EXPECT_EQ(30.0, rate.GetValue());

    // Read-only wrappers fire with their targets.
    TPluginValue<double> sampleRate;
    std::unique_ptr<CConstDoubleValueParamWrapper> rateParam(
        CreateAudioSetupParam(EAudioSetupValue::SampleRate, &sampleRate));
    CNotificationCounter rateEvents(rateParam->GetValueChangedEvent());
    // The new value is set silently and then announced. The wrapper passes on exactly one
    // notification and reads the value from the target at that moment.
    sampleRate.m_Value = 48000.0;
    sampleRate.m_Changed.Notify();
    EXPECT_EQ(1, rateEvents.Take());
    EXPECT_EQ(48000.0, rateParam->GetValue());

    CMIDICCMessage message;
    std::unique_ptr<CMIDICCMessageParamWrapper> lastCC(CreateLastMessageParam(ELastMessageValue::Number, &message));
    CNotificationCounter messageEvents(lastCC->GetValueChangedEvent());
    // The message fires by itself when its number is set, so no explicit Notify is needed here.
    message.SetNumber(7);
    EXPECT_EQ(1, messageEvents.Take());
    EXPECT_EQ(7.0, lastCC->GetValue());
}

// Runs in both directions: a change of the object reaches the wrapper's listeners, and a write to
// the wrapper reaches the object.
TEST(PublishedEnableSwitches, FollowTheObjectAndTheModel)
{
    CSwitch object;
    std::unique_ptr<CEnableParamWrapper> enabled(CreateEnabledParam(&object, "a.enabled"));
    // The switch was off when the wrapper was made, so the default is 0. It is the counterpart of
    // the switches that start on in the description table.
    EXPECT_EQ(0.0, enabled->GetInfo().GetDefault());
    CNotificationCounter events(enabled->GetValueChangedEvent());
    object.SetEnabled(true);
    EXPECT_EQ(1, events.Take());
    EXPECT_EQ(1.0, enabled->GetValue());
    // The write ends in SetEnabled, whose event is the one counted. A second notification from the
    // wrapper would make this 2.
    enabled->SetValue(0.0);
    EXPECT_FALSE(object.IsEnabled());
    EXPECT_EQ(1, events.Take());

    CSwitch model;
    model.m_bEnabled = true;
    std::unique_ptr<CEnableParamWrapper> alive(CreateAliveParam(&model));
    CNotificationCounter aliveEvents(alive->GetValueChangedEvent());
    alive->SetValue(0.0);
    EXPECT_FALSE(model.IsEnabled());
    EXPECT_EQ(1, aliveEvents.Take());

    // A switch without an event of its own notifies after every write.
    CSwitch link;
    std::unique_ptr<CEnableParamWrapper> linkSwitch(CreateSwitchParam(&link));
    CNotificationCounter linkEvents(linkSwitch->GetValueChangedEvent());
    // The link is already off, so CSwitch returns early without firing. The one notification
    // therefore comes from the wrapper after the write.
    linkSwitch->SetValue(0.0);
    EXPECT_EQ(1, linkEvents.Take());
}

// A wrapper over a complete parameter adds nothing of its own: description, event and capture
// state are those of the wrapped object.
TEST(PublishedPaneValues, CaptureParamKeepsItsOwnDescriptionEventAndCapture)
{
    CCaptureParam all;
    all.GetDescription().CopyFrom(CParamInfo(2, "All", "%", "", nullptr, 0.0, 100.0, 50.0));
    std::unique_ptr<CCaptureParamWrapper> wrapper(CreateCaptureParamParam(&all));
    EXPECT_STREQ("All", wrapper->GetInfo().GetName());
    EXPECT_EQ(100.0, wrapper->GetInfo().GetMax());
    // Compares addresses, so a separate event that merely forwards would not be enough.
    EXPECT_EQ(&all.GetValueChangedEvent(), &wrapper->GetValueChangedEvent());
    // Begin and end of a capture pass through to the wrapped parameter. The write lies between
    // them, as a user's drag would, and the capture has to be closed again by the same wrapper.
    wrapper->BeginCapture();
    EXPECT_TRUE(all.IsCapturing());
    wrapper->SetValue(25.0);
    wrapper->EndCapture();
    EXPECT_FALSE(all.IsCapturing());
    EXPECT_EQ(25.0, all.GetValue());

    CBoolValue flag;
    std::unique_ptr<CBoolValueParamWrapper> flagParam(CreateBoolValueParam(&flag));
    // Conversion to bool goes by the same pattern as for the enable setting: 0.6 becomes true.
    flagParam->SetValue(0.6);
    EXPECT_TRUE(flag.GetValue());
    EXPECT_EQ(0u, flagParam->GetInfo().GetType());
}
