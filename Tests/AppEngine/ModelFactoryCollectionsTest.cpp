/*
 * Checks how model documents, or attribute sets fed in by hand, become live objects: property
 * selectors, item collections with count params, groups, and the persistent and exposed id lists.
 * The fixture drives two factories over one model: `factory` reads written documents through the
 * parser, while `bare` has no parser and is handed start and end calls directly. Tests then look
 * objects up by id in the model's registry and write to their params to see dependent selectors,
 * collections and groups follow. Both factories report to one log, whose texts are compared.
 * Params that live on a test's stack must leave the model before the test returns.
 */
#include "Support/CommandTestSupport.h"
#include "Support/CountOnlyCollection.h"
#include "Support/MessageLogTestSupport.h"
#include "Support/TimerTestSupport.h"

#include "AttributesTestSupport.h"
#include "ModelDocumentsTestSupport.h"

#include "Vantry/AppEngine/CModelState.h"
#include "Vantry/AppEngine/CSkinModel.h"
#include "Vantry/AppEngine/CSkinModelExposure.h"
#include "Vantry/AppEngine/CSkinModelFactory.h"
#include "Vantry/AppEngine/CSkinParser.h"
#include "Vantry/AppEngine/ISkinCollectionItemFactory.h"
#include "Vantry/AppEngine/TConstCaptureObjectSelector.h"
#include "Vantry/Core/TCommand.h"
#include "Vantry/CoreUtilities/CMemMessageLog.h"
#include "Vantry/DataModel/CDataModelPersistencyPolicy.h"
#include "Vantry/DataModel/ModelValueSerializerFactory.h"
#include "Vantry/DataModel/Objects/CCaptureCustomProperty.h"
#include "Vantry/DataModel/Objects/CCaptureParam.h"
#include "Vantry/DataModel/Objects/CCustomPropertyInfo.h"
#include "Vantry/DataModel/Objects/CaptureKinds.h"
#include "Vantry/DataModel/Objects/ICollection.h"
#include "Vantry/DataModel/Objects/ICollectionItem.h"
#include "Vantry/DataModel/Objects/IObjectsGroup.h"
#include "Vantry/Runtime/CDynamicObjectsDictionary.h"

#include <gtest/gtest.h>

#include <string>
#include <utility>
#include <vector>

