/*
 * Tests the model's registry of objects: which ids are entered, who destroys the objects, and in
 * what order they are updated, paused, refreshed, disconnected and deleted. The fakes write each
 * call they receive into one shared event log, and Take returns the log and empties it, so an
 * expectation covers only what happened since the last Take. Registration calls end with an
 * ownership flag: tests pass 1 with heap objects and 0 with objects that belong to the fixture or
 * the test. Refused ids are checked through the return value and the message log.
 */
#include "Support/CommandTestSupport.h"

#include "Vantry/AppEngine/CForEachSkinCollection.h"
#include "Vantry/AppEngine/CSkinCollection.h"
#include "Vantry/AppEngine/CSkinModel.h"
#include "Vantry/AppEngine/IAppScriptEngine.h"
#include "Vantry/Core/TDestroyAdapter.h"
#include "Vantry/CoreUtilities/CMemMessageLog.h"
#include "Vantry/DataModel/IDisconnectAndPause.h"
#include "Vantry/DataModel/Objects/CAction.h"
#include "Vantry/DataModel/Objects/CCaptureCurve.h"
#include "Vantry/DataModel/Objects/CCaptureParam.h"
#include "Vantry/DataModel/Objects/CCaptureSurface.h"
#include "Vantry/DataModel/Objects/CObjectsGroup.h"
#include "Vantry/Serialization/CMemDataObject.h"
#include "Vantry/Runtime/CDynamicObject.h"

#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <utility>
#include <vector>

using Vantry::AppEngine::CSkinModel;
using Vantry::AppEngine::CSkinModelExposure;
using Vantry::CoreUtilities::CMemMessageLog;
using Vantry::DataModel::Objects::CCaptureParam;
using Vantry::DataModel::Objects::IConstCaptureParam;
using Vantry::DataModel::Objects::ICaptureParam;
using Vantry::DataModel::Objects::IConstParamInfo;

namespace {

using Events = std::vector<std::string>;

// A param that is also every proxy and wrapper form; it logs the model's calls.
class CFakeParam : public CCaptureParam,
                   public virtual Vantry::DataModel::TICaptureObjectTimerProxy<IConstCaptureParam, ICaptureParam>,
                   public virtual Vantry::DataModel::TICaptureObjectWrapper<double, IConstParamInfo>
{
public:
    // The log is kept by reference and written to even from the destructor, so it must outlive the
    // object.
    CFakeParam(std::string name, Events& log) : m_name(std::move(name)), m_log(log) {}
    ~CFakeParam() override { m_log.push_back("delete " + m_name); }
    void Update() override { m_log.push_back("update " + m_name); }
    // Logged as "refresh" to tell it apart from Update, which is logged as "update".
    void EnableUpdate(bool enable) override { m_log.push_back("refresh " + m_name + (enable ? " on" : " off")); }
    void SetRefreshTime(int) override {}
    int GetRefreshTime() const override { return 50; }
    void Disconnect() override { m_log.push_back("disconnect " + m_name); }

private:
    std::string m_name;
    Events& m_log;
};

// An action or a group that logs its disconnection.
template <class Base>
class TLoggedDisconnect : public Base
{
public:
    // Base is default-constructed; only Disconnect is overridden, so the rest behaves like the
    // real action or group.
    TLoggedDisconnect(std::string name, Events& log) : m_name(std::move(name)), m_log(log) {}
    void Disconnect() override { m_log.push_back("disconnect " + m_name); }

private:
    std::string m_name;
    Events& m_log;
};

using CFakeAction = TLoggedDisconnect<Vantry::DataModel::Objects::CAction>;
using CFakeGroup = TLoggedDisconnect<Vantry::DataModel::Objects::CObjectsGroup>;

// Serves both as a pausable object and as a plain disconnectable one; which calls it gets depends
// on the list it was registered in.
class CFakePausable : public Vantry::DataModel::IDisconnectAndPause
{
public:
    CFakePausable(std::string name, Events& log) : m_name(std::move(name)), m_log(log) {}
    ~CFakePausable() override { m_log.push_back("delete " + m_name); }
    void Pause(bool paused) override { m_log.push_back("pause " + m_name + (paused ? " on" : " off")); }
    void Disconnect() override { m_log.push_back("disconnect " + m_name); }

private:
    std::string m_name;
    Events& m_log;
};

// Records only its disconnection and destruction. The script operations report success without
// doing anything, apart from CreateCommand, which returns null.
class CFakeEngine : public Vantry::AppEngine::IAppScriptEngine
{
public:
    explicit CFakeEngine(Events& log) : m_log(log) {}
    ~CFakeEngine() override { m_log.push_back("delete engine"); }
    void Disconnect() override { m_log.push_back("disconnect engine"); }
    bool AddScriptFile(const char*, Vantry::Core::IMessageLog*) override { return true; }
    bool AddScriptText(const char*, const char*, Vantry::Core::IMessageLog*, int) override { return true; }
    bool RequireModule(const char*) override { return true; }
    Vantry::Core::ICommand* CreateCommand(const char*, const char*, const char*, int) override { return nullptr; }
    bool Build(Vantry::Core::IMessageLog*) override { return true; }
    bool SetObjectScriptClass(const char*, const char*) override { return true; }
    bool DeclareObjects(Vantry::AppEngine::IConstAppObjectsDictionary&, Vantry::Core::IMessageLog*) override
    {
        return true;
    }
    bool ExposeObjects(Vantry::AppEngine::IConstAppObjectsDictionary&, Vantry::Core::IMessageLog*) override
    {
        return true;
    }

private:
    Events& m_log;
};

class CFakeEngineFactory : public Vantry::AppEngine::IAppScriptEngineFactory
{
public:
    explicit CFakeEngineFactory(Events& log) : m_log(log) {}
    Vantry::AppEngine::IAppScriptEngine* CreateScriptEngine() override
    {
        // Counted so that a test can tell a cached engine from a newly made one.
        ++made;
        return new CFakeEngine(m_log);
    }
    int made = 0;

private:
    Events& m_log;
};

// Holds one model with its event log and message log, plus objects that tests register without
// giving them away.
class SkinModel : public ::testing::Test
{
protected:
    // The result is a raw owning pointer: it is destroyed only if the registration call that
    // receives it is passed 1.
    CFakeParam* Param(const char* name) { return new CFakeParam(name, log); }
    // The interface is cast down to the concrete dictionary to reach GetCount; a reference cast
    // throws std::bad_cast if the type is another one.
    int Count() { return static_cast<int>(dynamic_cast<Vantry::AppEngine::CAppObjectsDictionary&>(model.GetObjects()).GetCount()); }
    Events Take() { return std::exchange(log, {}); }

