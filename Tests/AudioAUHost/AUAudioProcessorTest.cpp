/*
 * Drives the processor that hosts an Audio Unit, for the greater part against a scripted unit that
 * records the renders, resets, MIDI and input samples it gets. A typical test fills a script,
 * builds a processor over a new unit, calls Setup with a block size and a configuration index,
 * passes host streams to Process and compares the outputs and the unit's records with worked
 * values. Setup has to come before Process, since it picks the configuration and readies the unit.
 * The last two tests host other components, found by description or supplied by the test kit.
 */
#include <gtest/gtest.h>

#include "AudioAUHost/ProductHomeTestSupport.h"
#include "AudioAUHost/AUHostAdapterTestSupport.h"
#include "AudioPluginHost/HostedBlockTestSupport.h"
#include "AudioUnit/AudioComponentTestHooks.h"
#include "Support/AllocationCounter.h"
#include "System/FileSystemTestSupport.h"

#include "Vantry/Audio/AUHost/CAUAudioProcessor.h"

#include <atomic>
#include <cmath>
#include <limits>
#include <memory>
#include <string>
#include <thread>
#include <vector>

namespace {

using Vantry::Audio::AUHost::CAUAudioProcessor;
using AUProcScript = AUHostUnit::SUnitScript;

constexpr double kAUProcRate = 48000.0;

// A processor over a new instance of the scripted unit.
struct SAUProcFixture
{
    // The script reaches the unit through a shared slot that is filled just before the instance is
    // created. The slot is put back to a default script straight afterwards, so a unit created
    // later does not inherit this one's behaviour.
    explicit SAUProcFixture(const AUProcScript& script, OSType type = kAudioUnitType_Effect)
    {
        AUHostUnit::ScriptedUnitNextScript() = script;
        AudioUnit unit = nullptr;
        EXPECT_EQ(AudioComponentInstanceNew(AUHostUnit::RegisterScriptedUnit(type), &unit), noErr);
        AUHostUnit::ScriptedUnitNextScript() = AUProcScript();
        pProcessor = std::make_unique<CAUAudioProcessor>(unit);
    }
    CAUAudioProcessor& Processor() { return *pProcessor; }
    AUHostUnit::CScriptedUnit& Unit() { return *AUHostUnit::ScriptedObject(pProcessor->GetAudioUnit()); }
    // The configuration index counts through the list that AUProcShapes returns, so its meaning
    // depends on the script's channel info and element counts. A maxBlockSize of 0 is allowed and
    // leads to slices of 1024 frames.
    void Setup(int maxBlockSize, int configuration = -1)
    {
        Vantry::Audio::DSP::ProcessingSetup setup;
        setup.maxBlockSize = maxBlockSize;
        setup.ioConfigurationIndex = configuration;
        pProcessor->Setup(setup, kAUProcRate);
    }
    std::unique_ptr<CAUAudioProcessor> pProcessor;
};

// With one input element this yields a single configuration, index 0, with two channels each way.
// With script.inputs set to 2, index 1 becomes two stereo input buses into one stereo output bus.
// Having no bypass property makes the processor do the bypass itself.
AUProcScript AUProcStereoScript()
{
    AUProcScript script;
    script.channelInfo = {{2, 2}};
    script.hasBypass = false;
    return script;
}

// (inputs, outputs) of each configuration, and its bus counts.
struct SAUProcShape
{
    int inputs, outputs, inputBuses, outputBuses;
    bool operator==(const SAUProcShape&) const = default;
};

// Keeps the processor's own order, because tests pass positions in this list to Setup as
// configuration indices.
std::vector<SAUProcShape> AUProcShapes(const CAUAudioProcessor& processor)
{
    std::vector<SAUProcShape> shapes;
    const auto& configurations = processor.GetProcessInfo().GetIOConfigurations();
    for (int i = 0; i < configurations.GetCount(); ++i)
    {
        const auto& c = configurations.GetAt(i);
        shapes.push_back({c.GetInputInfos().GetCount(), c.GetOutputInfos().GetCount(), c.GetInputBuses().GetCount(),
            c.GetOutputBuses().GetCount()});
    }
    return shapes;
}

// A host transport the test sets.
class CAUProcTransport : public HostedBlockTest::CStillTransport
{
public:
    // The defaults place the transport inside a 3/4 bar that starts at beat 12: beat 13.25 is 0.75
    // beats before the next whole beat, 14.
    double GetTempo() const override { return tempo; }
    double GetBeatPosition() const override { return beat; }
    bool IsPlaying() const override { return playing; }
    int GetTimeSignatureNumerator() const override { return 3; }
    int GetTimeSignatureDenominator() const override { return 4; }
    double GetBarStartPosition() const override { return 12.0; }
    double tempo = 120.0;
    double beat = 13.25;
    bool playing = false;
};

// The first configuration of two channels each way; -1 when there is none.
int AUProcStereoIndex(const CAUAudioProcessor& processor)
{
    // Compares channel totals and ignores the buses, so two mono input buses would also match.
    // Callers need to check for -1 before they rely on the index.
    const std::vector<SAUProcShape> shapes = AUProcShapes(processor);
    for (size_t i = 0; i < shapes.size(); ++i)
        if (shapes[i].inputs == 2 && shapes[i].outputs == 2)
            return static_cast<int>(i);
    return -1;
}

// The comparison is exact, which suits silence and untouched values; an empty vector counts as a
// match.
bool AUProcAll(const std::vector<float>& samples, float value)
{
    for (float s : samples)
        if (s != value)
            return false;
    return true;
}

} // namespace

