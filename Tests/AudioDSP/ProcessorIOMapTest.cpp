/*
 * Checks the map between a processor's inputs and outputs and the host's channels. Counts and
 * channels are set through checked setters, and the map keeps derived data in step with them: an
 * inverse map from host channel to input or output, stream views, and silent outputs. The stored
 * form holds the counts, the forward maps and the mute flag, so reading must rebuild the rest. The
 * later tests show that equality looks at the stored part, and that a refused read leaves the
 * target as it was.
 */
#include "Serialization/TestDataStream.h"
#include "Vantry/Audio/DSP/CAudioStreams.h"
#include "Vantry/Audio/DSP/CProcessorIOMap.h"

#include <gtest/gtest.h>

#include <climits>
#include <functional>
#include <string>
#include <vector>

using namespace Vantry::Audio::DSP;
using VantryTest::TestDataStream;

namespace {

// Converts to a standard vector so that whole maps can be compared, and printed on failure, in one
// expectation.
std::vector<int> ToVector(const Vantry::Core::Array<int>& channels)
{
    std::vector<int> values;
    for (int i = 0; i < channels.GetCount(); ++i)
        values.push_back(channels[i]);
    return values;
}

int ReadInt(TestDataStream& stream, const char* name)
{
    // INT_MIN is not a legal count or channel, so after a failed read the caller's comparison
    // fails too instead of matching by chance.
    int32_t value = INT_MIN;
    EXPECT_TRUE(stream.ReadInt32(name, value)) << name;
    return value;
}

// A map with 2 inputs on host channels (1, 0) and 3 outputs on (2, -1, 4), muting.
CProcessorIOMap MakeMap()
{
    CProcessorIOMap map;
    // Counts come before channels, because SetInputChannel and SetOutputChannel ignore an index
    // outside the current count. Output 1 is left at -1, which means it has no host channel.
    map.SetInputsCount(2);
    map.SetInputChannel(0, 1);
    map.SetInputChannel(1, 0);
    map.SetOutputsCount(3);
    map.SetOutputChannel(0, 2);
    map.SetOutputChannel(1, -1);
    map.SetOutputChannel(2, 4);
    map.SetMuteUnusedChannels(true);
    return map;
}

// Stored form of a map: the counts, the inputs map when inputs is not null, and the flag.
void WriteStored(TestDataStream& stream, int inputsCount, int outputsCount, const std::vector<int>* inputs)
{
    // Writes the values directly instead of through a map, so it can produce forms the setters
    // would refuse. The length of the inputs map is taken from the vector and may differ from
    // inputsCount.
    stream.WriteInt32("inputsCount", inputsCount);
    stream.WriteInt32("outputsCount", outputsCount);
    if (inputs)
    {
        TestDataStream& child = stream.AddChild("inputsMap");
        child.WriteInt32("inCount", static_cast<int32_t>(inputs->size()));
        for (size_t i = 0; i < inputs->size(); ++i)
            child.WriteInt32(("in" + std::to_string(i)).c_str(), (*inputs)[i]);
    }
    stream.WriteBool("muteUnusedChannels", false);
}

} // namespace

TEST(ProcessorIOMapTest, FreshMapStoresAutomaticCountsAndNoMaps)
{
    const CProcessorIOMap map;
    EXPECT_FALSE(map.IsSet());
    EXPECT_EQ(map.GetInputChannel(0), -1);

    TestDataStream stream;
    ASSERT_TRUE(map.Serialize(stream));
    EXPECT_EQ(stream.GetNames(), (std::vector<std::string>{"inputsCount", "muteUnusedChannels", "outputsCount"}));
    EXPECT_EQ(ReadInt(stream, "inputsCount"), -1);
    EXPECT_EQ(ReadInt(stream, "outputsCount"), -1);
    // Starts as the opposite of the expected value, so the check below passes only if the read
    // really stored false.
    bool mute = true;
    EXPECT_TRUE(stream.ReadBool("muteUnusedChannels", mute));
    EXPECT_FALSE(mute);
}

