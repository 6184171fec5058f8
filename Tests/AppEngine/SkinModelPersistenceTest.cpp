/*
 * Tests how a model saves and loads its persistent objects and how changes to them reach its two
 * change events. The fixture counts both events while a parameter is registered with AddParam and
 * then marked with AddPersistentObject, whose last argument decides whether the metadata event is
 * raised as well. Metadata changes are simulated by a factory that offers one value, "locked",
 * whose change event the tests fire by hand. The save and load tests pass state through in-memory
 * streams and compare parameter values before and after.
 */
#include "Serialization/TestDataStream.h"
#include "Support/CommandTestSupport.h"

#include "Vantry/AppEngine/CModelState.h"
#include "Vantry/AppEngine/CSkinModel.h"
#include "Vantry/Core/CEventProvider.h"
#include "Vantry/DataModel/Objects/CCaptureParam.h"
#include "Vantry/DataModel/Objects/CParamInfo.h"
#include "Vantry/Serialization/IValueSerializable.h"

#include <gtest/gtest.h>

#include <string>

using Vantry::AppEngine::CSkinModel;
using Vantry::DataModel::Objects::CCaptureParam;
using VantryTest::TestDataStream;

namespace {

// Metadata with one serialisable value "locked"; changing it is notifying `changed`. Copies
// share the value and the count of released objects.
class CLockedMetadata : public Vantry::Runtime::IClonableNamedObjectsFactory
{
public:
    // Both arguments are kept by reference, so they must outlive this object and its clones.
    CLockedMetadata(Vantry::Core::CEventProvider& changedEvent, int& releasedCount)
        : changed(changedEvent), released(releasedCount)
    {
    }

    struct SSource : Vantry::Core::IValueChangedEventProvider
    {
        // Borrows the event; destroying a source leaves the provider untouched, so several sources
        // can share it.
        explicit SSource(Vantry::Core::CEventProvider& event) : m_event(event) {}
        Vantry::Core::IEventProvider& GetValueChangedEvent() const override { return m_event; }
        Vantry::Core::CEventProvider& m_event;
    };

    // Answers for the name "locked" alone, and for it by interface id; other requests get null.
    // Both strings must be non-null, because std::string is built from them.
    void* Create(const char* pName, const char* pInterfaceId, void*) const override
    {
        if (std::string(pName) != "locked")
            return nullptr;
        const std::string id(pInterfaceId);
        // The token's address is just a non-null answer that Release can recognise. There is no
        // IValueSerializable behind it, so nothing may be called through it.
        if (id == Vantry::Runtime::TTypeInfo<Vantry::Serialization::IValueSerializable>::Id())
            return const_cast<int*>(&m_serializableToken);
        // The cast to the interface must come before the conversion to void*, since the receiver
        // can only cast back to the exact type that was stored.
        if (id == Vantry::Runtime::TTypeInfo<Vantry::Core::IValueChangedEventProvider>::Id())
            return static_cast<Vantry::Core::IValueChangedEventProvider*>(new SSource(changed));
        // A description of "locked" exists only when pNested is set, which gives the value
        // metadata of its own, one level further down.
        if (pNested && id == Vantry::Runtime::TTypeInfo<Vantry::DataModel::IConstObjectInfo>::Id())
        {
            auto* pInfo = new Vantry::DataModel::Objects::CParamInfo;
            pInfo->SetMetadata(pNested);
            return static_cast<Vantry::DataModel::IConstObjectInfo*>(pInfo);
        }
        return nullptr;
    }
    // Counts each call whatever the object is. The token is a member and not a heap object, so it
    // alone gets true; sources and infos made with new get false.
    bool Release(void* pObject, const char*) const override
    {
        ++released;
        return pObject == &m_serializableToken;
    }
    // Iterates over the single name: a fresh or rewound iterator yields "locked" once, and Next
    // ends it.
    Vantry::Containers::IConstValueIterator<const char*>* CreateNamesIterator() const override
    {
        struct SNames : Vantry::Containers::IConstValueIterator<const char*>
        {
            bool IsEnd() const override { return done; }
            void Close() override {}
            void Begin() override { done = false; }
            void Next() override { done = true; }
            const char* GetValue() const override { return "locked"; }
            bool done = false;
        };
        return new SNames;
    }
    // pNested has to be copied by hand because the constructor doesn't take it; without it a clone
    // would lose the nested description.
    IClonableNamedObjectsFactory* Clone() const override
    {
        auto* pCopy = new CLockedMetadata(changed, released);
        pCopy->pNested = pNested;
        return pCopy;
    }