TEST(AUAudioProcessorTest, ConfigurationsFromTheChannelInfoAndStreamFormats)
{
    struct SCase
    {
        const char* name;
        std::vector<AUChannelInfo> info;
        UInt32 inputs, outputs;
        size_t count;
        SAUProcShape first, last;
    };
    // In these expectations a pair of -1 gives equal counts from 1 to 8, while other negative
    // pairs give every combination up to their limits: {-2, -2} makes 3 x 3 = 9, and {-3, -1}
    // makes 4 x 2 = 8, ending at 3 in and 1 out. A -1 beside a fixed count gives nothing. In
    // "wildcard and fixed" the {1, 1} is already covered, so 8 + 1 = 9 remain. Repeated fixed
    // entries are not merged, so 200 of them show the reading limit of 128.
    const std::vector<SCase> cases = {
        {"wildcard", {{-1, -1}}, 1, 1, 8, {1, 1, 1, 1}, {8, 8, 1, 1}},
        {"two entries", {{1, 2}, {2, 2}}, 1, 1, 2, {1, 2, 1, 1}, {2, 2, 1, 1}},
        {"two input elements", {{1, 2}, {2, 2}}, 2, 1, 4, {1, 2, 1, 1}, {4, 2, 2, 1}},
        {"up to two", {{-2, -2}}, 1, 1, 9, {0, 0, 0, 0}, {2, 2, 1, 1}},
        {"half wildcard", {{-1, 2}}, 1, 1, 0, {}, {}},
        {"wildcard and fixed", {{-1, -1}, {1, 1}, {10, 10}}, 1, 1, 9, {1, 1, 1, 1}, {10, 10, 1, 1}},
        {"no input element", {{0, 2}}, 0, 1, 1, {0, 2, 0, 1}, {0, 2, 0, 1}},
        {"stream formats", {}, 1, 1, 1, {2, 2, 1, 1}, {2, 2, 1, 1}},
        {"beyond minus two", {{-3, -1}}, 1, 1, 8, {0, 0, 0, 0}, {3, 1, 1, 1}},
        {"longer than read", std::vector<AUChannelInfo>(200, AUChannelInfo{1, 1}), 1, 1, 128, {1, 1, 1, 1},
            {1, 1, 1, 1}},
    };
    for (const SCase& c : cases)
    {
        SCOPED_TRACE(c.name);
        AUProcScript script;
        script.channelInfo = c.info;
        script.inputs = c.inputs;
        script.outputs = c.outputs;
        // Each case gets its own unit, since the configurations are read when the processor is
        // constructed, with no Setup call.
        SAUProcFixture fixture(script);
        EXPECT_EQ(fixture.Processor().GetInputElementCount(), static_cast<int>(c.inputs));
        const std::vector<SAUProcShape> shapes = AUProcShapes(fixture.Processor());
        ASSERT_EQ(shapes.size(), c.count);
        // front() and back() are undefined on an empty vector, so the case that expects no
        // configuration ends here.
        if (c.count == 0)
            continue;
        EXPECT_EQ(shapes.front(), c.first);
        EXPECT_EQ(shapes.back(), c.last);
    }
    // Without a unit every read fails: one element each way, no configuration.
    CAUAudioProcessor none(nullptr);
    EXPECT_EQ(none.GetInputElementCount(), 1);
    EXPECT_EQ(none.GetOutputElementCount(), 1);
    EXPECT_EQ(none.GetProcessInfo().GetIOConfigurations().GetCount(), 0);
}

TEST(AUAudioProcessorTest, SetUniformBusesGivesBusesOnlyToChannels)
{
    Vantry::Audio::DSP::CIOConfiguration configuration;
    // Three input buses of two channels make 6 channels, and the third bus has tag 4, the number
    // of channels in the two buses before it. Two output buses of no channels must leave neither
    // channels nor buses behind.
    CAUAudioProcessor::SetUniformBuses(configuration, 2, 3, 0, 2);
    EXPECT_EQ(configuration.GetInputInfos().GetCount(), 6);
    ASSERT_EQ(configuration.GetInputBuses().GetCount(), 3);
    EXPECT_EQ(configuration.GetInputBuses().GetAt(2).GetTag(), 4);
    EXPECT_EQ(configuration.GetInputBuses().GetAt(2).GetChannelsCount(), 2);
    EXPECT_EQ(configuration.GetOutputInfos().GetCount(), 0);
    EXPECT_EQ(configuration.GetOutputBuses().GetCount(), 0);
}