namespace {

using CollectionsTexts = std::vector<std::string>;
using CollectionsSelector = Vantry::AppEngine::TConstCaptureObjectSelector<
    Vantry::DataModel::Objects::IConstCaptureCustomProperty, Vantry::DataModel::Objects::CCustomPropertyInfo>;

// Records the selector's notifications in order.
class CollectionsEventLog
{
public:
    // The three commands are members, so they are already built when the body attaches them. The
    // selector keeps pointers into this object, so the log must not be copied or moved while it
    // listens.
    explicit CollectionsEventLog(CollectionsSelector& selector)
    {
        selector.GetValueChangedEvent().AddListener(&m_Value);
        selector.GetBeginCaptureEvent().AddListener(&m_Begin);
        selector.GetEndCaptureEvent().AddListener(&m_End);
    }
    CollectionsTexts events;

private:
    // All three handlers append to one vector, so a test can compare the order across different
    // events and not just how often each fired.
    void OnValue() { events.push_back("value"); }
    void OnBegin() { events.push_back("begin"); }
    void OnEnd() { events.push_back("end"); }
    Vantry::Core::TCommand<CollectionsEventLog> m_Value{this, &CollectionsEventLog::OnValue};
    Vantry::Core::TCommand<CollectionsEventLog> m_Begin{this, &CollectionsEventLog::OnBegin};
    Vantry::Core::TCommand<CollectionsEventLog> m_End{this, &CollectionsEventLog::OnEnd};
};

// An item holds one param registered in the model as "<item id>.v" while the item lives.
class CCollectionsItem : public Vantry::DataModel::Objects::ICollectionItem
{
public:
    // Turns an item id such as "c[2]" into the param id "c[2].v". The param is a member of the
    // item, so it is added with 0 as the last argument, as the stack params in this file are, and
    // stays the item's to destroy.
    CCollectionsItem(Vantry::AppEngine::ISkinModel& model, const char* pItemId) : m_Model(model), m_Id(pItemId)
    {
        m_Id += ".v";
        // Only the param itself: no derived objects outlive the item in the registry.
        m_Filter.AddId(m_Id.c_str());
        m_Model.AddParam(m_Id.c_str(), &m_Param, &m_Filter, 0);
    }
    // The id leaves the registry here because a destructor body runs before the members are
    // destroyed. Without it the registry would keep pointing at a dead m_Param.
    ~CCollectionsItem() override { m_Model.GetObjects().Remove(m_Id.c_str()); }
    void Disconnect() override {}
    Vantry::Runtime::IDynamicObject* FindObject(const char*) override { return nullptr; }

private:
    Vantry::AppEngine::ISkinModel& m_Model;
    std::string m_Id;
    Vantry::AppEngine::CSkinModelExposure m_Filter;
    Vantry::DataModel::Objects::CCaptureParam m_Param;
};

// Supplies a collection with items kept in a vector of owning pointers. Growing adds empty slots,
// CreateItem fills them and shrinking deletes from the back. Each item registers its param in the
// model passed in, so that model must outlive both the factory and the items.
class CCollectionsItemFactory : public Vantry::AppEngine::ISkinCollectionItemFactory
{
public:
    explicit CCollectionsItemFactory(Vantry::AppEngine::ISkinModel& model) : m_Model(model) {}
    ~CCollectionsItemFactory() override
    {
        // Empty slots hold null, which delete accepts, so slots that were grown but never filled
        // need no check.
        for (auto* pItem : m_Items)
            delete pItem;
    }
    int GetCount() const override { return static_cast<int>(m_Items.size()); }
    void BeginUpdate() override {}
    void GrowItems(int difference) override
    {
        // New slots start as null, and GetItem reports null for them until CreateItem has run. A
        // zero or negative difference changes nothing.
        if (difference > 0)
            m_Items.resize(m_Items.size() + static_cast<size_t>(difference), nullptr);
    }
    bool CreateItem(int index, const char* itemId, const Vantry::Containers::IConstNamedAttributes&) override
    {
        // The old item has to go before the new one is built. Both would use the same param id,
        // and an old item deleted later would take the new item's entry out of the registry with
        // it.
        delete m_Items[static_cast<size_t>(index)];
        m_Items[static_cast<size_t>(index)] = new CCollectionsItem(m_Model, itemId);
        return true;
    }
    bool CreatePrototypeItem(int, const char*, const Vantry::Containers::IConstNamedAttributes&) override
    {
        return true;
    }
    Vantry::DataModel::Objects::ICollectionItem* DetachItem(int index) override
    {
        // Hands the item to the caller and leaves null in the slot, so neither ShrinkItems nor the
        // destructor deletes it a second time. The index is not checked here, unlike in GetItem.
        return std::exchange(m_Items[static_cast<size_t>(index)], nullptr);
    }
    Vantry::DataModel::Objects::ICollectionItem* GetItem(int index) const override
    {
        // Out of range indices, negative ones included, give null instead of reading past the
        // vector.
        return index >= 0 && index < GetCount() ? m_Items[static_cast<size_t>(index)] : nullptr;
    }
    void ShrinkItems(int difference) override
    {
        // Counts a negative difference up to zero: -2 deletes the last two items, the highest
        // index first. The loop also stops once the vector is empty, and a positive difference
        // does nothing.
        for (int i = difference; i < 0 && !m_Items.empty(); ++i)
        {
            delete m_Items.back();
            m_Items.pop_back();
        }
    }
    void EndUpdate(bool) override {}
    Vantry::AppEngine::ISkinModel* GetParentModel() const override { return nullptr; }

private:
    Vantry::AppEngine::ISkinModel& m_Model;
    std::vector<Vantry::DataModel::Objects::ICollectionItem*> m_Items;
};

class ModelFactoryCollections : public ::testing::Test
{
protected:
    // Clearing in the destructor body empties the model while the log, the timer and the invoker
    // declared before it still exist.
    ~ModelFactoryCollections() override { model.Clear(); }

