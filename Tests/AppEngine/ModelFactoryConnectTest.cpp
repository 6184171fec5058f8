/*
 * Checks how a factory joins objects by id when a model is built, and how those joins come apart
 * when an object is removed or the model closes. A connect command holds a target, one of its
 * methods and an id; BuildModel runs the commands, which look the ids up and hand over the typed
 * objects. Two followers in the fixture play the targets and record what they are given. Further
 * tests cover the built-in objects a factory adds, a provider that merges two events, and the
 * action that wraps a capture call.
 */
#include "Support/CommandTestSupport.h"
#include "Support/TimerTestSupport.h"

#include "AttributesTestSupport.h"

#include "Vantry/AppEngine/CAppObjectsDictionary.h"
#include "Vantry/AppEngine/CSkinModel.h"
#include "Vantry/AppEngine/CSkinModelExposure.h"
#include "Vantry/AppEngine/CSkinModelFactory.h"
#include "Vantry/AppEngine/CSkinParser.h"
#include "Vantry/AppEngine/ConnectCommands.h"
#include "Vantry/AppEngine/TActionWrapper.h"
#include "Vantry/Core/CEventProvider.h"
#include "Vantry/Core/ICommand.h"
#include "Vantry/Core/IDisconnect.h"
#include "Vantry/CoreUtilities/CEventProviderMux.h"
#include "Vantry/CoreUtilities/CMemMessageLog.h"
#include "Vantry/DataModel/IDisconnectAndPause.h"
#include "Vantry/DataModel/Objects/CCaptureParam.h"
#include "Vantry/DataModel/Objects/CCaptureString.h"
#include "Vantry/DataModel/TICaptureObjectTimerProxy.h"
#include "Vantry/DataModel/TICaptureObjectWrapper.h"

#include <gtest/gtest.h>

#include <functional>
#include <memory>
#include <string>
#include <vector>

using TestSupport::Attributes;
using Vantry::AppEngine::CAppObjectsDictionary;
using Vantry::AppEngine::CSkinModel;
using Vantry::AppEngine::CSkinModelFactory;
using Vantry::AppEngine::CSkinParser;
using Vantry::AppEngine::FindTypedObject;
using Vantry::AppEngine::TActionWrapper;
using Vantry::AppEngine::TConnectByRefCommand;
using Vantry::AppEngine::TConnectByRefWithIdCommand;
using Vantry::AppEngine::TConnectCommand;
using Vantry::Core::CEventProvider;
using Vantry::Core::ICapture;
using Vantry::Core::IMessageLog;
using Vantry::CoreUtilities::CEventProviderMux;
using Vantry::CoreUtilities::CMemMessageLog;
using Vantry::DataModel::Objects::CCaptureParam;
using Vantry::DataModel::Objects::CCaptureString;
using Vantry::DataModel::Objects::ICaptureParam;
using Vantry::DataModel::Objects::IConstAction;
using Vantry::DataModel::Objects::IConstCaptureParam;
using Vantry::Runtime::IDynamicObject;
using Vantry::Runtime::QueryInterfaceAs;

namespace DO = Vantry::DataModel::Objects;

namespace {

using Texts = std::vector<std::string>;

// Keeps error entries only, in log order, so info messages cannot upset a comparison. The texts
// are copied and stay valid after the log is cleared.
Texts Errors(const CMemMessageLog& log)
{
    Texts texts;
    for (int i = 0; i < log.GetEntriesCount(); ++i)
        if (log.GetEntry(i).type == IMessageLog::kError)
            texts.emplace_back(log.GetEntry(i).text.GetString());
    return texts;
}

// Follows the value of one source param, as a link does: it listens to the source until it
// is handed another one or null, and lets go of it when disconnected or destroyed.
class CFollower : public Vantry::Core::IDisconnect
{
public:
    ~CFollower() override { Disconnect(); }
    void Disconnect() override
    {
        // The listener is taken off before the pointer is dropped. With no source this does
        // nothing, so the destructor may call it again after the model has already done so.
        if (m_pSource)
            m_pSource->GetValueChangedEvent().RemoveAllListeners(&m_Listener);
        // Nothing is added to `sources` here, so a test can tell a plain disconnect from being
        // handed null.
        m_pSource = nullptr;
    }
    // Takes a const source, as the links do.
    void SetSource(const IConstCaptureParam* pSource)
    {
        // Leaves the old source before taking the new one, so at most one source ever holds the
        // listener.
        if (m_pSource)
            m_pSource->GetValueChangedEvent().RemoveAllListeners(&m_Listener);
        m_pSource = pSource;
        // Null is recorded too. That is how a test sees that a removal guard has handed over null.
        sources.push_back(pSource);
        if (m_pSource)
            m_pSource->GetValueChangedEvent().AddListener(&m_Listener);
    }