TEST(AUAudioProcessorTest, SetupGivesFloatFormatsAndStartResetsEveryElement)
{
    AUProcScript script = AUProcStereoScript();
    script.inputs = 2;
    SAUProcFixture fixture(script);
    fixture.Setup(0, 1); // two stereo input buses, one stereo output bus
    EXPECT_TRUE(fixture.Processor().IsReady());
    AudioUnit unit = fixture.Processor().GetAudioUnit();
    for (auto [scope, element] : {std::pair{kAudioUnitScope_Input, 0u}, {kAudioUnitScope_Input, 1u},
             std::pair{kAudioUnitScope_Output, 0u}})
    {
        AudioStreamBasicDescription format{};
        UInt32 size = sizeof(format);
        ASSERT_EQ(AudioUnitGetProperty(unit, kAudioUnitProperty_StreamFormat, scope, element, &format, &size), noErr);
        EXPECT_EQ(format.mFormatFlags, 41u);
        EXPECT_EQ(format.mChannelsPerFrame, 2u);
        // Four bytes for two channels: in a non-interleaved format the frame size covers one
        // channel's float, as each channel has its own buffer.
        EXPECT_EQ(format.mBytesPerFrame, 4u);
        EXPECT_EQ(format.mSampleRate, kAUProcRate);
    }
    UInt32 maxFrames = 0;
    UInt32 size = sizeof(maxFrames);
    ASSERT_EQ(AudioUnitGetProperty(
                  unit, kAudioUnitProperty_MaximumFramesPerSlice, kAudioUnitScope_Global, 0, &maxFrames, &size),
        noErr);
    // Setup was given a block size of 0, and the unit is then prepared for 1024 frames. The slice
    // counts in the tests below rest on this value.
    EXPECT_EQ(maxFrames, 1024u);
    using SReset = std::pair<AudioUnitScope, AudioUnitElement>;
    // Setup alone starts the unit, so no Start call is needed for these resets. The vectors are
    // compared whole: each element is reset exactly once, global scope first, then the inputs,
    // then the output.
    const std::vector<SReset> expected = {
        {kAudioUnitScope_Global, 0}, {kAudioUnitScope_Input, 0}, {kAudioUnitScope_Input, 1}, {kAudioUnitScope_Output, 0}};
    EXPECT_EQ(fixture.Unit().resets, expected);
}

TEST(AUAudioProcessorTest, ARefusedFormatLeavesTheProcessorNotReady)
{
    AUProcScript script = AUProcStereoScript();
    // The unit rejects any format of two channels, the count that both sides of configuration 0
    // need, so Setup cannot complete.
    script.refusedChannelCounts = {2};
    SAUProcFixture fixture(script);
    fixture.Setup(512, 0);
    EXPECT_FALSE(fixture.Processor().IsReady());
    HostedBlockTest::CHostStreams inputs(2, 64);
    HostedBlockTest::CHostStreams outputs(2, 64);
    inputs.FillRamp(1.0f);
    outputs.FillRamp(5.0f);
    fixture.Processor().Process(HostedBlockTest::MakeBlock(&inputs, &outputs, 64));
    // FillRamp gives channel c, sample k the value start + 10000 * c + k, so channel 1, sample 3
    // of a ramp from 5 is 10008. Finding it unchanged shows that a processor that is not ready
    // leaves the host's output alone instead of silencing it.
    EXPECT_EQ(outputs.At(1, 3), 10008.0f);
    EXPECT_EQ(fixture.Unit().busRenders, 0);
}

TEST(AUAudioProcessorTest, LongBlocksAreRenderedInSlicesAndTheSampleTimeGrows)
{
    SAUProcFixture fixture(AUProcStereoScript());
    fixture.Setup(0, 0);
    HostedBlockTest::CHostStreams inputs(2, 2500);
    HostedBlockTest::CHostStreams outputs(2, 2500);
    inputs.FillRamp(1.0f);
    fixture.Processor().Process(HostedBlockTest::MakeBlock(&inputs, &outputs, 2500));
    // 2500 frames in slices of at most 1024 make 1024 + 1024 + 452, so three renders.
    EXPECT_EQ(fixture.Unit().busRenders, 3);
    EXPECT_EQ(fixture.Processor().GetRenderTimeStamp().mSampleTime, 2500.0);
    EXPECT_EQ(fixture.Processor().GetRenderTimeStamp().mFlags, 3u);
    // The unit copies its input, so whole-channel equality shows that each slice read and wrote at
    // its own offset; a slice that started again at frame 0 would repeat the ramp.
    EXPECT_EQ(outputs.Memory(0), inputs.Memory(0));
    EXPECT_EQ(outputs.Memory(1), inputs.Memory(1));
}

TEST(AUAudioProcessorTest, AConfigurationWithoutOutputChannelsIsNotRendered)
{
    AUProcScript script;
    script.channelInfo = {{-2, -2}};
    SAUProcFixture fixture(script);
    // For {-2, -2} the outputs run fastest: (0,0), (0,1), (0,2), then (1,0) at index 3.
    fixture.Setup(256, 3); // one input channel, no output
    ASSERT_EQ(fixture.Processor().GetCurrentIOConfiguration().GetOutputBuses().GetCount(), 0);
    HostedBlockTest::CHostStreams inputs(1, 64);
    fixture.Processor().Process(HostedBlockTest::MakeBlock(&inputs, nullptr, 64));
    EXPECT_EQ(fixture.Unit().busRenders, 0);
    // The time stamp still advances by the block's 64 frames although nothing was rendered, so the
    // unit's clock keeps pace with the host's.
    EXPECT_EQ(fixture.Processor().GetRenderTimeStamp().mSampleTime, 64.0);
}

TEST(AUAudioProcessorTest, TheSecondInputBusReadsTheThirdAndFourthChannels)
{
    AUProcScript script = AUProcStereoScript();
    script.inputs = 2;
    SAUProcFixture fixture(script);
    fixture.Setup(128, 1);
    HostedBlockTest::CHostStreams inputs(4, 128);
    HostedBlockTest::CHostStreams outputs(2, 128);
    inputs.FillRamp(1.0f);
    fixture.Processor().Process(HostedBlockTest::MakeBlock(&inputs, &outputs, 128));
    ASSERT_EQ(fixture.Unit().inputFirstSamples.size(), 1u);
    // The record lists the first sample of every input channel across both buses. The last two
    // values come from host channels 2 and 3, so the second bus reads on from where the first
    // ended; restarting at channel 0 would give 1 and 10001 again.
    EXPECT_EQ(fixture.Unit().inputFirstSamples[0], (std::vector<float>{1.0f, 10001.0f, 20001.0f, 30001.0f}));
}

