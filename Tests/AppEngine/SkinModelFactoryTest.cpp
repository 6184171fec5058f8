/*
 * Feeds small MODEL documents and hand-made commands to CSkinModelFactory and checks both of its
 * passes. The pre-parse notes in the model which ids are referenced; the build then makes objects
 * according to those ids and runs its queued commands in a fixed order of steps. The fixture
 * shares one log, parser and model, and the tests read results back from the referenced ids, the
 * object dictionaries and the logged messages. Recording doubles for actions, script engines and
 * commands show what the factory called, in which order, and what it deleted.
 */
#include "Support/CommandTestSupport.h"
#include "Support/MessageLogTestSupport.h"
#include "Support/TimerTestSupport.h"

#include "AttributesTestSupport.h"
#include "ModelDocumentsTestSupport.h"

#include "Vantry/AppEngine/CAppObjectsDictionary.h"
#include "Vantry/AppEngine/CSkinModel.h"
#include "Vantry/AppEngine/CSkinModelFactory.h"
#include "Vantry/AppEngine/CSkinParser.h"
#include "Vantry/AppEngine/ConnectCommands.h"
#include "Vantry/AppEngine/IAppModelConnect.h"
#include "Vantry/AppEngine/IAppScriptEngine.h"
#include "Vantry/AppEngine/ICustomAction.h"
#include "Vantry/AppEngine/ICustomActionFactory.h"
#include "Vantry/Containers/CNamedAttributes.h"
#include "Vantry/CoreUtilities/CMemMessageLog.h"
#include "Vantry/DataModel/Objects/CAction.h"
#include "Vantry/DataModel/Objects/CCaptureParam.h"
#include "Vantry/DataModel/Objects/CCaptureString.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <fstream>
#include <functional>
#include <memory>
#include <string>
#include <utility>
#include <vector>

using Vantry::AppEngine::CAppObjectsDictionary;
using Vantry::AppEngine::CSkinModel;
using Vantry::AppEngine::CSkinModelFactory;
using Vantry::AppEngine::CSkinParser;
using Vantry::AppEngine::IAppModelConnect;
using Vantry::AppEngine::IAppObjectsDictionary;
using Vantry::AppEngine::IAppScriptEngine;
using Vantry::AppEngine::IAppScriptEngineFactory;
using Vantry::AppEngine::IConstAppObjectsDictionary;
using Vantry::AppEngine::ICustomAction;
using Vantry::AppEngine::ICustomActionFactory;
using Vantry::AppEngine::ICustomAppModel;
using Vantry::Containers::CNamedAttributes;
using Vantry::Containers::IConstNamedAttributes;
using Vantry::Core::IMessageLog;
using Vantry::CoreUtilities::CMemMessageLog;
using Vantry::DataModel::Objects::CCaptureParam;
using Vantry::DataModel::Objects::CCaptureString;
using Vantry::DataModel::Objects::ICaptureParam;
using Vantry::DataModel::Objects::IConstCaptureParam;
using Vantry::Runtime::IDynamicObject;
using Vantry::Runtime::QueryInterfaceAs;

namespace {

using Texts = std::vector<std::string>;

using TestSupport::Messages;

// Compares whole texts, so "Pre-Parsing the model..." is not counted as "Parsing the model...".
int CountOf(const Texts& texts, const std::string& text)
{
    int count = 0;
    for (const std::string& each : texts)
        count += each == text ? 1 : 0;
    return count;
}

using TestSupport::Attributes;

// Asks the model for every id of its "needs" list when linked.
class CAskingAction : public ICustomAction
{
public:
    explicit CAskingAction(std::string needs) : m_Needs(std::move(needs)) {}
    void Execute() override {}
    // Hands back the previous log, which lets a caller restore it later.
    IMessageLog* SetMessageLog(IMessageLog* pLog) override { return std::exchange(m_pLog, pLog); }
    // Splits the list at semicolons. For "n1;n2" the first end is 2 and the next start 3; the
    // second end is the length 5, and start 6 ends the loop.
    bool Link(IAppModelConnect& model) override
    {
        size_t start = 0;
        while (start < m_Needs.size())
        {
            // find gives npos for the last item. Without the limit to the length, end + 1 would
            // wrap round to 0 and the loop would start over without end.
            const size_t end = std::min(m_Needs.find(';', start), m_Needs.size());
            // The answer is dropped because the request is what matters: in a pre-parse the asked
            // id ends up among the referenced ids.
            model.FindObject(m_Needs.substr(start, end - start).c_str());
            start = end + 1;
        }
        return true;
    }
    void Unlink() override {}

private:
    std::string m_Needs;
    IMessageLog* m_pLog = nullptr;
};

// Makes asking actions whose first id carries the factory's prefix, so a test can tell from a
// noted id such as "registered.v" which of two factories was used.
class CAskingFactory : public ICustomActionFactory
{
public:
    explicit CAskingFactory(std::string prefix = "", bool* pDeleted = nullptr)
        : m_Prefix(std::move(prefix)), m_pDeleted(pDeleted)
    {
    }
    // Writes through a pointer to a flag of the test, so that flag has to outlive the factory.
    ~CAskingFactory() override
    {
        if (m_pDeleted)
            *m_pDeleted = true;
    }
    void SetMessageLog(IMessageLog* pLog) override { pGivenLog = pLog; }
    ICustomAction* Create(const IConstNamedAttributes& attributes) override
    {
        const char* pNeeds = attributes.GetValue("needs");
        // The prefix goes before the list as a whole, not before each id. Without a "needs"
        // attribute and with an empty prefix the action asks for nothing. The factory keeps no
        // pointer to the new action.
        return new CAskingAction(m_Prefix + (pNeeds ? pNeeds : ""));
    }