    std::vector<const IConstCaptureParam*> sources;
    int changes = 0;

private:
    TestSupport::CFunctionCommand m_Listener{[this] { ++changes; }};
    const IConstCaptureParam* m_pSource = nullptr;
};

// Connected by reference, as an animator or a history is; disconnecting lets go.
class CRefFollower : public Vantry::Core::IDisconnect
{
public:
    ~CRefFollower() override { Disconnect(); }
    void Connect(IConstCaptureParam& source)
    {
        // Connecting again first lets go of the current source, which counts as a disconnect if
        // there was one.
        Disconnect();
        m_pSource = &source;
        m_pSource->GetValueChangedEvent().AddListener(&m_Listener);
    }
    void Disconnect() override
    {
        if (m_pSource)
            m_pSource->GetValueChangedEvent().RemoveAllListeners(&m_Listener);
        // Only a real release is counted: a call without a source leaves the number alone, so
        // repeated disconnects do not inflate it.
        if (m_pSource)
            ++disconnects;
        m_pSource = nullptr;
    }
    void Bind(const char* pName, IConstCaptureParam& source)
    {
        // A std::string cannot be built from a null pointer, so a missing name is recorded as a
        // visible text.
        names.emplace_back(pName ? pName : "(null)");
        Connect(source);
    }

    Texts names;
    int disconnects = 0;

private:
    TestSupport::CFunctionCommand m_Listener;
    IConstCaptureParam* m_pSource = nullptr;
};

// Offers no interface at all.
class CPlainObject : public IDynamicObject
{
public:
    // Null for every interface name makes a typed lookup find the object and then fail on its
    // type, which is a different error from a missing id.
    void* QueryInterface(const char*) override { return nullptr; }
    const void* QueryConstInterface(const char*) const override { return nullptr; }
};

// A param that is also a timer proxy: records its refresh period and whether it publishes.
class CTimedParam : public CCaptureParam,
                    public virtual Vantry::DataModel::TICaptureObjectTimerProxy<IConstCaptureParam, ICaptureParam>,
                    public virtual Vantry::DataModel::TICaptureObjectWrapper<double, DO::IConstParamInfo>
{
public:
    void Update() override { ++updates; }
    void EnableUpdate(bool) override {}
    void SetRefreshTime(int periodMs) override { period = periodMs; }
    int GetRefreshTime() const override { return period; }
    void Disconnect() override {}

    // Starts at 50 so that a test can tell a period that was set from one that was left alone.
    int period = 50;
    int updates = 0;
};

// Records whether the model holds it paused.
class CPausable : public Vantry::DataModel::IDisconnectAndPause
{
public:
    void Pause(bool pause) override { paused = pause; }
    void Disconnect() override {}

    bool paused = false;
};

// A counted user capture, as a skin UI offers it.
class CConnectCountedCapture : public ICapture
{
public:
    Vantry::Core::IEventProvider& GetBeginCaptureEvent() const override { return m_Begin; }
    Vantry::Core::IEventProvider& GetEndCaptureEvent() const override { return m_End; }
    bool IsCapturing() const override { return m_nCount > 0; }
    void BeginCapture() override
    {
        // Only the outermost begin raises the event: of two nested calls, the first takes the
        // count from 0 to 1 and notifies, the second does not.
        if (m_nCount++ == 0)
            m_Begin.Notify();
        // Runs on every begin, after the count has gone up, so the hook may start another capture
        // from inside this one.
        if (onBegin)
            onBegin();
    }
    void EndCapture() override
    {
        // An end without a begin is ignored, so the count cannot go below zero. The event is
        // raised only when the last open capture ends.
        if (m_nCount > 0 && --m_nCount == 0)
            m_End.Notify();
    }

