/*
 * Checks how event providers behave when listeners change the list, or notify again, in the middle
 * of a walk. A table of scripted cases runs against both CEventProvider and CMTEventProvider:
 * listeners log their letters, a script fires on a listener's first call, and two walks in a row
 * show the immediate and the lasting effect. Separate tests cover disabling, duplicate
 * registrations and deletion. The provider with an argument has its own fixture, because there a
 * nested walk lets the outer one continue, while in the table it ends it.
 */
#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

#include "Vantry/Core/CEventProvider.h"
#include "Vantry/Core/TArgEventProvider.h"
#include "Vantry/System/CMTEventProvider.h"

using Vantry::Core::CEventProvider;
using Vantry::Core::ICommand;
using Vantry::Core::TArgEventProvider;
using Vantry::Core::TIArgCommand;
using Vantry::System::CMTEventProvider;

namespace {

// Listener ids are letters 'A'..'E'; each listener logs its id and runs its scripted
// action on its first call only.
class NotifyFixture;
using Action = void (*)(NotifyFixture&);

struct NotifyCase
{
    const char* name;
    const char* registered; // initial registrations, in order
    // Scripts by listener letter. A listener without an entry just logs its letter.
    std::vector<std::pair<char, Action>> actions;
    const char* firstLog;
    // Log of a second walk, which runs after the scripts are used up and so shows what stayed
    // registered.
    const char* secondLog;
};

class NotifyFixture : public testing::TestWithParam<std::tuple<bool, NotifyCase>>
{
public:
    class CListener : public ICommand
    {
    public:
        CListener(NotifyFixture& fixture, char id) : m_Fixture(fixture), m_Id(id) {}
        void Execute() override
        {
            // Logged before the action runs, so letters from a nested walk come after the letter
            // of the listener that started it.
            m_Fixture.m_Log += m_Id;
            if (m_Action) {
                const Action action = m_Action;
                // Cleared before the call, because the action may notify again and the script must
                // not start a second time.
                m_Action = nullptr;
                action(m_Fixture);
            }
        }
        NotifyFixture& m_Fixture;
        char m_Id;
        Action m_Action = nullptr;
    };

    void SetUp() override
    {
        // The first parameter picks the provider type; the tests then use it through the
        // CEventProvider base.
        if (std::get<0>(GetParam()))
            m_pProvider = std::make_unique<CMTEventProvider>();
        else
            m_pProvider = std::make_unique<CEventProvider>();
        // Listeners are created whether or not a case registers them, so a script can add D in the
        // middle of a walk.
        for (char id = 'A'; id <= 'E'; ++id)
            m_Listeners.push_back(std::make_unique<CListener>(*this, id));
    }

    ICommand* Cmd(char id) { return m_Listeners[static_cast<size_t>(id - 'A')].get(); }
    void Remove(char id)
    {
        // RemoveListener can set the caller's pointer to null, so it needs a variable and not the
        // temporary that Cmd returns.
        ICommand* pCommand = Cmd(id);
        m_pProvider->RemoveListener(pCommand, false);
    }

