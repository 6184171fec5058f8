#pragma once

namespace AngelScript {
class asIScriptEngine;
}

namespace Vantry::AppEngineAngelScript {

// Each registers a proxy script type: under its kind's own name when pTypeName is null,
// otherwise under pTypeName with the casts to every kind it derives from. The declarations
// name types with the prefix "Vn::", so the namespace is normally "Vn". False only for a null
// engine; the results of the individual registrations are not examined.
bool RegisterObjectScriptType(AngelScript::asIScriptEngine* pEngine, const char* pTypeName, const char* pNamespace);
bool RegisterConstParamScriptType(AngelScript::asIScriptEngine* pEngine, const char* pTypeName, const char* pNamespace);
bool RegisterParamScriptType(AngelScript::asIScriptEngine* pEngine, const char* pTypeName, const char* pNamespace);
bool RegisterConstStringScriptType(AngelScript::asIScriptEngine* pEngine, const char* pTypeName,
                                   const char* pNamespace);
bool RegisterStringScriptType(AngelScript::asIScriptEngine* pEngine, const char* pTypeName, const char* pNamespace);
bool RegisterConstCurveScriptType(AngelScript::asIScriptEngine* pEngine, const char* pTypeName, const char* pNamespace);
bool RegisterCurveScriptType(AngelScript::asIScriptEngine* pEngine, const char* pTypeName, const char* pNamespace);
bool RegisterConstSurfaceScriptType(AngelScript::asIScriptEngine* pEngine, const char* pTypeName,
                                    const char* pNamespace);
bool RegisterSurfaceScriptType(AngelScript::asIScriptEngine* pEngine, const char* pTypeName, const char* pNamespace);
bool RegisterConstPropertyScriptType(AngelScript::asIScriptEngine* pEngine, const char* pTypeName,
                                     const char* pNamespace);
bool RegisterPropertyScriptType(AngelScript::asIScriptEngine* pEngine, const char* pTypeName, const char* pNamespace);

bool RegisterConstGroupScriptType(AngelScript::asIScriptEngine* pEngine, const char* pTypeName, const char* pNamespace);
bool RegisterGroupScriptType(AngelScript::asIScriptEngine* pEngine, const char* pTypeName, const char* pNamespace);
bool RegisterActionScriptType(AngelScript::asIScriptEngine* pEngine, const char* pTypeName, const char* pNamespace);
// Items are reached by "opIndex" as the element type (none when the name is null or empty).
bool RegisterCollectionScriptType(AngelScript::asIScriptEngine* pEngine, const char* pTypeName,
                                  const char* pElementTypeName, const char* pNamespace);
// With a null name also the function type "void CallbackFunc()" of the callbacks.
bool RegisterEventScriptType(AngelScript::asIScriptEngine* pEngine, const char* pTypeName, const char* pNamespace);

} // namespace Vantry::AppEngineAngelScript
