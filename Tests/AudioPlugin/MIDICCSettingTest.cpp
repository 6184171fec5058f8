/*
 * Checks how a MIDI controller setting raises its changed event, copies itself, and is written to
 * and read from data streams of several stored versions. Two helpers stand on either side of the
 * setting: CWriteRecorder turns writes into text that can be compared, and CReadLog passes reads
 * on while noting the names asked for. Complete and incremental streams follow different rules: a
 * complete one falls back to defaults for what is missing, an incremental one leaves absent fields
 * as they are. Several tests therefore run in both modes. CInputMIDICCSetting differs from
 * CMIDICCSetting in having automation on by default, which matters when older forms are read.
 */
#include "AudioPlugin/MIDICCTestSupport.h"
#include "Serialization/TestDataStream.h"

#include "Vantry/Audio/Plugin/CMIDICCSetting.h"
#include "Vantry/Core/CStepGrowthStrategy.h"
#include "Vantry/Core/TDynamicVector.h"
#include "Vantry/Core/TEqualOperatorCopier.h"
#include "Vantry/Math/EParamValueCurve.h"
#include "Vantry/Serialization/CIncrementalMemDataObject.h"
#include "Support/NonFinite.h"

#include <gtest/gtest.h>

#include <cmath>
#include <limits>
#include <optional>
#include <string>
#include <vector>

using namespace Vantry::Audio::Plugin;
using MIDICCTest::CEventCounter;
using Vantry::Math::eParamValueCurveExp;
using Vantry::Math::eParamValueCurveExp2;
using Vantry::Math::eParamValueCurveLinear;
using Vantry::Math::eParamValueCurveLog1;
using Vantry::Serialization::CIncrementalMemDataObject;
using Vantry::Serialization::IDeSerialize;
using Vantry::Serialization::IReadDataStream;
using Vantry::Serialization::ISerialize;
using Vantry::Serialization::IWriteDataStream;
using VantryTest::TestDataStream;

namespace {


// Records every write as "name:kind=value", in the order written.
class CWriteRecorder : public IWriteDataStream
{
public:
    std::vector<std::string> writes;

    bool WriteBool(const char* name, const bool& value) override
    {
        return Add(name, "bool", value ? "true" : "false");
    }
    bool WriteInt32(const char* name, const int32_t& value) override
    {
        return Add(name, "int32", std::to_string(value));
    }
    bool WriteInt64(const char* name, const int64_t& value) override
    {
        return Add(name, "int64", std::to_string(value));
    }
    bool WriteFloat32(const char* name, const float& value) override
    {
        // std::to_string prints six decimals, so 0.0 is recorded as "0.000000" and differences
        // below that are not seen.
        return Add(name, "float32", std::to_string(value));
    }
    bool WriteFloat64(const char* name, const double& value) override
    {
        return Add(name, "float64", std::to_string(value));
    }
    // The text becomes a std::string and so must not be null.
    bool WriteString(const char* name, const char* text) override { return Add(name, "text", text); }
    // Data and objects are noted by name and kind only; their contents are not recorded.
    bool WriteData(const char* name, const void*, size_t) override { return Add(name, "data", ""); }
    bool WriteObject(const char* name, const ISerialize&) override { return Add(name, "object", ""); }
    const Vantry::Containers::IConstNamedAttributes* GetContext() const override { return nullptr; }

private:
    bool Add(const char* name, const char* kind, const std::string& value)
    {
        writes.push_back(std::string(name) + ":" + kind + "=" + value);
        // Accepts each write, so a false from Serialize would come from the setting itself and not
        // from the stream.
        return true;
    }
};

// Forwards reads to a stream and logs every name asked for, found or not.
class CReadLog : public IReadDataStream
{
public:
    // Keeps a reference, so the wrapped stream must outlive the log.
    explicit CReadLog(IReadDataStream& stream) : m_Stream(stream) {}

    std::vector<std::string> names;

