/*
 * Checks how actions supplied by a host's factory are created from attributes, registered in a
 * skin model, linked to other objects of that model and finally destroyed. The pre-parse pass
 * links a temporary action just to gather the ids it asks for, while the create pass registers the
 * action and queues a link command. CFakeModelFactory holds those commands around a real
 * CSkinModel until its Link runs them, so creation and linking can be checked apart. The fake
 * actions write what happens to them into a shared SActions, which must outlive the model because
 * their destructors write to it too. The last tests drive the wrapper and the link command
 * directly, without the create pass.
 */
#include "Support/CommandTestSupport.h"
#include "Support/TimerTestSupport.h"

#include "AttributesTestSupport.h"

#include "Vantry/AppEngine/AttributeReaders.h"
#include "Vantry/AppEngine/CCustomActionConnect.h"
#include "Vantry/AppEngine/CCustomActionWrapper.h"
#include "Vantry/AppEngine/CSkinModel.h"
#include "Vantry/AppEngine/CSkinModelFactory.h"
#include "Vantry/AppEngine/CustomActionFactoryEntry.h"
#include "Vantry/AppEngine/IAppModelConnect.h"
#include "Vantry/AppEngine/ICustomAction.h"
#include "Vantry/AppEngine/ICustomActionFactory.h"
#include "Vantry/AppEngine/ICustomActionHost.h"
#include "Vantry/Containers/CNamedAttributes.h"
#include "Vantry/CoreUtilities/CMemMessageLog.h"
#include "Vantry/DataModel/Objects/CAction.h"
#include "Vantry/DataModel/Objects/CaptureKinds.h"
#include "Vantry/Runtime/IDynamicObject.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <functional>
#include <initializer_list>
#include <memory>
#include <string>
#include <type_traits>
#include <utility>
#include <vector>

using Vantry::AppEngine::CCustomActionWrapper;
using Vantry::AppEngine::CSkinModel;
using Vantry::AppEngine::CSkinModelFactory;
using Vantry::AppEngine::CustomActionFactoryEntry;
using Vantry::AppEngine::IAppModelConnect;
using Vantry::AppEngine::IAppObjectsDictionary;
using Vantry::AppEngine::ICustomAction;
using Vantry::AppEngine::ICustomActionFactory;
using Vantry::AppEngine::ICustomActionHost;
using Vantry::AppEngine::ISkinModel;
using Vantry::AppEngine::ISkinModelExposure;
using Vantry::Containers::CNamedAttributes;
using Vantry::Containers::IConstNamedAttributes;
using Vantry::Core::IMessageLog;
using Vantry::CoreUtilities::CMemMessageLog;
using Vantry::DataModel::Objects::CAction;
using Vantry::DataModel::Objects::IConstAction;
using Vantry::DataModel::Objects::IConstCaptureParam;
using Vantry::Runtime::IDynamicObject;

// The tests pass CFakeModelFactory through this interface in place of the real model factory. The
// build stops here if the real one no longer derives from it and the fake stops being a fair
// substitute.
static_assert(std::is_base_of_v<ICustomActionHost, CSkinModelFactory>);

namespace {

// What the fake actions of a test did, shared by all of them.
struct SActions
{
    int created = 0;
    int destroyed = 0;
    int links = 0;
    int unlinks = 0;
    int runs = 0;
    // Per Link: the log in force and what each requested id was answered with.
    std::vector<IMessageLog*> linkLogs;
    // Grows by one entry per requested id, in the order of the "needs" list and across all links,
    // with null for an id that was not found. The pointers are kept for comparison and are not
    // owned.
    std::vector<IDynamicObject*> answers;
    // This and the timer are overwritten by each Link, so they show what the latest one was given.
    Vantry::System::IThreadInvoker* pInvoker = nullptr;
    Vantry::System::ITimerProvider* pTimer = nullptr;
    // The log an action held when it was destroyed.
    std::vector<IMessageLog*> finalLogs;
    // Hooks a test may leave empty; the fake action checks them before calling, since calling an
    // empty std::function throws.
    std::function<void()> onExecute;
    std::function<void()> onDestroy;
};

// Asks the model for each id of its ";" list; an id it cannot use is reported to its log.
class CFakeAction : public ICustomAction
{
public:
    CFakeAction(SActions& record, std::string needs, IMessageLog* pLog)
        : m_Record(record), m_Needs(std::move(needs)), m_pLog(pLog)
    {
        ++m_Record.created;
    }
    ~CFakeAction() override
    {
        ++m_Record.destroyed;
        // The log held at the very end shows whether code that swapped in another log for linking
        // has put the original back.
        m_Record.finalLogs.push_back(m_pLog);
        // Called last, so the hook already sees this destruction counted. It runs inside whatever
        // is deleting the action, which lets a test look at the owner at that moment.
        if (m_Record.onDestroy)
            m_Record.onDestroy();
    }