    // Must stay declared before the model: members are destroyed in reverse order, and objects
    // that the model owns still log their deletion then.
    Events log;
    CMemMessageLog messages;
    // Registered without ownership: they outlive the model.
    CCaptureParam kept;
    CCaptureParam blocker;
    CCaptureParam param;
    Vantry::DataModel::Objects::CCaptureCurve curve;
    Vantry::DataModel::Objects::CCaptureSurface surface;
    Vantry::DataModel::Objects::CCaptureSurface first;
    Vantry::DataModel::Objects::CCaptureSurface second;
    CSkinModel model{nullptr, nullptr, nullptr, &messages};
};

} // namespace

TEST_F(SkinModel, FilteredOutRegistrationMakesNothingAndStillOwns)
{
    CSkinModelExposure filter;
    // Neither "gain" nor "meter" is admitted by this filter.
    filter.AddId("other");
    // Being filtered out is not an error: the call returns true and still takes the object over.
    EXPECT_TRUE(model.AddParam("gain", Param("gain"), &filter, 1));
    EXPECT_TRUE(model.AddConstParamWithTimerProxy("meter", Param("meter"), &filter, 1));
    EXPECT_EQ(Count(), 0);
    // "meter" would log a refresh here if the filtered timer proxy had joined the refresh list.
    model.SetRefreshActive(true);
    EXPECT_TRUE(Take().empty());
    model.Clear();
    EXPECT_EQ(Take(), (Events{"delete meter", "delete gain"}));
}

TEST_F(SkinModel, RegistrationEntersTheObjectAndItsDescription)
{
    CSkinModelExposure filter;
    // Only the description is named, yet "gain" itself is entered as well: admitting a child id
    // also admits its parent.
    filter.AddId("gain.info");
    EXPECT_TRUE(model.AddConstParam("gain", &kept, &filter, 0));
    auto* pInfo = model.GetObjects().FindObject("gain.info");
    ASSERT_NE(pInfo, nullptr);
    // The same address shows that the parameter's own info is published, not a copy.
    EXPECT_EQ(Vantry::Runtime::QueryConstInterfaceAs<IConstParamInfo>(pInfo), &kept.GetInfo());
    ASSERT_NE(model.GetObjects().FindObject("gain"), nullptr);
    EXPECT_EQ(Count(), 2);
}

