/*
 * Decides whether script functions are registered in the generic or the native form. A
 * process-wide flag wins when set; otherwise the option string of the AngelScript library is
 * searched for its portability marker.
 */
#include "Vantry/AngelScriptEngine/ScriptCallingConvention.h"

#ifndef AS_USE_NAMESPACE
#define AS_USE_NAMESPACE
#endif
#include <angelscript.h>

#include <atomic>
#include <cstring>

namespace Vantry::AngelScriptEngine {

namespace {
std::atomic<bool> g_bForceGeneric{false};
}

bool IsGenericCallingConvention()
{
    // Relaxed order is enough, as the flag publishes no other data.
    if (g_bForceGeneric.load(std::memory_order_relaxed))
        return true;
    const char* options = AngelScript::asGetLibraryOptions();
    return options != nullptr && std::strstr(options, "AS_MAX_PORTABILITY") != nullptr;
}

void ForceGenericCallingConvention(bool force)
{
    g_bForceGeneric.store(force, std::memory_order_relaxed);
}

} // namespace Vantry::AngelScriptEngine