    std::function<void()> onBegin;

private:
    mutable CEventProvider m_Begin;
    mutable CEventProvider m_End;
    int m_nCount = 0;
};

class ModelFactoryConnect : public ::testing::Test
{
protected:
    // The followers are disconnected when the model closes, as the model's links are.
    ModelFactoryConnect()
    {
        // Registering the followers lets the model disconnect them when it closes. They are passed
        // with 0 because they are fixture members and not the model's to delete.
        model.AddDisconnectable(&follower, 0);
        model.AddDisconnectable(&refFollower, 0);
    }
    // Cleared in the body, while the followers and the rest of the fixture are still alive.
    ~ModelFactoryConnect() override { model.Clear(); }

    IConstCaptureParam* Param(const char* pId)
    {
        return QueryInterfaceAs<IConstCaptureParam>(model.GetObjects().FindObject(pId));
    }

    TestSupport::CHeldInvoker invoker;
    TestSupport::CHandTimerSource timer;
    CMemMessageLog modelLog;
    CMemMessageLog log;
    CSkinParser parser{&log};
    // Declared before the model: the model's guards may reach them until it is cleared.
    CFollower follower;
    CRefFollower refFollower;
    CSkinModel model{&timer, &invoker, nullptr, &modelLog};
};

} // namespace

// Connect commands.

TEST_F(ModelFactoryConnect, AnElementMayNameAnObjectRegisteredLater)
{
    CSkinModelFactory factory(&log, &parser, &model, nullptr);
    // No object called "gain" exists yet. The command only stores the id, and the lookup waits for
    // BuildModel, so document order does not matter.
    factory.AddConnectCommand(&follower, &CFollower::SetSource, "gain");
    factory.AddConnectByRefCommand(&refFollower, &CRefFollower::Connect, "gain");
    // The test never deletes this param: the final 1 hands it over, in contrast to the 0 used for
    // objects the test owns.
    ASSERT_TRUE(model.AddParam("gain", new CCaptureParam(), nullptr, 1));
    EXPECT_TRUE(factory.BuildModel());
    // Exactly one entry shows that the setter ran once, during the build, and not when the command
    // was added.
    ASSERT_EQ(follower.sources.size(), 1U);
    EXPECT_EQ(follower.sources[0], Param("gain"));
    EXPECT_EQ(Errors(modelLog), Texts{});
}

TEST_F(ModelFactoryConnect, TheLookupNamesTheMissingIdOrTheKindItWanted)
{
    CAppObjectsDictionary registry(&log);
    CPlainObject plain;
    ASSERT_TRUE(registry.Add("plain", &plain, false));
    // Each row pairs a typed lookup, with reporting switched on, with the words its error must use
    // for that type. The pointer found turns into a bool, false for null.
    const std::vector<std::pair<std::function<bool(const char*)>, std::string>> kinds = {
        {[&](const char* p) { return FindTypedObject<DO::IConstParamInfo>(registry, p, true); }, "parameter info"},
        {[&](const char* p) { return FindTypedObject<DO::IConstCaptureParam>(registry, p, true); }, "read only parameter"},
        {[&](const char* p) { return FindTypedObject<DO::ICaptureParam>(registry, p, true); }, "parameter"},
        {[&](const char* p) { return FindTypedObject<DO::IConstCaptureCurve>(registry, p, true); }, "read only curve"},
        {[&](const char* p) { return FindTypedObject<DO::ICaptureCurve>(registry, p, true); }, "curve"},
        {[&](const char* p) { return FindTypedObject<DO::IConstCaptureSurface>(registry, p, true); }, "read only surface"},
        {[&](const char* p) { return FindTypedObject<DO::ICaptureSurface>(registry, p, true); }, "surface"},
        {[&](const char* p) { return FindTypedObject<DO::IConstCaptureString>(registry, p, true); }, "read only string"},
        {[&](const char* p) { return FindTypedObject<DO::ICaptureString>(registry, p, true); }, "string"},
        {[&](const char* p) { return FindTypedObject<DO::IConstCaptureCustomProperty>(registry, p, true); },
         "read only custom property"},
        {[&](const char* p) { return FindTypedObject<DO::ICaptureCustomProperty>(registry, p, true); },
         "custom property"},
        {[&](const char* p) { return FindTypedObject<DO::IConstCollection>(registry, p, true); }, "read only collection"},
        {[&](const char* p) { return FindTypedObject<IConstAction>(registry, p, true); }, "action"},
        {[&](const char* p) { return FindTypedObject<Vantry::Core::IEventProvider>(registry, p, true); }, "event"},
    };
    for (const auto& [find, word] : kinds)
    {
        // Clears the log for each row, so the four messages compared below belong to one type
        // alone.
        log.Clear();
        // The object exists but has the wrong type, and this is the one case whose message names
        // the wanted kind. The other three report an object that does not exist.
        EXPECT_FALSE(find("plain"));
        EXPECT_FALSE(find("missing"));
        EXPECT_FALSE(find(""));
        // A null id is reported just like an empty one, with nothing before the colon.
        EXPECT_FALSE(find(nullptr));
        EXPECT_EQ(Errors(log), (Texts{"plain: Unknown " + word + " identifier (wrong object type).",
                                      "missing: Unknown identifier (object does not exist).",
                                      ": Unknown identifier (object does not exist).",
                                      ": Unknown identifier (object does not exist)."}))
            << word;
    }
}

