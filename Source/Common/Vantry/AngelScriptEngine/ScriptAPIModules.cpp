#include "Vantry/AngelScriptEngine/ScriptAPIModules.h"

namespace Vantry::AngelScriptEngine {

// The modules' declarations are not there yet: loading one registers nothing. "Vn::GUI" is in
// ScriptGUIAPI.cpp.

bool RegisterGraphicsScriptAPI(AngelScript::asIScriptEngine* /*pEngine*/)
{
    return true;
}

bool RegisterOpenGLScriptAPIIfNative(AngelScript::asIScriptEngine* /*pEngine*/)
{
    return true;
}

} // namespace Vantry::AngelScriptEngine