    bool Build(const std::string& elements)
    {
        // The true asks for a first pass that collects the referenced ids before the objects are
        // built. Elements that nothing refers to may then be left out, which is why many documents
        // below end with EXPOSED_OBJECTS.
        return factory.ParseModel(m_Documents.Write("<MODEL>" + elements + "</MODEL>").c_str(), true);
    }
    template <class I>
    I* Find(const char* pId)
    {
        return Vantry::Runtime::QueryInterfaceAs<I>(model.GetObjects().Find(pId));
    }
    Vantry::DataModel::Objects::ICaptureParam* Param(const char* pId)
    {
        return Find<Vantry::DataModel::Objects::ICaptureParam>(pId);
    }
    // Builds one COLLECTION with a test item factory, every id referenced, no parser.
    bool BuildCollection(const Vantry::Containers::IConstNamedAttributes& attributes, const char* pGroupIds = nullptr)
    {
        // The "*" pattern marks every id as referenced. With no parser there is no first pass to
        // collect them, and optional objects such as "c.count" would not be made.
        model.GetReferencedIds().AddId("*");
        bare.CreateBuiltInObjects(TestSupport::Attributes({}), false);
        // The result is kept instead of returned at once, so the later steps run even when the
        // start call fails, and the failure still reaches the caller.
        bool result = bare.OnCollectionStart(attributes);
        // The fixture keeps no pointer to the new item factory, so its lifetime is in the hands of
        // the factory that receives it.
        bare.OnCollectionEnd(new CCollectionsItemFactory(model));
        if (pGroupIds)
            result = bare.OnGroupStart(TestSupport::Attributes({{"id", "g"}, {"object_ids", pGroupIds}}))
                && result;
        // BuildModel stands on the left of && so that it runs whatever the earlier result was.
        return bare.BuildModel() && result;
    }
    Vantry::DataModel::Objects::ICollection* Collection(const char* pId)
    {
        return Find<Vantry::DataModel::Objects::ICollection>(pId);
    }
    CollectionsTexts Errors() const { return TestSupport::Messages(log, Vantry::Core::IMessageLog::kError); }

    // Members are destroyed in reverse order: the two factories go first, then the model, then the
    // parser, logs, timer and invoker they were given pointers to. Keep this order when adding
    // members.
    TestSupport::CHeldInvoker invoker;
    TestSupport::CHandTimerSource timer;
    Vantry::CoreUtilities::CMemMessageLog modelLog;
    Vantry::CoreUtilities::CMemMessageLog log;
    Vantry::AppEngine::CSkinParser parser{&log};
    Vantry::AppEngine::CSkinModel model{&timer, &invoker, nullptr, &modelLog};
    Vantry::AppEngine::CSkinModelFactory factory{&log, &parser, &model, nullptr};
    Vantry::AppEngine::CSkinModelFactory bare{&log, nullptr, &model, nullptr};

    TestSupport::CModelDocuments m_Documents{"collections"};
};

} // namespace

// Registration.

TEST_F(ModelFactoryCollections, EveryModelElementHasABuildHandlerButRequiredObjects)
{
    // Every element gets an id and an empty collection_id. The latter is there for FOREACH, which
    // rejects a missing attribute but accepts an empty one.
    const char* names[] = {"PROPERTY", "CONST_PROPERTY_SELECTOR", "PERSISTENT_PARAMS", "PERSISTENT_OBJECTS",
                           "EXPOSED_OBJECTS", "REQUIRED_OBJECTS", "COLLECTION", "FOREACH", "GROUP"};
    std::string text;
    for (const char* pName : names)
        text += std::string("<") + pName + " id=\"x" + pName + "\" collection_id=\"\"/>";
    // The result is ignored on purpose: several elements lack attributes they need and may fail.
    // Only the messages about unknown tags matter here.
    Build(text);
    CollectionsTexts skipped;
    for (const std::string& each : TestSupport::Messages(log, Vantry::Core::IMessageLog::kInfo))
        if (each.rfind("Skipping", 0) == 0)
            skipped.push_back(each);
    // REQUIRED_OBJECTS appears once, from the build pass, although the document is read twice. The
    // first pass knows that tag, as the next test shows.
    EXPECT_EQ(skipped, CollectionsTexts{"Skipping 'REQUIRED_OBJECTS': unknown tag"});
}

