// Buses and channel configurations over the test filter: the channel infos offered, stream
// formats accepted, the configuration chosen at initialisation, bus names and the layout
// tags of the hosts that need a single one.

#include <gtest/gtest.h>

#include "AUPlugin/AUPluginTestSupport.h"

#include "Vantry/Audio/DSP/CIOConfiguration.h"
#include "VantryExt/AUPlugin/AUPluginTestHooks.h"

#include <string>
#include <utility>
#include <vector>

using namespace AUPluginTest;
using Vantry::Audio::DSP::CIOConfiguration;

namespace {

using CChannelPairs = std::vector<std::pair<int, int>>;

// Product() is edited before Open, because the unit is created there with the settings in force at
// that moment. An edit made later does not reach a unit that is already open.
class AUPlugChannelsTest : public ::testing::Test
{
protected:
    // ASSERT_EQ in a helper leaves only the helper, so a failed open is recorded but the test body
    // carries on. Assigning m_pUnit builds the new unit before the old one is destroyed, hence the
    // m_pUnit.reset() calls in tests that open twice.
    void Open(OSType type = kAudioUnitType_MusicEffect)
    {
        m_pUnit = std::make_unique<AUTest::CUnit>(PlugComponent(type));
        ASSERT_EQ(m_pUnit->status, noErr);
    }

    // Needs a successful Open first: m_pUnit is dereferenced without a check.
    AudioUnit Unit() const { return *m_pUnit; }
    CAUPlug& Object() const { return *Plug(*m_pUnit); }

    // Copies the pairs out of the object's own array, so a result can be compared after the object
    // changes. A count of 0 skips the loop, and the pointer is then not read.
    CChannelPairs ChannelInfos() const
    {
        const AUChannelInfo* pInfos = nullptr;
        const UInt32 count = Object().SupportedNumChannels(&pInfos);
        CChannelPairs pairs;
        for (UInt32 i = 0; i < count; ++i)
            pairs.emplace_back(pInfos[i].inChannels, pInfos[i].outChannels);
        return pairs;
    }

    // Layout and sample rate are fixed, so a refusal can only come from the channel count or the
    // scope.
    OSStatus SetChannels(AudioUnitScope scope, UInt32 channels) const
    {
        return AUTest::SetFormat(Unit(), scope, AUTest::FloatFormat(channels, false, 48000.0));
    }

    std::string ElementName(AudioUnitScope scope, UInt32 element) const
    {
        return Text(Object().GetScope(scope).GetElement(element)->GetName());
    }

    // Declared before m_pUnit and so destroyed after it: the unit still closes with the test hooks
    // in place.
    CTestHooks m_Hooks;
    std::unique_ptr<AUTest::CUnit> m_pUnit;
};

} // namespace

TEST_F(AUPlugChannelsTest, ChannelInfosFollowTheConfigurations)
{
    struct SCase
    {
        int inputs;
        int outputs;
        int alternatives;
        bool mono;
        OSType type;
        CChannelPairs expected;
    };
    // With the mono flag, (1, 1) follows (2, 2). A filter with 0 inputs, or with none at all,
    // still offers (2, 2) as a music effect. A music device lists only its alternatives: none
    // gives an empty list, two give (1, 1) and (2, 2).
    const SCase cases[] = {
        {2, 2, 0, true, kAudioUnitType_MusicEffect, {{2, 2}, {1, 1}}},
        {0, 2, 0, false, kAudioUnitType_MusicEffect, {{2, 2}}},
        {0, 0, 0, false, kAudioUnitType_MusicEffect, {{2, 2}}},
        {2, 2, 0, false, kAudioUnitType_MusicDevice, {}},
        {2, 2, 2, false, kAudioUnitType_MusicDevice, {{1, 1}, {2, 2}}},
    };
    for (const SCase& c : cases)
    {
        Product().shape.inputs = c.inputs;
        Product().shape.outputs = c.outputs;
        Product().shape.ioConfigurations = c.alternatives;
        Product().mono = c.mono;
        Open(c.type);
        EXPECT_EQ(ChannelInfos(), c.expected) << c.inputs << "/" << c.outputs;
        // Closes the unit before the next round edits Product().
        m_pUnit.reset();
    }
}

