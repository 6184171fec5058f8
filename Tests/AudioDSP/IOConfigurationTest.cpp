/*
 * Checks how channel configurations are built, copied, selected and merged. A process info is
 * itself a configuration and can also carry a list of alternatives; free functions count these,
 * look one up by index, or search for the best fit to a request. The index -1 ties these together:
 * the search returns it when no alternative fits, and the lookup turns it, like other indexes
 * outside the list, into the process info itself. The last tests go the other way and derive the
 * process info's own channels and buses from its alternatives.
 */
#include "Vantry/Audio/DSP/CIOConfiguration.h"

#include <gtest/gtest.h>

#include <string>

using namespace Vantry::Audio::DSP;

namespace {

// A process info whose own configuration has ownIn/ownOut channels, with the alternatives.
struct SAlternative
{
    int inputs;
    int outputs;
};

// Replaces the list of alternatives, keeping the order given, so the position in the braces is the
// index the lookup and search tests expect. The vector is sized first because the loop assigns
// into existing elements.
void AddAlternatives(CProcessInfo& info, std::initializer_list<SAlternative> alternatives)
{
    auto& vector = info.GetConfigurations().GetVector();
    vector.SetSize(static_cast<int>(alternatives.size()), true);
    int i = 0;
    for (const SAlternative& alternative : alternatives)
        vector[i++] = CIOConfiguration(alternative.inputs, alternative.outputs, "alt");
}

} // namespace

TEST(IOConfiguration, CountsMakeNamedChannelsAndOneBusPerDirection)
{
    const CIOConfiguration configuration(2, 0, "x", nullptr, nullptr);
    EXPECT_STREQ(configuration.GetName(), "x");
    ASSERT_EQ(configuration.GetInputInfos().GetCount(), 2);
    EXPECT_STREQ(configuration.GetInputInfos().GetAt(0).GetName(), "In");
    EXPECT_STREQ(configuration.GetInputInfos().GetAt(1).GetName(), "In");
    EXPECT_EQ(configuration.GetOutputInfos().GetCount(), 0);
    ASSERT_EQ(configuration.GetInputBuses().GetCount(), 1);
    EXPECT_STREQ(configuration.GetInputBuses().GetAt(0).GetName(), "Input");
    EXPECT_EQ(configuration.GetInputBuses().GetAt(0).GetChannelsCount(), 2);
    // A direction with zero channels gets no bus at all, rather than one bus with zero channels.
    EXPECT_EQ(configuration.GetOutputBuses().GetCount(), 0);

    EXPECT_EQ(GetInputBusesCount(configuration), 1);
    EXPECT_EQ(GetOutputBusesCount(configuration), 0);
    EXPECT_EQ(GetInputBusChannelsCount(configuration, 0), 2);
    // A bus index past the end answers 0 channels, so callers can ask without checking the bus
    // count first.
    EXPECT_EQ(GetInputBusChannelsCount(configuration, 1), 0);
    EXPECT_EQ(GetOutputBusChannelsCount(configuration, 0), 0);
}

TEST(IOConfiguration, ChannelsWithoutBusListCountAsOneBus)
{
    CIOConfiguration configuration(4, 3);
    // Emptying the bus list leaves the channel descriptions in place, so the helpers have 4 input
    // and 3 output channels but no listed bus. They then report one implied bus that holds the
    // whole direction, and index 1 still answers 0.
    configuration.GetInputBusList().GetVector().SetSize(0, true);
    configuration.GetOutputBusList().GetVector().SetSize(0, true);
    EXPECT_EQ(GetInputBusesCount(configuration), 1);
    EXPECT_EQ(GetInputBusChannelsCount(configuration, 0), 4);
    EXPECT_EQ(GetInputBusChannelsCount(configuration, 1), 0);
    EXPECT_EQ(GetOutputBusesCount(configuration), 1);
    EXPECT_EQ(GetOutputBusChannelsCount(configuration, 0), 3);
}

TEST(IOConfiguration, GivenDescriptionsNameTheChannels)
{
    const CInputInfo inputs[] = {CInputInfo("Left"), CInputInfo("Right")};
    const COutputInfo outputs[] = {COutputInfo("Mono")};
    const CProcessInfo info(2, 1, inputs, outputs);
    EXPECT_STREQ(info.GetName(), "Main");
    EXPECT_STREQ(info.GetInputInfos().GetAt(0).GetName(), "Left");
    EXPECT_STREQ(info.GetInputInfos().GetAt(1).GetName(), "Right");
    EXPECT_STREQ(info.GetOutputInfos().GetAt(0).GetName(), "Mono");
    EXPECT_STREQ(info.GetOutputBuses().GetAt(0).GetName(), "Output");
    // The value -1 is the starting state in which no alternative is selected.
    EXPECT_EQ(info.GetCurrentIOConfigurationIndex(), -1);

    const CProcessInfo empty;
    EXPECT_STREQ(empty.GetName(), "");
    EXPECT_EQ(empty.GetInputInfos().GetCount(), 0);
    EXPECT_EQ(empty.GetIOConfigurations().GetCount(), 0);
}