    IMessageLog* pGivenLog = nullptr;

private:
    std::string m_Prefix;
    bool* m_pDeleted;
};

// An engine that only records what the build asks of it.
class CRecordingEngine : public IAppScriptEngine
{
public:
    // The calls go into a list owned by someone else, so they can still be read once the engine is
    // gone; the list has to live longer than the engine.
    explicit CRecordingEngine(Texts& calls) : m_Calls(calls) {}
    void Disconnect() override {}
    bool AddScriptFile(const char*, IMessageLog*) override { return true; }
    bool AddScriptText(const char*, const char*, IMessageLog*, int) override { return true; }
    bool RequireModule(const char*) override { return true; }
    Vantry::Core::ICommand* CreateCommand(const char*, const char*, const char*, int) override { return nullptr; }
    bool Build(IMessageLog*) override
    {
        m_Calls.emplace_back("build");
        return true;
    }
    bool SetObjectScriptClass(const char*, const char*) override { return true; }
    bool DeclareObjects(IConstAppObjectsDictionary&, IMessageLog*) override
    {
        m_Calls.emplace_back("declare");
        return true;
    }
    bool ExposeObjects(IConstAppObjectsDictionary&, IMessageLog*) override
    {
        m_Calls.emplace_back("expose");
        return true;
    }

private:
    Texts& m_Calls;
};

// Owns the list its engines write to, so it must outlive them. The tests declare it before the
// CSkinModelFactory for that reason.
class CRecordingEngineFactory : public IAppScriptEngineFactory
{
public:
    IAppScriptEngine* CreateScriptEngine() override { return new CRecordingEngine(calls); }
    Texts calls;
};

// A command with a fixed result that counts its runs and flags its deletion.
class CResultCommand : public Vantry::Core::TIReturnCommand<bool>
{
public:
    // Both the counter and the flag belong to the test, which reads them after the factory has
    // deleted the command.
    CResultCommand(bool result, int& runs, bool* pDeleted = nullptr)
        : m_bResult(result), m_Runs(runs), m_pDeleted(pDeleted)
    {
    }
    ~CResultCommand() override
    {
        if (m_pDeleted)
            *m_pDeleted = true;
    }
    bool Execute() override
    {
        ++m_Runs;
        return m_bResult;
    }

private:
    bool m_bResult;
    int& m_Runs;
    bool* m_pDeleted;
};

class SkinModelFactory : public ::testing::Test
{
protected:
    // Runs after the locals of the test body, such as its factory, are gone, and while the timer,
    // invoker and logs of the fixture still exist.
    ~SkinModelFactory() override { model.Clear(); }

    // Writes the document to a file of the test and answers its path.
    std::string Document(const std::string& text) { return m_Documents.Write(text); }

    // Pre-parses the document with a fresh factory; the handler's result.
    bool PreParse(const std::string& text)
    {
        // The factory ends with this call, but the ids it noted stay in the fixture's model, where
        // Referenced finds them.
        CSkinModelFactory factory(&log, &parser, &model, nullptr);
        return factory.PreParseModel(Document(text).c_str());
    }

    // Also true for a prefix of a noted id and for an id that a noted pattern covers, so a true
    // answer does not prove that this very id was noted.
    bool Referenced(const char* pId) { return model.GetReferencedIds().Contains(pId); }

    // The order matters: members are destroyed from last to first, so the model and the parser go
    // before the objects they were given pointers to.
    TestSupport::CHeldInvoker invoker;
    TestSupport::CHandTimerSource timer;
    CMemMessageLog modelLog;
    CMemMessageLog log;
    CSkinParser parser{&log};
    CSkinModel model{&timer, &invoker, nullptr, &modelLog};

private:
    TestSupport::CModelDocuments m_Documents{"modelfactory"};
};

} // namespace

static_assert(std::is_base_of_v<ICustomAppModel, CSkinModelFactory>);

// Registration.

