// The global script functions of CASEngine and the type "bytecode".

#include "Vantry/AngelScriptEngine/CASEngine.h"

#include "Vantry/AngelScriptEngine/ScriptCallingConvention.h"
#include "Vantry/Core/CCharString.h"
#include "Vantry/Core/IMessageLog.h"

#ifndef AS_USE_NAMESPACE
#define AS_USE_NAMESPACE
#endif
#include <angelscript.h>
#include <angelscript/scriptany.h>

#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <string>

namespace Vantry::AngelScriptEngine {

using namespace AngelScript;

namespace {

// The text that "eval" and "compileEval" compile: a text holding "return" is taken as it is,
// any other is an expression whose value is returned in an "any" (one closing ";" dropped).
std::string EvaluationText(const std::string& code)
{
    if (code.find("return") != std::string::npos)
        return code;
    std::string expression(code);
    // The emptiness test comes first because back() on an empty string is undefined.
    if (!expression.empty() && expression.back() == ';')
        expression.pop_back();
    // For example, "1 + 2;" becomes "return any(1 + 2);", and an empty text becomes "return
    // any();", an any that holds no value.
    return "return any(" + expression + ");";
}

// Works only for functions registered with the engine as the auxiliary pointer, the last argument
// of the generic registrations below; the cast is unchecked.
CASEngine& EngineOf(asIScriptGeneric* pGeneric)
{
    return *static_cast<CASEngine*>(pGeneric->GetAuxiliary());
}

// The index must name a string parameter passed by reference. The result refers to the script's
// own argument, so it may be used only during the call.
const std::string& StringArgument(asIScriptGeneric* pGeneric, asUINT index)
{
    return *static_cast<const std::string*>(pGeneric->GetArgAddress(index));
}

} // namespace

// Offers the same script declarations in either calling form. The generic wrappers find this
// engine through GetAuxiliary, the native form calls the methods on it directly. The script engine
// keeps the bare pointer, so this object must outlive any script that can call these functions. A
// declaration changed in one branch must be changed in the other too.
bool CASEngine::RegisterGlobalFunctions()
{
    asIScriptEngine* e = m_pEngine;
    int r = 0;
    if (IsGenericCallingConvention())
    {
        e->RegisterGlobalFunction("void print(const string &in)", asFUNCTION(PrintGeneric), asCALL_GENERIC, this);
        e->RegisterGlobalFunction("double rand(double min=0,double max=1)", asFUNCTION(RandGeneric), asCALL_GENERIC,
                                  this);
        e->RegisterGlobalFunction("int system(const string &in)", asFUNCTION(SystemGeneric), asCALL_GENERIC, this);
        e->RegisterGlobalFunction("int system(const string &in,string& out)", asFUNCTION(SystemOutputGeneric),
                                  asCALL_GENERIC, this);
        // The type has to exist before the functions below, since AngelScript parses each
        // declaration as it is registered and must know "bytecode" by then.
        e->RegisterObjectType("bytecode", 0, asOBJ_REF);
        e->RegisterObjectBehaviour("bytecode", asBEHAVE_ADDREF, "void f()", asFUNCTION(BytecodeAddRefGeneric),
                                   asCALL_GENERIC, this);
        e->RegisterObjectBehaviour("bytecode", asBEHAVE_RELEASE, "void f()", asFUNCTION(BytecodeReleaseGeneric),
                                   asCALL_GENERIC, this);
        e->RegisterGlobalFunction("bool exec(const string &in)", asFUNCTION(ExecGeneric), asCALL_GENERIC, this);
        e->RegisterGlobalFunction("bool exec(const bytecode &in)", asFUNCTION(ExecBytecodeGeneric), asCALL_GENERIC,
                                  this);
        e->RegisterGlobalFunction("bytecode@ compile(const string &in)", asFUNCTION(CompileGeneric), asCALL_GENERIC,
                                  this);
        e->RegisterGlobalFunction("any@ eval(const string &in)", asFUNCTION(EvalGeneric), asCALL_GENERIC, this);
        e->RegisterGlobalFunction("any@ eval(const bytecode &in)", asFUNCTION(EvalBytecodeGeneric), asCALL_GENERIC,
                                  this);
        r = e->RegisterGlobalFunction("bytecode@ compileEval(const string &in)", asFUNCTION(CompileEvalGeneric),
                                      asCALL_GENERIC, this);
    }
    else
    {
        e->RegisterGlobalFunction("void print(const string &in)", asMETHOD(CASEngine, ScriptPrint),
                                  asCALL_THISCALL_ASGLOBAL, this);
        e->RegisterGlobalFunction("double rand(double min=0,double max=1)", asMETHOD(CASEngine, ScriptRand),
                                  asCALL_THISCALL_ASGLOBAL, this);
        e->RegisterGlobalFunction("int system(const string &in)", asMETHOD(CASEngine, ScriptSystem),
                                  asCALL_THISCALL_ASGLOBAL, this);
        e->RegisterGlobalFunction("int system(const string &in,string& out)", asMETHOD(CASEngine, ScriptSystemOutput),
                                  asCALL_THISCALL_ASGLOBAL, this);
        // As a counted reference type without a factory, "bytecode" can't be constructed by a
        // script; it gets its handles from compile and compileEval. AddRef and Release are called
        // on the holder itself, so they take no auxiliary pointer.
        e->RegisterObjectType("bytecode", 0, asOBJ_REF);
        e->RegisterObjectBehaviour("bytecode", asBEHAVE_ADDREF, "void f()", asMETHODPR(CBytecode, AddRef, (), int),
                                   asCALL_THISCALL);
        e->RegisterObjectBehaviour("bytecode", asBEHAVE_RELEASE, "void f()", asMETHODPR(CBytecode, Release, (), int),
                                   asCALL_THISCALL);
        e->RegisterGlobalFunction("bool exec(const string &in)", asMETHOD(CASEngine, ScriptExec),
                                  asCALL_THISCALL_ASGLOBAL, this);
        e->RegisterGlobalFunction("bool exec(const bytecode &in)", asMETHOD(CASEngine, ScriptExecBytecode),
                                  asCALL_THISCALL_ASGLOBAL, this);
        e->RegisterGlobalFunction("bytecode@ compile(const string &in)", asMETHOD(CASEngine, ScriptCompile),
                                  asCALL_THISCALL_ASGLOBAL, this);
        e->RegisterGlobalFunction("any@ eval(const string &in)", asMETHOD(CASEngine, ScriptEval),
                                  asCALL_THISCALL_ASGLOBAL, this);
        e->RegisterGlobalFunction("any@ eval(const bytecode &in)", asMETHOD(CASEngine, ScriptEvalBytecode),
                                  asCALL_THISCALL_ASGLOBAL, this);
        r = e->RegisterGlobalFunction("bytecode@ compileEval(const string &in)", asMETHOD(CASEngine, ScriptCompileEval),
                                      asCALL_THISCALL_ASGLOBAL, this);
    }
    return r >= 0;
}

void CASEngine::ScriptPrint(const std::string& text)
{
    // With a log the text goes there alone; standard output is the fallback. fwrite takes the
    // length from the string, and no line end is added.
    if (m_pLog != nullptr)
        m_pLog->Log(Core::IMessageLog::kInfo, text.c_str(), 0);
    else if (!text.empty())
        std::fwrite(text.data(), 1, text.size(), stdout);
}

double CASEngine::ScriptRand(double min, double max)
{
    // The divisor is 2 to the power 32, so a 32-bit draw maps to min inclusive up to max
    // exclusive, apart from rounding. A draw of 2147483648 with the defaults 0 and 1 gives 0.5.
    return min + static_cast<double>(m_random()) * (max - min) / 4294967296.0;
}

// Answers true when the caller must not run the command. Both system functions ask this before
// anything else and turn a refusal into -1.
bool CASEngine::RefuseCommand()
{
    if (m_eProfile == EProfile::kFull)
        return false;
    // The warning is given once per engine object. Without either log the flag stays unset, so a
    // refusal that comes after a log has been attached is still reported.
    if (!m_bCommandRefusalReported && (m_pLog != nullptr || m_pRefusalLog != nullptr))
    {
        LogWarning("system: running commands is not allowed for this skin.");
        m_bCommandRefusalReported = true;
    }
    return true;
}

int CASEngine::ScriptSystem(const std::string& command)
{
    if (RefuseCommand())
        return -1;
    // An empty text asks whether a command processor is available.
    return std::system(command.empty() ? nullptr : command.c_str());
}

// Runs the command through a shell and collects its standard output in out, which is left
// untouched when the command is refused or the pipe can't be opened.
int CASEngine::ScriptSystemOutput(const std::string& command, std::string& out)
{
    if (RefuseCommand())
        return -1;
    FILE* pPipe = popen(command.c_str(), "r");
    if (pPipe == nullptr)
        return errno;
    char buffer[128];
    // fgets stores at most 127 characters and a terminator per pass, so a line of 300 characters
    // arrives in pieces of 127, 127 and 46 that append joins again.
    while (std::fgets(buffer, sizeof(buffer), pPipe) != nullptr)
        out.append(buffer);
    // Waits for the command to end and closes the pipe. The value is the wait status as pclose
    // gives it, not the bare exit code.
    return pclose(pPipe);
}

// Guards the functions that compile text from a script. The limit is inclusive and applies to the
// text as the script passed it, before EvaluationText adds up to 13 characters around an
// expression.
bool CASEngine::AdmitsSnippet(const char* function, const std::string& code)
{
    if (code.size() <= kMaxSnippetBytes)
        return true;
    // The refusal is reported like a compile error, through the engine's message callback; without
    // an engine it is silent.
    if (m_pEngine != nullptr)
    {
        Core::CCharString text;
        // The casts make the arguments match %llu and %d, which a variadic call can't check or
        // convert.
        text.Format("%s: %llu bytes of code, more than the %d one call compiles", function,
                    static_cast<unsigned long long>(code.size()), static_cast<int>(kMaxSnippetBytes));
        m_pEngine->WriteMessage("", 0, 0, asMSGTYPE_ERROR, text.GetString());
    }
    return false;
}

bool CASEngine::ScriptExec(const std::string& code)
{
    if (!AdmitsSnippet("exec", code))
        return false;
    // No result is wanted, hence the null location and type id 0, which is void in AngelScript. An
    // outcome other than a finished run, such as a suspension or an exception, counts as false.
    return ExecuteSnippet(m_pEngine, code.c_str(), nullptr, 0, m_pModule, m_pContext) == asEXECUTION_FINISHED;
}

bool CASEngine::ScriptExecBytecode(const CBytecode& bytecode)
{
    // The single null is the log argument, so no return value is fetched.
    return bytecode.GetValue().Execute(nullptr);
}

// Compiles without running. The caller receives the new holder with its first reference, or null
// when the text is too long or no script could be made, which the script sees as a null handle.
CASEngine::CBytecode* CASEngine::ScriptCompile(const std::string& code)
{
    if (!AdmitsSnippet("compile", code))
        return nullptr;
    CASScript* pScript = CreateScript(code.c_str(), nullptr, nullptr, 0);
    return pScript != nullptr ? new CBytecode(pScript) : nullptr;
}

// Compiles and runs the text in one go. The any returned carries a reference that passes to the
// caller; null stands for a refused text or a run that did not finish.
CScriptAny* CASEngine::ScriptEval(const std::string& code)
{
    if (!AdmitsSnippet("eval", code))
        return nullptr;
    CScriptAny* pAny = nullptr;
    const std::string text = EvaluationText(code);
    // A run can fail after the result was filled in. That reference belongs to this function, so
    // it is released here and null is returned instead of a half-valid answer.
    if (ExecuteSnippet(m_pEngine, text.c_str(), &pAny, m_nAnyTypeId, m_pModule, m_pContext) != asEXECUTION_FINISHED &&
        pAny != nullptr)
    {
        pAny->Release();
        pAny = nullptr;
    }
    return pAny;
}

// Runs code compiled earlier and fetches its any. It suits holders from compileEval, whose
// function is compiled to return the type m_nAnyTypeId.
CScriptAny* CASEngine::ScriptEvalBytecode(const CBytecode& bytecode)
{
    CScriptAny* pAny = nullptr;
    // The pointer starts as null, so a non-null value after a failed run is a reference to give
    // back, as in ScriptEval.
    if (!bytecode.GetValue().Execute(&pAny, m_nAnyTypeId, nullptr) && pAny != nullptr)
    {
        pAny->Release();
        pAny = nullptr;
    }
    return pAny;
}

CASEngine::CBytecode* CASEngine::ScriptCompileEval(const std::string& code)
{
    if (!AdmitsSnippet("compileEval", code))
        return nullptr;
    // The temporary string from EvaluationText lives until the end of this full statement, so its
    // c_str() stays valid throughout the call.
    CASScript* pScript = CreateTypedScript(EvaluationText(code).c_str(), m_nAnyTypeId, nullptr);
    return pScript != nullptr ? new CBytecode(pScript) : nullptr;
}

void CASEngine::PrintGeneric(asIScriptGeneric* pGeneric)
{
    EngineOf(pGeneric).ScriptPrint(StringArgument(pGeneric, 0));
}

void CASEngine::RandGeneric(asIScriptGeneric* pGeneric)
{
    // Both arguments are present even for a plain "rand()", because the script compiler fills in
    // the declared defaults.
    pGeneric->SetReturnDouble(EngineOf(pGeneric).ScriptRand(pGeneric->GetArgDouble(0), pGeneric->GetArgDouble(1)));
}

void CASEngine::SystemGeneric(asIScriptGeneric* pGeneric)
{
    // The cast keeps the bit pattern: a refusal of -1 is stored as 0xFFFFFFFF, which the script
    // reads as the int -1 again.
    pGeneric->SetReturnDWord(static_cast<asDWORD>(EngineOf(pGeneric).ScriptSystem(StringArgument(pGeneric, 0))));
}

void CASEngine::SystemOutputGeneric(asIScriptGeneric* pGeneric)
{
    // The second parameter is an output reference, so this is the string the library hands back to
    // the script after the call.
    auto& out = *static_cast<std::string*>(pGeneric->GetArgAddress(1));
    pGeneric->SetReturnDWord(
        static_cast<asDWORD>(EngineOf(pGeneric).ScriptSystemOutput(StringArgument(pGeneric, 0), out)));
}

void CASEngine::ExecGeneric(asIScriptGeneric* pGeneric)
{
    // A script bool is returned as one byte, so the value is set explicitly to 1 or 0.
    pGeneric->SetReturnByte(EngineOf(pGeneric).ScriptExec(StringArgument(pGeneric, 0)) ? 1 : 0);
}

void CASEngine::ExecBytecodeGeneric(asIScriptGeneric* pGeneric)
{
    // A reference to an object type arrives as the address of the holder itself. No reference is
    // taken, so the holder must not be kept beyond the call.
    const auto& bytecode = *static_cast<const CBytecode*>(pGeneric->GetArgAddress(0));
    pGeneric->SetReturnByte(EngineOf(pGeneric).ScriptExecBytecode(bytecode) ? 1 : 0);
}

void CASEngine::CompileGeneric(asIScriptGeneric* pGeneric)
{
    // The new holder's reference goes to the script.
    pGeneric->SetReturnAddress(EngineOf(pGeneric).ScriptCompile(StringArgument(pGeneric, 0)));
}

void CASEngine::EvalGeneric(asIScriptGeneric* pGeneric)
{
    // SetReturnAddress adds no reference; the one ScriptEval returns passes to the script.
    // Releasing it here would leave the script with a dangling handle.
    pGeneric->SetReturnAddress(EngineOf(pGeneric).ScriptEval(StringArgument(pGeneric, 0)));
}

void CASEngine::EvalBytecodeGeneric(asIScriptGeneric* pGeneric)
{
    const auto& bytecode = *static_cast<const CBytecode*>(pGeneric->GetArgAddress(0));
    pGeneric->SetReturnAddress(EngineOf(pGeneric).ScriptEvalBytecode(bytecode));
}

void CASEngine::CompileEvalGeneric(asIScriptGeneric* pGeneric)
{
    // Ownership passes as in CompileGeneric, and a null result becomes a null handle.
    pGeneric->SetReturnAddress(EngineOf(pGeneric).ScriptCompileEval(StringArgument(pGeneric, 0)));
}

void CASEngine::BytecodeAddRefGeneric(asIScriptGeneric* pGeneric)
{
    // For a behaviour the object comes from GetObject, not from the argument list.
    static_cast<CBytecode*>(pGeneric->GetObject())->AddRef();
}

void CASEngine::BytecodeReleaseGeneric(asIScriptGeneric* pGeneric)
{
    // The holder must not be touched after this call, since this may have been its last reference.
    static_cast<CBytecode*>(pGeneric->GetObject())->Release();
}

} // namespace Vantry::AngelScriptEngine