    // Passed on unchanged, because the setting picks its reading rules by this answer.
    bool IsIncremental() const override { return m_Stream.IsIncremental(); }
    // Log returns true, so the && first notes the name and then gives back the stream's own
    // result, even when the name is not found.
    bool ReadBool(const char* name, bool& value) override { return Log(name) && m_Stream.ReadBool(name, value); }
    bool ReadInt32(const char* name, int32_t& value) override { return Log(name) && m_Stream.ReadInt32(name, value); }
    bool ReadInt64(const char* name, int64_t& value) override { return Log(name) && m_Stream.ReadInt64(name, value); }
    bool ReadFloat32(const char* name, float& value) override
    {
        return Log(name) && m_Stream.ReadFloat32(name, value);
    }
    bool ReadFloat64(const char* name, double& value) override
    {
        return Log(name) && m_Stream.ReadFloat64(name, value);
    }
    bool ReadString(const char* name, char*& text) override { return Log(name) && m_Stream.ReadString(name, text); }
    bool ReadData(const char* name, unsigned char*& data, int32_t& size) override
    {
        return Log(name) && m_Stream.ReadData(name, data, size);
    }
    bool ReadData(const char* name, unsigned char*& data, size_t& size) override
    {
        return Log(name) && m_Stream.ReadData(name, data, size);
    }
    bool ReadObject(const char* name, IDeSerialize& object) override
    {
        return Log(name) && m_Stream.ReadObject(name, object);
    }
    bool ReadDataInto(const char* name, void* buffer, size_t& size) override
    {
        return Log(name) && m_Stream.ReadDataInto(name, buffer, size);
    }
    const Vantry::Containers::IConstNamedAttributes* GetContext() const override { return m_Stream.GetContext(); }

private:
    bool Log(const char* name)
    {
        names.emplace_back(name);
        return true;
    }

    IReadDataStream& m_Stream;
};

// Every name of every version's stored form, with values that differ from a new setting's.
void FillAllVersions(TestDataStream& stream)
{
    // "version" is left out so that each caller can add one or leave it absent. "enabled" is the
    // one switch read for versions 1 and 2; version 3 reads "midiEnabled" and "automationEnabled"
    // in its place. They disagree on purpose: "enabled" is true and "automationEnabled" false, so
    // the result tells which name was used.
    stream.WriteInt32("channel", 5);
    stream.WriteInt32("number", 7);
    stream.WriteBool("enabled", true);
    stream.WriteBool("midiEnabled", true);
    stream.WriteBool("automationEnabled", false);
    stream.WriteString("curve", "Exp");
    stream.WriteFloat64("min", -1.5);
    stream.WriteFloat64("max", 2.5);
    stream.WriteString("type", "Note");
}

std::vector<std::string> Names(std::initializer_list<const char*> names)
{
    return std::vector<std::string>(names.begin(), names.end());
}

} // namespace

TEST(MIDICCSetting, DefaultStoredForms)
{
    // Builds the expected form, in which the automation switch is the one entry that differs
    // between the two setting types. The vectors are compared element by element, so the order of
    // the writes is fixed as well.
    const auto form = [](bool automation) {
        return std::vector<std::string>{"channel:int32=0",
                                        "version:int32=3",
                                        "number:int32=0",
                                        "midiEnabled:bool=false",
                                        std::string("automationEnabled:bool=") + (automation ? "true" : "false"),
                                        "curve:text=Linear",
                                        "min:float64=0.000000",
                                        "max:float64=0.000000",
                                        "type:text=CC"};
    };
    CWriteRecorder output;
    EXPECT_TRUE(CMIDICCSetting().Serialize(output));
    EXPECT_EQ(output.writes, form(false));
    CWriteRecorder input;
    EXPECT_TRUE(CInputMIDICCSetting().Serialize(input));
    EXPECT_EQ(input.writes, form(true));
}

TEST(MIDICCSetting, StoredFormReadsBack)
{
    CMIDICCSetting setting;
    // Each field gets a value other than its default, so one that is lost on the way cannot pass
    // unnoticed.
    setting.SetChannel(16);
    setting.SetNumber(74);
    setting.SetMIDIEnabled(true);
    setting.SetAutomationEnabled(true);
    setting.SetCurve(eParamValueCurveLog1);
    setting.SetMin(-12.5);
    setting.SetMax(6.25);
    setting.SetType(1);
    TestDataStream stream;
    ASSERT_TRUE(setting.Serialize(stream));

    CMIDICCSetting copy;
    EXPECT_TRUE(copy.DeSerialize(stream));
    // Comparing the written forms covers all stored fields at once. The min and max used here have
    // at most two decimals, so the recorder's rounding hides nothing.
    CWriteRecorder expected, actual;
    setting.Serialize(expected);
    copy.Serialize(actual);
    EXPECT_EQ(actual.writes, expected.writes);
}