    std::unique_ptr<CEventProvider> m_pProvider;
    std::vector<std::unique_ptr<CListener>> m_Listeners;
    std::string m_Log;
};

TEST_P(NotifyFixture, WalksInOrderAndStaysConsistent)
{
    const NotifyCase& c = std::get<1>(GetParam());
    for (const char* p = c.registered; *p; ++p)
        m_pProvider->AddListener(Cmd(*p));
    for (const auto& [id, action] : c.actions)
        m_Listeners[static_cast<size_t>(id - 'A')]->m_Action = action;

    m_pProvider->Notify();
    EXPECT_EQ(m_Log, c.firstLog);
    m_Log.clear();
    m_pProvider->Notify();
    EXPECT_EQ(m_Log, c.secondLog);
}

// The expected logs fit a walk that picks the next entry before it calls the current one. In
// AddWhileLastRuns nothing follows C at that point, so D waits for the second walk, while in
// AddDuringWalk D is reached at the end. Removing the chosen next entry moves the walk on, so
// RemoveNext logs AC. A nested walk skips entries that are still running and ends the outer walk:
// in RenotifyFromLast, C's inner walk adds A and B, giving ABCAB.
const NotifyCase kNotifyCases[] = {
    {"Empty", "", {}, "", ""},
    {"RegistrationOrder", "ABC", {}, "ABC", "ABC"},
    {"RegisteredTwice", "ABA", {}, "ABA", "ABA"},
    {"SelfRemoval", "ABC", {{'B', [](NotifyFixture& f) { f.Remove('B'); }}}, "ABC", "AC"},
    {"RemoveNext", "ABC", {{'A', [](NotifyFixture& f) { f.Remove('B'); }}}, "AC", "AC"},
    {"RemovePrevious", "ABC", {{'C', [](NotifyFixture& f) { f.Remove('A'); }}}, "ABC", "BC"},
    {"RemoveLastFromFirst", "ABC", {{'A', [](NotifyFixture& f) { f.Remove('C'); }}}, "AB", "AB"},
    {"RemoveAllOfDuplicateAhead", "ABA",
     {{'B', [](NotifyFixture& f) { f.m_pProvider->RemoveAllListeners(f.Cmd('A')); }}}, "AB", "B"},
    // The inner walk skips the running B, calls A and C; the outer walk then ends.
    {"RenotifyFromInside", "ABC", {{'B', [](NotifyFixture& f) { f.m_pProvider->Notify(); }}}, "ABAC", "ABC"},
    {"RenotifyFromLast", "ABC", {{'C', [](NotifyFixture& f) { f.m_pProvider->Notify(); }}}, "ABCAB", "ABC"},
    // A's entry is removed by B while A's outer run is still in progress.
    {"RenotifyThenOtherRemovesRunning", "ABC",
     {{'A', [](NotifyFixture& f) { f.m_pProvider->Notify(); }}, {'B', [](NotifyFixture& f) { f.Remove('A'); }}},
     "ABC", "BC"},
    {"SelfRemovalThenRenotify", "ABC",
     {{'A',
       [](NotifyFixture& f) {
           // A's entry is removed while A is still running. The inner walk calls B and C, and the
           // outer walk then stops, so the log is ABC and not ABCBC.
           f.Remove('A');
           f.m_pProvider->Notify();
       }}},
     "ABC", "BC"},
    {"NestedRemovalOfBothRunning", "ABC",
     {{'A', [](NotifyFixture& f) { f.m_pProvider->Notify(); }},
      {'B',
       [](NotifyFixture& f) {
           // Three walks are nested here: A starts the second, B the third, which skips both and
           // calls C. B then removes both running entries, and the two outer walks must end
           // without touching them, leaving C alone for the second Notify.
           f.m_pProvider->Notify();
           f.Remove('A');
           f.Remove('B');
       }}},
     "ABC", "C"},
    {"AddDuringWalk", "ABC", {{'A', [](NotifyFixture& f) { f.m_pProvider->AddListener(f.Cmd('D')); }}}, "ABCD",
     "ABCD"},
    {"AddWhileLastRuns", "ABC", {{'C', [](NotifyFixture& f) { f.m_pProvider->AddListener(f.Cmd('D')); }}}, "ABC",
     "ABCD"},
    // Removing the last entry ends the walk, so an entry added afterwards waits for the next one.
    {"AddAfterRemovingLast", "ABC",
     {{'B',
       [](NotifyFixture& f) {
           f.Remove('C');
           f.m_pProvider->AddListener(f.Cmd('D'));
       }}},
     "AB", "ABD"},
    {"LastRemovesItselfAndAdds", "ABC",
     {{'C',
       [](NotifyFixture& f) {
           // C is last, so the walk has nothing left once it runs. D is added too late for this
           // walk and takes C's place in the next one.
           f.Remove('C');
           f.m_pProvider->AddListener(f.Cmd('D'));
       }}},
     "ABC", "ABD"},
};

INSTANTIATE_TEST_SUITE_P(Providers, NotifyFixture,
                         testing::Combine(testing::Bool(), testing::ValuesIn(kNotifyCases)),
                         [](const testing::TestParamInfo<NotifyFixture::ParamType>& paramInfo) {
                             // Each row runs once per provider type, so the prefix keeps the test
                             // names unique, as GoogleTest requires. Row names may hold only
                             // letters, digits and underscores.
                             return std::string(std::get<0>(paramInfo.param) ? "MT_" : "") +
                                    std::get<1>(paramInfo.param).name;
                         });

class CCountingCommand : public ICommand
{
public:
    // The counter is optional: commands on the stack leave it null, and those whose deletion
    // matters pass one.
    explicit CCountingCommand(int* pDestroyed = nullptr) : m_pDestroyed(pDestroyed) {}
    ~CCountingCommand() override
    {
        if (m_pDestroyed)
            ++*m_pDestroyed;
    }
    void Execute() override { ++m_nCalls; }
    int m_nCalls = 0;
    int* m_pDestroyed;
};

TEST(EventProviderTest, DisabledProviderOnlyCountsAndEnablingResetsCount)
{
    CEventProvider provider;
    CCountingCommand command;
    provider.AddListener(&command);

    // The result is the state before the call, so the first disabling answers true and the later
    // calls, enabling included, answer false.
    EXPECT_TRUE(provider.EnableNotifications(false));
    provider.Notify();
    provider.Notify();
    EXPECT_EQ(command.m_nCalls, 0);
    EXPECT_EQ(provider.GetSwallowedCount(), 2);

    // Disabling again reports the disabled state and keeps the count.
    EXPECT_FALSE(provider.EnableNotifications(false));
    EXPECT_EQ(provider.GetSwallowedCount(), 2);

    EXPECT_FALSE(provider.EnableNotifications(true));
    EXPECT_EQ(provider.GetSwallowedCount(), 0);
    EXPECT_EQ(command.m_nCalls, 0); // never replayed
    provider.Notify();
    EXPECT_EQ(command.m_nCalls, 1);
}

TEST(EventProviderTest, RemoveListenerRemovesOneRegistrationRemoveAllEvery)
{
    CEventProvider provider;
    CCountingCommand command;
    ICommand* pCommand = &command;
    provider.AddListener(pCommand);
    provider.AddListener(pCommand);
    provider.AddListener(pCommand);

    // One of the three registrations goes, leaving two calls per Notify. Without the destroy flag
    // the caller's pointer stays as it was.
    provider.RemoveListener(pCommand, false);
    EXPECT_EQ(pCommand, &command);
    provider.Notify();
    EXPECT_EQ(command.m_nCalls, 2);

    provider.RemoveAllListeners(pCommand);
    provider.Notify();
    // Still 2 from the walk before, so neither of the remaining registrations was called again.
    EXPECT_EQ(command.m_nCalls, 2);
    EXPECT_EQ(provider.GetListenersCount(), 0);
}

TEST(EventProviderTest, RemoveWithDestroyDeletesEvenUnregisteredCommand)
{
    CEventProvider provider;
    int destroyed = 0;
    CCountingCommand other;
    provider.AddListener(&other);

    ICommand* pCommand = new CCountingCommand(&destroyed);
    // The destroy flag applies even though this command was never added. The pointer is set to
    // null, and the other listener's registration is not affected.
    provider.RemoveListener(pCommand, true);
    EXPECT_EQ(destroyed, 1);
    EXPECT_EQ(pCommand, nullptr);
    EXPECT_EQ(provider.GetListenersCount(), 1);

    // A null command does nothing.
    provider.RemoveListener(pCommand, true);
    EXPECT_EQ(provider.GetListenersCount(), 1);
}

// A one-shot listener that unregisters and deletes itself while it runs.
class COneShotCommand : public ICommand
{
public:
    COneShotCommand(CEventProvider& provider, int& calls) : m_Provider(provider), m_Calls(calls) {}
    void Execute() override
    {
        ++m_Calls;
        // A named copy is needed because the call takes a pointer it can set to null, which cannot
        // be done to this.
        ICommand* pSelf = this;
        // The object is deleted in this call, so the counting comes first and no member may be
        // used afterwards.
        m_Provider.RemoveListener(pSelf, true);
    }
    CEventProvider& m_Provider;
    int& m_Calls;
};

TEST(EventProviderTest, ListenerMayDestroyItselfWhileRunning)
{
    CEventProvider provider;
    int calls = 0;
    CCountingCommand after;
    // Nothing else deletes this listener: it goes away in its own first run. The walk must then
    // still reach the second listener although the entry it was on, and that entry's command, are
    // gone.
    provider.AddListener(new COneShotCommand(provider, calls));
    provider.AddListener(&after);

    provider.Notify();
    provider.Notify();
    EXPECT_EQ(calls, 1);
    EXPECT_EQ(after.m_nCalls, 2);
}

TEST(EventProviderTest, ConstPathRegistersToo)
{
    CEventProvider provider;
    CCountingCommand command;
    // The cast makes the call go through the const interface, which must register the command just
    // as well.
    static_cast<const Vantry::Core::IEventProvider&>(provider).AddListener(&command);
    provider.Notify();
    EXPECT_EQ(command.m_nCalls, 1);
}

// TArgEventProvider: a nested walk does not end the outer one; removals are safe.
class ArgProviderTest : public testing::Test
{
public:
    class CListener : public TIArgCommand<const int&>
    {
    public:
        CListener(ArgProviderTest& test, char id) : m_Test(test), m_Id(id) {}
        void Execute(const int& value) override
        {
            m_Test.m_Log += m_Id;
            // Adds the argument as one character, so values must stay between 0 and 9. A1 means
            // listener A received 1.
            m_Test.m_Log += static_cast<char>('0' + value);
            if (m_Action) {
                auto action = m_Action;
                // As in the other fixture, the script is cleared first so that a nested Notify
                // cannot run it again.
                m_Action = nullptr;
                action(m_Test);
            }
        }
        ArgProviderTest& m_Test;
        char m_Id;
        void (*m_Action)(ArgProviderTest&) = nullptr;
    };

