/*
 * Checks a dictionary that maps names to objects, owned or borrowed, and announces additions and
 * removals through events. The fixture listens to both events and, inside each callback, looks up
 * the announced name and notes how many deletions have happened so far. Those snapshots let the
 * tests prove order: an entry is stored before its addition is announced, and on removal it is
 * announced while still findable and released afterwards. Remove and Clear then delete an owned
 * object, while Detach hands it to the caller.
 */
#include "TrackedObjects.h"

#include "Vantry/Core/TArgCommand.h"
#include "Vantry/Runtime/CDynamicObjectsDictionary.h"

#include <gtest/gtest.h>

#include <memory>
#include <set>
#include <string>
#include <vector>

using Vantry::Runtime::CDynamicObjectsDictionary;
using Vantry::Runtime::IDynamicObject;
using VantryTests::CTrackedDynamicObject;
using VantryTests::SDeletions;

namespace {

using Entry = CDynamicObjectsDictionary::Entry;

// Records every announcement together with what the dictionary answered for the name then.
struct SAnnouncement
{
    // A copy, so the name can still be compared once the entry and its pName are gone.
    std::string name;
    IDynamicObject* pObject;
    IDynamicObject* pFound;
    // Deletion count at the moment of the announcement; comparing it with the later count shows
    // whether the event came before the release.
    int deletionsThen;
};

class CDictionaryTest : public ::testing::Test
{
protected:
    CDictionaryTest()
    {
        dictionary.GetAddedEvent().AddListener(&onAdded);
        dictionary.GetRemovedEvent().AddListener(&onRemoved);
    }

    // Members die in reverse order, so both commands go before dictionary, whose destructor
    // announces the entries still held. Unhooking them first keeps it from calling destroyed
    // commands.
    ~CDictionaryTest() override
    {
        dictionary.GetAddedEvent().RemoveAllListeners(&onAdded);
        dictionary.GetRemovedEvent().RemoveAllListeners(&onRemoved);
    }

    void OnAdded(Entry& entry) { added.push_back(Record(entry)); }
    void OnRemoved(Entry& entry) { removed.push_back(Record(entry)); }

    SAnnouncement Record(const Entry& entry)
    {
        return {entry.pName, entry.pObject, dictionary.FindObject(entry.pName), deletions.count};
    }

    IDynamicObject* NewObject() { return new CTrackedDynamicObject(deletions); }

    SDeletions deletions;
    std::vector<SAnnouncement> added;
    std::vector<SAnnouncement> removed;
    CDynamicObjectsDictionary dictionary;
    Vantry::Core::TArgCommand<CDictionaryTest, Entry&> onAdded{this, &CDictionaryTest::OnAdded};
    Vantry::Core::TArgCommand<CDictionaryTest, Entry&> onRemoved{this, &CDictionaryTest::OnRemoved};
};

} // namespace

TEST_F(CDictionaryTest, AddStoresAndAnnouncesTheEntryAlreadyFindable)
{
    IDynamicObject* pObject = NewObject();
    ASSERT_TRUE(dictionary.Add("gain", pObject, true));

    EXPECT_EQ(dictionary.FindObject("gain"), pObject);
    ASSERT_EQ(added.size(), 1u);
    EXPECT_EQ(added[0].name, "gain");
    EXPECT_EQ(added[0].pObject, pObject);
    // Equal pointers mean the entry was in place before the event fired.
    EXPECT_EQ(added[0].pFound, pObject);
}

TEST_F(CDictionaryTest, RefusedNamesFireNothingAndDeleteOnlyAnOwnedOffer)
{
    IDynamicObject* pFirst = NewObject();
    ASSERT_TRUE(dictionary.Add("gain", pFirst, true));
    // Drops the announcement of the accepted entry, so that anything in added afterwards comes
    // from a refused offer.
    added.clear();

    struct SCase
    {
        const char* pName;
        bool owned;
    };
    // A duplicate, an empty and a null name, each offered once owned and once borrowed.
    const SCase cases[] = {{"gain", true}, {"gain", false}, {"", true}, {"", false}, {nullptr, true}, {nullptr, false}};
    for (const SCase& c : cases)
    {
        SCOPED_TRACE(c.pName ? c.pName : "(null)");
        const int deletionsBefore = deletions.count;
        auto offered = std::make_unique<CTrackedDynamicObject>(deletions);
        // An owned offer is released to Add, which must delete it on refusal. A borrowed one stays
        // with the unique_ptr and dies at the end of the pass, after the count is checked and
        // before the next pass reads deletionsBefore.
        IDynamicObject* pOffered = c.owned ? offered.release() : offered.get();
        EXPECT_FALSE(dictionary.Add(c.pName, pOffered, c.owned));
        EXPECT_EQ(deletions.count, deletionsBefore + (c.owned ? 1 : 0));
    }
    EXPECT_TRUE(added.empty());
    EXPECT_EQ(dictionary.FindObject("gain"), pFirst);
    EXPECT_EQ(dictionary.GetCount(), 1);
}

