// The host's and the editor's threads against the audio and MIDI threads: state reads against
// the controller output, refresh-rate changes against the output clocks, and the program-change
// channel against MIDI reception.

#include "AnalyserSineTestSupport.h"
#include "MIDIEventTestSupport.h"
#include "PluginInternalsTestSupport.h"

#include "Vantry/Audio/MIDI/CMIDIEvent.h"
#include "Vantry/Audio/MIDI/MIDIEventAccessors.h"
#include "Vantry/Serialization/CXmlDataObject.h"

#include <gtest/gtest.h>

#include <atomic>
#include <memory>
#include <thread>

using namespace PluginInternalsTest;
using TestSupport::STestFilterShape;
using Vantry::Audio::MIDI::CMIDIEvent;
using Vantry::Serialization::CXmlDataObject;
namespace DSP = Vantry::Audio::DSP;

namespace {

// Two output params, each sent as a controller message, over an initialised instance.
struct SControllerOutputs
{
    SControllerOutputs() : instance(Shape())
    {
        instance.Connect();
        instance.pInternals->Initialize(HostSetup(), 48000.0);
        // The instance's own output settings, kept in its state.
        instance.pInternals->GetOutputCCFollowsGlobal().SetValue(false);
        auto& settings = instance.pInternals->GetMIDIController().GetOutputCCSettings();
        for (int i = 0; i < 2; ++i)
        {
            settings.GetAt(i).SetMIDIEnabled(true);
            settings.GetAt(i).SetNumber(20 + i);
        }
        instance.Filter().GetOutputValues().SetValue(0, 0.25);
        instance.Filter().GetOutputValues().SetValue(1, 0.75);
        CXmlDataObject document("Preset");
        EXPECT_TRUE(instance.pInternals->WriteState(document));
        char* pText = nullptr;
        EXPECT_TRUE(document.SaveToString(pText));
        state.reset(pText);
    }

    static STestFilterShape Shape()
    {
        STestFilterShape shape;
        shape.params = 2;
        shape.outputParams = 2;
        return shape;
    }

    bool ReadState()
    {
        CXmlDataObject document;
        return document.LoadFromString(state.get()) && instance.pInternals->ReadState(document);
    }

    // The controller messages of both output params made at one output update, as the audio
    // thread makes them: true for each one sent.
    std::pair<bool, bool> Update()
    {
        CAudioPluginInternalsBase& internals = *instance.pInternals;
        internals.BeginBlock();
        const bool first = internals.MakeOutputCCMessage(0, event);
        const bool second = internals.MakeOutputCCMessage(1, event);
        internals.ReleaseBlock();
        return {first, second};
    }

    DarwinDrivenClockScope clock;
    SInstance instance;
    std::unique_ptr<char[]> state;
    CMIDIEvent event = MIDIEventTest::Event(0xB0, 0, 0);
};

} // namespace

TEST(PluginThreads, AfterAStateReadEveryOutputIsSentAgainAtTheNextUpdate)
{
    SControllerOutputs s;
    EXPECT_EQ(s.Update(), std::make_pair(true, true));
    EXPECT_EQ(s.Update(), std::make_pair(false, false));
    ASSERT_TRUE(s.ReadState());
    EXPECT_EQ(s.Update(), std::make_pair(true, true)) << "the values did not change";
    EXPECT_EQ(s.Update(), std::make_pair(false, false));
}

// The state reads of the host's thread only ask for the resend; the audio thread's updates
// see each request whole.
TEST(PluginThreads, StateReadsWhileTheAudioThreadMakesControllerMessages)
{
    SControllerOutputs s;
    std::atomic<bool> started{false};
    std::atomic<int> sent{0};
    std::thread audio([&] {
        for (int update = 0; update < 4000; ++update)
        {
            const auto [first, second] = s.Update();
            sent += (first ? 1 : 0) + (second ? 1 : 0);
            started = true;
        }
    });
    while (!started)
        std::this_thread::yield();
    for (int read = 0; read < 40; ++read)
        EXPECT_TRUE(s.ReadState());
    audio.join();
    EXPECT_GE(sent.load(), 2);
    // The last read's request is applied at the next update at the latest.
    s.Update();
    ASSERT_TRUE(s.ReadState());
    EXPECT_EQ(s.Update(), std::make_pair(true, true));
}

// The global refresh rate changes on another thread (an editor, a settings file) while blocks
// run over the product's analyser, whose output clock is its own.
TEST(PluginThreads, RefreshRateChangesWhileBlocksRunOverTheAnalyser)
{
    SAnalyserSine s;
    CAudioPluginInternalsBase& internals = s.Internals();
    CAudioPluginDefaultSettings& defaults = s.instance.settings.GetDefaultSettings();
    auto& clock = s.pAnalyser->GetOutputClock();

    // In force from the next block: 48000 / 100 samples.
    ASSERT_TRUE(defaults.SetOutputRefreshRate(100.0));
    TestSupport::CTestBlock first(2, SAnalyserSine::kBlock);
    RunBlock(internals, SAnalyserSine::kBlock, &first.Get());
    EXPECT_EQ(480, clock.GetInterval());
    EXPECT_EQ(100.0, clock.GetRefreshRate());

    TestSupport::CTestBlock silence(2, 64);
    std::atomic<bool> started{false};
    std::thread audio([&] {
        for (int block = 0; block < 3000; ++block)
        {
            RunBlock(internals, 64, &silence.Get());
            started = true;
        }
    });
    while (!started)
        std::this_thread::yield();
    for (int change = 0; change < 300; ++change)
        defaults.SetOutputRefreshRate(change % 2 == 0 ? 25.0 : 40.0);
    audio.join();
    RunBlock(internals, 64, &silence.Get());
    EXPECT_EQ(40.0, clock.GetRefreshRate());
    EXPECT_EQ(1200, clock.GetInterval());
}

// The editor changes the program-change channel while program changes arrive.
TEST(PluginThreads, TheProgramChangeChannelChangesWhileProgramChangesArrive)
{
    // The instance loop's program-change timer stays still: this thread takes the changes.
    DarwinDrivenClockScope clock;
    SInstance s;
    s.Connect();
    CAudioPluginInternalsBase& internals = *s.pInternals;
    std::atomic<bool> started{false};
    std::thread midi([&] {
        SMIDICCMessage out{};
        for (int i = 0; i < 4000; ++i)
        {
            internals.ReceiveMIDIEvent(MIDIEventTest::Event(0xC0 | (i % 4), i % 128), out);
            started = true;
        }
    });
    while (!started)
        std::this_thread::yield();
    for (int i = 0; i < 400; ++i)
        internals.GetProgramChangeChannel().SetValue(i % 6 - 1);
    midi.join();

    // Channel 3 captures a program change on MIDI channel 3 only.
    internals.GetProgramChangeChannel().SetValue(3);
    int bank = 0;
    int program = 0;
    internals.GetMIDIControl().TakeProgramChange(bank, program);
    SMIDICCMessage out{};
    internals.ReceiveMIDIEvent(MIDIEventTest::Event(0xC0 | 1, 9), out);
    EXPECT_FALSE(internals.GetMIDIControl().TakeProgramChange(bank, program));
    internals.ReceiveMIDIEvent(MIDIEventTest::Event(0xC0 | 2, 9), out);
    ASSERT_TRUE(internals.GetMIDIControl().TakeProgramChange(bank, program));
    EXPECT_EQ(9, program);
}
