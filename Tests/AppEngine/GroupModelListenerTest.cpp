/*
 * Drives pattern listeners that mirror names from a dictionary into groups, with the listeners of
 * a test attached through one shared dispatcher. Each test connects its listeners, adds and
 * removes names in the dictionary, and compares the sorted members of the groups with what is
 * expected. The listener count on the dictionary's added event tells whether the dispatcher is
 * attached to it. The dictionary and groups work with pointers to objects held by the test, so
 * those objects are declared first and destroyed last.
 */
#include "Vantry/AppEngine/CGroupModelListener.h"
#include "Vantry/Core/TArgEventProvider.h"
#include "Vantry/DataModel/Objects/CObjectsGroup.h"
#include "Vantry/Runtime/CDynamicObject.h"
#include "Vantry/Runtime/CDynamicObjectsDictionary.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <functional>
#include <memory>
#include <string>
#include <vector>

using Vantry::AppEngine::CGroupModelDispatcher;
using Vantry::AppEngine::CGroupModelListener;
using Vantry::DataModel::Objects::CObjectsGroup;
using Vantry::Runtime::CDynamicObject;
using Vantry::Runtime::CDynamicObjectsDictionary;

namespace {

using GroupRegistryEntry = Vantry::Runtime::IConstDynamicObjectsDictionary::Entry;

// The member names of a group, sorted.
std::vector<std::string> GroupMemberNames(const CObjectsGroup& group)
{
    // Each name is copied into a string while the iterator stands on it, and the sort makes the
    // result independent of the order in which the group hands out its names.
    std::vector<std::string> names;
    std::unique_ptr<Vantry::Containers::IConstValueIterator<const char*>> pNames(
        group.GetObjects().CreateNameIterator());
    for (pNames->Begin(); !pNames->IsEnd(); pNames->Next())
        names.emplace_back(pNames->GetValue());
    std::sort(names.begin(), names.end());
    return names;
}

// Listeners registered on the registry's added event.
int GroupRegistryListeners(CDynamicObjectsDictionary& registry)
{
    // The cast is to a reference, so a provider of another type throws std::bad_cast and fails the
    // test instead of giving a wrong count.
    auto& event = dynamic_cast<Vantry::Core::TArgEventProvider<GroupRegistryEntry&>&>(registry.GetAddedEvent());
    return event.GetListenersCount();
}

// A group that runs an action before each addition.
class CActingGroup : public CObjectsGroup
{
public:
    bool Add(const char* pName, Vantry::Runtime::IDynamicObject* pObject) override
    {
        // The action runs before the base class stores the object, which puts it in the middle of
        // the registry's hand-out of a name. Calling an empty std::function would throw, hence the
        // test.
        if (onAdd)
            onAdd();
        return CObjectsGroup::Add(pName, pObject);
    }
    std::function<void()> onAdd;
};

struct SGroupPatternCase
{
    const char* pattern;
    // Compared with the sorted names, so these have to be in byte order: "a.b" comes before "a1b2"
    // because '.' is less than '1'.
    std::vector<std::string> members;
};

} // namespace

// A star stands for a run of characters that may be empty, a question mark for exactly one. So
// "*gain" takes "gain" itself, "band?.*" refuses "band12.gain" because a dot must follow the one
// free character, and "?*?" leaves out "b" because it needs two characters.
TEST(GroupModelListener, ListenersSharingADispatcherCatchExactlyTheNamesTheirPatternsMatch)
{
    // Exact ids, leading literals, trailing literals and patterns with neither, several
    // wildcards of both kinds among them.
    const std::vector<SGroupPatternCase> cases = {
        {"a.b", {"a.b"}},
        {"band1*", {"band1.freq", "band1.gain", "band1.gain.value1", "band12.gain"}},
        {"band?.*", {"band1.freq", "band1.gain", "band1.gain.value1"}},
        {"b?nd*.g?in", {"band1.gain", "band12.gain"}},
        {"*gain", {"band1.gain", "band12.gain", "bnd.gain", "gain", "x.gain"}},
        {"*.g?in", {"band1.gain", "band12.gain", "bnd.gain", "x.gain"}},
        {"*a*b*", {"a.b", "a1b2", "ab"}},
        {"*1*", {"a1b2", "band1.freq", "band1.gain", "band1.gain.value1", "band12.gain"}},
        {"?*?",
         {"a.b", "a1b2", "ab", "band1.freq", "band1.gain", "band1.gain.value1", "band12.gain", "bnd.gain", "gain",
          "x.gain"}},
        {"*", {"a.b", "a1b2", "ab", "b", "band1.freq", "band1.gain", "band1.gain.value1", "band12.gain", "bnd.gain",
               "gain", "x.gain"}},
        // Literals of eight characters and more.
        {"band12.gain", {"band12.gain"}},
        {"band1.gai*", {"band1.gain", "band1.gain.value1"}},
        {"band1.gain.value*", {"band1.gain.value1"}},
        {"band1?.g*", {"band12.gain"}},
        {"*d12.gain", {"band12.gain"}},
        {"*nd12.gain", {"band12.gain"}},
        {"*.gain.value1", {"band1.gain.value1"}},
    };
    // These names are in the registry before any listener exists, so they reach the groups only if
    // Connect goes through the names already there. The names in the next list arrive later,
    // through the added event.
    const std::vector<std::string> before = {"band1.gain", "gain", "a.b", "b", "a1b2", "band1.gain.value1"};
    const std::vector<std::string> after = {"band12.gain", "band1.freq", "bnd.gain", "x.gain", "ab"};
    // Sized once for both lists, since the registry is given the addresses of the elements and a
    // reallocation would invalidate them. The index "next" runs on from the first list into the
    // second.
    std::vector<CDynamicObject> objects(before.size() + after.size());
    CDynamicObjectsDictionary registry;
    size_t next = 0;
    for (const std::string& name : before)
        ASSERT_TRUE(registry.Add(name.c_str(), &objects[next++], false));

    auto pDispatcher = std::make_shared<CGroupModelDispatcher>(&registry);
    // Created at full size before the listeners take the addresses of its elements, and declared
    // before them so that the groups are destroyed after the listeners.
    std::vector<CObjectsGroup> groups(cases.size());
    std::vector<std::unique_ptr<CGroupModelListener>> listeners;
    for (size_t k = 0; k < cases.size(); ++k)
    {
        listeners.push_back(std::make_unique<CGroupModelListener>(pDispatcher, &groups[k], cases[k].pattern, nullptr));
        ASSERT_TRUE(listeners.back()->Connect());
    }
    EXPECT_EQ(GroupRegistryListeners(registry), 1) << "one dispatcher for every listener";
    for (const std::string& name : after)
        ASSERT_TRUE(registry.Add(name.c_str(), &objects[next++], false));
    for (size_t k = 0; k < cases.size(); ++k)
        EXPECT_EQ(GroupMemberNames(groups[k]), cases[k].members) << cases[k].pattern;

    // Both kinds of name are removed, those found at connection and those that came by event, and
    // each group must end up empty.
    for (const std::string& name : before)
        registry.Remove(name.c_str());
    for (const std::string& name : after)
        registry.Remove(name.c_str());
    for (size_t k = 0; k < cases.size(); ++k)
        EXPECT_EQ(GroupMemberNames(groups[k]), std::vector<std::string>{}) << cases[k].pattern;
}

