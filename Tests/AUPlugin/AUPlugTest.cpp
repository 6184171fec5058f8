// The Audio Unit object over the test filter: construction, version, parameters with their
// host values, gestures and texts, and the bypass between host and model.

#include <gtest/gtest.h>

#include "AUPlugin/AUPluginTestSupport.h"

#include "Vantry/Core/TCommand.h"
#include "VantryExt/AUPlugin/CAUPlug.h"

#include <algorithm>
#include <cmath>
#include <limits>
#include <thread>
#include <string>
#include <vector>

using namespace AUPluginTest;
using TestSupport::ThreadIds;
using TestSupport::ThreadsBesides;
using TestSupport::ThreadsAliveAfterJoins;

namespace {

// Counts the executions of a command.
struct SCounter
{
    void Count() { ++count; }
    int count = 0;
};

// Tests share one fixture: Open fills in the product's shape and builds the unit, the accessors
// below reach into that unit, and the main loop is run by hand through m_Loop.
class AUPlugTest : public ::testing::Test
{
protected:
    // Opens an instance over the test filter with params input params and outputs output params.
    void Open(int params = 2, int outputs = 0)
    {
        // The shape has to be set before the unit is built, because the parameters come from it.
        // The filter's own inputs are counted here without "Bypass", so params = 2 gives three
        // input parameters.
        Product().shape.params = params;
        Product().shape.outputParams = outputs;
        m_pUnit = std::make_unique<AUTest::CUnit>(PlugComponent());
        // A fatal assertion returns from Open alone, and it needs a void function, so Open reports
        // a failed unit this way and not by a return value.
        ASSERT_EQ(m_pUnit->status, noErr);
    }

    // The accessors here dereference m_pUnit, so they may be used only after Open and before a
    // reset.
    AudioUnit Unit() const { return *m_pUnit; }
    CAUPlug& Object() const { return *Plug(*m_pUnit); }
    // Index 0 is "Bypass"; the filter's own parameters start at 1. For inputs the index equals the
    // parameter ID.
    VantryExt::AUPlugin::CAUParamAdapter& Input(int i) const { return Object().GetInputParams().GetVector()[i]; }

    Float32 KitValue(AudioUnitParameterID id) const
    {
        // Host values lie between 0 and 1, so a value still at -1 shows that the read delivered
        // nothing.
        Float32 value = -1.0f;
        AudioUnitGetParameter(Unit(), id, kAudioUnitScope_Global, 0, &value);
        return value;
    }

    // On success the caller takes over info.cfNameString and has to release it.
    AudioUnitParameterInfo Info(AudioUnitParameterID id, OSStatus expected = noErr) const
    {
        AudioUnitParameterInfo info{};
        UInt32 size = sizeof(info);
        // For this property the element argument carries the parameter ID.
        EXPECT_EQ(AudioUnitGetProperty(Unit(), kAudioUnitProperty_ParameterInfo, kAudioUnitScope_Global, id, &info,
                      &size),
            expected);
        return info;
    }

    // Members are destroyed in reverse order, so the unit closes first, while the hooks and the
    // loop still exist. Keep m_pUnit last.
    AUTest::CDrivenMainLoop m_Loop;
    CTestHooks m_Hooks;
    std::unique_ptr<AUTest::CUnit> m_pUnit;
};

} // namespace

TEST_F(AUPlugTest, TheMIDIInputRoomIsReservedAndEmpty)
{
    Open();
    EXPECT_EQ(Object().GetMIDIInputEvents().GetCapacity(), 2048);
    EXPECT_EQ(Object().GetMIDIInputEvents().GetCount(), 0);
}

TEST_F(AUPlugTest, ParametersAreTheInputsThenTheOutputsNamedOUT)
{
    // 13 DSP params behind "Bypass" make 14 input params.
    Open(13, 2);
    EXPECT_EQ(Object().GetInputParams().GetCount(), 14);
    EXPECT_EQ(Object().GetOutputParams().GetCount(), 2);
    // Output IDs continue after the inputs: inputs take 0 to 13, outputs 14 and 15, which makes 16
    // the first invalid ID.
    EXPECT_EQ(Object().GetOutputParams().GetVector()[0].GetParameterID(), 14u);
    AudioUnitParameterInfo info = Info(14);
    EXPECT_STREQ(info.name, "OUT:out0");
    EXPECT_EQ(Text(info.cfNameString), "OUT:out0");
    CFRelease(info.cfNameString);
    info = Info(0);
    EXPECT_STREQ(info.name, "Bypass");
    CFRelease(info.cfNameString);
    Info(16, kAudioUnitErr_InvalidParameter);
}