TEST_F(SkinModel, FilterAdmittingTheIdOnlyMakesNoDescription)
{
    CSkinModelExposure filter;
    // The reverse does not hold: admitting "gain" does not bring in "gain.info".
    filter.AddId("gain");
    EXPECT_TRUE(model.AddParam("gain", &kept, &filter, 0));
    EXPECT_NE(model.GetObjects().FindObject("gain"), nullptr);
    EXPECT_EQ(model.GetObjects().FindObject("gain.info"), nullptr);
    model.Clear();
}

TEST_F(SkinModel, DuplicateIdFailsLogsOnceAndTheSecondObjectIsStillDestroyed)
{
    EXPECT_TRUE(model.AddParam("gain", Param("first"), nullptr, 1));
    // Taken after the first registration, so the comparison shows that the refused one entered
    // neither an object nor a description.
    const int count = Count();
    EXPECT_FALSE(model.AddParamWithTimerProxy("gain", Param("second"), nullptr, 1));
    EXPECT_EQ(Count(), count);
    // One message, not two: after the id is refused, no second complaint follows for "gain.info".
    ASSERT_EQ(messages.GetEntriesCount(), 1);
    EXPECT_STREQ(messages.GetEntry(0).text.GetString(),
                 "'gain' : this object identifier already exists, use another identifier.");
    model.SetRefreshActive(true);
    EXPECT_TRUE(Take().empty()); // the refused timer proxy is not refreshed
    model.Clear();
    // The refused object was taken over all the same. It came last, so it is deleted first.
    EXPECT_EQ(Take(), (Events{"delete second", "delete first"}));
}

TEST_F(SkinModel, ProxyJoinsTheRefreshListOnlyWhenEntered)
{
    CSkinModelExposure filter;
    filter.AddId("other");
    EXPECT_TRUE(model.AddConstParamProxy("filtered", Param("filtered"), &filter, 1));
    EXPECT_TRUE(model.AddConstParamProxy("entered", Param("entered"), nullptr, 1));
    model.SetRefreshActive(true);
    EXPECT_EQ(Take(), Events{"refresh entered on"});
}

TEST_F(SkinModel, TimerProxyStaysRefreshedOnlyWhenItsInfoWasMade)
{
    // Occupies the id that the description of "taken" needs, so that registration fails at its
    // second step.
    model.AddConstParam("taken.info", &blocker, nullptr, 0);
    EXPECT_FALSE(model.AddParamWithTimerProxy("taken", Param("taken"), nullptr, 1));
    EXPECT_TRUE(model.AddParamWithTimerProxy("meter", Param("meter"), nullptr, 1));
    EXPECT_NE(model.GetObjects().FindObject("meter")->QueryInterface(CSkinModel::kRefreshTimeInterfaceId), nullptr);
    model.SetRefreshActive(false);
    // Only "meter" answers, since "taken" left the refresh list when its description failed. The
    // call reaches the proxy even though refreshing was not switched on before.
    EXPECT_EQ(Take(), Events{"refresh meter off"});
}

TEST_F(SkinModel, DisconnectableFormsJoinTheDisconnectList)
{
    EXPECT_TRUE(model.AddDisconnectableParam("a", Param("a"), nullptr, 1));
    // A null object is refused even without a filter.
    EXPECT_TRUE(model.AddDisconnectableConstString("s", nullptr, nullptr, 1) == false);
    CSkinModelExposure filter;
    filter.AddId("other");
    // Filtered out, so "b" is owned but must not be disconnected below.
    EXPECT_TRUE(model.AddDisconnectableConstParam("b", Param("b"), &filter, 1));
    auto* pRemoved = Param("c");
    model.AddDisconnectable(pRemoved, 1);
    // Takes "c" off the disconnect list only; its ownership was settled when it was added.
    model.RemoveDisconnectable(pRemoved);
    model.DisconnectAll();
    EXPECT_EQ(Take(), Events{"disconnect a"});
}