TEST(AUAudioProcessorTest, MIDIOutputReachesTheBlockOrWaitsForTheNext)
{
    AUProcScript script = AUProcStereoScript();
    script.midiOutPackets = {{0x90, 60, 100}, {0xB0, 7, 64}, {0x80, 60, 0}};
    SAUProcFixture fixture(script);
    fixture.Setup(256, 0);
    HostedBlockTest::CHostStreams inputs(2, 256);
    HostedBlockTest::CHostStreams outputs(2, 256);
    HostedBlockTest::CRecordingTarget target;
    auto block = HostedBlockTest::MakeBlock(&inputs, &outputs, 256);
    // The target belongs to the block, so the processor can hand events over only while a block is
    // being processed.
    block.pMIDIOutput = &target;
    fixture.Processor().Process(block);
    const auto during = target.Events();
    ASSERT_EQ(during.size(), 3u);
    EXPECT_EQ(during[1].status, 0xB0);
    EXPECT_EQ(during[0].time, 0.0);

    HostedBlockTest::CRecordingTarget next;
    // No block is running now, so these packets have no target and must be kept until the next
    // Process call.
    EXPECT_EQ(fixture.Unit().SendMIDIFromOwnThread(), noErr);
    block.pMIDIOutput = &next;
    // The unit sends its packets again while rendering.
    fixture.Processor().Process(block);
    const auto later = next.Events();
    // Three packets that were waiting plus the three sent during this render. The waiting ones
    // come first, which is why later[0] is a note on from the earlier send.
    ASSERT_EQ(later.size(), 6u);
    EXPECT_EQ(later[0].status, 0x90);
    EXPECT_EQ(later[0].time, 0.0); // a host time stamp counts as the block's start
}

TEST(AUAudioProcessorTest, APacketOfSeveralMessagesGivesOneEventEach)
{
    AUProcScript script = AUProcStereoScript();
    // Note on, note off with running status, a system-exclusive message, a clock tick, and a
    // program change cut short.
    script.midiOutPackets = {{0x90, 60, 100, 0x80, 60, 0, 62, 0, 0xF0, 1, 2, 0xF7, 0xF8, 0xC0}};
    SAUProcFixture fixture(script);
    fixture.Setup(256, 0);
    HostedBlockTest::CHostStreams inputs(2, 256);
    HostedBlockTest::CHostStreams outputs(2, 256);
    HostedBlockTest::CRecordingTarget target;
    auto block = HostedBlockTest::MakeBlock(&inputs, &outputs, 256);
    block.pMIDIOutput = &target;
    fixture.Processor().Process(block);
    const auto events = target.Events();
    // The bytes split into 90 60 100, 80 60 0, then 62 0 under the running status 80, then F8. The
    // system-exclusive message from F0 to F7 is passed over, and the final C0 is dropped because
    // its data byte is absent. That leaves four events.
    ASSERT_EQ(events.size(), 4u);
    EXPECT_EQ(events[0].status, 0x90);
    EXPECT_EQ(events[1].status, 0x80);
    EXPECT_EQ(events[2].status, 0x80);
    // The running-status message has to be given its status back and keep 62 as its first data
    // byte.
    EXPECT_EQ(events[2].data, 62);
    EXPECT_EQ(events[3].status, 0xF8);
    EXPECT_EQ(events[3].size, 1);
}

TEST(AUAudioProcessorTest, MIDIOutputListsThatRunPastTheirBytesStopTheWalk)
{
    SAUProcFixture fixture(AUProcStereoScript());
    HostedBlockTest::CRecordingTarget target;
    // MIDIPacketList is a variable-length structure, so the list is laid over raw bytes with the
    // alignment it needs. The zero fill gives the unwritten fields known values.
    alignas(MIDIPacketList) Byte memory[1024] = {};
    auto* list = reinterpret_cast<MIDIPacketList*>(memory);
    // The count claims far more packets than 1024 bytes can hold, so the walk cannot rely on it
    // alone to know where to stop.
    list->numPackets = 1000000;
    list->packet[0].length = 3;
    list->packet[0].data[0] = 0x90;
    MIDIPacket* second = MIDIPacketNext(&list->packet[0]);
    second->length = 300; // longer than a packet holds
    // A malformed packet ends the walk but is not reported as an error: the result is still noErr.
    // The -1 is kept for calls with nothing to walk, which are an empty list, a null list or a
    // null processor.
    EXPECT_EQ(CAUAudioProcessor::MIDIOutputCallback(&fixture.Processor(), nullptr, 0, list), noErr);
    list->numPackets = 0;
    EXPECT_EQ(CAUAudioProcessor::MIDIOutputCallback(&fixture.Processor(), nullptr, 0, list), -1);
    EXPECT_EQ(CAUAudioProcessor::MIDIOutputCallback(&fixture.Processor(), nullptr, 0, nullptr), -1);
    EXPECT_EQ(CAUAudioProcessor::MIDIOutputCallback(nullptr, nullptr, 0, list), -1);
}

