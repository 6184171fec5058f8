#pragma once

#include "Vantry/DataModel/IObjectInfo.h"
#include "Vantry/DataModel/Objects/IConstParamInfo.h"

namespace Vantry::DataModel::Objects {

// The writable description of a param. The numeric setters fire the info-changed event only
// on a change (equal values and NaN change nothing); the others fire on every call.
class IParamInfo : public virtual IConstParamInfo, public virtual IObjectInfo
{
public:
    using IObjectInfo::CopyFrom;
    using IObjectInfo::operator=;

    virtual void SetType(unsigned int type) = 0;
    // Stores a copy (null: no unit).
    virtual void SetUnit(const char* pUnit) = 0;
    virtual void SetMin(double min) = 0;
    virtual void SetDefault(double defaultValue) = 0;
    virtual void SetMax(double max) = 0;
    // The previous object is deleted when it was owned and is another object.
    virtual void SetValueToText(IParamValueToText* pValueToText, bool owned) = 0;
    virtual void SetPositionMapper(IParamPositionMapper* pMapper, bool owned) = 0;
    // Everything, metadata included, with owned clones of the other's parts; fires once.
    virtual void CopyFrom(const IConstParamInfo& other) = 0;
    // The same without the metadata, which stays.
    virtual void CopyFromParamInfo(const IConstParamInfo& other) = 0;

protected:
    IParamInfo() = default;
    IParamInfo(const IParamInfo&) = default;
    IParamInfo& operator=(const IParamInfo&) = default;
};

} // namespace Vantry::DataModel::Objects
