// Key-event tables: a provider per filter, walks that ask live entries only, and listeners
// that change the table while they are notified.

#include <gtest/gtest.h>

#include <algorithm>
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "Vantry/GUI/CKeyEventsManager.h"
#include "Vantry/GUI/COSXNativeEvents.h"

using namespace Vantry::GUI;
using Vantry::Core::TIArgCommand;
using Vantry::Core::TIArgEventProvider;

namespace {

using Strings = std::vector<std::string>;

// A key press reduced to its character, the one property that the filters and listeners of these
// tests look at. The other answers are fixed.
class CFakeKey : public IKeyEvent
{
public:
    explicit CFakeKey(int character) : m_Character(character) {}
    // The interface demands a native event, so a dummy member lends one that lives as long as the
    // key.
    INativeEvent& GetNativeEvent() const override { return m_Dummy.GetNativeEvent(); }
    Keys::EVirtualKey GetKey() const override { return Keys::kCharacter; }
    int GetCharacter() const override { return m_Character; }
    bool IsModifierKeyDown(int) const override { return false; }
    int GetRepeatCount() const override { return 1; }

private:
    int m_Character;
    Private::CDummyEvent m_Dummy;
};

// Writes its name and "?" to the log each time it is asked, which lets a test see which filters a
// walk consulted.
class CFilter : public IKeyEventFilter
{
public:
    CFilter(std::string name, Strings& log, int character) : m_Name(std::move(name)), m_Log(log), m_Character(character)
    {
    }
    bool Accepts(const IKeyEvent& event) override
    {
        // Noted before the answer is worked out, so that a refusal shows in the log as well.
        m_Log.push_back(m_Name + "?");
        return m_Character < 0 || event.GetCharacter() == m_Character;
    }

private:
    std::string m_Name;
    // A reference to the log of the fixture, shared with the listeners, so questions and
    // notifications appear in the order they happen.
    Strings& m_Log;
    int m_Character; // -1: every key
};

// Logs its name and the character, then runs an optional action. The tests use that action to
// change the table in the middle of a notification.
class CListener : public TIArgCommand<const IKeyEvent&>
{
public:
    CListener(std::string name, Strings& log, std::function<void()> action = {})
        : m_Name(std::move(name)), m_Log(log), m_Action(std::move(action))
    {
    }
    void Execute(const IKeyEvent& event) override
    {
        m_Log.push_back(m_Name + " " + char(event.GetCharacter()));
        // The default action is an empty std::function, and calling that would throw.
        if (m_Action)
            m_Action();
    }

private:
    std::string m_Name;
    Strings& m_Log;
    std::function<void()> m_Action;
};

struct KeyEventsManagerTest : ::testing::Test
{
    Strings log;
    CKeyEventsManager table;
    CFakeKey a{'a'};
    CFakeKey b{'b'};
};

TEST_F(KeyEventsManagerTest, EmptyTableAcceptsNothing)
{
    EXPECT_FALSE(table.Accepts(a));
    table.Notify(a);
    EXPECT_TRUE(log.empty());
}

// Null stands for "no filter" and is a lookup key like any other: asking twice must give the same
// provider, not a second one.
TEST_F(KeyEventsManagerTest, NullFilterTakesEveryKey)
{
    CListener listener("all", log);
    table.GetEventProvider(nullptr).AddListener(&listener);
    EXPECT_TRUE(table.Accepts(a));
    EXPECT_TRUE(table.Accepts(b));
    table.Notify(b);
    EXPECT_EQ(log, (Strings{"all b"}));
    EXPECT_EQ(&table.GetEventProvider(nullptr), &table.GetEventProvider(nullptr));
}

// Accepts needs one yes and may stop there, while Notify has to ask every filter and run each
// listener whose filter agrees.
TEST_F(KeyEventsManagerTest, AcceptsStopsAtTheFirstAcceptorAndNotifyReachesEvery)
{
    CFilter first("first", log, 'a');
    CFilter second("second", log, 'a');
    CFilter other("other", log, 'b');
    CListener one("one", log), two("two", log), three("three", log);
    table.GetEventProvider(&first).AddListener(&one);
    table.GetEventProvider(&second).AddListener(&two);
    table.GetEventProvider(&other).AddListener(&three);

    EXPECT_TRUE(table.Accepts(a));
    // The order of the walk is left open. If "first" comes first, one question is enough; if
    // "other" does, its refusal is logged before an acceptor is found.
    const size_t asked = log.size();
    EXPECT_GE(asked, 1u);
    EXPECT_LE(asked, 3u);
    EXPECT_TRUE(log.back() == "first?" || log.back() == "second?") << "the walk stops at an acceptor";

    log.clear();
    table.Notify(a);
    // Sorted because the order of the entries is not part of the contract, only which filters and
    // listeners took part.
    std::sort(log.begin(), log.end());
    EXPECT_EQ(log, (Strings{"first?", "one a", "other?", "second?", "two a"}));
}

TEST_F(KeyEventsManagerTest, EntryWithoutListenersIsDroppedWithoutAskingItsFilter)
{
    CFilter filter("filter", log, -1);
    CListener listener("listener", log);
    auto& provider = table.GetEventProvider(&filter);
    provider.AddListener(&listener);
    // From here on the test no longer uses this reference: the next walk may drop the entry, so
    // the provider is fetched from the table again further down.
    provider.RemoveAllListeners(&listener);
    EXPECT_FALSE(table.Accepts(a));
    table.Notify(a);
    // The filter would accept every key, so the empty log shows that it was not even asked.
    EXPECT_TRUE(log.empty());
    // Asked again, the filter gets a provider that works.
    table.GetEventProvider(&filter).AddListener(&listener);
    table.Notify(a);
    EXPECT_EQ(log, (Strings{"filter?", "listener a"}));
}

TEST_F(KeyEventsManagerTest, ListenerMaySubscribeNewFiltersAndLeaveDuringNotify)
{
    // These hold the new filters and listeners until the test ends, as the table is given bare
    // pointers to them.
    std::vector<std::unique_ptr<CFilter>> added;
    std::vector<std::unique_ptr<CListener>> addedListeners;
    CFilter filter("filter", log, -1);
    TIArgEventProvider<const IKeyEvent&>* pProvider = &table.GetEventProvider(&filter);
    std::unique_ptr<CListener> pLeaving;
    // Declared above and assigned here, so that the action can refer to the listener it belongs
    // to.
    pLeaving = std::make_unique<CListener>("leaving", log, [&] {
        // Enough new entries to make the table grow, then the listener leaves its provider.
        for (int i = 0; i < 64; ++i)
        {
            // Held by unique_ptr, so the objects keep their addresses when the vector grows.
            added.push_back(std::make_unique<CFilter>("new", log, 'b'));
            addedListeners.push_back(std::make_unique<CListener>("new", log));
            table.GetEventProvider(added.back().get()).AddListener(addedListeners.back().get());
        }
        // The listener leaves while its own Execute is still running, so the walk has to cope with
        // an entry that loses its last listener under it.
        pProvider->RemoveAllListeners(pLeaving.get());
    });
    pProvider->AddListener(pLeaving.get());

    table.Notify(a);
    EXPECT_EQ(std::count(log.begin(), log.end(), "leaving a"), 1);
    // The new filters take only 'b', so their listeners stay silent for 'a' whether or not the
    // running walk reaches the new entries.
    EXPECT_EQ(std::count(log.begin(), log.end(), "new b"), 0);

    log.clear();
    table.Notify(b);
    EXPECT_EQ(std::count(log.begin(), log.end(), "new b"), 64) << "the new entries are kept";
    EXPECT_EQ(std::count(log.begin(), log.end(), "filter?"), 0) << "the left entry is gone";
}

// The outer notification is still inside the provider when nested walks find it without listeners.
// Dropping it has to wait until the outermost walk is over.
TEST_F(KeyEventsManagerTest, NestedWalksKeepProvidersAlive)
{
    CFilter filter("filter", log, -1);
    CListener inner("inner", log);
    auto& provider = table.GetEventProvider(&filter);
    std::unique_ptr<CListener> pOuter;
    pOuter = std::make_unique<CListener>("outer", log, [&] {
        provider.RemoveAllListeners(pOuter.get());
        // The provider has no listener now; a nested walk must not destroy it.
        EXPECT_FALSE(table.Accepts(b));
        table.Notify(b);
    });
    provider.AddListener(pOuter.get());
    table.Notify(a);
    // One question and one call, both from the outer walk: the nested Accepts and Notify passed
    // over the empty entry without asking its filter.
    EXPECT_EQ(log, (Strings{"filter?", "outer a"}));
    EXPECT_FALSE(table.Accepts(a));
}

} // namespace