    void Execute() override
    {
        ++m_Record.runs;
        if (m_Record.onExecute)
            m_Record.onExecute();
    }
    // Handing back the previous log lets a caller replace it for one step and restore it
    // afterwards.
    IMessageLog* SetMessageLog(IMessageLog* pLog) override { return std::exchange(m_pLog, pLog); }
    bool Link(IAppModelConnect& model) override
    {
        ++m_Record.links;
        m_Record.linkLogs.push_back(m_pLog);
        m_Record.pInvoker = model.GetThreadInvoker();
        m_Record.pTimer = model.GetRefreshTimer();
        bool linked = true;
        size_t start = 0;
        // Splits the list at ";". For "missing;second" the first end is 7 and the next start 8;
        // the second search finds nothing, so end is clamped to the length 14 and start becomes
        // 15, which ends the loop. An empty list skips the loop and links successfully.
        while (start < m_Needs.size())
        {
            const size_t end = std::min(m_Needs.find(';', start), m_Needs.size());
            const std::string id = m_Needs.substr(start, end - start);
            start = end + 1;
            IDynamicObject* pObject = model.FindObject(id.c_str());
            m_Record.answers.push_back(pObject);
            // A miss does not end the loop. The remaining ids are still asked for, so one link
            // shows the model the whole list even when its first id is unknown.
            if (!pObject)
            {
                linked = false;
                // The pre-parse pass links with a null log, so this check is what keeps a miss
                // silent there.
                if (m_pLog)
                    m_pLog->Log(IMessageLog::kError, (id + ": Unknown identifier").c_str(), 0);
            }
        }
        return linked;
    }
    void Unlink() override { ++m_Record.unlinks; }

private:
    SActions& m_Record;
    std::string m_Needs;
    IMessageLog* m_pLog;
};

// Makes a CFakeAction needing the ids of the "needs" attribute, or nothing when told so.
class CFakeFactory : public ICustomActionFactory
{
public:
    // The flag belongs to the caller, who can still read it once the factory itself is gone.
    CFakeFactory(SActions& record, bool* pDeleted = nullptr) : m_Record(record), m_pDeleted(pDeleted) {}
    ~CFakeFactory() override
    {
        if (m_pDeleted)
            *m_pDeleted = true;
    }
    void SetMessageLog(IMessageLog* pLog) override { m_pLog = pLog; }
    ICustomAction* Create(const IConstNamedAttributes& attributes) override
    {
        if (m_bMakesNothing)
            return nullptr;
        const char* pNeeds = attributes.GetValue("needs");
        // A missing attribute arrives as null, and building a std::string from null is undefined,
        // so it becomes an empty list. The action starts with the factory's own log, which is the
        // one expected back at its destruction.
        return new CFakeAction(m_Record, pNeeds ? pNeeds : "", m_pLog);
    }

    bool m_bMakesNothing = false;

private:
    SActions& m_Record;
    bool* m_pDeleted;
    IMessageLog* m_pLog = nullptr;
};

// A model element factory over a real skin model; Link is the link step of its build.
class CFakeModelFactory : public ICustomActionHost
{
public:
    explicit CFakeModelFactory(IMessageLog* pLog) : m_pLog(pLog) {}
    // Clears the model while all members are still alive. Left to member destruction, the queued
    // link commands would go before the model and its actions, because they are declared after it.
    ~CFakeModelFactory() override { model.Clear(); }

