#include "Vantry/AngelScriptEngine/CASEngine.h"

#include "Vantry/Core/CCharString.h"
#include "Vantry/Core/IMessageLog.h"
#include "Vantry/System/CPreciseCPUWatch.h"

#ifndef AS_USE_NAMESPACE
#define AS_USE_NAMESPACE
#endif
#include <angelscript.h>
#include <angelscript/scriptarray.h>
#include <angelscript/scriptbuilder.h>
#include <angelscript/scriptmath.h>
#include <angelscript/scriptstdstring.h>

#include <cstddef>
#include <cstdlib>
#include <cstring>
#include <mutex>
#include <string>

#include <malloc.h>

#if defined(__SANITIZE_ADDRESS__) || defined(__SANITIZE_THREAD__)
// The sanitizers' own allocator keeps the heap; it answers for it.
extern "C" std::size_t __sanitizer_get_current_allocated_bytes();
#endif

namespace Vantry::AngelScriptEngine {

using namespace AngelScript;

namespace {

constexpr char kSnippetName[] = "_LocalScript_";
// Between two looks at the heap during a run: at most this long, or this many script lines.
constexpr int kMemoryCheckMs = 1;
constexpr int kMemoryCheckLines = 1024;

// The engine whose run is under way on this thread (arrays made by the run count against it).
thread_local CASEngine* t_pRunningEngine = nullptr;

// The bytes the process holds on its heap.
long long HeapBytes()
{
#if defined(__SANITIZE_ADDRESS__) || defined(__SANITIZE_THREAD__)
    return static_cast<long long>(__sanitizer_get_current_allocated_bytes());
#else
    const struct mallinfo2 info = mallinfo2();
    return static_cast<long long>(info.uordblks + info.hblkhd);
#endif
}

void PrepareMultithreadOnce(asALLOCFUNC_t allocateArray, asFREEFUNC_t freeArray)
{
    static std::once_flag s_once;
    std::call_once(s_once, [allocateArray, freeArray] {
        asPrepareMultithread(nullptr);
        std::atexit([] { asUnprepareMultithread(); });
        CScriptArray::SetMemoryFunctions(allocateArray, freeArray);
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

// Marks a bounded run of the engine's context on this thread, from its start to its end.
class CASEngine::CRunScope
{
public:
    explicit CRunScope(CASEngine& engine) : m_engine(engine), m_pPrevious(t_pRunningEngine)
    {
        const System::CPreciseCPUWatch clock;
        m_engine.m_bRunning = true;
        m_engine.m_eAbort = EAbort::kNone;
        m_engine.m_nRunStartTicks = System::CPreciseCPUWatch::GetTicks();
        m_engine.m_nBudgetTicks = clock.MillisecondsToTicks(m_engine.m_nTimeBudgetMs);
        m_engine.m_nLastMemoryCheckTicks = m_engine.m_nRunStartTicks;
        m_engine.m_nMemoryCheckTicks = clock.MillisecondsToTicks(kMemoryCheckMs);
        m_engine.m_nLinesSinceMemoryCheck = 0;
        m_engine.m_nRunStartHeapBytes = m_engine.m_nMemoryCeiling > 0 ? HeapBytes() : 0;
        m_engine.m_nArrayBytes = 0;
        t_pRunningEngine = &m_engine;
    }
    ~CRunScope()
    {
        t_pRunningEngine = m_pPrevious;
        m_engine.m_bRunning = false;
        m_engine.ReportAbort();
    }
    CRunScope(const CRunScope&) = delete;
    CRunScope& operator=(const CRunScope&) = delete;

private:
    CASEngine& m_engine;
    CASEngine* m_pPrevious;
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
    PrepareMultithreadOnce(&AllocateArray, &FreeArray);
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
    // Global variables are initialised by Build, in a bounded run of the engine's context.
    m_pEngine->SetEngineProperty(asEP_INIT_GLOBAL_VARS_AFTER_BUILD, 0);
    m_pEngine->SetEngineProperty(asEP_MAX_CALL_STACK_SIZE,
                                 static_cast<asPWORD>(m_nMaxCallDepth > 0 ? m_nMaxCallDepth : 0));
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
    m_pContext->SetLineCallback(asFUNCTION(LineCallback), this, asCALL_CDECL);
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
    if (!EnsureModule() || m_pBuilder->BuildModule() < 0)
        return false;
    if (m_pContext == nullptr)
        return false;
    const CRunScope run(*this);
    return m_pModule->ResetGlobalVars(m_pContext) >= 0;
}

void CASEngine::SetMaxCallDepth(int depth)
{
    m_nMaxCallDepth = depth;
    if (m_pEngine != nullptr)
        m_pEngine->SetEngineProperty(asEP_MAX_CALL_STACK_SIZE, static_cast<asPWORD>(depth > 0 ? depth : 0));
}

int CASEngine::ExecuteBounded()
{
    const CRunScope run(*this);
    return m_pContext->Execute();
}

void CASEngine::LineCallback(asIScriptContext* pContext, void* pParam)
{
    auto* pEngine = static_cast<CASEngine*>(pParam);
    if (pEngine != nullptr && pContext != nullptr && pEngine->m_bRunning)
        pEngine->CheckBounds(pContext);
}

void CASEngine::CheckBounds(asIScriptContext* pContext)
{
    const std::uint64_t now = System::CPreciseCPUWatch::GetTicks();
    if (m_nTimeBudgetMs > 0 && now - m_nRunStartTicks > m_nBudgetTicks)
    {
        m_eAbort = EAbort::kTime;
        pContext->Abort();
        return;
    }
    // The heap is looked at now and then: often enough that an allocation growing without
    // bound is seen (growing takes time), rarely enough to cost nothing.
    if (m_nMemoryCeiling <= 0 ||
        (++m_nLinesSinceMemoryCheck < kMemoryCheckLines && now - m_nLastMemoryCheckTicks < m_nMemoryCheckTicks))
        return;
    m_nLinesSinceMemoryCheck = 0;
    m_nLastMemoryCheckTicks = now;
    if (HeapBytes() - m_nRunStartHeapBytes > m_nMemoryCeiling)
    {
        m_eAbort = EAbort::kMemory;
        pContext->Abort();
    }
}

void CASEngine::ReportAbort()
{
    if (m_eAbort == EAbort::kNone || m_pLog == nullptr)
        return;
    Core::CCharString text;
    if (m_eAbort == EAbort::kTime)
        text.Format("Script aborted: it ran longer than %d ms", m_nTimeBudgetMs);
    else
        text.Format("Script aborted: it used more than %lld bytes of memory", m_nMemoryCeiling);
    m_pLog->Log(Core::IMessageLog::kError, text.GetString(), 0);
}

void* CASEngine::AllocateArray(std::size_t size)
{
    CASEngine* pEngine = t_pRunningEngine;
    // An array beyond what the run may still hold is refused: the script gets an exception.
    if (pEngine != nullptr && pEngine->m_nMemoryCeiling > 0 &&
        static_cast<long long>(size) > pEngine->m_nMemoryCeiling - pEngine->m_nArrayBytes)
    {
        pEngine->m_eAbort = EAbort::kMemory;
        return nullptr;
    }
    void* pMemory = std::malloc(size);
    if (pMemory != nullptr && pEngine != nullptr)
        pEngine->m_nArrayBytes += static_cast<long long>(malloc_usable_size(pMemory));
    return pMemory;
}

void CASEngine::FreeArray(void* pMemory)
{
    if (pMemory == nullptr)
        return;
    if (CASEngine* pEngine = t_pRunningEngine)
        pEngine->m_nArrayBytes -= static_cast<long long>(malloc_usable_size(pMemory));
    std::free(pMemory);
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
    if (m_pContext->Prepare(pFunction) >= 0 && ExecuteBounded() == asEXECUTION_FINISHED)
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
