/*
 * Checks how a model's persistent values are captured into a state, written to a stream, read back
 * and restored. Capture fills sorted lists from a registry of objects, Serialize and DeSerialize
 * move them through a data stream, and Restore puts them into the objects of a registry. Much
 * depends on whether the state or stream is complete or incremental: in a complete one something
 * missing means empty or default, in an incremental one it means unchanged. Further tests feed
 * damaged streams, count the initialisers made for property values, and run undo and redo on top
 * of the state.
 */
#include "AppEngine/ModelStateTestSupport.h"
#include "Serialization/TestDataStream.h"
#include "Support/CommandTestSupport.h"

#include "Vantry/AppEngine/CModelState.h"
#include "Vantry/Containers/CNamedAttributes.h"
#include "Vantry/Math/CConstantBinaryFunction.h"
#include "Vantry/Math/CConstantFunction.h"
#include "Vantry/Runtime/TStaticFactory.h"
#include "Vantry/Serialization/CIncrementalHistoryManager.h"
#include "Vantry/Serialization/CMemDataObject.h"
#include "Vantry/Serialization/CXmlDataObject.h"

#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

// Lets a stream reader create the test's property value from its stored type. Without a matching
// factory the entry would be read with a null value, as the unknown curve type below shows.
VANTRY_REGISTER_STATIC_FACTORY(VantryTest::CTestPairValue, Vantry::DataModel::Objects::IDynamicPropertyValue);

using namespace Vantry;
using namespace Vantry::DataModel::Objects;
using AppEngine::CModelState;
using DataModel::CMTSharedMetadata;
using VantryTest::CTestModel;
using VantryTest::TestDataStream;

namespace {

struct SContext
{
    // Capture is handed a pointer to these attributes, so the tests keep the context alive as a
    // named local.
    explicit SContext(const char* pValue) { attributes.SetValue("ApplicativeContext", pValue); }
    Containers::CNamedAttributes attributes;
};

template <class List>
std::vector<std::string> NamesOf(const List& list)
{
    // Keeps the order of the list, so comparing the result also checks the sorting.
    std::vector<std::string> names;
    for (const auto& entry : list)
        names.emplace_back(entry.GetName());
    return names;
}

double ConstantOf(const Math::IFunction& function)
{
    // The functions passed in are constant, so the argument does not matter.
    return function.GetValue(0.0);
}

// A model with an object of every kind the state keeps, a group and metadata.
struct SFullModel
{
    // The first number or text is the default and the second the current value, so gain starts at
    // 2 with default 1. Both models are declared before the references because the initialisers of
    // the references call outer. inner comes before outer and so outlives it, which matters as
    // outer holds it as a group.
    SFullModel()
        : inner()
        , outer()
        , gain(outer.AddParam("gain", 1, 2))
        , label(outer.AddString("label", "none", "kick"))
        , curve(outer.AddCurve("curve", Math::CConstantFunction(3)))
        , surface(outer.AddSurface("surface", Math::CConstantBinaryFunction(4)))
        , property(outer.AddProperty("property", 5, 6))
        , tracks(outer.AddCollection("tracks", 3))
    {
        CMTSharedMetadata metadata;
        metadata.AddLockContextItem("Preset");
        // The pointer refers to what SetMetadata returns and not to the local metadata, which dies
        // at the end of the constructor.
        lockMetadata = &CTestModel::SetMetadata(gain, metadata);
        innerParam = &inner.AddParam("mix", 0, 7);
        outer.AddGroup("group", inner);
    }

    CTestModel inner;
    CTestModel outer;
    CCaptureParam& gain;
    CCaptureString& label;
    CCaptureCurve& curve;
    CCaptureSurface& surface;
    CCaptureCustomProperty& property;
    VantryTest::CTestCollection& tracks;
    CCaptureParam* innerParam = nullptr;
    const CMTSharedMetadata* lockMetadata = nullptr;

