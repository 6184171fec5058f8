#pragma once

namespace Vantry::Core {
class IMessageLog;
}

namespace Vantry::AngelScriptEngine {

// A compiled script function, run in the context of the engine that made it.
class IASScript
{
public:
    // Runs the function; true when it ran to completion. A null log means the engine's current one.
    virtual bool Execute(Core::IMessageLog* pLog) = 0;
    // Runs the function; when it ran to completion and returns a value of the given type id, the
    // value is copied to the result location (a handle gains a reference) and the answer is true.
    virtual bool Execute(void* pResult, int resultTypeId, Core::IMessageLog* pLog) = 0;
    virtual ~IASScript() = default;
};

} // namespace Vantry::AngelScriptEngine
