#pragma once

#include "Vantry/AngelScriptEngine/IASScript.h"
#include "Vantry/Core/RefCountItem.h"
#include "Vantry/Core/OwnedPtr.h"
#include "Vantry/System/CRepeatedRefusals.h"

#include <cstddef>
#include <cstdint>
#include <functional>
#include <memory>
#include <random>
#include <string>
#include <unordered_set>
#include <vector>

// Debian's AngelScript and its add-ons live in the namespace AngelScript (AS_USE_NAMESPACE).
namespace AngelScript {
class asIScriptContext;
class asIScriptEngine;
class asIScriptFunction;
class asIScriptGeneric;
class asIScriptModule;
class CScriptAny;
class CScriptBuilder;
struct asSMessageInfo;
} // namespace AngelScript

namespace Vantry::Core {
class IMessageLog;
}

namespace Vantry::AngelScriptEngine {

using AngelScript::asIScriptContext;
using AngelScript::asIScriptEngine;
using AngelScript::asIScriptFunction;
using AngelScript::asIScriptGeneric;
using AngelScript::asIScriptModule;
using AngelScript::CScriptAny;
using AngelScript::asSMessageInfo;
using AngelScript::CScriptBuilder;

// One AngelScript engine with one module, one execution context and the script builder that
// reads script sections. Compilation messages and script exceptions go to the current
// message log. Registers the standard add-ons, the XML API and the global script functions
// print, rand, system, exec, compile, eval and compileEval; loads optional API modules by name.
// Used by one thread at a time.
//
// Scripts come with documents of any origin. A sandboxed engine runs no command ("system"
// answers -1), has no "file" and "filesystem" types and reads files only inside its readable
// folders; a full engine is for scripts whose origin is trusted. Either reads regular files
// only, opened without blocking.
//
// Every run of script code is bounded: by a time budget (measured on the host's monotonic
// clock), by a ceiling on the memory it makes, and by a limit on nested script calls. The memory
// a run makes is counted, not read from the process heap: what the script engine allocates
// during the run (less what it frees), script arrays, texts (MayAllocateText), dictionary entries
// and what the native API makes on the script's behalf (MayAllocate: XML nodes, bitmaps). It is
// watched between script lines, and arrays, texts, entries and native allocations are refused
// beyond the ceiling when they are asked for. A run that passes the time or
// memory bound is aborted and reported as an error to the current log; passing the call limit
// is a script exception. Either way the operation fails as on any script error. Build-time runs
// (the module's global variables, EvaluateToString) and script runs (exec, eval, compiled
// scripts and commands) have bounds of their own; a run nested in a running script of the same
// engine counts against the bounds of the run it is nested in.
//
// Code is refused before it is compiled when it nests deeper than kMaxScriptNesting or reads a
// variable in its own initialiser (ScriptNesting.h), and exec, eval, compile and compileEval refuse code longer than
// kMaxSnippetBytes: each with one error to the current log.
class CASEngine
{
public:
    enum class EProfile
    {
        // Everything the script API offers, commands included.
        kFull,
        // No commands, no file add-ons, reads only inside the readable folders.
        kSandboxed,
    };

    // The bounds of build-time scripts.
    static constexpr int kDefaultTimeBudgetMs = 2000;
    static constexpr long long kDefaultMemoryCeiling = 256LL * 1024 * 1024;
    // The bounds of script runs, which happen on the GUI thread while the user works.
    static constexpr int kDefaultRunTimeBudgetMs = 200;
    static constexpr long long kDefaultRunMemoryCeiling = 64LL * 1024 * 1024;
    static constexpr int kDefaultMaxCallDepth = 1000;
    // The code one exec, eval, compile or compileEval compiles: compiling takes about 1.4 us
    // and 260 bytes per byte of code, so 64 KiB stay within a run's time budget and ceiling.
    static constexpr std::size_t kMaxSnippetBytes = 64 * 1024;
    // Distinct refusals reported to the refusal log in one load.
    static constexpr std::size_t kMaxReportedRefusals = 256;

    class CASScript;

    explicit CASEngine(EProfile profile);
    CASEngine(const CASEngine&) = delete;
    CASEngine& operator=(const CASEngine&) = delete;
    virtual ~CASEngine();

    // One step of the garbage collector, and one full cycle.
    virtual void CollectGarbageStep();
    virtual void CollectGarbage();
    // Whether every script run (not a build-time run) ends with incremental steps of the
    // collector, as many as keep pace with the objects the run left to it. Off by default; it
    // stays across Init and Reset.
    void SetCollectsAfterRuns(bool collects) { m_bCollectsAfterRuns = collects; }
    bool CollectsAfterRuns() const { return m_bCollectsAfterRuns; }

    EProfile GetProfile() const { return m_eProfile; }

