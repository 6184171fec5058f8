// The state of a hosted VST 2 plug-in: written and read back with and without chunks, states
// of before "version", of another plug-in, with missing values, a plug-in that gives no chunk;
// and the stored state's merge rules.

#include "AudioVSTHost/VSTAdapterTestSupport.h"

#include "Vantry/Audio/VSTHost/CVSTStateData.h"

#include <gtest/gtest.h>

#include <cstring>
#include <string>
#include <vector>

namespace VSTPluginStateTest {

using namespace VSTAdapterTest;
using Vantry::Audio::VSTHost::CVSTStateData;
using Vantry::Serialization::CMemDataObject;

// Makes adapters of the test plug-in from one bundle and reads back the calls recorded for each
// adapter's effect. The usual path is: serialize a source adapter into a data object, change or
// remove values there, clear the target's recorded calls, deserialize into the target, then check
// both its values and the calls it received.
class VSTPluginState : public ::testing::Test
{
protected:
    // The flags are ORed into the default configuration, so they can add to its flags but not
    // clear any. gtest's ASSERT macros need a void function, so a failed creation is recorded with
    // EXPECT and null is still returned.
    std::unique_ptr<CVSTPluginAdapter> Create(int32_t flags, int32_t params = 3, int32_t chunkFault = 0)
    {
        TestVST2Config config = m_Bundle.DefaultConfig();
        config.flags |= flags;
        config.numParams = params;
        config.chunkFault = chunkFault;
        auto pAdapter = m_Bundle.Create(config);
        EXPECT_NE(pAdapter, nullptr);
        return pAdapter;
    }
    std::vector<std::string> Calls(CVSTPluginAdapter& adapter, const std::string& prefix)
    {
        return m_Bundle.Calls(adapter.GetEffect(), prefix);
    }
    void ClearCalls(CVSTPluginAdapter& adapter) { m_Bundle.ClearCalls(adapter.GetEffect()); }
    static double Param(CVSTPluginAdapter& adapter, int index)
    {
        return adapter.GetProcessor().GetParams().GetAt(index).GetValue();
    }

