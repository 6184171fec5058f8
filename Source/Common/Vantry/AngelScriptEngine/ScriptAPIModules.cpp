#include "Vantry/AngelScriptEngine/ScriptAPIModules.h"

namespace Vantry::AngelScriptEngine {

// "Vn::GUI" is in ScriptGUIAPI.cpp and "Vn::Graphics" in ScriptGraphicsAPI.cpp.

bool RegisterOpenGLScriptAPIIfNative(AngelScript::asIScriptEngine* /*pEngine*/)
{
    return true;
}

} // namespace Vantry::AngelScriptEngine