TEST_F(SkinModel, OwnedDisconnectableWithARefusedIdIsStillDisconnected)
{
    EXPECT_TRUE(model.AddDisconnectableParam("a", Param("a"), nullptr, 1));
    EXPECT_FALSE(model.AddDisconnectableParam("a", Param("again"), nullptr, 1));
    model.DisconnectAll();
    // Unlike a filtered object, one refused for a duplicate id still gets its disconnection, and
    // in order of registration.
    EXPECT_EQ(Take(), (Events{"disconnect a", "disconnect again"}));
}

TEST_F(SkinModel, PausableFollowsTheEnabledState)
{
    int notified = 0;
    TestSupport::CFunctionCommand listener([&notified] { ++notified; });
    model.GetEnabledChangedEvent().AddListener(&listener);
    model.AddPausable(new CFakePausable("link", log), 1);
    // A new model is disabled, so a pausable object is paused as soon as it is added.
    EXPECT_EQ(Take(), Events{"pause link on"});
    model.Enable(true);
    EXPECT_EQ(Take(), Events{"pause link off"});
    EXPECT_EQ(notified, 1);
    // Repeating the current state neither resumes the object again nor raises the event.
    model.Enable(true);
    EXPECT_TRUE(Take().empty());
    EXPECT_EQ(notified, 1);
    model.AddPausable(new CFakePausable("late", log), 1);
    EXPECT_TRUE(Take().empty()); // an enabled model does not pause
    model.GetEnabledChangedEvent().RemoveAllListeners(&listener);
}

TEST_F(SkinModel, EnableDisableDisconnectAllAndClearCallInOrder)
{
    // Logs the state read inside the event, which shows that IsEnabled already has its new value
    // when listeners run.
    TestSupport::CFunctionCommand listener([this] { log.push_back(model.IsEnabled() ? "event on" : "event off"); });
    model.GetEnabledChangedEvent().AddListener(&listener);
    model.AddParamProxy("p", Param("p"), nullptr, 1);
    model.AddPausable(new CFakePausable("link", log), 1);
    // The same fake type as "link", but in the plain disconnect list, so it gets no pause calls.
    model.AddDisconnectable(new CFakePausable("d", log), 1);
    // Drops the "pause link on" logged by the registration.
    Take();

    model.Enable(true);
    // Proxies are brought up to date before anything resumes, and listeners hear of it last.
    EXPECT_EQ(Take(), (Events{"update p", "pause link off", "event on"}));
    model.Enable(false);
    // The opposite order: listeners are told first, while "link" is still running.
    EXPECT_EQ(Take(), (Events{"event off", "pause link on"}));
    model.Enable(true);
    Take();
    model.DisconnectAll();
    // An enabled model is disabled first, then the plain disconnectables go before the pausable
    // ones, although "link" was registered before "d".
    EXPECT_EQ(Take(), (Events{"event off", "pause link on", "disconnect d", "disconnect link"}));
    model.DisconnectAll();
    // The first call emptied the lists and left the model disabled, so there is nothing to repeat.
    EXPECT_TRUE(Take().empty());

    model.AddDisconnectable(new CFakePausable("again", log), 1);
    model.Clear();
    // Only "again" was added since the last disconnection, so only it is disconnected. Deletion
    // then runs backwards over p, link, d, again.
    EXPECT_EQ(Take(), (Events{"disconnect again", "delete again", "delete d", "delete link", "delete p"}));
    model.Clear();
    EXPECT_TRUE(Take().empty());
    model.GetEnabledChangedEvent().RemoveAllListeners(&listener);
}

TEST_F(SkinModel, ClearDestroysOwnedObjectsNewestFirst)
{
    for (const char* name : {"1", "2", "3"})
        model.TakeOwnership(new Vantry::Core::TDestroyAdapter<CFakePausable>(new CFakePausable(name, log)));
    model.Clear();
    EXPECT_EQ(Take(), (Events{"delete 3", "delete 2", "delete 1"}));
}

