#pragma once

#include "Vantry/Core/IEventProvider.h"
#include "Vantry/Runtime/IClonableNamedObjectsFactory.h"
#include "Vantry/Runtime/TTypeInfo.h"

namespace Vantry::DataModel {

// The read-only face of a model object's description: display name, comment, optional
// metadata set and the event fired after any part of the description changed.
class IConstObjectInfo
{
public:
    // Never null; "" when empty.
    virtual const char* GetName() const = 0;
    virtual const char* GetComment() const = 0;
    // Null when the description has none.
    virtual const Runtime::IClonableNamedObjectsFactory* GetMetadata() const = 0;
    virtual Core::IEventProvider& GetInfoChangedEvent() const = 0;
    virtual ~IConstObjectInfo() = default;
};

} // namespace Vantry::DataModel

VANTRY_DECLARE_TYPE_IDENTITY(Vantry::Runtime::kTypeIConstObjectInfo, Vantry::DataModel::IConstObjectInfo);
