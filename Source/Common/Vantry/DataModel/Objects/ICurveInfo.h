/*
 * Adds setters to the read-only curve description. Code holding this interface can replace an axis
 * description or the default function, or copy another description in one call.
 */
#pragma once

#include "Vantry/DataModel/IObjectInfo.h"
#include "Vantry/DataModel/Objects/IConstCurveInfo.h"

namespace Vantry::DataModel::Objects {

// The writable description of a curve.
class ICurveInfo : public virtual IConstCurveInfo, public virtual IObjectInfo
{
public:
    virtual void SetXInfo(const IConstParamInfo& info) = 0;
    virtual void SetYInfo(const IConstParamInfo& info) = 0;
    // Stores a clone of the function.
    virtual void SetDefaultFunction(const Math::IFunction& function) = 0;
    using IObjectInfo::CopyFrom;
    using IObjectInfo::operator=;
    // The using declarations above matter here: without them this overload would hide the ones
    // inherited from IObjectInfo.
    virtual void CopyFrom(const IConstCurveInfo& other) = 0;
    ~ICurveInfo() override = default;

protected:
    ICurveInfo() = default;
    ICurveInfo(const ICurveInfo&) = default;
    ICurveInfo& operator=(const ICurveInfo&) = default;
};

} // namespace Vantry::DataModel::Objects