// Which names each version reads, complete and incremental, into an input setting whose
// automation was switched off and whose type is "NoteOnOff".
TEST(MIDICCSetting, VersionMatrix)
{
    struct SCase
    {
        // No value means that the stream gets no "version" entry at all, which is not the same as
        // an old version number.
        std::optional<int32_t> version;
        bool incremental;
        // The names in the order in which DeSerialize must ask for them.
        std::vector<std::string> names;
        bool midiEnabled;
        bool automationEnabled;
        int type;
        bool result;
    };
    // The names read for version 1, and also for a complete stream without a version, which is
    // treated like version 1 but reported as failed. Version 2 adds "type", and version 3 splits
    // "enabled" in two. An incremental stream is asked for the version 3 names whatever its
    // version says.
    const auto v12 = Names({"version", "channel", "number", "enabled", "curve", "min", "max"});
    const auto v2 = Names({"version", "channel", "number", "enabled", "curve", "min", "max", "type"});
    const auto v3 =
        Names({"version", "channel", "number", "midiEnabled", "automationEnabled", "curve", "min", "max", "type"});
    const SCase cases[] = {
        // The automation default comes back; no "type"; a missing "version" fails.
        {std::nullopt, false, v12, true, true, 1, false},
        {1, false, v12, true, true, 1, true},
        {2, false, v2, true, true, 2, true},
        {3, false, v3, true, false, 2, true},
        // Incremental: no fallbacks; an absent "version" is no failure.
        {std::nullopt, true, v3, true, false, 2, true},
        {1, true, v3, true, false, 2, true},
        {2, true, v3, true, false, 2, true},
        {3, true, v3, true, false, 2, true},
    };
    for (const SCase& c : cases)
    {
        SCOPED_TRACE(testing::Message() << "version " << (c.version ? std::to_string(*c.version) : "absent")
                                        << (c.incremental ? " incremental" : " complete"));
        CInputMIDICCSetting setting;
        // Automation is switched off against its default of true, and the type is set to 1 while
        // the stream holds "Note", which is 2. Complete version 1 thus ends with automation true
        // and type 1, version 2 with true and 2, and version 3 with the stored false and 2.
        setting.SetAutomationEnabled(false);
        setting.SetType(1);
        TestDataStream stream(c.incremental);
        FillAllVersions(stream);
        // Added after the other names; the reading order does not depend on it, as "version" is
        // asked for first.
        if (c.version)
            stream.WriteInt32("version", *c.version);
        CReadLog log(stream);

        EXPECT_EQ(setting.DeSerialize(log), c.result);
        EXPECT_EQ(log.names, c.names);
        // These two, like the curve and the range further down, are read the same way in all eight
        // cases.
        EXPECT_EQ(setting.GetChannel(), 5);
        EXPECT_EQ(setting.GetNumber(), 7);
        EXPECT_EQ(setting.IsMIDIEnabled(), c.midiEnabled);
        EXPECT_EQ(setting.IsAutomationEnabled(), c.automationEnabled);
        EXPECT_EQ(setting.GetCurve(), eParamValueCurveExp);
        EXPECT_EQ(setting.GetMin(), -1.5);
        EXPECT_EQ(setting.GetMax(), 2.5);
        EXPECT_EQ(setting.GetType(), c.type);
    }
}

TEST(MIDICCSetting, CurveNamesAreCaseSensitive)
{
    for (bool incremental : {false, true})
    {
        CMIDICCSetting setting;
        // Starts away from Linear, so ending at Linear shows that an unknown name resets the curve
        // instead of leaving it.
        setting.SetCurve(eParamValueCurveExp2);
        TestDataStream stream(incremental);
        setting.Serialize(stream);
        // Replaces the name just written by one that differs from "Linear" only in its first
        // letter.
        stream.WriteString("curve", "linear");
        EXPECT_FALSE(setting.DeSerialize(stream)) << incremental;
        EXPECT_EQ(setting.GetCurve(), eParamValueCurveLinear);
    }
}

