/*
 * Runs scripts against hand-made model objects, to check what an application script engine makes
 * of them. A test puts objects into a dictionary under ids, Expose turns these into script
 * globals, Build compiles a module that uses them, and Call runs one function of it in a context
 * of its own and reports the exception text. Expose has to come before Build, since the scripts
 * name the globals. The fixture keeps the model objects, so a test can change or remove them from
 * C++ between calls and see how scripts react. The remaining tests cover command scripts, the
 * engine factories and garbage collection.
 */
#include "AppEngineAngelScript/ScriptProxiesTestSupport.h"
#include "Support/CommandTestSupport.h"
#include "Vantry/AppEngine/CAppObjectsDictionary.h"
#include "Vantry/AngelScriptEngine/CASCommand.h"
#include "Vantry/AppEngineAngelScript/CASAppScriptEngine.h"
#include "Vantry/Core/CEventProvider.h"
#include "Vantry/Core/TArgEventProvider.h"
#include "Vantry/DataModel/CObjectsGroupContentValueSerializer.h"
#include "Vantry/DataModel/ModelValueSerializers.h"
#include "Vantry/DataModel/Objects/CAction.h"
#include "Vantry/DataModel/Objects/CCaptureParam.h"
#include "Vantry/DataModel/Objects/CObjectsGroup.h"
#include "Vantry/DataModel/Objects/ICollection.h"

#include <angelscript/scripthandle.h>

#include <gtest/gtest.h>

#include <cstring>
#include <list>
#include <memory>
#include <string>

namespace {

namespace DO = Vantry::DataModel::Objects;
using Vantry::AppEngineAngelScript::CASAppScriptEngine;

// A collection whose count the test changes, with both events around the change.
class CExposureTestCollection : public virtual DO::IConstCollection
{
public:
    explicit CExposureTestCollection(int count) : m_count(count) {}
    int GetCount() const override { return m_count; }
    Vantry::Core::TIArgEventProvider<int>& GetCountChangingEvent() override { return m_countChanging; }
    Vantry::Core::IEventProvider& GetChangedEvent() override { return m_changed; }
    DO::ICollectionItem* GetItem(int) const override { return nullptr; }
    bool PreCompile() override { return true; }
    void Disconnect() override {}

    // Announces the new count while GetCount still returns the old one, then stores it. The
    // changed event is left to EndResize, so that a test can add or remove item objects between
    // the two.
    void BeginResize(int count)
    {
        m_countChanging.Notify(count);
        m_count = count;
    }
    void EndResize() { m_changed.Notify(); }

private:
    int m_count;
    Vantry::Core::TArgEventProvider<int> m_countChanging;
    Vantry::Core::CEventProvider m_changed;
};

// An engine of a skin model over a dictionary of hand-made objects.
class ScriptExposure : public ::testing::TestWithParam<bool>
{
protected:
    void SetUp() override
    {
        // Set before Init, so that the engine is initialised under the convention being tested.
        Vantry::AngelScriptEngine::ForceGenericCallingConvention(GetParam());
        ASSERT_TRUE(app.Init());
        app.GetEngine().SetMessageLog(&log);
    }
    void TearDown() override
    {
        app.Disconnect();
        Vantry::AngelScriptEngine::ForceGenericCallingConvention(false);
        if (HasFailure())
            for (const auto& entry : log.GetEntries())
                std::printf("log %d: %s\n", entry.type, entry.text.GetString());
    }

