/*
 * Wraps one AngelScript engine with its module, its shared context and limits on what scripts may
 * use. Init must come first; then sections are added, Build compiles them and initialises the
 * globals, and snippets are compiled against that module. RunFunction passes runs to
 * ExecuteBounded, where CRunScope sets the time and memory limits that the line callback and the
 * allocation functions check through a thread-local pointer. CLogScope chooses the log that
 * messages, exceptions and aborts reach. OpenFileToRead decides which files may be read, by
 * profile and readable folders.
 */
#include "Vantry/AngelScriptEngine/CASEngine.h"

#include "Vantry/AngelScriptEngine/ScriptAPIModules.h"
#include "Vantry/AngelScriptEngine/ScriptNesting.h"
#include "Vantry/AngelScriptEngine/ScriptStringBounds.h"
#include "Vantry/AngelScriptEngine/XmlScriptAPI.h"

#include "Vantry/Core/CCharString.h"
#include "Vantry/Core/IMessageLog.h"
#include "Vantry/System/CPreciseCPUWatch.h"

#ifndef AS_USE_NAMESPACE
#define AS_USE_NAMESPACE
#endif
#include <angelscript.h>
#include <angelscript/datetime.h>
#include <angelscript/scriptany.h>
#include <angelscript/scriptarray.h>
#include <angelscript/scriptbuilder.h>
#include <angelscript/scriptdictionary.h>
#include <angelscript/scriptfile.h>
#include <angelscript/scripthandle.h>
#include <angelscript/scriptmath.h>
#include <angelscript/scriptstdstring.h>

#include <algorithm>
#include <cerrno>
#include <climits>
#include <cstddef>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <ctime>
#include <mutex>
#include <string>

#include <fcntl.h>
#include <malloc.h>
#include <sys/stat.h>
#include <unistd.h>

// The add-on's header includes its neighbours by paths of the library's source tree.
namespace AngelScript {
void RegisterScriptFileSystem(asIScriptEngine* engine);
}