TEST_F(CDictionaryTest, LookupsOfUnknownOrNullNamesGiveNull)
{
    dictionary.Add("gain", NewObject(), true);
    EXPECT_EQ(dictionary.FindObject(nullptr), nullptr);
    EXPECT_EQ(dictionary.FindObject(""), nullptr);
    EXPECT_EQ(dictionary.FindObject("Gain"), nullptr);
}

TEST_F(CDictionaryTest, RemoveAnnouncesTheEntryStillFindableThenDeletesAnOwnedObject)
{
    IDynamicObject* pOwned = NewObject();
    CTrackedDynamicObject borrowed(deletions);
    dictionary.Add("owned", pOwned, true);
    dictionary.Add("borrowed", &borrowed, false);

    dictionary.Remove("owned");
    ASSERT_EQ(removed.size(), 1u);
    EXPECT_EQ(removed[0].name, "owned");
    EXPECT_EQ(removed[0].pFound, pOwned);
    EXPECT_EQ(removed[0].deletionsThen, 0);
    EXPECT_EQ(deletions.count, 1);
    EXPECT_EQ(dictionary.FindObject("owned"), nullptr);

    dictionary.Remove("borrowed");
    EXPECT_EQ(deletions.count, 1);

    // Unknown and null names announce nothing, so removed stays at the two entries above.
    dictionary.Remove("absent");
    dictionary.Remove(nullptr);
    EXPECT_EQ(removed.size(), 2u);
}

TEST_F(CDictionaryTest, DetachHandsBackTheObjectAndItsOwnership)
{
    IDynamicObject* pOwned = NewObject();
    CTrackedDynamicObject borrowed(deletions);
    dictionary.Add("owned", pOwned, true);
    dictionary.Add("borrowed", &borrowed, false);

    // Starts at -1, so the 1 checked below can only have been written by Detach.
    int owned = -1;
    std::unique_ptr<IDynamicObject> detached(dictionary.Detach("owned", owned));
    EXPECT_EQ(detached.get(), pOwned);
    EXPECT_EQ(owned, 1);
    EXPECT_EQ(deletions.count, 0);
    EXPECT_EQ(dictionary.FindObject("owned"), nullptr);
    ASSERT_EQ(removed.size(), 1u);
    EXPECT_EQ(removed[0].pFound, pOwned);

    EXPECT_EQ(dictionary.Detach("borrowed", owned), &borrowed);
    EXPECT_EQ(owned, 0);

    // Reset to show that a name not found leaves the flag untouched.
    owned = -1;
    EXPECT_EQ(dictionary.Detach("absent", owned), nullptr);
    EXPECT_EQ(dictionary.Detach(nullptr, owned), nullptr);
    EXPECT_EQ(owned, -1);
    EXPECT_EQ(removed.size(), 2u);
}

TEST_F(CDictionaryTest, ClearAnnouncesEachEntryOnceBeforeReleasingIt)
{
    const std::set<std::string> names{"a", "b", "c", "d", "e"};
    for (const std::string& name : names)
        dictionary.Add(name.c_str(), NewObject(), true);

    dictionary.Clear();
    ASSERT_EQ(removed.size(), names.size());
    std::set<std::string> announced;
    // With five entries the counts run 0, 1, 2, 3, 4: each object is deleted before the next is
    // announced. The names are compared as a set, so the order of release is left open.
    for (std::size_t i = 0; i < removed.size(); ++i)
    {
        announced.insert(removed[i].name);
        EXPECT_EQ(removed[i].pFound, removed[i].pObject);
        // Only the entries announced before were released.
        EXPECT_EQ(removed[i].deletionsThen, static_cast<int>(i));
    }
    EXPECT_EQ(announced, names);
    EXPECT_EQ(deletions.count, 5);
    EXPECT_EQ(dictionary.GetCount(), 0);
}