// The two passes accept different sets of tags, so the same document is run through each and the
// skipped names are compared. UNLISTED is in neither set and proves that skipping is reported in
// both.
TEST_F(ModelFactoryCollections, BothPassesRegisterTheWholeTable)
{
    const char* names[] = {"PARAM_LINK", "PARAM_TO_STRING_LINK", "PARAM_MULTI_LINK", "PARAM_CONNECTION", "CURVE_LINK",
                           "SURFACE_LINK", "CURVE_MULTI_LINK", "STRING_LINK", "STRING_MULTI_LINK",
                           "PARAM_ANIMATED_LINK", "PROPERTY_LINK", "PARAM", "FORMULA_PARAM", "PARAM_ANIMATOR", "CURVE",
                           "FORMULA_CURVE", "CURVE_FROM_PARAM_OVER_TIME", "CURVE_VALUE_PARAM", "SURFACE",
                           "FORMULA_SURFACE", "SURFACE_FROM_CURVE_OVER_TIME", "SURFACE_VALUE_PARAM", "STRING",
                           "FUNCTION_INVOKE_ACTION", "ACTION", "ACTION_TRIGGER", "TIMER", "PROPERTY",
                           "CONST_PROPERTY_SELECTOR", "PERSISTENT_PARAMS", "PERSISTENT_OBJECTS", "EXPOSED_OBJECTS",
                           "REQUIRED_OBJECTS", "COLLECTION", "FOREACH", "GROUP", "SCRIPT", "SCRIPT_OBJECT_CLASS"};
    std::string text = "<MODEL>";
    for (const char* pName : names)
        text += std::string("<") + pName + "/>";
    text += "<UNLISTED/></MODEL>";
    const std::string path = m_Documents.Write(text);
    // Clears the log after reading it, so each call returns only what the latest pass wrote. The
    // test for "Skipping" at position 0 ignores other info messages.
    const auto skipped = [this] {
        CollectionsTexts texts;
        for (const std::string& each : TestSupport::Messages(log, Vantry::Core::IMessageLog::kInfo))
            if (each.rfind("Skipping", 0) == 0)
                texts.push_back(each);
        log.Clear();
        return texts;
    };
    factory.PreParseModel(path.c_str());
    // TIMER and SCRIPT_OBJECT_CLASS are skipped only by this pass; the build below takes them.
    EXPECT_EQ(skipped(), (CollectionsTexts{"Skipping 'TIMER': unknown tag", "Skipping 'SCRIPT_OBJECT_CLASS': unknown tag",
                                           "Skipping 'UNLISTED': unknown tag"}));
    // Passing false leaves out the collecting pass, whose own messages would otherwise mix with
    // those of the build.
    factory.ParseModel(path.c_str(), false);
    EXPECT_EQ(skipped(),
              (CollectionsTexts{"Skipping 'REQUIRED_OBJECTS': unknown tag", "Skipping 'UNLISTED': unknown tag"}));
}

// Selector.

TEST(ModelFactorySelector, SwitchingNotifiesInTheCaptureOrderAndFollowsTheSelectedDescription)
{
    // The sources are declared before the selector, so they are still alive when it is destroyed.
    Vantry::DataModel::Objects::CCaptureCustomProperty first;
    Vantry::DataModel::Objects::CCaptureCustomProperty second;
    first.GetDescription().SetName("first");
    second.GetDescription().SetName("second");
    CollectionsSelector selector;
    selector.AddObject(&first);
    selector.AddObject(&second);
    CollectionsEventLog events(selector);
    EXPECT_EQ(selector.GetSelectedIndex(), -1);

    // The first source is already capturing when it gets selected, so the selector has to raise
    // the begin event itself on the switch.
    first.BeginCapture();
    selector.SetSelectedIndex(0);
    // Begin comes before value here, and value before end on the way out, so a listener sees both
    // changes inside a capture.
    EXPECT_EQ(events.events, (CollectionsTexts{"begin", "value"}));
    EXPECT_STREQ(selector.GetInfo().GetName(), "first");

    events.events.clear();
    selector.SetSelectedIndex(1);
    EXPECT_EQ(events.events, (CollectionsTexts{"value", "end"}));
    EXPECT_STREQ(selector.GetInfo().GetName(), "second");
    // The selector reads the description of the selected source at each call: renaming the
    // selected one shows through, renaming the other does not.
    second.GetDescription().SetName("renamed");
    first.GetDescription().SetName("ignored");
    EXPECT_STREQ(selector.GetInfo().GetName(), "renamed");
    first.EndCapture();

    // With two sources the valid range is -1 to 1, so 7 becomes 1 and -5 becomes -1, which means
    // no selection and an empty name.
    selector.SetSelectedIndex(7);
    EXPECT_EQ(selector.GetSelectedIndex(), 1);
    selector.SetSelectedIndex(-5);
    EXPECT_EQ(selector.GetSelectedIndex(), -1);
    EXPECT_STREQ(selector.GetInfo().GetName(), "");
}

TEST(ModelFactorySelector, ARemovedSourceIsDroppedAndLaterIndicesMoveDown)
{
    Vantry::DataModel::Objects::CCaptureCustomProperty sources[3];
    CollectionsSelector selector;
    for (auto& source : sources)
        selector.AddObject(&source);
    // With index 2 selected, removing source 0 moves the same source to index 1. The selection
    // follows the object, not the number.
    selector.SetSelectedIndex(2);
    selector.RemoveObject(&sources[0]);
    EXPECT_EQ(selector.GetSelectedIndex(), 1);
    // Attached only now, so the log holds just what the removal of the selected source raises.
    CollectionsEventLog events(selector);
    // Losing the selected source resets the index to -1 instead of picking a neighbour, and
    // listeners get one value event for it.
    selector.RemoveObject(&sources[2]);
    EXPECT_EQ(selector.GetSelectedIndex(), -1);
    EXPECT_EQ(events.events, CollectionsTexts{"value"});
    EXPECT_EQ(selector.GetSourceCount(), 1);
}