TEST(AUAudioProcessorTest, BypassThroughTheDelayLinesOrTheUnitsProperty)
{
    {
        AUProcScript script = AUProcStereoScript();
        // Ten samples at 48000 Hz, expressed in seconds as the unit reports its latency.
        script.latency = 10.0 / kAUProcRate;
        SAUProcFixture fixture(script);
        fixture.Setup(64, 0);
        EXPECT_FALSE(fixture.Processor().HasBypassProperty());
        fixture.Processor().SetBypass(true);
        HostedBlockTest::CHostStreams inputs(2, 64);
        HostedBlockTest::CHostStreams outputs(2, 64);
        inputs.FillRamp(1.0f);
        fixture.Processor().Process(HostedBlockTest::MakeBlock(&inputs, &outputs, 64));
        EXPECT_EQ(fixture.Unit().busRenders, 0);
        // With no property to set, the processor skips the unit and delays the input by the unit's
        // latency, so bypassed audio stays aligned with processed audio. Samples 0 to 9 are
        // silent, input sample 0 appears at 10, and channel 1 at 63 holds input sample 53: 1 +
        // 10000 + 53 = 10054.
        EXPECT_EQ(outputs.At(0, 9), 0.0f);
        EXPECT_EQ(outputs.At(0, 10), 1.0f);
        EXPECT_EQ(outputs.At(1, 63), 10054.0f);
    }
    {
        AUProcScript script = AUProcStereoScript();
        script.hasBypass = true;
        SAUProcFixture fixture(script);
        fixture.Setup(64, 0);
        AUHostAdapterTest::CEventRecorder events;
        // Listening starts before the first change, so the recorder sees the event from SetBypass
        // as well as the one from the unit.
        events.Listen(*fixture.Processor().GetBypassEvent(), 'b');
        fixture.Processor().SetBypass(true);
        UInt32 value = 0;
        UInt32 size = sizeof(value);
        AudioUnitGetProperty(fixture.Processor().GetAudioUnit(), kAudioUnitProperty_BypassEffect,
            kAudioUnitScope_Global, 0, &value, &size);
        EXPECT_EQ(value, 1u);
        HostedBlockTest::CHostStreams inputs(2, 64);
        HostedBlockTest::CHostStreams outputs(2, 64);
        fixture.Processor().Process(HostedBlockTest::MakeBlock(&inputs, &outputs, 64));
        // Here bypassing is the unit's own work, so the processor must go on rendering it.
        EXPECT_EQ(fixture.Unit().busRenders, 1);
        // The unit's own change reaches the event through the listener, once.
        value = 0;
        AudioUnitSetProperty(fixture.Processor().GetAudioUnit(), kAudioUnitProperty_BypassEffect,
            kAudioUnitScope_Global, 0, &value, sizeof(value));
        EXPECT_FALSE(fixture.Processor().IsBypassed());
        // One event for SetBypass and one for the unit's change. A third would mean that the
        // processor's own property write also came back through the listener as a change.
        EXPECT_EQ(events.Take(), "bb");
    }
}

TEST(AUAudioProcessorTest, HostCallbacksAnswerFromTheBlocksTransport)
{
    AUProcScript script = AUProcStereoScript();
    script.useHostCallbacks = true;
    SAUProcFixture fixture(script);
    fixture.Setup(64, 0);
    HostedBlockTest::CHostStreams inputs(2, 64);
    HostedBlockTest::CHostStreams outputs(2, 64);
    CAUProcTransport transport;
    auto block = HostedBlockTest::MakeBlock(&inputs, &outputs, 64);
    block.pTransportInfo = &transport;
    // Each entry is one block of 64 frames, short enough for a single render and therefore a
    // single record.
    const bool playing[] = {false, true, true, false, false};
    for (bool p : playing)
    {
        transport.playing = p;
        fixture.Processor().Process(block);
    }
    // Playing stays false for this sixth block, so only the tempo differs from the block before.
    transport.tempo = 0.0;
    fixture.Processor().Process(block);
    const auto& records = fixture.Unit().hostCallbackRecords;
    ASSERT_EQ(records.size(), 6u);
    EXPECT_EQ(records[0].beat, 13.25);
    EXPECT_EQ(records[0].tempo, 120.0);
    // The next whole beat is 14 - 13.25 = 0.75 beats away. At 120 beats a minute that is 0.375
    // seconds, or 18000 samples.
    EXPECT_EQ(records[0].deltaToNextBeat, static_cast<UInt32>(kAUProcRate * 60.0 * 0.75 / 120.0));
    EXPECT_EQ(records[0].numerator, 3.0f);
    EXPECT_EQ(records[0].denominator, 4u);
    EXPECT_EQ(records[0].measureDownBeat, 12.0);
    // A tempo of 0 has no distance to the next beat in samples, so 0 is reported and no division
    // by the tempo takes place.
    EXPECT_EQ(records[5].deltaToNextBeat, 0u);
    // The flag compares each block with the one before: it is set at the second block, where
    // playing starts, and at the fourth, where it stops. The first block is not a change, because
    // the transport begins stopped.
    const bool changed[] = {false, true, false, true, false, false};
    for (size_t i = 0; i < records.size(); ++i)
        EXPECT_EQ(records[i].changed, changed[i]) << i;
    // Null output pointers are skipped.
    EXPECT_EQ(CAUAudioProcessor::TransportStateCallback(&fixture.Processor(), nullptr, nullptr, nullptr, nullptr,
                  nullptr, nullptr),
        noErr);
    EXPECT_EQ(CAUAudioProcessor::MusicalTimeLocationCallback(&fixture.Processor(), nullptr, nullptr, nullptr, nullptr),
        noErr);
}

