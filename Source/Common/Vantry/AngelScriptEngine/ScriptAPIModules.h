#pragma once

// The optional script API modules that CASEngine::LoadScriptAPIModule registers by name.

namespace AngelScript {
class asIScriptEngine;
}

namespace Vantry::AngelScriptEngine {

// "Vn::GUI": keyboard, mouse and cursors.
bool RegisterGUIScriptAPI(AngelScript::asIScriptEngine* pEngine);
// "Vn::Graphics": drawing on surfaces and bitmaps.
bool RegisterGraphicsScriptAPI(AngelScript::asIScriptEngine* pEngine);
// "OpenGL": the fixed-function OpenGL interface, registered only where native calls are possible.
bool RegisterOpenGLScriptAPIIfNative(AngelScript::asIScriptEngine* pEngine);
// The OpenGL module's typedefs, constants and functions, in the current namespace.
void RegisterOpenGLScriptAPI(AngelScript::asIScriptEngine* pEngine);

} // namespace Vantry::AngelScriptEngine
