#pragma once

// Model objects of a skin looked up by the identifier a skin element names, as the interface the
// caller needs. Each returns null for an identifier that names nothing or an object without the
// interface; with report set, the miss is logged as an error into the dictionary's message log
// (none: nothing is logged): "<id>: Unknown identifier (object does not exist)." or
// "<id>: Unknown <kind> identifier (wrong object type).". An empty identifier is looked up like
// any other.

#include "Vantry/AppEngine/ConnectCommands.h"

namespace Vantry::AppEngine {

// An action ("action").
inline DataModel::Objects::IConstAction* FindActionById(IAppObjectsDictionary& objects, const char* pId, bool report)
{
    return FindTypedObject<DataModel::Objects::IConstAction>(objects, pId, report);
}

// A param to read ("read only parameter").
inline DataModel::Objects::IConstCaptureParam* FindConstParamById(IAppObjectsDictionary& objects, const char* pId,
                                                                 bool report)
{
    return FindTypedObject<DataModel::Objects::IConstCaptureParam>(objects, pId, report);
}

// A param to write ("parameter").
inline DataModel::Objects::ICaptureParam* FindParamById(IAppObjectsDictionary& objects, const char* pId, bool report)
{
    return FindTypedObject<DataModel::Objects::ICaptureParam>(objects, pId, report);
}

// A string to write ("string").
inline DataModel::Objects::ICaptureString* FindStringById(IAppObjectsDictionary& objects, const char* pId,
                                                          bool report)
{
    return FindTypedObject<DataModel::Objects::ICaptureString>(objects, pId, report);
}

// The registered object itself, whatever it offers; only a missing object is reported.
inline Runtime::IDynamicObject* FindObjectById(IAppObjectsDictionary& objects, const char* pId, bool report)
{
    Runtime::IDynamicObject* pObject = objects.Find(pId);
    if (!pObject && report)
        LogLookupError(objects, pId, nullptr);
    return pObject;
}

} // namespace Vantry::AppEngine
