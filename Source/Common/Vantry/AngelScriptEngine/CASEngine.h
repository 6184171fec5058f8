#pragma once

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
class CASEngine
{
public:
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

    // Adds the file as a section of the module being built (its include directives resolved
    // by the builder); true when the builder reports no error.
    bool AddScriptFile(const char* path, Core::IMessageLog* pLog);
    // Builds the module from the sections added.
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

    static void MessageCallback(const asSMessageInfo* pMessage, void* pParam);
    static void ExceptionCallback(asIScriptContext* pContext, void* pParam);
    static int IncludeCallback(const char* include, const char* from, CScriptBuilder* pBuilder, void* pParam);
    bool EnsureModule();

    asIScriptEngine* m_pEngine = nullptr;
    asIScriptContext* m_pContext = nullptr;
    asIScriptModule* m_pModule = nullptr;
    std::unique_ptr<CScriptBuilder> m_pBuilder;
    Core::IMessageLog* m_pLog = nullptr;
    int m_nStringTypeId = 0;
    IncludeFilter m_includeFilter;
};

} // namespace Vantry::AngelScriptEngine
