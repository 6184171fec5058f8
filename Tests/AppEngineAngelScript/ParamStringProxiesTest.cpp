/*
 * Checks how script proxies for params and strings are classified, kept alive, operated on and cut
 * off from their native objects. Proxies live in memory blocks adopted by a tree, which holds the
 * shared reference count and can disconnect them all at once. The first tests drive the tree and
 * the operations directly from native code, with no script running. The fixture tests publish
 * proxies of one param and two strings, run script operators on them and then look at the native
 * values.
 */
#include "AppEngineAngelScript/ScriptProxiesTestSupport.h"
#include "Vantry/AppEngineAngelScript/CASProxyOperations.h"
#include "Support/CommandTestSupport.h"
#include "Vantry/DataModel/Objects/CCaptureCurve.h"
#include "Vantry/DataModel/Objects/CCaptureParam.h"
#include "Vantry/DataModel/Objects/CCaptureString.h"

#include <gtest/gtest.h>

#include <new>
#include <string>
#include <type_traits>

namespace {

using namespace Vantry::AppEngineAngelScript;
using Vantry::DataModel::Objects::CCaptureParam;
using Vantry::DataModel::Objects::CCaptureString;
using Vantry::DataModel::Objects::ICaptureParam;
using Vantry::DataModel::Objects::IConstCaptureParam;

TEST(ProxyKinds, KindsNamesAndSizes)
{
    CCaptureParam param;
    ScriptProxiesTest::CProxyTestObject paramAndEvent;
    // Several interfaces at once: the param kind must win over the event provider and over the
    // const param. With the const interface alone the kind is the const one, and with none, or a
    // null object, it falls back to the plain object.
    paramAndEvent.ExposeId(Vantry::Runtime::kTypeIEventProvider.pId, &param)
        .Expose<IConstCaptureParam>(&param)
        .Expose<ICaptureParam>(&param);
    EXPECT_EQ(GetProxyKind(&paramAndEvent), kProxyParam);
    ScriptProxiesTest::CProxyTestObject constParam;
    constParam.Expose<IConstCaptureParam>(&param);
    EXPECT_EQ(GetProxyKind(&constParam), kProxyConstParam);
    ScriptProxiesTest::CProxyTestObject nothing;
    EXPECT_EQ(GetProxyKind(&nothing), kProxyObject);
    EXPECT_EQ(GetProxyKind(nullptr), kProxyObject);

    // Kind 0 is the plain object, and numbers outside the known kinds, such as 16 and -1, get the
    // same name instead of an invalid lookup.
    EXPECT_STREQ(GetProxyTypeName(0), "Object");
    EXPECT_STREQ(GetProxyTypeName(16), "Object");
    EXPECT_STREQ(GetProxyTypeName(-1), "Object");
    EXPECT_STREQ(GetProxyTypeName(kProxyConstString), "ConstString");
    EXPECT_STREQ(GetProxyTypeName(kProxyEvent), "Event");
    EXPECT_EQ(GetProxySize(16), sizeof(CASProxyBase));
    // The sizes must grow strictly from object to const to writable proxy, so a block sized for a
    // smaller kind cannot hold a larger one.
    EXPECT_GT(GetProxySize(kProxyConstParam), GetProxySize(kProxyObject));
    EXPECT_GT(GetProxySize(kProxyParam), GetProxySize(kProxyConstParam));
    EXPECT_GT(GetProxySize(kProxyProperty), GetProxySize(kProxyConstProperty));
}

// Records the destruction of every proxy of a tree.
class CRecordedProxy : public CASProxyBase
{
public:
    CRecordedProxy(CASProxyTree* pTree, std::string* pRecord) : CASProxyBase(pTree), m_pRecord(pRecord) {}
    // Appends a letter instead of clearing anything, so the record shows when the tree disconnects
    // and when it destroys.
    void Disconnect() override { *m_pRecord += "d"; }
    ~CRecordedProxy() override { *m_pRecord += "~"; }

private:
    std::string* m_pRecord;
};

TEST(ProxyTree, LastReleaseDestroysEveryProxyInCreationOrder)
{
    std::string record;
    auto* pTree = new CASProxyTree(1);
    for (int i = 0; i < 3; ++i)
    {
        unsigned char* pBlock = new unsigned char[sizeof(CRecordedProxy)];
        // The tree takes over the raw block, and the proxy is then constructed in place inside it.
        // That is why nothing here deletes a proxy or a block.
        pTree->AdoptBlock(pBlock);
        auto* pProxy = new (pBlock) CRecordedProxy(pTree, &record);
        if (i == 0)
            pTree->SetRoot(pProxy);
    }
    EXPECT_FALSE(pTree->IsInitialized());
    pTree->MarkInitialized();
    EXPECT_TRUE(pTree->IsInitialized());
    // A reference taken on a proxy counts for the whole tree. The tree's own Release() therefore
    // destroys nothing yet, and the root's Release() below is the last one; pTree must not be used
    // after it.
    pTree->GetRoot()->AddRef();
    pTree->Release();
    EXPECT_EQ(record, "");
    pTree->GetRoot()->Release();
    // All three proxies are disconnected before the first destructor runs, so none is destroyed
    // while another is still waiting to be disconnected.
    EXPECT_EQ(record, "ddd~~~");
}

// Native callers of the operations: a dead proxy raises nothing when no script runs and answers
// the neutral result, writing nothing.
TEST(ProxyOperations, DeadProxiesWithoutRunningScriptAnswerNeutralResults)
{
    namespace Ops = Vantry::AppEngineAngelScript::ProxyOperations;
    namespace DO = Vantry::DataModel::Objects;
    CCaptureParam param;
    param.GetDescription() = DO::CParamInfo(0, "p", "", "", nullptr, 0.0, 1.0, 0.0);
    param.SetValue(0.25);
    CCaptureString text("text");
    DO::CCaptureCurve curve;
    ScriptProxiesTest::CProxyTestObject propertyObject;
    auto* pTree = new CASProxyTree(6);
    // The first argument is a null pointer that is never read; only its type matters, as it tells
    // the lambda which proxy class to size and construct.
    auto make = [pTree](auto* pProxyType, auto* pObject) {
        using Proxy = std::remove_pointer_t<decltype(pProxyType)>;
        unsigned char* pBlock = new unsigned char[sizeof(Proxy)];
        pTree->AdoptBlock(pBlock);
        return new (pBlock) Proxy(pTree, pObject);
    };
    auto* pParam = make(static_cast<CASCaptureParamProxy*>(nullptr), static_cast<ICaptureParam*>(&param));
    auto* pString = make(static_cast<CASCaptureStringProxy*>(nullptr), static_cast<DO::ICaptureString*>(&text));
    auto* pCurve = make(static_cast<CASCaptureCurveProxy*>(nullptr), static_cast<DO::ICaptureCurve*>(&curve));
    auto* pProperty = make(static_cast<CASCaptureCustomPropertyProxy*>(nullptr), &propertyObject);
    // Read once while alive, so that the 0.0 below is known to come from disconnecting.
    EXPECT_EQ(Ops::ConstParamValue(pParam), 0.25);
    pTree->DisconnectAll();
    // With no active context there is no script to raise an exception in, which leaves the return
    // values as the only answer.
    ASSERT_EQ(AngelScript::asGetActiveContext(), nullptr);

    EXPECT_EQ(Ops::ConstParamValue(pParam), 0.0);
    // The neutral result replaces the whole operation, not just the dead operand: adding 2.0 gives
    // 0.0, not 2.0.
    EXPECT_EQ(Ops::ConstParamAdd(pParam, 2.0), 0.0);
    EXPECT_EQ(Ops::ConstParamDiv(pParam, 2.0), 0.0);
    // Writing operations still return their own proxy, so chained expressions keep a valid
    // reference.
    EXPECT_EQ(&Ops::ParamAssign(pParam, 0.5), pParam);
    EXPECT_EQ(&Ops::ParamAddAssign(pParam, 0.5), pParam);
    EXPECT_EQ(&Ops::ParamPostInc(pParam), pParam);
    EXPECT_EQ(Ops::ConstStringValue(pString), "");
    EXPECT_EQ(Ops::ConstStringAddText(pString, "x"), "");
    EXPECT_EQ(&Ops::StringAssignText(pString, "new"), pString);
    EXPECT_EQ(&Ops::StringAddAssignString(pString, *pString), pString);
    EXPECT_EQ(Ops::ConstCurveCall(pCurve, 2.0), 0.0);
    EXPECT_EQ(&Ops::CurveAssign(pCurve, *pCurve), pCurve);
    EXPECT_EQ(&Ops::PropertyAssignCurve(pProperty, *pCurve), pProperty);
    EXPECT_EQ(&Ops::PropertyAssignProperty(pProperty, *pProperty), pProperty);

    EXPECT_EQ(param.GetValue(), 0.25);
    EXPECT_STREQ(text.GetValue(), "text");
    pTree->Release();
}

class ParamStringProxies : public ScriptProxiesTest::CScriptProxiesFixture
{
protected:
    void SetUp() override
    {
        CScriptProxiesFixture::SetUp();
        if (IsSkipped() || HasFatalFailure())
            return;
        param.GetDescription() = Vantry::DataModel::Objects::CParamInfo(0, "p", "", "", nullptr, 0.0, 1.0, 0.0);
        param.GetValueChangedEvent().AddListener(&changes);
        // Kept as a member so that a test can compare its address with a handle held by a script.
        paramProxy = MakeProxy<CASCaptureParamProxy>(static_cast<ICaptureParam*>(&param));
        Publish("Vn::Param p", paramProxy);
        // Wraps the same native param as p, so a write through p is seen when reading cp.
        Publish("Vn::ConstParam cp", MakeProxy<CASConstCaptureParamProxy>(static_cast<IConstCaptureParam*>(&param)));
        Publish("Vn::String s", MakeProxy<CASCaptureStringProxy>(
                                    static_cast<Vantry::DataModel::Objects::ICaptureString*>(&text)));
        Publish("Vn::ConstString other",
                MakeProxy<CASConstCaptureStringProxy>(
                    static_cast<Vantry::DataModel::Objects::IConstCaptureString*>(&otherText)));
    }