    ArgProviderTest() : m_A(*this, 'A'), m_B(*this, 'B'), m_C(*this, 'C')
    {
        m_Provider.AddListener(&m_A);
        m_Provider.AddListener(&m_B);
        m_Provider.AddListener(&m_C);
    }

    // Taking the pointer by value gives RemoveListener a variable to work on, so callers can pass
    // the address of a member.
    void Remove(TIArgCommand<const int&>* pCommand) { m_Provider.RemoveListener(pCommand, false); }

    TArgEventProvider<const int&> m_Provider;
    CListener m_A, m_B, m_C;
    std::string m_Log;
};

TEST_F(ArgProviderTest, PassesArgumentInOrder)
{
    m_Provider.Notify(1);
    EXPECT_EQ(m_Log, "A1B1C1");
    EXPECT_EQ(m_Provider.GetListenersCount(), 3);
}

TEST_F(ArgProviderTest, SelfRemovalAndRemovingNext)
{
    // A removes both itself and the entry the walk would visit next, so the walk has to pass over
    // two removed entries to reach C.
    m_A.m_Action = [](ArgProviderTest& t) {
        t.Remove(&t.m_A);
        t.Remove(&t.m_B);
    };
    m_Provider.Notify(1);
    EXPECT_EQ(m_Log, "A1C1");
    m_Log.clear();
    m_Provider.Notify(2);
    EXPECT_EQ(m_Log, "C2");
    EXPECT_EQ(m_Provider.GetListenersCount(), 1);
}

TEST_F(ArgProviderTest, NestedNotifySkipsRunningAndRemovalOfRunningIsSafe)
{
    m_A.m_Action = [](ArgProviderTest& t) { t.m_Provider.Notify(2); };
    // This runs in the inner walk, while A's outer call has not yet returned. A's entry must stay
    // usable for the outer walk until that call is over.
    m_B.m_Action = [](ArgProviderTest& t) { t.Remove(&t.m_A); };
    m_Provider.Notify(1);
    // Inner walk: B2 (removes A), C2; the outer walk goes on with B1 and C1.
    EXPECT_EQ(m_Log, "A1B2C2B1C1");
    m_Log.clear();
    m_Provider.Notify(3);
    EXPECT_EQ(m_Log, "B3C3");
}

TEST_F(ArgProviderTest, RemoveWithDestroyDeletesAndNulls)
{
    TIArgCommand<const int&>* pCommand = new CListener(*this, 'D');
    m_Provider.AddListener(pCommand);
    // Registered twice on purpose: both entries must go with the object, or the next Notify would
    // call a deleted listener.
    m_Provider.AddListener(pCommand);
    m_Provider.RemoveListener(pCommand, true);
    EXPECT_EQ(pCommand, nullptr);
    m_Provider.Notify(1);
    EXPECT_EQ(m_Log, "A1B1C1");
}

} // namespace
