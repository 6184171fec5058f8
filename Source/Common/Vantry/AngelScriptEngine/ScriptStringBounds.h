#pragma once

// The standard string add-on and its utilities (split, join), with every operation that can
// make a long text in one call (assignment, concatenation, resize, insert, the format functions,
// join) refused beyond the memory ceiling of the script run under way
// (CASEngine::MayAllocateText).

namespace AngelScript {
class asIScriptEngine;
}

namespace Vantry::AngelScriptEngine {

void RegisterBoundedStdString(AngelScript::asIScriptEngine* pEngine);
void RegisterBoundedStdStringUtils(AngelScript::asIScriptEngine* pEngine);
// The dictionary add-on with the entries that "set", "opIndex" and "opAssign" add refused the
// same way; a text that a run made and that is destroyed in a run no longer counts against it.
void RegisterBoundedScriptDictionary(AngelScript::asIScriptEngine* pEngine);

} // namespace Vantry::AngelScriptEngine