    // Changes every value the state keeps.
    void Change()
    {
        gain.SetValue(9);
        label.SetValue("snare");
        curve.SetValue(Math::CConstantFunction(-3));
        surface.SetValue(Math::CConstantBinaryFunction(-4));
        property.SetValue(VantryTest::CTestPairValue(-5, -6));
        tracks.SetCount(1);
        innerParam->SetValue(1);
        // The metadata hands out the item through Create and takes it back through Release, which
        // needs the same type id. The new text stays in the metadata after the release, where
        // LockContext finds it.
        auto* pContext = static_cast<ICaptureString*>(
            lockMetadata->Create("lock_context", Runtime::TTypeInfo<ICaptureString>::Id(), nullptr));
        pContext->SetValue("Init");
        lockMetadata->Release(pContext, Runtime::TTypeInfo<ICaptureString>::Id());
    }

    std::string LockContext() const
    {
        // Stays empty when the metadata has no readable lock_context.
        std::string text;
        Core::CCharString value;
        if (DataModel::ReadMetadataString(lockMetadata, "lock_context", value))
            text = value.GetString();
        return text;
    }

    void ExpectOriginal() const
    {
        EXPECT_EQ(gain.GetValue(), 2.0);
        EXPECT_STREQ(label.GetValue(), "kick");
        EXPECT_EQ(ConstantOf(curve.GetValue()), 3.0);
        EXPECT_EQ(surface.GetValue().GetValue(0.0, 0.0), 4.0);
        // Stops here when the value is not a pair, since the next lines dereference it.
        ASSERT_NE(VantryTest::AsPair(property.GetValue()), nullptr);
        EXPECT_EQ(VantryTest::AsPair(property.GetValue())->A(), 5);
        EXPECT_EQ(VantryTest::AsPair(property.GetValue())->B(), 6);
        EXPECT_EQ(tracks.GetCount(), 3);
        EXPECT_EQ(innerParam->GetValue(), 7.0);
        EXPECT_EQ(LockContext(), "Preset");
    }
};

// Every list of the state holds one entry.
void ExpectAllListsFilled(const CModelState& state)
{
    EXPECT_EQ(NamesOf(state.GetParams()), std::vector<std::string>{"gain"});
    EXPECT_EQ(NamesOf(state.GetCurves()), std::vector<std::string>{"curve"});
    EXPECT_EQ(NamesOf(state.GetSurfaces()), std::vector<std::string>{"surface"});
    EXPECT_EQ(NamesOf(state.GetStrings()), std::vector<std::string>{"label"});
    EXPECT_EQ(NamesOf(state.GetProperties()), std::vector<std::string>{"property"});
    // Counts and metadata are stored under the object's name with a suffix, "tracks" giving
    // "tracks.count" and "gain" giving "gain.meta". Restore has to cut the suffix off again to
    // find the object.
    EXPECT_EQ(NamesOf(state.GetCollectionCounts()), std::vector<std::string>{"tracks.count"});
    EXPECT_EQ(NamesOf(state.GetGroups()), std::vector<std::string>{"group"});
    EXPECT_EQ(NamesOf(state.GetMeta()), std::vector<std::string>{"gain.meta"});
}

// Saves and loads the model's state as a skin model does: a complete stream is read into a
// fresh state; an incremental one over the live values.
class CModelTarget : public virtual Serialization::ISerializable
{
public:
    // Only a reference is kept, so the registry must outlive the target.
    explicit CModelTarget(const Runtime::IConstDynamicObjectsDictionary& registry) : m_registry(registry) {}
    bool Serialize(Serialization::IWriteDataStream& stream) const override
    {
        CModelState state;
        state.Capture(m_registry, stream.GetContext(), false);
        return stream.WriteObject("state", state);
    }
    bool DeSerialize(Serialization::IReadDataStream& stream) override
    {
        CModelState state;
        // An incremental stream holds only what changed. Taking the live values first gives the
        // unchanged entries their present value, and the true flag keeps Restore from setting
        // objects without an entry to their defaults.
        if (stream.IsIncremental())
            state.Capture(m_registry, stream.GetContext(), true);
        const bool read = stream.ReadObject("state", state);
        // A complete read that failed may leave some lists filled. Emptying the state keeps such a
        // partial result from being restored into the model.
        if (!read && !stream.IsIncremental())
            state.Reset();
        state.Restore(m_registry);
        return read;
    }

private:
    const Runtime::IConstDynamicObjectsDictionary& m_registry;
};

} // namespace

