#pragma once

#include "Vantry/DataModel/IObjectInfo.h"
#include "Vantry/DataModel/Objects/IConstStringInfo.h"

namespace Vantry::DataModel::Objects {

// The writable description of a string.
class IStringInfo : public virtual IConstStringInfo, public virtual IObjectInfo
{
public:
    // Stores a copy and fires, changed or not.
    virtual void SetDefaultText(const char* pText) = 0;
    using IObjectInfo::CopyFrom;
    using IObjectInfo::operator=;
    virtual void CopyFrom(const IConstStringInfo& other) = 0;
    ~IStringInfo() override = default;

protected:
    IStringInfo() = default;
    IStringInfo(const IStringInfo&) = default;
    IStringInfo& operator=(const IStringInfo&) = default;
};

} // namespace Vantry::DataModel::Objects
