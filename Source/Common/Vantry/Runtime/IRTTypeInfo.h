#pragma once

namespace Vantry::Runtime {

// The run-time identity of an interface or class: a readable name and its id, a braced
// GUID string compared byte for byte.
class IRTTypeInfo
{
public:
    virtual const char* GetTypeName() const = 0;
    virtual const char* GetTypeId() const = 0;
    virtual ~IRTTypeInfo() = default;
};

} // namespace Vantry::Runtime
