/*
 * Builds actions, triggers and timers from XML fragments and checks their messages and their runs.
 * A test usually builds a fragment, fires an event or executes an action, reads what was noted,
 * and calls ClearAll before the next fragment, since the model, log and run list are shared
 * through the fixture. Posted calls and timer ticks happen only when a test asks for them, which
 * lets it look at the state in between. The counted capture shows how long a user gesture is held
 * open by the triggers.
 */
#include "AttributesTestSupport.h"
#include "ModelElementsTestSupport.h"

#include "Vantry/AppEngine/CActionTrigger.h"
#include "Vantry/AppEngine/ICustomAction.h"
#include "Vantry/AppEngine/ICustomActionFactory.h"
#include "Vantry/Core/ICapture.h"
#include "Vantry/DataModel/Objects/CAction.h"
#include "Vantry/DataModel/Objects/CCaptureParam.h"
#include "Vantry/DataModel/Objects/IAction.h"

#include <gtest/gtest.h>

#include <fstream>
#include <string>

using TestSupport::Texts;
using Vantry::AppEngine::CSkinModel;
using Vantry::AppEngine::CSkinModelFactory;
using Vantry::Core::IMessageLog;
using Vantry::DataModel::Objects::ICaptureParam;
using Vantry::DataModel::Objects::IConstAction;
using Vantry::Runtime::QueryInterfaceAs;

namespace {

// The skin UI's counted user capture.
class CCountedCapture : public Vantry::Core::ICapture
{
public:
    // BeginCapture and EndCapture raise neither of these events; the tests read the counters
    // instead.
    Vantry::Core::IEventProvider& GetBeginCaptureEvent() const override { return m_Begin; }
    Vantry::Core::IEventProvider& GetEndCaptureEvent() const override { return m_End; }
    bool IsCapturing() const override { return count > 0; }
    void BeginCapture() override
    {
        // Only the step from 0 to 1 is a begin. Two nested captures give a count of 2 but one
        // begin, and later one end.
        if (count++ == 0)
            ++begins;
    }
    void EndCapture() override
    {
        // An end without a begin is ignored, so these methods do not take the count below zero.
        if (count > 0 && --count == 0)
            ++ends;
    }

    void Reset() { count = begins = ends = 0; }

    int count = 0;
    int begins = 0;
    int ends = 0;

private:
    // Mutable because the const getters hand out non-const references.
    mutable Vantry::Core::CEventProvider m_Begin;
    mutable Vantry::Core::CEventProvider m_End;
};

// Makes a custom action that notes its runs.
class CNotingActionFactory : public Vantry::AppEngine::ICustomActionFactory
{
public:
    // Counts into its factory's member through a reference, so the factory has to live as long as
    // any action that may still run.
    class CAction : public Vantry::AppEngine::ICustomAction
    {
    public:
        explicit CAction(int& runs) : m_Runs(runs) {}
        void Execute() override { ++m_Runs; }
        IMessageLog* SetMessageLog(IMessageLog* pLog) override { return pLog; }
        bool Link(Vantry::AppEngine::IAppModelConnect&) override { return true; }
        void Unlink() override {}

    private:
        int& m_Runs;
    };

    void SetMessageLog(IMessageLog*) override {}
    Vantry::AppEngine::ICustomAction* Create(const Vantry::Containers::IConstNamedAttributes&) override
    {
        // The factory keeps no pointer to the action, so freeing it is up to the caller.
        return new CAction(runs);
    }
    // The sum over all actions made by this factory.
    int runs = 0;
};

class ModelActionElements : public TestSupport::CModelElementsTest
{
protected:
    // Null means either that the id is unknown or that its object is not an action. Callers that
    // execute the result directly have just asserted that the build succeeded.
    IConstAction* FindAction(const char* pId)
    {
        Vantry::Runtime::IDynamicObject* pObject = model.GetObjects().Find(pId);
        return pObject ? QueryInterfaceAs<IConstAction>(pObject) : nullptr;
    }
    // Builds with every id referenced and the capture as the skin UI.
    bool BuildWithUI(const std::string& body)
    {
        return Build(body, false, [this](CSkinModelFactory& factory) { factory.SetSkinUI(&capture); });
    }