TEST(AUAudioProcessorTest, TailAndLatencyInSamples)
{
    const double nan = std::numeric_limits<double>::quiet_NaN();
    struct SCase
    {
        double seconds;
        int tail, latency;
    };
    // Times are rounded to the nearest sample: 0.00001 s is 0.48 samples and gives 0, 0.00002 s is
    // 0.96 and gives 1. Negative, NaN and too large values (1e12 s is far beyond an int) cannot be
    // converted, and then the tail becomes -1 while the latency falls back to 0.
    const std::vector<SCase> cases = {
        {0.0, 0, 0}, {0.5, 24000, 24000}, {0.00001, 0, 0}, {0.00002, 1, 1}, {-1.0, -1, 0}, {nan, -1, 0}, {1e12, -1, 0}};
    for (const SCase& c : cases)
    {
        SCOPED_TRACE(c.seconds);
        AUProcScript script = AUProcStereoScript();
        script.tail = c.seconds;
        script.latency = c.seconds;
        SAUProcFixture fixture(script);
        fixture.Setup(64, 0);
        EXPECT_EQ(fixture.Processor().GetTailSamples(), c.tail);
        EXPECT_EQ(fixture.Processor().GetLatencySamples(), c.latency);
    }
}

TEST(AUAudioProcessorTest, MIDIInputGoesToTheUnitWithinItsSlice)
{
    SAUProcFixture fixture(AUProcStereoScript(), kAudioUnitType_MusicEffect);
    fixture.Setup(0, 0);
    HostedBlockTest::CHostStreams inputs(2, 2500);
    HostedBlockTest::CHostStreams outputs(2, 2500);
    HostedBlockTest::CBlockEvents events;
    // The times are frames from the start of the block and fall in different slices: 700 lies in
    // the first, the others in the second, which starts at frame 1024.
    events.Add(700.0, 0x90, 60);
    events.Add(1500.0, 0xB0, 7);
    events.Add(1600.0, 0xF0, 1, 4);
    // The last argument is the event's size; an event of no bytes must not reach the unit, so only
    // two short messages are expected.
    events.Add(1700.0, 0x90, 1, 0);
    auto block = HostedBlockTest::MakeBlock(&inputs, &outputs, 2500);
    block.pMIDIInput = &events.Get();
    fixture.Processor().Process(block);
    const auto& midi = fixture.Unit().midiEvents;
    ASSERT_EQ(midi.size(), 2u);
    EXPECT_EQ(midi[0].status, 0x90u);
    EXPECT_EQ(midi[0].offset, 700u);
    EXPECT_EQ(midi[1].status, 0xB0u);
    // Offsets count from the start of the slice: 1500 - 1024 = 476. Passing 1500 on would point
    // past the frames being rendered.
    EXPECT_EQ(midi[1].offset, 476u);
    // The system-exclusive event goes to the unit by a separate call and arrives with all 4 of its
    // bytes.
    ASSERT_EQ(fixture.Unit().sysex.size(), 1u);
    EXPECT_EQ(fixture.Unit().sysex[0].size(), 4u);
}

TEST(AUAudioProcessorTest, BuffersWithoutMemoryAreServedFromTheInputs)
{
    AUProcScript script = AUProcStereoScript();
    script.inputMode = AUHostUnit::EInputMode::kNullBuffers;
    SAUProcFixture fixture(script);
    fixture.Setup(0, 0);
    HostedBlockTest::CHostStreams inputs(2, 1500);
    HostedBlockTest::CHostStreams outputs(2, 1500);
    inputs.FillRamp(1.0f);
    fixture.Processor().Process(HostedBlockTest::MakeBlock(&inputs, &outputs, 1500));
    // 1500 frames make two slices, 1024 and 476, with one entry for each. The second also has to
    // be served, from further into the host's inputs.
    EXPECT_EQ(fixture.Unit().nullBuffersFilled, (std::vector<bool>{true, true}));
}

TEST(AUAudioProcessorTest, AUnitAskingForMoreFramesGetsTheSliceAndZeros)
{
    AUProcScript script = AUProcStereoScript();
    script.inputMode = AUHostUnit::EInputMode::kLongBuffers;
    // The unit asks for 256 + 100 = 356 frames of input while the host's block holds only 256.
    script.pullExtraFrames = 100;
    SAUProcFixture fixture(script);
    fixture.Setup(256, 0);
    HostedBlockTest::CHostStreams inputs(2, 256);
    HostedBlockTest::CHostStreams outputs(2, 256);
    inputs.FillRamp(1.0f);
    fixture.Processor().Process(HostedBlockTest::MakeBlock(&inputs, &outputs, 256));
    const auto& pulls = fixture.Unit().longPulls;
    ASSERT_EQ(pulls.size(), 2u);
    ASSERT_EQ(pulls[1].size(), 356u);
    // The pulls are stored by channel. The first 256 samples are the host's, and the 100 after
    // them must be zeros, since reading on would run past the end of the host's buffer.
    EXPECT_EQ(std::vector<float>(pulls[1].begin(), pulls[1].begin() + 256), inputs.Memory(1));
    EXPECT_TRUE(AUProcAll(std::vector<float>(pulls[1].begin() + 256, pulls[1].end()), 0.0f));
}