TEST_F(AUPlugTest, VersionTextsPackIntoTheComponentVersion)
{
    struct SCase
    {
        const char* text;
        UInt32 version;
    };
    // Major, minor and fix take one byte each, so "1.2.3" gives 0x10203. With only two parts, a
    // two-digit minor is split into minor and fix: "2.32" becomes 2.3.2 and "2.05" becomes 2.0.5.
    // A missing part counts as 0, a fourth is dropped, and the unreadable major of "x.1" gives 0.
    const SCase cases[] = {{"1.2.3", 0x10203}, {"2.3", 0x20300}, {"2.32", 0x20302}, {"2.05", 0x20005},
        {"4", 0x40000}, {"1.2.3.4", 0x10203}, {"x.1", 0x100}};
    for (const SCase& c : cases)
        EXPECT_EQ(VantryExt::AUPlugin::PackVersion(c.text), c.version) << c.text;
    Open();
    EXPECT_EQ(static_cast<UInt32>(Object().Version()), 0x10203u);
}

TEST_F(AUPlugTest, ParameterInfoDescribesEachParameter)
{
    const std::string longName(60, 'n');
    // The edit is set before Open so that the instance is built with the long name. It captures
    // longName by reference, so the string must outlive each Open in the loop below.
    Product().edit = [&](TestSupport::CTestPluginFilter& filter) {
        filter.GetOwnInputParams().GetVector()[0].SetName(longName.c_str());
    };
    // The last flag hands the CF name over to the reader, which is why each successful read is
    // followed by a CFRelease.
    constexpr UInt32 base = kAudioUnitParameterFlag_IsReadable | kAudioUnitParameterFlag_CanRamp |
        kAudioUnitParameterFlag_IsHighResolution | kAudioUnitParameterFlag_ValuesHaveStrings |
        kAudioUnitParameterFlag_IsWritable | kAudioUnitParameterFlag_HasCFNameString |
        kAudioUnitParameterFlag_CFNameRelease;
    struct SCase
    {
        int outputs;
        AudioUnitParameterID id;
        UInt32 flags;
        AudioUnitParameterUnit unit;
        std::string name;
    };
    // One output parameter is enough to add IsElementMeta to the inputs too, as the two "Bypass"
    // rows show. With one filter parameter the IDs are 0 for "Bypass", 1 for the input and 2 for
    // the output.
    const SCase cases[] = {
        {0, 0, base, kAudioUnitParameterUnit_Boolean, "Bypass"},
        {0, 1, base, kAudioUnitParameterUnit_CustomUnit, longName.substr(0, 51)},
        {1, 0, base | kAudioUnitParameterFlag_IsElementMeta, kAudioUnitParameterUnit_Boolean, "Bypass"},
        {1, 2, base | kAudioUnitParameterFlag_IsElementMeta, kAudioUnitParameterUnit_CustomUnit, "OUT:out0"},
    };
    for (const SCase& c : cases)
    {
        Open(1, c.outputs);
        AudioUnitParameterInfo info = Info(c.id);
        EXPECT_EQ(info.flags, c.flags) << c.id;
        EXPECT_EQ(info.unit, c.unit) << c.id;
        EXPECT_EQ(std::string(info.name), c.name) << c.id;
        // The C name field holds 52 bytes, so 51 characters fit and the last byte must stay the
        // terminator.
        EXPECT_EQ(info.name[51], 0);
        // Only the C name is cut: the CF string still carries all 60 characters.
        EXPECT_EQ(Text(info.cfNameString).size(), c.name == longName.substr(0, 51) ? 60u : c.name.size());
        // A custom unit needs a unit string, here empty because the parameter has no unit text; a
        // Boolean one leaves the pointer null.
        if (c.unit == kAudioUnitParameterUnit_CustomUnit)
            EXPECT_EQ(Text(info.unitName), "");
        else
            EXPECT_EQ(info.unitName, nullptr);
        EXPECT_EQ(info.minValue, 0.0f);
        EXPECT_EQ(info.maxValue, 1.0f);
        CFRelease(info.cfNameString);
        // Close before the next Open, since make_unique would otherwise build the new instance
        // while the old one is still alive.
        m_pUnit.reset();
    }
    Open(1, 0);
    AudioUnitParameterInfo info{};
    // ID 0 is valid in the global scope, so the refusal comes from the input scope alone.
    EXPECT_EQ(Object().GetParameterInfo(kAudioUnitScope_Input, 0, info), kAudioUnitErr_InvalidParameter);
}