TEST_F(CDictionaryTest, IteratorsVisitEveryEntry)
{
    std::set<IDynamicObject*> objects;
    for (const char* pName : {"x", "y", "z"})
    {
        IDynamicObject* pObject = NewObject();
        objects.insert(pObject);
        dictionary.Add(pName, pObject, true);
    }

    std::unique_ptr<Vantry::Containers::IConstValueIterator<const char*>> names(dictionary.CreateNameIterator());
    std::set<std::string> seenNames;
    for (names->Begin(); !names->IsEnd(); names->Next())
        seenNames.insert(names->GetValue());
    EXPECT_EQ(seenNames, (std::set<std::string>{"x", "y", "z"}));

    std::unique_ptr<Vantry::Containers::IIterator<IDynamicObject>> iterator(dictionary.CreateIterator());
    std::set<IDynamicObject*> seen;
    for (iterator->Begin(); !iterator->IsEnd(); iterator->Next())
        seen.insert(iterator->GetValue());
    EXPECT_EQ(seen, objects);

    std::unique_ptr<Vantry::Containers::IConstIterator<IDynamicObject>> constIterator(dictionary.CreateConstIterator());
    std::set<const IDynamicObject*> seenConst;
    // No Begin call: a new iterator already stands on the first entry.
    for (; !constIterator->IsEnd(); constIterator->Next())
        seenConst.insert(constIterator->GetValue());
    EXPECT_EQ(seenConst.size(), 3u);
}

TEST_F(CDictionaryTest, SortedEntriesFollowAdditionsAndRemovals)
{
    const auto sortedNames = [this]
    {
        std::vector<std::string> names;
        for (const Entry& entry : dictionary.GetSortedEntries())
        {
            EXPECT_EQ(dictionary.FindObject(entry.pName), entry.pObject) << entry.pName;
            names.push_back(entry.pName);
        }
        return names;
    };
    EXPECT_TRUE(sortedNames().empty());

    for (const char* pName : {"b.x", "a-b", "a", "b", "B", "a.count"})
        dictionary.Add(pName, NewObject(), true);
    // Byte order: B (0x42) sorts before a (0x61), a prefix before longer names, and a-b before
    // a.count because the hyphen (0x2D) is below the dot (0x2E).
    EXPECT_EQ(sortedNames(), (std::vector<std::string>{"B", "a", "a-b", "a.count", "b", "b.x"}));

    // The list has been read by now, so this also checks that a later change reaches it.
    dictionary.Remove("a");
    dictionary.Add("c", NewObject(), true);
    EXPECT_EQ(sortedNames(), (std::vector<std::string>{"B", "a-b", "a.count", "b", "b.x", "c"}));

    int owned = 0;
    delete dictionary.Detach("b", owned);
    EXPECT_EQ(sortedNames(), (std::vector<std::string>{"B", "a-b", "a.count", "b.x", "c"}));

    dictionary.Clear();
    EXPECT_TRUE(sortedNames().empty());
}

TEST_F(CDictionaryTest, AListenerThatRemovesTheAnnouncedEntryItselfDoesNotReleaseItTwice)
{
    struct SRemover
    {
        CDynamicObjectsDictionary* pDictionary;
        // Reenters the dictionary while the outer Detach or Clear is still announcing the same
        // entry.
        void OnRemoved(Entry& entry) { pDictionary->Remove(entry.pName); }
    } remover{&dictionary};
    Vantry::Core::TArgCommand<SRemover, Entry&> removeAgain(&remover, &SRemover::OnRemoved);
    dictionary.GetRemovedEvent().AddListener(&removeAgain);

    dictionary.Add("a", NewObject(), true);
    dictionary.Add("b", NewObject(), true);
    int owned = 0;
    // The nested Remove has already deleted the object, so Detach has nothing left to hand over
    // and returns null. Clear meets the same with b, giving two deletions in all.
    EXPECT_EQ(dictionary.Detach("a", owned), nullptr);
    dictionary.Clear();
    EXPECT_EQ(deletions.count, 2);
    EXPECT_EQ(dictionary.GetCount(), 0);

    // The command is local while dictionary belongs to the fixture and outlives it, so it must be
    // unhooked here.
    dictionary.GetRemovedEvent().RemoveAllListeners(&removeAgain);
}

TEST(CDynamicObjectsDictionaryTest, DestructionClearsWithAnnouncements)
{
    SDeletions deletions;
    int announced = 0;
    struct SCounter
    {
        int* pCount;
        void OnRemoved(Entry&) { ++*pCount; }
    } counter{&announced};
    // Declared outside the block because the dictionary calls it from its destructor.
    Vantry::Core::TArgCommand<SCounter, Entry&> onRemoved(&counter, &SCounter::OnRemoved);
    {
        CDynamicObjectsDictionary dictionary;
        dictionary.GetRemovedEvent().AddListener(&onRemoved);
        dictionary.Add("a", new CTrackedDynamicObject(deletions), true);
        dictionary.Add("b", new CTrackedDynamicObject(deletions), true);
    }
    EXPECT_EQ(announced, 2);
    EXPECT_EQ(deletions.count, 2);
}