    IMessageLog* GetMessageLog() const override { return m_pLog; }
    ISkinModel& GetSkinModel() override { return model; }
    IAppObjectsDictionary& GetObjects() override { return model.GetObjects(); }
    ISkinModelExposure& GetReferencedIds() override { return model.GetReferencedIds(); }
    // Takes ownership at once, so a command that is never run is still deleted with the list.
    void AddLinkCommand(Vantry::Core::TIReturnCommand<bool>* pCommand) override { links.emplace_back(pCommand); }
    bool ReadEnabledAttribute(Vantry::Core::IEnable& object, const IConstNamedAttributes& attributes,
                              const char* pPrefix) override
    {
        // Notes the call under its prefix, with a visible word for null. The tests use the entries
        // to see that a reader ran at all and that it was given no prefix.
        readers.emplace_back(pPrefix ? pPrefix : "(none)");
        object.SetEnabled(!Vantry::AppEngine::IsAttributeFalse(attributes, "enabled"));
        return true;
    }
    bool ReadObjectInfoAttributes(Vantry::DataModel::IObjectInfo& info, const IConstNamedAttributes& attributes,
                                  const char* pPrefix) override
    {
        readers.emplace_back(pPrefix ? pPrefix : "(none)");
        if (const char* pName = attributes.GetValue("name"))
            info.SetName(pName);
        return true;
    }

    // Runs the link commands in order, joining their results, and destroys them.
    bool Link()
    {
        bool result = true;
        // Execute stands on the left of && on purpose. With the operands swapped, one failure
        // would short-circuit and the later commands would not run.
        for (auto& pCommand : links)
            result = pCommand->Execute() && result;
        // Once emptied, another call has nothing to run and returns true.
        links.clear();
        return result;
    }

    // The invoker, the timer and the log come before the model because its initializer takes their
    // addresses. They are thus built first and destroyed after it.
    TestSupport::CHeldInvoker invoker;
    TestSupport::CHandTimerSource timer;
    CMemMessageLog modelLog;
    CSkinModel model{&timer, &invoker, nullptr, &modelLog};
    std::vector<std::unique_ptr<Vantry::Core::TIReturnCommand<bool>>> links;
    std::vector<std::string> readers;

private:
    IMessageLog* m_pLog;
};

// The number of ids in the model's registry.
int ObjectCount(CSkinModel& model)
{
    // The iterator is created for the caller, so the unique_ptr deletes it when the count is done.
    const std::unique_ptr<Vantry::Containers::IConstValueIterator<const char*>> pNames(
        model.GetObjects().CreateNameIterator());
    int count = 0;
    for (; !pNames->IsEnd(); pNames->Next())
        ++count;
    return count;
}

using TestSupport::Attributes;

class CustomActions : public ::testing::Test
{
protected:
    CustomActions()
    {
        // Passes false for ownership because the factory is a member of this fixture; an entry
        // that deleted it would destroy it twice.
        InitCustomActionFactoryEntry(entry, &modelFactory, "OpenUrl", &factory, false);
        // The action factory gets a different log from the model factory. That lets the tests tell
        // the log in force during a link from the one an action was born with.
        factory.SetMessageLog(&factoryLog);
    }

    IConstAction* FindAction(const char* pId)
    {
        // The result is null for an id that is not registered, which the test of unreferenced ids
        // relies on.
        return Vantry::Runtime::QueryInterfaceAs<IConstAction>(modelFactory.model.GetObjects().FindObject(pId));
    }

    // Must stay the first member. Members are destroyed in reverse order, so the model inside
    // modelFactory lets its actions go while this record can still be written.
    SActions actions;
    CMemMessageLog log;
    CMemMessageLog factoryLog;
    CFakeModelFactory modelFactory{&log};
    CFakeFactory factory{actions};
    CustomActionFactoryEntry entry;
};

} // namespace