// A complete stream without "curve" falls back to "Linear" and fails; an unknown type is
// left as it was and fails; the rest is read.
TEST(MIDICCSetting, CompleteStreamsWithBadOrMissingNames)
{
    CMIDICCSetting setting;
    // Neither value is a default, which tells a reset from a field left alone: the curve goes to
    // Linear while the type stays 2.
    setting.SetCurve(eParamValueCurveExp2);
    setting.SetType(2);
    TestDataStream stream;
    // Starts from the full form of a new setting, so the entries altered below are the only
    // unusual ones.
    CMIDICCSetting().Serialize(stream);
    stream.Remove("curve");
    stream.WriteString("type", "Controller");
    // A changed number shows that reading goes on after a failure instead of stopping at it.
    stream.WriteInt32("number", 9);
    EXPECT_FALSE(setting.DeSerialize(stream));
    EXPECT_EQ(setting.GetCurve(), eParamValueCurveLinear);
    EXPECT_EQ(setting.GetType(), 2);
    EXPECT_EQ(setting.GetNumber(), 9);
}

// Undo and redo read back differences between snapshots: what the difference leaves out
// stays as it is, and the read succeeds.
TEST(MIDICCSetting, SnapshotDifferenceKeepsTheCurve)
{
    CInputMIDICCSetting setting;
    setting.SetCurve(eParamValueCurveExp2);
    setting.SetType(2);
    CIncrementalMemDataObject before(nullptr, false, nullptr);
    ASSERT_TRUE(setting.Serialize(before));
    // Taken before the minimum changes, so it is the state from which the redo has to start.
    const CInputMIDICCSetting copy(setting);
    setting.SetMin(-3.0);
    CIncrementalMemDataObject after(&before, false, nullptr);
    ASSERT_TRUE(setting.Serialize(after));

    CIncrementalMemDataObject redo(nullptr);
    // The difference leads from the first snapshot to the second: before to after gives the redo,
    // and the swapped order further down gives the undo.
    ASSERT_TRUE(CIncrementalMemDataObject::DiffSnapshots(before, after, redo));
    // Needed for the next read, because a complete stream without "curve" would reset the curve to
    // Linear and fail.
    ASSERT_TRUE(redo.IsIncremental());
    CInputMIDICCSetting redone(copy);
    // Only the minimum moves, from 0.0 to -3.0; the curve and the type are not in the difference
    // and stay.
    EXPECT_TRUE(redone.DeSerialize(redo));
    EXPECT_EQ(redone.GetMin(), -3.0);
    EXPECT_EQ(redone.GetCurve(), eParamValueCurveExp2);
    EXPECT_EQ(redone.GetType(), 2);

    CIncrementalMemDataObject undo(nullptr);
    ASSERT_TRUE(CIncrementalMemDataObject::DiffSnapshots(after, before, undo));
    // Attached after the minimum was set, so it counts nothing but the undo, which changes one
    // field and raises one event.
    CEventCounter changed(setting.GetChangedEvent());
    EXPECT_TRUE(setting.DeSerialize(undo));
    EXPECT_EQ(setting.GetMin(), 0.0);
    EXPECT_EQ(setting.GetCurve(), eParamValueCurveExp2);
    EXPECT_EQ(changed.Take(), 1);
}

TEST(MIDICCSetting, EmptyIncrementalStreamChangesNothing)
{
    // Automation is on through the constructor argument alone, since no setter touches it here.
    CMIDICCSetting setting(true);
    setting.SetCurve(eParamValueCurveExp2);
    setting.SetMIDIEnabled(true);
    CEventCounter changed(setting.GetChangedEvent());
    // The true makes the stream incremental, and so an empty one reads as no change and succeeds,
    // even without a "version".
    TestDataStream empty(true);
    EXPECT_TRUE(setting.DeSerialize(empty));
    EXPECT_EQ(setting.GetCurve(), eParamValueCurveExp2);
    EXPECT_TRUE(setting.IsMIDIEnabled());
    EXPECT_TRUE(setting.IsAutomationEnabled());
    EXPECT_EQ(changed.Take(), 0);
}