    CCountedCapture capture;
};

// The opener of the system replaced by a script that notes each text it is given.
class OpenUrlActions : public ModelActionElements
{
protected:
    // The script's text contains the record's path, so m_Record has to stay declared before
    // m_Tool: members are initialised in the order of their declaration. The script joins its
    // arguments into one line and appends it, so several openings leave one line each.
    OpenUrlActions()
        : m_Record(folder / "opened"),
          m_Tool("VANTRY_OPEN_TOOL",
                 folder.MakeScript("open-tool", "printf '%s\\n' \"$*\" >> '" + m_Record + "'\n").c_str())
    {
    }

    // The texts opened since the last call.
    Texts TakeOpened()
    {
        // With nothing opened there is no file: the read loop ends at once, the removal fails
        // harmlessly and the result is empty. Tests call this straight after Execute, so they
        // depend on the script having written its line by then.
        Texts opened;
        {
            // The inner block closes the file before it is removed.
            std::ifstream file(m_Record);
            for (std::string line; std::getline(file, line);)
                opened.push_back(line);
        }
        std::remove(m_Record.c_str());
        return opened;
    }

    std::string m_Record;
    FileSystemTest::CScopedEnvironment m_Tool;
};

} // namespace

TEST_F(OpenUrlActions, BadElementsGiveTheirMessages)
{
    // Each row spoils one attribute and expects exactly one message. The third shows that function
    // names are case-sensitive.
    const std::pair<const char*, const char*> cases[] = {
        {R"X(<FUNCTION_INVOKE_ACTION function="OpenUrl" arg_url="'x'"/>)X", "Cannot create action, id field is empty."},
        {R"X(<FUNCTION_INVOKE_ACTION id="a" arg_url="'x'"/>)X", "Cannot create action, 'function' field is empty."},
        {R"X(<FUNCTION_INVOKE_ACTION id="a" function="openUrl" arg_url="'x'"/>)X", "openUrl: unkown function"},
        {R"X(<FUNCTION_INVOKE_ACTION id="a" function="OpenUrl"/>)X", "Cannot create action, 'arg_url' field is empty."},
    };
    for (const auto& [pBody, pMessage] : cases)
    {
        EXPECT_FALSE(Build(pBody, false)) << pBody;
        EXPECT_EQ(Messages(), Texts{pMessage}) << pBody;
        ClearAll();
    }
    // An id nothing refers to makes nothing, silently, even with a bad function.
    EXPECT_TRUE(Build(R"X(<FUNCTION_INVOKE_ACTION id="a" function="Other"/>)X"));
    EXPECT_EQ(FindAction("a"), nullptr);
    EXPECT_EQ(Messages(), Texts{});
}

TEST_F(OpenUrlActions, AQuotedTextIsTheUrlAndAnythingElseAnId)
{
    ASSERT_TRUE(Build(R"X(<FUNCTION_INVOKE_ACTION id="a" function="OpenUrl" arg_url="'https://x.org/?a=1'"/>
                          <FUNCTION_INVOKE_ACTION id="b" function="OpenUrl" arg_url="''"/>)X",
                      false));
    // The second action has a valid but empty text: it builds and can be executed, yet opens
    // nothing, so two runs leave one line.
    FindAction("a")->Execute();
    FindAction("b")->Execute();
    EXPECT_EQ(TakeOpened(), Texts{"https://x.org/?a=1"});
    ClearAll();

    // A text needs a quote at both ends. A single quote character is not taken as both, and these
    // values are looked up as ids. An attribute that is present but empty also ends in the lookup,
    // while a missing one gives the message of the previous test.
    for (const char* pUrl : {"'", "'x", "x'", ""})
    {
        const std::string body =
            std::string(R"X(<FUNCTION_INVOKE_ACTION id="a" function="OpenUrl" arg_url=")X") + pUrl + "\"/>";
        EXPECT_FALSE(Build(body, false)) << pUrl;
        EXPECT_EQ(Messages(), Texts{std::string(pUrl) + ": Unknown identifier (object does not exist)."}) << pUrl;
        ClearAll();
    }

    // The pre-parse notes the id, so the string is made.
    ASSERT_TRUE(Build(R"X(<REQUIRED_OBJECTS object_ids="a"/><STRING id="u" default="mailto:me@x.org"/>
                          <FUNCTION_INVOKE_ACTION id="a" function="OpenUrl" arg_url="u"/>)X"));
    FindAction("a")->Execute();
    EXPECT_EQ(TakeOpened(), Texts{"mailto:me@x.org"});
    // Closed, the action forgets its string.
    model.DisconnectAll();
    // The action itself is still in the model after DisconnectAll, so it can be found and
    // executed.
    FindAction("a")->Execute();
    EXPECT_EQ(TakeOpened(), Texts{});
}