TEST(ModelState, ModelWithoutPersistentObjectsWritesOnlyTheVersion)
{
    CTestModel model;
    CMTSharedMetadata metadata;
    DataModel::Objects::CParamInfo persistent;
    // A persistent item with the value 0 keeps the parameter out of the state. The params list is
    // then empty, and an empty list is not written at all, which leaves the version as the only
    // name in the stream.
    persistent.SetDefault(0);
    metadata.AddParamItem("persistent", persistent);
    CTestModel::SetMetadata(model.AddParam("hidden", 0, 1), metadata);

    CModelState state;
    state.Capture(model.registry, nullptr, false);
    TestDataStream stream;
    EXPECT_TRUE(state.Serialize(stream));
    EXPECT_EQ(stream.GetNames(), std::vector<std::string>{"version"});
    int32_t version = 0;
    EXPECT_TRUE(stream.ReadInt32("version", version));
    EXPECT_EQ(version, 5);
}

TEST(ModelState, CapturesEveryKindSorted)
{
    SFullModel model;
    CModelState state;
    state.Capture(model.outer.registry, nullptr, false);
    ExpectAllListsFilled(state);
    EXPECT_FALSE(state.IsBound());
    EXPECT_EQ(state.GetCollectionCounts().front().GetValue(), 3);
    ASSERT_EQ(state.GetGroups().size(), 1u);
    EXPECT_EQ(NamesOf(state.GetGroups().front().Value().GetParams()), std::vector<std::string>{"mix"});
    EXPECT_EQ(NamesOf(state.GetMeta().front().Value().GetStrings()), std::vector<std::string>{"lock_context"});

    // The same state is used again to show that Capture replaces the earlier contents: the curve
    // of the full model is gone, and b, a, c come out as a, b, c.
    CTestModel unsorted;
    unsorted.AddParam("b", 0, 1);
    unsorted.AddParam("a", 0, 2);
    unsorted.AddParam("c", 0, 3);
    state.Capture(unsorted.registry, nullptr, false);
    EXPECT_EQ(NamesOf(state.GetParams()), (std::vector<std::string>{"a", "b", "c"}));
    EXPECT_TRUE(state.GetCurves().empty()) << "captured afresh";
}

TEST(ModelState, OlderVersionsLeaveNewerListsWhileIncrementalStreamsReadAll)
{
    SFullModel model;
    CModelState full;
    full.Capture(model.outer.registry, nullptr, false);

    for (const bool incremental : {false, true})
    {
        SCOPED_TRACE(incremental ? "incremental" : "complete");
        TestDataStream stream(incremental);
        ASSERT_TRUE(full.Serialize(stream));
        // Overwrites the version but leaves all lists in the stream, so what is missing afterwards
        // was skipped because of the version and not for lack of data.
        stream.WriteInt32("version", 1);

        CModelState fresh;
        EXPECT_TRUE(fresh.DeSerialize(stream));
        EXPECT_EQ(fresh.GetParams().size(), 1u);
        EXPECT_EQ(fresh.GetStrings().size(), 1u);
        // Version 1 covers params, curves, surfaces and strings. The other four lists are read
        // from a complete stream only at a higher version, while an incremental stream ignores the
        // version here.
        const size_t newer = incremental ? 1u : 0u;
        EXPECT_EQ(fresh.GetCollectionCounts().size(), newer);
        EXPECT_EQ(fresh.GetProperties().size(), newer);
        EXPECT_EQ(fresh.GetGroups().size(), newer);
        EXPECT_EQ(fresh.GetMeta().size(), newer);
        EXPECT_EQ(fresh.IsIncremental(), incremental);
    }

    // Version 1 over a filled state keeps its newer lists as they are.
    TestDataStream stream;
    CModelState other;
    // The stream does contain a tracks.count entry. Version 1 makes the reader pass over that
    // list, so the entry already there is neither replaced nor removed.
    other.GetCollectionCounts().emplace_back("kept.count", 2);
    ASSERT_TRUE(full.Serialize(stream));
    stream.WriteInt32("version", 1);
    EXPECT_TRUE(other.DeSerialize(stream));
    EXPECT_EQ(NamesOf(other.GetCollectionCounts()), std::vector<std::string>{"kept.count"});

    // Without a version only the four first lists are read.
    stream.Remove("version");
    CModelState unversioned;
    EXPECT_TRUE(unversioned.DeSerialize(stream));
    EXPECT_EQ(unversioned.GetParams().size(), 1u);
    EXPECT_TRUE(unversioned.GetMeta().empty());
}