TEST_F(SkinModelFactory, PreParseHandlesItsThirtySevenNamesAndSkipsTheBuildOnlyOnes)
{
    // The list has 38 names. Two of them are skipped as unknown, and the MODEL root around them
    // makes up the thirty-seven.
    const char* names[] = {"PARAM_LINK", "PARAM_TO_STRING_LINK", "PARAM_MULTI_LINK", "PARAM_CONNECTION", "CURVE_LINK",
                           "SURFACE_LINK", "CURVE_MULTI_LINK", "STRING_LINK", "STRING_MULTI_LINK",
                           "PARAM_ANIMATED_LINK", "PROPERTY_LINK", "PARAM", "CURVE", "SURFACE", "STRING",
                           "FUNCTION_INVOKE_ACTION", "ACTION", "ACTION_TRIGGER", "PROPERTY", "CONST_PROPERTY_SELECTOR",
                           "PARAM_ANIMATOR", "CURVE_FROM_PARAM_OVER_TIME", "CURVE_VALUE_PARAM",
                           "SURFACE_FROM_CURVE_OVER_TIME", "SURFACE_VALUE_PARAM", "FORMULA_PARAM", "FORMULA_CURVE",
                           "FORMULA_SURFACE", "PERSISTENT_PARAMS", "PERSISTENT_OBJECTS", "EXPOSED_OBJECTS",
                           "REQUIRED_OBJECTS", "COLLECTION", "FOREACH", "GROUP", "SCRIPT", "TIMER",
                           "SCRIPT_OBJECT_CLASS"};
    std::string text = "<MODEL>";
    // One set of attributes serves all the elements: links need from and to, connections id1 and
    // id2, and ACTION a known type. Without them errors would be logged and the last check would
    // fail.
    for (const char* pName : names)
        text += std::string("<") + pName + " type=\"Script\" from=\"f\" to=\"t\" id1=\"a\" id2=\"b\"/>";
    text += "</MODEL>";
    EXPECT_TRUE(PreParse(text));
    Texts skipped;
    for (const std::string& each : Messages(log, IMessageLog::kInfo))
        if (each.rfind("Skipping", 0) == 0)
            skipped.push_back(each);
    EXPECT_EQ(skipped, (Texts{"Skipping 'TIMER': unknown tag", "Skipping 'SCRIPT_OBJECT_CLASS': unknown tag"}));
    EXPECT_EQ(Messages(log, IMessageLog::kError), Texts{});
}

TEST_F(SkinModelFactory, TheBuildPassHandlesModelWithItsEndAndAHandlerRegisteredAgainReplacesTheFirst)
{
    CSkinModelFactory factory(&log, &parser, &model, nullptr);
    // Both sets of handlers contain MODEL. The build's one is registered second and has to win,
    // which shows in the linking step being logged.
    factory.RegisterPreParseHandlers();
    factory.RegisterElementHandlers();
    // The parser is called directly here, so the defines and the root element name are set by hand
    // before ParseFile.
    factory.ExportDefinesToParser();
    parser.SetRootElementName("MODEL");
    ASSERT_TRUE(parser.ParseFile(Document("<MODEL id=\"m\"/>").c_str()));
    // The build pass's MODEL: built-in objects at the start, the build steps at the end.
    EXPECT_EQ(CountOf(Messages(log, IMessageLog::kInfo), "Linking objects..."), 1);
    EXPECT_STREQ(model.GetName(), "m");
    EXPECT_TRUE(model.IsEnabled());
}

// Two passes.

TEST_F(SkinModelFactory, ABothPassesLoadMakesAliveOnlyWhenTheDocumentNamesIt)
{
    for (const bool required : {false, true})
    {
        // Each round needs its own model, since objects and referenced ids kept from one round
        // would falsify the next.
        CSkinModel fresh(&timer, &invoker, nullptr, nullptr);
        CSkinModelFactory factory(&log, &parser, &fresh, nullptr);
        const std::string text = required ? "<MODEL><REQUIRED_OBJECTS object_ids=\"alive\"/></MODEL>" : "<MODEL/>";
        EXPECT_TRUE(factory.ParseModel(Document(text).c_str(), true));
        // The document has to name this object to get it; the empty MODEL leaves it out.
        EXPECT_EQ(fresh.GetObjects().FindObject("alive") != nullptr, required);
        fresh.Clear();
    }
}

TEST_F(SkinModelFactory, AfterASeparatePreParseTheBuildSeesEverythingAndDoesNotPreParseAgain)
{
    CSkinModelFactory factory(&log, &parser, &model, nullptr);
    const std::string path = Document("<MODEL/>");
    ASSERT_TRUE(factory.PreParseModel(path.c_str()));
    EXPECT_TRUE(factory.IsPreParsed());
    // The pre-parse of an empty document noted nothing. The build started separately afterwards
    // treats any id as referenced, so the object is made although the document does not name it.
    EXPECT_FALSE(Referenced("alive"));
    EXPECT_TRUE(factory.ParseModel(path.c_str(), true));
    // The one message comes from the separate call above; the build found the flag set and did not
    // repeat the pass.
    EXPECT_EQ(CountOf(Messages(log, IMessageLog::kInfo), "Pre-Parsing the model..."), 1);
    EXPECT_TRUE(Referenced("anything"));
    EXPECT_NE(model.GetObjects().FindObject("alive"), nullptr);
    // The build cleaned the flag.
    EXPECT_FALSE(factory.IsPreParsed());
}

