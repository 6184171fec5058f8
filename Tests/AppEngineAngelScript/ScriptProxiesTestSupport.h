#pragma once

// A sandboxed script engine with the proxy script types registered in namespace "Vn", a proxy
// tree, and model objects that answer the interfaces given to them.

#include "AngelScriptEngine/ScriptEngineTestSupport.h"
#include "Vantry/AppEngineAngelScript/CASProxies.h"
#include "Vantry/AppEngineAngelScript/CASProxyScriptTypes.h"
#include "Vantry/Runtime/IDynamicObject.h"

#ifndef AS_USE_NAMESPACE
#define AS_USE_NAMESPACE
#endif
#include <angelscript.h>

#include <cstring>
#include <new>
#include <string>
#include <utility>
#include <vector>

namespace ScriptProxiesTest {

// A model object made of the interfaces exposed to it (not owned).
class CProxyTestObject : public Vantry::Runtime::IDynamicObject
{
public:
    template <class I>
    CProxyTestObject& Expose(I* pInterface)
    {
        return ExposeId(Vantry::Runtime::TTypeInfo<I>::Id(), pInterface);
    }
    CProxyTestObject& ExposeId(const char* pId, void* pInterface)
    {
        m_interfaces.emplace_back(pId, pInterface);
        return *this;
    }
    void* QueryInterface(const char* pInterfaceId) override
    {
        for (const auto& entry : m_interfaces)
            if (pInterfaceId != nullptr && std::strcmp(entry.first, pInterfaceId) == 0)
                return entry.second;
        return nullptr;
    }
    const void* QueryConstInterface(const char* pInterfaceId) const override
    {
        return const_cast<CProxyTestObject*>(this)->QueryInterface(pInterfaceId);
    }

private:
    std::vector<std::pair<const char*, void*>> m_interfaces;
};

// Registers the types, owns one reference to a tree and runs module functions.
class CScriptProxiesFixture : public ScriptEngineTest::CScriptEngineFixture
{
protected:
    CScriptProxiesFixture() : CScriptEngineFixture(ScriptEngineTest::CASEngine::EProfile::kSandboxed) {}

    void SetUp() override
    {
        CScriptEngineFixture::SetUp();
        if (IsSkipped() || HasFatalFailure())
            return;
        using namespace Vantry::AppEngineAngelScript;
        AngelScript::asIScriptEngine* pEngine = engine.GetScriptEngine();
        ASSERT_TRUE(RegisterObjectScriptType(pEngine, nullptr, "Vn"));
        ASSERT_TRUE(RegisterConstParamScriptType(pEngine, nullptr, "Vn"));
        ASSERT_TRUE(RegisterParamScriptType(pEngine, nullptr, "Vn"));
        ASSERT_TRUE(RegisterConstCurveScriptType(pEngine, nullptr, "Vn"));
        ASSERT_TRUE(RegisterCurveScriptType(pEngine, nullptr, "Vn"));
        ASSERT_TRUE(RegisterConstSurfaceScriptType(pEngine, nullptr, "Vn"));
        ASSERT_TRUE(RegisterSurfaceScriptType(pEngine, nullptr, "Vn"));
        ASSERT_TRUE(RegisterConstPropertyScriptType(pEngine, nullptr, "Vn"));
        ASSERT_TRUE(RegisterPropertyScriptType(pEngine, nullptr, "Vn"));
        ASSERT_TRUE(RegisterConstStringScriptType(pEngine, nullptr, "Vn"));
        ASSERT_TRUE(RegisterStringScriptType(pEngine, nullptr, "Vn"));
        tree = new Vantry::AppEngineAngelScript::CASProxyTree(4);
    }
    void TearDown() override
    {
        // Scripts' handles go before the tree they count on.
        engine.Reset();
        if (tree != nullptr)
            tree->Release();
        CScriptEngineFixture::TearDown();
    }

    // Places a proxy of the given class in a block of the tree.
    template <class Proxy, class Arg>
    Proxy* MakeProxy(Arg* pObject)
    {
        unsigned char* pBlock = new unsigned char[sizeof(Proxy)];
        tree->AdoptBlock(pBlock);
        return new (pBlock) Proxy(tree, pObject);
    }
    // Registers the proxy as the global "<type> <name>".
    void Publish(const char* pDeclaration, void* pProxy)
    {
        ASSERT_GE(engine.GetScriptEngine()->RegisterGlobalProperty(pDeclaration, pProxy), 0) << pDeclaration;
    }
    // Runs a function of the built module: "" when it finished, else the exception text.
    std::string Call(const char* pDeclaration, void* pResult = nullptr, size_t resultSize = 0)
    {
        AngelScript::asIScriptFunction* pFunction = engine.GetModule()->GetFunctionByDecl(pDeclaration);
        if (pFunction == nullptr)
            return "<no function>";
        AngelScript::asIScriptContext* pContext = engine.GetScriptEngine()->CreateContext();
        pContext->Prepare(pFunction);
        const int result = pContext->Execute();
        std::string text;
        if (result == AngelScript::asEXECUTION_EXCEPTION)
            text = pContext->GetExceptionString();
        else if (result != AngelScript::asEXECUTION_FINISHED)
            text = "<not finished>";
        else if (pResult != nullptr)
            std::memcpy(pResult, pContext->GetAddressOfReturnValue(), resultSize);
        pContext->Release();
        return text;
    }
    double CallDouble(const char* pDeclaration)
    {
        double value = -1234.0;
        EXPECT_EQ(Call(pDeclaration, &value, sizeof(value)), "") << pDeclaration;
        return value;
    }
    bool CallBool(const char* pDeclaration)
    {
        bool value = false;
        EXPECT_EQ(Call(pDeclaration, &value, sizeof(value)), "") << pDeclaration;
        return value;
    }

    Vantry::AppEngineAngelScript::CASProxyTree* tree = nullptr;
};

} // namespace ScriptProxiesTest
