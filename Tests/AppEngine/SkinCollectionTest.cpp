/*
 * Drives skin collections through count changes, prototype building, disconnection and
 * destruction, and checks the order of the calls this causes. Logging items, a logging item
 * factory and listeners on the collection's events write into one shared list, so a test reads
 * them as a single sequence. Make wires a collection to all three; Take returns what has been
 * logged and empties the list, so tests call it once after their setup and again after the step
 * being checked. For a FOREACH collection the tests change the connected sources and watch it
 * follow.
 */
#include "AppEngine/SkinParserTestSupport.h"
#include "Support/CommandTestSupport.h"

#include "Vantry/AppEngine/CForEachSkinCollection.h"
#include "Vantry/AppEngine/CSkinCollection.h"
#include "Vantry/AppEngine/ISkinCollectionItemFactory.h"
#include "Vantry/Core/TIArgCommand.h"
#include "Vantry/DataModel/Objects/ICollectionItem.h"

#include <algorithm>
#include <functional>
#include <memory>
#include <string>
#include <vector>

using SkinParserTest::DescribeAttributes;
using SkinParserTest::Events;
using Vantry::AppEngine::CForEachSkinCollection;
using Vantry::AppEngine::CSkinCollection;
using Vantry::AppEngine::CSkinCollectionBase;
using Vantry::AppEngine::ISkinCollectionItemFactory;
using Vantry::AppEngine::ISkinModel;
using Vantry::Containers::IConstNamedAttributes;
using Vantry::DataModel::Objects::ICollectionItem;
using Vantry::DataModel::Objects::IConstCollection;

namespace {

// An item that logs its disconnections and its deletion under its name.
class CLoggedItem : public ICollectionItem
{
public:
    // The log is held by reference and written even from the destructor, so it must outlive the
    // item.
    CLoggedItem(std::string name, Events& log) : m_name(std::move(name)), m_log(log) {}
    ~CLoggedItem() override { m_log.push_back("delete " + m_name); }
    void Disconnect() override { m_log.push_back("disconnect " + m_name); }
    Vantry::Runtime::IDynamicObject* FindObject(const char*) override { return nullptr; }

private:
    std::string m_name;
    Events& m_log;
};

// An item factory that logs every call, prefixed with its name; its items are named
// name + " " + index.
class CLoggedItemFactory : public ISkinCollectionItemFactory
{
public:
    CLoggedItemFactory(std::string name, Events& log) : m_name(std::move(name)), m_log(log) {}
    ~CLoggedItemFactory() override
    {
        // Deletes what is still in its place. Detached items have left a null behind, and deleting
        // null does nothing.
        for (ICollectionItem* pItem : m_places)
            delete pItem;
    }

    int GetCount() const override { return static_cast<int>(m_places.size()); }
    void BeginUpdate() override { Log("begin"); }
    // Only a positive difference changes anything: it adds empty places that CreateItem or
    // CreatePrototypeItem fills later. A negative one is just logged, because the items must still
    // be reachable for disconnection; their places go in ShrinkItems.
    void GrowItems(int difference) override
    {
        Log("grow " + std::to_string(difference));
        if (difference > 0)
            m_places.resize(m_places.size() + static_cast<size_t>(difference), nullptr);
    }
    bool CreateItem(int index, const char* itemId, const IConstNamedAttributes& parameters) override
    {
        return Build("create", index, itemId, parameters);
    }
    bool CreatePrototypeItem(int index, const char* itemId, const IConstNamedAttributes& parameters) override
    {
        return Build("prototype", index, itemId, parameters);
    }
    ICollectionItem* DetachItem(int index) override
    {
        if (index < 0 || index >= GetCount())
            return nullptr;
        // The place stays but becomes null, and the caller owns the returned item. This keeps the
        // factory from deleting the same item again in ShrinkItems or its destructor.
        return std::exchange(m_places[static_cast<size_t>(index)], nullptr);
    }
    ICollectionItem* GetItem(int index) const override
    {
        // Null has two meanings here: the index is out of range, or the place exists but holds no
        // item yet.
        return index >= 0 && index < GetCount() ? m_places[static_cast<size_t>(index)] : nullptr;
    }
    void ShrinkItems(int difference) override
    {
        // Also called with a positive difference after growing, and then the loop has nothing to
        // do. With -2 it runs for -2 and -1 and drops the last two places. The entry is logged
        // before any deletion made here.
        Log("shrink " + std::to_string(difference));
        for (int i = difference; i < 0 && !m_places.empty(); ++i)
        {
            delete m_places.back();
            m_places.pop_back();
        }
    }
    void EndUpdate(bool relayout) override { Log(relayout ? "end relayout" : "end"); }
    ISkinModel* GetParentModel() const override { return nullptr; }