    CCaptureParam param;
    CCaptureString text{"text"};
    CCaptureString otherText{"+other"};
    TestSupport::CFunctionCommand changes;
    CASCaptureParamProxy* paramProxy = nullptr;
};

INSTANTIATE_TEST_SUITE_P(Conventions, ParamStringProxies, ::testing::Bool(), ScriptEngineTest::ConventionName);

TEST_P(ParamStringProxies, ParamOperators)
{
    // isSelf() compares handles, not values: assignment and even the postfix increment must return
    // the proxy itself, not a copy of the old value.
    ASSERT_TRUE(Build("bool isSelf(Vn::Param@ h) { return h is p; }\n"
                      "double assignTwo() { p = 2.0; return p; }\n"
                      "double addHalf() { p += 0.5; return p; }\n"
                      "bool assignTrue() { p = 0.0; return isSelf(p = true); }\n"
                      "bool postInc() { return isSelf(p++); }\n"
                      "double postDec() { p--; return p; }\n"
                      "double mixed() { p = 0.5; p *= 0.5; p -= 0.125; p /= 0.5; return 1 - p + cp * 2 + (p - 0.5) + p / 2; }\n"
                      "double divideByZero() { p = 0.25; p /= 0; return p; }\n"));
    // The range is 0 to 1, so 2.0 is stored as 1.0. Adding 0.5 then clamps 1.5 back to 1.0, and
    // since the value stays the same no change is reported.
    EXPECT_EQ(CallDouble("double assignTwo()"), 1.0);
    const int changesAfterAssign = changes.GetRuns();
    EXPECT_EQ(CallDouble("double addHalf()"), 1.0);
    EXPECT_EQ(changes.GetRuns(), changesAfterAssign);

    EXPECT_TRUE(CallBool("bool assignTrue()"));
    EXPECT_EQ(param.GetValue(), 1.0);
    param.SetValue(0.0);
    EXPECT_TRUE(CallBool("bool postInc()"));
    EXPECT_EQ(param.GetValue(), 1.0);
    // The param is already at its maximum, so another increment still returns the proxy but
    // reports no change.
    const int changesAfterInc = changes.GetRuns();
    EXPECT_TRUE(CallBool("bool postInc()"));
    EXPECT_EQ(changes.GetRuns(), changesAfterInc);
    EXPECT_EQ(CallDouble("double postDec()"), 0.0);

    // p: 0.5, 0.25, 0.125, 0.25; 1 - 0.25 + 0.5 + (-0.25) + 0.125
    EXPECT_DOUBLE_EQ(CallDouble("double mixed()"), 1.125);
    // Infinity reaches the param, which clamps it.
    EXPECT_EQ(CallDouble("double divideByZero()"), 1.0);
}

TEST_P(ParamStringProxies, StringOperators)
{
    ASSERT_TRUE(Build("string read() { string r = s; return r + \"|\" + (s + other) + \"|\" + (s + \"!\"); }\n"
                      "string assign() { s = \"a\"; s += other; s += \"b\"; return s; }\n"
                      "string assignOther() { s = other; return s; }\n"));
    // Text results come back as a string object held by the context, so the value is copied out
    // before the context is released. A script that fails yields a marker text, which then shows
    // up as a mismatch.
    auto callText = [this](const char* pDeclaration) {
        AngelScript::asIScriptFunction* pFunction = engine.GetModule()->GetFunctionByDecl(pDeclaration);
        AngelScript::asIScriptContext* pContext = engine.GetScriptEngine()->CreateContext();
        pContext->Prepare(pFunction);
        std::string value = pContext->Execute() == AngelScript::asEXECUTION_FINISHED
                               ? *static_cast<std::string*>(pContext->GetReturnObject())
                               : std::string("<failed>");
        pContext->Release();
        return value;
    };
    EXPECT_EQ(callText("string read()"), "text|text+other|text!");
    EXPECT_EQ(callText("string assign()"), "a+otherb");
    EXPECT_STREQ(text.GetValue(), "a+otherb");
    EXPECT_EQ(callText("string assignOther()"), "+other");

    // A null native text reads as an empty string in scripts, so only the separators and the
    // appended parts remain.
    text.SetValue(nullptr);
    EXPECT_EQ(callText("string read()"), "|+other|!");
}

TEST_P(ParamStringProxies, DeadObjects)
{
    ASSERT_TRUE(Build("Vn::Param@ kept;\n"
                      "void keep() { @kept = p; }\n"
                      "double read() { return kept; }\n"
                      "void assign() { kept = 0.5; }\n"
                      "void add() { kept += 0.5; }\n"
                      "void inc() { kept++; }\n"
                      "double sum() { return kept + 1; }\n"
                      "bool castConst() { Vn::ConstParam@ c = kept; Vn::Object@ o = kept; return c !is null && o !is null; }\n"
                      "bool caught() { try { kept = 1.0; } catch { return true; } return false; }\n"
                      "void assignDeadString() { s = other; }\n"));
    // The handle is stored while the param is still alive; it keeps the proxy reachable after the
    // disconnect.
    ASSERT_EQ(Call("void keep()"), "");
    param.SetValue(0.25);
    tree->DisconnectAll();
    for (const char* pDeclaration :
         {"double read()", "void assign()", "void add()", "void inc()", "double sum()", "void assignDeadString()"})
        EXPECT_EQ(Call(pDeclaration), "Dead object access") << pDeclaration;
    // Casting a handle does not touch the native object, so it still works on a dead proxy. The
    // error from a dead access is an ordinary script exception, which try and catch can handle.
    EXPECT_TRUE(CallBool("bool castConst()"));
    EXPECT_TRUE(CallBool("bool caught()"));
    // The values set before the disconnect are intact, so none of the failed writes got through.
    EXPECT_EQ(param.GetValue(), 0.25);
    EXPECT_STREQ(text.GetValue(), "text");
}

} // namespace