TEST_F(ModelFactoryCollections, TheSelectedIndexParamHasTheSourcesRangeAndClampsWrites)
{
    // The index param has an id of its own and is listed separately, because a param that is not
    // referenced is not made.
    ASSERT_TRUE(Build("<PROPERTY id=\"p0\"/><PROPERTY id=\"p1\"/><PROPERTY id=\"p2\"/>"
                      "<CONST_PROPERTY_SELECTOR id=\"sel\" object_ids=\"p0;p1;p2\"/>"
                      "<EXPOSED_OBJECTS object_ids=\"sel;sel.selected_index\"/>"));
    auto* pIndex = Param("sel.selected_index");
    ASSERT_NE(pIndex, nullptr);
    // The range runs from -1, for none, to the source count less one, here 3 - 1 = 2. The default
    // is 0, yet the value starts at -1: nothing is selected until someone writes to it.
    EXPECT_EQ(pIndex->GetInfo().GetMin(), -1.0);
    EXPECT_EQ(pIndex->GetInfo().GetMax(), 2.0);
    EXPECT_EQ(pIndex->GetInfo().GetDefault(), 0.0);
    EXPECT_EQ(pIndex->GetValue(), -1.0);
    const struct
    {
        double written;
        // A fraction is dropped, not rounded, so 1.9 selects 1. Values outside the range stop at
        // its ends: 7 reads back as 2 and -5 as -1.
        double read;
    } cases[] = {{1.9, 1.0}, {7.0, 2.0}, {-5.0, -1.0}};
    for (const auto& c : cases)
    {
        pIndex->SetValue(c.written);
        EXPECT_EQ(pIndex->GetValue(), c.read) << c.written;
    }
}

TEST_F(ModelFactoryCollections, SelectorMessagesAndUnreferencedIdsMakeNothing)
{
    // Nothing refers to either id, so neither object is made. The selector's source "x" does not
    // exist, but that is not reported because the selector itself is left out.
    EXPECT_TRUE(Build("<PROPERTY id=\"lonely\"/><CONST_PROPERTY_SELECTOR id=\"alone\" object_ids=\"x\"/>"));
    EXPECT_EQ(model.GetObjects().Find("lonely"), nullptr);
    EXPECT_EQ(model.GetObjects().Find("alone"), nullptr);
    EXPECT_EQ(Errors(), CollectionsTexts{});
    // The same kind of element without a source list fails once it is referenced, since it then
    // really has to be built.
    EXPECT_FALSE(Build("<CONST_PROPERTY_SELECTOR id=\"sel\"/><EXPOSED_OBJECTS object_ids=\"sel\"/>"));
    ASSERT_FALSE(Errors().empty());
    EXPECT_EQ(Errors().front(), "Cannot create property selector, custom_prop_ids field is empty.");
}

// Collections.

TEST_F(ModelFactoryCollections, TheInitialCountIsClampedToTheLimits)
{
    using Vantry::Containers::CNamedAttributes;
    const struct
    {
        CNamedAttributes attributes;
        // The limits are applied so that the maximum wins: 5 drops to 3, a missing count rises to
        // the minimum 2, and with minimum 4 above maximum 3 the result is 3.
        int count;
    } cases[] = {{TestSupport::Attributes({{"id", "c"}, {"count", "5"}, {"min_count", "2"}, {"max_count", "3"}}), 3},
                 {TestSupport::Attributes({{"id", "c"}, {"min_count", "2"}}), 2},
                 {TestSupport::Attributes({{"id", "c"}, {"count", "1"}, {"min_count", "4"}, {"max_count", "3"}}), 3}};
    for (const auto& c : cases)
    {
        // All cases use the id "c", so both the model and the factory are emptied before the next
        // collection is built.
        model.Clear();
        bare.Clean();
        ASSERT_TRUE(BuildCollection(c.attributes));
        ASSERT_NE(Collection("c"), nullptr);
        EXPECT_EQ(Collection("c")->GetCount(), c.count);
    }
}