TEST(ModelState, ListAbsentFromACompleteStreamIsEmptied)
{
    SFullModel model;
    CModelState state;
    state.Capture(model.outer.registry, nullptr, false);
    TestDataStream stream;
    ASSERT_TRUE(state.Serialize(stream));
    // Empty lists are not written, so a list absent from a complete stream of the current version
    // was empty when saved. Keeping the old entries would bring back values the saved state did
    // not have.
    stream.Remove("strings");
    stream.Remove("meta");
    EXPECT_TRUE(state.DeSerialize(stream));
    EXPECT_TRUE(state.GetStrings().empty());
    EXPECT_TRUE(state.GetMeta().empty());
    EXPECT_EQ(state.GetParams().size(), 1u);

    // An incremental stream leaves an absent list as it is.
    CModelState filled;
    filled.Capture(model.outer.registry, nullptr, false);
    TestDataStream incremental(true);
    ASSERT_TRUE(filled.Serialize(incremental));
    // Here an absent list means that nothing in it changed, so the captured label has to survive.
    incremental.Remove("strings");
    EXPECT_TRUE(filled.DeSerialize(incremental));
    EXPECT_EQ(filled.GetStrings().size(), 1u);
}

TEST(ModelState, MissingParamGoesToItsDefaultOnlyWhenTheStateIsComplete)
{
    for (const bool incremental : {false, true})
    {
        SCOPED_TRACE(incremental ? "incremental" : "complete");
        CTestModel model;
        CCaptureParam& kept = model.AddParam("kept", 1, 2);
        CModelState state;
        state.Capture(model.registry, nullptr, incremental);
        // Added after Capture, so the state has no entry for these two. A complete state sends
        // them to their defaults, 1 and "default", while an incremental one leaves 3 and "set".
        // kept has an entry and returns from 5 to 2 in both cases.
        CCaptureParam& added = model.AddParam("added", 1, 3);
        CCaptureString& text = model.AddString("text", "default", "set");
        kept.SetValue(5);
        state.Restore(model.registry);
        EXPECT_EQ(kept.GetValue(), 2.0);
        EXPECT_EQ(added.GetValue(), incremental ? 3.0 : 1.0);
        EXPECT_STREQ(text.GetValue(), incremental ? "set" : "default");
    }
}

TEST(ModelState, NotPersistentParamIsNeitherTakenRestoredNorReset)
{
    CMTSharedMetadata metadata;
    DataModel::Objects::CParamInfo persistent;
    // The persistent item is added without setting a default this time and still marks the
    // parameter as not persistent.
    metadata.AddParamItem("persistent", persistent);

    CTestModel model;
    CCaptureParam& hidden = model.AddParam("hidden", 1, 4);
    CTestModel::SetMetadata(hidden, metadata);
    CModelState state;
    state.Capture(model.registry, nullptr, false);
    EXPECT_TRUE(state.GetParams().empty());
    // The state is complete and has no entry for hidden, which would normally send it to its
    // default 1. Being not persistent protects it from that as well.
    state.Restore(model.registry);
    EXPECT_EQ(hidden.GetValue(), 4.0) << "not reset";

    CTestModel source;
    // This parameter has the same name but no metadata, so its value 8 is stored. On Restore the
    // metadata of the target decides, and hidden stays at 4.
    source.AddParam("hidden", 1, 8);
    CModelState stored;
    stored.Capture(source.registry, nullptr, false);
    stored.Restore(model.registry);
    EXPECT_EQ(hidden.GetValue(), 4.0) << "not restored";
}