namespace {

TEST_P(ParamStringProxies, CastsShareTheProxyAndItsCount)
{
    ASSERT_TRUE(Build("Vn::Object@ held;\n"
                      "void hold() { @held = p; }\n"
                      "void drop() { @held = null; }\n"));
    const int32_t before = tree->GetRefCount();
    ASSERT_EQ(Call("void hold()"), "");
    // The global is itself a handle, so its address has to be dereferenced once to reach the
    // proxy.
    void* pHeld = *static_cast<void**>(engine.GetModule()->GetAddressOfGlobalVar(0));
    EXPECT_EQ(pHeld, paramProxy);
    // The cast makes no new proxy: the handle is the same pointer and adds one reference to the
    // tree, which dropping it gives back.
    EXPECT_EQ(tree->GetRefCount(), before + 1);
    ASSERT_EQ(Call("void drop()"), "");
    EXPECT_EQ(tree->GetRefCount(), before);
}

TEST_P(ParamStringProxies, NamedTypesCarryEveryCast)
{
    AngelScript::asIScriptEngine* pEngine = engine.GetScriptEngine();
    // These types have to be registered before variables of them can be published and before the
    // script using them is built.
    ASSERT_TRUE(RegisterParamScriptType(pEngine, "_ParamClass1", "Vn"));
    ASSERT_TRUE(RegisterStringScriptType(pEngine, "Label", ""));
    EXPECT_FALSE(RegisterParamScriptType(nullptr, "_ParamClass2", "Vn"));
    // Registering into a namespace must leave the engine's default namespace as it was, or later
    // unqualified names would land in the wrong one.
    EXPECT_STREQ(pEngine->GetDefaultNamespace(), "");
    Publish("Vn::_ParamClass1 eq", MakeProxy<CASCaptureParamProxy>(static_cast<ICaptureParam*>(&param)));
    Publish("Label label", MakeProxy<CASCaptureStringProxy>(
                               static_cast<Vantry::DataModel::Objects::ICaptureString*>(&text)));
    // Each extra type must convert to the writable, the const and the plain object handle, and
    // assigning through it must reach the same native param and text.
    ASSERT_TRUE(Build("bool casts() { Vn::Param@ a = eq; Vn::ConstParam@ b = eq; Vn::Object@ c = eq;\n"
                      "  Vn::String@ d = label; Vn::ConstString@ e = label; Vn::Object@ f = label;\n"
                      "  eq = 0.5; label = \"named\";\n"
                      "  return a is eq && b !is null && c !is null && d !is null && e !is null && f !is null; }\n"));
    EXPECT_TRUE(CallBool("bool casts()"));
    EXPECT_EQ(param.GetValue(), 0.5);
    EXPECT_STREQ(text.GetValue(), "named");
}

} // namespace