TEST_F(ModelFactoryCollections, TheCountParamIsCappedAndCarriesItsPriority)
{
    ASSERT_TRUE(BuildCollection(TestSupport::Attributes(
        {{"id", "c"}, {"count", "2"}, {"count.name", "Bands"}, {"count.max", "100000"}, {"exposed", "true"}})));
    auto* pCount = Param("c.count");
    ASSERT_NE(pCount, nullptr);
    EXPECT_STREQ(pCount->GetInfo().GetName(), "Bands");
    // The requested maximum of 100000 is cut to 4096, while the default is the initial count of 2.
    EXPECT_EQ(pCount->GetInfo().GetMax(), 4096.0);
    EXPECT_EQ(pCount->GetInfo().GetDefault(), 2.0);
    EXPECT_EQ(Collection("c")->GetCount(), 2);
    ASSERT_NE(pCount->GetInfo().GetMetadata(), nullptr);
    // One exposed attribute on the collection covers both the collection and its count param.
    EXPECT_TRUE(model.GetScriptExposedIds().Contains("c"));
    EXPECT_TRUE(model.GetScriptExposedIds().Contains("c.count"));
    // The write goes through the param and reaches the collection, and the param reads back the
    // count actually reached, 4096, not the 1e9 written.
    pCount->SetValue(1e9);
    EXPECT_EQ(Collection("c")->GetCount(), 4096);
    EXPECT_EQ(pCount->GetValue(), 4096.0);
    pCount->SetValue(1.0);
    EXPECT_EQ(Collection("c")->GetCount(), 1);
}

TEST_F(ModelFactoryCollections, AStoredCountIsCapped)
{
    ASSERT_TRUE(BuildCollection(TestSupport::Attributes({{"id", "c"}, {"count", "1"}, {"persistent", "true"}})));
    // The state refuses a stored count beyond its own limit and keeps the count; one within
    // it is capped by the collection.
    const struct
    {
        int stored;
        // The refused case has to come first: it expects the count of 1 from the build. After the
        // 5000 case the count would be 4096.
        int count;
    } cases[] = {{1000000000, 1}, {5000, 4096}};
    for (const auto& c : cases)
    {
        VantryTest::CCountOnlyCollection stored(c.stored);
        Vantry::DataModel::ModelValueSerializerFactory serializers(
            &Vantry::DataModel::CDataModelPersistencyPolicy::GetInstance());
        Vantry::Runtime::CDynamicObjectsDictionary registry;
        registry.Add("c", serializers.CreateWritableCollectionObject(&stored, false), true);
        Vantry::AppEngine::CModelState state;
        state.Capture(registry, nullptr, false);
        model.LoadState(state);
        EXPECT_EQ(Collection("c")->GetCount(), c.count) << c.stored;
        EXPECT_EQ(Param("c.count")->GetValue(), c.count) << c.stored;
    }
}

TEST_F(ModelFactoryCollections, AnUnreferencedCountStillSetsTheInitialCount)
{
    // Nothing mentions "c.count", so that param is not made, but the count attribute must still
    // take effect on the collection.
    ASSERT_TRUE(Build("<COLLECTION id=\"c\" count=\"2\"><PARAM id=\"$item_id$.x\"/></COLLECTION>"));
    EXPECT_EQ(model.GetObjects().Find("c.count"), nullptr);
    ASSERT_NE(Collection("c"), nullptr);
    EXPECT_EQ(Collection("c")->GetCount(), 2);
    ASSERT_NE(Collection("c")->GetItem(1), nullptr);
}

TEST_F(ModelFactoryCollections, GroupMembersOverItemsLeaveWhenTheCountDrops)
{
    // The list mixes an exact id with a prefix: "c[0*" matches "c[0].v" and leaves out the params
    // of the other two items.
    ASSERT_TRUE(BuildCollection(TestSupport::Attributes({{"id", "c"}, {"count", "3"}}), "c[2].v;c[0*"));
    auto* pGroup = Find<Vantry::DataModel::Objects::IObjectsGroup>("g");
    ASSERT_NE(pGroup, nullptr);
    const auto& members = pGroup->GetObjects();
    EXPECT_NE(members.FindObject("c[2].v"), nullptr);
    EXPECT_NE(members.FindObject("c[0].v"), nullptr);
    // Dropping to zero destroys the items, each of which removes its param from the registry. The
    // group must let go of them at that point, or it would keep dead pointers.
    Param("c.count")->SetValue(0.0);
    EXPECT_EQ(members.FindObject("c[2].v"), nullptr);
    EXPECT_EQ(members.FindObject("c[0].v"), nullptr);
    // The new first item registers "c[0].v" again and the group picks it up by pattern, without
    // being rebuilt.
    Param("c.count")->SetValue(2.0);
    EXPECT_NE(members.FindObject("c[0].v"), nullptr);
    model.Clear();
}