    // A param object of range [0, 1] under the id, with its value serializer.
    DO::CCaptureParam& AddParam(const char* pId)
    {
        // The serializer and the wrapper keep referring to this param, and the caller gets a
        // reference too. A std::list never moves its elements when it grows, so these stay valid
        // as more params are added.
        auto& param = params.emplace_back();
        param.GetDescription() = DO::CParamInfo(0, "p", "", "", nullptr, 0.0, 1.0, 0.0);
        auto& serializer = paramSerializers.emplace_back(param);
        auto& object = wrappers.emplace_back();
        // ExposeId is keyed by an id and not by a C++ type, so each cast below selects the base
        // subobject that belongs to the id; the two bases can have different addresses.
        object.Expose<DO::IConstCaptureParam>(&param)
            .Expose<DO::ICaptureParam>(&param)
            .ExposeId(Vantry::Serialization::kTypeIValueSerialize.pId,
                      static_cast<Vantry::Serialization::IValueSerialize*>(&serializer))
            .ExposeId(Vantry::Serialization::kTypeIValueDeSerialize.pId,
                      static_cast<Vantry::Serialization::IValueDeSerialize*>(&serializer));
        objects.Add(pId, &object, false);
        return param;
    }
    // A group object under the id, saved and loaded with its content.
    void AddGroup(const char* pId, DO::CObjectsGroup& target)
    {
        auto& serializer = groupSerializers.emplace_back(target, nullptr, target);
        AddObject(pId)
            .Expose<DO::IConstObjectsGroup>(&target)
            .Expose<DO::IObjectsGroup>(&target)
            .ExposeId(Vantry::Serialization::kTypeIValueSerialize.pId,
                      static_cast<Vantry::Serialization::IValueSerialize*>(&serializer))
            .ExposeId(Vantry::Serialization::kTypeIValueDeSerialize.pId,
                      static_cast<Vantry::Serialization::IValueDeSerialize*>(&serializer));
    }
    // The object enters the dictionary before it exposes anything. That works because callers
    // chain their Expose calls on the returned reference before the dictionary is handed to the
    // engine.
    ScriptProxiesTest::CProxyTestObject& AddObject(const char* pId)
    {
        auto& object = wrappers.emplace_back();
        objects.Add(pId, &object, false);
        return object;
    }
    void Expose()
    {
        // Two passes over the same dictionary: the declaration first, then the binding of objects.
        // A test may call this again after changing the dictionary. A failed assertion leaves just
        // this helper, and the test goes on.
        ASSERT_TRUE(app.DeclareObjects(objects, &log));
        ASSERT_TRUE(app.ExposeObjects(objects, &log));
    }
    bool Build(const char* pCode)
    {
        return app.AddScriptText("module", pCode, &log, 0) && app.Build(&log);
    }
    // "" when the function finished, else the exception text.
    std::string Call(const char* pDeclaration, void* pResult = nullptr, size_t resultSize = 0)
    {
        // A declaration that matches nothing gives a text of its own, so a misspelt one fails the
        // comparison with "" and is not taken for a finished run.
        AngelScript::asIScriptFunction* pFunction = app.GetEngine().GetModule()->GetFunctionByDecl(pDeclaration);
        if (pFunction == nullptr)
            return "<no function>";
        // A new context for the call keeps it independent of earlier ones, including those that
        // ended in an exception.
        AngelScript::asIScriptContext* pContext = app.GetEngine().GetScriptEngine()->CreateContext();
        pContext->Prepare(pFunction);
        const int result = pContext->Execute();
        std::string text;
        // The exception text and the return value belong to the context, so both are copied out
        // before Release. The result is copied byte by byte, which suits primitive values but not
        // script objects or handles.
        if (result == AngelScript::asEXECUTION_EXCEPTION)
            text = pContext->GetExceptionString();
        else if (result != AngelScript::asEXECUTION_FINISHED)
            text = "<not finished>";
        else if (pResult != nullptr)
            std::memcpy(pResult, pContext->GetAddressOfReturnValue(), resultSize);
        pContext->Release();
        return text;
    }
    template <class T>
    T CallFor(const char* pDeclaration)
    {
        // T must have the size of the script's return type, since that many bytes are copied. If
        // the call fails, the failure is recorded and the zero value is returned.
        T value{};
        EXPECT_EQ(Call(pDeclaration, &value, sizeof(value)), "") << pDeclaration;
        return value;
    }
    // The type of the object a global is a handle to, with its namespace.
    std::string GlobalType(const char* pName)
    {
        AngelScript::asIScriptEngine* pEngine = app.GetEngine().GetScriptEngine();
        const int index = pEngine->GetGlobalPropertyIndexByName(pName);
        // A missing global gives "", which tests use to show that an id was not exposed.
        if (index < 0)
            return "";
        int typeId = 0;
        pEngine->GetGlobalPropertyByIndex(static_cast<AngelScript::asUINT>(index), nullptr, nullptr, &typeId);
        EXPECT_NE(typeId & AngelScript::asTYPEID_OBJHANDLE, 0) << pName;
        // The handle bit is removed first, so a global declared as Vn::Param@ is reported as
        // Vn::Param.
        return pEngine->GetTypeDeclaration(typeId & ~AngelScript::asTYPEID_OBJHANDLE, true);
    }