TEST_F(SkinModelFactory, AFailingPassLogsTheFatalError)
{
    CSkinModelFactory factory(&log, &parser, &model, nullptr);
    // The unknown action type already fails the pre-parse, so the build pass is not started and
    // its message is missing below.
    EXPECT_FALSE(factory.ParseModel(Document("<MODEL><ACTION type=\"Nope\"/></MODEL>").c_str(), true));
    EXPECT_EQ(Messages(log, IMessageLog::kError), (Texts{"Nope: unkown action type", "Fatal error: model parsing failed"}));
    EXPECT_EQ(CountOf(Messages(log, IMessageLog::kInfo), "Parsing the model..."), 0);
}

// Referenced ids.

TEST_F(SkinModelFactory, NotingAnIdNotesItsPrefixesAndReadsBracketsAndPatterns)
{
    CSkinModelFactory factory(&log, &parser, &model, nullptr);
    factory.NoteReferencedIdAttribute(Attributes({{"target", "a.b[2].c"}, {"all", "coll[*].gain"}, {"p", "x*"}}),
                                      "target");
    for (const char* pId : {"a", "a.b", "a.b[2]", "a.b[2].c"})
        EXPECT_TRUE(Referenced(pId)) << pId;
    // A fixed index is noted for that item alone, unlike the star in the next call, which covers
    // index 5 as well.
    EXPECT_FALSE(Referenced("a.b[3].c"));
    factory.NoteReferencedIdAttribute(Attributes({{"all", "coll[*].gain"}}), "all");
    EXPECT_TRUE(Referenced("coll[5].gain"));
    EXPECT_FALSE(Referenced("coll[5].other"));
    factory.NoteReferencedIdAttribute(Attributes({{"p", "x*"}}), "p");
    EXPECT_TRUE(Referenced("xyz"));
    factory.NoteReferencedIdAttribute(Attributes({}), "missing");
    // Neither the pattern "x*" nor the missing attribute may have noted something that covers this
    // id.
    EXPECT_FALSE(Referenced("yz"));
}

TEST_F(SkinModelFactory, OnlyAnUnquotedOpenUrlArgumentIsNoted)
{
    // A quoted argument is literal text, an unquoted one names an object. The third element shows
    // that the argument is read as an id for OpenUrl and not for the other function.
    EXPECT_TRUE(PreParse("<MODEL><FUNCTION_INVOKE_ACTION function=\"OpenUrl\" arg_url=\"'http://x'\"/>"
                         "<FUNCTION_INVOKE_ACTION function=\"OpenUrl\" arg_url=\"site.url\"/>"
                         "<FUNCTION_INVOKE_ACTION function=\"Other\" arg_url=\"other.url\"/></MODEL>"));
    EXPECT_FALSE(Referenced("'http://x'"));
    EXPECT_TRUE(Referenced("site.url"));
    EXPECT_FALSE(Referenced("other.url"));
}

TEST_F(SkinModelFactory, FormulasNoteTheirParametersWhateverTheVariableAttributesSay)
{
    // In the curve x is the free variable and is left out, but t is noted even though the variable
    // attribute names it. The surface leaves out x and y and notes k. The ids of the elements
    // themselves are not references.
    EXPECT_TRUE(PreParse("<MODEL><FORMULA_CURVE id=\"c\" variable=\"t\" formula=\"a*x + b*t\"/>"
                         "<FORMULA_SURFACE id=\"s\" formula=\"x*y*k\"/><FORMULA_PARAM id=\"p\" formula=\"m+1\"/>"
                         "<ACTION_TRIGGER condition_formula=\"q&gt;0\" action_id=\"act\" event_ids=\"e1;e2\"/></MODEL>"));
    for (const char* pId : {"a", "b", "t", "k", "m", "q", "act", "e1", "e2"})
        EXPECT_TRUE(Referenced(pId)) << pId;
    for (const char* pId : {"x", "y", "c", "s", "p"})
        EXPECT_FALSE(Referenced(pId)) << pId;
}