TEST_F(ModelFactoryCollections, AForEachNeedsItsSourceAttributeButMayHaveNoSource)
{
    model.GetReferencedIds().AddId("*");
    // An empty collection_id is a valid loop with no source, and it still gets an exposed
    // "f.count". Leaving the attribute out, as below, is the error.
    EXPECT_TRUE(bare.OnForEachStart(TestSupport::Attributes({{"id", "f"}, {"collection_id", ""}, {"exposed", "1"}})));
    EXPECT_TRUE(model.GetScriptExposedIds().Contains("f.count"));
    ASSERT_NE(model.GetObjects().Find("f.count"), nullptr);
    EXPECT_FALSE(bare.OnForEachStart(TestSupport::Attributes({{"id", "g"}})));
    EXPECT_EQ(Errors(), CollectionsTexts{"Cannot create \"foreach\" collection, collection_id field is empty."});
}

TEST_F(ModelFactoryCollections, CollectionMessages)
{
    EXPECT_FALSE(bare.OnCollectionStart(TestSupport::Attributes({{"count", "2"}})));
    EXPECT_EQ(Errors(), CollectionsTexts{"Cannot create collection, id field is empty."});
}

// Groups.

TEST_F(ModelFactoryCollections, AGroupFollowsItsPatternsAndDropsRemovedMembers)
{
    Vantry::DataModel::Objects::CCaptureParam a;
    Vantry::DataModel::Objects::CCaptureParam b1;
    Vantry::DataModel::Objects::CCaptureParam b2;
    Vantry::AppEngine::CSkinModelExposure ids;
    for (const char* pId : {"a", "b1", "b2"})
        ids.AddId(pId);
    ASSERT_TRUE(model.AddParam("a", &a, &ids, 0));
    ASSERT_TRUE(model.AddParam("b1", &b1, &ids, 0));
    // Aliases pair with patterns by position: "a" becomes "x", and "b*" has no alias, so its
    // matches keep their own ids. An aliased member is no longer found under "a".
    ASSERT_TRUE(Build("<GROUP id=\"g\" object_ids=\"a;b*\" object_aliases=\"x\"/>"
                      "<EXPOSED_OBJECTS object_ids=\"g\"/>"));
    auto* pGroup = Find<Vantry::DataModel::Objects::IObjectsGroup>("g");
    ASSERT_NE(pGroup, nullptr);
    const auto& members = pGroup->GetObjects();
    EXPECT_NE(members.FindObject("x"), nullptr);
    EXPECT_NE(members.FindObject("b1"), nullptr);
    EXPECT_EQ(members.FindObject("a"), nullptr);

    // Registered after the group was built, "b2" still joins because it matches "b*".
    ASSERT_TRUE(model.AddParam("b2", &b2, &ids, 0));
    EXPECT_NE(members.FindObject("b2"), nullptr);
    model.GetObjects().Remove("b2");
    EXPECT_EQ(members.FindObject("b2"), nullptr);
    // The removal names the registry id, and the group has to trace it to the member it holds as
    // "x".
    model.GetObjects().Remove("a");
    EXPECT_EQ(members.FindObject("x"), nullptr);
    // The params are locals, while the fixture clears the model only after this body has returned.
    // Clearing here keeps the model from holding pointers to destroyed params.
    model.Clear();
}

TEST_F(ModelFactoryCollections, AnEmptyAliasIsAnErrorAndTheMemberKeepsItsId)
{
    Vantry::DataModel::Objects::CCaptureParam a;
    Vantry::AppEngine::CSkinModelExposure ids;
    ids.AddId("a");
    ASSERT_TRUE(model.AddParam("a", &a, &ids, 0));
    // The list ";z" splits into an empty first alias and "z". The build reports failure, yet the
    // group exists and holds the member under its own id.
    EXPECT_FALSE(Build("<GROUP id=\"g\" object_ids=\"a\" object_aliases=\";z\"/><EXPOSED_OBJECTS object_ids=\"g\"/>"));
    ASSERT_FALSE(Errors().empty());
    EXPECT_EQ(Errors().front(), "Cannot create group with empty alias.");
    EXPECT_NE(Find<Vantry::DataModel::Objects::IObjectsGroup>("g")->GetObjects().FindObject("a"), nullptr);
    model.Clear();
}

// Persistence and exposure lists.

