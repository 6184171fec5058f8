#pragma once

#include "Vantry/DataModel/IConstObjectInfo.h"
#include "Vantry/DataModel/Objects/IDynamicPropertyValue.h"

namespace Vantry::DataModel::Objects {

// The read-only description of a custom property: its default value.
class IConstCustomPropertyInfo : public virtual IConstObjectInfo
{
public:
    virtual const IDynamicPropertyValue& GetDefaultValue() const = 0;
    ~IConstCustomPropertyInfo() override = default;
};

} // namespace Vantry::DataModel::Objects