TEST(GroupModelListener, ADisconnectedListenerStopsWhileTheOthersFollowAndTheLastLetsGoOfTheRegistry)
{
    CDynamicObject first;
    CDynamicObject second;
    CDynamicObjectsDictionary registry;
    auto pDispatcher = std::make_shared<CGroupModelDispatcher>(&registry);
    CObjectsGroup leading;
    CObjectsGroup trailing;
    CGroupModelListener byPrefix(pDispatcher, &leading, "k*", nullptr);
    // The last argument renames the members: for "k1k" the star of "*k" covers "k1", which put
    // into "x*" gives "xk1".
    CGroupModelListener bySuffix(pDispatcher, &trailing, "*k", "x*");
    ASSERT_TRUE(byPrefix.Connect());
    ASSERT_TRUE(bySuffix.Connect());

    byPrefix.Disconnect();
    EXPECT_FALSE(byPrefix.Connect()) << "the registry is forgotten";
    // The name fits both patterns, so it would appear in the first group if its listener were
    // still followed.
    ASSERT_TRUE(registry.Add("k1k", &first, false));
    EXPECT_EQ(GroupMemberNames(leading), std::vector<std::string>{});
    EXPECT_EQ(GroupMemberNames(trailing), std::vector<std::string>{"xk1"});
    EXPECT_EQ(GroupRegistryListeners(registry), 1);

    bySuffix.Disconnect();
    EXPECT_EQ(GroupRegistryListeners(registry), 0);
    ASSERT_TRUE(registry.Add("k2k", &second, false));
    // The removal is not followed either, so the group keeps "xk1" although the registry no longer
    // has the name behind it.
    registry.Remove("k1k");
    EXPECT_EQ(GroupMemberNames(trailing), std::vector<std::string>{"xk1"}) << "nothing followed any more";
}

TEST(GroupModelListener, AListenerDeletedWhileANameIsHandedOutIsNotCalled)
{
    CDynamicObject object;
    CDynamicObjectsDictionary registry;
    auto pDispatcher = std::make_shared<CGroupModelDispatcher>(&registry);
    CActingGroup first;
    CObjectsGroup second;
    auto pFirst = std::make_unique<CGroupModelListener>(pDispatcher, &first, "k*", nullptr);
    auto pSecond = std::make_unique<CGroupModelListener>(pDispatcher, &second, "*1", nullptr);
    ASSERT_TRUE(pFirst->Connect());
    ASSERT_TRUE(pSecond->Connect());
    // The pointer is captured by reference, so the second listener is destroyed while the registry
    // is still inside Add for "k1", a name that both patterns match. Finding the pointer null
    // afterwards proves that the action ran.
    first.onAdd = [&pSecond] { pSecond.reset(); };

    ASSERT_TRUE(registry.Add("k1", &object, false));
    EXPECT_EQ(pSecond, nullptr);
    EXPECT_EQ(GroupMemberNames(first), std::vector<std::string>{"k1"});
    EXPECT_EQ(GroupMemberNames(second), std::vector<std::string>{});
    // A second hand-out after the deletion: the remaining listener must still be served.
    registry.Remove("k1");
    EXPECT_EQ(GroupMemberNames(first), std::vector<std::string>{});
}