// A stored min or max that is not finite leaves its field and fails; the rest is read.
TEST(MIDICCSetting, NonFiniteStoredRangeIsRefused)
{
    // Two names, three bad values and two modes give twelve runs, and each must refuse the one bad
    // field.
    for (const char* name : {"min", "max"})
    {
        for (double bad : {kNaN, kInf, -kInf})
        {
            for (bool incremental : {false, true})
            {
                SCOPED_TRACE(testing::Message() << name << " " << bad << " " << incremental);
                CMIDICCSetting setting;
                // Values other than the default 0.0, so a field that was left alone can be told
                // from one that was reset.
                setting.SetMin(1.0);
                setting.SetMax(2.0);
                TestDataStream stream(incremental);
                setting.Serialize(stream);
                stream.WriteFloat64(name, bad);
                // A valid change beside the bad one: the read fails as a whole but still stores
                // channel 3.
                stream.WriteInt32("channel", 3);
                CEventCounter changed(setting.GetChangedEvent());
                EXPECT_FALSE(setting.DeSerialize(stream));
                EXPECT_EQ(setting.GetMin(), 1.0);
                EXPECT_EQ(setting.GetMax(), 2.0);
                EXPECT_EQ(setting.GetChannel(), 3);
                // The single event belongs to the channel; the refused value adds none.
                EXPECT_EQ(changed.Take(), 1);
            }
        }
    }
}

TEST(MIDICCSetting, ReadsRaiseOneEventOnlyForAChange)
{
    CMIDICCSetting setting;
    CEventCounter changed(setting.GetChangedEvent());
    TestDataStream stream;
    setting.Serialize(stream);
    // The stream holds what the setting already has, so the read succeeds without an event.
    EXPECT_TRUE(setting.DeSerialize(stream));
    EXPECT_EQ(changed.Take(), 0);

    stream.WriteInt32("channel", 2);
    stream.WriteFloat64("max", 10.0);
    stream.WriteString("curve", "Square");
    EXPECT_TRUE(setting.DeSerialize(stream));
    // Three fields changed in one read, and listeners hear of it once, after which the new values
    // can be read.
    EXPECT_EQ(changed.Take(), 1);
    EXPECT_EQ(setting.GetChannel(), 2);
    EXPECT_EQ(setting.GetMax(), 10.0);
    EXPECT_EQ(setting.GetCurve(), Vantry::Math::eParamValueCurveSquare);
}

TEST(MIDICCSetting, SettersRaiseOnlyOnAChange)
{
    CMIDICCSetting setting;
    CEventCounter changed(setting.GetChangedEvent());
    // Each setter gets the value that a new setting already holds, so none of the eight may raise
    // an event.
    setting.SetChannel(0);
    setting.SetNumber(0);
    setting.SetMIDIEnabled(false);
    setting.SetAutomationEnabled(false);
    setting.SetCurve(eParamValueCurveLinear);
    setting.SetMin(0.0);
    setting.SetMax(0.0);
    setting.SetType(0);
    EXPECT_EQ(changed.Take(), 0);

    // NaN compares unequal to every number, so a plain test for a difference would take it for a
    // change; the setters have to refuse it.
    setting.SetMin(kNaN);
    setting.SetMax(kNaN);
    EXPECT_EQ(changed.Take(), 0);
    EXPECT_EQ(setting.GetMin(), 0.0);
    EXPECT_EQ(setting.GetMax(), 0.0);

    // Not validated: out-of-range values are stored.
    setting.SetChannel(17);
    setting.SetNumber(-1);
    setting.SetMIDIEnabled(true);
    setting.SetAutomationEnabled(true);
    setting.SetCurve(13);
    setting.SetMin(-0.5);
    setting.SetMax(0.5);
    setting.SetType(3);
    // Eight setters with eight new values raise one event each, unlike a read from a stream, which
    // raises one for all its changes.
    EXPECT_EQ(changed.Take(), 8);
    EXPECT_EQ(setting.GetChannel(), 17);
    EXPECT_EQ(setting.GetNumber(), -1);
    EXPECT_EQ(setting.GetCurve(), 13);
    EXPECT_EQ(setting.GetType(), 3);
}

