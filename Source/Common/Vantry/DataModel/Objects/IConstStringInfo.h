#pragma once

#include "Vantry/DataModel/IConstObjectInfo.h"

namespace Vantry::DataModel::Objects {

// The read-only description of a string: its default text.
class IConstStringInfo : public virtual IConstObjectInfo
{
public:
    // Never null; "" when empty.
    virtual const char* GetDefaultText() const = 0;
    ~IConstStringInfo() override = default;
};

} // namespace Vantry::DataModel::Objects