TEST_F(ModelFactoryConnect, AWrongTypeFailsTheCommandWithoutCallingAndARegistryWithoutLogStaysSilent)
{
    // A string is registered where the command wants a param, so the id is found and only the type
    // is wrong.
    ASSERT_TRUE(model.AddString("text", new CCaptureString("t"), nullptr, 1));
    TConnectCommand<CFollower, const IConstCaptureParam> command(&model.GetObjects(), &follower, &CFollower::SetSource,
                                                           "text");
    // Execute returns false and the setter is not called. A target never gets null because of a
    // failed lookup.
    EXPECT_FALSE(command.Execute());
    EXPECT_TRUE(follower.sources.empty());
    EXPECT_EQ(Errors(modelLog), Texts{"text: Unknown read only parameter identifier (wrong object type)."});
    // Without a log the lookup still fails but says nothing, so the error count stays at 1 from
    // the first command. The log is put back before the fixture closes the model.
    model.GetObjects().SetMessageLog(nullptr);
    TConnectCommand<CFollower, const IConstCaptureParam> missing(&model.GetObjects(), &follower, &CFollower::SetSource,
                                                           nullptr);
    EXPECT_FALSE(missing.Execute());
    EXPECT_EQ(Errors(modelLog).size(), 1U);
    model.GetObjects().SetMessageLog(&modelLog);
}

TEST_F(ModelFactoryConnect, AConnectionByNameHandsTheNameOrElseTheId)
{
    ASSERT_TRUE(model.AddParam("gain", new CCaptureParam(), nullptr, 1));
    // "gain" is the id to look up and "g" the name to pass on. In the second command the name is
    // null, so the id takes its place.
    TConnectByRefWithIdCommand<CRefFollower, IConstCaptureParam> named(&model.GetObjects(), &refFollower,
                                                                       &CRefFollower::Bind, "gain", "g");
    TConnectByRefWithIdCommand<CRefFollower, IConstCaptureParam> unnamed(&model.GetObjects(), &refFollower,
                                                                         &CRefFollower::Bind, "gain", nullptr);
    EXPECT_TRUE(named.Execute());
    // The follower is already bound by the first command; its Connect releases that source before
    // it listens again.
    EXPECT_TRUE(unnamed.Execute());
    EXPECT_EQ(refFollower.names, (Texts{"g", "gain"}));
}

// Removal guards.