TEST_F(AUPlugTest, TheReportedDefaultIsTheInitialValue)
{
    // The test params run from 0 to 200 with the default 100.
    Open(1);
    AudioUnitParameterInfo info = Info(1);
    CFRelease(info.cfNameString);
    EXPECT_FLOAT_EQ(info.defaultValue, 0.5f);
    EXPECT_FLOAT_EQ(KitValue(1), 0.5f);
    Input(1).SetValue(50.0);
    // The host sees the plain value scaled to its range: 50 / 200 = 0.25.
    EXPECT_FLOAT_EQ(KitValue(1), 0.25f);
    // The default stays that of the end of construction.
    info = Info(1);
    CFRelease(info.cfNameString);
    EXPECT_FLOAT_EQ(info.defaultValue, 0.5f);
}

TEST_F(AUPlugTest, HostValuesAreClampedAndNonFiniteOnesRefused)
{
    Open(1);
    struct SCase
    {
        Float32 host;
        OSStatus status;
        double plain;
    };
    // The rows depend on their order: the two refused values must leave the 50 set by the third
    // row. 1.5 is clamped to 1, which is 200 in plain terms, and -0.2 to 0.
    const SCase cases[] = {
        {1.5f, noErr, 200.0},
        {-0.2f, noErr, 0.0},
        {0.25f, noErr, 50.0},
        {std::numeric_limits<Float32>::quiet_NaN(), paramErr, 50.0},
        {std::numeric_limits<Float32>::infinity(), paramErr, 50.0},
    };
    for (const SCase& c : cases)
    {
        EXPECT_EQ(AudioUnitSetParameter(Unit(), 1, kAudioUnitScope_Global, 0, c.host, 0), c.status) << c.host;
        EXPECT_DOUBLE_EQ(Input(1).GetValue(), c.plain) << c.host;
    }
    // The adapter alone ignores a NaN as well.
    Input(1).SetHostValue(std::numeric_limits<float>::quiet_NaN());
    EXPECT_DOUBLE_EQ(Input(1).GetValue(), 50.0);
    EXPECT_TRUE(std::isfinite(KitValue(1)));
}

TEST_F(AUPlugTest, TheHostSettingTheCurrentValueFiresNothing)
{
    Open(1);
    SCounter counter;
    Vantry::Core::TCommand<SCounter> command(&counter, &SCounter::Count);
    Input(1).GetValueChangedEvent().AddListener(&command);
    // 0.5 is the default, 100 of 200, so this set changes nothing; 0.75 below does.
    EXPECT_EQ(AudioUnitSetParameter(Unit(), 1, kAudioUnitScope_Global, 0, 0.5f, 0), noErr);
    EXPECT_EQ(counter.count, 0);
    EXPECT_EQ(AudioUnitSetParameter(Unit(), 1, kAudioUnitScope_Global, 0, 0.75f, 0), noErr);
    EXPECT_EQ(counter.count, 1);
    Vantry::Core::ICommand* pCommand = &command;
    // The command is a local while the instance lives until the fixture is destroyed, so it must
    // be removed before the test returns.
    Input(1).GetValueChangedEvent().RemoveListener(pCommand, false);
}

TEST_F(AUPlugTest, EditorSetsInAGestureAreAnnouncedToTheHost)
{
    Open(1);
    CParameterEvents events(Unit(), 1);
    Input(1).BeginCapture();
    for (double value : {20.0, 40.0, 60.0})
    {
        // The loop runs after each set, so the three values are expected as three separate events.
        Input(1).SetValue(value);
        m_Loop.Run();
    }
    Input(1).EndCapture();
    m_Loop.Run();
    const std::vector<AudioUnitEventType> inGesture{kAudioUnitEvent_BeginParameterChangeGesture,
        kAudioUnitEvent_ParameterValueChange, kAudioUnitEvent_ParameterValueChange,
        kAudioUnitEvent_ParameterValueChange, kAudioUnitEvent_EndParameterChangeGesture};
    EXPECT_EQ(events.Types(), inGesture);
    // Index 0 is the gesture's begin, so index 3 is the third value: 60 / 200 = 0.3.
    EXPECT_FLOAT_EQ(events.events[3].value, 0.3f);

    events.events.clear();
    // Outside a capture a set yields the value event alone, with no gesture around it.
    Input(1).SetValue(80.0);
    m_Loop.Run();
    EXPECT_EQ(events.Types(), std::vector<AudioUnitEventType>{kAudioUnitEvent_ParameterValueChange});
}