TEST_F(ModelFactoryCollections, PersistentListsReadParamIdsFirstAndReachTheModel)
{
    Vantry::DataModel::Objects::CCaptureParam p;
    Vantry::DataModel::Objects::CCaptureParam q;
    Vantry::AppEngine::CSkinModelExposure ids;
    ids.AddId("p");
    ids.AddId("q");
    ASSERT_TRUE(model.AddParam("p", &p, &ids, 0));
    ASSERT_TRUE(model.AddParam("q", &q, &ids, 0));
    // With both attributes present, param_ids is used and object_ids is not: "p" becomes
    // persistent and "q" does not. The separate exposure of "q" is unaffected.
    ASSERT_TRUE(Build("<PERSISTENT_PARAMS param_ids=\"p\" object_ids=\"q\"/><EXPOSED_OBJECTS object_ids=\"q\"/>"));
    EXPECT_NE(model.GetPersistentObjects().Find("p"), nullptr);
    EXPECT_EQ(model.GetPersistentObjects().Find("q"), nullptr);
    EXPECT_TRUE(model.GetScriptExposedIds().Contains("q"));
    model.Clear();
}

TEST_F(ModelFactoryCollections, AFailedSourceLookupMovesLaterIndicesDown)
{
    EXPECT_FALSE(Build("<PROPERTY id=\"p0\" name=\"zero\"/><PROPERTY id=\"p2\" name=\"two\"/>"
                       "<CONST_PROPERTY_SELECTOR id=\"sel\" object_ids=\"p0;missing;p2\"/>"
                       "<EXPOSED_OBJECTS object_ids=\"sel;sel.selected_index\"/>"));
    auto* pSelector = Find<Vantry::DataModel::Objects::IConstCaptureCustomProperty>("sel");
    ASSERT_NE(pSelector, nullptr);
    // The missing source makes the build return false but leaves no gap, so the selector holds p0
    // and p2, and index 1 means p2, not the second name in the list.
    Param("sel.selected_index")->SetValue(1.0);
    EXPECT_STREQ(pSelector->GetInfo().GetName(), "two");
    model.Clear();
}

TEST_F(ModelFactoryCollections, ASelectorOverItemsDropsTheItemsThatGo)
{
    // Every id referenced: the document is not pre-parsed.
    ASSERT_TRUE(factory.ParseModel(
        m_Documents
            .Write("<MODEL><COLLECTION id=\"c\" count=\"3\"><PROPERTY id=\"$item_id$.prop\" name=\"$item_id$\"/>"
                   "</COLLECTION><CONST_PROPERTY_SELECTOR id=\"sel\" object_ids=\"c[0].prop;c[2].prop\"/></MODEL>")
            .c_str(),
        false));
    auto* pSelector = Find<Vantry::DataModel::Objects::IConstCaptureCustomProperty>("sel");
    ASSERT_NE(pSelector, nullptr);
    Param("sel.selected_index")->SetValue(1.0);
    EXPECT_STREQ(pSelector->GetInfo().GetName(), "c[2]");
    // Items 1 and 2 are destroyed. Item 2 held the selected property, so the selection falls back
    // to -1.
    Param("c.count")->SetValue(1.0);
    EXPECT_EQ(Param("sel.selected_index")->GetValue(), -1.0);
    // Only "c[0].prop" remains, so the highest index is 0 and the written 1 is clamped to it.
    Param("sel.selected_index")->SetValue(1.0);
    EXPECT_EQ(Param("sel.selected_index")->GetValue(), 0.0) << "one source is left";
    EXPECT_STREQ(pSelector->GetInfo().GetName(), "c[0]");
    // Removes the last source and then makes items with the same ids again. Nothing is compared;
    // the steps must simply run through without touching a destroyed item.
    Param("c.count")->SetValue(0.0);
    Param("c.count")->SetValue(2.0);
    model.Clear();
}

TEST_F(ModelFactoryCollections, ATakenMemberNameIsNotAddedAndTheGroupStillLinks)
{
    Vantry::DataModel::Objects::CCaptureParam a;
    Vantry::DataModel::Objects::CCaptureParam b;
    Vantry::AppEngine::CSkinModelExposure ids;
    ids.AddId("a");
    ids.AddId("b");
    ASSERT_TRUE(model.AddParam("a", &a, &ids, 0));
    ASSERT_TRUE(model.AddParam("b", &b, &ids, 0));
    // Both members ask for the name "x". The first one gets it, the second is left out without an
    // error, and the build still succeeds.
    EXPECT_TRUE(Build("<GROUP id=\"g\" object_ids=\"a;b\" object_aliases=\"x;x\"/><EXPOSED_OBJECTS object_ids=\"g\"/>"));
    EXPECT_EQ(Errors(), CollectionsTexts{});
    const auto& members = Find<Vantry::DataModel::Objects::IObjectsGroup>("g")->GetObjects();
    // Compares addresses, so finding "b" under the shared name would fail.
    EXPECT_EQ(members.FindObject("x"), static_cast<Vantry::Runtime::IDynamicObject*>(model.GetObjects().Find("a")));
    model.Clear();
}