TEST_F(ModelFactoryConnect, AnObjectRemovedFromTheRegistryIsLetGoOfBeforeItIsDestroyed)
{
    // The test owns both params, so it can destroy one right after its removal, as the steps below
    // need.
    auto pParam = std::make_unique<CCaptureParam>();
    auto pOther = std::make_unique<CCaptureParam>();
    // Registered without derived objects, which would outlive the removal.
    Vantry::AppEngine::CSkinModelExposure onlyIds;
    onlyIds.AddId("item.gain");
    onlyIds.AddId("other");
    ASSERT_TRUE(model.AddParam("item.gain", pParam.get(), &onlyIds, 0));
    ASSERT_TRUE(model.AddParam("other", pOther.get(), &onlyIds, 0));
    {
        // The factory lives only in this block, which shows that the removal guards set up by the
        // build do not depend on it.
        CSkinModelFactory factory(&log, &parser, &model, nullptr);
        factory.AddConnectCommand(&follower, &CFollower::SetSource, "item.gain");
        factory.AddConnectByRefCommand(&refFollower, &CRefFollower::Connect, "item.gain");
        ASSERT_TRUE(factory.BuildModel());
    }
    // As a collection item's teardown does: the ids go, then the objects.
    model.RemoveObject("other");
    // Removing an unrelated id must not disturb the follower: it still has only the source from
    // the build.
    EXPECT_EQ(follower.sources.size(), 1U);
    // The removal has to come before the reset. It makes the followers take their listeners off
    // while the param still exists; in the other order they would call into freed memory.
    model.RemoveObject("item.gain");
    pParam.reset();
    ASSERT_EQ(follower.sources.size(), 2U);
    // The two kinds of target let go differently: one is handed null through its setter, the other
    // takes a reference, which cannot be null, and is disconnected instead.
    EXPECT_EQ(follower.sources[1], nullptr);
    EXPECT_EQ(refFollower.disconnects, 1);
    // Changing and closing the model reach nothing freed.
    pOther->SetValue(1.0);
    model.SetEnabled(false);
    model.Clear();
}

TEST_F(ModelFactoryConnect, TheGuardsAreDisarmedWhenTheModelCloses)
{
    ASSERT_TRUE(model.AddParam("gain", new CCaptureParam(), nullptr, 1));
    CSkinModelFactory factory(&log, &parser, &model, nullptr);
    factory.AddConnectCommand(&follower, &CFollower::SetSource, "gain");
    ASSERT_TRUE(factory.BuildModel());
    // Closing disconnects the targets and also drops the guards, so the removal that follows calls
    // no setter and the list of sources stays at one entry.
    model.DisconnectAll();
    model.RemoveObject("gain");
    EXPECT_EQ(follower.sources.size(), 1U);
    follower.SetSource(nullptr);
}

// Built-in objects.

TEST_F(ModelFactoryConnect, AliveSwitchesTheModelAndItsRefreshedAndPausedObjects)
{
    // Added with 1, so the model deletes it, while the pausable below is a local added with 0.
    auto* pMeter = new CTimedParam();
    ASSERT_TRUE(model.AddParamWithTimerProxy("meter", pMeter, nullptr, 1));
    CPausable link;
    model.AddPausable(&link, 0);
    // The "alive" param is asked for by id here, since no document is parsed that could refer to
    // it.
    model.GetReferencedIds().AddId("alive");
    CSkinModelFactory factory(&log, &parser, &model, nullptr);
    factory.CreateBuiltInObjects(Attributes({}), false);
    auto* pAlive = QueryInterfaceAs<ICaptureParam>(model.GetObjects().FindObject("alive"));
    ASSERT_NE(pAlive, nullptr);
    // Read during the build: the model is off until its end.
    EXPECT_EQ(pAlive->GetValue(), 0.0);
    EXPECT_TRUE(link.paused);
    EXPECT_EQ(pAlive->GetInfo().GetMax(), 1.0);
    EXPECT_EQ(pAlive->GetInfo().GetDefault(), 1.0);
    EXPECT_EQ(pAlive->GetInfo().GetType(), DO::eParamTypeBoolean);
    // The end of the build switches the model on, which turns "alive" from 0 to 1 and releases the
    // paused link.
    ASSERT_TRUE(factory.BuildModel());
    EXPECT_EQ(pAlive->GetValue(), 1.0);
    EXPECT_FALSE(link.paused);
    // The build may already have refreshed the meter, so the check further down measures the
    // difference from here and not a fixed number.
    const int updates = pMeter->updates;
    int changes = 0;
    TestSupport::CFunctionCommand counter([&changes] { ++changes; });
    pAlive->GetValueChangedEvent().AddListener(&counter);
    pAlive->SetValue(0.0);
    EXPECT_FALSE(model.IsEnabled());
    EXPECT_TRUE(link.paused);
    // Switching on again refreshes the meter exactly once. Together with the switch off, the param
    // has raised two change events.
    pAlive->SetValue(1.0);
    EXPECT_TRUE(model.IsEnabled());
    EXPECT_FALSE(link.paused);
    EXPECT_EQ(pMeter->updates, updates + 1);
    EXPECT_EQ(changes, 2);
    // The counter and the link are locals, so the listener is removed and the model cleared before
    // they go out of scope.
    pAlive->GetValueChangedEvent().RemoveAllListeners(&counter);
    model.Clear();
}

