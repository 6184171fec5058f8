// Blocks through the VST3 audio processor: slices, the process context, MIDI both ways,
// output channels beyond the plug-in's, both bypass ways, the model-thread timer, the processor
// lock, and a block that allocates nothing.

#include "AudioPluginHost/HostedBlockTestSupport.h"
#include "AudioVST3Host/VST3HostTestSupport.h"
#include "AudioVST3Host/VST3ProcessorTestSupport.h"
#include "Support/AllocationCounter.h"

#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <condition_variable>
#include <mutex>
#include <thread>
#include <vector>

namespace VST3AudioProcessorTest {

using namespace VST3ProcessorTest;
using HostedBlockTest::CBlockEvents;
using HostedBlockTest::CHostStreams;
using HostedBlockTest::CRecordingTarget;
using HostedBlockTest::MakeBlock;
using Steinberg::Vst::Event;
using Steinberg::Vst::ParameterInfo;
using Steinberg::Vst::ProcessContext;

// The tests' expected times derive from this rate: a slice of 1024 samples lasts 1024 / 48000 s,
// about 21.3 ms.
constexpr double kVST3ProcRate = 48000.0;

// A transport the test sets field by field.
class CVST3ProcTransport : public Vantry::Audio::DSP::ITransportInfo
{
public:
    // At 120 quarter notes a minute the beat position grows by 2 per second, the factor the
    // musical time test uses.
    double tempo = 120.0;
    int numerator = 4;
    int denominator = 4;
    bool playing = true;
    bool recording = false;
    // While this stays false the cycle bounds below do not reach the expected context state, which
    // has no cycle flag.
    bool cycling = false;
    int64_t position = 0;
    double beat = 0.0;
    double barStart = 0.0;

