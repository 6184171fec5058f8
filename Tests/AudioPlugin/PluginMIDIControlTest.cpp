/*
 * The tests drive a CPluginMIDIControl in both directions: incoming events move input params or
 * record a program change, and output values become control change events. SFixture builds the
 * controller's settings, the param infos and the params, then the control over them. A test sets
 * up mappings with Enable and connects the params through SetInputParams, since reception reports
 * false for a control change until that is done. The last test runs reception, a settings writer
 * and a program change reader on three threads.
 */
#include "MIDIEventTestSupport.h"
#include "Support/ListOf.h"

#include "Vantry/Audio/MIDI/CMIDIEvent.h"
#include "Vantry/Audio/MIDI/MIDIEventAccessors.h"
#include "Vantry/Audio/Plugin/CMIDIController.h"
#include "Vantry/Audio/Plugin/CPluginMIDIControl.h"
#include "Vantry/Core/TNCDynamicVector.h"
#include "Vantry/CoreUtilities/TDynamicCollection.h"
#include "Vantry/DataModel/Objects/CCaptureParam.h"
#include "Vantry/DataModel/Objects/CParamInfo.h"
#include "Vantry/DataModel/Objects/ParamType.h"
#include "Vantry/Math/EParamValueCurve.h"

#include <gtest/gtest.h>

#include <cmath>
#include <atomic>
#include <limits>
#include <thread>
#include <memory>
#include <vector>

using namespace Vantry::Audio::Plugin;
using TestSupport::CListOf;
using Vantry::Audio::MIDI::CMIDIEvent;
using Vantry::DataModel::Objects::CCaptureParam;
using Vantry::DataModel::Objects::CParamInfo;
using Vantry::DataModel::Objects::IConstParamInfo;

using MIDIEventTest::Event;

namespace {

using CParams = Vantry::CoreUtilities::TDynamicCollection<CCaptureParam,
    Vantry::DataModel::TICaptureObject<double, IConstParamInfo>, IPluginParams,
    Vantry::Core::TNCDynamicVector<CCaptureParam>>;

constexpr int kTypeCC = 0;
constexpr int kTypeNote = 2;

// Channels are 1-based here and 0-based in the status byte, so channel 3 gives 0xB0 | 2 = 0xB2.
// Nothing is masked, so callers must stay within 1..16.
CMIDIEvent CC(int channel, int number, int value)
{
    return Event(0xB0 | (channel - 1), number, value);
}

CMIDIEvent ProgramChange(int channel, int program)
{
    return Event(0xC0 | (channel - 1), program);
}

// count params with range 0..100, their infos, a controller and the MIDI control over them.
struct SFixture
{
    // The order matters: the infos must exist before Pointers collects their addresses, and both
    // lists before the control is built from them. The params are left unconnected, so that a test
    // can also check the control without them.
    explicit SFixture(int inputCount, int outputCount = 1)
        : controller(inputCount, outputCount)
    {
        for (int i = 0; i < inputCount; ++i)
            inputInfos.push_back(std::make_unique<CParamInfo>(Vantry::DataModel::Objects::eParamTypeReal, "in",
                nullptr, nullptr, nullptr, 0.0, 100.0, 50.0));
        for (int i = 0; i < outputCount; ++i)
            outputInfos.push_back(std::make_unique<CParamInfo>(Vantry::DataModel::Objects::eParamTypeReal, "out",
                nullptr, nullptr, nullptr, 0.0, 100.0, 0.0));
        inputList = std::make_unique<CListOf<IConstParamInfo>>(Pointers(inputInfos));
        outputList = std::make_unique<CListOf<IConstParamInfo>>(Pointers(outputInfos));
        params.GetVector().SetSize(inputCount, true);
        for (int i = 0; i < inputCount; ++i)
        {
            params.GetVector()[i].GetDescription() = *inputInfos[static_cast<size_t>(i)];
            // Tests read a value of 50 as "not moved", so mappings should not produce 50 for a
            // message that is meant to match.
            params.GetVector()[i].SetValue(50.0);
        }
        control = std::make_unique<CPluginMIDIControl>(controller, *inputList, *outputList);
    }