TEST_F(SkinModel, RemoveObjectOfUnknownIdChangesNothing)
{
    model.AddParam("gain", &kept, nullptr, 0);
    model.AddPersistentObject("gain", nullptr, true);
    model.AddScriptExposedObject("gain", nullptr);
    int removed = 0;
    struct SCounter : Vantry::Core::TIArgCommand<Vantry::Runtime::IConstDynamicObjectsDictionary::Entry&>
    {
        // Counts removal events, keeping a reference to the local counter.
        explicit SCounter(int& count) : n(count) {}
        void Execute(Vantry::Runtime::IConstDynamicObjectsDictionary::Entry&) override { ++n; }
        int& n;
    } counter(removed);
    model.GetObjects().GetRemovedEvent().AddListener(&counter);
    const int before = Count();
    model.RemoveObject("missing");
    // An unknown id must not even raise the removal event.
    EXPECT_EQ(removed, 0);
    EXPECT_EQ(Count(), before);
    model.RemoveObject("gain");
    EXPECT_EQ(removed, 1);
    // One call also drops the id from the persistent and the script-exposed sets.
    EXPECT_EQ(model.GetPersistentObjects().FindObject("gain"), nullptr);
    EXPECT_EQ(model.GetScriptExposedObjects().FindObject("gain"), nullptr);
    // Removal doesn't cascade: the description stays registered under its own id.
    EXPECT_NE(model.GetObjects().FindObject("gain.info"), nullptr);
    // The counter is a local and dies before the model, so it has to be detached.
    model.GetObjects().GetRemovedEvent().RemoveAllListeners(&counter);
}

TEST_F(SkinModel, PersistentAndScriptExposedObjectsNeedARegisteredObject)
{
    EXPECT_FALSE(model.AddPersistentObject("missing", nullptr, true));
    EXPECT_FALSE(model.AddScriptExposedObject("missing", nullptr));
    model.AddParam("gain", &kept, nullptr, 0);
    EXPECT_TRUE(model.AddPersistentObject("gain", nullptr, true));
    // A second persistent entry is refused, whereas exposing the same object to scripts twice
    // below succeeds.
    EXPECT_FALSE(model.AddPersistentObject("gain", nullptr, true));
    EXPECT_TRUE(model.AddScriptExposedObject("gain", nullptr));
    EXPECT_TRUE(model.AddScriptExposedObject("gain", nullptr));
}

TEST_F(SkinModel, ScriptEngineIsMadeOnceUntilClear)
{
    // Without a factory there is nothing to make an engine with, so the result is null.
    EXPECT_EQ(model.GetScriptEngine(), nullptr);
    CFakeEngineFactory factory(log);
    // Returns the factory that was set before, here none.
    EXPECT_EQ(model.SetScriptEngineFactory(&factory), nullptr);
    // Setting the factory makes no engine; the first GetScriptEngine call does that, and this
    // getter only looks.
    EXPECT_EQ(model.GetScriptEngineIfMade(), nullptr);
    auto* pEngine = model.GetScriptEngine();
    ASSERT_NE(pEngine, nullptr);
    EXPECT_EQ(model.GetScriptEngine(), pEngine);
    EXPECT_EQ(factory.made, 1);
    model.Clear();
    EXPECT_EQ(Take(), (Events{"disconnect engine", "delete engine"}));
    // Clear destroys the engine but keeps the factory, so the next request makes a second one.
    EXPECT_NE(model.GetScriptEngine(), nullptr);
    EXPECT_EQ(factory.made, 2);
    // The factory is a local, so the model must drop it before the test ends. The old factory is
    // handed back.
    EXPECT_EQ(model.SetScriptEngineFactory(nullptr), &factory);
    model.Clear();
}

TEST_F(SkinModel, EventProviderIgnoresTheFilterAndKeepsItsOwnership)
{
    // Left empty, a filter like this would keep a parameter out, yet the event provider below is
    // entered.
    CSkinModelExposure filter;
    Vantry::Core::CEventProvider provider;
    EXPECT_TRUE(model.AddEventProvider("changed", &provider, &filter, 0));
    EXPECT_EQ(Vantry::Runtime::QueryInterfaceAs<Vantry::Core::IEventProvider>(model.GetObjects().FindObject("changed")),
              &provider);
    EXPECT_FALSE(model.AddEventProvider("changed", new Vantry::Core::CEventProvider, nullptr, 1));
}

TEST_F(SkinModel, NameAndIdSets)
{
    EXPECT_STREQ(model.GetName(), "");
    model.SetName("main");
    EXPECT_STREQ(model.GetName(), "main");
    model.GetReferencedIds().AddId("a.b");
    model.GetScriptExposedIds().AddId("c");
    model.Clear();
    EXPECT_FALSE(model.GetReferencedIds().Contains("a"));
    EXPECT_FALSE(model.GetScriptExposedIds().Contains("c"));
    // Clear empties both id sets but leaves the name alone.
    EXPECT_STREQ(model.GetName(), "main");
}