    double GetTempo() const override { return tempo; }
    int GetTimeSignatureNumerator() const override { return numerator; }
    int GetTimeSignatureDenominator() const override { return denominator; }
    bool IsPlaying() const override { return playing; }
    bool IsCycling() const override { return cycling; }
    bool IsRecording() const override { return recording; }
    int64_t GetSamplePosition() const override { return position; }
    double GetSecondsPosition() const override { return 0.0; }
    double GetBeatPosition() const override { return beat; }
    double GetBarStartPosition() const override { return barStart; }
    double GetCycleStart() const override { return 1.0; }
    double GetCycleEnd() const override { return 5.0; }
    int GetSMPTEFrameRate() const override { return 0; }
    double GetSMPTEFrameFraction() const override { return 0.0; }
};

// A MIDI event with its three bytes.
Vantry::Audio::MIDI::CMIDIEvent VST3ProcEvent(double time, unsigned char status, unsigned char data1,
    unsigned char data2 = 0, int size = 3)
{
    // All three bytes are written whatever the size; for two-byte messages such as channel
    // pressure and program change the caller passes size 2 and the third byte is 0.
    Vantry::Audio::MIDI::CMIDIEvent event;
    event.GetBytes()[0] = status;
    event.GetBytes()[1] = data1;
    event.GetBytes()[2] = data2;
    event.SetSize(size);
    // The time is in samples from the start of the block, and it can lie in a later slice than the
    // first.
    event.SetTime(time);
    return event;
}

// The processor made and set up with configuration 0 and the maximum block size.
CVST3AudioProcessor& VST3ProcSetUp(CTestVST3Plugin& plugin, int maxBlockSize)
{
    // Buses, mappings, parameters and output events are set on the plug-in before this call, as
    // the processor is made from what the module answers at that point. The reference belongs to
    // the plug-in object, which must outlive it.
    CVST3AudioProcessor& processor = plugin.Make();
    Vantry::Audio::DSP::ProcessingSetup setup;
    setup.ioConfigurationIndex = 0;
    // Tests pass 0 to leave the maximum open; blocks are then cut into slices of 1024 samples.
    setup.maxBlockSize = maxBlockSize;
    processor.Setup(setup, kVST3ProcRate);
    EXPECT_TRUE(processor.IsReady());
    return processor;
}

// Sends 2000 samples through a processor without a given maximum and checks the seam between the
// two slices, in the context as well as in the audio.
TEST(VST3AudioProcessor, LongBlockIsSlicedAndTheContextAdvances)
{
    CTestVST3Plugin plugin;
    plugin.SetProcessing(0.5f);
    CVST3AudioProcessor& processor = VST3ProcSetUp(plugin, 0);
    CHostStreams inputs(2, 2000);
    CHostStreams outputs(2, 2000);
    inputs.FillRamp(1.0f);
    CVST3ProcTransport transport;
    transport.position = 5000;
    auto block = MakeBlock(&inputs, &outputs, 2000);
    block.pTransportInfo = &transport;
    processor.Process(block);
    const std::vector<TestVST3ProcessCall> calls = plugin.ProcessCalls();
    ASSERT_EQ(calls.size(), 2u);
    EXPECT_EQ(calls[0].numSamples, 1024);
    EXPECT_EQ(calls[1].numSamples, 976);
    EXPECT_EQ(calls[0].context.projectTimeSamples, 5000);
    EXPECT_EQ(calls[1].context.projectTimeSamples, 5000 + 1024);
    // 1024 / 48000 s is 21333333.3 ns, and the fraction is dropped.
    EXPECT_EQ(calls[1].context.systemTime - calls[0].context.systemTime, 21333333);
    EXPECT_EQ(calls[0].context.sampleRate, kVST3ProcRate);
    // The transport is playing but neither recording nor cycling, so those two flags must be
    // absent. The state is compared as a whole, so an additional flag fails the test as well.
    const uint32_t expectedState = ProcessContext::kPlaying | ProcessContext::kTempoValid |
        ProcessContext::kTimeSigValid |
        ProcessContext::kProjectTimeMusicValid | ProcessContext::kBarPositionValid | ProcessContext::kSystemTimeValid;
    EXPECT_EQ(calls[0].context.state, expectedState);
    EXPECT_EQ(calls[0].context.systemTime, static_cast<int64_t>(1000 * TestSupport::kMs));
    // The gain over both slices.
    EXPECT_FLOAT_EQ(outputs.At(1, 1999), 0.5f * inputs.At(1, 1999));
    // Sample 10 lies in the first slice and sample 1999 in the second, so a slice written at the
    // wrong place in the output would show.
    EXPECT_FLOAT_EQ(outputs.At(0, 10), 0.5f * inputs.At(0, 10));
}

// In 6/8 the tempo still counts quarter notes: the second slice starts 1024 / 48000 × 2 quarter
// notes after the host's beat position, and the bar (3 quarter notes) moves on whole bars.
TEST(VST3AudioProcessor, MusicalTimeGrowsByQuarterNotesInEveryTimeSignature)
{
    CTestVST3Plugin plugin;
    // A maximum of 1024 cuts the block of 2048 into two equal slices.
    CVST3AudioProcessor& processor = VST3ProcSetUp(plugin, 1024);
    CHostStreams inputs(2, 2048);
    CHostStreams outputs(2, 2048);
    CVST3ProcTransport transport;
    transport.numerator = 6;
    transport.denominator = 8;
    // A 6/8 bar is 6 × 4 / 8 = 3 quarter notes long, so beat 11 lies in the bar that runs from 9
    // to 12.
    transport.beat = 11.0;
    transport.barStart = 9.0;
    auto block = MakeBlock(&inputs, &outputs, 2048);
    block.pTransportInfo = &transport;
    processor.Process(block);
    const std::vector<TestVST3ProcessCall> calls = plugin.ProcessCalls();
    ASSERT_EQ(calls.size(), 2u);
    // 1024 samples are 0.02133 s, or 0.04267 quarter notes at 120, which puts the second slice at
    // about 11.0427. Counting eighths instead would give twice that step.
    EXPECT_DOUBLE_EQ(calls[1].context.projectTimeMusic, 11.0 + 1024.0 / 48000.0 * 2.0);
    EXPECT_DOUBLE_EQ(calls[0].context.barPositionMusic, 9.0);
    // The block keeps a pointer to the transport, so the change is seen by the next Process. The
    // second slice now starts at 11.99 + 0.04267 = 12.0327, past the bar line at 12, while the
    // host still reports 9 as the bar start.
    transport.beat = 11.99;
    // Drops the two calls of the first block, so index 1 below is the second slice of the new one.
    plugin.Module().ClearCalls();
    processor.Process(block);
    EXPECT_DOUBLE_EQ(plugin.ProcessCalls().at(1).context.barPositionMusic, 12.0);
}

TEST(VST3AudioProcessor, NoteOnReachesThePluginAtItsOffset)
{
    CTestVST3Plugin plugin;
    CVST3AudioProcessor& processor = VST3ProcSetUp(plugin, 512);
    CHostStreams inputs(2, 512);
    CHostStreams outputs(2, 512);
    // Status 0x90 is a note on for the first channel, which the plug-in sees as channel 0.
    std::vector<Vantry::Audio::MIDI::CMIDIEvent> events = {VST3ProcEvent(10.0, 0x90, 60, 100)};
    // The view is made from this vector and read during Process, so both have to live until the
    // call returns.
    CBlockEvents::CView view(events);
    auto block = MakeBlock(&inputs, &outputs, 512);
    block.pMIDIInput = &view;
    processor.Process(block);
    const std::vector<TestVST3ProcessCall> calls = plugin.ProcessCalls();
    ASSERT_EQ(calls.size(), 1u);
    ASSERT_EQ(calls[0].eventCount, 1);
    const Event& note = calls[0].events[0];
    EXPECT_EQ(note.type, Event::kNoteOnEvent);
    EXPECT_EQ(note.sampleOffset, 10);
    EXPECT_EQ(note.busIndex, 0);
    EXPECT_EQ(note.noteOn.channel, 0);
    EXPECT_EQ(note.noteOn.pitch, 60);
    // The 7-bit velocity is scaled by 127, so 127 would give exactly 1.
    EXPECT_FLOAT_EQ(note.noteOn.velocity, 100.0f / 127.0f);
}

// Controllers, channel pressure and pitch bend become points through the MIDI mapping; a
// program change becomes p / s on the program-change parameter of the event's unit.
TEST(VST3AudioProcessor, ControllersAndProgramChangesBecomePoints)
{
    CTestVST3Plugin plugin;
    // Two interfaces are needed: the MIDI mapping finds the parameters of controllers, pressure
    // and bend, and the unit information finds the unit whose program parameter a program change
    // goes to.
    plugin.SetControllerInterfaces(kTestVST3AnswerMidiMapping | kTestVST3AnswerUnitInfo);
    // Bus, channel, controller and parameter id. Numbers 128 and 129 are VST3's additions to the 0
    // to 127 controllers for channel pressure and pitch bend. Controller 7 is assigned on channel
    // 0 alone, the other two on any channel.
    plugin.SetMidiMapping({{0, 0, 7, 200}, {0, -1, 128, 201}, {0, -1, 129, 202}});
    // Parameter changes hold a queue for each parameter of the plug-in.
    plugin.Module().SetParameters({{100, "Gain", "", "", 0, 0.5, 0, ParameterInfo::kCanAutomate},
        {200, "Volume", "", "", 0, 0.0, 0, ParameterInfo::kCanAutomate},
        {201, "Pressure", "", "", 0, 0.0, 0, ParameterInfo::kCanAutomate},
        {202, "Bend", "", "", 0, 0.0, 0, ParameterInfo::kCanAutomate},
        {300, "Program", "", "", 10, 0.0, 5, ParameterInfo::kIsProgramChange},
        {301, "Other Program", "", "", 10, 0.0, 6, ParameterInfo::kIsProgramChange}});
    // Parameters 300 and 301 are both program changes, in units 5 and 6. Naming unit 5 decides
    // that 300 receives the point; 301 must stay untouched.
    plugin.SetProgramUnit(5);
    CVST3AudioProcessor& processor = VST3ProcSetUp(plugin, 512);
    CHostStreams inputs(2, 512);
    CHostStreams outputs(2, 512);
    std::vector<Vantry::Audio::MIDI::CMIDIEvent> events = {
        VST3ProcEvent(5.0, 0xB0, 7, 64),
        VST3ProcEvent(6.0, 0xD1, 32, 0, 2),
        VST3ProcEvent(7.0, 0xE0, 0x00, 0x60),
        VST3ProcEvent(8.0, 0xC0, 3, 0, 2),
        VST3ProcEvent(9.0, 0xB1, 7, 10), // channel 2 has no assignment for controller 7
    };
    CBlockEvents::CView view(events);
    auto block = MakeBlock(&inputs, &outputs, 512);
    block.pMIDIInput = &view;
    processor.Process(block);
    const std::vector<TestVST3ProcessCall> calls = plugin.ProcessCalls();
    ASSERT_EQ(calls.size(), 1u);
    ASSERT_EQ(calls[0].hasInputChanges, 1);
    struct SPoint
    {
        uint32_t id;
        int32_t offset;
        double value;
    };
    // The bend bytes 0x00 and 0x60 form the 14-bit value 96 × 128 = 12288, which over 16384 is
    // 0.75. Program 3 on a parameter with 10 steps gives 3 / 10 = 0.3.
    const SPoint expected[] = {
        {200, 5, 64.0 / 127.0}, {201, 6, 32.0 / 127.0}, {202, 7, (0x60 << 7) / 16384.0}, {300, 8, 0.3}};
    // Five events go in and four points come out: controller 7 on the second channel finds no
    // assignment and is dropped, while the pressure on that same channel matches through -1.
    ASSERT_EQ(calls[0].pointCount, 4);
    for (int i = 0; i < 4; ++i)
    {
        EXPECT_EQ(calls[0].points[i].id, expected[i].id) << i;
        EXPECT_EQ(calls[0].points[i].offset, expected[i].offset) << i;
        EXPECT_DOUBLE_EQ(calls[0].points[i].value, expected[i].value) << i;
    }
}

// Builds one plug-in event per case, some with values outside MIDI's range, lets the plug-in emit
// them in two slices and compares what reaches the host's MIDI target with a table.
TEST(VST3AudioProcessor, OutputEventsBecomeMIDI)
{
    const auto legacy = [](int offset, uint8_t number, int8_t channel, int8_t value, int8_t value2) {
        Event event{};
        event.sampleOffset = offset;
        event.type = Event::kLegacyMIDICCOutEvent;
        event.midiCCOut = {number, channel, value, value2};
        return event;
    };
    Event noteOn{};
    noteOn.type = Event::kNoteOnEvent;
    noteOn.sampleOffset = 1;
    noteOn.noteOn.channel = 2;
    // Above the highest MIDI note. The expected data byte is 127, so the pitch is clamped; masking
    // to 7 bits would give 72.
    noteOn.noteOn.pitch = 200;
    noteOn.noteOn.velocity = 0.5f;
    Event noteOff{};
    noteOff.type = Event::kNoteOffEvent;
    noteOff.sampleOffset = 2;
    // MIDI has 16 channels. The expected status 0x80 puts an out-of-range channel on the first
    // one; masking to 4 bits would give 0x84.
    noteOff.noteOff.channel = 20;
    noteOff.noteOff.pitch = 61;
    noteOff.noteOff.velocity = 1.5f;
    Event pressure{};
    pressure.type = Event::kPolyPressureEvent;
    pressure.sampleOffset = 3;
    pressure.polyPressure.pitch = 62;
    pressure.polyPressure.pressure = -0.2f;
    Event data{};
    data.type = Event::kDataEvent;
    // The controller numbers above 127 select other messages: 128 channel pressure, 129 pitch
    // bend, 130 program change, 131 polyphonic pressure. Number 132 and data events have no
    // conversion here and are expected to vanish.
    const struct
    {
        Event event;
        bool converted;
        unsigned char status;
        unsigned char data1;
    } rows[] = {
        {noteOn, true, 0x92, 127},
        {noteOff, true, 0x80, 61},
        {pressure, true, 0xA0, 62},
        {legacy(4, 7, 3, 100, 0), true, 0xB3, 7},
        {legacy(5, 128, 0, 33, 0), true, 0xD0, 33},
        {legacy(6, 129, 0, 1, 64), true, 0xE0, 1},
        {legacy(7, 130, 0, 5, 0), true, 0xC0, 5},
        {legacy(8, 131, 0, 60, 90), true, 0xA0, 60},
        {legacy(9, 132, 0, 1, 1), false, 0, 0},
        {data, false, 0, 0},
    };
    std::vector<Event> events;
    for (const auto& row : rows)
        events.push_back(row.event);
    CTestVST3Plugin plugin;
    plugin.SetOutputEvents(events);
    CVST3AudioProcessor& processor = VST3ProcSetUp(plugin, 0);
    CHostStreams outputs(2, 1500);
    CRecordingTarget target;
    auto block = MakeBlock(nullptr, &outputs, 1500);
    block.pMIDIOutput = &target;
    processor.Process(block);
    const std::vector<HostedBlockTest::SSeenEvent> seen = target.Events();
    // Two slices (1024 and 476), each emitting the events; offsets count from the block.
    ASSERT_EQ(seen.size(), 16u);
    size_t k = 0;
    for (const auto& row : rows)
    {
        // Skipped without advancing k, which counts received events and not rows.
        if (!row.converted)
            continue;
        EXPECT_EQ(seen[k].status, row.status) << k;
        EXPECT_EQ(seen[k].data, row.data1) << k;
        // The size is 3 even for channel pressure and program change, whose messages use two
        // bytes.
        EXPECT_EQ(seen[k].size, 3) << k;
        EXPECT_EQ(seen[k].time, row.event.sampleOffset) << k;
        // The second slice repeats the events 8 places later in the list, shifted by the first
        // slice's length: the note on at offset 1 arrives at 1 and again at 1025.
        EXPECT_EQ(seen[k + 8].time, 1024 + row.event.sampleOffset) << k;
        ++k;
    }
}

TEST(VST3AudioProcessor, OneOutputChannelFeedsEveryBlockOutput)
{
    CTestVST3Plugin plugin;
    constexpr uint32_t active = Steinberg::Vst::BusInfo::kDefaultActive;
    // One channel in and one out, while the block below has two output channels, so the second has
    // no plug-in channel of its own.
    plugin.SetBuses({{Steinberg::Vst::kAudio, Steinberg::Vst::kInput, 1, "In", active, 0x80000, 0},
        {Steinberg::Vst::kAudio, Steinberg::Vst::kOutput, 1, "Out", active, 0x80000, 0}});
    plugin.SetProcessing(2.0f);
    CVST3AudioProcessor& processor = VST3ProcSetUp(plugin, 256);
    CHostStreams inputs(1, 256);
    CHostStreams outputs(2, 256);
    inputs.FillRamp(1.0f);
    processor.Process(MakeBlock(&inputs, &outputs, 256));
    // Steps of 51 visit 0, 51 and so on up to 255, which includes the first and the last sample of
    // the block.
    for (int k = 0; k < 256; k += 51)
    {
        EXPECT_FLOAT_EQ(outputs.At(0, k), 2.0f * inputs.At(0, k)) << k;
        // The second output is compared with the first and not with the input: it has to be a copy
        // of the plug-in's single channel rather than silence or leftover data.
        EXPECT_FLOAT_EQ(outputs.At(1, k), outputs.At(0, k)) << k;
    }
}

// Beyond the room of a slice: a full event list drops events, a full queue drops points.
TEST(VST3AudioProcessor, FullEventListAndQueueDrop)
{
    CTestVST3Plugin plugin;
    plugin.SetControllerInterfaces(kTestVST3AnswerMidiMapping);
    plugin.SetMidiMapping({{0, -1, 7, 100}});
    // With a maximum of 4096 the block stays in one slice. Cut into shorter slices, the events
    // would spread over several lists and might never fill one.
    CVST3AudioProcessor& processor = VST3ProcSetUp(plugin, 4096);
    CHostStreams outputs(2, 4096);
    std::vector<Vantry::Audio::MIDI::CMIDIEvent> notes;
    // One note per sample, 2049 in all, is one more than the list of 2048 holds.
    for (int i = 0; i < 2049; ++i)
        notes.push_back(VST3ProcEvent(i, 0x90, 60, 100));
    std::vector<Vantry::Audio::MIDI::CMIDIEvent> controllers;
    // All 70 controller events map to parameter 100, so they compete for the points of a single
    // queue.
    for (int i = 0; i < 70; ++i)
        controllers.push_back(VST3ProcEvent(i, 0xB0, 7, static_cast<unsigned char>(i)));
    // Notes and controllers go in separate blocks, so the event limit and the point limit are each
    // reached alone.
    for (const auto* pEvents : {&notes, &controllers})
    {
        CBlockEvents::CView view(*pEvents);
        auto block = MakeBlock(nullptr, &outputs, 4096);
        block.pMIDIInput = &view;
        processor.Process(block);
    }
    const std::vector<TestVST3ProcessCall> calls = plugin.ProcessCalls();
    ASSERT_EQ(calls.size(), 2u);
    // The record keeps the first 16 events of a call, but eventCount counts what the plug-in was
    // handed, so the limit can be read from it.
    EXPECT_EQ(calls[0].eventCount, 2048);
    EXPECT_EQ(calls[1].pointCount, Steinberg::Vst::ParameterChanges::kDefaultMaxPoints);
}

// One block with MIDI in (a note and a mapped controller), a changed parameter and output
// events allocates nothing.
TEST(VST3AudioProcessor, BlockAllocatesNothing)
{
    CTestVST3Plugin plugin;
    plugin.SetControllerInterfaces(kTestVST3AnswerMidiMapping);
    plugin.SetMidiMapping({{0, -1, 7, 101}});
    Event noteOn{};
    noteOn.type = Event::kNoteOnEvent;
    noteOn.noteOn.pitch = 60;
    noteOn.noteOn.velocity = 0.5f;
    plugin.SetOutputEvents({noteOn, noteOn});
    CVST3AudioProcessor& processor = VST3ProcSetUp(plugin, 0);
    // Writing calls down as text allocates, which would be counted as the block's own. Process
    // calls are kept apart from that text, so ProcessCalls still works below.
    plugin.SetRecording(false);
    CHostStreams inputs(2, 3000);
    CHostStreams outputs(2, 3000, 2);
    CRecordingTarget target;
    CVST3ProcTransport transport;
    // The 3000 samples make slices of 1024, 1024 and 952. The events fall one into each: 10 into
    // the first, 1500 into the second at offset 476, 2500 into the third at offset 452.
    std::vector<Vantry::Audio::MIDI::CMIDIEvent> events = {
        VST3ProcEvent(10.0, 0x90, 60, 100), VST3ProcEvent(1500.0, 0xB0, 7, 64), VST3ProcEvent(2500.0, 0x80, 60, 0)};
    CBlockEvents::CView view(events);
    auto block = MakeBlock(&inputs, &outputs, 3000);
    block.pMIDIInput = &view;
    block.pMIDIOutput = &target;
    block.pTransportInfo = &transport;
    processor.Process(block); // the first block may size what it lends
    // Changed between the blocks, so the measured block also has to carry a parameter change to
    // the plug-in, in its first slice.
    processor.GetParams().GetAt(0).SetValue(0.3);
    TestSupport::g_nAllocations = 0;
    // Counting is limited to this thread and to the one call. It ends before the checks, since the
    // test framework and the vector of calls allocate themselves.
    TestSupport::t_bCountingThisThread = true;
    processor.Process(block);
    TestSupport::t_bCountingThisThread = false;
    EXPECT_EQ(TestSupport::g_nAllocations.load(), 0);
    const std::vector<TestVST3ProcessCall> calls = plugin.ProcessCalls();
    // Two blocks of three slices. Indices 3 to 5 are the measured block, so calls[3] carries the
    // new value 0.3 and calls[4] the single point of the controller event at 1500.
    ASSERT_EQ(calls.size(), 6u);
    EXPECT_DOUBLE_EQ(calls[3].points[0].value, 0.3);
    EXPECT_EQ(calls[4].pointCount, 1);
    // Two output notes per slice, three slices per block and two blocks: 2 × 3 × 2 = 12. The
    // target is not cleared after the first block.
    EXPECT_EQ(target.Count(), 12u);
}

} // namespace VST3AudioProcessorTest