TEST(IOConfiguration, CopyKeepsChannelsBusesAndTags)
{
    CIOConfiguration source(3, 1, "source");
    // Tag 7 and the name differ from what the constructor gives a bus, so a copy that rebuilt its
    // buses from the channel counts would fail the checks below.
    source.GetInputBusList().GetVector()[0] = CBusInfo("Side", 3, 7);
    CIOConfiguration copy(1, 1, "copy");
    copy.Assign(source);
    EXPECT_STREQ(copy.GetName(), "source");
    EXPECT_EQ(copy.GetInputInfos().GetCount(), 3);
    EXPECT_EQ(copy.GetInputBuses().GetAt(0).GetTag(), 7);
    EXPECT_STREQ(copy.GetInputBuses().GetAt(0).GetName(), "Side");
    EXPECT_EQ(copy.GetInputBuses().GetAt(0).GetChannelsCount(), 3);
    const CIOConfiguration constructed(source);
    EXPECT_EQ(constructed.GetInputBuses().GetAt(0).GetTag(), 7);
}

TEST(IOConfiguration, WithoutAlternativesIndexZeroIsTheProcessInfo)
{
    const CProcessInfo info(2, 2);
    EXPECT_EQ(GetIOConfigurationsCount(info), 1);
    // Comparing addresses proves that the function returns the process info itself and not an
    // equal copy.
    EXPECT_EQ(&GetIOConfiguration(info, 0), &info);
    EXPECT_EQ(&GetCurrentIOConfiguration(info), &info);
    // The own configuration matches 2/2 exactly, yet the answer is -1, because the search covers
    // the alternatives and not the process info.
    EXPECT_EQ(FindIOConfigurationIndex(info, 2, 2, 0, 0), -1);
}

TEST(IOConfiguration, IndexesOutsideTheAlternativesAnswerTheProcessInfo)
{
    CProcessInfo info(4, 4);
    AddAlternatives(info, {{2, 2}, {4, 4}});
    EXPECT_EQ(GetIOConfigurationsCount(info), 2);
    for (int index : {-5, -1, 2, 5, 1000})
        EXPECT_EQ(&GetIOConfiguration(info, index), &info) << index;
    EXPECT_EQ(&GetIOConfiguration(info, 1), &info.GetIOConfigurations().GetAt(1));

    info.SetCurrentIOConfigurationIndex(0);
    EXPECT_EQ(&GetCurrentIOConfiguration(info), &info.GetIOConfigurations().GetAt(0));
    // With two alternatives, 7 selects neither, so the current configuration falls back to the
    // process info just as the direct lookup does.
    info.SetCurrentIOConfigurationIndex(7);
    EXPECT_EQ(&GetCurrentIOConfiguration(info), &info);
}

// The surplus is the sum of extra input and output channels. Asked for 3/3, 2/2 is too small and
// 4/4 has a surplus of 1 + 1 = 2, so index 1 wins. Asked for 1/1, the exact match at index 2 beats
// the larger alternatives listed before it. Negative requests give the same answer as asking for
// the own 4/4.
TEST(IOConfiguration, FindIndexPrefersExactThenLeastSurplus)
{
    // The list members merely refer to their backing arrays, which live as long as this table
    // because they are created in its initializer. Assigning a new braced list to a row later
    // would leave it dangling.
    const struct {
        int ownIn, ownOut;
        std::initializer_list<SAlternative> alternatives;
        int in, out, inBuses, outBuses;
        int expected;
    } cases[] = {
        {4, 4, {{2, 2}, {4, 4}, {1, 1}}, 2, 2, 0, 0, 0},
        {4, 4, {{2, 2}, {4, 4}, {1, 1}}, 3, 3, 0, 0, 1},
        // Requests above the own configuration are clamped to it.
        {4, 4, {{2, 2}, {4, 4}, {1, 1}}, 8, 8, 0, 0, 1},
        {4, 4, {{2, 2}, {4, 4}, {1, 1}}, -1, -1, 0, 0, 1},
        {4, 4, {{2, 2}, {4, 4}, {1, 1}}, 1, 1, 0, 0, 2},
        // An alternative with fewer channels than asked is never chosen.
        {4, 4, {{1, 1}, {2, 1}}, 3, 3, 0, 0, -1},
        // 8/8 has a surplus of 12, not below the starting distance of 8.
        {2, 2, {{8, 8}}, 2, 2, 0, 0, -1},
        {2, 2, {{8, 8}, {2, 2}}, 2, 2, 0, 0, 1},
        // Bus requirements: exact bus match answers at once.
        {2, 2, {{2, 2}}, 2, 2, 1, 1, 0},
    };
    for (const auto& row : cases) {
        CProcessInfo info(row.ownIn, row.ownOut);
        AddAlternatives(info, row.alternatives);
        EXPECT_EQ(FindIOConfigurationIndex(info, row.in, row.out, row.inBuses, row.outBuses), row.expected)
            << row.ownIn << "/" << row.ownOut << " asked " << row.in << "/" << row.out;
    }
}