    // When false, creation reports a failure although the item is still made and stored.
    bool createResult = true;

private:
    void Log(const std::string& text) { m_log.push_back(m_name + " " + text); }
    bool Build(const char* kind, int index, const char* itemId, const IConstNamedAttributes& parameters)
    {
        // For the first item of "tracks" this logs "tracks create 0 tracks[0] item_id=tracks[0]
        // item_index=0".
        Log(std::string(kind) + " " + std::to_string(index) + " " + itemId + DescribeAttributes(parameters));
        // Building at an occupied place replaces the old item. The index isn't checked, so
        // GrowItems must have added the place before.
        delete m_places[static_cast<size_t>(index)];
        m_places[static_cast<size_t>(index)] = new CLoggedItem(m_name + " " + std::to_string(index), m_log);
        return createResult;
    }

    std::string m_name;
    Events& m_log;
    // Owns the items it points to; null marks a place that is not built or has been detached.
    std::vector<ICollectionItem*> m_places;
};

// Lets a plain function listen to an event that passes an int, here the count about to be set.
class CIntCommand : public Vantry::Core::TIArgCommand<int>
{
public:
    explicit CIntCommand(std::function<void(int)> function) : m_function(std::move(function)) {}
    void Execute(int argument) override { m_function(argument); }

private:
    std::function<void(int)> m_function;
};

class SkinCollection : public ::testing::Test
{
protected:
    // A collection with a logging factory attached and its two events logged.
    template <class TCollection>
    std::unique_ptr<TCollection> Make(const char* id, const char* itemName = nullptr)
    {
        auto collection = std::make_unique<TCollection>(id);
        if (itemName != nullptr)
            collection->SetItemName(itemName);
        // Listening starts before the factory is attached, so a notification caused by attaching
        // would show up in the log. The id also names the factory and the event entries, which
        // tells several collections apart in one list.
        Watch(*collection, id);
        collection->AttachItemFactory(new CLoggedItemFactory(id, log));
        return collection;
    }
    void Watch(IConstCollection& collection, const std::string& name)
    {
        // The name is captured by copy because the parameter ends with this call. The vector may
        // move its pointers as it grows, but the commands stay at their addresses, so the events
        // can keep them.
        auto& changing = commands.emplace_back(std::make_unique<CIntCommand>(
            [this, name](int count) { log.push_back(name + " changing " + std::to_string(count)); }));
        collection.GetCountChangingEvent().AddListener(static_cast<CIntCommand*>(changing.get()));
        auto& changed = functions.emplace_back(std::make_unique<TestSupport::CFunctionCommand>(
            [this, name] { log.push_back(name + " changed"); }));
        collection.GetChangedEvent().AddListener(changed.get());
    }
    Events Take() { return std::exchange(log, {}); }
    // Position of the entry in the events; fails when it is absent.
    static long IndexOf(const Events& events, const std::string& entry)
    {
        // Finds the first match. A missing entry records a failure without stopping the test, and
        // the returned position is then the size of the list.
        const auto it = std::find(events.begin(), events.end(), entry);
        EXPECT_NE(it, events.end()) << entry;
        return it - events.begin();
    }