TEST(CustomActionFactoryEntryTest, InitFillsTheEntryWhichDestroysAnOwnedFactory)
{
    SActions actions;
    CFakeModelFactory modelFactory(nullptr);
    for (const bool owned : {true, false})
    {
        // Lives outside the entry's scope, because the factory's destructor writes to it when the
        // entry goes, or at the explicit delete below.
        bool deleted = false;
        auto* pFactory = new CFakeFactory(actions, &deleted);
        {
            CustomActionFactoryEntry entry;
            InitCustomActionFactoryEntry(entry, &modelFactory, "Type", pFactory, owned);
            EXPECT_STREQ(entry.name.GetString(), "Type");
            EXPECT_EQ(entry.factory.Get(), pFactory);
            EXPECT_EQ(entry.pModelFactory, &modelFactory);
        }
        // Read after the entry has left its scope. With owned true the factory is gone by now;
        // with false it is still alive and the test has to delete it.
        EXPECT_EQ(deleted, owned);
        if (!owned)
            delete pFactory;
    }
}

TEST_F(CustomActions, AnEmptyIdIsLoggedWhenThereIsALogAndNothingIsKept)
{
    CFakeModelFactory silent(nullptr);
    CustomActionFactoryEntry silentEntry;
    InitCustomActionFactoryEntry(silentEntry, &silent, "OpenUrl", &factory, false);
    // The "*" makes any id count as referenced, so a missing reference cannot be the reason why
    // nothing is registered here.
    modelFactory.model.GetReferencedIds().AddId("*");
    for (const auto& attributes : {Attributes({}), Attributes({{"id", ""}})})
    {
        EXPECT_FALSE(CreateCustomActionByType(entry, attributes));
        EXPECT_FALSE(CreateCustomActionByType(silentEntry, attributes));
    }
    // Two attribute sets times two entries give four actions. They are made before the id is found
    // to be empty and destroyed again, so the refusal leaks nothing.
    EXPECT_EQ(actions.created, 4);
    EXPECT_EQ(actions.destroyed, 4);
    EXPECT_EQ(actions.links, 0);
    EXPECT_TRUE(modelFactory.links.empty());
    EXPECT_TRUE(silent.links.empty());
    EXPECT_EQ(ObjectCount(modelFactory.model), 0);
    // Four refusals but two messages: the entry whose model factory has no log fails just the
    // same, without a report.
    ASSERT_EQ(log.GetEntriesCount(), 2);
    for (const auto& message : log.GetEntries())
    {
        EXPECT_EQ(message.type, IMessageLog::kError);
        EXPECT_EQ(message.level, 0u);
        EXPECT_STREQ(message.text.GetString(), "Cannot create action of type OpenUrl: id field is empty.");
    }
}

TEST_F(CustomActions, AFactoryThatMakesNothingFailsBothPasses)
{
    factory.m_bMakesNothing = true;
    // With the id both given and referenced, the null from the factory is the only thing left that
    // can fail the create pass.
    modelFactory.model.GetReferencedIds().AddId("*");
    const CNamedAttributes attributes = Attributes({{"id", "open"}});
    EXPECT_FALSE(PreParseCustomActionByType(entry, attributes));
    EXPECT_FALSE(CreateCustomActionByType(entry, attributes));
    EXPECT_TRUE(modelFactory.links.empty());
    EXPECT_EQ(ObjectCount(modelFactory.model), 0);
    EXPECT_EQ(log.GetEntriesCount(), 0);
}

TEST_F(CustomActions, AnUnreferencedIdIsNeitherRegisteredNorLinked)
{
    modelFactory.model.GetReferencedIds().AddId("other");
    // An id nobody refers to is a success, not an error. The unknown "missing" would make a link
    // fail, so the true result of Link further down confirms that no command was queued.
    EXPECT_TRUE(CreateCustomActionByType(entry, Attributes({{"id", "open"}, {"needs", "missing"}})));
    EXPECT_EQ(actions.destroyed, 1);
    EXPECT_TRUE(modelFactory.links.empty());
    EXPECT_EQ(FindAction("open"), nullptr);
    EXPECT_TRUE(modelFactory.Link());
    EXPECT_EQ(actions.links, 0);
    // The action is dropped before its enabled and description attributes are read.
    EXPECT_TRUE(modelFactory.readers.empty());
    EXPECT_EQ(log.GetEntriesCount(), 0);
}