TEST_F(AUPlugTest, ValueTextsCarryTheUnitAndParseBack)
{
    Product().edit = [](TestSupport::CTestPluginFilter& filter) {
        filter.GetOwnInputParams().GetVector()[0].SetUnit("dB");
    };
    Open(1);
    CFStringRef text = Object().CopyParameterValueText(1, nullptr);
    const std::string current = Text(text);
    CFRelease(text);
    // More than three characters means that some value text stands before " dB".
    EXPECT_GT(current.size(), 3u);
    EXPECT_EQ(current.substr(current.size() - 3), " dB");
    EXPECT_EQ(Object().CopyParameterValueText(9, nullptr), nullptr);

    float value = -1.0f;
    EXPECT_EQ(Object().ParameterValueFromText(1, CFSTR("150"), value), noErr);
    // The text holds a plain value and the result is the host's: 150 / 200 = 0.75.
    EXPECT_FLOAT_EQ(value, 0.75f);
    // An unknown ID and an unusable text fail with different codes; null counts as an unusable
    // text.
    EXPECT_EQ(Object().ParameterValueFromText(9, CFSTR("150"), value), kAudioUnitErr_InvalidElement);
    EXPECT_EQ(Object().ParameterValueFromText(1, CFSTR("loud"), value), kAudioUnitErr_InvalidPropertyValue);
    EXPECT_EQ(Object().ParameterValueFromText(1, nullptr, value), kAudioUnitErr_InvalidPropertyValue);
}

TEST_F(AUPlugTest, TheHostBypassSetsTheBypassParamWithOneAnnouncement)
{
    Open(1);
    int announcements = 0;
    AudioUnitAddPropertyListener(Unit(), kAudioUnitProperty_BypassEffect, CountProperty, &announcements);
    const UInt32 on = 1;
    EXPECT_EQ(AudioUnitSetProperty(Unit(), kAudioUnitProperty_BypassEffect, kAudioUnitScope_Global, 0, &on,
                  sizeof(on)),
        noErr);
    EXPECT_EQ(Input(0).GetValue(), 1.0);
    EXPECT_EQ(KitValue(0), Input(0).ToNormalized(1.0));
    EXPECT_TRUE(Object().IsBypassEffect());
    // The bypass is both a property and a parameter, yet one set by the host must reach the
    // listener once.
    EXPECT_EQ(announcements, 1);
    // The listener writes to a local counter, so it has to go before the test returns.
    AudioUnitRemovePropertyListenerWithUserData(Unit(), kAudioUnitProperty_BypassEffect, CountProperty,
        &announcements);
}

TEST_F(AUPlugTest, TheBypassParamFromTheModelAnnouncesTheBypassOnce)
{
    Open(1);
    int announcements = 0;
    AudioUnitAddPropertyListener(Unit(), kAudioUnitProperty_BypassEffect, CountProperty, &announcements);
    Input(0).SetValue(1.0);
    EXPECT_TRUE(Object().IsBypassEffect());
    EXPECT_EQ(announcements, 1);
    // Repeating the current value must not announce again; only the change back to 0 brings the
    // count to 2.
    Input(0).SetValue(1.0);
    EXPECT_EQ(announcements, 1);
    Input(0).SetValue(0.0);
    EXPECT_FALSE(Object().IsBypassEffect());
    EXPECT_EQ(announcements, 2);
    AudioUnitRemovePropertyListenerWithUserData(Unit(), kAudioUnitProperty_BypassEffect, CountProperty,
        &announcements);
}