TEST_F(SkinModelFactory, PersistentAndExposedDerivedIdsAreFoundUnderAWildcardReference)
{
    CSkinModelFactory factory(&log, &parser, &model, nullptr);
    // Both ids name objects derived from the parameter "p", and neither has an element of its own
    // in the document. They are marked before the build, which has to enter them in the right
    // dictionaries.
    factory.AddPersistentId("p.max");
    model.GetScriptExposedIds().AddId("p.min");
    ASSERT_TRUE(factory.ParseModel(
        Document("<MODEL><REQUIRED_OBJECTS object_ids=\"*\"/><PARAM id=\"p\" max=\"10\"/><PARAM id=\"q\"/></MODEL>")
            .c_str(),
        true));
    // The cast gives access to HasEntry, which looks without creating. FindObject would make a
    // derived object on request and so spoil the check on "q.max".
    const auto& registry = dynamic_cast<const CAppObjectsDictionary&>(model.GetObjects());
    EXPECT_NE(model.GetPersistentObjects().FindObject("p.max"), nullptr);
    EXPECT_NE(model.GetScriptExposedObjects().FindObject("p.min"), nullptr);
    // One object stands in both dictionaries, not a copy.
    EXPECT_EQ(model.GetPersistentObjects().FindObject("p.max"), model.GetObjects().FindObject("p.max"));
    EXPECT_FALSE(registry.HasEntry("q.max")) << "nothing asks for the derived objects of q yet";
    // Asking creates the derived object, so this has to come after the HasEntry check.
    EXPECT_NE(model.GetObjects().FindObject("q.max"), nullptr);
    EXPECT_EQ(Messages(log, IMessageLog::kError), Texts{});
}

TEST_F(SkinModelFactory, AnInvalidFormulaIsAnErrorNamedByItsElement)
{
    EXPECT_FALSE(PreParse("<MODEL><FORMULA_CURVE id=\"c\" formula=\"a*(\"/>"
                          "<ACTION_TRIGGER condition_formula=\"+*\"/></MODEL>"));
    // The message begins with the element's id or, where there is none, with its tag name. Both
    // errors appear, so the first one did not stop the pass.
    EXPECT_EQ(Messages(log, IMessageLog::kError),
              (Texts{"c: cannot create object (invalid formula)", "ACTION_TRIGGER: cannot create object (invalid formula)"}));
}

TEST_F(SkinModelFactory, MarkedIdsLinkEndsAndIdListsAreNoted)
{
    // "kept" is noted because it is marked persistent, "plain" is not. The link without a to
    // attribute notes neither end and logs an error, yet the pass succeeds. The empty item in
    // "s1;;s2" is passed over, and the group notes its members but not itself.
    EXPECT_TRUE(PreParse("<MODEL><PARAM id=\"kept\" persistent=\"1\"/><PARAM id=\"plain\"/>"
                         "<PARAM_LINK from=\"src\" to=\"dst\"/><PARAM_LINK from=\"only\"/>"
                         "<STRING_MULTI_LINK from=\"s1;;s2\" to=\"s3\"/><PARAM_CONNECTION id1=\"c1\" id2=\"c2\"/>"
                         "<GROUP id=\"g\" object_ids=\"g1;g2\"/><SCRIPT requires=\"r1\"/>"
                         "<SURFACE_VALUE_PARAM surface_id=\"sf\" x_param_id=\"sx\" y_param_id=\"sy\"/></MODEL>"));
    for (const char* pId : {"kept", "src", "dst", "s1", "s2", "s3", "c1", "c2", "g1", "g2", "r1", "sf", "sx", "sy"})
        EXPECT_TRUE(Referenced(pId)) << pId;
    for (const char* pId : {"plain", "only", "g"})
        EXPECT_FALSE(Referenced(pId)) << pId;
    EXPECT_EQ(Messages(log, IMessageLog::kError), Texts{"PARAM_LINK: invalid link, missing to attribute."});
}

TEST_F(SkinModelFactory, ACollectionPreParsesItsContentOnceAsItsGenericItem)
{
    // The item name "track" yields the define $track_id$, which stands for any item of "tracks".
    // One reading of the content therefore covers "tracks[3].gain" and all other indexes, while
    // "pan" stays unknown.
    EXPECT_TRUE(PreParse("<MODEL><COLLECTION id=\"tracks\" item_name=\"track\" exposed=\"true\">"
                         "<PARAM id=\"$track_id$.gain\" exposed=\"true\"/></COLLECTION></MODEL>"));
    EXPECT_TRUE(Referenced("tracks.count"));
    EXPECT_TRUE(Referenced("tracks[3].gain"));
    EXPECT_FALSE(Referenced("tracks[3].pan"));
}

TEST_F(SkinModelFactory, AForEachDefinesTheItemOfEverySource)
{
    // Each source gets a define made from its own id, so $a_item_id$ leads to items of "a" and
    // $b_item_id$ to items of "b". The plain $item_id$ means an item of the FOREACH itself, here
    // "f".
    EXPECT_TRUE(PreParse("<MODEL><FOREACH id=\"f\" collection_id=\"a;b\">"
                         "<REQUIRED_OBJECTS object_ids=\"$a_item_id$.x;$b_item_id$.y;$item_id$.z\"/>"
                         "</FOREACH></MODEL>"));
    EXPECT_TRUE(Referenced("a[1].x"));
    EXPECT_TRUE(Referenced("b[0].y"));
    EXPECT_TRUE(Referenced("f[2].z"));
    // Unlike the collection in the test before, a FOREACH does not get its count noted.
    EXPECT_FALSE(Referenced("f.count"));
}

// ACTION in the pre-parse and the factory tables.

