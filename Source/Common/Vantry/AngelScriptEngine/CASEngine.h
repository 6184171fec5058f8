#pragma once

#include <cstdint>
#include <functional>
#include <memory>

// Debian's AngelScript and its add-ons live in the namespace AngelScript (AS_USE_NAMESPACE).
namespace AngelScript {
class asIScriptContext;
class asIScriptEngine;
class asIScriptModule;
class CScriptBuilder;
struct asSMessageInfo;
} // namespace AngelScript

namespace Vantry::Core {
class IMessageLog;
}

namespace Vantry::AngelScriptEngine {

using AngelScript::asIScriptContext;
using AngelScript::asIScriptEngine;
using AngelScript::asIScriptModule;
using AngelScript::asSMessageInfo;
using AngelScript::CScriptBuilder;

// One AngelScript engine with one module, one execution context and the script builder that
// reads script sections. Compilation messages and script exceptions go to the current
// message log. Used by one thread at a time.
//
// Every run of script code (an evaluated snippet, the initialisation of the module's global
// variables) is bounded: by a time budget (measured on the host's monotonic clock), by a
// ceiling on the memory it makes (the process heap's growth during the run, watched between
// script lines, and the script arrays it holds, refused beyond the ceiling when they are
// made), and by a limit on nested script calls. A run that passes the time or memory bound is
// aborted and reported as an error to the current log; passing the call limit is a script
// exception. Either way the operation fails as on any script error.
class CASEngine
{
public:
    // The bounds of build-time scripts; an owner that runs scripts later sets its own.
    static constexpr int kDefaultTimeBudgetMs = 2000;
    static constexpr long long kDefaultMemoryCeiling = 256LL * 1024 * 1024;
    static constexpr int kDefaultMaxCallDepth = 1000;

    CASEngine();
    CASEngine(const CASEngine&) = delete;
    CASEngine& operator=(const CASEngine&) = delete;
    virtual ~CASEngine();

    // (Re)creates the engine with the standard string, array and math types and functions, a
    // context and a builder; the module is made on first need. False when the engine is unusable.
    bool Init(Core::IMessageLog* pLog);
    // Releases the context, the engine and the builder and forgets the module.
    void Reset();
    void SetMessageLog(Core::IMessageLog* pLog) { m_pLog = pLog; }

    // Bounds of one run; 0 (or less) switches a bound off. They stay across Init and Reset.
    void SetTimeBudget(int milliseconds) { m_nTimeBudgetMs = milliseconds; }
    int GetTimeBudget() const { return m_nTimeBudgetMs; }
    void SetMemoryCeiling(long long bytes) { m_nMemoryCeiling = bytes; }
    long long GetMemoryCeiling() const { return m_nMemoryCeiling; }
    void SetMaxCallDepth(int depth);
    int GetMaxCallDepth() const { return m_nMaxCallDepth; }

    // Adds the file as a section of the module being built (its include directives resolved
    // by the builder); true when the builder reports no error.
    bool AddScriptFile(const char* path, Core::IMessageLog* pLog);
    // Builds the module from the sections added and initialises its global variables (a
    // bounded run).
    bool Build(Core::IMessageLog* pLog);
    // Compiles the code as the body of a function returning "string" (it holds its own return
    // statement) and runs it in the module. On success result is a new text the caller frees
    // with delete[]; otherwise result is null and the failure went to the log.
    bool EvaluateToString(const char* code, char*& result, Core::IMessageLog* pLog);

    // Decides whether a script may include a file, given its path as resolved from the including
    // file; an include refused is an error of the build. Without a filter every include is read.
    using IncludeFilter = std::function<bool(const char* path)>;
    void SetIncludeFilter(IncludeFilter filter) { m_includeFilter = std::move(filter); }

    asIScriptEngine* GetScriptEngine() const { return m_pEngine; }
    asIScriptModule* GetModule() const { return m_pModule; }

private:
    class CLogScope;
    class CRunScope;

    enum class EAbort
    {
        kNone,
        kTime,
        kMemory,
    };

    static void MessageCallback(const asSMessageInfo* pMessage, void* pParam);
    static void ExceptionCallback(asIScriptContext* pContext, void* pParam);
    static int IncludeCallback(const char* include, const char* from, CScriptBuilder* pBuilder, void* pParam);
    static void LineCallback(asIScriptContext* pContext, void* pParam);
    static void* AllocateArray(std::size_t size);
    static void FreeArray(void* pMemory);
    bool EnsureModule();
    // Runs the prepared context within the bounds; the run's result code.
    int ExecuteBounded();
    // Checks the bounds from the line callback; aborts the context when one is passed.
    void CheckBounds(asIScriptContext* pContext);
    void ReportAbort();

    asIScriptEngine* m_pEngine = nullptr;
    asIScriptContext* m_pContext = nullptr;
    asIScriptModule* m_pModule = nullptr;
    std::unique_ptr<CScriptBuilder> m_pBuilder;
    Core::IMessageLog* m_pLog = nullptr;
    int m_nStringTypeId = 0;
    IncludeFilter m_includeFilter;

    int m_nTimeBudgetMs = kDefaultTimeBudgetMs;
    long long m_nMemoryCeiling = kDefaultMemoryCeiling;
    int m_nMaxCallDepth = kDefaultMaxCallDepth;
    // The run under way.
    bool m_bRunning = false;
    EAbort m_eAbort = EAbort::kNone;
    std::uint64_t m_nRunStartTicks = 0;
    std::uint64_t m_nBudgetTicks = 0;
    std::uint64_t m_nLastMemoryCheckTicks = 0;
    std::uint64_t m_nMemoryCheckTicks = 0;
    int m_nLinesSinceMemoryCheck = 0;
    long long m_nRunStartHeapBytes = 0;
    long long m_nArrayBytes = 0;
};

} // namespace Vantry::AngelScriptEngine