TEST_F(ModelFactoryConnect, RootRefreshAttributesSetThePeriodsOfTheObjectsAlreadyThere)
{
    auto* pX = new CTimedParam();
    auto* pY = new CTimedParam();
    ASSERT_TRUE(model.AddParamWithTimerProxy("X", pX, nullptr, 1));
    ASSERT_TRUE(model.AddParamWithTimerProxy("Y", pY, nullptr, 1));
    CSkinModelFactory factory(&log, &parser, &model, nullptr);
    // No refresh attributes are given, so both periods keep their initial 50.
    factory.CreateBuiltInObjects(Attributes({}), false);
    EXPECT_EQ(pX->period, 50);
    EXPECT_EQ(pY->period, 50);
    // The part before "_refresh_time" is the id of the object: X goes to 20 and Y stays at 50.
    factory.CreateBuiltInObjects(Attributes({{"X_refresh_time", "20"}}), false);
    EXPECT_EQ(pX->period, 20);
    EXPECT_EQ(pY->period, 50);
    // The general period applies to objects without one of their own: Y becomes 100, while X takes
    // its own value of 30.
    factory.CreateBuiltInObjects(Attributes({{"refresh_time_ms", "100"}, {"X_refresh_time", "30"}}), false);
    EXPECT_EQ(pX->period, 30);
    EXPECT_EQ(pY->period, 100);
}

TEST_F(ModelFactoryConnect, TheCaptureObjectsExistOnlyWithASkinUIAndNoTargetAndAreMadeOnce)
{
    // The ids are marked as referenced up front, so if an object is absent below, the cause is the
    // skin UI or the target and not a missing reference.
    for (const char* pId : {"gui.BeginCapture", "gui.EndCapture", "gui.capturing"})
        model.GetReferencedIds().AddId(pId);
    CConnectCountedCapture skinUI;
    {
        CSkinModelFactory factory(&log, &parser, &model, nullptr);
        // This factory has no skin UI yet, so nothing is made.
        factory.CreateBuiltInObjects(Attributes({}), false);
        EXPECT_EQ(model.GetObjects().FindObject("gui.capturing"), nullptr);
        CSkinModel child(&timer, &invoker, nullptr, nullptr);
        // This factory has a skin UI but also a target model as its last argument. It makes the
        // capture objects in neither the child nor the target.
        CSkinModelFactory itemFactory(&log, &parser, &child, &model);
        itemFactory.SetSkinUI(&skinUI);
        itemFactory.CreateBuiltInObjects(Attributes({}), false);
        EXPECT_EQ(model.GetObjects().FindObject("gui.capturing"), nullptr);
        EXPECT_EQ(child.GetObjects().FindObject("gui.capturing"), nullptr);
        // The child is a local of this block and is cleared before the block ends.
        child.Clear();
        factory.SetSkinUI(&skinUI);
        factory.CreateBuiltInObjects(Attributes({}), false);
        // The second call must find the objects already there. Adding the same ids again would
        // show up as errors in the model's log, which is checked next.
        factory.CreateBuiltInObjects(Attributes({}), false);
    }
    EXPECT_EQ(Errors(modelLog), Texts{});
    auto* pBegin = QueryInterfaceAs<IConstAction>(model.GetObjects().FindObject("gui.BeginCapture"));
    auto* pEnd = QueryInterfaceAs<IConstAction>(model.GetObjects().FindObject("gui.EndCapture"));
    IConstCaptureParam* pCapturing = Param("gui.capturing");
    ASSERT_NE(pBegin, nullptr);
    ASSERT_NE(pEnd, nullptr);
    ASSERT_NE(pCapturing, nullptr);
    EXPECT_STREQ(pCapturing->GetInfo().GetName(), "User Capture");
    EXPECT_STREQ(pCapturing->GetInfo().GetComment(), "Reflects the state of GUI user capture");
    int changes = 0;
    TestSupport::CFunctionCommand counter([&changes] { ++changes; });
    pCapturing->GetValueChangedEvent().AddListener(&counter);
    // The lookup gives a const action, but Execute is not const, so the const is cast away for the
    // call.
    const_cast<IConstAction*>(pBegin)->Execute();
    // The action begins a capture on the skin UI, whose begin event updates the param. Ending it
    // brings the value back to 0, so the counter sees two changes.
    EXPECT_EQ(pCapturing->GetValue(), 1.0);
    const_cast<IConstAction*>(pEnd)->Execute();
    EXPECT_EQ(pCapturing->GetValue(), 0.0);
    EXPECT_EQ(changes, 2);
    pCapturing->GetValueChangedEvent().RemoveAllListeners(&counter);
    // The skin UI outlives its model.
    model.Clear();
}