TEST_F(SkinModelFactory, ActionsNoteTheirIdsOrFailForAnUnknownType)
{
    CSkinModelFactory factory(&log, &parser, &model, nullptr);
    // The pointer is kept to read the log it was given; deleting the object is up to the factory,
    // which is told so by the true below.
    auto* pFactory = new CAskingFactory();
    EXPECT_TRUE(factory.RegisterCustomActionFactory("Asking", pFactory, true));
    EXPECT_EQ(pFactory->pGivenLog, &log);
    const std::string path = Document("<MODEL><ACTION type=\"Script\" requires=\"x;y\"/>"
                                      "<ACTION type=\"Asking\" needs=\"n1;n2\" id=\"act\" exposed=\"1\"/>"
                                      "<ACTION id=\"bad\" type=\"Unknown\" persistent=\"true\"/></MODEL>");
    EXPECT_FALSE(factory.PreParseModel(path.c_str()));
    // "bad" is noted for its persistent mark although its type is unknown, and the failure does
    // not take back the ids of the other actions.
    for (const char* pId : {"x", "y", "n1", "n2", "act", "bad"})
        EXPECT_TRUE(Referenced(pId)) << pId;
    EXPECT_EQ(Messages(log, IMessageLog::kError), Texts{"Unknown: unkown action type"});
}

TEST_F(SkinModelFactory, ARegisteredFactoryHidesABuiltInOneAndTheTablesKeepTheirFirstEntry)
{
    // The flags outlive the factory, which deletes the built-in factory it owns.
    bool builtInDeleted = false;
    bool secondDeleted = false;
    CSkinModelFactory factory(&log, &parser, &model, nullptr);
    CAskingFactory registered("registered.");
    // Built-in factories go into one table and registered ones into another, so the same name can
    // stand in both. The registered one is looked up first.
    EXPECT_TRUE(factory.AddCustomActionFactory("Kind", new CAskingFactory("builtin.", &builtInDeleted), true));
    ICustomAppModel& appModel = factory;
    // With false the factory does not own the object. This local is declared after the factory and
    // so dies before it, but by then it has been unregistered.
    EXPECT_TRUE(appModel.RegisterCustomActionFactory("Kind", &registered, false));
    // The name is taken, so the call fails and the newcomer, handed over with true, is deleted at
    // once. A caller must not use it after a refusal.
    EXPECT_FALSE(factory.RegisterCustomActionFactory("Kind", new CAskingFactory("", &secondDeleted), true));
    EXPECT_TRUE(secondDeleted);
    EXPECT_FALSE(factory.RegisterCustomActionFactory("", new CAskingFactory(), true));
    EXPECT_FALSE(factory.RegisterCustomActionFactory(nullptr, &registered, false));
    // Another factory uses the shared parser in between. The next pre-parse must still reach the
    // tables of this one.
    EXPECT_TRUE(PreParse("<MODEL/>"));
    ASSERT_TRUE(factory.PreParseModel(Document("<MODEL><ACTION type=\"Kind\" needs=\"v\"/></MODEL>").c_str()));
    EXPECT_TRUE(Referenced("registered.v"));
    EXPECT_FALSE(Referenced("builtin.v"));
    // Unregistering reaches only the outside table.
    EXPECT_TRUE(factory.UnregisterCustomActionFactory("Kind"));
    EXPECT_FALSE(factory.UnregisterCustomActionFactory("Kind"));
    EXPECT_FALSE(factory.UnregisterCustomActionFactory(nullptr));
    ASSERT_TRUE(factory.PreParseModel(Document("<MODEL><ACTION type=\"Kind\" needs=\"w\"/></MODEL>").c_str()));
    EXPECT_TRUE(Referenced("builtin.w"));
    // The built-in factory stays until its owner goes at the end of the test, which is after this
    // check.
    EXPECT_FALSE(builtInDeleted);
}

// Build steps.

TEST_F(SkinModelFactory, AnEmptyModelLogsTheStepsInOrderAndSucceeds)
{
    CSkinModelFactory factory(&log, &parser, &model, nullptr);
    EXPECT_TRUE(factory.CreateBuiltInObjects(Attributes({}), false));
    // The model stays disabled until BuildModel has run.
    EXPECT_FALSE(model.IsEnabled());
    EXPECT_TRUE(factory.BuildModel());
    EXPECT_EQ(Messages(log, IMessageLog::kInfo),
              (Texts{"Pre-Linking objects (managing dynamic collections)...", "Pre-Compiling Collections...",
                     "Storing objects information...", "Setting up collections count...", "Linking objects...",
                     "Executing Post Build Commands", "Cleaning..."}));
    EXPECT_TRUE(model.IsEnabled());
}

