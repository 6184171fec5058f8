/*
 * Adds setters to the read-only surface description. Code holding this interface can replace an
 * axis description or the default function, or copy another description in one call.
 */
#pragma once

#include "Vantry/DataModel/IObjectInfo.h"
#include "Vantry/DataModel/Objects/IConstSurfaceInfo.h"

namespace Vantry::DataModel::Objects {

// The writable description of a surface.
class ISurfaceInfo : public virtual IConstSurfaceInfo, public virtual IObjectInfo
{
public:
    virtual void SetXInfo(const IConstParamInfo& info) = 0;
    virtual void SetYInfo(const IConstParamInfo& info) = 0;
    virtual void SetZInfo(const IConstParamInfo& info) = 0;
    // Stores a clone of the function.
    virtual void SetDefaultFunction(const Math::IBinaryFunction& function) = 0;
    using IObjectInfo::CopyFrom;
    using IObjectInfo::operator=;
    // Declaring this overload would hide the CopyFrom overloads of IObjectInfo, so the using
    // declaration above must stay with it.
    virtual void CopyFrom(const IConstSurfaceInfo& other) = 0;
    ~ISurfaceInfo() override = default;

protected:
    ISurfaceInfo() = default;
    ISurfaceInfo(const ISurfaceInfo&) = default;
    ISurfaceInfo& operator=(const ISurfaceInfo&) = default;
};

} // namespace Vantry::DataModel::Objects
