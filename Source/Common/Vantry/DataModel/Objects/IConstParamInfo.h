#pragma once

#include "Vantry/DataModel/IConstObjectInfo.h"
#include "Vantry/DataModel/Objects/IParamPositionMapper.h"
#include "Vantry/DataModel/Objects/IParamValueToText.h"
#include "Vantry/Runtime/TTypeInfo.h"

namespace Vantry::DataModel::Objects {

// The read-only description of a param: type (see EParamType), unit, range, default, the
// text conversion and the position mapping.
class IConstParamInfo : public virtual IConstObjectInfo
{
public:
    virtual unsigned int GetType() const = 0;
    // Null when the param has no unit.
    virtual const char* GetUnit() const = 0;
    virtual const IParamValueToText* GetValueToText() const = 0;
    virtual const IParamPositionMapper* GetPositionMapper() const = 0;
    virtual double GetMin() const = 0;
    virtual double GetDefault() const = 0;
    virtual double GetMax() const = 0;
    ~IConstParamInfo() override = default;
};

} // namespace Vantry::DataModel::Objects

VANTRY_DECLARE_TYPE_IDENTITY(Vantry::Runtime::kTypeIConstParamInfo, Vantry::DataModel::Objects::IConstParamInfo);
