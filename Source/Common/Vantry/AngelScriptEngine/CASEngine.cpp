#include "Vantry/AngelScriptEngine/CASEngine.h"

#include "Vantry/Core/CCharString.h"
#include "Vantry/Core/IMessageLog.h"

#ifndef AS_USE_NAMESPACE
#define AS_USE_NAMESPACE
#endif
#include <angelscript.h>
#include <angelscript/scriptarray.h>
#include <angelscript/scriptbuilder.h>
#include <angelscript/scriptmath.h>
#include <angelscript/scriptstdstring.h>

#include <cstdlib>
#include <cstring>
#include <mutex>
#include <string>

namespace Vantry::AngelScriptEngine {

using namespace AngelScript;

namespace {

constexpr char kSnippetName[] = "_LocalScript_";

void PrepareMultithreadOnce()
{
    static std::once_flag s_once;
    std::call_once(s_once, [] {
        asPrepareMultithread(nullptr);
        std::atexit([] { asUnprepareMultithread(); });
    });
}

// " in " + section + "(" + row + ":" + column + ")", nothing without a section.
void AppendPosition(Core::CCharString& text, const char* section, int row, int column)
{
    if (section == nullptr || section[0] == '\0')
        return;
    Core::CCharString position;
    position.Format(" in %s(%d:%d)", section, row, column);
    text.Append(position.GetString());
}

} // namespace

// Makes a given log current for one call and restores the previous one on every exit.
class CASEngine::CLogScope
{
public:
    CLogScope(CASEngine& engine, Core::IMessageLog* pLog) : m_engine(engine), m_pPrevious(engine.m_pLog)
    {
        if (pLog != nullptr)
            m_engine.m_pLog = pLog;
    }
    ~CLogScope() { m_engine.m_pLog = m_pPrevious; }
    CLogScope(const CLogScope&) = delete;
    CLogScope& operator=(const CLogScope&) = delete;

private:
    CASEngine& m_engine;
    Core::IMessageLog* m_pPrevious;
};

CASEngine::CASEngine() = default;

CASEngine::~CASEngine()
{
    Reset();
}

bool CASEngine::Init(Core::IMessageLog* pLog)
{
    const CLogScope scope(*this, pLog);
    Reset();
    PrepareMultithreadOnce();
    m_pEngine = asCreateScriptEngine(ANGELSCRIPT_VERSION);
    if (m_pEngine == nullptr)
        return false;
    if (m_pEngine->SetMessageCallback(asFUNCTION(MessageCallback), this, asCALL_CDECL) < 0)
    {
        Reset();
        return false;
    }
    m_pEngine->SetEngineProperty(asEP_AUTO_GARBAGE_COLLECT, 0);
    m_pEngine->SetEngineProperty(asEP_ALLOW_UNSAFE_REFERENCES, 1);
    m_pEngine->SetEngineProperty(asEP_BUILD_WITHOUT_LINE_CUES, 1);
    m_pEngine->SetEngineProperty(asEP_OPTIMIZE_BYTECODE, 1);
    m_pEngine->SetEngineProperty(asEP_USE_CHARACTER_LITERALS, 1);
    if (m_pEngine->SetEngineProperty(asEP_PROPERTY_ACCESSOR_MODE, 2) < 0)
    {
        Reset();
        return false;
    }
    RegisterStdString(m_pEngine);
    RegisterScriptArray(m_pEngine, true);
    RegisterStdStringUtils(m_pEngine);
    RegisterScriptMath(m_pEngine);
    m_nStringTypeId = m_pEngine->GetTypeIdByDecl("string");
    m_pContext = m_pEngine->CreateContext();
    if (m_pContext == nullptr)
    {
        Reset();
        return false;
    }
    m_pContext->SetExceptionCallback(asFUNCTION(ExceptionCallback), this, asCALL_CDECL);
    m_pBuilder = std::make_unique<CScriptBuilder>();
    m_pBuilder->SetIncludeCallback(&IncludeCallback, this);
    return true;
}

int CASEngine::IncludeCallback(const char* include, const char* from, CScriptBuilder* pBuilder, void* pParam)
{
    auto* pEngine = static_cast<CASEngine*>(pParam);
    if (include == nullptr || pBuilder == nullptr || pEngine == nullptr)
        return -1;
    // Relative to the including file's folder, as the builder itself resolves them.
    std::string path;
    if (include[0] != '/' && from != nullptr)
    {
        const std::string folder(from);
        const size_t slash = folder.find_last_of('/');
        if (slash != std::string::npos)
            path = folder.substr(0, slash + 1);
    }
    path += include;
    if (pEngine->m_includeFilter && !pEngine->m_includeFilter(path.c_str()))
    {
        const std::string message = path + ": file is outside the skin folder";
        pEngine->m_pEngine->WriteMessage(from != nullptr ? from : "", 0, 0, asMSGTYPE_ERROR, message.c_str());
        return -1;
    }
    return pBuilder->AddSectionFromFile(path.c_str());
}

void CASEngine::Reset()
{
    if (m_pContext != nullptr)
    {
        m_pContext->Release();
        m_pContext = nullptr;
    }
    m_pBuilder.reset();
    m_pModule = nullptr;
    if (m_pEngine != nullptr)
    {
        m_pEngine->ShutDownAndRelease();
        m_pEngine = nullptr;
    }
    m_nStringTypeId = 0;
    asThreadCleanup();
}

bool CASEngine::AddScriptFile(const char* path, Core::IMessageLog* pLog)
{
    const CLogScope scope(*this, pLog);
    if (path == nullptr || !EnsureModule())
        return false;
    return m_pBuilder->AddSectionFromFile(path) >= 0;
}

bool CASEngine::Build(Core::IMessageLog* pLog)
{
    const CLogScope scope(*this, pLog);
    if (!EnsureModule())
        return false;
    return m_pBuilder->BuildModule() >= 0;
}

bool CASEngine::EvaluateToString(const char* code, char*& result, Core::IMessageLog* pLog)
{
    const CLogScope scope(*this, pLog);
    result = nullptr;
    if (m_pEngine == nullptr || m_pContext == nullptr || !EnsureModule())
        return false;
    std::string text("string ");
    text.append(kSnippetName).append("() {\n").append(code != nullptr ? code : "").append("\n;}");
    asIScriptFunction* pFunction = nullptr;
    if (m_pModule->CompileFunction(kSnippetName, text.c_str(), -1, 0, &pFunction) < 0 || pFunction == nullptr)
    {
        if (pFunction != nullptr)
            pFunction->Release();
        return false;
    }
    bool ok = false;
    if (m_pContext->Prepare(pFunction) >= 0 && m_pContext->Execute() == asEXECUTION_FINISHED)
    {
        const auto* pText = static_cast<const std::string*>(m_pContext->GetReturnObject());
        if (pText != nullptr)
        {
            result = new char[pText->size() + 1];
            std::memcpy(result, pText->c_str(), pText->size() + 1);
            ok = true;
        }
    }
    m_pContext->Unprepare();
    pFunction->Release();
    return ok;
}

bool CASEngine::EnsureModule()
{
    if (m_pModule != nullptr)
        return true;
    if (m_pBuilder == nullptr || m_pEngine == nullptr || m_pBuilder->StartNewModule(m_pEngine, "") < 0)
        return false;
    m_pModule = m_pBuilder->GetModule();
    return m_pModule != nullptr;
}

void CASEngine::MessageCallback(const asSMessageInfo* pMessage, void* pParam)
{
    auto* pEngine = static_cast<CASEngine*>(pParam);
    if (pEngine == nullptr || pEngine->m_pLog == nullptr)
        return;
    if (pMessage == nullptr)
    {
        pEngine->m_pLog->Log(Core::IMessageLog::kInfo, "Unknown Error", 0);
        return;
    }
    Core::CCharString text;
    int level = Core::IMessageLog::kInfo;
    if (pMessage->type == asMSGTYPE_ERROR)
    {
        text = "Error: ";
        level = Core::IMessageLog::kError;
    }
    else if (pMessage->type == asMSGTYPE_WARNING)
    {
        text = "Warning: ";
        level = Core::IMessageLog::kWarning;
    }
    text.Append(pMessage->message);
    AppendPosition(text, pMessage->section, pMessage->row, pMessage->col);
    pEngine->m_pLog->Log(level, text.GetString(), 0);
}

void CASEngine::ExceptionCallback(asIScriptContext* pContext, void* pParam)
{
    auto* pEngine = static_cast<CASEngine*>(pParam);
    if (pEngine == nullptr || pEngine->m_pLog == nullptr || pContext == nullptr)
        return;
    Core::CCharString text("Exception: ");
    text.Append(pContext->GetExceptionString());
    int column = 0;
    const char* section = nullptr;
    const int line = pContext->GetExceptionLineNumber(&column, &section);
    AppendPosition(text, section, line, column);
    pEngine->m_pLog->Log(Core::IMessageLog::kError, text.GetString(), 0);
}

} // namespace Vantry::AngelScriptEngine
