// The I/O configurations a hosted VST3 plug-in offers: the arrangements proposed for each bus
// layout, the configurations and arrangement sets recorded, the arrangement table, and how
// Setup applies a set (index, block size, channel limits, the order of its calls).

#include "AudioVST3Host/VST3ProcessorTestSupport.h"

#include "Vantry/Audio/DSP/CAudioStreams.h"
#include "Vantry/Audio/DSP/CIOConfiguration.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace VST3IOConfigurationsTest {

using namespace VST3ProcessorTest;
using Steinberg::Vst::BusInfo;
using Steinberg::Vst::kAudio;
using Steinberg::Vst::kInput;
using Steinberg::Vst::kOutput;
using Steinberg::Vst::SpeakerArrangement;
using Vantry::Audio::VST3Host::CVST3ArrangementSet;
using Vantry::Audio::VST3Host::SVST3BusArrangement;

// Buses declared with this flag are active by default and so belong to the layout found when the
// processor is made. Tests that pass 0 instead leave that found layout without any active bus.
constexpr uint32_t kIOActive = BusInfo::kDefaultActive;

// Bus channel counts of a configuration: inputs, then outputs.
std::vector<int> IOBusChannels(const Vantry::Audio::DSP::IIOConfiguration& configuration)
{
    std::vector<int> channels;
    for (int i = 0; i < configuration.GetInputBuses().GetCount(); ++i)
        channels.push_back(configuration.GetInputBuses().GetAt(i).GetChannelsCount());
    // No bus has a negative channel count, so -1 marks where the outputs begin: {2, 2, -1, 2} is
    // two stereo inputs and one stereo output, while {-1, 2} has no input bus.
    channels.push_back(-1);
    for (int i = 0; i < configuration.GetOutputBuses().GetCount(); ++i)
        channels.push_back(configuration.GetOutputBuses().GetAt(i).GetChannelsCount());
    return channels;
}

TEST(VST3IOConfigurations, ArrangementTable)
{
    // An arrangement is a bit mask with one bit per speaker, so the channel count of a row is the
    // number of bits set in its mask: 0x37 is binary 110111, five bits for 5 channels. The row for
    // 15 is simply the lowest fifteen bits, and a negative count gives the empty mask.
    const struct
    {
        int channels;
        SpeakerArrangement arrangement;
    } rows[] = {
        {0, 0x0},      {1, 0x80000},  {2, 0x3},      {3, 0x7},      {4, 0x107},     {5, 0x37},
        {6, 0x3F},     {7, 0x13F},    {8, 0xFF},     {9, 0x2D037},  {10, 0x2D03F},  {11, 0x2D83F},
        {12, 0x2F83F}, {13, 0x2FE37}, {14, 0x2FE3F}, {24, 0x7307FFFF}, {15, 0x7FFF}, {-3, 0x0},
    };
    for (const auto& row : rows)
    {
        EXPECT_EQ(CVST3AudioProcessor::GetArrangementForChannels(row.channels), row.arrangement) << row.channels;
        // The way back from mask to count can't be checked for -3, because its empty mask reads as
        // 0 channels.
        if (row.channels >= 0)
        {
            EXPECT_EQ(CVST3AudioProcessor::GetArrangementChannels(row.arrangement), row.channels) << row.channels;
        }
    }
}

// One stereo input and output bus: 64 proposals; the found layout and the accepted one are one
// configuration when they are equal, two when they differ.
TEST(VST3IOConfigurations, OneInputAndOutputBusGive64Proposals)
{
    // The accepted proposal is stereo in both runs. With 2 the found layout equals it, and with 1
    // the found layout is mono and stays as a separate first entry.
    for (const int found : {2, 1})
    {
        CTestVST3Plugin plugin;
        const SpeakerArrangement arrangement = CVST3AudioProcessor::GetArrangementForChannels(found);
        plugin.SetBuses({{kAudio, kInput, found, "In", kIOActive, arrangement, 0},
            {kAudio, kOutput, found, "Out", kIOActive, arrangement, 0}});
        plugin.AcceptProposals({Proposal({0x3}, {0x3})}, 1);
        CVST3AudioProcessor& processor = plugin.Make();
        // Each bus tries eight candidate arrangements, so two buses give 8 x 8 = 64 combinations.
        // All are proposed, whether or not an earlier one was accepted.
        EXPECT_EQ(plugin.ProposalCount(), 64);
        const auto& configurations = processor.GetProcessInfo().GetIOConfigurations();
        ASSERT_EQ(configurations.GetCount(), found == 2 ? 1 : 2) << found;
        EXPECT_EQ(IOBusChannels(configurations.GetAt(0)), (std::vector<int>{found, -1, found}));
        // For a found stereo layout the last entry is the same one as index 0. For a found mono
        // layout it is index 1, the accepted proposal.
        EXPECT_EQ(IOBusChannels(configurations.GetAt(configurations.GetCount() - 1)), (std::vector<int>{2, -1, 2}));
        // A set holds one pair per bus, inputs before outputs: whether the bus is active, and its
        // arrangement.
        EXPECT_EQ(processor.GetArrangementSets().back(), (CVST3ArrangementSet{{true, 0x3}, {true, 0x3}}));
        EXPECT_EQ(processor.GetProcessInfo().GetInputInfos().GetCount(), 2);
    }
}

