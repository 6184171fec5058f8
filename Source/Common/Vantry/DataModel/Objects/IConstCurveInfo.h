#pragma once

#include "Vantry/DataModel/Objects/IConstParamInfo.h"
#include "Vantry/Math/IFunction.h"

namespace Vantry::DataModel::Objects {

// The read-only description of a curve: an axis description for x and for y (the value
// axis) and a default function.
class IConstCurveInfo : public virtual IConstObjectInfo
{
public:
    // Both accessors of an axis return the same description.
    virtual const IConstParamInfo& GetXInfo() const = 0;
    virtual const IConstParamInfo& GetXParamInfo() const = 0;
    virtual const IConstParamInfo& GetYInfo() const = 0;
    virtual const IConstParamInfo& GetYParamInfo() const = 0;
    // Never null in effect: the explicit default, else a constant of the y default.
    virtual const Math::IFunction& GetDefaultFunction() const = 0;
    ~IConstCurveInfo() override = default;
};

} // namespace Vantry::DataModel::Objects