TEST_F(SkinModelFactory, TheScriptStepsRunOnlyWithAnEngine)
{
    CRecordingEngineFactory engines;
    CSkinModelFactory factory(&log, &parser, &model, nullptr);
    factory.SetScriptEngineFactory(&engines);
    ASSERT_NE(factory.GetScriptEngine(), nullptr);
    EXPECT_TRUE(factory.BuildModel());
    // Seven steps become ten with an engine. The three added ones match the three recorded calls:
    // declare before the objects' information is stored, expose and build after it.
    EXPECT_EQ(Messages(log, IMessageLog::kInfo),
              (Texts{"Pre-Linking objects (managing dynamic collections)...", "Pre-Compiling Collections...",
                     "Pre-Compiling Script Model...", "Storing objects information...", "Building Script Model...",
                     "Compiling Scripts...", "Setting up collections count...", "Linking objects...",
                     "Executing Post Build Commands", "Cleaning..."}));
    EXPECT_EQ(engines.calls, (Texts{"declare", "expose", "build"}));
}

TEST_F(SkinModelFactory, AFailingStepLetsTheLaterOnesRunButNotTheCountSetUps)
{
    CSkinModelFactory factory(&log, &parser, &model, nullptr);
    int preLinkRuns = 0;
    int linkRuns = 0;
    int postRuns = 0;
    bool linkDeleted = false;
    bool setupDeleted = false;
    factory.CreateBuiltInObjects(Attributes({}), false);
    // This early failure must not keep the link and post-build commands from running.
    factory.AddPreLinkCommand(new CResultCommand(false, preLinkRuns));
    // A count set-up does nothing unless the build succeeds so far, but it is still deleted, which
    // the flag shows.
    auto* pSetup = new TestSupport::CFunctionCommand({}, &setupDeleted);
    factory.AddCollectionCountSetup(pSetup);
    // The first link command fails and the second still runs, hence two runs in all.
    factory.AddLinkCommand(new CResultCommand(false, linkRuns, &linkDeleted));
    factory.AddLinkCommand(new CResultCommand(true, linkRuns));
    factory.AddPostBuildCommand(new CResultCommand(true, postRuns));
    // The failures are remembered for the result while the remaining steps go on, and the model is
    // enabled all the same.
    EXPECT_FALSE(factory.BuildModel());
    EXPECT_EQ(preLinkRuns, 1);
    EXPECT_TRUE(setupDeleted);
    EXPECT_EQ(linkRuns, 2);
    EXPECT_TRUE(linkDeleted);
    EXPECT_EQ(postRuns, 1);
    EXPECT_TRUE(model.IsEnabled());
    // Each command ran once.
    EXPECT_TRUE(factory.BuildModel());
    // The first build emptied the lists, so the second finds no commands, and the old failure does
    // not carry over to it.
    EXPECT_EQ(linkRuns, 2);
}

TEST_F(SkinModelFactory, CountSetUpsRunAfterASuccessfulBuild)
{
    CSkinModelFactory factory(&log, &parser, &model, nullptr);
    int runs = 0;
    factory.AddCollectionCountSetup(new TestSupport::CFunctionCommand([&runs] { ++runs; }));
    // With no failure before them the set-ups are run, in contrast to the test above.
    EXPECT_TRUE(factory.BuildModel());
    EXPECT_EQ(runs, 1);
}

TEST_F(SkinModelFactory, ATemplateBuildSkipsStoringScriptsAndCountsAndLeavesTheModelDisabled)
{
    CRecordingEngineFactory engines;
    CSkinModel child(&timer, &invoker, nullptr, nullptr);
    {
        CSkinModelFactory factory(&log, &parser, &child, &model);
        factory.SetScriptEngineFactory(&engines);
        ASSERT_NE(factory.GetScriptEngine(), nullptr);
        int runs = 0;
        // The true marks a template build. The engine is there but is not called, and the step
        // that stores information is missing from the log.
        factory.CreateBuiltInObjects(Attributes({}), true);
        factory.AddCollectionCountSetup(new TestSupport::CFunctionCommand([&runs] { ++runs; }));
        EXPECT_TRUE(factory.BuildModel());
        // The count step is logged, yet its command is not run.
        EXPECT_EQ(runs, 0);
        EXPECT_FALSE(child.IsEnabled());
    }
    EXPECT_EQ(Messages(log, IMessageLog::kInfo),
              (Texts{"Pre-Linking objects (managing dynamic collections)...", "Pre-Compiling Collections...",
                     "Setting up collections count...", "Linking objects...", "Executing Post Build Commands",
                     "Cleaning..."}));
    EXPECT_EQ(engines.calls, Texts{});
    child.Clear();
}

TEST_F(SkinModelFactory, WithATargetTheOwnObjectsAreEnteredInTheTargetAndTheTargetsSetsServe)
{
    CSkinModel child(&timer, &invoker, nullptr, nullptr);
    {
        CSkinModelFactory factory(&log, &parser, &child, &model);
        // While a target is set, the factory works on the target's dictionary and referenced ids
        // instead of those of its own model.
        EXPECT_EQ(&factory.GetObjects(), &model.GetObjects());
        EXPECT_EQ(&factory.GetReferencedIds(), &model.GetReferencedIds());
        factory.CreateBuiltInObjects(Attributes({}), false);
        auto* pParam = new CCaptureParam();
        ASSERT_TRUE(child.AddParam("item.gain", pParam, nullptr, 1));
        EXPECT_TRUE(factory.BuildModel());
        // The parameter was added to the child alone; the build entered it in the target under the
        // same id.
        EXPECT_NE(model.GetObjects().FindObject("item.gain"), nullptr);
        EXPECT_TRUE(child.IsEnabled());
        factory.SetTargetModel(nullptr);
        EXPECT_EQ(&factory.GetObjects(), &child.GetObjects());
    }
    // The target's dictionary refers to an object that was added to the child, so the target is
    // emptied first.
    model.Clear();
    child.Clear();
}