// A curve or type out of range is left out of the stored form, which then fails.
TEST(MIDICCSetting, OutOfRangeCurveOrTypeIsNotStored)
{
    struct SCase
    {
        int curve;
        int type;
        const char* missing;
    };
    // Each case has one bad field beside a good one, with 6 as a valid curve and 0 as a valid
    // type, so the failure can be pinned to the named entry.
    for (const SCase& c : {SCase{13, 0, "curve"}, SCase{-1, 0, "curve"}, SCase{6, 3, "type"}, SCase{6, -1, "type"}})
    {
        CMIDICCSetting setting;
        setting.SetCurve(c.curve);
        setting.SetType(c.type);
        TestDataStream stream;
        EXPECT_FALSE(setting.Serialize(stream)) << c.missing;
        EXPECT_FALSE(stream.Exists(c.missing));
        // The full form has nine names. With one left out eight remain, so the rest is written
        // although Serialize reports failure.
        EXPECT_EQ(stream.GetNames().size(), 8u);
    }
}

TEST(MIDICCSetting, CopiesHaveTheirOwnEvent)
{
    CInputMIDICCSetting original;
    original.SetChannel(4);
    original.SetMin(-2.0);
    CEventCounter originalChanged(original.GetChangedEvent());

    CInputMIDICCSetting copy(original);
    CMIDICCSetting assigned;
    CEventCounter assignedChanged(assigned.GetChangedEvent());
    // Assignment takes over the values but raises no event on the target, even though its channel
    // goes from 0 to 4.
    assigned = original;
    EXPECT_EQ(assignedChanged.Take(), 0);
    // The cast gives both list entries one pointer type, which the braced list needs to be
    // deduced.
    for (CMIDICCSetting* pCopy : {static_cast<CMIDICCSetting*>(&copy), &assigned})
    {
        EXPECT_EQ(pCopy->GetChannel(), 4);
        EXPECT_EQ(pCopy->GetMin(), -2.0);
        EXPECT_TRUE(pCopy->IsAutomationEnabled());
        // The automation default is copied along with the values, even into the plain setting that
        // was assigned to.
        EXPECT_TRUE(pCopy->GetAutomationDefault());
        pCopy->SetNumber(99);
    }
    // Changing the number in both copies reaches no listener of the original, and the assigned
    // setting counts just its own change.
    EXPECT_EQ(originalChanged.Take(), 0);
    EXPECT_EQ(assignedChanged.Take(), 1);
}

// A copy made through the interface has no automation default: older stored forms then
// switch automation off.
TEST(MIDICCSetting, InterfaceCopyHasNoAutomationDefault)
{
    const CInputMIDICCSetting original;
    // Going through the interface reference selects the constructor that takes an IMIDICCSetting
    // and not the copy constructor.
    const IMIDICCSetting& face = original;
    CMIDICCSetting copy(face);
    EXPECT_TRUE(copy.IsAutomationEnabled());
    EXPECT_FALSE(copy.GetAutomationDefault());

    TestDataStream stream;
    copy.Serialize(stream);
    // Turns the form just written into a version 2 one. Its "automationEnabled" is still stored as
    // true but is not read for that version, so automation takes the copy's default, which is
    // false.
    stream.WriteInt32("version", 2);
    stream.WriteBool("enabled", true);
    EXPECT_TRUE(copy.DeSerialize(stream));
    EXPECT_FALSE(copy.IsAutomationEnabled());
    EXPECT_TRUE(copy.IsMIDIEnabled());
}

TEST(MIDICCSetting, SettingsVectorKeepsItsElementsWhenResized)
{
    using Settings = Vantry::Core::TDynamicVector<CInputMIDICCSetting, Vantry::Core::CStepGrowthStrategy,
                                                  Vantry::Core::TEqualOperatorCopier>;
    Settings settings;
    settings.SetSize(1, false);
    settings[0].SetNumber(21);
    // The opposite of the default for an input setting, so an element that was built anew on
    // resizing instead of kept would show.
    settings[0].SetAutomationEnabled(false);
    // Growing from one to three must carry the first element over with its values, while the added
    // ones start with automation on.
    settings.SetSize(3, false);
    EXPECT_EQ(settings[0].GetNumber(), 21);
    EXPECT_FALSE(settings[0].IsAutomationEnabled());
    EXPECT_TRUE(settings[2].IsAutomationEnabled());
}