    Vantry::Core::CEventProvider& changed;
    int& released;
    // The metadata of the value's own description, or null (not owned).
    const CLockedMetadata* pNested = nullptr;

private:
    // Each copy has its own token, so a token must be released through the same copy that created
    // it.
    const int m_serializableToken = 0;
};

class SkinModelPersistence : public ::testing::Test
{
protected:
    // The listeners are attached before anything is registered, so the counters include events
    // raised during registration too.
    SkinModelPersistence()
    {
        model.GetPersistentStateChangedEvent().AddListener(&onPersistent);
        model.GetMetadataChangedEvent().AddListener(&onTracked);
    }
    // Detaching comes before Clear, so nothing raised while clearing reaches the commands.
    ~SkinModelPersistence() override
    {
        model.GetPersistentStateChangedEvent().RemoveAllListeners(&onPersistent);
        model.GetMetadataChangedEvent().RemoveAllListeners(&onTracked);
        model.Clear();
    }

    int persistent = 0;
    int tracked = 0;
    TestSupport::CFunctionCommand onPersistent{[this] { ++persistent; }};
    TestSupport::CFunctionCommand onTracked{[this] { ++tracked; }};
    Vantry::Core::CEventProvider lockedChanged;
    int released = 0;
    CLockedMetadata metadata{lockedChanged, released};
    CCaptureParam param;
    // Declared last and therefore destroyed first, while the parameter, metadata and event that it
    // may still refer to are alive.
    CSkinModel model{nullptr, nullptr, nullptr, nullptr};
};

} // namespace

TEST_F(SkinModelPersistence, SavingWithoutPersistentObjectsWritesOnlyTheVersion)
{
    TestDataStream stream;
    ASSERT_TRUE(model.Serialize(stream));
    TestDataStream* pState = stream.FindChild("state");
    ASSERT_NE(pState, nullptr);
    // The state goes into a child named "state", and with nothing persistent its only entry is the
    // version number.
    EXPECT_EQ(pState->GetNames(), std::vector<std::string>{"version"});
    int32_t version = 0;
    EXPECT_TRUE(pState->ReadInt32("version", version));
    EXPECT_EQ(version, 5);
}

TEST_F(SkinModelPersistence, LoadStateOnAnEnabledModelDisablesAndEnablesOnce)
{
    // Enabled before the listener is attached, so this first change is not part of the count.
    model.Enable(true);
    int changes = 0;
    TestSupport::CFunctionCommand onEnabled([&changes] { ++changes; });
    model.GetEnabledChangedEvent().AddListener(&onEnabled);
    Vantry::AppEngine::CModelState state;
    EXPECT_TRUE(model.LoadState(state));
    EXPECT_TRUE(model.IsEnabled());
    // Two changes: one to disabled and one back to enabled. A load that left the model enabled
    // throughout would give 0.
    EXPECT_EQ(changes, 2);
    model.GetEnabledChangedEvent().RemoveAllListeners(&onEnabled);
}

TEST_F(SkinModelPersistence, FailedCompleteLoadAppliesTheEmptyStateAndIncrementalLoadTheOverlay)
{
    param.GetDescription().SetMax(10);
    param.GetDescription().SetDefault(2);
    CCaptureParam other;
    other.GetDescription().SetMax(10);
    ASSERT_TRUE(model.AddParam("gain", &param, nullptr, 0));
    ASSERT_TRUE(model.AddParam("other", &other, nullptr, 0));
    ASSERT_TRUE(model.AddPersistentObject("gain", nullptr, true));
    ASSERT_TRUE(model.AddPersistentObject("other", nullptr, true));
    // The current value 4 differs from the default 2, so the check after the failed load shows
    // that the default was really applied.
    param.SetValue(4);
    // A complete stream without any state: Load reports failure, yet still resets the persistent
    // values.
    TestDataStream empty;
    EXPECT_FALSE(model.Load(empty));
    EXPECT_EQ(param.GetValue(), 2);

    // An incremental stream holding only "gain": "other" keeps its current value.
    CCaptureParam stored;
    stored.GetDescription().SetMax(10);
    stored.SetValue(7);
    CSkinModel source(nullptr, nullptr, nullptr, nullptr);
    ASSERT_TRUE(source.AddParam("gain", &stored, nullptr, 0));
    ASSERT_TRUE(source.AddPersistentObject("gain", nullptr, false));
    Vantry::AppEngine::CModelState state;
    ASSERT_TRUE(source.SaveState(state, nullptr, true));
    TestDataStream incremental(true);
    ASSERT_TRUE(incremental.WriteObject("state", state));
    source.Clear();
    // Neither value matches what the stream holds, so 7 can only come from the load, and 5 shows
    // that "other" was not reset.
    param.SetValue(3);
    other.SetValue(5);
    EXPECT_TRUE(model.Load(incremental));
    EXPECT_EQ(param.GetValue(), 7);
    EXPECT_EQ(other.GetValue(), 5);
    // "other" is a local that dies before the fixture's model, so the model has to let go of it
    // here.
    model.Clear();
}