    // (Re)creates the engine with the add-ons, the XML API, the type "bytecode" and the global
    // functions, a context and a builder; the module is made on first need. Everything added,
    // built or loaded before is gone. False when the engine is unusable.
    bool Init(Core::IMessageLog* pLog);
    // Releases the context, the engine and the builder and forgets the module.
    void Reset();
    // The file reads refused since Init: each rule and path logged once, its repeats counted
    // (their count logged at most once a second, and at the next Init or the destructor).
    const System::CRepeatedRefusals& GetReadRefusals() const { return m_Refusals; }
    void SetMessageLog(Core::IMessageLog* pLog) { m_pLog = pLog; }
    // Where the engine's own sandbox refusals (a file read, a bitmap or a command refused) go
    // when no log is current, each distinct refusal once per Init (not owned, may be null).
    void SetRefusalLog(Core::IMessageLog* pLog) { m_pRefusalLog = pLog; }
    Core::IMessageLog* GetRefusalLog() const { return m_pRefusalLog; }

    // Bounds of one build-time run; 0 (or less) switches a bound off. They stay across Init and Reset.
    void SetTimeBudget(int milliseconds) { m_nTimeBudgetMs = milliseconds; }
    int GetTimeBudget() const { return m_nTimeBudgetMs; }
    void SetMemoryCeiling(long long bytes) { m_nMemoryCeiling = bytes; }
    long long GetMemoryCeiling() const { return m_nMemoryCeiling; }
    // Bounds of one script run, the same way.
    void SetRunTimeBudget(int milliseconds) { m_nRunTimeBudgetMs = milliseconds; }
    int GetRunTimeBudget() const { return m_nRunTimeBudgetMs; }
    void SetRunMemoryCeiling(long long bytes) { m_nRunMemoryCeiling = bytes; }
    long long GetRunMemoryCeiling() const { return m_nRunMemoryCeiling; }
    void SetMaxCallDepth(int depth);
    int GetMaxCallDepth() const { return m_nMaxCallDepth; }

    // Adds the file as a section of the module being built (its include directives resolved
    // by the builder); true when the builder reports no error.
    bool AddScriptFile(const char* path, Core::IMessageLog* pLog);
    // Adds the code as a section whose first line is reported as lineOffset + 1. A section name
    // added before is skipped (and the answer is still true).
    bool AddScriptText(const char* sectionName, const char* code, Core::IMessageLog* pLog, int lineOffset);
    // Builds the module from the sections added and initialises its global variables (a
    // bounded build-time run).
    bool Build(Core::IMessageLog* pLog);
    // Compiles the code as the body of a function returning nothing; null when it does not
    // compile. The caller owns the script and destroys it before this engine.
    CASScript* CreateScript(const char* code, Core::IMessageLog* pLog, const char* sectionName, int line);
    // The same with the given return type, in the section "_LocalScript_" at line 0.
    CASScript* CreateTypedScript(const char* code, int returnTypeId, Core::IMessageLog* pLog);
    // Compiles the code as the body of a function returning "string" (it holds its own return
    // statement) and runs it in the module. On success result is a new text the caller frees
    // with delete[]; otherwise result is null and the failure went to the log.
    bool EvaluateToString(const char* code, char*& result, Core::IMessageLog* pLog);
    // Registers the optional API module "OpenGL", "Vn::Graphics" or "Vn::GUI" on its first
    // request; true for these three names, false for any other.
    bool LoadScriptAPIModule(const char* name);

    // Decides whether a script may include a file, given its path as resolved from the including
    // file; an include refused is an error of the build. Without a filter every include is read.
    using IncludeFilter = std::function<bool(const char* path)>;
    void SetIncludeFilter(IncludeFilter filter) { m_includeFilter = std::move(filter); }

    // The folders whose trees a sandboxed engine reads files from (the document's folder, the
    // plug-in's data folders); a folder that does not exist is left out. Adding keeps those
    // given before.
    void SetReadableFolders(const std::vector<std::string>& folders);
    void AddReadableFolders(const std::vector<std::string>& folders);
    const std::vector<std::string>& GetReadableFolders() const { return m_readableFolders; }
    // Answers of OpenFileToRead that are not a descriptor.
    static constexpr int kNothingToRead = -1;
    static constexpr int kRefused = -2;
    // Opens a file for this engine's scripts to read: on its canonical path (links resolved),
    // inside the readable folders for a sandboxed engine, a regular file only (no FIFO, device or
    // folder), without blocking. The descriptor, which the caller closes; kRefused after one
    // warning to the current log; kNothingToRead when the file does not exist or cannot be
    // opened. canonical, when given, receives the path opened.
    int OpenFileToRead(const char* path, std::string* canonical = nullptr);
    // The same, read whole.
    bool ReadFile(const char* path, std::string& bytes, std::string* canonical = nullptr);
    // Appends what is left to read from the descriptor; false on a read error.
    static bool ReadAll(int descriptor, std::string& bytes);
    // A warning to the current log; without one, to the refusal log when this text was not
    // reported there since Init.
    void LogWarning(const std::string& text);
    // The log the engine's own refusals go to: the current one, else the refusal log.
    Core::IMessageLog* RefusalTarget() const { return m_pLog != nullptr ? m_pLog : m_pRefusalLog; }