TEST_F(CustomActions, PreParseEntersRequestedIdsSilentlyAndAnswersNull)
{
    ISkinModelExposure& referenced = modelFactory.model.GetReferencedIds();
    ASSERT_TRUE(modelFactory.model.AddAction("known", new CAction, nullptr, 1));
    const int objects = ObjectCount(modelFactory.model);
    // No id attribute is given, yet the pass succeeds, unlike the create pass, which refuses an
    // empty id. What matters here is the ids the action asks for.
    EXPECT_TRUE(PreParseCustomActionByType(entry, Attributes({{"needs", "known;missing;list[2].gain"}})));
    // Even "known", which is registered, is answered with null: this pass records requests and
    // does not resolve them.
    EXPECT_EQ(actions.answers, (std::vector<IDynamicObject*>{nullptr, nullptr, nullptr}));
    // A request for "list[2].gain" enters the full id and also the "list" it starts from.
    for (const char* pId : {"known", "missing", "list[2].gain", "list"})
        EXPECT_TRUE(referenced.Contains(pId)) << pId;
    EXPECT_FALSE(referenced.Contains("open"));
    // Linked with no log, unlinked, its own log given back, destroyed.
    EXPECT_EQ(actions.linkLogs, (std::vector<IMessageLog*>{nullptr}));
    EXPECT_EQ(actions.unlinks, 1);
    EXPECT_EQ(actions.finalLogs, (std::vector<IMessageLog*>{&factoryLog}));
    EXPECT_EQ(actions.pInvoker, &modelFactory.invoker);
    EXPECT_EQ(actions.pTimer, &modelFactory.timer);
    // All three lookups failed in the action's eyes, and still neither log has an entry, because
    // the action held no log while it was linked.
    EXPECT_EQ(log.GetEntriesCount(), 0);
    EXPECT_EQ(factoryLog.GetEntriesCount(), 0);
    EXPECT_EQ(ObjectCount(modelFactory.model), objects);
    EXPECT_TRUE(modelFactory.links.empty());
}

TEST_F(CustomActions, LinkFindsObjectsOfTheModelWithTheFactoryLogInForce)
{
    ASSERT_TRUE(modelFactory.model.AddAction("known", new CAction, nullptr, 1));
    IDynamicObject* pKnown = modelFactory.model.GetObjects().FindObject("known");
    // Without this reference the create call would still succeed but would neither register the
    // action nor queue its link.
    modelFactory.model.GetReferencedIds().AddId("open");
    ASSERT_TRUE(CreateCustomActionByType(entry, Attributes({{"id", "open"}, {"needs", "known"}})));
    ASSERT_EQ(modelFactory.links.size(), 1u);
    // Creating only queues the command. Lookups wait for Link, so an action may need an object
    // that is created after it.
    EXPECT_EQ(actions.links, 0);
    EXPECT_TRUE(modelFactory.Link());
    EXPECT_EQ(actions.answers, (std::vector<IDynamicObject*>{pKnown}));
    // During the link the action reports to the model factory's log, and after it the action holds
    // its own again, which the destruction at the end confirms.
    EXPECT_EQ(actions.linkLogs, (std::vector<IMessageLog*>{&log}));
    EXPECT_EQ(actions.pInvoker, &modelFactory.invoker);
    EXPECT_EQ(actions.pTimer, &modelFactory.timer);
    EXPECT_EQ(log.GetEntriesCount(), 0);
    modelFactory.model.Clear();
    EXPECT_EQ(actions.finalLogs, (std::vector<IMessageLog*>{&factoryLog}));
}

TEST_F(CustomActions, AFailingLinkFailsTheBuildButTheActionIsRegisteredAndRuns)
{
    ISkinModelExposure& referenced = modelFactory.model.GetReferencedIds();
    referenced.AddId("first");
    referenced.AddId("second");
    // "first" needs "second", which does not exist yet, and "second" needs "first". Both lookups
    // succeed because linking starts after both are registered; "missing" alone fails.
    ASSERT_TRUE(CreateCustomActionByType(entry, Attributes({{"id", "first"}, {"needs", "missing;second"}})));
    ASSERT_TRUE(CreateCustomActionByType(entry, Attributes({{"id", "second"}, {"needs", "first"}})));
    EXPECT_FALSE(modelFactory.Link());
    // The failing link does not stop the others; each lookup was tried.
    EXPECT_EQ(actions.links, 2);
    // Two lookups by "first" and one by "second": null for "missing", then an object for "second"
    // and one for "first".
    EXPECT_EQ(actions.answers.size(), 3u);
    EXPECT_EQ(actions.answers[0], nullptr);
    EXPECT_NE(actions.answers[1], nullptr);
    EXPECT_NE(actions.answers[2], nullptr);
    ASSERT_EQ(log.GetEntriesCount(), 1);
    EXPECT_STREQ(log.GetEntry(0).text.GetString(), "missing: Unknown identifier");
    IConstAction* pFirst = FindAction("first");
    ASSERT_NE(pFirst, nullptr);
    // The failed link is reported through the result of the build and does not take the action out
    // of the model or stop it from running.
    pFirst->Execute();
    EXPECT_EQ(actions.runs, 1);
}

