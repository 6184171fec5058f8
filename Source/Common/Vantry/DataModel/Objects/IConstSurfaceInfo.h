#pragma once

#include "Vantry/DataModel/Objects/IConstParamInfo.h"
#include "Vantry/Math/IBinaryFunction.h"

namespace Vantry::DataModel::Objects {

// The read-only description of a surface: axis descriptions for x, y and z (the value
// axis) and a default function.
class IConstSurfaceInfo : public virtual IConstObjectInfo
{
public:
    // Both accessors of an axis return the same description.
    virtual const IConstParamInfo& GetXInfo() const = 0;
    virtual const IConstParamInfo& GetXParamInfo() const = 0;
    virtual const IConstParamInfo& GetYInfo() const = 0;
    virtual const IConstParamInfo& GetYParamInfo() const = 0;
    virtual const IConstParamInfo& GetZInfo() const = 0;
    virtual const IConstParamInfo& GetZParamInfo() const = 0;
    // The explicit default, else a constant of the z default.
    virtual const Math::IBinaryFunction& GetDefaultFunction() const = 0;
    ~IConstSurfaceInfo() override = default;
};

} // namespace Vantry::DataModel::Objects