TEST(ModelState, CollectionCountsAreAppliedBeforeValues)
{
    CTestModel model;
    VantryTest::CTestCollection& same = model.AddCollection("same", 2);
    VantryTest::CTestCollection& resized = model.AddCollection("resized", 4);
    CCaptureParam& param = model.AddParam("param", 0, 1);
    CModelState state;
    state.Capture(model.registry, nullptr, false);

    resized.SetCount(1);
    param.SetValue(6);
    // Drops the entry made by SetCount(1), so the log holds only what Restore does.
    model.log.clear();
    TestSupport::CFunctionCommand heard([&] { model.log.push_back("param"); });
    param.GetValueChangedEvent().AddListener(&heard);
    state.Restore(model.registry);
    // heard is destroyed before model, so it has to leave the event while both still exist.
    param.GetValueChangedEvent().RemoveAllListeners(&heard);
    // The count is logged before the parameter changes. same already has its stored count of 2 and
    // is not set again, so it leaves no entry.
    EXPECT_EQ(model.log, (std::vector<std::string>{"count 4", "param"}));
    EXPECT_EQ(same.GetCount(), 2);
}

TEST(ModelState, StoredCollectionCountsOutOfBoundsOrWithoutSuffixAreSkipped)
{
    CTestModel model;
    VantryTest::CTestCollection& collection = model.AddCollection("ab", 2);
    CCaptureParam& param = model.AddParam("x", 0, 1);
    CMTSharedMetadata metadata;
    metadata.AddLockContextItem("Preset");
    CTestModel::SetMetadata(param, metadata);

    // One count is the largest 32-bit integer and the other is negative. Both must leave the
    // collection at 2, as applying the first would ask for over two billion items.
    for (const int count : {2147483647, -5})
    {
        SCOPED_TRACE(count);
        CModelState state;
        state.GetCollectionCounts().emplace_back("ab.count", count);
        state.Restore(model.registry);
        EXPECT_EQ(collection.GetCount(), 2);
    }

    CModelState shortNames;
    // "ab" is shorter than the suffix ".count", so cutting six characters off without a check
    // would run past its start. ".count" alone leaves an empty name. The two meta entries try the
    // same with ".meta".
    shortNames.GetCollectionCounts().emplace_back("ab", 7);
    shortNames.GetCollectionCounts().emplace_back(".count", 7);
    shortNames.GetMeta().emplace_back("x", CModelState());
    shortNames.GetMeta().emplace_back(".meta", CModelState());
    shortNames.Restore(model.registry);
    EXPECT_EQ(collection.GetCount(), 2);
    // The state has no entry for x and is complete, so x goes from 1 to its default 0 although all
    // the stored names were skipped.
    EXPECT_EQ(param.GetValue(), 0.0) << "the complete state resets it";
    EXPECT_TRUE(model.log.empty());

    // A count within the bound still applies.
    CModelState valid;
    valid.GetCollectionCounts().emplace_back("ab.count", 5);
    valid.Restore(model.registry);
    EXPECT_EQ(collection.GetCount(), 5);
}