    CVSTTestBundle m_Bundle{kPlainBundle};
};

TEST_F(VSTPluginState, WithChunksTheStateReadsBackThroughTheBankChunk)
{
    auto pSource = Create(effFlagsProgramChunks);
    // 0.125 is exact in a float as well as in a double, so the value can be compared with
    // EXPECT_EQ after its way through a chunk of floats.
    pSource->GetProcessor().GetParams().GetAt(1).SetValue(0.125);
    pSource->GetProcessor().SetBypass(true);
    CMemDataObject state;
    ASSERT_TRUE(pSource->Serialize(state));
    int32_t version = 0;
    EXPECT_TRUE(state.ReadInt32("version", version));
    EXPECT_EQ(version, 2);
    EXPECT_TRUE(state.Exists("chunk"));
    // With chunks the parameter values are in the chunk alone and are not written a second time as
    // "p0", "p1" and so on.
    EXPECT_FALSE(state.Exists("p0"));
    EXPECT_TRUE(state.Exists("programNumber"));
    EXPECT_TRUE(state.Exists("programName"));

    auto pTarget = Create(effFlagsProgramChunks);
    // Drops the calls made while the adapter was created, so that the checks below see only those
    // of DeSerialize.
    ClearCalls(*pTarget);
    EXPECT_TRUE(pTarget->DeSerialize(state));
    // The numbers are index, value and opt. Index 0 marks a bank chunk, and 12 is its size: three
    // parameters of four bytes.
    EXPECT_EQ(Calls(*pTarget, "effSetChunk"), (std::vector<std::string>{"effSetChunk 0 12 0"}));
    // The space at the end of the prefix keeps effSetProgramName out of the result.
    EXPECT_EQ(Calls(*pTarget, "effSetProgram "), (std::vector<std::string>{"effSetProgram 0 0 0"}));
    EXPECT_EQ(Calls(*pTarget, "effSetProgramName").size(), 1u);
    EXPECT_EQ(Param(*pTarget, 1), 0.125);
    EXPECT_TRUE(pTarget->GetProcessor().IsBypassed());
    EXPECT_EQ(pTarget->GetStateVersion(), 2);
}

// Without "version" a state counts as version 1: the same 12 bytes go to the plug-in with index 1,
// a program chunk, and the stored program number and name are passed over although they are still
// in the state.
TEST_F(VSTPluginState, AStateWithoutVersionIsAProgramChunkWithoutProgram)
{
    auto pSource = Create(effFlagsProgramChunks);
    CMemDataObject state;
    ASSERT_TRUE(pSource->Serialize(state));
    state.Remove("version");
    auto pTarget = Create(effFlagsProgramChunks);
    ClearCalls(*pTarget);
    EXPECT_TRUE(pTarget->DeSerialize(state));
    EXPECT_EQ(pTarget->GetStateVersion(), 1);
    EXPECT_EQ(Calls(*pTarget, "effSetChunk"), (std::vector<std::string>{"effSetChunk 1 12 0"}));
    // Without a space at the end the prefix also covers effSetProgramName, so neither the number
    // nor the name was set.
    EXPECT_TRUE(Calls(*pTarget, "effSetProgram").empty());

    // From an incremental stream the version stays as it was.
    CVSTIncrementalState incremental;
    // One value is enough here: an incremental stream may leave out the id, the chunk and the
    // version. The new adapter then keeps the version it was created with, 2.
    incremental.WriteBool("bypassed", false);
    auto pKept = Create(effFlagsProgramChunks);
    EXPECT_TRUE(pKept->DeSerialize(incremental));
    EXPECT_EQ(pKept->GetStateVersion(), 2);
}

// Fixes the order inside DeSerialize: the bypass is applied before the id is compared, so a
// refused state still switches it. Nothing after the comparison may reach the plug-in, with or
// without chunks.
TEST_F(VSTPluginState, AStateOfAnotherPluginIsRefusedAfterTheBypass)
{
    // The braces turn the enumerator into an int32_t, because both elements of the list must have
    // one type for the loop to deduce it.
    for (int32_t flags : {0, int32_t{effFlagsProgramChunks}})
    {
        auto pSource = Create(flags);
        CMemDataObject state;
        ASSERT_TRUE(pSource->Serialize(state));
        // Any id but the test plug-in's own does. It is written over the stored one, so everything
        // else in the state stays valid and only the id can be the cause of the refusal.
        state.WriteInt32("uniqueID", 0x41424344);
        state.WriteBool("bypassed", true);
        auto pTarget = Create(flags);
        ClearCalls(*pTarget);
        EXPECT_FALSE(pTarget->DeSerialize(state)) << flags;
        EXPECT_TRUE(pTarget->GetProcessor().IsBypassed()) << flags;
        EXPECT_TRUE(Calls(*pTarget, "setParameter").empty()) << flags;
        EXPECT_TRUE(Calls(*pTarget, "effSetChunk").empty()) << flags;
        EXPECT_TRUE(Calls(*pTarget, "effSetProgram").empty()) << flags;
    }
}

// A value missing from the state is set to zero, not left as it was, and DeSerialize still
// succeeds. Parameter 3 of a new test plug-in starts at 1.0, so the 0.0 read back shows that it
// was really set.
TEST_F(VSTPluginState, WithoutChunksAMissingValueSetsZero)
{
    auto pSource = Create(0, 5);
    CMemDataObject state;
    ASSERT_TRUE(pSource->Serialize(state));
    for (int i = 0; i < 5; ++i)
        EXPECT_TRUE(state.Exists(("p" + std::to_string(i)).c_str())) << i;
    // Five parameters give "p0" to "p4"; the names count from zero.
    EXPECT_FALSE(state.Exists("p5"));
    EXPECT_FALSE(state.Exists("chunk"));
    state.WriteFloat64("p1", 0.375);
    state.Remove("p3");
    auto pTarget = Create(0, 5);
    EXPECT_TRUE(pTarget->DeSerialize(state));
    EXPECT_EQ(Param(*pTarget, 1), 0.375);
    EXPECT_EQ(Param(*pTarget, 3), 0.0);
    EXPECT_EQ(Param(*pTarget, 4), Param(*pSource, 4));
}

// A failed chunk makes Serialize return false, yet the program name is in the state all the same.
// The caller has to go by the result, not by whether the state holds anything.
TEST_F(VSTPluginState, APluginThatGivesNoChunkWritesNone)
{
    // 1: a size with a null pointer; 2: size 0.
    for (int32_t fault : {1, 2})
    {
        auto pAdapter = Create(effFlagsProgramChunks, 3, fault);
        CMemDataObject state;
        EXPECT_FALSE(pAdapter->Serialize(state)) << fault;
        EXPECT_FALSE(state.Exists("chunk")) << fault;
        EXPECT_TRUE(state.Exists("programName")) << fault;
    }
}

TEST_F(VSTPluginState, AnEmptyChunkIsIgnoredAndMissingValuesFailOnlyACompleteStream)
{
    auto pAdapter = Create(effFlagsProgramChunks);
    CMemDataObject state;
    ASSERT_TRUE(pAdapter->Serialize(state));
    // The value is present but has no bytes. It does not count as missing, so reading succeeds,
    // and the plug-in is not called with an empty chunk.
    state.WriteData("chunk", "", 0);
    ClearCalls(*pAdapter);
    EXPECT_TRUE(pAdapter->DeSerialize(state));
    EXPECT_TRUE(Calls(*pAdapter, "effSetChunk").empty());

    // Each case removes one value from the state of an adapter with or without chunks.
    const struct
    {
        const char* missing;
        bool chunks;
    } cases[] = {{"bypassed", false}, {"uniqueID", false}, {"chunk", true}, {"bypassed", true}};
    for (const auto& c : cases)
    {
        auto pSource = Create(c.chunks ? effFlagsProgramChunks : 0);
        CMemDataObject complete;
        ASSERT_TRUE(pSource->Serialize(complete));
        complete.Remove(c.missing);
        CVSTIncrementalState incremental;
        // The incremental stream is filled with the same values as the complete one, so the type
        // of the stream alone decides whether the gap is an error.
        ASSERT_TRUE(pSource->Serialize(incremental));
        incremental.Remove(c.missing);
        auto pTarget = Create(c.chunks ? effFlagsProgramChunks : 0);
        // Both streams go into the same target, the failing one first: a refused state does not
        // keep the next from being read.
        EXPECT_FALSE(pTarget->DeSerialize(complete)) << c.missing;
        EXPECT_TRUE(pTarget->DeSerialize(incremental)) << c.missing;
    }
    // The program number and name do not count.
    auto pSource = Create(0);
    // The adapter accepts a version 2 state without program number and name, while CVSTStateData
    // below refuses a complete one that lacks the name.
    CMemDataObject withoutProgram;
    ASSERT_TRUE(pSource->Serialize(withoutProgram));
    withoutProgram.Remove("programNumber");
    withoutProgram.Remove("programName");
    EXPECT_TRUE(Create(0)->DeSerialize(withoutProgram));
}

// The stored state's merge: what is held after a first complete state and a second stream.
TEST(VSTStateData, MergesAsTheRulesSay)
{
    // Each case changes a copy of the held state and reads it back over the first. A complete
    // stream drops what it lacks: without "p1" it succeeds and "p1" is gone. An incremental one
    // keeps the old value. A complete version 1 stream without program values also succeeds and
    // leaves the held ones in place.
    const struct
    {
        const char* what;
        bool incremental;
        std::vector<std::string> removed; // from a complete version 2 state with values
        // A negative number writes no version but adds a chunk to the stream.
        int32_t version;                  // written unless 0
        bool result;
        std::vector<std::string> held;
    } cases[] = {
        {"complete", false, {}, 0, true,
            {"bypassed", "p0", "p1", "p2", "programName", "programNumber", "uniqueID", "version"}},
        {"complete without p1", false, {"p1"}, 0, true,
            {"bypassed", "p0", "p2", "programName", "programNumber", "uniqueID", "version"}},
        {"incremental without p1", true, {"p1"}, 0, true,
            {"bypassed", "p0", "p1", "p2", "programName", "programNumber", "uniqueID", "version"}},
        {"complete without bypassed", false, {"bypassed"}, 0, false,
            {"p0", "p1", "p2", "programName", "programNumber", "uniqueID", "version"}},
        {"incremental without bypassed", true, {"bypassed"}, 0, true,
            {"bypassed", "p0", "p1", "p2", "programName", "programNumber", "uniqueID", "version"}},
        {"complete without program name", false, {"programName"}, 0, false,
            {"bypassed", "p0", "p1", "p2", "programNumber", "uniqueID", "version"}},
        {"version 1 without program", false, {"programName", "programNumber"}, 1, true,
            {"bypassed", "p0", "p1", "p2", "programName", "programNumber", "uniqueID", "version"}},
        {"complete without version", false, {"version"}, 0, false,
            {"bypassed", "p0", "p1", "p2", "programName", "programNumber", "uniqueID"}},
        {"complete with a chunk", false, {}, -1, true,
            {"bypassed", "chunk", "p0", "p1", "p2", "programName", "programNumber", "uniqueID", "version"}},
    };
    // Each case starts from a new CVSTStateData, so no merge builds on the one before.
    for (const auto& c : cases)
    {
        CMemDataObject first;
        first.WriteInt32("version", 2);
        first.WriteBool("bypassed", false);
        first.WriteInt32("uniqueID", 7);
        for (int i = 0; i < 3; ++i)
            first.WriteFloat64(("p" + std::to_string(i)).c_str(), 0.1 * i);
        first.WriteInt32("programNumber", 1);
        first.WriteString("programName", "One");
        CVSTStateData data;
        ASSERT_TRUE(data.DeSerialize(first)) << c.what;

        CMemDataObject complete;
        CVSTIncrementalState incremental;
        CMemDataObject& second = c.incremental ? incremental : complete;
        // Fills the second stream from what is held, so that it differs from the first state only
        // by the changes below.
        ASSERT_TRUE(data.Serialize(second));
        if (c.version > 0)
            second.WriteInt32("version", c.version);
        if (c.version < 0)
            second.WriteData("chunk", "abc", 3);
        // Removing comes last, after any version was written, so a case can also take "version"
        // away.
        for (const std::string& name : c.removed)
            second.Remove(name.c_str());
        // A false result does not mean that nothing changed: the case without "bypassed" fails,
        // and the value is no longer held afterwards.
        EXPECT_EQ(data.DeSerialize(second), c.result) << c.what;

        // The names are collected in the fixed order of the list below, and the comparison minds
        // the order, so the cases must list theirs alphabetically too.
        std::vector<std::string> held;
        for (const char* name : {"bypassed", "chunk", "p0", "p1", "p2", "programName", "programNumber", "uniqueID",
                 "version"})
            if (data.GetValues().Exists(name))
                held.push_back(name);
        EXPECT_EQ(held, c.held) << c.what;
    }
}

TEST(VSTStateData, AVersionOneStateLeavesTheProgramAlone)
{
    CMemDataObject first;
    first.WriteInt32("version", 1);
    first.WriteBool("bypassed", true);
    first.WriteInt32("uniqueID", 7);
    first.WriteInt32("programNumber", 4);
    CVSTStateData data;
    EXPECT_TRUE(data.DeSerialize(first));
    // The program number of a version 1 state is not read, nor held.
    EXPECT_FALSE(data.GetValues().Exists("programNumber"));

    CMemDataObject copy;
    // Serializes a temporary copy, so the value read below also shows that copying the object
    // takes its values along.
    ASSERT_TRUE(CVSTStateData(data).Serialize(copy));
    // Starts as the opposite of the stored value, so a read that left it untouched would be
    // noticed.
    bool bypassed = false;
    EXPECT_TRUE(copy.ReadBool("bypassed", bypassed));
    EXPECT_TRUE(bypassed);
}

} // namespace VSTPluginStateTest