TEST_F(CustomActions, EnabledAndDescriptionAttributesAreReadIntoTheModelAction)
{
    modelFactory.model.GetReferencedIds().AddId("*");
    ASSERT_TRUE(CreateCustomActionByType(entry, Attributes({{"id", "off"}, {"enabled", "false"}, {"name", "Open"}})));
    ASSERT_TRUE(CreateCustomActionByType(entry, Attributes({{"id", "on"}})));
    // Two readers for each of two actions, one for the enabled state and one for the description,
    // make four entries, all without a prefix.
    EXPECT_EQ(modelFactory.readers, (std::vector<std::string>{"(none)", "(none)", "(none)", "(none)"}));
    IConstAction* pOff = FindAction("off");
    IConstAction* pOn = FindAction("on");
    ASSERT_NE(pOff, nullptr);
    ASSERT_NE(pOn, nullptr);
    EXPECT_FALSE(pOff->IsEnabled());
    EXPECT_STREQ(pOff->GetInfo().GetName(), "Open");
    EXPECT_TRUE(pOn->IsEnabled());
    // The disabled state is checked before the custom action is reached, so the run count stays at
    // zero.
    pOff->Execute();
    EXPECT_EQ(actions.runs, 0);
    pOn->Execute();
    EXPECT_EQ(actions.runs, 1);
}

TEST_F(CustomActions, ATakenIdStillSucceedsAndTheRefusedActionIsDestroyedNeverLinked)
{
    modelFactory.model.GetReferencedIds().AddId("open");
    ASSERT_TRUE(CreateCustomActionByType(entry, Attributes({{"id", "open"}})));
    // The model refuses the second action because the id is taken and logs an error, but the call
    // still returns true and no second link command is queued.
    EXPECT_TRUE(CreateCustomActionByType(entry, Attributes({{"id", "open"}})));
    EXPECT_EQ(ObjectCount(modelFactory.model), 1);
    EXPECT_EQ(modelFactory.modelLog.GetCountOfType(IMessageLog::kError), 1);
    EXPECT_EQ(modelFactory.links.size(), 1U);
    EXPECT_TRUE(modelFactory.Link());
    EXPECT_EQ(actions.links, 1);
    // The refused action is not destroyed on the spot. Both actions are still alive after linking,
    // and the count goes from 0 to 2 when the model is cleared.
    EXPECT_EQ(actions.destroyed, 0);
    modelFactory.model.Clear();
    EXPECT_EQ(actions.destroyed, 2);
    // Every action that was linked was unlinked before it went.
    EXPECT_EQ(actions.unlinks, actions.links);
}

TEST_F(CustomActions, AfterTheModelDisconnectsAnEnabledActionStillRunsItsUnlinkedAction)
{
    modelFactory.model.GetReferencedIds().AddId("open");
    ASSERT_TRUE(CreateCustomActionByType(entry, Attributes({{"id", "open"}})));
    ASSERT_TRUE(modelFactory.Link());
    IConstAction* pAction = FindAction("open");
    ASSERT_NE(pAction, nullptr);
    // Disconnecting unlinks the custom action but leaves the model's action registered and alive,
    // so pAction remains valid for the run below.
    modelFactory.model.DisconnectAll();
    EXPECT_EQ(actions.unlinks, 1);
    pAction->Execute();
    EXPECT_EQ(actions.runs, 1);
    EXPECT_EQ(actions.destroyed, 0);
}