TEST_F(AUPlugChannelsTest, FormatsMustMatchAChannelInfo)
{
    Product().mono = true;
    Open();
    // 3 channels occur in neither (2, 2) nor (1, 1), so the bus itself refuses them. 1 channel
    // passes on the input alone, since a single bus is checked without regard to the other side;
    // the pair is checked at initialisation.
    EXPECT_EQ(SetChannels(kAudioUnitScope_Input, 3), kAudioUnitErr_FormatNotSupported);
    ASSERT_EQ(SetChannels(kAudioUnitScope_Input, 1), noErr);
    // 1 in, 2 out is no offered pair.
    EXPECT_EQ(AudioUnitInitialize(Unit()), kAudioUnitErr_FormatNotSupported);
    ASSERT_EQ(SetChannels(kAudioUnitScope_Output, 1), noErr);
    EXPECT_EQ(AudioUnitInitialize(Unit()), noErr);
    // The stream count stays at 2 although the input bus now has a single channel, so it must not
    // be read as the bus's channel count.
    EXPECT_EQ(Object().GetInputStreamsCount(), 2);
    EXPECT_EQ(AudioUnitUninitialize(Unit()), noErr);
}

TEST_F(AUPlugChannelsTest, WithoutTheMonoPairOneChannelIsRefused)
{
    Open();
    EXPECT_EQ(ChannelInfos(), (CChannelPairs{{2, 2}}));
    // With (2, 2) as the only pair, no side may have 1 channel, and the refusal comes when the
    // format is set and not first at initialisation.
    EXPECT_EQ(SetChannels(kAudioUnitScope_Input, 1), kAudioUnitErr_FormatNotSupported);
    EXPECT_EQ(SetChannels(kAudioUnitScope_Output, 1), kAudioUnitErr_FormatNotSupported);
}

TEST_F(AUPlugChannelsTest, EqualScoresChooseTheLowerIndex)
{
    Product().shape.ioConfigurations = 2;
    Open();
    // (1, 1) and (2, 2): the buses are stereo.
    EXPECT_EQ(Object().FindBestIOConfiguration(), 1);
    m_pUnit.reset();

    // Turns the first alternative from (1, 1) into (2, 2). Both now fit the stereo buses equally
    // well, and the result moves from index 1 to index 0.
    Product().edit = [](TestSupport::CTestPluginFilter& filter) {
        filter.GetOwnProcessInfo().GetConfigurations().GetVector()[0] = CIOConfiguration(2, 2);
    };
    Open();
    EXPECT_EQ(Object().FindBestIOConfiguration(), 0);
    // Starting at -1 shows that the call below really writes both values.
    int inputs = -1;
    int outputs = -1;
    Object().GetIOConfigurationChannels(0, inputs, outputs);
    EXPECT_EQ(inputs, 2);
    EXPECT_EQ(outputs, 2);
    // -1 is what FindBestIOConfiguration returns when nothing fits. It must give 0 and 0 and not
    // leave the 2 and 2 of the previous call standing.
    Object().GetIOConfigurationChannels(-1, inputs, outputs);
    EXPECT_EQ(inputs, 0);
    EXPECT_EQ(outputs, 0);
}

TEST_F(AUPlugChannelsTest, WithoutChannelInfosOnlyAnExactMatchIsUsed)
{
    Open(kAudioUnitType_MusicDevice);
    ASSERT_TRUE(ChannelInfos().empty());
    EXPECT_EQ(Object().FindBestIOConfiguration(), 0);
    // A format that matches no bus of the configuration.
    EXPECT_EQ(SetChannels(kAudioUnitScope_Input, 1), kAudioUnitErr_FormatNotSupported);
    // SetStreamFormat on the element goes past the check that has just refused 1 channel on the
    // input. That makes a state of 2 in and 1 out, for which no configuration exists: the search
    // gives -1 and initialisation fails.
    AudioStreamBasicDescription mono = AUTest::FloatFormat(1, false, 48000.0);
    Object().GetOutput(0)->SetStreamFormat(mono);
    EXPECT_EQ(Object().FindBestIOConfiguration(), -1);
    EXPECT_EQ(AudioUnitInitialize(Unit()), kAudioUnitErr_FormatNotSupported);
}