TEST(ModelState, StoredEntriesOfUnknownKindsOrNamesAreSkipped)
{
    TestDataStream stream;
    stream.WriteInt32("version", 5);
    // A list is a child object with an item count and numbered items, here cCount and c0. Each
    // item has a name and a value, and a curve's value also names its type.
    TestDataStream& curves = stream.AddChild("curves");
    curves.WriteInt32("cCount", 1);
    TestDataStream& item = curves.AddChild("c0");
    item.WriteString("name", "curve");
    TestDataStream& value = item.AddChild("value");
    value.WriteBool("isNull", false);
    // No factory is registered for this type, so no curve can be made from it. The entry stays in
    // the list with a null value, which Restore has to check before use.
    value.WriteString("type", "{00000000-1111-2222-3333-444444444444}");
    TestDataStream& params = stream.AddChild("params");
    params.WriteInt32("pCount", 1);
    TestDataStream& param = params.AddChild("p0");
    // The model below has no object of this name, so Restore finds nothing to set.
    param.WriteString("name", "unknown");
    param.WriteFloat64("value", 3);

    CModelState state;
    state.DeSerialize(stream);
    ASSERT_EQ(state.GetCurves().size(), 1u);
    EXPECT_EQ(state.GetCurves().front().GetValue(), nullptr);

    CTestModel model;
    CCaptureCurve& curve = model.AddCurve("curve", Math::CConstantFunction(2));
    state.Restore(model.registry);
    EXPECT_EQ(ConstantOf(curve.GetValue()), 2.0) << "a null entry is skipped";
}

TEST(ModelState, DamagedItemCountsFailWithoutGrowing)
{
    TestDataStream stream;
    stream.WriteInt32("version", 5);
    TestDataStream& params = stream.AddChild("params");
    // The count promises over two billion items but the list has none. The read has to fail at the
    // first missing item, and must not reserve space for the promised number beforehand.
    params.WriteInt32("pCount", 2147483647);
    CModelState state;
    EXPECT_FALSE(state.DeSerialize(stream));
    EXPECT_TRUE(state.GetParams().empty());
}

TEST(ModelState, MetaEntriesGiveBackChangedItems)
{
    SFullModel model;
    const SContext undo("Undo");
    CModelState state;
    state.Capture(model.outer.registry, &undo.attributes, false);
    model.Change();
    // Makes sure that Change really altered the item, as the last check would otherwise pass
    // without Restore doing anything.
    EXPECT_EQ(model.LockContext(), "Init");
    state.Restore(model.outer.registry);
    EXPECT_EQ(model.LockContext(), "Preset");
}

TEST(ModelState, WritableLockedItemIsCarriedInUndoButNotInPreset)
{
    CMTSharedMetadata metadata;
    metadata.SetLockedItem(true);
    CTestModel model;
    CTestModel::SetMetadata(model.AddParam("p", 0, 1), metadata);

    const SContext preset("Preset");
    CModelState state;
    state.Capture(model.registry, &preset.attributes, false);
    // In the Preset context the lock itself is not stored, yet the parameter's value still is.
    EXPECT_TRUE(state.GetMeta().empty());
    EXPECT_EQ(state.GetParams().size(), 1u) << "saved, only not loaded in Preset";

    const SContext undo("Undo");
    // Captures into the same state again. In the Undo context the lock is carried as a parameter
    // named locked inside the metadata entry, with 1.0 for true.
    state.Capture(model.registry, &undo.attributes, false);
    ASSERT_EQ(state.GetMeta().size(), 1u);
    const CModelState& meta = state.GetMeta().front().Value();
    ASSERT_EQ(NamesOf(meta.GetParams()), std::vector<std::string>{"locked"});
    EXPECT_EQ(meta.GetParams().front().GetValue(), 1.0);
}