TEST_F(SkinModelFactory, TheFactoryDefinesTheParamLimitsAndImportsTheParsersDefines)
{
    // Set before the factory exists, because the factory takes over the parser's defines when it
    // is constructed.
    parser.SetDefine("FROM_PARSER", "yes");
    CSkinModelFactory factory(&log, &parser, &model, nullptr);
    const char* pMax = factory.GetDefines().GetValue("_PARAM_MAX_");
    ASSERT_NE(pMax, nullptr);
    // The largest double written out in full has 309 digits, a point and 6 decimals, which makes
    // 316 characters.
    EXPECT_EQ(std::string(pMax).size(), 316U);
    EXPECT_EQ(std::string(pMax).substr(0, 6), "179769");
    EXPECT_EQ(std::string(pMax).substr(309), ".000000");
    // This is 2 to the power of 53, up to which a double holds each whole number exactly.
    EXPECT_STREQ(factory.GetDefines().GetValue("_PARAM_MAX_INT_"), "9007199254740992");
    EXPECT_STREQ(factory.GetDefines().GetValue("FROM_PARSER"), "yes");
    factory.SetDefine("MINE", "1");
    factory.ExportDefinesToParser();
    EXPECT_STREQ(parser.GetDefines().GetValue("MINE"), "1");
    EXPECT_STREQ(parser.GetDefines().GetValue("_PARAM_MAX_INT_"), "9007199254740992");
}

TEST_F(SkinModelFactory, TheOpenCollectionEndsDeleteAnItemFactoryWhenNoneIsOpen)
{
    CSkinModelFactory factory(&log, &parser, &model, nullptr);
    // With no collection open there is nothing to finish, and both calls succeed with null.
    EXPECT_TRUE(factory.OnCollectionEnd(nullptr));
    EXPECT_TRUE(factory.OnForEachEnd(nullptr));
}

TEST_F(SkinModelFactory, TheEnabledReaderSetsTheStateAndPublishesItOnlyWhenReferenced)
{
    CSkinModelFactory factory(&log, &parser, &model, nullptr);
    Vantry::DataModel::Objects::CAction first;
    Vantry::DataModel::Objects::CAction second;
    EXPECT_TRUE(factory.ReadEnabledAttribute(first, Attributes({{"id", "a"}, {"enabled", "0"}}), nullptr));
    EXPECT_FALSE(first.IsEnabled());
    EXPECT_EQ(model.GetObjects().FindObject("a.enabled"), nullptr);
    // The reference has to be noted before the attribute is read; for "a" it was not, so no object
    // was published.
    model.GetReferencedIds().AddId("b.enabled");
    EXPECT_TRUE(factory.ReadEnabledAttribute(
        second, Attributes({{"id", "b"}, {"enabled", "no"}, {"enabled.name", "On"}}), nullptr));
    // The text "no" leaves the action enabled, where "0" disabled the first one. The published
    // parameter takes the same state as its default, 1.0.
    EXPECT_TRUE(second.IsEnabled());
    auto* pEnabled = QueryInterfaceAs<ICaptureParam>(model.GetObjects().FindObject("b.enabled"));
    ASSERT_NE(pEnabled, nullptr);
    EXPECT_STREQ(pEnabled->GetInfo().GetName(), "On");
    EXPECT_EQ(pEnabled->GetInfo().GetDefault(), 1.0);
    // The parameter is bound to the action: writing 0 to it disables the action directly.
    pEnabled->SetValue(0.0);
    EXPECT_FALSE(second.IsEnabled());
    // The published parameter acts on a local action, so it is removed while that action still
    // exists; the fixture would clear the model too late.
    model.Clear();
}

TEST_F(SkinModelFactory, AConnectionWithoutItsFirstEndIsReported)
{
    EXPECT_TRUE(PreParse("<MODEL><PARAM_CONNECTION id2=\"b\"/><CURVE_LINK to=\"t\"/></MODEL>"));
    // Each message names the missing attribute. Such errors are logged without failing the pass,
    // unlike an unknown action type.
    EXPECT_EQ(Messages(log, IMessageLog::kError),
              (Texts{"PARAM_CONNECTION: invalid connection, missing id1 attribute.",
                     "CURVE_LINK: invalid link, missing from attribute."}));
    // The end that is given is not noted either, since half a connection refers to nothing.
    EXPECT_FALSE(Referenced("b"));
}