namespace Vantry::AngelScriptEngine {

using namespace AngelScript;

namespace {

// Serves as the name of the wrapper function, of the temporary module and, by default, of the
// section shown in messages.
constexpr char kSnippetName[] = "_LocalScript_";
// The user data slot of a script engine that holds its wrapper.
constexpr asPWORD kWrapperUserData = 0x56414E54;
// A text this short is held inside the string itself: making it allocates nothing.
const std::size_t kShortTextBytes = std::string().capacity();
// The collector's steps after a script run: this many, and this many more per object the run made.
constexpr unsigned kGCStepsPerRun = 4;
constexpr unsigned kGCStepsPerObject = 8;

// The engine whose run is under way on this thread (arrays made by the run count against it).
thread_local CASEngine* t_pRunningEngine = nullptr;

void PrepareMultithreadOnce(asALLOCFUNC_t allocateArray, asFREEFUNC_t freeArray, asALLOCFUNC_t allocate,
                            asFREEFUNC_t free)
{
    // These settings belong to the whole library, not to one engine. Changing the memory functions
    // while another engine holds blocks would free those blocks with the wrong function, so later
    // calls do nothing.
    static std::once_flag s_once;
    std::call_once(s_once, [allocateArray, freeArray, allocate, free] {
        // Before any engine exists: every block the library allocates is freed by the same functions.
        asSetGlobalMemoryFunctions(allocate, free);
        // Keeps the library's thread manager alive between engines; the exit handler gives it
        // back.
        asPrepareMultithread(nullptr);
        std::atexit([] { asUnprepareMultithread(); });
        CScriptArray::SetMemoryFunctions(allocateArray, freeArray);
    });
}

// The path with every link resolved; empty (errno set) when it cannot be resolved.
std::string CanonicalPath(const char* path)
{
    // With a null buffer realpath allocates the result by malloc, which is why it is released with
    // free and not delete.
    char* resolved = realpath(path, nullptr);
    if (resolved == nullptr)
        return std::string();
    std::string result(resolved);
    std::free(resolved);
    return result;
}

// The path of the file an open descriptor refers to.
std::string OpenedPath(int descriptor)
{
    // The prefix has 14 characters and an int at most 11, so 26 bytes with the terminator would
    // do.
    char link[64];
    std::snprintf(link, sizeof link, "/proc/self/fd/%d", descriptor);
    char target[PATH_MAX + 1];
    // readlink writes no terminator, so the text is built from the returned length. A failure
    // gives an empty string, which cannot equal a resolved path and so leads to a refusal.
    const ssize_t length = readlink(link, target, PATH_MAX);
    return length > 0 ? std::string(target, static_cast<std::size_t>(length)) : std::string();
}

constexpr char kOutsideFolders[] = ": reading files outside the skin's folders is not allowed.";
constexpr char kNotRegular[] = ": not a regular file.";
// The rules' names in the counts of repeated refusals.
constexpr char kOutsideRule[] = "Reading outside the skin's folders";
constexpr char kNotRegularRule[] = "Reading a file that is not regular";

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
        // A null log keeps the current one, so an inner call without a log of its own still
        // reports to the log of the call around it.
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

// Marks a bounded run of the engine's context on this thread, from its start to its end. A run
// nested in a run of the same engine belongs to that run and starts no bounds of its own.
class CASEngine::CRunScope
{
public:
    // m_bOuter is settled before the body sets m_bRunning, so the destructor knows whether this
    // scope set up the limits and has to take them down.
    CRunScope(CASEngine& engine, bool buildTime)
        : m_engine(engine), m_pPrevious(t_pRunningEngine), m_bOuter(!engine.m_bRunning)
    {
        if (!m_bOuter)
            return;
        const System::CPreciseCPUWatch clock;
        m_engine.m_bRunning = true;
        m_engine.m_eAbort = EAbort::kNone;
        m_engine.m_nActiveTimeBudgetMs = buildTime ? m_engine.m_nTimeBudgetMs : m_engine.m_nRunTimeBudgetMs;
        m_engine.m_nActiveMemoryCeiling = buildTime ? m_engine.m_nMemoryCeiling : m_engine.m_nRunMemoryCeiling;
        m_engine.m_nRunStartTicks = System::CPreciseCPUWatch::GetTicks();
        // The budget is converted to ticks once, which leaves CheckBounds a plain comparison.
        m_engine.m_nBudgetTicks = clock.MillisecondsToTicks(m_engine.m_nActiveTimeBudgetMs);
        // The count starts at zero, so the ceiling applies to what this run adds and not to what
        // the engine already held.
        m_engine.m_nRunBytes = 0;
        t_pRunningEngine = &m_engine;
    }
    ~CRunScope()
    {
        if (!m_bOuter)
            return;
        // When a run of one engine takes place inside a run of another on the same thread, the
        // bytes that follow count against the outer engine again.
        t_pRunningEngine = m_pPrevious;
        m_engine.m_bRunning = false;
        // The report goes to the current log, so a caller's CLogScope must be created before its
        // CRunScope and thus be destroyed after it.
        m_engine.ReportAbort();
    }
    CRunScope(const CRunScope&) = delete;
    CRunScope& operator=(const CRunScope&) = delete;
    bool IsOuter() const { return m_bOuter; }

private:
    CASEngine& m_engine;
    CASEngine* m_pPrevious;
    bool m_bOuter;
};

CASEngine::CASEngine(EProfile profile)
    : m_random(static_cast<std::mt19937::result_type>(std::time(nullptr))), m_eProfile(profile)
{
}

CASEngine::~CASEngine()
{
    // The refusal log may be gone before the engine: only a current log gets the last counts.
    m_Refusals.Flush(m_pLog);
    Reset();
}

void CASEngine::CollectGarbageStep()
{
    // Init turns automatic collection off, so garbage held in reference cycles waits for explicit
    // steps such as this one.
    if (m_pEngine != nullptr)
        m_pEngine->GarbageCollect(asGC_ONE_STEP);
}

void CASEngine::CollectGarbage()
{
    if (m_pEngine != nullptr)
        m_pEngine->GarbageCollect(asGC_FULL_CYCLE);
}

// Starts from scratch whatever the state was, and each failure after the engine exists ends in
// Reset, so no half-made engine stays behind. The global memory functions have to be in place
// before the engine is created.
bool CASEngine::Init(Core::IMessageLog* pLog)
{
    const CLogScope scope(*this, pLog);
    Reset();
    PrepareMultithreadOnce(&AllocateArray, &FreeArray, &AllocateScriptMemory, &FreeScriptMemory);
    m_bCommandRefusalReported = false;
    m_reportedRefusals.clear();
    m_pEngine = asCreateScriptEngine(ANGELSCRIPT_VERSION);
    if (m_pEngine == nullptr)
        return false;
    // Lets static functions that receive just the script engine get back to this object through
    // FromScriptEngine.
    m_pEngine->SetUserData(this, kWrapperUserData);
    // Contexts the engine makes for itself (the collector calling script destructors) run
    // within the bounds too.
    m_pEngine->SetContextCallbacks(&RequestContext, &ReturnContext, this);
    // Set before the script types are registered, so that the library's complaints about a
    // registration reach the log.
    if (m_pEngine->SetMessageCallback(asFUNCTION(MessageCallback), this, asCALL_CDECL) < 0)
    {
        Reset();
        return false;
    }
    m_pEngine->SetEngineProperty(asEP_AUTO_GARBAGE_COLLECT, 0);
    m_pEngine->SetEngineProperty(asEP_ALLOW_UNSAFE_REFERENCES, 1);
    // Without line cues the line callback is not called for each statement, so the limits are
    // checked at coarser points.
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
    // The order matters: the string utilities and the dictionary use both strings and arrays, so
    // those two types must be registered before them.
    RegisterBoundedStdString(m_pEngine);
    RegisterScriptArray(m_pEngine, true);
    RegisterBoundedStdStringUtils(m_pEngine);
    RegisterScriptMath(m_pEngine);
    RegisterScriptDateTime(m_pEngine);
    // Files are read, written, moved and deleted anywhere through these: not for a sandbox.
    if (m_eProfile == EProfile::kFull)
    {
        RegisterScriptFile(m_pEngine);
        RegisterScriptFileSystem(m_pEngine);
    }
    RegisterScriptHandle(m_pEngine);
    RegisterScriptAny(m_pEngine);
    RegisterBoundedScriptDictionary(m_pEngine);
    RegisterXmlScriptAPI(m_pEngine);
    // The ids can be looked up only now that the types are registered.
    m_nAnyTypeId = m_pEngine->GetTypeIdByDecl("any@");
    m_nStringTypeId = m_pEngine->GetTypeIdByDecl("string");
    if (!RegisterGlobalFunctions())
    {
        Reset();
        return false;
    }
    // This one context serves Build, EvaluateToString and the compiled scripts; a run nested in
    // another pushes its state onto it.
    m_pContext = m_pEngine->CreateContext();
    if (m_pContext == nullptr)
    {
        Reset();
        return false;
    }
    // CreateContext does not go through the RequestContext callback, so the two callbacks are
    // attached by hand here.
    m_pContext->SetExceptionCallback(asFUNCTION(ExceptionCallback), this, asCALL_CDECL);
    m_pContext->SetLineCallback(asFUNCTION(LineCallback), this, asCALL_CDECL);
    m_pBuilder = std::make_unique<CScriptBuilder>();
    m_pBuilder->SetIncludeCallback(&IncludeCallback, this);
    return true;
}

// Called by the builder for an include directive. A negative result makes the builder report
// failure, so a refused include stops the build.
int CASEngine::IncludeCallback(const char* include, const char* from, CScriptBuilder* pBuilder, void* pParam)
{
    auto* pEngine = static_cast<CASEngine*>(pParam);
    if (include == nullptr || pBuilder == nullptr || pEngine == nullptr)
        return -1;
    // Relative to the including file's folder, as the builder itself resolves them.
    std::string path;
    // Including "b.as" from "/skins/a/main.as" gives "/skins/a/b.as". An absolute path, or an
    // includer whose name has no slash, leaves the include as written.
    if (include[0] != '/' && from != nullptr)
    {
        const std::string folder(from);
        const size_t slash = folder.find_last_of('/');
        if (slash != std::string::npos)
            path = folder.substr(0, slash + 1);
    }
    path += include;
    // The filter is optional; a path it admits still has to pass the folder rules in
    // OpenFileToRead.
    if (pEngine->m_includeFilter && !pEngine->m_includeFilter(path.c_str()))
    {
        const std::string message = path + ": file is outside the skin folder";
        pEngine->m_pEngine->WriteMessage(from != nullptr ? from : "", 0, 0, asMSGTYPE_ERROR, message.c_str());
        return -1;
    }
    return pEngine->AddFileSection(path.c_str());
}

void CASEngine::Reset()
{
    // The repeats of this load's refusals, counted, go to the log of the call.
    m_Refusals.Flush(RefusalTarget());
    // The context refers to the engine and its functions, so it is released before the engine
    // shuts down.
    if (m_pContext != nullptr)
    {
        m_pContext->Release();
        m_pContext = nullptr;
    }
    m_pBuilder.reset();
    // The module belongs to the engine, so the pointer is dropped here without a release.
    m_pModule = nullptr;
    if (m_pEngine != nullptr)
    {
        // The script destructors of what is left run within the bounds of a run.
        const CRunScope run(*this, false);
        m_pEngine->ShutDownAndRelease();
        m_pEngine = nullptr;
    }
    // A new engine starts without these APIs; with a flag left set, LoadScriptAPIModule would skip
    // the registration.
    m_bOpenGLLoaded = false;
    m_bGraphicsLoaded = false;
    m_bGUILoaded = false;
    m_nAnyTypeId = 0;
    m_nStringTypeId = 0;
    m_nCollectedAfterLastRun = 0;
    // Frees the data that the library keeps for the calling thread.
    asThreadCleanup();
}

CASEngine* CASEngine::FromScriptEngine(asIScriptEngine* pEngine)
{
    // The result is null for an engine that this class did not set up, because its user data slot
    // is empty.
    return pEngine != nullptr ? static_cast<CASEngine*>(pEngine->GetUserData(kWrapperUserData)) : nullptr;
}

void CASEngine::SetReadableFolders(const std::vector<std::string>& folders)
{
    m_readableFolders.clear();
    // The remembered list must be cleared too. Otherwise setting the same folders again would look
    // like a repeat to AddReadableFolders, which would return early and leave no folder readable.
    m_lastFoldersAdded.clear();
    AddReadableFolders(folders);
}

void CASEngine::AddReadableFolders(const std::vector<std::string>& folders)
{
    // The same folders are given again and again while one document is read.
    if (folders == m_lastFoldersAdded)
        return;
    m_lastFoldersAdded = folders;
    for (const std::string& folder : folders)
    {
        // Folders are stored with links resolved because IsReadable compares them with resolved
        // file paths. A folder that cannot be resolved is skipped.
        const std::string canonical = CanonicalPath(folder.c_str());
        if (!canonical.empty() &&
            std::find(m_readableFolders.begin(), m_readableFolders.end(), canonical) == m_readableFolders.end())
            m_readableFolders.push_back(canonical);
    }
}

bool CASEngine::IsReadable(const std::string& canonical) const
{
    if (m_eProfile == EProfile::kFull)
        return true;
    for (const std::string& folder : m_readableFolders)
    {
        // A matching prefix must end at a path boundary: "/skins/a" admits "/skins/a/x.as" but not
        // "/skins/ab/x.as". The root needs its own case, since its slash is already part of the
        // prefix.
        if (canonical.compare(0, folder.size(), folder) == 0 &&
            (canonical.size() == folder.size() || canonical[folder.size()] == '/' || folder == "/"))
            return true;
    }
    return false;
}

// A current log receives each warning. Without one, the refusal log receives a given text once,
// and no further texts after kMaxReportedRefusals of them; Init clears that memory.
void CASEngine::LogWarning(const std::string& text)
{
    if (m_pLog != nullptr)
        m_pLog->Log(Core::IMessageLog::kWarning, text.c_str(), 0);
    else if (m_pRefusalLog != nullptr && m_reportedRefusals.size() < kMaxReportedRefusals &&
             m_reportedRefusals.insert(text).second)
        m_pRefusalLog->Log(Core::IMessageLog::kWarning, text.c_str(), 0);
}

// Checks the source before the compiler sees it. Code nested exactly kMaxScriptNesting levels deep
// still passes. A refusal is reported as a compile error when there is an engine to report it to,
// and returns false either way.
bool CASEngine::AdmitsCode(asIScriptEngine* pEngine, const char* section, const char* code, std::size_t length)
{
    if (code == nullptr)
        return true;
    const std::string_view view(code, length);
    std::string text;
    if (MeasureScriptNesting(view) > kMaxScriptNesting)
        text = "Script nested deeper than " + std::to_string(kMaxScriptNesting) + " levels: not compiled";
    else if (const std::string name = FindSelfInitialisedVariable(view); !name.empty())
        text = "Script reads the variable '" + name + "' in its own initialiser: not compiled";
    else
        return true;
    if (pEngine != nullptr)
        pEngine->WriteMessage(section != nullptr ? section : "", 0, 0, asMSGTYPE_ERROR, text.c_str());
    return false;
}

// Returns an open descriptor that the caller must close, kNothingToRead when there is no file to
// open, or kRefused after reporting a broken rule. In the chain below a test runs only if those
// before it passed.
int CASEngine::OpenFileToRead(const char* path, std::string* canonical)
{
    if (path == nullptr || path[0] == '\0')
        return kNothingToRead;
    // Cleared so that the value tested after a failed CanonicalPath comes from that call.
    errno = 0;
    const std::string resolved = CanonicalPath(path);
    // Nothing is there to read: the reader fails on its own.
    if (resolved.empty() && (errno == ENOENT || errno == ENOTDIR || m_eProfile == EProfile::kFull))
        return kNothingToRead;
    const char* reason = nullptr;
    int descriptor = -1;
    // For the restricted profile, a path that fails to resolve for another reason than a missing
    // file, such as a denied folder, is treated as outside the folders.
    struct stat status{};
    if (resolved.empty() || !IsReadable(resolved))
        reason = kOutsideFolders;
    // A FIFO or a device is refused before it is opened, and opening never blocks.
    else if (stat(resolved.c_str(), &status) != 0)
        return kNothingToRead;
    else if (!S_ISREG(status.st_mode))
        reason = kNotRegular;
    else if ((descriptor = open(resolved.c_str(), O_RDONLY | O_NONBLOCK | O_CLOEXEC | O_NOFOLLOW)) < 0)
    {
        // The resolved path did not end in a link, so ELOOP means that a link has taken the file's
        // place since; that is a refusal and not a missing file.
        if (errno != ELOOP)
            return kNothingToRead;
        reason = kOutsideFolders;
    }
    // What was opened (a folder may have been swapped for a link since) must still be a regular
    // file inside.
    else if (fstat(descriptor, &status) != 0 || !S_ISREG(status.st_mode))
        reason = kNotRegular;
    else if (m_eProfile != EProfile::kFull && OpenedPath(descriptor) != resolved)
        reason = kOutsideFolders;
    if (reason == nullptr)
    {
        // The caller's string is written on success alone.
        if (canonical != nullptr)
            *canonical = resolved;
        return descriptor;
    }
    // The descriptor is already open when one of the last two tests fails.
    if (descriptor >= 0)
        close(descriptor);
    // The rule is picked by comparing addresses, which works because reason points at one of the
    // two message arrays above.
    m_Refusals.Report(RefusalTarget(), Core::IMessageLog::kWarning,
                      reason == kNotRegular ? kNotRegularRule : kOutsideRule, path, path + std::string(reason));
    return kRefused;
}

// Appends to bytes without clearing it and leaves the descriptor open. A file of 70000 bytes
// typically arrives as 65536, then 4464, then the zero that marks the end. After a read error,
// bytes keeps what came before it.
bool CASEngine::ReadAll(int descriptor, std::string& bytes)
{
    char buffer[65536];
    for (;;)
    {
        const ssize_t count = read(descriptor, buffer, sizeof(buffer));
        if (count == 0)
            return true;
        if (count < 0)
            return false;
        bytes.append(buffer, static_cast<std::size_t>(count));
    }
}

bool CASEngine::ReadFile(const char* path, std::string& bytes, std::string* canonical)
{
    const int descriptor = OpenFileToRead(path, canonical);
    // Both kNothingToRead and kRefused are negative, so callers of this method see the same
    // failure for either.
    if (descriptor < 0)
        return false;
    const bool ok = ReadAll(descriptor, bytes);
    close(descriptor);
    return ok;
}

bool CASEngine::AddScriptFile(const char* path, Core::IMessageLog* pLog)
{
    const CLogScope scope(*this, pLog);
    // EnsureModule comes before AddFileSection, which uses the builder and the engine without
    // testing them. The builder returns 0 for a section it already has, so adding a file twice
    // counts as success.
    return path != nullptr && EnsureModule() && AddFileSection(path) >= 0;
}

int CASEngine::AddFileSection(const char* path)
{
    std::string canonical;
    const int descriptor = OpenFileToRead(path, &canonical);
    // No message here, because OpenFileToRead has already reported the refusal.
    if (descriptor == kRefused)
        return -1;
    std::string text;
    const bool read = descriptor >= 0 && ReadAll(descriptor, text);
    if (descriptor >= 0)
        close(descriptor);
    if (!read)
    {
        const std::string message = std::string("Failed to open script file '") + path + "'";
        m_pEngine->WriteMessage(path, 0, 0, asMSGTYPE_ERROR, message.c_str());
        return -1;
    }
    if (!AdmitsCode(m_pEngine, canonical.c_str(), text.c_str(), text.size()))
        return -1;
    // Named by its canonical path: includes resolve from where the file really is, and a file
    // reached by two spellings is added once.
    return m_pBuilder->AddSectionFromMemory(canonical.c_str(), text.c_str(), static_cast<unsigned>(text.size()), 0);
}

bool CASEngine::AddScriptText(const char* sectionName, const char* code, Core::IMessageLog* pLog, int lineOffset)
{
    const CLogScope scope(*this, pLog);
    if (!EnsureModule())
        return false;
    const char* text = code != nullptr ? code : "";
    if (!AdmitsCode(m_pEngine, sectionName, text, std::strlen(text)))
        return false;
    return m_pBuilder->AddSectionFromMemory(sectionName != nullptr ? sectionName : "", text,
                                            static_cast<unsigned>(std::strlen(text)), lineOffset) >= 0;
}

// Compiles the added sections, then initialises the globals as a separate step, since Init turned
// off the library's own initialisation. The initialisers are script code, so they run under the
// build-time limits, and an abort there makes Build fail.
bool CASEngine::Build(Core::IMessageLog* pLog)
{
    const CLogScope scope(*this, pLog);
    if (!EnsureModule() || m_pBuilder->BuildModule() < 0)
        return false;
    if (m_pContext == nullptr)
        return false;
    const CRunScope run(*this, true);
    return m_pModule->ResetGlobalVars(m_pContext) >= 0;
}

// Compiles the code as a void function that can be run many times. The caller owns the returned
// object, which keeps a pointer to this engine and must not be used after the engine is gone.
CASEngine::CASScript* CASEngine::CreateScript(const char* code, Core::IMessageLog* pLog, const char* sectionName,
                                              int line)
{
    const CLogScope scope(*this, pLog);
    if (m_pEngine == nullptr || m_pContext == nullptr || !EnsureModule())
        return nullptr;
    asIScriptFunction* pFunction = CompileSnippet(m_pEngine, code, 0, m_pModule, sectionName, line);
    return pFunction != nullptr ? new CASScript(pFunction, *this) : nullptr;
}

CASEngine::CASScript* CASEngine::CreateTypedScript(const char* code, int returnTypeId, Core::IMessageLog* pLog)
{
    const CLogScope scope(*this, pLog);
    if (m_pEngine == nullptr || m_pContext == nullptr || !EnsureModule())
        return nullptr;
    asIScriptFunction* pFunction = CompileSnippet(m_pEngine, code, returnTypeId, m_pModule, kSnippetName, 0);
    return pFunction != nullptr ? new CASScript(pFunction, *this) : nullptr;
}

bool CASEngine::LoadScriptAPIModule(const char* name)
{
    if (name == nullptr)
        return false;
    // The name selects a flag and a register function, and the shared code below does the work. An
    // unknown name returns false.
    bool* pLoaded = nullptr;
    bool (*pRegister)(asIScriptEngine*) = nullptr;
    if (std::strcmp(name, "OpenGL") == 0)
    {
        pLoaded = &m_bOpenGLLoaded;
        pRegister = &RegisterOpenGLScriptAPIIfNative;
    }
    else if (std::strcmp(name, "Vn::Graphics") == 0)
    {
        pLoaded = &m_bGraphicsLoaded;
        pRegister = &RegisterGraphicsScriptAPI;
    }
    else if (std::strcmp(name, "Vn::GUI") == 0)
    {
        pLoaded = &m_bGUILoaded;
        pRegister = &RegisterGUIScriptAPI;
    }
    else
    {
        return false;
    }
    // Registering the same API twice in one engine would clash with the names already there, so a
    // repeated request just returns true.
    if (!*pLoaded)
    {
        *pLoaded = true;
        if (m_pEngine != nullptr)
            pRegister(m_pEngine);
    }
    return true;
}

void CASEngine::SetMaxCallDepth(int depth)
{
    m_nMaxCallDepth = depth;
    // A negative depth cast to the unsigned property type would become a huge number; it is passed
    // as 0, which the library takes as no limit.
    if (m_pEngine != nullptr)
        m_pEngine->SetEngineProperty(asEP_MAX_CALL_STACK_SIZE, static_cast<asPWORD>(depth > 0 ? depth : 0));
}

// Build-time runs and nested runs skip the collection afterwards; the outermost ordinary run
// collects for the runs nested in it.
int CASEngine::ExecuteBounded(asIScriptContext* pContext, bool buildTime)
{
    const CRunScope run(*this, buildTime);
    const int status = pContext->Execute();
    // Within the run's bounds: a script destructor that the collector calls is a script too.
    if (run.IsOuter() && !buildTime && m_bCollectsAfterRuns)
        CollectAfterRun();
    return status;
}

asIScriptContext* CASEngine::RequestContext(asIScriptEngine* pEngine, void* pParam)
{
    // CreateContext bypasses the context callbacks, so asking for a context here does not call
    // this function again.
    asIScriptContext* pContext = pEngine->CreateContext();
    if (pContext != nullptr)
    {
        pContext->SetExceptionCallback(asFUNCTION(ExceptionCallback), pParam, asCALL_CDECL);
        pContext->SetLineCallback(asFUNCTION(LineCallback), pParam, asCALL_CDECL);
    }
    return pContext;
}

void CASEngine::ReturnContext(asIScriptEngine* /*pEngine*/, asIScriptContext* pContext, void* /*pParam*/)
{
    if (pContext != nullptr)
        pContext->Release();
}

void CASEngine::LineCallback(asIScriptContext* pContext, void* pParam)
{
    auto* pEngine = static_cast<CASEngine*>(pParam);
    // Outside a run the limits hold values from an earlier run, so they are not checked then.
    if (pEngine != nullptr && pContext != nullptr && pEngine->m_bRunning)
        pEngine->CheckBounds(pContext);
}

// Stops the run once a limit is exceeded; a limit of zero or less is off. The reason is kept in
// m_eAbort, because after Abort the status from Execute says just that the run was aborted.
void CASEngine::CheckBounds(asIScriptContext* pContext)
{
    const std::uint64_t now = System::CPreciseCPUWatch::GetTicks();
    if (m_nActiveTimeBudgetMs > 0 && now - m_nRunStartTicks > m_nBudgetTicks)
    {
        m_eAbort = EAbort::kTime;
        pContext->Abort();
        return;
    }
    if (m_nActiveMemoryCeiling > 0 && m_nRunBytes > m_nActiveMemoryCeiling)
    {
        m_eAbort = EAbort::kMemory;
        pContext->Abort();
    }
}

// The active limits still hold this run's values, as only the start of the next outermost run
// replaces them. m_eAbort can also come from a refused allocation, where the script ended with an
// exception.
void CASEngine::ReportAbort()
{
    if (m_eAbort == EAbort::kNone || m_pLog == nullptr)
        return;
    Core::CCharString text;
    if (m_eAbort == EAbort::kTime)
        text.Format("Script aborted: it ran longer than %d ms", m_nActiveTimeBudgetMs);
    else
        text.Format("Script aborted: it used more than %lld bytes of memory", m_nActiveMemoryCeiling);
    m_pLog->Log(Core::IMessageLog::kError, text.GetString(), 0);
}

void CASEngine::CountRunBytes(long long bytes)
{
    // Blocks made before the run may be freed during it. With 100 bytes counted and an older block
    // of 400 freed, the count becomes 0 and not -300, so the script gains no extra allowance.
    m_nRunBytes = std::max(0LL, m_nRunBytes + bytes);
}

// With a ceiling of 1000 and 700 bytes counted, a request for 300 fits and one for 301 does not.
// The request is capped before the cast, because a huge size_t would otherwise turn negative and
// seem to fit.
bool CASEngine::HasRoomFor(std::size_t bytes) const
{
    return m_nActiveMemoryCeiling <= 0 ||
           static_cast<long long>(std::min<std::size_t>(bytes, LLONG_MAX / 2)) <= m_nActiveMemoryCeiling - m_nRunBytes;
}

// Zero means either that no run is under way on this thread or that the run has no ceiling.
long long CASEngine::GetActiveMemoryCeiling()
{
    const CASEngine* pEngine = t_pRunningEngine;
    return pEngine != nullptr ? std::max(0LL, pEngine->m_nActiveMemoryCeiling) : 0;
}

void* CASEngine::AllocateArray(std::size_t size)
{
    CASEngine* pEngine = t_pRunningEngine;
    // An array beyond what the run may still hold is refused: the script gets an exception.
    if (pEngine != nullptr && !pEngine->HasRoomFor(size))
    {
        pEngine->m_eAbort = EAbort::kMemory;
        return nullptr;
    }
    void* pMemory = std::malloc(size);
    // Counts the block's usable size and not the requested one, because that is the number
    // FreeScriptMemory can find again when it subtracts.
    if (pMemory != nullptr && pEngine != nullptr)
        pEngine->CountRunBytes(static_cast<long long>(malloc_usable_size(pMemory)));
    return pMemory;
}

void CASEngine::FreeArray(void* pMemory)
{
    FreeScriptMemory(pMemory);
}

// Counts the block but does not refuse it over the ceiling: the next CheckBounds sees the excess
// and aborts the run.
void* CASEngine::AllocateScriptMemory(std::size_t size)
{
    void* pMemory = std::malloc(size);
    if (CASEngine* pEngine = t_pRunningEngine; pMemory != nullptr && pEngine != nullptr)
        pEngine->CountRunBytes(static_cast<long long>(malloc_usable_size(pMemory)));
    return pMemory;
}

void CASEngine::FreeScriptMemory(void* pMemory)
{
    if (pMemory == nullptr)
        return;
    // The size has to be read before free, while the block still exists.
    if (CASEngine* pEngine = t_pRunningEngine)
        pEngine->CountRunBytes(-static_cast<long long>(malloc_usable_size(pMemory)));
    std::free(pMemory);
}

// Asks without counting anything, whereas MayAllocate counts the bytes as soon as it agrees.
bool CASEngine::HasRoomInRun(std::size_t bytes)
{
    const CASEngine* pEngine = t_pRunningEngine;
    return pEngine == nullptr || pEngine->HasRoomFor(bytes);
}

bool CASEngine::MayAllocate(std::size_t bytes)
{
    CASEngine* pEngine = t_pRunningEngine;
    if (pEngine == nullptr || pEngine->m_nActiveMemoryCeiling <= 0)
        return true;
    if (!pEngine->HasRoomFor(bytes))
        return false;
    // Reserved before the memory is taken, so the caller has to give the bytes back later, as
    // NoteTextReleased does for texts.
    pEngine->CountRunBytes(static_cast<long long>(std::min<std::size_t>(bytes, LLONG_MAX / 2)));
    return true;
}

// Checks the room for a text before it is made. A short text is neither counted nor refused; a
// longer one counts its terminator as well, so 100 bytes beyond the short size count as 101.
bool CASEngine::MayAllocateText(std::size_t bytes)
{
    if (bytes <= kShortTextBytes || MayAllocate(bytes + 1))
        return true;
    // The pointer cannot be null here, because MayAllocate returns true when no run is under way.
    t_pRunningEngine->m_eAbort = EAbort::kMemory;
    if (asIScriptContext* pContext = asGetActiveContext())
        pContext->SetException("Out of memory");
    return false;
}

void CASEngine::NoteTextReleased(std::size_t bytes)
{
    // Must mirror MayAllocateText, with the same threshold and the same extra byte, or the count
    // would drift with each text made and released.
    if (CASEngine* pEngine = t_pRunningEngine; pEngine != nullptr && bytes > kShortTextBytes)
        pEngine->CountRunBytes(-static_cast<long long>(std::min<std::size_t>(bytes + 1, LLONG_MAX / 2)));
}

// Compiles and runs the code as a function returning a string, under the build-time limits. On
// success result is a new[] array for the caller to free with delete[]; on failure it is null.
bool CASEngine::EvaluateToString(const char* code, char*& result, Core::IMessageLog* pLog)
{
    const CLogScope scope(*this, pLog);
    result = nullptr;
    if (m_pEngine == nullptr || m_pContext == nullptr || !EnsureModule())
        return false;
    asIScriptFunction* pFunction = CompileSnippet(m_pEngine, code, m_nStringTypeId, m_pModule, nullptr, 0);
    if (pFunction == nullptr)
        return false;
    std::string text;
    const int status = RunFunction(m_pEngine, pFunction, &text, m_nStringTypeId, m_pContext, true);
    pFunction->Release();
    if (status != asEXECUTION_FINISHED)
        return false;
    result = new char[text.size() + 1];
    std::memcpy(result, text.c_str(), text.size() + 1);
    return true;
}

// Wraps the code in a function of the wanted return type and compiles it. The caller owns the
// returned function reference; null means that the code was refused or did not compile.
asIScriptFunction* CASEngine::CompileSnippet(asIScriptEngine* pEngine, const char* code, int returnTypeId,
                                             asIScriptModule* pModule, const char* sectionName, int line)
{
    if (pEngine == nullptr)
        return nullptr;
    const char* section = sectionName != nullptr && sectionName[0] != '\0' ? sectionName : kSnippetName;
    // The raw code is checked before wrapping, so the added braces do not count towards its
    // nesting.
    if (code != nullptr && !AdmitsCode(pEngine, section, code, std::strlen(code)))
        return nullptr;
    std::string text;
    if (returnTypeId == 0)
    {
        text = "void";
    }
    else
    {
        const char* declaration = pEngine->GetTypeDeclaration(returnTypeId, true);
        if (declaration == nullptr)
            return nullptr;
        text = declaration;
    }
    // For the code "Draw()" the text is "void _LocalScript_() {", then "Draw()", then ";}", on
    // three lines. The added semicolon completes a last statement that lacks one, and the line
    // break before it keeps a trailing line comment from swallowing the closing brace.
    text.append(" ").append(kSnippetName).append("() {\n").append(code != nullptr ? code : "").append("\n;}");
    // Creating the temporary module discards an earlier one of the same name, and unused types may
    // go with it. The extra reference keeps the return type alive across that call.
    asITypeInfo* pType = (returnTypeId & asTYPEID_MASK_OBJECT) != 0 ? pEngine->GetTypeInfoById(returnTypeId) : nullptr;
    if (pType != nullptr)
        pType->AddRef();
    if (pModule == nullptr)
        pModule = pEngine->GetModule(kSnippetName, asGM_ALWAYS_CREATE);
    if (pType != nullptr)
        pType->Release();
    if (pModule == nullptr)
        return nullptr;
    asIScriptFunction* pFunction = nullptr;
    if (pModule->CompileFunction(section, text.c_str(), line - 1, 0, &pFunction) < 0)
    {
        if (pFunction != nullptr)
            pFunction->Release();
        return nullptr;
    }
    return pFunction;
}

// Compiles and runs a snippet once. Without a module it is compiled in a temporary one; the result
// is -1 when it does not compile, otherwise the status of RunFunction.
int CASEngine::ExecuteSnippet(asIScriptEngine* pEngine, const char* code, void* pResult, int resultTypeId,
                              asIScriptModule* pModule, asIScriptContext* pContext)
{
    asIScriptFunction* pFunction = CompileSnippet(pEngine, code, resultTypeId, pModule, kSnippetName, 0);
    if (pFunction == nullptr)
        return -1;
    const int status = RunFunction(pEngine, pFunction, pResult, resultTypeId, pContext, false);
    pFunction->Release();
    return status;
}

// Runs a compiled function in the given context, or in a temporary one when pContext is null. If
// the given context is already executing on this thread, the run is nested in it by saving and
// restoring its state. An engine without a wrapper runs without limits.
int CASEngine::RunFunction(asIScriptEngine* pEngine, asIScriptFunction* pFunction, void* pResult, int resultTypeId,
                           asIScriptContext* pContext, bool buildTime)
{
    if (pEngine == nullptr || pFunction == nullptr)
        return -1;
    CASEngine* pOwner = FromScriptEngine(pEngine);
    asIScriptContext* pRunning = asGetActiveContext();
    const bool created = pContext == nullptr;
    if (created)
    {
        pContext = pEngine->CreateContext();
        if (pContext == nullptr)
            return -1;
        if (pOwner != nullptr)
        {
            pContext->SetExceptionCallback(asFUNCTION(ExceptionCallback), pOwner, asCALL_CDECL);
            pContext->SetLineCallback(asFUNCTION(LineCallback), pOwner, asCALL_CDECL);
        }
    }
    // A script of this engine is running in the context: the snippet runs nested in it.
    const bool nested = pRunning == pContext;
    // Prepare would fail on a context that is executing; pushing its state frees the context for
    // the inner function.
    if (nested && pContext->PushState() < 0)
        return -1;
    int status = pContext->Prepare(pFunction);
    const bool prepared = status >= 0;
    if (prepared)
        status = pOwner != nullptr ? pOwner->ExecuteBounded(pContext, buildTime) : pContext->Execute();
    // The returned value lives in the context, so it has to be copied out before PopState or
    // Unprepare discards it.
    if (prepared && status == asEXECUTION_FINISHED && pResult != nullptr && resultTypeId != 0)
        status = CopyReturnedValue(pEngine, pContext, pResult, resultTypeId);
    if (nested)
    {
        pContext->PopState();
        // A bound passed in a nested run ends the run it is nested in as well.
        if (pOwner != nullptr && pOwner->m_eAbort != EAbort::kNone)
            pContext->Abort();
    }
    else if (prepared)
        pContext->Unprepare();
    if (created)
        pContext->Release();
    return status;
}

void CASEngine::CollectAfterRun()
{
    // A few steps, and more for each object the run left: the collector keeps pace with any rate
    // of runs, and one run's share stays small. A finished cycle ends them early.
    asUINT size = 0;
    m_pEngine->GetGCStatistics(&size);
    // If 100 objects were left last time and there are 103 now, 3 are new and 4 + 8 * 3 = 28 steps
    // follow. A shrunken count gives 0 new objects and 4 steps; without the test the unsigned
    // subtraction would wrap.
    const asUINT made = size > m_nCollectedAfterLastRun ? size - m_nCollectedAfterLastRun : 0;
    const asUINT steps = kGCStepsPerRun + kGCStepsPerObject * made;
    for (asUINT step = 0; step < steps && m_pEngine->GarbageCollect(asGC_ONE_STEP) != 0; ++step)
    {
    }
    m_pEngine->GetGCStatistics(&size);
    // Measured after the steps, so objects that survived them are not counted as new next time.
    m_nCollectedAfterLastRun = size;
}

// Copies by kind of type: handle, object by value, or primitive. It returns 0, the value of
// asEXECUTION_FINISHED, so a successful copy leaves the run's status as finished.
int CASEngine::CopyReturnedValue(asIScriptEngine* pEngine, asIScriptContext* pContext, void* pResult,
                                 int resultTypeId)
{
    // Tested first, because the id of a handle also carries object bits and would match the next
    // case.
    if ((resultTypeId & asTYPEID_OBJHANDLE) != 0)
    {
        auto* const* ppObject = static_cast<void* const*>(pContext->GetAddressOfReturnValue());
        if (ppObject == nullptr)
            return -1;
        *static_cast<void**>(pResult) = *ppObject;
        // The context gives up its own reference when it is cleaned up, so the caller's copy needs
        // one, which the caller must release.
        if (*ppObject != nullptr)
            pEngine->AddRefScriptObject(*ppObject, pEngine->GetTypeInfoById(resultTypeId));
        return 0;
    }
    if ((resultTypeId & asTYPEID_MASK_OBJECT) != 0)
    {
        void* pObject = pContext->GetReturnObject();
        if (pObject == nullptr)
            return -1;
        // Assignment needs a living target: pResult must point to a constructed object of the
        // type, such as the std::string in EvaluateToString.
        return pEngine->AssignScriptObject(pResult, pObject, pEngine->GetTypeInfoById(resultTypeId)) >= 0 ? 0 : -1;
    }
    const void* pValue = pContext->GetAddressOfReturnValue();
    const int size = pEngine->GetSizeOfPrimitiveType(resultTypeId);
    if (pValue == nullptr || size <= 0)
        return -1;
    std::memcpy(pResult, pValue, static_cast<std::size_t>(size));
    return 0;
}

// Starts the module on first need and keeps it until Reset, so sections and snippets from separate
// calls share one module. It fails before Init, when there is no builder.
bool CASEngine::EnsureModule()
{
    if (m_pModule != nullptr)
        return true;
    if (m_pBuilder == nullptr || m_pEngine == nullptr || m_pBuilder->StartNewModule(m_pEngine, "") < 0)
        return false;
    m_pModule = m_pBuilder->GetModule();
    return m_pModule != nullptr;
}

// Turns a library message into a log line: an error "x" at row 3, column 7 of "main.as" becomes
// "Error: x in main.as(3:7)". Without a current log the message is dropped.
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
    // When the library gives no section, AppendPosition leaves the position out.
    const int line = pContext->GetExceptionLineNumber(&column, &section);
    AppendPosition(text, section, line, column);
    pEngine->m_pLog->Log(Core::IMessageLog::kError, text.GetString(), 0);
}

// Takes over the reference from CompileSnippet without adding one; the destructor releases it.
CASEngine::CASScript::CASScript(asIScriptFunction* pFunction, CASEngine& engine)
    : m_pFunction(pFunction), m_pEngine(&engine)
{
}

CASEngine::CASScript::~CASScript()
{
    if (m_pFunction != nullptr)
        m_pFunction->Release();
}

bool CASEngine::CASScript::Execute(Core::IMessageLog* pLog)
{
    const CLogScope scope(*m_pEngine, pLog);
    // The context is null when Init failed or after Reset, and the script then does not run.
    if (m_pEngine->m_pContext == nullptr || m_pFunction == nullptr)
        return false;
    return RunFunction(m_pEngine->m_pEngine, m_pFunction, nullptr, 0, m_pEngine->m_pContext, false) ==
           asEXECUTION_FINISHED;
}

bool CASEngine::CASScript::Execute(void* pResult, int resultTypeId, Core::IMessageLog* pLog)
{
    const CLogScope scope(*m_pEngine, pLog);
    if (m_pEngine->m_pContext == nullptr || m_pFunction == nullptr)
        return false;
    // A value of another type than the function's is not read.
    const bool matches = resultTypeId == m_pFunction->GetReturnTypeId();
    const int status = RunFunction(m_pEngine->m_pEngine, m_pFunction, matches ? pResult : nullptr,
                                   matches ? resultTypeId : 0, m_pEngine->m_pContext, false);
    return matches && status == asEXECUTION_FINISHED;
}

} // namespace Vantry::AngelScriptEngine