// An owned FOREACH that was filtered out and registered before its owned source is
// disconnected before the source is destroyed.
TEST_F(SkinModel, FilteredOutForEachLeavesItsSourceBeforeItGoes)
{
    CSkinModelExposure filter;
    // Admits "src" alone, so pEach is owned but not entered.
    filter.AddId("src");
    auto* pEach = new Vantry::AppEngine::CForEachSkinCollection("each");
    auto* pSource = new Vantry::AppEngine::CSkinCollection("src");
    pEach->ConnectSource("src", pSource);
    EXPECT_TRUE(model.AddConstCollection("each", pEach, &filter, 1));
    EXPECT_TRUE(model.AddCollection("src", pSource, &filter, 1));
    // Deletion runs newest first, so pSource goes before pEach; pEach must have let go of it by
    // then. No expectation follows, because a lingering link could only show as invalid memory
    // access.
    model.Clear();
}

TEST_F(SkinModel, FilteredOutForEachIsSafeAtDestruction)
{
    // A model of its own lets the test choose the moment of destruction and reach it without
    // calling Clear.
    auto model2 = std::make_unique<CSkinModel>(nullptr, nullptr, nullptr, nullptr);
    CSkinModelExposure filter;
    auto* pEach = new Vantry::AppEngine::CForEachSkinCollection("each");
    auto* pSource = new Vantry::AppEngine::CSkinCollection("src");
    pEach->ConnectSource("src", pSource);
    EXPECT_TRUE(model2->AddConstCollection("each", pEach, &filter, 1));
    EXPECT_TRUE(model2->AddCollection("src", pSource, nullptr, 1));
    model2.reset();
}

TEST_F(SkinModel, CurvesAndSurfacesPublishTheirAxes)
{
    EXPECT_TRUE(model.AddConstCurve("c", &curve, nullptr, 0));
    EXPECT_TRUE(model.AddSurface("s", &surface, nullptr, 0));
    struct SCase
    {
        const char* pId;
        const IConstParamInfo* pInfo;
    };
    // Each axis has an id of its own, the object's id plus a suffix, and leads to that very axis
    // description of the object.
    for (const SCase& c : {SCase{"c.x_info", &curve.GetInfo().GetXInfo()}, SCase{"c.y_info", &curve.GetInfo().GetYInfo()},
                           SCase{"s.x_info", &surface.GetInfo().GetXInfo()},
                           SCase{"s.y_info", &surface.GetInfo().GetYInfo()},
                           SCase{"s.z_info", &surface.GetInfo().GetZInfo()}})
        EXPECT_EQ(Vantry::Runtime::QueryConstInterfaceAs<IConstParamInfo>(model.GetObjects().Find(c.pId)), c.pInfo)
            << c.pId;
    // A curve has two axes, so no third id appears.
    EXPECT_EQ(model.GetObjects().Find("c.z_info"), nullptr);
}

TEST_F(SkinModel, FailingAxisStopsTheLaterAxes)
{
    // Blocks the first axis of "a", so its y axis is not tried.
    model.AddConstParam("a.x_info", &blocker, nullptr, 0);
    // Blocks the middle axis of "b": the x axis entered before it stays, and the z axis after it
    // is not tried.
    model.AddConstParam("b.y_info", &blocker, nullptr, 0);
    EXPECT_FALSE(model.AddConstSurface("a", &first, nullptr, 0));
    EXPECT_FALSE(model.AddConstSurface("b", &second, nullptr, 0));
    EXPECT_EQ(model.GetObjects().Find("a.y_info"), nullptr);
    EXPECT_NE(model.GetObjects().Find("b.x_info"), nullptr);
    EXPECT_EQ(model.GetObjects().Find("b.z_info"), nullptr);
}

TEST_F(SkinModel, ActionsAreEnteredAndOwned)
{
    CSkinModelExposure filter;
    filter.AddId("play");
    EXPECT_TRUE(model.AddAction("play", new Vantry::DataModel::Objects::CAction, &filter, 1));
    // True although "stop" is not entered: the filter left it out, and that counts as success.
    EXPECT_TRUE(model.AddAction("stop", new Vantry::DataModel::Objects::CAction, &filter, 1));
    EXPECT_FALSE(model.AddAction("play", new Vantry::DataModel::Objects::CAction, nullptr, 1));
    EXPECT_NE(model.GetObjects().Find("play"), nullptr);
    EXPECT_EQ(model.GetObjects().Find("stop"), nullptr);
    // False because the object is null; the id itself is free.
    EXPECT_FALSE(model.AddAction("none", nullptr, nullptr, 1));
}