namespace {

// Holds its set-up until the audio thread has processed a block.
class CAUProcHeldSetup : public CAUAudioProcessor
{
public:
    using CAUAudioProcessor::CAUAudioProcessor;
    std::atomic<bool> hold{false};
    std::atomic<bool> holding{false};
    std::atomic<bool> released{false};

protected:
    void OnSetupLocked() override
    {
        // Set-ups made while hold is false pass straight through. The first one runs on the test's
        // own thread, where waiting would never end.
        if (!hold.load())
            return;
        holding = true;
        while (!released.load())
            std::this_thread::yield();
    }
};

} // namespace

TEST(AUAudioProcessorTest, BlocksDuringASetupAreSilentAndNeverWait)
{
    // Does by hand what SAUProcFixture does, because the fixture constructs a plain
    // CAUAudioProcessor and this test needs the derived class.
    AUHostUnit::ScriptedUnitNextScript() = AUProcStereoScript();
    AudioUnit unit = nullptr;
    ASSERT_EQ(AudioComponentInstanceNew(AUHostUnit::RegisterScriptedUnit(), &unit), noErr);
    AUHostUnit::ScriptedUnitNextScript() = AUProcScript();
    CAUProcHeldSetup processor(unit);
    Vantry::Audio::DSP::ProcessingSetup setup;
    setup.maxBlockSize = 64;
    setup.ioConfigurationIndex = 0;
    processor.Setup(setup, kAUProcRate);

    HostedBlockTest::CHostStreams inputs(2, 64);
    HostedBlockTest::CHostStreams outputs(2, 64);
    inputs.FillRamp(1.0f);
    const auto block = HostedBlockTest::MakeBlock(&inputs, &outputs, 64);

    processor.hold = true;
    std::thread setupThread([&] { processor.Setup(setup, kAUProcRate); });
    // Without this wait the block below could run before the set-up had begun and be processed
    // normally.
    while (!processor.holding.load())
        std::this_thread::yield();
    // Filled with a non-zero ramp so that the zeros checked below must have been written by
    // Process.
    outputs.FillRamp(5.0f);
    // released is raised only after this call returns, so a Process that waited for the set-up
    // would hang the test here.
    processor.Process(block);
    EXPECT_TRUE(AUProcAll(outputs.Memory(0), 0.0f));
    EXPECT_EQ(processor.GetSilencedBlockCount(), 1);
    processor.released = true;
    setupThread.join();
    processor.hold = false;

    // Set-ups, starts and stops on one thread, blocks on another: every block is processed,
    // silent, or (unit stopped) left alone.
    std::atomic<bool> done{false};
    std::thread control([&] {
        for (int i = 0; i < 50; ++i)
        {
            processor.Setup(setup, kAUProcRate);
            processor.Stop();
            processor.Start();
        }
        done = true;
    });
    int blocks = 0;
    // At least ten blocks run even if the control thread finishes first.
    while (!done.load() || blocks < 10)
    {
        // Refilled for every block; otherwise samples left from an earlier block could pass for
        // the result of this one.
        outputs.FillRamp(5.0f);
        processor.Process(block);
        const float first = outputs.At(1, 1);
        // Sample 1 of channel 1 tells the outcomes apart: 1 + 10000 + 1 = 10002 was processed, 0
        // was silenced, and 5 + 10000 + 1 = 10006 was left untouched. Any other value would come
        // from a half-finished set-up.
        EXPECT_TRUE(first == 10002.0f || first == 0.0f || first == 10006.0f) << first;
        ++blocks;
    }
    control.join();
}

TEST(AUAudioProcessorTest, ProcessAllocatesNothingWithMIDIInAndOut)
{
    AUProcScript script = AUProcStereoScript();
    script.midiOutPackets = {{0x90, 60, 100}, {0x80, 60, 0}};
    script.inputMode = AUHostUnit::EInputMode::kNone;
    SAUProcFixture fixture(script, kAudioUnitType_MusicEffect);
    fixture.Setup(0, 0);
    HostedBlockTest::CHostStreams inputs(2, 2500);
    HostedBlockTest::CHostStreams outputs(2, 2500);
    HostedBlockTest::CBlockEvents events;
    // (The unit's record of a system-exclusive message would allocate.)
    events.Add(10.0, 0x90, 60);
    events.Add(1500.0, 0x80, 60);
    HostedBlockTest::CRecordingTarget target;
    CAUProcTransport transport;
    auto block = HostedBlockTest::MakeBlock(&inputs, &outputs, 2500);
    block.pMIDIInput = &events.Get();
    block.pMIDIOutput = &target;
    block.pTransportInfo = &transport;
    // An uncounted first pass, so that memory obtained once, on first use, is not charged to the
    // measured block.
    fixture.Processor().Process(block);
    // The unit's own records have their room before counting starts.
    AUHostUnit::CScriptedUnit& unit = fixture.Unit();
    unit.midiEvents.reserve(64);
    unit.sysex.reserve(64);
    unit.midiOutResults.reserve(64);
    unit.inputFirstSamples.reserve(64);
    unit.resets.reserve(64);
    TestSupport::g_nAllocations = 0;
    // Counting applies to this thread alone, and it ends before the checks so that their own
    // allocations are not included.
    TestSupport::t_bCountingThisThread = true;
    fixture.Processor().Process(block);
    TestSupport::t_bCountingThisThread = false;
    EXPECT_EQ(TestSupport::g_nAllocations.load(), 0);
    // Two packets for each render, three slices in 2500 frames and two Process calls: 2 x 3 x 2 =
    // 12. The warm-up block wrote to the same target.
    EXPECT_EQ(target.Count(), 12u);
}