TEST(VST3IOConfigurations, WithoutInputBusOneDigitOfEightCandidates)
{
    CTestVST3Plugin plugin;
    plugin.SetBuses({{kAudio, kOutput, 2, "Out", kIOActive, 0x3, 0}});
    CVST3AudioProcessor& processor = plugin.Make();
    EXPECT_EQ(plugin.ProposalCount(), 8);
    const auto& configurations = processor.GetProcessInfo().GetIOConfigurations();
    // The found layout and eight accepted proposals would make nine entries, but the stereo
    // proposal equals the found layout and is not recorded twice.
    ASSERT_EQ(configurations.GetCount(), 8);
    for (int i = 0; i < configurations.GetCount(); ++i)
    {
        EXPECT_EQ(configurations.GetAt(i).GetInputBuses().GetCount(), 0);
        EXPECT_EQ(configurations.GetAt(i).GetInputInfos().GetCount(), 0);
    }
    // The found stereo layout first, then 1, 3, 4 ... 8 channels (2 is the found one).
    EXPECT_EQ(IOBusChannels(configurations.GetAt(0)), (std::vector<int>{-1, 2}));
    EXPECT_EQ(IOBusChannels(configurations.GetAt(1)), (std::vector<int>{-1, 1}));
    EXPECT_EQ(IOBusChannels(configurations.GetAt(7)), (std::vector<int>{-1, 8}));
    EXPECT_EQ(processor.GetProcessInfo().GetOutputInfos().GetCount(), 8);
}

// Two input buses: every accepted proposal with both active also offers the main input alone.
TEST(VST3IOConfigurations, TwoInputBusesAlsoOfferTheMainInputAlone)
{
    CTestVST3Plugin plugin;
    // None of these buses is active by default, which is why configuration 0, the found layout,
    // has no bus at all.
    plugin.SetBuses({{kAudio, kInput, 2, "Main", 0, 0x3, 0}, {kAudio, kInput, 2, "Side", 0, 0x3, 0},
        {kAudio, kOutput, 2, "Out", 0, 0x3, 0}});
    plugin.AcceptProposals({Proposal({0x3, 0x3}, {0x3})}, 1);
    CVST3AudioProcessor& processor = plugin.Make();
    // Three digits, active input buses 1 and 2.
    EXPECT_EQ(plugin.ProposalCount(), 512 * 2);
    const auto& configurations = processor.GetProcessInfo().GetIOConfigurations();
    // One accepted proposal yields two entries here: the main input alone, and main and side
    // together. With the found layout in front that makes three.
    ASSERT_EQ(configurations.GetCount(), 3);
    EXPECT_EQ(IOBusChannels(configurations.GetAt(0)), (std::vector<int>{-1}));
    EXPECT_EQ(IOBusChannels(configurations.GetAt(1)), (std::vector<int>{2, -1, 2}));
    EXPECT_EQ(IOBusChannels(configurations.GetAt(2)), (std::vector<int>{2, 2, -1, 2}));
    EXPECT_EQ(configurations.GetAt(2).GetInputBuses().GetAt(1).GetTag(), 2) << "first channel of the side bus";
    // Sets and configurations share their index. In the set for the main input alone the side bus
    // keeps its arrangement 0x3 but is marked inactive, so the set still describes all three buses
    // of the plug-in.
    const std::vector<CVST3ArrangementSet>& sets = processor.GetArrangementSets();
    EXPECT_EQ(sets[1], (CVST3ArrangementSet{{true, 0x3}, {false, 0x3}, {true, 0x3}}));
    EXPECT_EQ(sets[2], (CVST3ArrangementSet{{true, 0x3}, {true, 0x3}, {true, 0x3}}));
}

TEST(VST3IOConfigurations, FailingArrangementComesFromTheTable)
{
    CTestVST3Plugin plugin;
    // The input bus has 2 channels but carries the one-channel mask 0x80000, and its last field is
    // 1, which makes reading its arrangement fail. The expected 0x3 is the table's entry for 2
    // channels, so the mask of the bus was not used. The output bus can be read and keeps its own
    // mask.
    plugin.SetBuses(
        {{kAudio, kInput, 2, "In", kIOActive, 0x80000, 1}, {kAudio, kOutput, 1, "Out", kIOActive, 0x80000, 0}});
    CVST3AudioProcessor& processor = plugin.Make();
    EXPECT_EQ(processor.GetArrangementSets()[0], (CVST3ArrangementSet{{true, 0x3}, {true, 0x80000}}));
}