TEST_F(SkinModel, SaveAndLoadThePersistentState)
{
    param.GetDescription().SetMax(10);
    param.SetValue(3);
    model.AddParam("gain", &param, nullptr, 0);
    ASSERT_TRUE(model.AddPersistentObject("gain", nullptr, true));
    Vantry::Serialization::CMemDataObject data;
    ASSERT_TRUE(model.Serialize(data));
    // Moves the value away from the saved 3, so getting 3 back proves the load.
    param.SetValue(7);
    EXPECT_TRUE(model.DeSerialize(data));
    EXPECT_EQ(param.GetValue(), 3);
}

TEST_F(SkinModel, NullIdCountsAsEmpty)
{
    CSkinModelExposure filter;
    filter.AddId("other");
    // With a filter the null id is simply not admitted, which succeeds silently; without one, the
    // next call fails.
    EXPECT_TRUE(model.AddParam(nullptr, &kept, &filter, 0));
    EXPECT_FALSE(model.AddParam(nullptr, &kept, nullptr, 0));
    // Only the unfiltered call logs. An empty id is refused with the same text as a duplicate,
    // although nothing is registered yet.
    ASSERT_EQ(messages.GetEntriesCount(), 1);
    EXPECT_STREQ(messages.GetEntry(0).text.GetString(),
                 "'' : this object identifier already exists, use another identifier.");
    EXPECT_EQ(Count(), 0);
}

TEST_F(SkinModel, DisconnectableActionsAndGroupsAreDisconnectedOnlyWhenEntered)
{
    CSkinModelExposure filter;
    filter.AddId("action");
    filter.AddId("group");
    EXPECT_TRUE(model.AddDisconnectableAction("action", new CFakeAction("action", log), &filter, 1));
    EXPECT_TRUE(model.AddDisconnectableAction("skipped", new CFakeAction("skipped", log), &filter, 1));
    EXPECT_TRUE(model.AddGroup("group", new CFakeGroup("group", log), &filter, 1));
    EXPECT_TRUE(model.AddConstGroup("hidden", new CFakeGroup("hidden", log), &filter, 1));
    // A refused group is not disconnected either, unlike the refused parameter in the earlier
    // test: "twice" is missing from the events below.
    EXPECT_FALSE(model.AddConstGroup("group", new CFakeGroup("twice", log), nullptr, 1));
    EXPECT_NE(model.GetObjects().Find("group"), nullptr);
    EXPECT_EQ(model.GetObjects().Find("hidden"), nullptr);
    model.DisconnectAll();
    EXPECT_EQ(Take(), (Events{"disconnect action", "disconnect group"}));
}

// Resuming a pausable object may register more of them with the model.
TEST_F(SkinModel, EnableToleratesRegistrationsFromTheObjectsItResumes)
{
    class CRegistering : public Vantry::DataModel::IDisconnectAndPause
    {
    public:
        explicit CRegistering(CSkinModel& model) : m_model(model) {}
        void Pause(bool paused) override
        {
            // Adding to a disabled model pauses at once, so this skips the call made during
            // registration and acts on the resume alone.
            if (paused)
                return;
            // Several additions can make a growing list move its storage, so Enable must not keep
            // iterators or references into it across a Pause call.
            for (int i = 0; i < 8; ++i)
                m_model.AddPausable(new CFakePausableStub, 1);
        }
        void Disconnect() override {}

    private:
        // AddPausable may use this name before its declaration, because member function bodies are
        // compiled once the whole class is known.
        class CFakePausableStub : public Vantry::DataModel::IDisconnectAndPause
        {
            void Pause(bool) override {}
            void Disconnect() override {}
        };
        CSkinModel& m_model;
    };
    CRegistering registering(model);
    // Registered before "link", so the list grows while "link" is still waiting to be resumed.
    model.AddPausable(&registering, 0);
    model.AddPausable(new CFakePausable("link", log), 1);
    model.Enable(true);
    // "on" comes from the registration; "off" shows that the walk still reached "link" after the
    // list had grown, and only once.
    EXPECT_EQ(Take(), (Events{"pause link on", "pause link off"}));
    // The registering object is a local that the model doesn't own, so the model has to drop it
    // before it goes out of scope.
    model.Clear();
}