TEST(AUAudioProcessorTest, TheKitsGainEffectAppliesItsGainParameter)
{
    AudioUnit unit = nullptr;
    ASSERT_EQ(AudioComponentInstanceNew(AUTest::GainComponent(), &unit), noErr);
    CAUAudioProcessor processor(unit);
    ASSERT_GT(processor.GetParams().GetCount(), 0);
    Vantry::Audio::DSP::ProcessingSetup setup;
    setup.maxBlockSize = 512;
    // The order of this unit's configurations is not fixed by a script, so the stereo one is
    // looked up.
    setup.ioConfigurationIndex = AUProcStereoIndex(processor);
    processor.Setup(setup, kAUProcRate);
    ASSERT_TRUE(processor.IsReady());
    // Set after Setup and with no further call, so Process itself has to work with the new value.
    processor.GetParams().GetAt(0).SetValue(0.5);
    HostedBlockTest::CHostStreams inputs(2, 512);
    HostedBlockTest::CHostStreams outputs(2, 512);
    inputs.FillRamp(2.0f);
    processor.Process(HostedBlockTest::MakeBlock(&inputs, &outputs, 512));
    // Half of the ramp that starts at 2: sample 0 is 2 * 0.5 = 1, and channel 1, sample 10 is (2 +
    // 10000 + 10) * 0.5 = 5006.
    EXPECT_EQ(outputs.At(0, 0), 1.0f);
    EXPECT_EQ(outputs.At(1, 10), 5006.0f);
}

TEST(AUAudioProcessorTest, TheProductsUnitDescribesItsChannelsAndPassesAudioThrough)
{
    FileSystemTest::CTempFolder root;
    FileSystemTest::CScopedEnvironment home("VANTRY_HOME", AUHostTest::ProductHome().c_str());
    // Declared before pathVariable and so destroyed after it: the final rescan runs once the
    // search path is restored, and later tests do not find the components of this folder.
    struct SProcTestRescanOnExit
    {
        ~SProcTestRescanOnExit() { AudioComponentTestRescanBundles(); }
    } rescanOnExit;
    FileSystemTest::CScopedEnvironment pathVariable("VANTRY_AU_PLUGIN_PATH", VANTRY_COMPONENTS_DIR);
    // The path variable has to be in place before this rescan, and the rescan before the search,
    // or the component would not be found.
    AudioComponentTestRescanBundles();
    const AudioComponentDescription product{
        AUHostUnit::Code("aumf"), AUHostUnit::Code("MrMu"), AUHostUnit::Code("Qlla"), 0, 0};
    AudioComponent component = AudioComponentFindNext(nullptr, &product);
    ASSERT_NE(component, nullptr);
    AudioUnit unit = nullptr;
    ASSERT_EQ(AudioComponentInstanceNew(component, &unit), noErr);
    AUChannelInfo infos[CAUAudioProcessor::kMaxChannelInfos] = {};
    // In: the room in infos, in bytes. Out: the bytes written, from which the loop below works out
    // the number of entries. A unit without the property fails the call, and that comparison is
    // then left out.
    UInt32 size = sizeof(infos);
    const bool hasInfo = AudioUnitGetProperty(unit, kAudioUnitProperty_SupportedNumChannels, kAudioUnitScope_Global, 0,
                             infos, &size) == noErr;
    CAUAudioProcessor processor(unit);
    const std::vector<SAUProcShape> shapes = AUProcShapes(processor);
    ASSERT_FALSE(shapes.empty());
    if (hasInfo)
    {
        // Every fixed entry has its configuration.
        for (UInt32 i = 0; i < size / sizeof(AUChannelInfo); ++i)
        {
            // Negative counts are wildcards that stand for several configurations, so there is no
            // single pair to look for.
            if (infos[i].inChannels < 0 || infos[i].outChannels < 0)
                continue;
            bool found = false;
            for (const SAUProcShape& shape : shapes)
                found = found || (shape.inputs == infos[i].inChannels && shape.outputs == infos[i].outChannels);
            EXPECT_TRUE(found) << infos[i].inChannels << " " << infos[i].outChannels;
        }
    }
    const int stereo = AUProcStereoIndex(processor);
    // AUProcStereoIndex returns -1 when there is no match, which must not reach Setup as an index.
    ASSERT_GE(stereo, 0);
    Vantry::Audio::DSP::ProcessingSetup setup;
    setup.maxBlockSize = 512;
    setup.ioConfigurationIndex = stereo;
    processor.Setup(setup, kAUProcRate);
    ASSERT_TRUE(processor.IsReady());
    HostedBlockTest::CHostStreams inputs(2, 512);
    HostedBlockTest::CHostStreams outputs(2, 512);
    for (int c = 0; c < 2; ++c)
        for (int k = 0; k < 512; ++k)
            inputs.At(c, k) = 0.001f * static_cast<float>(k % 100) - 0.05f * static_cast<float>(c);
    processor.Process(HostedBlockTest::MakeBlock(&inputs, &outputs, 512));
    // Exact equality: the unit must pass the samples on unchanged and without delay.
    EXPECT_EQ(outputs.Memory(0), inputs.Memory(0));
    EXPECT_EQ(outputs.Memory(1), inputs.Memory(1));
}
