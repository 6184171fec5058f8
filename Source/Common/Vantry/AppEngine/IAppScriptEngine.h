#pragma once

#include "Vantry/Core/IDisconnect.h"

namespace Vantry::Core {
class ICommand;
class IMessageLog;
}

namespace Vantry::AppEngine {

class IConstAppObjectsDictionary;

// Gathers the scripts of a skin model and builds them into one module.
class IScriptLoader
{
public:
    virtual bool AddScriptFile(const char* pPath, Core::IMessageLog* pLog) = 0;
    virtual bool AddScriptText(const char* pSectionName, const char* pCode, Core::IMessageLog* pLog,
                               int lineOffset) = 0;
    virtual bool RequireModule(const char* pName) = 0;
    // A new command running the code, owned by the caller, or null.
    virtual Core::ICommand* CreateCommand(const char* pCode, const char* pOwnerId, const char* pSectionName,
                                          int lineOffset) = 0;
    virtual bool Build(Core::IMessageLog* pLog) = 0;
    virtual ~IScriptLoader() = default;
};

// The script engine of a skin model.
class IAppScriptEngine : public virtual Core::IDisconnect, public virtual IScriptLoader
{
public:
    ~IAppScriptEngine() override = default;
    virtual bool SetObjectScriptClass(const char* pObjectId, const char* pClassName) = 0;
    virtual bool DeclareObjects(IConstAppObjectsDictionary& objects, Core::IMessageLog* pLog) = 0;
    virtual bool ExposeObjects(IConstAppObjectsDictionary& objects, Core::IMessageLog* pLog) = 0;
    // Where the engine reports what its sandbox refuses while no other log is given (not
    // owned, may be null).
    virtual void SetRefusalLog(Core::IMessageLog* /*pLog*/) {}
};

// Makes the script engine of a skin model.
class IAppScriptEngineFactory
{
public:
    // A new engine owned by the caller, or null when none can be made.
    virtual IAppScriptEngine* CreateScriptEngine() = 0;
    virtual ~IAppScriptEngineFactory() = default;
};

} // namespace Vantry::AppEngine
