#pragma once

#include "Vantry/Runtime/TTypeInfo.h"

namespace Vantry::DataModel {

inline constexpr Runtime::STypeIdentity kTypeIFileLoader{"IFileLoader", "{8F8BF8FC-C260-4D18-9054-A725DBF8F679}"};

// Sets an object's value from a file.
class IFileLoader
{
public:
    // True when the file was read and the value set.
    virtual bool Load(const char* pPath) = 0;
    virtual ~IFileLoader() = default;
};

} // namespace Vantry::DataModel

VANTRY_DECLARE_TYPE_IDENTITY(Vantry::DataModel::kTypeIFileLoader, Vantry::DataModel::IFileLoader);