    // The pointers are borrowed from the unique_ptrs and stay good only while the info vectors
    // keep their elements.
    static std::vector<const IConstParamInfo*> Pointers(const std::vector<std::unique_ptr<CParamInfo>>& infos)
    {
        std::vector<const IConstParamInfo*> pointers;
        for (const auto& pInfo : infos)
            pointers.push_back(pInfo.get());
        return pointers;
    }

    IMIDICCSetting& Input(int i) { return controller.GetInputCCSettings().GetAt(i); }
    IMIDICCSetting& Output(int i) { return controller.GetOutputCCSettings().GetAt(i); }

    // Members are destroyed in reverse order, so the control goes first, then the lists, the infos
    // they point to, and the controller. Keep the control below everything it is built from.
    CMIDIController controller;
    std::vector<std::unique_ptr<CParamInfo>> inputInfos;
    std::vector<std::unique_ptr<CParamInfo>> outputInfos;
    std::unique_ptr<CListOf<IConstParamInfo>> inputList;
    std::unique_ptr<CListOf<IConstParamInfo>> outputList;
    CParams params;
    std::unique_ptr<CPluginMIDIControl> control;
};

// Channel 0 means any channel for an input, and the event's own channel for an output. With the
// linear curve, value 0 lands on min and 127 on max.
void Enable(IMIDICCSetting& setting, int channel, int number, double min, double max, int type = kTypeCC)
{
    setting.SetMIDIEnabled(true);
    setting.SetChannel(channel);
    setting.SetNumber(number);
    setting.SetMin(min);
    setting.SetMax(max);
    setting.SetType(type);
    setting.SetCurve(Vantry::Math::eParamValueCurveLinear);
}

} // namespace

TEST(PluginMIDIControlTest, ProgramChangeCapture)
{
    struct SCase
    {
        const char* name;
        int programChangeChannel;
        std::vector<CMIDIEvent> events;
        bool pending;
        int bank;
        int program;
    };
    // The second column selects the channel: -1 takes none, 0 takes any, another number only
    // itself. With both bank halves the bank is MSB * 128 + LSB, so 1 and 2 give 130; a half that
    // arrives alone is the bank number itself, so MSB 4 gives 4 and not 512.
    const SCase cases[] = {
        {"channel -1 ignores program changes", -1, {ProgramChange(5, 3)}, false, 0, 0},
        {"channel 0 takes any channel", 0, {ProgramChange(6, 4)}, true, 0, 4},
        {"channel 5 takes channel 5", 5, {ProgramChange(5, 4)}, true, 0, 4},
        {"channel 5 ignores channel 6", 5, {ProgramChange(6, 4)}, false, 0, 0},
        {"MSB and LSB", 0, {CC(1, 0, 1), CC(1, 32, 2), ProgramChange(1, 3)}, true, 130, 3},
        {"LSB alone", 0, {CC(1, 32, 2), ProgramChange(1, 3)}, true, 2, 3},
        {"MSB alone", 0, {CC(1, 0, 4), ProgramChange(1, 3)}, true, 4, 3},
        {"no bank select keeps the bank", 0, {ProgramChange(1, 3)}, true, 0, 3},
        {"a CC cancels the pending change", 0, {ProgramChange(1, 3), CC(1, 7, 10)}, false, 0, 0},
        {"a CC on another channel does not cancel", 5, {ProgramChange(5, 3), CC(6, 7, 10)}, true, 0, 3},
        {"a note leaves everything alone", 0, {ProgramChange(1, 3), Event(0x90, 60, 100)}, true, 0, 3},
    };
    for (const SCase& c : cases)
    {
        SCOPED_TRACE(c.name);
        // A new control for each case keeps bank halves and pending changes from leaking into the
        // next one.
        SFixture fixture(1);
        SMIDICCMessage out{};
        for (const CMIDIEvent& event : c.events)
            fixture.control->ReceiveMIDIEvent(event, out, c.programChangeChannel);
        int bank = 0;
        int program = 0;
        EXPECT_EQ(c.pending, fixture.control->TakeProgramChange(bank, program));
        EXPECT_EQ(c.bank, bank);
        EXPECT_EQ(c.program, program);
        // Taking a program change consumes it, so a second take finds nothing even where the first
        // succeeded.
        EXPECT_FALSE(fixture.control->TakeProgramChange(bank, program));
    }
}