TEST_F(AUPlugChannelsTest, BusesWithoutADSPBusAreMainAndNotUsed)
{
    // Alternative 0 has no bus lists; alternative 1 two input buses, the first mono, so that
    // stereo buses choose alternative 0.
    Product().edit = [](TestSupport::CTestPluginFilter& filter) {
        auto& alternatives = filter.GetOwnProcessInfo().GetConfigurations().GetVector();
        alternatives.SetSize(2, true);
        alternatives[0] = CIOConfiguration(2, 2);
        // Only the bus lists are emptied; the alternative keeps its totals of 2 in and 2 out and
        // can still be chosen.
        alternatives[0].GetInputBusList().GetVector().SetSize(0, true);
        alternatives[0].GetOutputBusList().GetVector().SetSize(0, true);
        // The 3 input channels are the sum of the two buses set below, 1 + 2.
        alternatives[1] = CIOConfiguration(3, 2);
        auto& buses = alternatives[1].GetInputBusList().GetVector();
        buses.SetSize(2, true);
        buses[0].SetChannelsCount(1);
        buses[1].SetChannelsCount(2);
    };
    Open();
    // The element count covers the alternative with more buses, so element 1 exists even while
    // alternative 0 is in use.
    ASSERT_EQ(Object().Inputs().GetNumberOfElements(), 2u);
    // The pair of alternative 1 is (1, 2) and not (3, 2): it takes the channels of the first bus,
    // not the total.
    EXPECT_EQ(ChannelInfos(), (CChannelPairs{{2, 2}, {1, 2}}));
    ASSERT_EQ(Object().FindBestIOConfiguration(), 0);
    ASSERT_EQ(AudioUnitInitialize(Unit()), noErr);
    // Alternative 0 has no bus to take a name from, so element 0 falls back to "Main" and the
    // element after it to "Not Used".
    EXPECT_EQ(ElementName(kAudioUnitScope_Input, 0), "Main");
    EXPECT_EQ(ElementName(kAudioUnitScope_Input, 1), "Not Used");
    EXPECT_EQ(ElementName(kAudioUnitScope_Output, 0), "Main");
    AudioUnitUninitialize(Unit());
}

TEST_F(AUPlugChannelsTest, BusesOfTheDSPKeepTheirNames)
{
    Open();
    ASSERT_EQ(AudioUnitInitialize(Unit()), noErr);
    EXPECT_EQ(ElementName(kAudioUnitScope_Input, 0), "Input");
    EXPECT_EQ(ElementName(kAudioUnitScope_Output, 0), "Output");
    AudioUnitUninitialize(Unit());
}

TEST_F(AUPlugChannelsTest, HostsNamedLiveGetOneLayoutTag)
{
    // The path is replaced only while the unit opens. The calls further down still see the single
    // tag, so the host is recognised at opening and remembered.
    VantryExt::AUPlugin::SetHostExecutablePathForTesting("/Applications/Live 11 Suite.app/Contents/MacOS/Live");
    Open();
    VantryExt::AUPlugin::SetHostExecutablePathForTesting(nullptr);
    AudioChannelLayoutTag tags[2] = {99, 99};
    UInt32 size = sizeof(tags);
    ASSERT_EQ(AudioUnitGetProperty(Unit(), kAudioUnitProperty_SupportedChannelLayoutTags, kAudioUnitScope_Output, 0,
                  tags, &size),
        noErr);
    // Room for two tags goes in (8 bytes) and 4 bytes come back, so one tag was written, and its
    // value is 0 and no longer the 99 set before.
    EXPECT_EQ(size, sizeof(AudioChannelLayoutTag));
    EXPECT_EQ(tags[0], 0u);

    AudioChannelLayout layout{};
    layout.mChannelLayoutTag = kAudioChannelLayoutTag_Stereo;
    EXPECT_EQ(AudioUnitSetProperty(Unit(), kAudioUnitProperty_AudioChannelLayout, kAudioUnitScope_Output, 0, &layout,
                  sizeof(layout)),
        noErr);
    layout.mChannelLayoutTag = 0;
    EXPECT_EQ(AudioUnitSetProperty(Unit(), kAudioUnitProperty_AudioChannelLayout, kAudioUnitScope_Input, 0, &layout,
                  sizeof(layout)),
        kAudioUnitErr_InvalidPropertyValue);
    // A new channel count drops the kept layout.
    Boolean writable = false;
    EXPECT_GT(Object().GetOutput(0)->GetAudioChannelLayout(nullptr, writable), 0u);
    EXPECT_TRUE(writable);
}

TEST_F(AUPlugChannelsTest, OtherHostsGetTheKitsElements)
{
    // The file name ends in "live" but is not "Live", so a plain search for the letters would
    // wrongly match here.
    VantryExt::AUPlugin::SetHostExecutablePathForTesting("/usr/bin/alive");
    Open();
    VantryExt::AUPlugin::SetHostExecutablePathForTesting(nullptr);
    UInt32 size = 0;
    Boolean writable = false;
    EXPECT_EQ(AudioUnitGetPropertyInfo(Unit(), kAudioUnitProperty_SupportedChannelLayoutTags, kAudioUnitScope_Output,
                  0, &size, &writable),
        kAudioUnitErr_InvalidProperty);
}