TEST_F(CustomActions, RunningReadsOneWhileTheCustomActionRuns)
{
    // Only the running state is referenced, not "open" itself, and that is enough for the action
    // to be registered along with it.
    modelFactory.model.GetReferencedIds().AddId("open.running");
    ASSERT_TRUE(CreateCustomActionByType(entry, Attributes({{"id", "open"}})));
    auto* pRunning = Vantry::Runtime::QueryInterfaceAs<IConstCaptureParam>(
        modelFactory.model.GetObjects().FindObject("open.running"));
    ASSERT_NE(pRunning, nullptr);
    std::vector<double> seen;
    // Reads the parameter from inside the run, the only moment when it should be 1; after Execute
    // returns it is back to 0.
    actions.onExecute = [&] { seen.push_back(pRunning->GetValue()); };
    FindAction("open")->Execute();
    EXPECT_EQ(seen, (std::vector<double>{1}));
    EXPECT_EQ(pRunning->GetValue(), 0);
}

TEST(CustomActionWrapperTest, RunsItsActionWhileEnabledEvenAfterDisconnect)
{
    SActions actions;
    CCustomActionWrapper wrapper(new CFakeAction(actions, "", nullptr));
    wrapper.Execute();
    wrapper.SetEnabled(false);
    wrapper.Execute();
    // The first call ran and the second was swallowed by the disabled state. The run after
    // Disconnect then brings the count to two, so unlinking does not disable.
    EXPECT_EQ(actions.runs, 1);
    wrapper.SetEnabled(true);
    wrapper.Disconnect();
    EXPECT_EQ(actions.unlinks, 1);
    wrapper.Execute();
    EXPECT_EQ(actions.runs, 2);
}

TEST(CustomActionWrapperTest, WithoutAnActionItRunsAndDisconnectsNothing)
{
    CCustomActionWrapper wrapper(nullptr);
    int notified = 0;
    TestSupport::CFunctionCommand onRunning([&notified] { ++notified; });
    wrapper.GetRunningChangedEvent().AddListener(&onRunning);
    wrapper.Execute();
    wrapper.Disconnect();
    wrapper.Execute();
    // Each Execute announces the running state twice, once going on and once going off, even with
    // no custom action behind it. Two calls make four; Disconnect adds none.
    EXPECT_EQ(notified, 4);
    // The listener was declared after the wrapper and so is destroyed first. It has to be removed,
    // or the event would be left with a dangling pointer.
    wrapper.GetRunningChangedEvent().RemoveAllListeners(&onRunning);
}

TEST(CustomActionWrapperTest, TheCustomActionGoesBeforeTheActionPart)
{
    SActions actions;
    auto* pWrapper = new CCustomActionWrapper(new CFakeAction(actions, "", nullptr));
    pWrapper->GetDescription().SetName("Open");
    std::string nameAtDestruction;
    // Starts at -1 so that a hook that was never called cannot pass for zero runs.
    int runsAtDestruction = -1;
    actions.onDestroy = [&] {
        // The action part is whole; a run reached from here finds no custom action.
        nameAtDestruction = pWrapper->GetInfo().GetName();
        // Enters the wrapper again from the destructor of its own custom action. It must have let
        // go of its pointer before deleting, otherwise this would call into an object half
        // destroyed.
        pWrapper->Execute();
        runsAtDestruction = actions.runs;
    };
    delete pWrapper;
    EXPECT_EQ(actions.destroyed, 1);
    EXPECT_EQ(nameAtDestruction, "Open");
    EXPECT_EQ(runsAtDestruction, 0);
}

TEST(CustomActionConnectTest, WithoutAFactoryOrActionTheLinkFails)
{
    SActions actions;
    CFakeModelFactory modelFactory(nullptr);
    CFakeAction action(actions, "", nullptr);
    EXPECT_FALSE(CCustomActionConnect(nullptr, &action).Execute());
    EXPECT_FALSE(CCustomActionConnect(&modelFactory, nullptr).Execute());
    EXPECT_TRUE(CCustomActionConnect(&modelFactory, &action).Execute());
    // The two calls with a null argument returned false without reaching the action, so just the
    // third one linked it.
    EXPECT_EQ(actions.links, 1);
}