TEST(IOConfiguration, FindIndexTieGoesToTheBusLayoutThatLacksNothing)
{
    CProcessInfo info(4, 4);
    AddAlternatives(info, {{4, 4}, {4, 4}});
    // Alternative 0: one bus per direction; alternative 1: two input buses.
    auto& second = info.GetConfigurations().GetVector()[1].GetInputBusList().GetVector();
    // Splitting the 4 channels into 2 + 2 keeps the channel counts of both alternatives equal, so
    // the bus layout alone decides.
    second.SetSize(2, true);
    second[0] = CBusInfo("A", 2);
    second[1] = CBusInfo("B", 2);
    EXPECT_EQ(FindIOConfigurationIndex(info, 4, 4, 2, 1), 1);
    // Both alternatives have a surplus of 2 for 3/3. Index 0 lacks the second input bus asked for,
    // so index 1 wins although it comes later; with one input bus asked, index 0 lacks nothing and
    // is chosen.
    EXPECT_EQ(FindIOConfigurationIndex(info, 3, 3, 2, 0), 1);
    EXPECT_EQ(FindIOConfigurationIndex(info, 3, 3, 1, 0), 0);
}

TEST(IOConfiguration, MaxBusesAndDerivedBusesAndChannels)
{
    CProcessInfo info(1, 1);
    AddAlternatives(info, {{2, 2}, {6, 1}, {6, 2}});
    auto& wide = info.GetConfigurations().GetVector()[2].GetOutputBusList().GetVector();
    wide.SetSize(2, true);
    wide[0] = CBusInfo("Main", 1);
    wide[1] = CBusInfo("Aux", 1, 3);
    EXPECT_EQ(GetMaxInputBusesCount(info), 1);
    EXPECT_EQ(GetMaxOutputBusesCount(info), 2);

    // Each direction takes its own maximum, possibly from different alternatives: inputs max(2, 6,
    // 6) = 6 and outputs max(2, 1, 2) = 2. The own 1/1 given at construction is replaced.
    info.SizeChannelsFromConfigurations();
    EXPECT_EQ(info.GetInputInfos().GetCount(), 6);
    EXPECT_EQ(info.GetOutputInfos().GetCount(), 2);
    EXPECT_STREQ(info.GetInputInfos().GetAt(5).GetName(), "In");

    info.BuildBusesFromConfigurations();
    // One input bus each: the first with most channels (6) wins.
    ASSERT_EQ(info.GetInputBuses().GetCount(), 1);
    EXPECT_EQ(info.GetInputBuses().GetAt(0).GetChannelsCount(), 6);
    // Alternatives 0 and 2 both have 2 output channels, but alternative 2 has more output buses,
    // so its layout is taken along with the Aux tag.
    ASSERT_EQ(info.GetOutputBuses().GetCount(), 2);
    EXPECT_STREQ(info.GetOutputBuses().GetAt(1).GetName(), "Aux");
    EXPECT_EQ(info.GetOutputBuses().GetAt(1).GetTag(), 3);
}

TEST(IOConfiguration, BuildBusesWithoutAlternativesKeepsTheOwnBuses)
{
    CProcessInfo info(2, 2);
    // With no alternatives there is nothing to derive from, so the call must not clear the bus
    // made by the constructor.
    info.BuildBusesFromConfigurations();
    ASSERT_EQ(info.GetInputBuses().GetCount(), 1);
    EXPECT_EQ(info.GetInputBuses().GetAt(0).GetChannelsCount(), 2);
}
