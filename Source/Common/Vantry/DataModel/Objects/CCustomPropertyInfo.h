#pragma once

#include "Vantry/Core/TOwnership.h"
#include "Vantry/DataModel/CObjectInfo.h"
#include "Vantry/DataModel/Objects/IConstCustomPropertyInfo.h"

namespace Vantry::DataModel::Objects {

// The description of a custom property: name, comment, metadata and an owned default value.
class CCustomPropertyInfo : public CObjectInfo, public virtual IConstCustomPropertyInfo
{
public:
    // The default value is an empty property value; the metadata set is cloned.
    explicit CCustomPropertyInfo(const char* pName = nullptr, const char* pComment = nullptr,
        const Runtime::IClonableNamedObjectsFactory* pMetadata = nullptr);
    // The default value is a clone of the other's.
    explicit CCustomPropertyInfo(const IConstCustomPropertyInfo& other);
    CCustomPropertyInfo(const CCustomPropertyInfo& other);
    CCustomPropertyInfo& operator=(const CCustomPropertyInfo&) = delete;
    using CObjectInfo::operator=;
    ~CCustomPropertyInfo() override;

    const IDynamicPropertyValue& GetDefaultValue() const override;

    using CObjectInfo::CopyFrom;
    // Name, comment, metadata and a clone of the other's default value; fires once.
    void CopyFrom(const IConstCustomPropertyInfo& other);
    // Stores a clone of the value as the default; fires.
    void SetDefaultValue(const IDynamicPropertyValue& value);

private:
    Core::TOwnership<IDynamicPropertyValue> m_DefaultValue;
};

} // namespace Vantry::DataModel::Objects