TEST_F(AUPlugTest, ClosingJoinsTheInstanceThreads)
{
    // Taken before Open, so that the difference afterwards holds the threads that came with the
    // instance.
    const std::set<int> before = ThreadIds();
    Open(1);
    const std::set<int> instanceThreads = ThreadsBesides(before);
    // Without this check the test would pass trivially for an instance that starts no threads.
    EXPECT_FALSE(instanceThreads.empty());
    m_pUnit.reset();
    EXPECT_TRUE(ThreadsAliveAfterJoins(instanceThreads).empty());
}

TEST_F(AUPlugTest, TheValueIsSharedBetweenTheHostAndTheModelThreads)
{
    Open(1);
    VantryExt::AUPlugin::CAUParamAdapter& adapter = Input(1);
    std::thread host([&adapter] {
        for (int i = 0; i < 200; ++i)
            adapter.SetHostValue(static_cast<float>(i % 5) / 4.0f);
    });
    double sum = 0.0;
    for (int i = 0; i < 200; ++i)
        sum += adapter.GetValue();
    host.join();
    // The sum depends on how the threads interleave, so only its sign is checked; a NaN read would
    // fail here too.
    EXPECT_GE(sum, 0.0);
    // After the join the last write counts: 199 % 5 = 4, so the host value is 1 and the plain
    // value 200.
    EXPECT_DOUBLE_EQ(adapter.GetValue(), 200.0 * (199 % 5) / 4.0);
}

// A state read on a host thread during a drag: the host hears the drag's begin, its values
// while it lasts and its own end, once each, whichever owner began first.
TEST_F(AUPlugTest, AStateReadDuringADragLeavesTheDragsGestureToTheDrag)
{
    Open(1);
    CFPropertyListRef state = AUTest::SaveClassInfo(Unit());
    ASSERT_NE(state, nullptr);
    CParameterEvents events(Unit(), 1);
    Input(1).BeginCapture();
    Input(1).SetValue(20.0);
    m_Loop.Run();
    std::thread host([&] { EXPECT_EQ(AUTest::RestoreClassInfo(Unit(), state), noErr); });
    // The loop does not run during this join, so the restore has to finish without it.
    host.join();
    m_Loop.Run();
    // The restore is over by now, and its end must not have closed the drag's capture.
    EXPECT_TRUE(Input(1).IsCapturing());
    Input(1).SetValue(60.0);
    m_Loop.Run();
    Input(1).EndCapture();
    m_Loop.Run();
    CFRelease(state);
    const std::vector<AudioUnitEventType> types = events.Types();
    // Begin, two drag values and end make at least four. The restore may add value events of its
    // own, so the checks below look at counts and at both ends, not at the whole sequence. The
    // index size() - 2 relies on this too.
    ASSERT_GE(types.size(), 4u);
    EXPECT_EQ(std::count(types.begin(), types.end(), kAudioUnitEvent_BeginParameterChangeGesture), 1);
    EXPECT_EQ(std::count(types.begin(), types.end(), kAudioUnitEvent_EndParameterChangeGesture), 1);
    EXPECT_EQ(types.front(), kAudioUnitEvent_BeginParameterChangeGesture);
    EXPECT_EQ(types.back(), kAudioUnitEvent_EndParameterChangeGesture);
    EXPECT_EQ(types[types.size() - 2], kAudioUnitEvent_ParameterValueChange);
    EXPECT_FLOAT_EQ(events.events[types.size() - 2].value, Input(1).ToNormalized(60.0));

    // The read first, then the drag: the read's end leaves the drag's gesture open.
    events.events.clear();
    Input(1).BeginStateReadCapture();
    Input(1).BeginCapture();
    Input(1).BeginCapture();
    Input(1).EndStateReadCapture();
    // A surplus end of the state read must not use up one of the two drag captures.
    Input(1).EndStateReadCapture();
    EXPECT_TRUE(Input(1).IsCapturing());
    Input(1).SetValue(80.0);
    Input(1).EndCapture();
    // Captures nest: two begins need two ends, and only the second closes the gesture.
    Input(1).EndCapture();
    EXPECT_FALSE(Input(1).IsCapturing());
    m_Loop.Run();
    // Three begins and four ends still reach the host as a single gesture around the one value.
    const std::vector<AudioUnitEventType> overlapped{kAudioUnitEvent_BeginParameterChangeGesture,
        kAudioUnitEvent_ParameterValueChange, kAudioUnitEvent_EndParameterChangeGesture};
    EXPECT_EQ(events.Types(), overlapped);
}