TEST(ModelState, PropertyValuesAreBoundOnceUntilRebound)
{
    // The log counts initialisers created, connected and executed. Log and factory are declared
    // before the states that point to them, so they outlive them.
    VantryTest::SInitLog log;
    VantryTest::CTestPropertyInitFactory factory(log);
    CTestModel model;
    CCaptureCustomProperty& property = model.AddProperty("property", 1, 2);

    CModelState state(&factory);
    state.Capture(model.registry, nullptr, false);
    EXPECT_TRUE(state.IsBound());
    EXPECT_EQ(log.created, 1);
    EXPECT_EQ(log.connected, 1);
    state.Restore(model.registry);
    EXPECT_EQ(log.created, 1) << "bound by Capture";
    EXPECT_TRUE(log.executed.empty());

    TestDataStream stream;
    ASSERT_TRUE(state.Serialize(stream));
    // Reading creates an initialiser and runs it on the new value, but there is no model object to
    // connect to yet, so the state is not bound. That happens in the first Restore, which creates
    // another initialiser, connects it and runs it on the state's own value.
    CModelState read(&factory);
    EXPECT_TRUE(read.DeSerialize(stream));
    EXPECT_EQ(log.created, 2) << "one initialiser for the entry read";
    EXPECT_EQ(log.connected, 1);
    ASSERT_EQ(log.executed.size(), 1u) << "run on the value made by the reader";
    property.SetValue(VantryTest::CTestPairValue(7, 7));
    read.Restore(model.registry);
    EXPECT_EQ(log.created, 3);
    EXPECT_EQ(log.connected, 2);
    ASSERT_EQ(log.executed.size(), 2u);
    EXPECT_EQ(log.executed.back(), read.GetProperties().front().GetValue());
    EXPECT_EQ(VantryTest::AsPair(property.GetValue())->A(), 1);

    read.Restore(model.registry);
    EXPECT_EQ(log.created, 3) << "bound once";
    // Rebinding makes a fresh initialiser at once, the fourth, and marks the state as unbound. The
    // next Restore therefore binds again, which creates the fifth and adds one connection and one
    // run.
    read.RebindProperties();
    EXPECT_FALSE(read.IsBound());
    EXPECT_EQ(log.created, 4);
    read.Restore(model.registry);
    EXPECT_EQ(log.created, 5);
    EXPECT_EQ(log.connected, 3);
    EXPECT_EQ(log.executed.size(), 3u);

    // A new factory gives every entry a fresh initialiser; the previous one is returned.
    VantryTest::SInitLog otherLog;
    VantryTest::CTestPropertyInitFactory other(otherLog);
    EXPECT_EQ(read.SetPostCreateCallBackFactory(&other), &factory);
    EXPECT_EQ(otherLog.created, 1);
    // Setting the factory that is already in place creates nothing, so the count stays at 1.
    EXPECT_EQ(read.SetPostCreateCallBackFactory(&other), &other);
    EXPECT_EQ(otherLog.created, 1);
    read.Reset();
    EXPECT_FALSE(read.IsBound());
    EXPECT_TRUE(read.GetProperties().empty());
}

TEST(ModelState, NestedStatesTakeTheFactory)
{
    VantryTest::SInitLog log;
    VantryTest::CTestPropertyInitFactory factory(log);
    CTestModel inner;
    inner.AddProperty("property", 1, 2);
    CTestModel outer;
    outer.AddGroup("group", inner);

    CModelState state;
    // No factory is set yet, so nothing is created. Setting one later has to reach down into the
    // group's state, where the only property entry is.
    state.Capture(outer.registry, nullptr, false);
    EXPECT_EQ(log.created, 0);
    state.SetPostCreateCallBackFactory(&factory);
    EXPECT_EQ(log.created, 1) << "the group's property entry";
    EXPECT_EQ(state.GetGroups().front().Value().GetPostCreateCallBackFactory(), &factory);

    TestDataStream stream;
    ASSERT_TRUE(state.Serialize(stream));
    CModelState read(&factory);
    // The group's state is created by the reader during this call and has to take the factory from
    // the state around it.
    EXPECT_TRUE(read.DeSerialize(stream));
    ASSERT_EQ(read.GetGroups().size(), 1u);
    EXPECT_EQ(read.GetGroups().front().Value().GetPostCreateCallBackFactory(), &factory);
}