namespace {

// An event provider that records when a listener leaves it.
class CRecordingProvider : public CEventProvider
{
public:
    CRecordingProvider(Texts& log, std::string name) : m_Log(log), m_Name(std::move(name)) {}
    void RemoveAllListeners(Vantry::Core::ICommand* pCommand) override
    {
        // The name goes into a list shared by both providers, so the order in which they are left
        // can be compared.
        m_Log.push_back(m_Name);
        CEventProvider::RemoveAllListeners(pCommand);
    }

private:
    Texts& m_Log;
    std::string m_Name;
};

} // namespace

// A listener added to the mux hears both providers. When the mux is destroyed it detaches from
// them in reverse order, the second one first.
TEST(EventProviderMux, FiresOnEitherSourceAndLeavesTheSecondFirst)
{
    Texts removals;
    CRecordingProvider first(removals, "first");
    CRecordingProvider second(removals, "second");
    int fired = 0;
    TestSupport::CFunctionCommand counter([&fired] { ++fired; });
    {
        CEventProviderMux mux(first, second);
        // The counter is never removed by hand; leaving the block has to end its link to both
        // providers.
        mux.AddListener(&counter);
        first.Notify();
        second.Notify();
        EXPECT_EQ(fired, 2);
    }
    EXPECT_EQ(removals, (Texts{"second", "first"}));
    // With the mux gone this event must reach nobody, so the count stays at 2.
    first.Notify();
    EXPECT_EQ(fired, 2);
}

// The capture action.

TEST(CaptureActionWrapper, ANestedRunKeepsRunningUntilBothReturn)
{
    CConnectCountedCapture capture;
    TActionWrapper<ICapture> action(&capture, &ICapture::BeginCapture);
    std::vector<bool> running;
    TestSupport::CFunctionCommand onRunning([&] { running.push_back(action.IsRunning()); });
    action.GetRunningChangedEvent().AddListener(&onRunning);
    bool nested = false;
    capture.onBegin = [&] {
        // Stops the recursion after one level, since the inner Execute calls this hook again.
        if (nested)
            return;
        nested = true;
        action.Execute();
        // The inner run has returned but the outer one has not, so the action must still count as
        // running.
        EXPECT_TRUE(action.IsRunning());
    };
    action.Execute();
    EXPECT_FALSE(action.IsRunning());
    // Two nested runs give one change to true and one to false: the inner run raises no event of
    // its own.
    EXPECT_EQ(running, (std::vector<bool>{true, false}));
    // Both runs began a capture and none was ended, so the count stands at 2. Running describes
    // the call, not the capture it started.
    EXPECT_TRUE(capture.IsCapturing());
    action.GetRunningChangedEvent().RemoveAllListeners(&onRunning);
}

TEST(CaptureActionWrapper, DisablingFiresOnceAndExecuteIgnoresTheState)
{
    CConnectCountedCapture capture;
    TActionWrapper<ICapture> action(&capture, &ICapture::BeginCapture);
    int changes = 0;
    TestSupport::CFunctionCommand counter([&changes] { ++changes; });
    action.GetEnableChangedEvent().AddListener(&counter);
    EXPECT_TRUE(action.IsEnabled());
    action.SetEnabled(false);
    // Setting the same state again raises no event, so the count stays at 1.
    action.SetEnabled(false);
    EXPECT_EQ(changes, 1);
    EXPECT_FALSE(action.IsEnabled());
    // The enabled state is only information for callers: Execute begins the capture even when the
    // action is disabled. Code that must respect the state has to ask IsEnabled first.
    action.Execute();
    EXPECT_TRUE(capture.IsCapturing());
    EXPECT_STREQ(action.GetInfo().GetName(), "");
    action.GetEnableChangedEvent().RemoveAllListeners(&counter);
}