TEST_F(OpenUrlActions, OnlyWebAndMailAddressesAreOpened)
{
    // The scheme is compared without regard to case, the web schemes need both slashes, and a
    // leading space is not trimmed away.
    const std::pair<const char*, bool> cases[] = {
        {"https://a", true},      {"HTTP://b", true},     {"mailto:c", true}, {"file:///etc/passwd", false},
        {"/usr/bin/x", false},    {"javascript:y", false}, {"", false},      {"http:/d", false},
        {" https://e", false},
    };
    for (const auto& [pUrl, opened] : cases)
    {
        const std::string body =
            std::string(R"X(<FUNCTION_INVOKE_ACTION id="a" function="OpenUrl" arg_url="')X") + pUrl + "'\"/>";
        // A refused address does not fail the build; the refusal comes when the action is
        // executed.
        ASSERT_TRUE(Build(body, false)) << pUrl;
        FindAction("a")->Execute();
        EXPECT_EQ(TakeOpened(), opened ? Texts{pUrl} : Texts{}) << pUrl;
        ClearAll();
    }
}

TEST_F(ModelActionElements, ScriptActions)
{
    // Without an engine; a lower-case type is a custom type.
    EXPECT_FALSE(Build(R"X(<ACTION type="Script" id="a" script="x"/>)X", false));
    EXPECT_EQ(Messages(), Texts{"no script engine available, cannot use script actions."});
    ClearAll();
    EXPECT_FALSE(Build(R"X(<ACTION type="script" id="a" script="x"/>)X", false));
    EXPECT_EQ(Messages(), Texts{"script: unkown action type"});
    ClearAll();
    EXPECT_FALSE(Build(R"X(<ACTION id="a"/>)X", false));
    EXPECT_EQ(Messages(), Texts{": unkown action type"});
    ClearAll();

    TestSupport::CRecordingScriptEngineFactory engines;
    model.SetScriptEngineFactory(&engines);
    EXPECT_FALSE(Build(R"X(<ACTION type="Script" script="x"/>)X", false));
    // With an engine available, the missing id is what stops the element.
    EXPECT_EQ(Messages(), Texts{"cannot create script action, id field is empty"});
    ClearAll();

    ASSERT_TRUE(Build(R"X(<REQUIRED_OBJECTS object_ids="a.enabled"/>
                          <ACTION type="Script" id="a" script="this.run();" requires="p;q" name="Run"
                                  enabled="false" persistent="1" exposed="true"/>
                          <ACTION type="Script" id="b" script="never"/>)X"));
    // One command is compiled, for "a". The reference to "a.enabled" is enough to have "a" made,
    // while nothing refers to "b" and its script is not compiled.
    EXPECT_EQ(engines.record.calls, Texts{"command this.run(); as a"});
    IConstAction* pAction = FindAction("a");
    ASSERT_NE(pAction, nullptr);
    EXPECT_EQ(FindAction("b"), nullptr);
    EXPECT_STREQ(pAction->GetInfo().GetName(), "Run");
    EXPECT_FALSE(pAction->IsEnabled());
    EXPECT_NE(model.GetObjects().Find("a.enabled"), nullptr);
    // The first id is exposed by its own attribute, the other two by the list in "requires",
    // although the model has no objects of those names.
    for (const char* pId : {"a", "p", "q"})
        EXPECT_TRUE(model.GetScriptExposedIds().Contains(pId)) << pId;
    EXPECT_NE(model.GetPersistentObjects().Find("a"), nullptr);
    // The action starts disabled, so this run does nothing. Once "a.enabled" is set to 1 the
    // second one runs the script, which leaves a single entry.
    pAction->Execute();
    QueryInterfaceAs<ICaptureParam>(model.GetObjects().Find("a.enabled"))->SetValue(1);
    pAction->Execute();
    EXPECT_EQ(engines.record.runs, Texts{"this.run();"});
    ClearAll();

    // A template build compiles no script.
    {
        // The steps are taken one by one here. The element handlers and the root name have to be
        // in place before the file is parsed, and the model is built from what the parse
        // collected.
        CSkinModelFactory factory(&log, &parser, &model, nullptr);
        factory.CreateBuiltInObjects(TestSupport::Attributes({}), true);
        factory.RegisterElementHandlers();
        model.GetReferencedIds().AddId("*");
        AddEvent("e");
        parser.SetRootElementName("ITEM");
        const std::string item = folder.MakeFile("item.xml", R"X(<ITEM><ACTION type="Script" id="a" script="x"/>
                                                     <ACTION_TRIGGER script="y" event_id="e"/></ITEM>)X");
        ASSERT_TRUE(parser.ParseFile(item.c_str()));
        factory.BuildModel();
    }
    EXPECT_NE(FindAction("a"), nullptr);
    FindAction("a")->Execute();
    events.back().Notify();
    // ClearAll does not touch the engine's record, so these are still the entries of the first
    // half: the template build added no command, and neither the action nor the trigger added a
    // run.
    EXPECT_EQ(engines.record.calls, Texts{"command this.run(); as a"});
    EXPECT_EQ(engines.record.runs, Texts{"this.run();"});
    ClearAll();
    // The engine factory is local to this test while the model belongs to the fixture, so the
    // model has to let go of it first.
    model.SetScriptEngineFactory(nullptr);
}

TEST_F(ModelActionElements, CustomActionsOfARegisteredType)
{
    CNotingActionFactory factory;
    const auto registerFactory = [&factory](CSkinModelFactory& modelFactory) {
        // The lower-case type is unknown until a factory is registered under that name.
        // Registration is made on the model factory of one build, so each Build below is given
        // this function.
        modelFactory.RegisterCustomActionFactory("script", &factory, false);
    };
    ASSERT_TRUE(Build(R"X(<ACTION type="script" id="a" persistent="1" exposed="1"/>)X", false, registerFactory));
    ASSERT_NE(FindAction("a"), nullptr);
    FindAction("a")->Execute();
    EXPECT_EQ(factory.runs, 1);
    EXPECT_NE(model.GetPersistentObjects().Find("a"), nullptr);
    EXPECT_NE(model.GetScriptExposedObjects().Find("a"), nullptr);
    ClearAll();

    // A failed creation still marks the id.
    EXPECT_FALSE(Build(R"X(<ACTION type="script" id="" exposed="1"/>)X", false, registerFactory));
    EXPECT_EQ(Messages(), Texts{"Cannot create action of type script: id field is empty."});
}

TEST_F(ModelActionElements, BadTriggersGiveTheirMessages)
{
    // In the second row the list is present but empty, and the message names the single attribute
    // "event_id", which is missing as well.
    const std::pair<const char*, const char*> cases[] = {
        {R"X(<ACTION_TRIGGER action_id="" event_id="e"/>)X",
         "Cannot create action trigger: empty 'action_id' and 'script' attributes."},
        {R"X(<ACTION_TRIGGER action_id="a" event_ids=""/>)X",
         "Cannot create action trigger: 'event_id' field is empty."},
    };
    for (const auto& [pBody, pMessage] : cases)
    {
        EXPECT_FALSE(Build(pBody, false)) << pBody;
        EXPECT_EQ(Messages(), Texts{pMessage}) << pBody;
        ClearAll();
    }
}

TEST_F(ModelActionElements, TriggersListenToTheirEvents)
{
    // "event_ids" wins; an empty entry makes a trigger whose event is not found.
    Vantry::Core::CEventProvider& single = AddEvent("single");
    Vantry::Core::CEventProvider& first = AddEvent("first");
    Vantry::Core::CEventProvider& last = AddEvent("last");
    AddAction("act");
    // The list gives three entries. The empty one in the middle fails the build with its message,
    // but the triggers for "first" and "last" are made and work.
    EXPECT_FALSE(Build(R"X(<ACTION_TRIGGER action_id="act" event_id="single" event_ids="first;;last"/>)X", false));
    EXPECT_EQ(Messages(), Texts{": Unknown identifier (object does not exist)."});
    single.Notify();
    EXPECT_EQ(runs, Texts{});
    first.Notify();
    last.Notify();
    EXPECT_EQ(runs, (Texts{"act", "act"}));
    ClearAll();

    // While the model is disabled, events collapse into one run when it is enabled.
    Vantry::Core::CEventProvider& event = AddEvent("e");
    AddAction("act");
    ASSERT_TRUE(Build(R"X(<ACTION_TRIGGER action_id="act" event_id="e"/>)X"));
    model.SetEnabled(false);
    event.Notify();
    event.Notify();
    event.Notify();
    EXPECT_EQ(runs, Texts{});
    // The run held back happens inside this call, without waiting for another event.
    model.SetEnabled(true);
    EXPECT_EQ(runs, Texts{"act"});
    // Closed, it no longer listens.
    model.DisconnectAll();
    event.Notify();
    EXPECT_EQ(runs, Texts{"act"});
}

TEST_F(ModelActionElements, ConditionsRunTheActionUnlessTheirValueIsZeroOrNaN)
{
    // k / k is NaN at 0.
    for (const char* pFormula : {"k", "k / k"})
    {
        SCOPED_TRACE(pFormula);
        Vantry::Core::CEventProvider& event = AddEvent("e");
        AddAction("act");
        ASSERT_TRUE(Build(std::string(R"X(<PARAM id="k" min="-1" max="1"/>
                          <ACTION_TRIGGER action_id="act" event_id="e" condition_formula=")X") +
                              pFormula + "\"/>",
                          false));
        auto* pK = QueryInterfaceAs<ICaptureParam>(model.GetObjects().Find("k"));
        // For "k" the values show that a negative result counts as true and that 0.5 is not cut
        // down to 0. For "k / k" both -1 and 0.5 give 1 and run, while 0 gives NaN. NaN compares
        // unequal to zero, so a plain test against zero would let it run.
        for (const auto& [value, run] : {std::pair{0.0, false}, std::pair{-1.0, true}, std::pair{0.5, true}})
        {
            pK->SetValue(value);
            // The same trigger serves the three values, so the runs of the previous one have to
            // go.
            runs.clear();
            event.Notify();
            EXPECT_EQ(runs.size(), run ? 1U : 0U) << value;
        }
        ClearAll();
    }

    // An invalid formula fails the element; its triggers run unconditionally.
    Vantry::Core::CEventProvider& event = AddEvent("e");
    AddAction("act");
    EXPECT_FALSE(Build(R"X(<ACTION_TRIGGER action_id="act" event_id="e" condition_formula="k +"/>)X", false));
    EXPECT_EQ(Messages(), Texts{"Cannot create action trigger, invalid condition formula."});
    event.Notify();
    EXPECT_EQ(runs, Texts{"act"});
}

TEST_F(ModelActionElements, ScriptTriggers)
{
    // Without an engine the trigger waits for its action.
    Vantry::Core::CEventProvider& event = AddEvent("e");
    AddAction("act");
    // The missing engine leaves a message but does not fail the build, and the trigger runs the
    // action named beside the script.
    ASSERT_TRUE(Build(R"X(<ACTION_TRIGGER script="x" action_id="act" event_id="e"/>)X", false));
    EXPECT_EQ(Messages(), Texts{"no script engine available, cannot use script actions."});
    event.Notify();
    EXPECT_EQ(runs, Texts{"act"});
    ClearAll();

    TestSupport::CRecordingScriptEngineFactory engines;
    model.SetScriptEngineFactory(&engines);
    Vantry::Core::CEventProvider& first = AddEvent("e1");
    Vantry::Core::CEventProvider& second = AddEvent("e2");
    // With an engine the script takes the place of the action, so "nothing" may name an object
    // that does not exist.
    ASSERT_TRUE(Build(R"X(<ACTION_TRIGGER script="this.x" action_id="nothing" event_ids="e1;e2" requires="p"/>)X",
                      false));
    // One command is compiled and shared by both triggers: a single call here, but two runs once
    // both events have fired.
    EXPECT_EQ(engines.record.calls, Texts{"command this.x as (none)"});
    EXPECT_TRUE(model.GetScriptExposedIds().Contains("p"));
    first.Notify();
    second.Notify();
    EXPECT_EQ(engines.record.runs, (Texts{"this.x", "this.x"}));
    ClearAll();
    // Taken back before the local engine factory goes out of scope.
    model.SetScriptEngineFactory(nullptr);
}

TEST_F(ModelActionElements, AsynchronousTriggersRunOnTheModelsInvoker)
{
    Vantry::Core::CEventProvider& event = AddEvent("e");
    AddAction("act");
    ASSERT_TRUE(Build(R"X(<ACTION_TRIGGER action_id="act" event_id="e" async="true"/>)X", false));
    event.Notify();
    // The event has only posted a call; the action waits until the invoker is run.
    EXPECT_EQ(runs, Texts{});
    EXPECT_EQ(invoker.GetPostedCount(), 1U);
    invoker.RunPosted();
    EXPECT_EQ(runs, Texts{"act"});
    ClearAll();

    // A model without an invoker runs at once.
    Vantry::Core::CEventProvider other;
    CSkinModel bare(&timer, nullptr, nullptr, &modelLog);
    bare.AddEventProvider("e", &other, nullptr, 0);
    bare.AddAction("act", new Vantry::DataModel::Objects::CAction(
                              new TestSupport::CFunctionCommand([this] { runs.push_back("bare"); }), true),
                   nullptr, 1);
    CSkinModelFactory factory(&log, &parser, &bare, nullptr);
    ASSERT_TRUE(factory.ParseModel(
        folder.MakeFile("bare.xml", R"X(<MODEL><ACTION_TRIGGER action_id="act" event_id="e" async="1"/></MODEL>)X")
            .c_str(),
        false));
    other.Notify();
    EXPECT_EQ(runs, Texts{"bare"});
    // The first half emptied the queue, so zero shows that the second model did not post to the
    // fixture's invoker.
    EXPECT_EQ(invoker.GetPostedCount(), 0U);
}

TEST_F(ModelActionElements, ATriggerFiredDuringAGestureKeepsItOpenUntilItsActionRan)
{
    for (const bool async : {false, true})
    {
        SCOPED_TRACE(async ? "async" : "sync");
        Vantry::Core::CEventProvider& event = AddEvent("e");
        // Stays at -1 if the action does not run, which sets that apart from a run at capture
        // level 0.
        int countInAction = -1;
        AddAction("act", [&] { countInAction = capture.count; });
        ASSERT_TRUE(BuildWithUI(std::string(R"X(<ACTION_TRIGGER action_id="act" event_id="e" async=")X") +
                                (async ? "1" : "0") + "\"/>"));
        // Outside a gesture nothing is captured.
        event.Notify();
        // Makes the asynchronous trigger run; for the synchronous one nothing has been posted.
        invoker.RunPosted();
        EXPECT_EQ(countInAction, 0);
        EXPECT_EQ(capture.begins, 0);

        // Synchronous: the gesture takes level 1, the trigger 2, the action sees 2, and both are
        // given back. Asynchronous: the posted run holds its own level, so the end of the gesture
        // only goes from 2 to 1, the action later sees 1, and the level then drops to 0. Either
        // way there is one begin and one end.
        capture.BeginCapture();
        event.Notify();
        capture.EndCapture();
        EXPECT_EQ(capture.ends, async ? 0 : 1);
        invoker.RunPosted();
        EXPECT_EQ(countInAction, async ? 1 : 2);
        EXPECT_EQ(capture.count, 0);
        EXPECT_EQ((std::pair{capture.begins, capture.ends}), (std::pair{1, 1}));
        capture.Reset();
        ClearAll();
    }
}

TEST_F(ModelActionElements, APostedRunOutlivingItsTriggerDoesNothingAndGivesTheGestureBack)
{
    // Cleared, dropped queue; cleared, then the queue runs; closed but kept, then the queue runs.
    for (const int variant : {0, 1, 2})
    {
        SCOPED_TRACE(variant);
        Vantry::Core::CEventProvider& event = AddEvent("e");
        AddAction("act");
        ASSERT_TRUE(BuildWithUI(R"X(<ACTION_TRIGGER action_id="act" event_id="e" async="1"/>)X"));
        capture.BeginCapture();
        event.Notify();
        event.Notify();
        capture.EndCapture();
        // Each pending run holds a level of its own: one for the gesture and two for the events
        // make 3, and the end of the gesture leaves 2.
        EXPECT_EQ(capture.count, 2);
        if (variant == 2)
            model.DisconnectAll();
        else
            model.Clear();
        // Both levels are given back by the closing itself, before the queue is touched, so the
        // gesture does not hang on calls that may run late or not at all.
        EXPECT_EQ(capture.count, 0);
        EXPECT_EQ(capture.ends, 1);
        // In the variants that run the queue, the posted calls arrive after their trigger was
        // destroyed or closed, so they must not rely on it or reach the action.
        if (variant == 0)
            invoker.DropPosted();
        else
            invoker.RunPosted();
        EXPECT_EQ(runs, Texts{});
        EXPECT_EQ(capture.count, 0);
        capture.Reset();
        ClearAll();
    }
}

// An action may destroy its own trigger, or the model that owns the trigger (a "close" or a
// reload of the skin): the run touches nothing of the trigger afterwards, and the destroyed
// trigger has given the gesture's capture level back.
TEST_F(ModelActionElements, AnActionMayDestroyItsTriggerOrItsModel)
{
    Vantry::Core::CEventProvider event;
    {
        // On the heap because the action deletes it in the middle of its own notification. The
        // lambda holds the pointer by reference and clears it, which shows that the deletion took
        // place.
        auto* pTrigger = new Vantry::AppEngine::CActionTrigger(nullptr, &capture);
        Vantry::DataModel::Objects::CAction action(new TestSupport::CFunctionCommand([&] {
            delete pTrigger;
            pTrigger = nullptr;
        }),
            true);
        pTrigger->SetEventProvider(&event);
        pTrigger->SetAction(&action);
        capture.BeginCapture();
        event.Notify();
        EXPECT_EQ(pTrigger, nullptr);
        // The gesture took level 1 and the trigger 2; deleting the trigger leaves the gesture's
        // own level, which is closed next.
        EXPECT_EQ(capture.count, 1) << "the trigger's level was given back";
        capture.EndCapture();
        EXPECT_EQ((std::pair{capture.begins, capture.ends}), (std::pair{1, 1}));
        // The event outlives the trigger, so the trigger must have removed itself as a listener,
        // or this call would reach freed memory.
        event.Notify();
        capture.Reset();
    }

    auto* pModel = new CSkinModel(&timer, nullptr, nullptr, &modelLog);
    Vantry::DataModel::Objects::CAction close(new TestSupport::CFunctionCommand([&] {
        runs.push_back("close");
        delete pModel;
        pModel = nullptr;
    }),
        true);
    // The event and the action live on the test's stack and are used after the model is gone, so
    // the model must not free them. Both are added with 0 as the last argument.
    pModel->AddEventProvider("e", &event, nullptr, 0);
    pModel->AddAction("close", &close, nullptr, 0);
    {
        // The block ends the model factory, which was given the model's pointer, before the event
        // below deletes the model.
        CSkinModelFactory factory(&log, &parser, pModel, nullptr);
        factory.SetSkinUI(&capture);
        ASSERT_TRUE(factory.ParseModel(
            folder.MakeFile("closing.xml", R"X(<MODEL><ACTION_TRIGGER action_id="close" event_id="e"/></MODEL>)X")
                .c_str(),
            false));
    }
    capture.BeginCapture();
    event.Notify();
    EXPECT_EQ(pModel, nullptr);
    EXPECT_EQ(runs, Texts{"close"});
    EXPECT_EQ(capture.count, 1);
    capture.EndCapture();
    // The deleted model must have left no listener on the event; a second "close" would also
    // delete a null pointer unnoticed, so the run list is what is checked.
    event.Notify();
    EXPECT_EQ(runs, Texts{"close"});
}

TEST_F(ModelActionElements, Timers)
{
    EXPECT_FALSE(Build(R"X(<TIMER refresh_time_ms="5"/>)X", false));
    EXPECT_EQ(Messages(), Texts{"Cannot create timer, id field is empty."});
    ClearAll();

    // Made although nothing refers to it; its period follows the attribute.
    AddAction("act");
    ASSERT_TRUE(Build(R"X(<REQUIRED_OBJECTS object_ids="act"/><TIMER id="t" refresh_time_ms="250"/>)X"));
    // The timer's log writes a plus with the period for a registration and a minus for a removal.
    // The timer is registered with 0 first, then again with the period of the attribute.
    EXPECT_EQ(timer.TakeLog(), "+0-+250");
    auto* pElapsed = QueryInterfaceAs<Vantry::Core::IEventProvider>(model.GetObjects().Find("t.elapsed"));
    ASSERT_NE(pElapsed, nullptr);
    int fired = 0;
    TestSupport::CFunctionCommand count([&fired] { ++fired; });
    pElapsed->AddListener(&count);
    timer.Tick(3);
    EXPECT_EQ(fired, 3);
    // The provider was found in the model, so the listener is taken off while the model still
    // holds it.
    pElapsed->RemoveAllListeners(&count);
    ClearAll();
    EXPECT_EQ(timer.GetTimerCount(), 0U);
    EXPECT_EQ(timer.TakeLog(), "-");

    // Its period through the published setting: the same value changes nothing.
    AddAction("act");
    ASSERT_TRUE(Build(R"X(<TIMER id="t" refresh_time_ms="250"/>
                          <ACTION_TRIGGER action_id="act" event_id="t.elapsed"/>)X",
                      false));
    // Throws away the registrations of the build, so that the checks below see only what the
    // setting causes.
    timer.TakeLog();
    auto* pPeriod = QueryInterfaceAs<ICaptureParam>(model.GetObjects().Find("t.refresh_time_ms"));
    ASSERT_NE(pPeriod, nullptr);
    pPeriod->SetValue(250);
    EXPECT_EQ(timer.TakeLog(), "");
    pPeriod->SetValue(100);
    // A new period is applied by removing the timer and registering it again.
    EXPECT_EQ(timer.TakeLog(), "-+100");
    timer.Tick(2);
    EXPECT_EQ(runs, (Texts{"act", "act"}));
    auto* pEnabled = QueryInterfaceAs<ICaptureParam>(model.GetObjects().Find("t.enabled"));
    ASSERT_NE(pEnabled, nullptr);
    pEnabled->SetValue(0);
    // Switching the timer off removes its registration instead of letting it tick unheard.
    EXPECT_EQ(timer.GetTimerCount(), 0U);
    ClearAll();
    timer.TakeLog();

    // A disabled timer is never registered.
    ASSERT_TRUE(Build(R"X(<TIMER id="t" enabled="false" refresh_time_ms="10"/>)X", false));
    EXPECT_EQ(timer.GetTimerCount(), 0U);
    // The event is published even so, and can be listened to before the timer is enabled.
    EXPECT_NE(model.GetObjects().Find("t.elapsed"), nullptr);
}