TEST(ProcessorIOMapTest, CountChangesResizeMapsAndViews)
{
    CProcessorIOMap map;
    map.SetInputsCount(2);
    EXPECT_TRUE(map.IsSet());
    // A map that starts from the automatic count -1 is filled with the identity, input i on host
    // channel i.
    EXPECT_EQ(ToVector(map.GetInputsMap()), (std::vector<int>{0, 1}));
    EXPECT_EQ(ToVector(map.GetHostToInputMap()), (std::vector<int>{0, 1}));
    EXPECT_EQ(map.GetInputView().GetCount(), 2);

    map.SetInputsCount(4);
    // Growing an existing map keeps its entries and adds unconnected ones; the identity is not
    // continued to 2 and 3.
    EXPECT_EQ(ToVector(map.GetInputsMap()), (std::vector<int>{0, 1, -1, -1}));
    EXPECT_EQ(map.GetInputView().GetCount(), 4);

    // Back to automatic: the map and view are emptied, and IsSet turns false because the outputs
    // were never given a count.
    map.SetInputsCount(-1);
    EXPECT_EQ(map.GetInputsMap().GetCount(), 0);
    EXPECT_EQ(map.GetInputView().GetCount(), 0);
    EXPECT_EQ(map.GetInputChannel(0), -1);
    EXPECT_FALSE(map.IsSet());

    map.SetOutputsCount(3);
    EXPECT_EQ(ToVector(map.GetOutputsMap()), (std::vector<int>{0, 1, 2}));
    EXPECT_EQ(map.GetOutputView().GetCount(), 3);
    // There is one silent stream per output, sized together with the output count.
    EXPECT_EQ(map.GetSilentOutputs().GetCount(), 3);
    EXPECT_TRUE(map.GetSilentOutputs().GetAt(2).IsSilent());
    map.SetOutputsCount(0);
    EXPECT_EQ(map.GetSilentOutputs().GetCount(), 0);
}

TEST(ProcessorIOMapTest, ChannelChangesRecomputeTheInverseMap)
{
    CProcessorIOMap map;
    map.SetInputsCount(2);
    map.SetInputChannel(0, 5);
    EXPECT_EQ(ToVector(map.GetInputsMap()), (std::vector<int>{5, 1}));
    // The inverse map reaches up to the highest host channel used, 5, so it has 6 entries: host 1
    // leads to input 1, host 5 to input 0, and the rest to -1.
    EXPECT_EQ(ToVector(map.GetHostToInputMap()), (std::vector<int>{-1, 1, -1, -1, -1, 0}));
    EXPECT_EQ(map.GetInputChannel(0), 5);
    EXPECT_EQ(map.GetInputChannel(2), -1);

    // Two inputs on host channel 1: the higher input wins.
    map.SetInputChannel(0, 1);
    // The inverse map does not shrink: entry 5 is cleared to -1 but the length stays 6.
    EXPECT_EQ(ToVector(map.GetHostToInputMap()), (std::vector<int>{-1, 1, -1, -1, -1, -1}));

    map.SetOutputsCount(2);
    map.SetOutputChannel(1, 0);
    // Output 0 is moved last and output 1 still wins host channel 0, so the higher index decides
    // and not the order of the calls.
    map.SetOutputChannel(0, 0);
    EXPECT_EQ(ToVector(map.GetHostToOutputMap()), (std::vector<int>{1, -1}));
}

TEST(ProcessorIOMapTest, SettersIgnoreValuesOutsideTheLimits)
{
    CProcessorIOMap map;
    map.SetInputsCount(2);
    // Legal counts run from -1 to kMaxProcessorIOChannels, and legal channels from -1 to one below
    // it. That is why the limit itself appears in the channel list, while the count list starts
    // one above it.
    for (int count : {-7, kMaxProcessorIOChannels + 1, INT_MAX, INT_MIN})
        map.SetInputsCount(count);
    for (int channel : {-3, kMaxProcessorIOChannels, INT_MAX, INT_MIN})
        map.SetInputChannel(0, channel);
    map.SetInputChannel(2, 0);
    map.SetInputChannel(-1, 0);
    EXPECT_EQ(map.GetInputsCount(), 2);
    EXPECT_EQ(ToVector(map.GetInputsMap()), (std::vector<int>{0, 1}));

    map.SetOutputsCount(kMaxProcessorIOChannels);
    // The last output sits on the last host channel by identity and would win it as the higher
    // index, so it is disconnected before output 0 moves there.
    map.SetOutputChannel(kMaxProcessorIOChannels - 1, -1);
    map.SetOutputChannel(0, kMaxProcessorIOChannels - 1);
    EXPECT_EQ(map.GetHostToOutputMap().GetCount(), kMaxProcessorIOChannels);
    EXPECT_EQ(map.GetHostToOutputMap()[kMaxProcessorIOChannels - 1], 0);
}