    asIScriptEngine* GetScriptEngine() const { return m_pEngine; }
    asIScriptModule* GetModule() const { return m_pModule; }
    // The type ids of "any@" and "string".
    int GetAnyTypeId() const { return m_nAnyTypeId; }
    int GetStringTypeId() const { return m_nStringTypeId; }
    // Whether the script run under way on this thread may make a text of this many bytes:
    // beyond what its memory ceiling leaves the text is refused with the script exception "Out of
    // memory" and the run ends as past its ceiling; otherwise the bytes count against the run.
    // True when no bounded run is under way.
    static bool MayAllocateText(std::size_t bytes);
    // A text of this many bytes that counted against the run under way is gone.
    static void NoteTextReleased(std::size_t bytes);
    // The same for what the native API makes for a script (XML nodes, bitmaps, dictionary
    // entries), refused without an exception: the caller reports the refusal its own way.
    static bool MayAllocate(std::size_t bytes);
    // Whether the run under way has room for this many bytes that a native call takes for a
    // moment (they are not counted); true when no bounded run is under way.
    static bool HasRoomInRun(std::size_t bytes);
    // The ceiling of the run under way on this thread; 0 when none is under way or it has none.
    static long long GetActiveMemoryCeiling();
    // Whether code nests within kMaxScriptNesting and declares no variable that its own
    // initialiser reads (ScriptNesting.h); otherwise one error to the engine's message callback,
    // in the section, and false.
    static bool AdmitsCode(asIScriptEngine* pEngine, const char* section, const char* code, std::size_t length);
    // The wrapper of a script engine made by Init; null for any other engine.
    static CASEngine* FromScriptEngine(asIScriptEngine* pEngine);

    // Compiles the code as the body of a function "_LocalScript_" returning the type (nothing
    // for 0), in the module (a new module "_LocalScript_" when null), without adding it to the
    // module. The section name defaults to "_LocalScript_"; the code's first line is line + 1.
    static asIScriptFunction* CompileSnippet(asIScriptEngine* pEngine, const char* code, int returnTypeId,
                                             asIScriptModule* pModule, const char* sectionName, int line);
    // Compiles the code and runs it in the context (a new one when null), nested in the script
    // running there when the context is running a script; the returned value is copied to the
    // result location when a result type id is given. The run's result code, 0 when it ran to
    // completion; -1 when it did not compile or its value could not be read.
    static int ExecuteSnippet(asIScriptEngine* pEngine, const char* code, void* pResult, int resultTypeId,
                              asIScriptModule* pModule, asIScriptContext* pContext);

private:
    class CLogScope;
    class CRunScope;
    using CBytecode = Core::RefCountItem<IASScript&, Core::OwnedPtr<IASScript>>;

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
    static asIScriptContext* RequestContext(asIScriptEngine* pEngine, void* pParam);
    static void ReturnContext(asIScriptEngine* pEngine, asIScriptContext* pContext, void* pParam);
    static void* AllocateArray(std::size_t size);
    static void FreeArray(void* pMemory);
    // The script engine's own memory functions: what a run allocates and frees counts against it.
    static void* AllocateScriptMemory(std::size_t size);
    static void FreeScriptMemory(void* pMemory);
    // Counts bytes against the run; a count never goes below 0.
    void CountRunBytes(long long bytes);
    // Whether the run under way may take this many more bytes.
    bool HasRoomFor(std::size_t bytes) const;
    // Whether the code is short enough for exec, eval, compile and compileEval; one error otherwise.
    bool AdmitsSnippet(const char* function, const std::string& code);
    // Runs the function in the context (a new one when null), nested when a script of this
    // engine runs there, and copies its returned value.
    static int RunFunction(asIScriptEngine* pEngine, asIScriptFunction* pFunction, void* pResult, int resultTypeId,
                           asIScriptContext* pContext, bool buildTime);
    static int CopyReturnedValue(asIScriptEngine* pEngine, asIScriptContext* pContext, void* pResult,
                                 int resultTypeId);
    bool EnsureModule();
    // The collector's steps after a script run.
    void CollectAfterRun();
    // Reads the file (OpenFileToRead) and adds it as a section of the module under its
    // canonical path: the builder's answer, or -1 with an error when it cannot be read.
    int AddFileSection(const char* path);
    bool IsReadable(const std::string& canonical) const;
    bool RegisterGlobalFunctions();
    // Runs the prepared context within the bounds of a script run (or a build-time run); the run's result code.
    int ExecuteBounded(asIScriptContext* pContext, bool buildTime);
    // Checks the bounds from the line callback; aborts the context when one is passed.
    void CheckBounds(asIScriptContext* pContext);
    void ReportAbort();