TEST(PluginMIDIControlTest, ControllerMessagesMoveMatchingParams)
{
    SFixture fixture(6);
    // Inputs 1 and 2 match a control change 7 on channel 3; each of the others misses for one
    // reason: 3 by channel, 4 by number, 5 by type, and 0 because it is disabled after Enable.
    Enable(fixture.Input(1), 0, 7, 20, 80);
    Enable(fixture.Input(2), 3, 7, 20, 80);
    Enable(fixture.Input(3), 4, 7, 20, 80);
    Enable(fixture.Input(4), 0, 8, 20, 80);
    Enable(fixture.Input(5), 0, 7, 20, 80, kTypeNote);
    Enable(fixture.Input(0), 0, 7, 20, 80);
    fixture.Input(0).SetMIDIEnabled(false);
    fixture.control->SetInputParams(&fixture.params);
    // Half a second at 48000 plus a block of 512 is 24512, the countdown expected below for each
    // param that the message moved.
    fixture.control->SetCountdownReload(static_cast<int32_t>(std::trunc(0.5 * 48000.0 + 512)));

    SMIDICCMessage out{};
    EXPECT_TRUE(fixture.control->ReceiveMIDIEvent(CC(3, 7, 127), out, -1));
    EXPECT_EQ(3, out.channel);
    EXPECT_EQ(7, out.number);
    EXPECT_EQ(127, out.value);
    const double expected127[] = {50, 80, 80, 50, 50, 50};
    for (int i = 0; i < 6; ++i)
        EXPECT_DOUBLE_EQ(expected127[i], fixture.params.GetAt(i).GetValue()) << i;
    EXPECT_TRUE(fixture.params.GetAt(1).IsCapturing());
    EXPECT_TRUE(fixture.params.GetAt(2).IsCapturing());
    EXPECT_FALSE(fixture.params.GetAt(3).IsCapturing());
    const std::vector<int32_t> expectedCountdowns = {0, 24512, 24512, 0, 0, 0};
    EXPECT_EQ(expectedCountdowns, fixture.control->GetGestureCountdowns());

    // Channel 1 reaches only input 1, which listens to any channel: value 0 takes it to its min of
    // 20, while input 2 stays at 80 from the message before.
    EXPECT_TRUE(fixture.control->ReceiveMIDIEvent(CC(1, 7, 0), out, -1));
    EXPECT_DOUBLE_EQ(20, fixture.params.GetAt(1).GetValue());
    EXPECT_DOUBLE_EQ(80, fixture.params.GetAt(2).GetValue());
}

TEST(PluginMIDIControlTest, OutRecordAndResult)
{
    SFixture fixture(2);
    SMIDICCMessage out{};
    EXPECT_FALSE(fixture.control->ReceiveMIDIEvent(CC(2, 9, 11), out, -1)) << "no params connected";
    fixture.control->SetInputParams(&fixture.params);
    // Once params are connected, the result says that the event was a control change, not that a
    // setting matched it.
    EXPECT_TRUE(fixture.control->ReceiveMIDIEvent(CC(2, 9, 11), out, -1)) << "nothing matched";
    EXPECT_EQ(2, out.channel);
    EXPECT_EQ(9, out.number);
    EXPECT_EQ(11, out.value);
    EXPECT_FALSE(fixture.control->ReceiveMIDIEvent(Event(0x90, 60, 100), out, -1)) << "note on";
    EXPECT_FALSE(fixture.control->ReceiveMIDIEvent(ProgramChange(1, 2), out, 0)) << "program change";
}