TEST(ProcessorIOMapTest, StoredFormRoundTrips)
{
    const CProcessorIOMap map = MakeMap();
    TestDataStream stream;
    ASSERT_TRUE(map.Serialize(stream));
    TestDataStream* inputs = stream.FindChild("inputsMap");
    ASSERT_NE(inputs, nullptr);
    EXPECT_EQ(ReadInt(*inputs, "inCount"), 2);
    EXPECT_EQ(ReadInt(*inputs, "in0"), 1);
    TestDataStream* outputs = stream.FindChild("outputsMap");
    ASSERT_NE(outputs, nullptr);
    EXPECT_EQ(ReadInt(*outputs, "outCount"), 3);
    EXPECT_EQ(ReadInt(*outputs, "out2"), 4);

    CProcessorIOMap read;
    ASSERT_TRUE(read.DeSerialize(stream));
    EXPECT_TRUE(read.Equals(map));
    // Equals does not compare views, silent outputs or inverse maps, so these are checked on their
    // own to prove that reading rebuilt them.
    EXPECT_EQ(read.GetInputView().GetCount(), 2);
    EXPECT_EQ(read.GetOutputView().GetCount(), 3);
    EXPECT_EQ(read.GetSilentOutputs().GetCount(), 3);
    EXPECT_EQ(ToVector(read.GetHostToInputMap()), (std::vector<int>{1, 0}));
    // Outputs (2, -1, 4) invert to 5 entries: host 2 leads to output 0 and host 4 to output 2,
    // while the unconnected output 1 does not appear.
    EXPECT_EQ(ToVector(read.GetHostToOutputMap()), (std::vector<int>{-1, -1, 0, -1, 2}));
}

TEST(ProcessorIOMapTest, ShorterStoredMapLeavesAShorterMap)
{
    TestDataStream stream;
    const std::vector<int> inputs{3};
    // The count says 4 but the stored map has one entry. Reading accepts this: the view follows
    // the count and the map keeps its stored length, so code that walks the map must use the map's
    // own length.
    WriteStored(stream, 4, -1, &inputs);
    CProcessorIOMap map;
    ASSERT_TRUE(map.DeSerialize(stream));
    EXPECT_EQ(map.GetInputsCount(), 4);
    EXPECT_EQ(ToVector(map.GetInputsMap()), (std::vector<int>{3}));
    EXPECT_EQ(map.GetInputView().GetCount(), 4);
    EXPECT_EQ(ToVector(map.GetHostToInputMap()), (std::vector<int>{-1, -1, -1, 0}));
}

TEST(ProcessorIOMapTest, EqualsIgnoresViewsAndInverseMaps)
{
    CProcessorIOMap a = MakeMap();
    CProcessorIOMap b = MakeMap();
    CAudioStreams host(0, nullptr);
    // Fills a view entry in one map only, so equality here shows that views are left out of the
    // comparison.
    a.GetInputView().SetEntry(0, &host, 7);
    EXPECT_TRUE(a.Equals(b));
    EXPECT_FALSE(a.Differs(b));

    // Same map, larger inverse map (a host channel named, then moved back).
    b.SetInputChannel(0, 9);
    b.SetInputChannel(0, 1);
    EXPECT_NE(a.GetHostToInputMap().GetCount(), b.GetHostToInputMap().GetCount());
    EXPECT_TRUE(a.Equals(b));

    // Each change touches one compared part of a fresh map: a count, a channel or the flag. A part
    // added to the comparison needs its own entry here.
    const std::vector<std::function<void(CProcessorIOMap&)>> changes{
        [](CProcessorIOMap& m) { m.SetInputsCount(3); },
        [](CProcessorIOMap& m) { m.SetOutputsCount(-1); },
        [](CProcessorIOMap& m) { m.SetInputChannel(1, 6); },
        [](CProcessorIOMap& m) { m.SetOutputChannel(2, -1); },
        [](CProcessorIOMap& m) { m.SetMuteUnusedChannels(false); },
    };
    for (size_t i = 0; i < changes.size(); ++i)
    {
        CProcessorIOMap changed = MakeMap();
        changes[i](changed);
        EXPECT_TRUE(changed.Differs(a)) << i;
    }
}