TEST_F(SkinModelPersistence, ValueAndMetadataChangesRaiseTheEventsOnce)
{
    param.GetDescription().SetMax(10);
    param.GetDescription().SetMetadata(&metadata);
    ASSERT_TRUE(model.AddParam("gain", &param, nullptr, 0));
    ASSERT_TRUE(model.AddPersistentObject("gain", nullptr, true));
    // The refused second call must not connect the object again, or a single change below would
    // count twice.
    EXPECT_FALSE(model.AddPersistentObject("gain", nullptr, true));
    param.SetValue(3);
    EXPECT_EQ(persistent, 1);
    EXPECT_EQ(tracked, 1);
    lockedChanged.Notify();
    EXPECT_EQ(persistent, 2);
    EXPECT_EQ(tracked, 2);
    // A single Release call so far, with no nested metadata; the nested case below reaches 2 on
    // registration alone.
    EXPECT_EQ(released, 1);
}

TEST_F(SkinModelPersistence, NestedMetadataValuesRaiseTheEventsToo)
{
    Vantry::Core::CEventProvider nestedChanged;
    int nestedReleased = 0;
    CLockedMetadata nested(nestedChanged, nestedReleased);
    metadata.pNested = &nested;
    param.GetDescription().SetMetadata(&metadata);
    ASSERT_TRUE(model.AddParam("gain", &param, nullptr, 0));
    ASSERT_TRUE(model.AddPersistentObject("gain", nullptr, true));
    EXPECT_EQ(released, 2);
    // This event belongs to the inner metadata, so it reaches the counters only if the model
    // followed the description of "locked" down to its own "locked".
    nestedChanged.Notify();
    EXPECT_EQ(persistent, 1);
    EXPECT_EQ(tracked, 1);
    model.DisconnectAll();
    nestedChanged.Notify();
    // Still 1 from the first notification: disconnecting reaches the nested level too.
    EXPECT_EQ(persistent, 1);
}

TEST_F(SkinModelPersistence, UntrackedObjectsRaiseOnlyThePersistentEvent)
{
    param.GetDescription().SetMax(10);
    param.GetDescription().SetMetadata(&metadata);
    ASSERT_TRUE(model.AddParam("gain", &param, nullptr, 0));
    ASSERT_TRUE(model.AddPersistentObject("gain", nullptr, false));
    param.SetValue(3);
    lockedChanged.Notify();
    // One for the value and one for the metadata; the false given on registration silences only
    // the other event.
    EXPECT_EQ(persistent, 2);
    EXPECT_EQ(tracked, 0);
}

TEST_F(SkinModelPersistence, RemovedOrDisconnectedObjectsRaiseNothing)
{
    param.GetDescription().SetMax(10);
    param.GetDescription().SetMetadata(&metadata);
    for (bool remove : {true, false})
    {
        ASSERT_TRUE(model.AddParam("gain", &param, nullptr, 0));
        ASSERT_TRUE(model.AddPersistentObject("gain", nullptr, true));
        if (remove)
            model.RemoveObject("gain");
        else
            model.DisconnectAll();
        // The parameter lives through both rounds and holds 3 after the first, so the second
        // writes 4 to make it a real change.
        param.SetValue(remove ? 3 : 4);
        lockedChanged.Notify();
        EXPECT_EQ(persistent, 0) << remove;
        EXPECT_EQ(tracked, 0) << remove;
        // Removing "gain" or disconnecting leaves other entries such as "gain.info" registered,
        // which would make AddParam fail in the next round.
        model.Clear();
    }
}