    // The global script functions.
    void ScriptPrint(const std::string& text);
    double ScriptRand(double min, double max);
    int ScriptSystem(const std::string& command);
    int ScriptSystemOutput(const std::string& command, std::string& out);
    bool ScriptExec(const std::string& code);
    bool ScriptExecBytecode(const CBytecode& bytecode);
    CBytecode* ScriptCompile(const std::string& code);
    CScriptAny* ScriptEval(const std::string& code);
    CScriptAny* ScriptEvalBytecode(const CBytecode& bytecode);
    CBytecode* ScriptCompileEval(const std::string& code);
    // Whether the sandbox stops a command; reports that once.
    bool RefuseCommand();

    static void PrintGeneric(asIScriptGeneric* pGeneric);
    static void RandGeneric(asIScriptGeneric* pGeneric);
    static void SystemGeneric(asIScriptGeneric* pGeneric);
    static void SystemOutputGeneric(asIScriptGeneric* pGeneric);
    static void ExecGeneric(asIScriptGeneric* pGeneric);
    static void ExecBytecodeGeneric(asIScriptGeneric* pGeneric);
    static void CompileGeneric(asIScriptGeneric* pGeneric);
    static void EvalGeneric(asIScriptGeneric* pGeneric);
    static void EvalBytecodeGeneric(asIScriptGeneric* pGeneric);
    static void CompileEvalGeneric(asIScriptGeneric* pGeneric);
    static void BytecodeAddRefGeneric(asIScriptGeneric* pGeneric);
    static void BytecodeReleaseGeneric(asIScriptGeneric* pGeneric);

    asIScriptEngine* m_pEngine = nullptr;
    asIScriptContext* m_pContext = nullptr;
    asIScriptModule* m_pModule = nullptr;
    std::unique_ptr<CScriptBuilder> m_pBuilder;
    Core::IMessageLog* m_pLog = nullptr;
    Core::IMessageLog* m_pRefusalLog = nullptr;
    std::unordered_set<std::string> m_reportedRefusals;
    bool m_bOpenGLLoaded = false;
    bool m_bGraphicsLoaded = false;
    bool m_bGUILoaded = false;
    int m_nAnyTypeId = 0;
    int m_nStringTypeId = 0;
    std::mt19937 m_random;

    EProfile m_eProfile;
    bool m_bCommandRefusalReported = false;
    // File reads refused, once per path; the repeats counted.
    System::CRepeatedRefusals m_Refusals;
    std::vector<std::string> m_readableFolders;
    std::vector<std::string> m_lastFoldersAdded;
    IncludeFilter m_includeFilter;

    int m_nTimeBudgetMs = kDefaultTimeBudgetMs;
    long long m_nMemoryCeiling = kDefaultMemoryCeiling;
    int m_nRunTimeBudgetMs = kDefaultRunTimeBudgetMs;
    long long m_nRunMemoryCeiling = kDefaultRunMemoryCeiling;
    int m_nMaxCallDepth = kDefaultMaxCallDepth;
    bool m_bCollectsAfterRuns = false;
    // The objects the collector held after the last collection.
    unsigned m_nCollectedAfterLastRun = 0;
    // The run under way.
    bool m_bRunning = false;
    EAbort m_eAbort = EAbort::kNone;
    int m_nActiveTimeBudgetMs = 0;
    long long m_nActiveMemoryCeiling = 0;
    std::uint64_t m_nRunStartTicks = 0;
    std::uint64_t m_nBudgetTicks = 0;
    // The bytes the run under way has made and not released.
    long long m_nRunBytes = 0;
};

// A compiled script function of an engine; the engine must outlive it.
class CASEngine::CASScript : public virtual IASScript
{
public:
    // Takes over the function's reference.
    CASScript(asIScriptFunction* pFunction, CASEngine& engine);
    CASScript(const CASScript&) = delete;
    CASScript& operator=(const CASScript&) = delete;
    ~CASScript() override;

    bool Execute(Core::IMessageLog* pLog) override;
    bool Execute(void* pResult, int resultTypeId, Core::IMessageLog* pLog) override;

    asIScriptFunction* GetFunction() const { return m_pFunction; }

private:
    asIScriptFunction* m_pFunction;
    CASEngine* m_pEngine;
};

} // namespace Vantry::AngelScriptEngine