TEST(ProcessorIOMapTest, CopiesKeepMapsAndViewEntries)
{
    CProcessorIOMap map = MakeMap();
    CAudioStreams host(0, nullptr);
    map.GetOutputView().SetEntry(1, &host, 3);
    const CProcessorIOMap copy(map);
    EXPECT_TRUE(copy.Equals(map));
    // The copied entry refers to the same source streams by address; the streams themselves are
    // not duplicated.
    EXPECT_EQ(copy.GetOutputView().GetEntry(1).source, &host);
    EXPECT_EQ(copy.GetOutputView().GetEntry(1).index, 3);
    EXPECT_EQ(ToVector(copy.GetHostToOutputMap()), ToVector(map.GetHostToOutputMap()));

    CProcessorIOMap::CStreamsMap view;
    CProcessorIOMap::CopyMapVector(view, map.GetOutputView(), true);
    EXPECT_EQ(view.GetCount(), 3);
    EXPECT_EQ(view.GetEntry(1).index, 3);
}

TEST(ProcessorIOMapTest, MalformedStoredMapsAreRefusedWhole)
{
    // Rows with an empty inputs list are written without an inputs map, so their counts alone must
    // cause the refusal. In the row {0, INT_MAX} the first channel is valid, which shows that a
    // good start is not kept.
    struct SCase {
        const char* name;
        int inputsCount;
        int outputsCount;
        std::vector<int> inputs;
    };
    const std::vector<SCase> cases{
        {"huge inputs count", INT_MAX, -1, {}},
        {"huge outputs count", -1, INT_MAX, {}},
        {"count above the limit", kMaxProcessorIOChannels + 1, -1, {}},
        {"negative count", -7, -1, {}},
        {"channel INT_MAX", 2, -1, {0, INT_MAX}},
        {"channel -3", 2, -1, {-3, 0}},
        {"channel at the limit", 1, -1, {kMaxProcessorIOChannels}},
    };
    for (const SCase& c : cases)
    {
        TestDataStream stream;
        WriteStored(stream, c.inputsCount, c.outputsCount, c.inputs.empty() ? nullptr : &c.inputs);
        CProcessorIOMap map = MakeMap();
        EXPECT_FALSE(map.DeSerialize(stream)) << c.name;
        // The target starts with real content, so a partly applied read would show up. The view
        // and inverse map are checked separately because Equals ignores them.
        EXPECT_TRUE(map.Equals(MakeMap())) << c.name;
        EXPECT_EQ(map.GetInputView().GetCount(), 2) << c.name;
        EXPECT_EQ(ToVector(map.GetHostToInputMap()), (std::vector<int>{1, 0})) << c.name;
    }

    // A stored map longer than the limit.
    TestDataStream stream;
    WriteStored(stream, 2, -1, nullptr);
    // The counts are valid here and no entries follow, so the stored length alone has to be
    // refused.
    stream.AddChild("inputsMap").WriteInt32("inCount", kMaxProcessorIOChannels + 1);
    CProcessorIOMap map = MakeMap();
    EXPECT_FALSE(map.DeSerialize(stream));
    EXPECT_TRUE(map.Equals(MakeMap()));
}

TEST(ProcessorIOMapTest, MissingValuesFailCompleteStreamsOnly)
{
    // No outputs count, and an inputs count without its map.
    for (bool incremental : {false, true})
    {
        TestDataStream stream(incremental);
        // The count 3 differs from the 2 inputs of MakeMap, so the incremental branch can tell an
        // applied value from a kept one.
        stream.WriteInt32("inputsCount", 3);
        CProcessorIOMap map = MakeMap();
        EXPECT_EQ(map.DeSerialize(stream), incremental);
        if (incremental)
        {
            EXPECT_EQ(map.GetInputsCount(), 3);
            // An incremental stream carries changes only, so what it lacks keeps its current
            // value: 3 outputs and muting on.
            EXPECT_EQ(map.GetOutputsCount(), 3);
            EXPECT_TRUE(map.GetMuteUnusedChannels());
        }
        else
        {
            EXPECT_TRUE(map.Equals(MakeMap()));
        }
    }

    // A complete stream without the inputs count keeps it; without the flag it clears it.
    TestDataStream stream;
    // An output count of -1 is automatic and has no channels to list, so this complete stream is
    // valid without an outputs map.
    stream.WriteInt32("outputsCount", -1);
    TestDataStream& inputs = stream.AddChild("inputsMap");
    inputs.WriteInt32("inCount", 2);
    inputs.WriteInt32("in0", 1);
    inputs.WriteInt32("in1", 0);
    CProcessorIOMap map = MakeMap();
    ASSERT_TRUE(map.DeSerialize(stream));
    EXPECT_EQ(map.GetInputsCount(), 2);
    EXPECT_EQ(ToVector(map.GetInputsMap()), (std::vector<int>{1, 0}));
    EXPECT_EQ(map.GetOutputsCount(), -1);
    EXPECT_FALSE(map.GetMuteUnusedChannels());
}