TEST(PluginMIDIControlTest, OutputControllerMessages)
{
    const double nan = std::numeric_limits<double>::quiet_NaN();
    const double inf = std::numeric_limits<double>::infinity();
    struct SStep
    {
        double value;
        bool sent;
        int sentValue;
    };
    struct SCase
    {
        const char* name;
        bool enabled;
        int channel;
        std::vector<SStep> steps;
        int eventChannel;
    };
    // Range 0..100: the half step below 1 is 100 / 254.
    const double halfStep = 100.0 / 254.0;
    // Values scale to 0..127 and round: 50 gives 63.5 and so 64, while 0.99 and 1.01 half steps
    // give 0.495 and 0.505, so 0 and 1. A result equal to the last one sent is not sent again,
    // which is why the final 100 after the infinities stays silent: 127 is still the last.
    const SCase cases[] = {
        {"MIDI disabled", false, 2, {{50, false, 0}}, 1},
        {"first send then unchanged", true, 2, {{50, true, 64}, {50, false, 0}}, 2},
        {"channel 0 keeps the event's channel", true, 0, {{0, true, 0}}, 9},
        {"rounding at 0, at the half step and at 1", true, 2,
            {{0, true, 0}, {halfStep * 0.99, false, 0}, {halfStep * 1.01, true, 1}, {100, true, 127}}, 2},
        {"NaN and infinities send nothing and keep the last", true, 2,
            {{100, true, 127}, {nan, false, 0}, {inf, false, 0}, {-inf, false, 0}, {100, false, 0}}, 2},
    };
    for (const SCase& c : cases)
    {
        SCOPED_TRACE(c.name);
        // One fixture serves all steps of a case, because the last sent value has to carry over
        // from step to step.
        SFixture fixture(1, 1);
        Enable(fixture.Output(0), c.channel, 21, 0, 100);
        fixture.Output(0).SetMIDIEnabled(c.enabled);
        for (const SStep& step : c.steps)
        {
            // The event starts as a note on for channel 9 with time 5, so the checks below show
            // that type, channel and time are all rewritten. Only a setting with channel 0 leaves
            // the 9 in place.
            CMIDIEvent event = Event(0x90 | 8, 0, 0);
            event.SetTime(5.0);
            ASSERT_EQ(step.sent, fixture.control->MakeOutputCCMessage(0, step.value, event)) << step.value;
            if (!step.sent)
                continue;
            EXPECT_EQ(Vantry::Audio::MIDI::eMIDIControlChange, Vantry::Audio::MIDI::GetMIDIMessageType(event));
            EXPECT_EQ(c.eventChannel, Vantry::Audio::MIDI::GetMIDIChannel(event));
            EXPECT_EQ(21, Vantry::Audio::MIDI::GetMIDIControlNumber(event));
            EXPECT_EQ(step.sentValue, Vantry::Audio::MIDI::GetMIDIControlValue(event));
            EXPECT_EQ(0.0, event.GetTime());
        }
    }
}

TEST(PluginMIDIControlTest, ReceptionWhileAnotherThreadRewritesTheSettings)
{
    SFixture fixture(3);
    fixture.control->SetInputParams(&fixture.params);
    for (int i = 0; i < 3; ++i)
        Enable(fixture.Input(i), 0, 7, 0, 100);
    std::atomic<bool> done{false};
    std::thread writer([&]
    {
        CMIDICCSettings settings;
        settings.SetSize(3, true);
        for (int round = 0; !done.load(); ++round)
        {
            for (int i = 0; i < 3; ++i)
                Enable(settings[i], round % 3, 7, round % 50, 100 - round % 50);
            fixture.controller.CopyInputCCSettings(settings);
            // This changes a live setting beside the whole copy above. It can close the range to
            // nothing: round 7 has min 7 and then max 7.
            fixture.Input(round % 3).SetMax(round % 100);
        }
    });
    std::thread loop([&]
    {
        int bank = 0;
        int program = 0;
        while (!done.load())
            fixture.control->TakeProgramChange(bank, program);
    });
    SMIDICCMessage out{};
    for (int i = 0; i < 2000; ++i)
    {
        // Even rounds send number 7, which the mappings listen to; odd rounds send 32, which feeds
        // the bank's LSB while the other thread takes program changes.
        fixture.control->ReceiveMIDIEvent(CC(1 + i % 3, i % 2 == 0 ? 7 : 32, i % 128), out, 0);
        fixture.control->ReceiveMIDIEvent(ProgramChange(1, i % 128), out, 0);
    }
    done = true;
    writer.join();
    loop.join();
    // The interleaving is not fixed, so only the bounds can be checked: each min and max written
    // above lies within 0..100, and so must any value between them.
    for (int i = 0; i < 3; ++i)
    {
        const double value = fixture.params.GetAt(i).GetValue();
        EXPECT_TRUE(value >= 0.0 && value <= 100.0) << value;
    }
}
