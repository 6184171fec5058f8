#pragma once

#include "Vantry/Core/TIArgCommand.h"
#include "Vantry/DataModel/Objects/IDynamicPropertyValue.h"
#include "Vantry/Runtime/TTypeInfo.h"

namespace Vantry::DataModel::Objects {

inline constexpr Runtime::STypeIdentity kTypeIDynamicPropertyValueLoader{"IDynamicPropertyValueLoader",
                                                                         "{B65A11D7-5588-436B-9418-4E0C965068B1}"};

// Makes a custom-property value from a file; a property's metadata offers one per file
// extension ("wav_file_loader") or for any file ("ANY_file_loader").
class IDynamicPropertyValueLoader
{
public:
    // A new value the caller deletes, or null. The post-create command (may be null) runs on
    // the new value before it is filled.
    virtual IDynamicPropertyValue* Load(const char* pPath, Core::TIArgCommand<IDynamicPropertyValue*>* pPostCreate) = 0;
    virtual ~IDynamicPropertyValueLoader() = default;
};

} // namespace Vantry::DataModel::Objects

VANTRY_DECLARE_TYPE_IDENTITY(Vantry::DataModel::Objects::kTypeIDynamicPropertyValueLoader,
                             Vantry::DataModel::Objects::IDynamicPropertyValueLoader);
