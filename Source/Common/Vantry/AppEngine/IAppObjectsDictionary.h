#pragma once

#include "Vantry/Runtime/IDynamicObjectsDictionary.h"

namespace Vantry::Core {
class IMessageLog;
}

namespace Vantry::AppEngine {

// The read side of a skin model's registry of named objects.
class IConstAppObjectsDictionary : public virtual Runtime::IConstDynamicObjectsDictionary
{
public:
    ~IConstAppObjectsDictionary() override = default;
    // The object registered under the id, or null.
    Runtime::IDynamicObject* Find(const char* pId) const { return FindObject(pId); }
};

// A registry of named objects that reports refused ids to a message log.
class IAppObjectsDictionary : public virtual IConstAppObjectsDictionary, public virtual Runtime::IDynamicObjectsDictionary
{
public:
    ~IAppObjectsDictionary() override = default;
    // Replaces the log (not owned, may be null) and returns the previous one.
    virtual Core::IMessageLog* SetMessageLog(Core::IMessageLog* pLog) = 0;
    virtual Core::IMessageLog* GetMessageLog() const = 0;
};

} // namespace Vantry::AppEngine