TEST(VST3IOConfigurations, ConfigurationsEqualComparesBusLayouts)
{
    using Vantry::Audio::DSP::CBusInfo;
    using Vantry::Audio::DSP::CIOConfiguration;
    CIOConfiguration a(4, 2);
    CIOConfiguration b(4, 2, "other name");
    EXPECT_TRUE(CVST3AudioProcessor::ConfigurationsEqual(a, b));
    // Both configurations still have four input channels in total, but b now splits them into two
    // buses of 2. Equality therefore depends on the division into buses and not on the sum.
    b.GetInputBusList().GetVector().SetSize(2, true);
    b.GetInputBusList().GetVector()[0] = CBusInfo("Main", 2, 0);
    b.GetInputBusList().GetVector()[1] = CBusInfo("Side", 2, 2);
    EXPECT_FALSE(CVST3AudioProcessor::ConfigurationsEqual(a, b));
    // Giving a the same 2 + 2 split makes the two equal again, although the bus names differ:
    // names take no part in the comparison.
    a.GetInputBusList().GetVector().SetSize(2, true);
    a.GetInputBusList().GetVector()[0] = CBusInfo("A", 2, 0);
    a.GetInputBusList().GetVector()[1] = CBusInfo("B", 2, 2);
    EXPECT_TRUE(CVST3AudioProcessor::ConfigurationsEqual(a, b));
}

// A plug-in with audio buses that refuses every proposal offers no configuration and is never
// set up: it stays not ready and is never processed.
TEST(VST3IOConfigurations, RefusingEveryProposalStaysNotReady)
{
    CTestVST3Plugin plugin;
    plugin.AcceptProposals({}, 0);
    CVST3AudioProcessor& processor = plugin.Make();
    EXPECT_EQ(processor.GetProcessInfo().GetIOConfigurations().GetCount(), 0);
    Vantry::Audio::DSP::ProcessingSetup setup;
    setup.maxBlockSize = 256;
    processor.Setup(setup, 48000.0);
    EXPECT_FALSE(processor.IsReady());
    // The samples start at 0.5 so that the silence expected after Process can't come from a buffer
    // that was zero to begin with.
    std::vector<float> samples(256, 0.5f);
    Vantry::Audio::DSP::CAudioStream stream(samples.data(), 256);
    Vantry::Audio::DSP::CAudioStreams outputs(1, &stream);
    Vantry::Audio::DSP::ProcessBlock block;
    block.pOutputs = &outputs;
    block.sampleCount = 256;
    processor.Process(block);
    // Process has to deal with the block without the plug-in: no process call reaches it, yet the
    // output stream must end up silent.
    EXPECT_EQ(plugin.ProcessCallCount(), 0);
    EXPECT_TRUE(stream.IsSilent());
    EXPECT_FALSE(VST3ModuleTest::HasCall(plugin.Module().Calls(), "Test Analyser.setActive 1"));
}

TEST(VST3IOConfigurations, SetupIndexAtTheCountIsOutOfRange)
{
    CTestVST3Plugin plugin;
    plugin.AcceptProposals({Proposal({0x80000}, {0x80000}), Proposal({0x3}, {0x3})}, 2);
    CVST3AudioProcessor& processor = plugin.Make();
    const auto& configurations = processor.GetProcessInfo().GetIOConfigurations();
    ASSERT_EQ(configurations.GetCount(), 2);
    Vantry::Audio::DSP::ProcessingSetup setup;
    setup.ioConfigurationIndex = 1;
    processor.Setup(setup, 44100.0);
    // Comparing addresses shows that the current configuration is the listed object itself and not
    // an equal copy.
    EXPECT_EQ(&processor.GetCurrentIOConfiguration(), &configurations.GetAt(1));
    // The first Setup arranged buses too. Clearing the record makes sure that the call looked for
    // below comes from the second Setup.
    plugin.Module().ClearCalls();
    // With two configurations the valid indexes are 0 and 1, so 2 is the first one out of range.
    // Setup then treats the index as not given, and the process info itself becomes the current
    // configuration.
    setup.ioConfigurationIndex = configurations.GetCount();
    processor.Setup(setup, 44100.0);
    // The cast to the interface matters because the addresses are compared: a base class pointer
    // can differ from the address of the whole object.
    EXPECT_EQ(&processor.GetCurrentIOConfiguration(),
        static_cast<const Vantry::Audio::DSP::IIOConfiguration*>(&processor.GetProcessInfo()));
    // Without an index the set of the best configuration for the bus counts: the stereo one.
    EXPECT_TRUE(VST3ModuleTest::HasCall(plugin.Module().Calls(), "Test Analyser.setBusArrangements 1 1 [3] [3]"));
    EXPECT_TRUE(processor.IsReady());
}