    // The collections are locals of the tests and so are destroyed before these members. Their
    // destruction still notifies the commands and writes to the log.
    Events log;
    std::vector<std::unique_ptr<CIntCommand>> commands;
    std::vector<std::unique_ptr<TestSupport::CFunctionCommand>> functions;
};

TEST_F(SkinCollection, GrowingBuildsTheNewItemsBetweenTheTwoEvents)
{
    auto tracks = Make<CSkinCollection>("tracks");
    // Attaching the factory with count 0 builds nothing and notifies nothing.
    EXPECT_TRUE(Take().empty());
    tracks->SetCount(3);
    EXPECT_EQ(tracks->GetCount(), 3);
    // The first event carries the new count before anything is built, and the second comes when
    // all items exist. The shrink step is called with the same positive difference even though
    // nothing is removed.
    EXPECT_EQ(Take(), (Events{"tracks changing 3", "tracks begin", "tracks grow 3",
                              "tracks create 0 tracks[0] item_id=tracks[0] item_index=0",
                              "tracks create 1 tracks[1] item_id=tracks[1] item_index=1",
                              "tracks create 2 tracks[2] item_id=tracks[2] item_index=2", "tracks shrink 3",
                              "tracks end relayout", "tracks changed"}));
    // The same count again does nothing.
    tracks->SetCount(3);
    EXPECT_TRUE(Take().empty());
}

TEST_F(SkinCollection, ShrinkingDisconnectsThenDeletesTheRemovedItems)
{
    auto tracks = Make<CSkinCollection>("tracks");
    tracks->SetCount(3);
    Take();
    tracks->SetCount(1);
    // Both items are disconnected before either is deleted. The deletions come before the shrink
    // entry, so the collection has detached the items and deletes them itself; the factory only
    // drops the empty places.
    EXPECT_EQ(Take(), (Events{"tracks changing 1", "tracks begin", "tracks grow -2", "disconnect tracks 1",
                              "disconnect tracks 2", "delete tracks 1", "delete tracks 2", "tracks shrink -2",
                              "tracks end relayout", "tracks changed"}));
    EXPECT_NE(tracks->GetItem(0), nullptr);
}

TEST_F(SkinCollection, CountsAreKeptBetweenZeroAndTheLimit)
{
    auto tracks = Make<CSkinCollection>("tracks");
    tracks->SetCount(2);
    // A negative count is taken as 0, which removes both items.
    tracks->SetCount(-5);
    EXPECT_EQ(tracks->GetCount(), 0);
    EXPECT_EQ(tracks->GetItem(0), nullptr);
    tracks->SetCount(CSkinCollectionBase::kMaxCount + 1);
    EXPECT_EQ(tracks->GetCount(), CSkinCollectionBase::kMaxCount);
    // The last valid index is one below the count, so this shows that the limit itself was reached
    // and built.
    EXPECT_NE(tracks->GetItem(CSkinCollectionBase::kMaxCount - 1), nullptr);
}

TEST_F(SkinCollection, GetItemOutsideTheItemsIsNull)
{
    // This collection has no factory, so nothing can make its items and even an index below the
    // count gives null.
    CSkinCollection unbuilt("none");
    unbuilt.SetCount(2);
    EXPECT_EQ(unbuilt.GetItem(0), nullptr);
    auto tracks = Make<CSkinCollection>("tracks");
    tracks->SetCount(2);
    for (const int index : {-1, 2})
        EXPECT_EQ(tracks->GetItem(index), nullptr) << index;
    EXPECT_NE(tracks->GetItem(1), nullptr);
}

TEST_F(SkinCollection, ItemNameNamesTheParameters)
{
    auto rows = Make<CSkinCollection>("src", "row");
    auto each = Make<CForEachSkinCollection>("each", "row");
    each->ConnectSource("src", rows.get());
    rows->SetCount(1);
    const Events events = Take();
    // Only the presence of the entry matters here, so the returned position is ignored. The name
    // "row" gives "row_id" and "row_index" where the default would give "item_id" and
    // "item_index".
    IndexOf(events, "src create 0 src[0] row_id=src[0] row_index=0");
    IndexOf(events, "each create 0 each[0] row_id=each[0] row_index=0 src_row_id=src[0]");
}

TEST_F(SkinCollection, ForEachFollowsTheSmallestSource)
{
    auto first = Make<CSkinCollection>("first");
    auto second = Make<CSkinCollection>("second");
    first->SetCount(3);
    second->SetCount(5);
    // Declared after its sources, so it is destroyed before them.
    auto each = Make<CForEachSkinCollection>("each");
    each->ConnectSource("first", first.get());
    each->ConnectSource("second", second.get());
    // The sources hold 3 and 5 items, so the smaller count applies.
    EXPECT_EQ(each->GetCount(), 3);
    Take();

    // Now the counts are 4 and 5, so the follower grows to 4 without a call of its own.
    first->SetCount(4);
    EXPECT_EQ(each->GetCount(), 4);
    EXPECT_NE(each->GetItem(3), nullptr);
    Take();

    first->SetCount(2);
    EXPECT_EQ(each->GetCount(), 2);
    const Events events = Take();
    // The FOREACH items that follow the source's removed items are disconnected before them
    // and deleted after them.
    for (const char* index : {"2", "3"})
    {
        // Going from 4 to 2 removes items 2 and 3 in both collections. A FOREACH item thus lets go
        // while the source's item still exists, and outlives it only in the disconnected state.
        const std::string i(index);
        EXPECT_LT(IndexOf(events, "disconnect each " + i), IndexOf(events, "disconnect first " + i));
        EXPECT_LT(IndexOf(events, "delete first " + i), IndexOf(events, "delete each " + i));
    }
    EXPECT_EQ(each->GetItem(2), nullptr);
}

TEST_F(SkinCollection, ForEachWithoutKnownSourceHasNoItems)
{
    auto each = Make<CForEachSkinCollection>("each");
    // A null source is accepted and adds nothing to follow, so the count is 0 and pre-compiling
    // still succeeds.
    each->ConnectSource("missing", nullptr);
    EXPECT_EQ(each->GetCount(), 0);
    EXPECT_TRUE(each->PreCompile());
    Take();
}

TEST_F(SkinCollection, PrototypeIsBuiltOnceUntilRemoved)
{
    auto tracks = Make<CSkinCollection>("tracks");
    EXPECT_TRUE(tracks->PreCompile());
    EXPECT_TRUE(tracks->PreCompile());
    // The second call logs nothing because the prototype already exists. It takes place 0 but is
    // built with the index -1 and an id with empty brackets, and the update ends without a
    // relayout.
    EXPECT_EQ(Take(), (Events{"tracks begin", "tracks grow 1",
                              "tracks prototype 0 tracks[] item_id=tracks[] item_index=-1", "tracks shrink 1",
                              "tracks end"}));
    // The prototype doesn't count as an item, although it occupies a place in the factory.
    EXPECT_EQ(tracks->GetCount(), 0);
    tracks->DisconnectPrototypeItem();
    tracks->RemovePrototypeItem();
    EXPECT_EQ(Take(), (Events{"disconnect tracks 0", "tracks begin", "tracks grow -1", "delete tracks 0",
                              "tracks shrink -1", "tracks end relayout"}));
    // Removed: the next pre-compilation builds it again.
    EXPECT_TRUE(tracks->PreCompile());
    // The same five entries as for the first build.
    EXPECT_EQ(Take().size(), 5u);
    tracks->RemovePrototypeItem();
}

TEST_F(SkinCollection, ForEachPrototypePreCompilesItsSources)
{
    auto source = Make<CSkinCollection>("src");
    auto each = Make<CForEachSkinCollection>("each");
    each->ConnectSource("src", source.get());
    Take();
    auto* pFactory = new CLoggedItemFactory("failing", log);
    // Makes the prototype of this source report a failure, to see how the FOREACH passes it on.
    pFactory->createResult = false;
    CSkinCollection failing("failing");
    // Set up by hand instead of through Make, so its events aren't logged.
    failing.AttachItemFactory(pFactory);
    each->ConnectSource("failing", &failing);
    Take();

    EXPECT_FALSE(each->PreCompile());
    // The sources are pre-compiled in the order they were connected, and the FOREACH comes last.
    // The failure doesn't stop it from building its own prototype; it only makes the overall
    // result false.
    EXPECT_EQ(Take(), (Events{"src begin", "src grow 1", "src prototype 0 src[] item_id=src[] item_index=-1",
                              "src shrink 1", "src end", "failing begin", "failing grow 1",
                              "failing prototype 0 failing[] item_id=failing[] item_index=-1", "failing shrink 1",
                              "failing end", "each begin", "each grow 1",
                              "each prototype 0 each[] failing_item_id=failing[] item_id=each[] item_index=-1 "
                              "src_item_id=src[]",
                              "each shrink 1", "each end"}));
    each->RemovePrototypeItem();
    failing.RemovePrototypeItem();
    source->RemovePrototypeItem();
    // "failing" was declared after the FOREACH and would be destroyed before it. Resetting here
    // makes the FOREACH leave its sources while they all still exist.
    each.reset();
}

TEST_F(SkinCollection, DisconnectReachesEveryItemAndForEachLeavesItsSources)
{
    auto source = Make<CSkinCollection>("src");
    source->SetCount(2);
    auto each = Make<CForEachSkinCollection>("each");
    each->ConnectSource("src", source.get());
    Take();
    each->Disconnect();
    // The items are disconnected within one update but not deleted, which is why the count is
    // still 2 below.
    EXPECT_EQ(Take(), (Events{"each begin", "disconnect each 0", "disconnect each 1", "each end relayout"}));
    // No longer following the source.
    source->SetCount(3);
    EXPECT_EQ(each->GetCount(), 2);
    Take();
}

TEST_F(SkinCollection, DestroyingDestroysTheItemsBetweenTheTwoEvents)
{
    auto tracks = Make<CSkinCollection>("tracks");
    tracks->SetCount(2);
    Take();
    tracks.reset();
    // Destruction goes through the same steps as setting the count to 0, so listeners are told
    // before and after and must still be alive at that point.
    EXPECT_EQ(Take(), (Events{"tracks changing 0", "tracks begin", "tracks grow -2", "disconnect tracks 0",
                              "disconnect tracks 1", "delete tracks 0", "delete tracks 1", "tracks shrink -2",
                              "tracks end relayout", "tracks changed"}));
}

TEST_F(SkinCollection, ForEachDestroyedBeforeItsSourceLeavesIt)
{
    auto source = Make<CSkinCollection>("src");
    source->SetCount(1);
    auto each = Make<CForEachSkinCollection>("each");
    each->ConnectSource("src", source.get());
    each.reset();
    Take();
    // The source no longer calls the destroyed FOREACH.
    source->SetCount(2);
    // The source completes its own update, with its closing event as the last entry.
    EXPECT_EQ(Take().back(), "src changed");
}

} // namespace