    // The model's objects outlive the engine's disconnection and the group.
    std::list<DO::CCaptureParam> params;
    std::list<Vantry::DataModel::ModelValueDeSerializer<DO::ICaptureParam>> paramSerializers;
    std::list<ScriptProxiesTest::CProxyTestObject> wrappers;
    std::list<Vantry::DataModel::CObjectsGroupContentValueDeSerializer> groupSerializers;
    ScriptProxiesTest::CProxyTestObject unnamed;
    std::unique_ptr<CExposureTestCollection> collection;
    Vantry::Core::CEventProvider provider;
    TestSupport::CFunctionCommand command;
    DO::CAction action{&command, false};
    DO::CObjectsGroup group;
    DO::CObjectsGroup otherGroup;
    // The engine gets the address of this log, so the log is declared before it and destroyed
    // after it.
    Vantry::CoreUtilities::CMemMessageLog log;
    CASAppScriptEngine app;
    Vantry::AppEngine::CAppObjectsDictionary objects;
};

INSTANTIATE_TEST_SUITE_P(Conventions, ScriptExposure, ::testing::Bool(), ScriptEngineTest::ConventionName);

TEST_P(ScriptExposure, ObjectsBecomeGlobalsByIdentifier)
{
    // The part before the dot becomes a global and the part after it a property. Note that this
    // local is the param eq.gain, not the one with the id "gain" added below.
    DO::CCaptureParam& gain = AddParam("eq.gain");
    AddParam("eq.freq");
    AddParam("eq2.gain");
    AddParam("eq2.freq");
    AddParam("gain");
    // "default" is a reserved word in scripts, so the property is called defaultValue in the code
    // below.
    DO::CCaptureParam& mixerDefault = AddParam("mixer.default");
    // These three ids are malformed: an empty part, an unclosed bracket, and text right after an
    // index. None of them yields a global, and exposing the others still succeeds.
    AddParam("a..b");
    AddParam("a[x");
    AddParam("c[1]x");
    Expose();

    EXPECT_EQ(GlobalType("eq"), "Vn::_ObjectClass1");
    // eq2 has the same property names and types as eq, so they share a class. Three objects with
    // properties therefore need two classes, as the counter shows.
    EXPECT_EQ(GlobalType("eq2"), "Vn::_ObjectClass1");
    EXPECT_EQ(GlobalType("gain"), "Vn::Param");
    EXPECT_EQ(GlobalType("mixer"), "Vn::_ObjectClass2");
    EXPECT_EQ(app.GetClassCounter(), 2);
    EXPECT_EQ(GlobalType("a"), "");
    EXPECT_EQ(GlobalType("c"), "");
    AngelScript::asITypeInfo* pEq = app.GetEngine().GetScriptEngine()->GetTypeInfoByDecl("Vn::_ObjectClass1");
    ASSERT_NE(pEq, nullptr);
    ASSERT_EQ(pEq->GetPropertyCount(), 2u);
    // Properties are listed by name, freq before gain, although gain was added first.
    EXPECT_STREQ(pEq->GetPropertyDeclaration(0, true), "Vn::Param@ freq");
    EXPECT_STREQ(pEq->GetPropertyDeclaration(1, true), "Vn::Param@ gain");

    // eq.gain becomes 0.5, mixer.defaultValue 0.25, and the global gain 0.5 + 0.25 = 0.75.
    // Assigning to a param in a script sets the value of the model's object.
    ASSERT_TRUE(Build("void set() { eq.gain = 0.5; mixer.defaultValue = 0.25; gain = eq.gain + 0.25; }\n"));
    EXPECT_EQ(Call("void set()"), "");
    EXPECT_EQ(gain.GetValue(), 0.5);
    EXPECT_EQ(mixerDefault.GetValue(), 0.25);
    // The first param added is eq.gain, so its 0.5 also shows that writing 0.75 to the global gain
    // did not reach it.
    EXPECT_EQ(params.front().GetValue(), 0.5);
}

TEST_P(ScriptExposure, GetObjectById)
{
    AddParam("eq.gain");
    AddParam("mixer.default");
    collection = std::make_unique<CExposureTestCollection>(2);
    AddObject("list").Expose<DO::IConstCollection>(collection.get());
    AddParam("list[0].x");
    AddParam("list[1].x");
    Expose();
    // This is the only collection, yet its class has number 3: collection classes and object
    // classes draw on one counter.
    EXPECT_EQ(GlobalType("list"), "Vn::_CollectionClass3");
    // Call passes no arguments, so functions with parameters are reached through wrappers without
    // any. The lookup goes by script name: "mixer.defaultValue" is found and the id
    // "mixer.default" is not. A whole object such as "eq" can be found, but paths with an index,
    // unknown names and the empty string give null. isParam checks that the lookup gives the very
    // handle the global path gives.
    ASSERT_TRUE(Build("bool found(const string &in id) { return getObjectById(id) !is null; }\n"
                      "bool isParam() { Vn::Param@ p = cast<Vn::Param>(getObjectById(\"eq.gain\")); return p is eq.gain; }\n"
                      "bool table() { return found(\"eq.gain\") && found(\"list\") && found(\"eq\") && found(\"mixer.defaultValue\")\n"
                      "  && !found(\"list[1].x\") && !found(\"list[1]\") && !found(\"nothing\") && !found(\"eq.nothing\")\n"
                      "  && !found(\"mixer.default\") && !found(\"\"); }\n"
                      "bool twoItems() { return list[0].x !is list[1].x && list[0] !is list[1]; }\n"));
    EXPECT_TRUE(CallFor<bool>("bool twoItems()"));
    EXPECT_TRUE(CallFor<bool>("bool isParam()"));
    EXPECT_TRUE(CallFor<bool>("bool table()"));
}

TEST_P(ScriptExposure, NamedClasses)
{
    // An id takes one class name, and a second attempt is refused. Several ids may ask for the
    // same class name, because whether their properties agree is not known until the objects are
    // exposed.
    EXPECT_TRUE(app.SetObjectScriptClass("eq", "Band"));
    EXPECT_FALSE(app.SetObjectScriptClass("eq", "Other"));
    EXPECT_TRUE(app.SetObjectScriptClass("low", "Band"));
    EXPECT_TRUE(app.SetObjectScriptClass("single", "Band"));
    AddParam("eq.gain");
    AddParam("eq.freq");
    AddParam("low.x");
    AddParam("single");
    Expose();
    EXPECT_EQ(GlobalType("eq"), "Band");
    // eq defined Band with freq and gain, while low has just x, so low falls back to a generated
    // class and a warning is logged. The number is 2, so the named class of eq used up number 1.
    EXPECT_EQ(GlobalType("low"), "Vn::_ObjectClass2");
    // This id is a param itself and has no properties, so there is no object class to name and
    // Band is not applied.
    EXPECT_EQ(GlobalType("single"), "Vn::Param");
    bool warned = false;
    for (const auto& entry : log.GetEntries())
        warned = warned || (entry.type == Vantry::Core::IMessageLog::kWarning &&
                            std::string(entry.text.GetString()) ==
                                "low is incompatible with previous definition of Band:\nObject{Vn::Param x;}\nvs\n"
                                "Object{Vn::Param freq;Vn::Param gain;}");
    EXPECT_TRUE(warned);
    // The class name lets script code declare a parameter of the type; the write through b reaches
    // eq.gain.
    ASSERT_TRUE(Build("double g(Band@ b) { b.gain = 0.75; return b.gain; }\n"
                      "double h() { return g(eq); }\n"));
    EXPECT_DOUBLE_EQ(CallFor<double>("double h()"), 0.75);
}

TEST_P(ScriptExposure, CollectionsFollowTheirCount)
{
    collection = std::make_unique<CExposureTestCollection>(5);
    AddObject("list").Expose<DO::IConstCollection>(collection.get());
    // The count is 5 but no object is added for index 2, which leaves a gap within the bounds.
    for (const char* pId : {"list[0].x", "list[1].x", "list[3].x", "list[4].x"})
        AddParam(pId);
    Expose();
    ASSERT_TRUE(Build("Vn::Param@ kept;\n"
                      "double read(uint i) { return list[i].x; }\n"
                      "double read1() { return read(1); }\n"
                      "double read2() { return read(2); }\n"
                      "double read3() { return read(3); }\n"
                      "double read4() { return read(4); }\n"
                      "void keep() { @kept = list[4].x; }\n"
                      "double readKept() { return kept; }\n"
                      "bool caught() { try { read(9); } catch { return true; } return false; }\n"));
    EXPECT_EQ(Call("double read1()"), "");
    // Index 2 is below the count but has no object, which raises a different exception from an
    // index past the end.
    EXPECT_EQ(Call("double read2()"), "Uninitialized element at Index");
    EXPECT_EQ(Call("double read4()"), "");
    // The bounds exception is an ordinary script exception, so the script's own try block can
    // catch it for index 9.
    EXPECT_TRUE(CallFor<bool>("bool caught()"));
    ASSERT_EQ(Call("void keep()"), "");

    // The objects are removed between the two events, the order a real resize of the collection
    // has. Expose is not called again: the script's list follows the events and the dictionary.
    collection->BeginResize(3);
    objects.Remove("list[3].x");
    objects.Remove("list[4].x");
    collection->EndResize();
    // The update begun for the resize has been closed again; a depth above 0 would mean that a
    // begin was left without its end.
    EXPECT_EQ(app.GetUpdateDepth(), 0);
    EXPECT_EQ(Call("double read3()"), "Index out of bounds");
    // The script still holds a handle to the proxy of list[4].x. Using it after the removal raises
    // an exception and does not reach the removed object.
    EXPECT_EQ(Call("double readKept()"), "Dead object access");

    collection->BeginResize(5);
    AddParam("list[3].x").SetValue(0.5);
    AddParam("list[4].x");
    // The new count was announced and the object exists, but the script's list grows when the
    // changed event arrives, so index 3 is still out of bounds.
    EXPECT_EQ(Call("double read3()"), "Index out of bounds");
    collection->EndResize();
    EXPECT_EQ(CallFor<double>("double read3()"), 0.5);
    EXPECT_EQ(Call("double read4()"), "");
    // Element 1 was inside the bounds throughout, and both resizes left it usable.
    EXPECT_EQ(Call("double read1()"), "");
}

TEST_P(ScriptExposure, EventCallbacksRunNestedInScripts)
{
    AddObject("ev").ExposeId(Vantry::Runtime::kTypeIEventProvider.pId,
                             static_cast<Vantry::Core::IEventProvider*>(&provider));
    Expose();
    EXPECT_EQ(GlobalType("ev"), "Vn::Event");
    // The unary plus turns the lambda into a plain function pointer, as asFunctionPtr needs. The
    // provider comes in as the auxiliary object, so a script can raise the C++ event in the middle
    // of its own run.
    auto fire = +[](AngelScript::asIScriptGeneric* pGeneric) {
        static_cast<Vantry::Core::CEventProvider*>(pGeneric->GetAuxiliary())->Notify();
    };
    // Registered before Build because the script calls it. AngelScript reports a failed
    // registration with a negative number.
    ASSERT_GE(app.GetEngine().GetScriptEngine()->RegisterGlobalFunction(
                  "void fire()", AngelScript::asFunctionPtr(fire), AngelScript::asCALL_GENERIC, &provider),
              0);
    ASSERT_TRUE(Build("int runs = 0; int others = 0; int methodRuns = 0;\n"
                      "void cb() { runs++; }\n"
                      "void other() { others++; }\n"
                      "void selfRemoving() { ev -= selfRemoving; ev += other; runs += 100; }\n"
                      "class Counter { void m() { methodRuns++; } }\n"
                      "Counter a; Counter b;\n"
                      "void addTwice() { ev += cb; ev += cb; }\n"
                      "void removeOnce() { ev -= cb; }\n"
                      "void addMethods() { ev += Vn::CallbackFunc(a.m); ev += Vn::CallbackFunc(b.m); }\n"
                      "void removeMethodOfA() { ev -= Vn::CallbackFunc(a.m); }\n"
                      "void addSelfRemoving() { ev += selfRemoving; }\n"
                      "void fireNow() { fire(); }\n"
                      "int getRuns() { return runs; }\n"
                      "int getOthers() { return others; }\n"
                      "int getMethodRuns() { return methodRuns; }\n"));
    ASSERT_EQ(Call("void addTwice()"), "");
    ASSERT_EQ(Call("void fireNow()"), "");
    // Adding the same callback twice registers it twice, so one event counts 2.
    EXPECT_EQ(CallFor<int>("int getRuns()"), 2);
    // Raised from C++ with no script running, the event does not run the callbacks and the count
    // stays at 2.
    provider.Notify();
    EXPECT_EQ(CallFor<int>("int getRuns()"), 2);
    // A removal takes away one of the two registrations, so the next event adds 1 and gives 3.
    ASSERT_EQ(Call("void removeOnce()"), "");
    ASSERT_EQ(Call("void fireNow()"), "");
    EXPECT_EQ(CallFor<int>("int getRuns()"), 3);

    // The second removal takes the last cb away, so runs no longer changes through it.
    ASSERT_EQ(Call("void removeOnce()"), "");
    ASSERT_EQ(Call("void addMethods()"), "");
    // The delegate passed here is a new one, yet it matches the one added earlier because object
    // and method are the same. b.m has the same method on another object and stays, which gives
    // one method run.
    ASSERT_EQ(Call("void removeMethodOfA()"), "");
    ASSERT_EQ(Call("void fireNow()"), "");
    EXPECT_EQ(CallFor<int>("int getMethodRuns()"), 1);

    ASSERT_EQ(Call("void addSelfRemoving()"), "");
    ASSERT_EQ(Call("void fireNow()"), "");
    // selfRemoving adds 100 to the 3 from before. It changes the callbacks while they are being
    // run, and other, added during this event, is not called until the next.
    EXPECT_EQ(CallFor<int>("int getRuns()"), 103);
    EXPECT_EQ(CallFor<int>("int getOthers()"), 0);
    ASSERT_EQ(Call("void fireNow()"), "");
    // The next event finds selfRemoving gone, so runs stays at 103, and other runs for the first
    // time.
    EXPECT_EQ(CallFor<int>("int getRuns()"), 103);
    EXPECT_EQ(CallFor<int>("int getOthers()"), 1);
}

TEST_P(ScriptExposure, ActionsRunWhileEnabled)
{
    AddObject("act").Expose<DO::IConstAction>(&action);
    Expose();
    ASSERT_TRUE(Build("void run() { act(); }\n"));
    ASSERT_EQ(Call("void run()"), "");
    EXPECT_EQ(command.GetRuns(), 1);
    action.SetEnabled(false);
    ASSERT_EQ(Call("void run()"), "");
    // Calling a disabled action is no error: the script finishes normally and the command is not
    // run.
    EXPECT_EQ(command.GetRuns(), 1);
    // With the proxies cut off, the same script call raises an exception, unlike the silent call
    // of a disabled action.
    app.GetProxyTree()->DisconnectAll();
    EXPECT_EQ(Call("void run()"), "Dead object access");
}

TEST_P(ScriptExposure, Groups)
{
    AddObject("group").Expose<DO::IConstObjectsGroup>(&group).Expose<DO::IObjectsGroup>(&group);
    AddParam("eq.gain");
    AddParam("eq.freq");
    Expose();
    EXPECT_EQ(GlobalType("group"), "Vn::Group");
    // An empty key makes add use the object's id as the key. Adding eq.freq under the key
    // "eq.gain", which is taken, still returns true, while an unknown or empty id returns false. A
    // group without entries gives an empty array of keys, not null.
    ASSERT_TRUE(Build("bool emptyKeys() { array<string>@ keys = group.getKeys(); return keys !is null && keys.length() == 0; }\n"
                      "bool add() { return group.add(\"eq.gain\", \"\") && group.add(\"eq.freq\", \"eq.gain\")\n"
                      "  && group.add(\"eq.freq\", \"f\") && !group.add(\"nothing\", \"n\") && !group.add(\"\", \"e\"); }\n"
                      "bool index() { Vn::Param@ p = cast<Vn::Param>(group[\"eq.gain\"]);\n"
                      "  return p is eq.gain && cast<Vn::Param>(group[\"f\"]) is eq.freq && group[\"none\"] is null\n"
                      "  && group[\"unnamed\"] is null && group[\"\"] is null; }\n"
                      "string keys() { array<string>@ k = group.getKeys(); return join(k, \",\"); }\n"
                      "void remove() { group.remove(\"f\"); group.remove(\"absent\"); }\n"));
    EXPECT_TRUE(CallFor<bool>("bool emptyKeys()"));
    EXPECT_TRUE(CallFor<bool>("bool add()"));
    // The key that was added twice still leads to the first object.
    EXPECT_EQ(group.GetObjects().FindObject("eq.gain"), objects.FindObject("eq.gain"));
    // This object is put in the group from C++ and is not in the dictionary, so the engine has no
    // script object for it and group["unnamed"] gives null.
    group.Add("unnamed", &unnamed);
    EXPECT_TRUE(CallFor<bool>("bool index()"));
    // Removing the absent key passes without an exception, and removing "f" leaves the entry under
    // "eq.gain" alone.
    ASSERT_EQ(Call("void remove()"), "");
    EXPECT_EQ(group.GetObjects().FindObject("f"), nullptr);
    EXPECT_NE(group.GetObjects().FindObject("eq.gain"), nullptr);
    app.GetProxyTree()->DisconnectAll();
    EXPECT_EQ(Call("bool add()"), "Dead object access");
}

TEST_P(ScriptExposure, GroupsSaveLoadAndAssign)
{
    AddGroup("group", group);
    AddGroup("other", otherGroup);
    DO::CCaptureParam& ax = AddParam("a.x");
    DO::CCaptureParam& bx = AddParam("b.x");
    Expose();
    EXPECT_EQ(GlobalType("other"), "Vn::Group");
    // Both groups use the key "x", for a.x in one and for b.x in the other. The assignment passes
    // values by key, so the shared key is what carries a.x over to b.x.
    ASSERT_TRUE(Build("bool fill() { return group.add(\"a.x\", \"x\") && other.add(\"b.x\", \"x\"); }\n"
                      "bool roundTrip() { dictionary d; a.x = 0.25; if (!group.SaveTo(d)) return false;\n"
                      "  a.x = 0.75; if (!group.LoadFrom(d)) return false; return a.x == 0.25; }\n"
                      "void assign() { a.x = 0.5; other = group; }\n"));
    ASSERT_TRUE(CallFor<bool>("bool fill()"));
    EXPECT_TRUE(CallFor<bool>("bool roundTrip()"));
    // 0.25 was saved and then overwritten with 0.75; loading brought 0.25 back in the model's
    // param itself, not just in the script's view of it.
    EXPECT_EQ(ax.GetValue(), 0.25);
    ASSERT_EQ(Call("void assign()"), "");
    // The assignment copied the value 0.5 into b.x. The members of the other group were not
    // replaced, or b.x would have kept its old value.
    EXPECT_EQ(bx.GetValue(), 0.5);
}

// A load exposes its objects again once its scripts are built: the globals then hold the
// objects of the new exposure, or null for names it lacks or gives another type.
TEST_P(ScriptExposure, ExposingAgainRebindsTheGlobals)
{
    AddParam("gain");
    AddParam("gone");
    AddParam("retyped");
    DO::CCaptureParam& eqGain = AddParam("eq.gain");
    AddParam("eq.freq");
    Expose();
    ASSERT_TRUE(Build("Vn::Param@ kept;\n"
                      "void keep() { @kept = gain; }\n"
                      "double readKept() { return kept; }\n"
                      "void set() { gain = 0.5; eq.gain = eq.freq + 0.25; }\n"
                      "bool isGain() { return getObjectById(\"gain\") is gain; }\n"
                      "bool goneIsNull() { return gone is null; }\n"
                      "bool retypedIsNull() { return retyped is null; }\n"));
    // kept now holds the proxy of the first gain, for comparison with the global after the second
    // exposure.
    ASSERT_EQ(Call("void keep()"), "");
    // The globals themselves are read-only.
    std::unique_ptr<Vantry::Core::ICommand> rebind(app.CreateCommand("@gain = null;", nullptr, "section", 0));
    // The command tries to point the global at null, which fails to compile. The failed build
    // leaves the functions built before it callable, as the calls below show.
    EXPECT_FALSE(app.Build(&log));
    bool readOnly = false;
    for (const auto& entry : log.GetEntries())
        readOnly = readOnly || std::string(entry.text.GetString()).find("read-only") != std::string::npos;
    EXPECT_TRUE(readOnly);

    // Three cases are set up: gain returns as a new object of the same type, gone does not return,
    // and retyped returns as an object with a property instead of a param.
    objects.Remove("gain");
    objects.Remove("gone");
    objects.Remove("retyped");
    DO::CCaptureParam& gain = AddParam("gain");
    AddParam("retyped.x");
    // Nothing is built after this, so the calls below show that compiled scripts see the new
    // objects through the globals they were compiled with.
    Expose();
    EXPECT_EQ(GlobalType("eq"), "Vn::_ObjectClass1");
    // A global keeps the type it was declared with. The new object with property x gets class 2,
    // does not fit Vn::Param, and the global is left null with a warning.
    EXPECT_EQ(GlobalType("retyped"), "Vn::Param");
    EXPECT_EQ(app.GetClassCounter(), 2);
    // Rebinding changes the global, not handles that scripts copied earlier; kept still refers to
    // the proxy of the removed gain.
    EXPECT_EQ(Call("double readKept()"), "Dead object access");
    ASSERT_EQ(Call("void set()"), "");
    EXPECT_EQ(gain.GetValue(), 0.5);
    // The first param is the gain that was removed. It still exists in the fixture, and its 0.0
    // shows that the script wrote to the new one.
    EXPECT_EQ(params.front().GetValue(), 0.0);
    // eq.freq is still 0, so the script's sum gives 0.25; eq was exposed again without a change
    // and goes on working.
    EXPECT_EQ(eqGain.GetValue(), 0.25);
    EXPECT_TRUE(CallFor<bool>("bool isGain()"));
    EXPECT_TRUE(CallFor<bool>("bool goneIsNull()"));
    EXPECT_TRUE(CallFor<bool>("bool retypedIsNull()"));
    bool warned = false;
    for (const auto& entry : log.GetEntries())
        warned = warned || (entry.type == Vantry::Core::IMessageLog::kWarning &&
                            std::string(entry.text.GetString()) ==
                                "retyped is exposed as Vn::_ObjectClass2 but its global is Vn::Param; the global holds null.");
    EXPECT_TRUE(warned);
}

TEST(AppScriptEngine, ThisIsReplacedOnlyAsAWord)
{
    // The word must stand alone: letters, digits or underscores next to it prevent the
    // replacement. The text is not parsed as script, so the word inside quotes is replaced too.
    const struct
    {
        const char* pCode;
        const char* pResult;
    } cases[] = {
        {"this = thisValue + athis;", "knob = thisValue + athis;"},
        {"this", "knob"},
        {"this.x(this)", "knob.x(knob)"},
        {"_this this_ this1 \"this\"", "_this this_ this1 \"knob\""},
    };
    for (const auto& entry : cases)
        EXPECT_EQ(CASAppScriptEngine::ReplaceThis(entry.pCode, "knob"), entry.pResult) << entry.pCode;
}

TEST_P(ScriptExposure, CommandsGetTheirScriptsAtBuild)
{
    DO::CCaptureParam& knob = AddParam("knob");
    Expose();
    using Vantry::AngelScriptEngine::CASCommand;
    // The cast is to a reference, so a command of another class throws instead of giving a null
    // that would look like a missing script.
    auto script = [](Vantry::Core::ICommand* pCommand) { return dynamic_cast<CASCommand&>(*pCommand).GetScript().Get(); };
    ASSERT_TRUE(app.AddScriptText("module", "int counter = 0; void bump() { counter++; }\nint count() { return counter; }\n",
                                  &log, 0));
    std::unique_ptr<Vantry::Core::ICommand> scriptAction(app.CreateCommand("this = 0.25; bump();", "knob", "section", 3));
    std::unique_ptr<Vantry::Core::ICommand> trigger(app.CreateCommand("knob += 0.25; bump();", nullptr, "section", 4));
    std::unique_ptr<Vantry::Core::ICommand> broken(app.CreateCommand("this += ;", "knob", "section", 5));
    // Creating a command does not compile it. Before Build it has no script, and Execute leaves
    // the knob at 0.
    scriptAction->Execute();
    EXPECT_EQ(knob.GetValue(), 0.0);
    // One bad command makes Build return false, but the good ones queued with it still get their
    // scripts.
    EXPECT_FALSE(app.Build(&log));
    EXPECT_NE(script(scriptAction.get()), nullptr);
    EXPECT_EQ(script(broken.get()), nullptr);
    // Executing the command that failed has no effect. The other two then set the knob to 0.25,
    // add 0.25 for 0.5, and bump the counter to 2.
    broken->Execute();
    scriptAction->Execute();
    trigger->Execute();
    EXPECT_EQ(knob.GetValue(), 0.5);
    EXPECT_EQ(CallFor<int>("int count()"), 2);

    std::unique_ptr<Vantry::Core::ICommand> late(app.CreateCommand("bump();", "knob", "section", 6));
    late->Execute();
    EXPECT_EQ(CallFor<int>("int count()"), 2);
    // The command that failed earlier is not tried again, or this build would fail as well.
    EXPECT_TRUE(app.Build(&log));
    late->Execute();
    EXPECT_EQ(CallFor<int>("int count()"), 3);

    std::unique_ptr<Vantry::Core::ICommand> pending(app.CreateCommand("bump();", "knob", "section", 7));
    // A command still waiting for a build stays without a script. TearDown disconnects the engine
    // once more, so Disconnect has to bear being repeated.
    app.Disconnect();
    EXPECT_EQ(script(pending.get()), nullptr);
    // A command that was built keeps its script after the disconnection, but running it raises an
    // exception in the log and leaves the knob unchanged.
    ASSERT_NE(script(scriptAction.get()), nullptr);
    // Differs from the 0.25 the script would write, so a write would show. The log is cleared next
    // so that the exception found below comes from this run.
    knob.SetValue(0.75);
    log.Clear();
    scriptAction->Execute();
    EXPECT_EQ(knob.GetValue(), 0.75);
    bool dead = false;
    for (const auto& entry : log.GetEntries())
        dead = dead || std::string(entry.text.GetString()).find("Dead object access") != std::string::npos;
    EXPECT_TRUE(dead);
}

TEST(AppScriptEngineFactory, MakesInitialisedEnginesWithTheGUIModule)
{
    using Vantry::AppEngineAngelScript::CASAppScriptEngineFactory;
    for (CASAppScriptEngineFactory* pFactory :
         {&CASAppScriptEngineFactory::GetFullFactory(), &CASAppScriptEngineFactory::GetSandboxedFactory()})
    {
        // The engine is used as it comes from the factory, without a call to Init or
        // RequireModule, and the types below must already be there. The caller owns it.
        std::unique_ptr<Vantry::AppEngine::IAppScriptEngine> engine(pFactory->CreateScriptEngine());
        auto* pEngine = dynamic_cast<CASAppScriptEngine*>(engine.get());
        ASSERT_NE(pEngine, nullptr);
        EXPECT_EQ(pEngine->GetEngine().GetProfile(), pFactory->GetProfile());
        AngelScript::asIScriptEngine* pScriptEngine = pEngine->GetEngine().GetScriptEngine();
        EXPECT_NE(pScriptEngine->GetTypeInfoByDecl("Vn::Param"), nullptr);
        EXPECT_NE(pScriptEngine->GetTypeInfoByDecl("Vn::Action"), nullptr);
        EXPECT_NE(pScriptEngine->GetGlobalFunctionByDecl("ref@ getObjectById(const string &in)"), nullptr);
        EXPECT_NE(pScriptEngine->GetTypeInfoByDecl("Vn::Mouse::Cursor"), nullptr);
    }
}

} // namespace