TEST(VST3IOConfigurations, BlockSizeOfZeroOrBelowSetsUp1024Frames)
{
    // 0 and -5 both fall back to 1024 frames, while 512 is passed on unchanged. A new plug-in for
    // each size keeps the calls of one run out of the record of the next.
    for (const int maxBlockSize : {0, -5, 512})
    {
        CTestVST3Plugin plugin;
        CVST3AudioProcessor& processor = plugin.Make();
        Vantry::Audio::DSP::ProcessingSetup setup;
        setup.maxBlockSize = maxBlockSize;
        processor.Setup(setup, 48000.0);
        const std::string expected =
            "Test Analyser.setupProcessing " + std::to_string(maxBlockSize > 0 ? maxBlockSize : 1024);
        // HasCall compares whole lines, so the sample rate has to be part of the expected text.
        EXPECT_TRUE(VST3ModuleTest::HasCall(plugin.Module().Calls(), expected + " 48000")) << maxBlockSize;
    }
}

TEST(VST3IOConfigurations, ChannelLimitsDeactivateLaterBuses)
{
    CTestVST3Plugin plugin;
    plugin.SetBuses({{kAudio, kInput, 2, "Main", kIOActive, 0x3, 0}, {kAudio, kInput, 2, "Side", kIOActive, 0x3, 0},
        {kAudio, kOutput, 2, "Out", kIOActive, 0x3, 0}, {kAudio, kOutput, 2, "Aux", kIOActive, 0x3, 0}});
    plugin.AcceptProposals({Proposal({0x3, 0x3}, {0x3, 0x3})}, 1);
    CVST3AudioProcessor& processor = plugin.Make();
    plugin.Module().ClearCalls();
    Vantry::Audio::DSP::ProcessingSetup setup;
    setup.ioConfigurationIndex = 0;
    // A bus stays active when its first channel lies below the limit. With 2 input channels, Main
    // starts at 0 and stays, and Side starts at 2 and is switched off. With 3 output channels, Aux
    // starts at 2 and stays active although only one of its two channels fits.
    setup.inputChannels = 2;
    setup.outputChannels = 3;
    processor.Setup(setup, 48000.0);
    // The numbers of an activateBus call are media type (0 for audio), direction (0 input, 1
    // output), bus index and the new state. "0 0 1 0" therefore switches off the second input bus.
    const std::vector<std::string> calls = plugin.Module().Calls();
    for (const char* call : {"Test Analyser.activateBus 0 0 0 1", "Test Analyser.activateBus 0 0 1 0",
             "Test Analyser.activateBus 0 1 0 1", "Test Analyser.activateBus 0 1 1 1"})
        EXPECT_TRUE(VST3ModuleTest::HasCall(calls, call)) << call;
}

// Every Setup stops and deactivates the plug-in before it arranges the buses again.
TEST(VST3IOConfigurations, EverySetupDeactivatesBeforeItRearranges)
{
    CTestVST3Plugin plugin;
    CVST3AudioProcessor& processor = plugin.Make();
    plugin.Module().ClearCalls();
    Vantry::Audio::DSP::ProcessingSetup setup;
    setup.ioConfigurationIndex = 0;
    processor.Setup(setup, 48000.0);
    processor.Setup(setup, 48000.0);
    // Only the four kinds of calls whose order matters are kept, so bus activation and other calls
    // may come in between without failing the test.
    std::vector<std::string> order;
    for (const std::string& call : plugin.Module().Calls())
    {
        for (const char* kind : {"setActive", "setProcessing", "setBusArrangements", "setupProcessing"})
        {
            // "setProcessing" is not contained in "setupProcessing", so no call is taken twice.
            // The part up to the dot names the object and is cut off.
            if (call.find(kind) != std::string::npos)
                order.push_back(call.substr(call.find('.') + 1));
        }
    }
    // The sequence of one Setup on a plug-in that isn't processing. It begins with setActive 0
    // even the first time, and the block size and rate are set before the buses are arranged.
    const std::vector<std::string> once = {"setActive 0", "setupProcessing 1024 48000",
        "setBusArrangements 1 1 [3] [3]",
        "setActive 1", "setProcessing 1"};
    std::vector<std::string> expected = once;
    // Before the second Setup the plug-in is processing, so one more call is needed in front:
    // processing stops first, and only then is the plug-in deactivated.
    expected.push_back("setProcessing 0");
    expected.insert(expected.end(), once.begin(), once.end());
    EXPECT_EQ(order, expected);
}

} // namespace VST3IOConfigurationsTest