TEST(ModelState, RoundTripThroughXmlText)
{
    SFullModel model;
    const SContext preset("Undo");
    CModelState state;
    state.Capture(model.outer.registry, &preset.attributes, false);
    Serialization::CXmlDataObject document("Preset");
    ASSERT_TRUE(document.WriteObject("state", state));
    char* pText = nullptr;
    // The text comes back in an array the caller owns, so it is copied into a string and then
    // freed with delete[].
    ASSERT_TRUE(document.SaveToString(pText));
    const std::string text(pText);
    delete[] pText;

    Serialization::CXmlDataObject loaded("Preset");
    ASSERT_TRUE(loaded.LoadFromString(text.c_str()));
    loaded.SetContext(&preset.attributes);
    CModelState read;
    ASSERT_TRUE(loaded.ReadObject("state", read));
    ExpectAllListsFilled(read);
    EXPECT_STREQ(read.GetAttributes().GetValue("ApplicativeContext"), "Undo");
    // Every value is changed before Restore, so ExpectOriginal cannot pass on values that were
    // never touched.
    model.Change();
    read.Restore(model.outer.registry);
    model.ExpectOriginal();
}

TEST(ModelState, RoundTripThroughAMemoryDataObject)
{
    SFullModel model;
    CModelState state;
    state.Capture(model.outer.registry, nullptr, false);
    Serialization::CMemDataObject data;
    ASSERT_TRUE(data.WriteObject("state", state));
    CModelState read;
    ASSERT_TRUE(data.ReadObject("state", read));
    ExpectAllListsFilled(read);
    model.Change();
    read.Restore(model.outer.registry);
    model.ExpectOriginal();

    const CModelState copy(read);
    ExpectAllListsFilled(copy);
    // Both entries hold the same pointer: copying a state shares its curve values and does not
    // clone them.
    EXPECT_EQ(copy.GetCurves().front().GetValue(), read.GetCurves().front().GetValue()) << "shared";
}

TEST(ModelState, UndoStepGivesTheFirstValuesBack)
{
    SFullModel model;
    CModelTarget target(model.outer.registry);
    // The first pass ends with an undo, so the second starts from the original values again, with
    // a history of its own.
    for (const bool incrementalRestore : {false, true})
    {
        SCOPED_TRACE(incrementalRestore ? "incremental restore" : "complete restore");
        Serialization::CIncrementalHistoryManager history(&target);
        history.SetIncrementalRestore(incrementalRestore);
        history.PushState();
        model.Change();
        // The first step holds the original values and this one the changed ones. Undo goes back
        // to the first, and Redo brings gain to 9 and the group's mix to 1.
        history.PushState();
        ASSERT_TRUE(history.CanUndo());
        history.Undo();
        model.ExpectOriginal();
        history.Redo();
        EXPECT_EQ(model.gain.GetValue(), 9.0);
        EXPECT_EQ(model.innerParam->GetValue(), 1.0);
        history.Undo();
        model.ExpectOriginal();
    }
}

TEST(ModelState, GroupsNestedWithoutBoundFailToRead)
{
    // Writes a chain of states in which each has one group containing the next. The innermost gets
    // only a version, so the chain ends in a valid empty state and depth is the only thing that
    // can make the read fail.
    const auto nest = [](TestDataStream& root, int depth)
    {
        TestDataStream* pLevel = &root;
        for (int i = 0; i < depth; ++i)
        {
            pLevel->WriteInt32("version", 5);
            TestDataStream& groups = pLevel->AddChild("groups");
            groups.WriteInt32("gCount", 1);
            TestDataStream& item = groups.AddChild("g0");
            item.WriteString("name", "g");
            pLevel = &item.AddChild("value");
        }
        pLevel->WriteInt32("version", 5);
    };

    TestDataStream shallow;
    nest(shallow, 20);
    CModelState state;
    EXPECT_TRUE(state.DeSerialize(shallow));
    EXPECT_EQ(state.GetGroups().size(), 1u);

    TestDataStream deep;
    // Reading a nested state goes one level deeper for each group, so a stream could otherwise use
    // up the stack. 20 levels must still be read, while 400 must be refused with a plain false.
    nest(deep, 400);
    CModelState refused;
    EXPECT_FALSE(refused.DeSerialize(deep));
}