// What the runs of a skin model's scripts leave behind is collected as the skin runs.
TEST_P(ScriptExposure, RunsLeaveNoGarbageBehind)
{
    // Make puts one dictionary twice into an array, containers that AngelScript's garbage
    // collector tracks. Cycle makes two nodes that refer to each other, so reference counting
    // alone can never free them.
    ASSERT_TRUE(app.AddScriptText("module",
                                  "class Node { Node@ next; }\n"
                                  "dictionary kept;\n"
                                  "void Make() { dictionary d; d.set(\"k\", 1); array<dictionary@> a = {d, d}; }\n"
                                  "void Cycle() { Node n; @n.next = Node(); @n.next.next = n; }\n",
                                  &log, 0));
    std::unique_ptr<Vantry::Core::ICommand> trigger(app.CreateCommand("Make();", nullptr, "trigger", 0));
    std::unique_ptr<Vantry::Core::ICommand> cycle(app.CreateCommand("Cycle();", nullptr, "canvas", 0));
    ASSERT_TRUE(app.Build(&log));
    // The objects the script engine's garbage collector holds.
    const auto collected = [this] {
        AngelScript::asUINT size = 0;
        app.GetEngine().GetScriptEngine()->GetGCStatistics(&size);
        return size;
    };
    // Taken after the build, so that what the module's globals hold belongs to the baseline.
    const AngelScript::asUINT before = collected();
    for (int i = 0; i < 10000; ++i)
        trigger->Execute();
    // One object left behind per run would add 10000, far above the margin of 100.
    EXPECT_LT(collected(), before + 100);
    for (int i = 0; i < 10000; ++i)
        cycle->Execute();
    // Two nodes per run would add 20000 without collection. The baseline is still the first one,
    // so both loops together must stay within the margin.
    EXPECT_LT(collected(), before + 100);
    // A script that failed early would leave no garbage either; the empty log rules that out.
    EXPECT_TRUE(log.GetEntries().empty());
}
