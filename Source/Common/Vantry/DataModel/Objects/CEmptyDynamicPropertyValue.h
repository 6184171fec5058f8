#pragma once

#include "Vantry/DataModel/Objects/IDynamicPropertyValue.h"
#include "Vantry/Runtime/TTypeInfo.h"

namespace Vantry::DataModel::Objects {

inline constexpr Runtime::STypeIdentity kTypeCEmptyDynamicPropertyValue{"CEmptyDynamicPropertyValue",
                                                                        "{161949FE-1A10-44e5-80F6-0B946CA65F5B}"};

// The value of a property that holds nothing. It answers only its own class id.
class CEmptyDynamicPropertyValue : public virtual IDynamicPropertyValue
{
public:
    CEmptyDynamicPropertyValue() = default;
    CEmptyDynamicPropertyValue(const CEmptyDynamicPropertyValue&) = default;
    CEmptyDynamicPropertyValue& operator=(const CEmptyDynamicPropertyValue&) = delete;
    ~CEmptyDynamicPropertyValue() override = default;

    void* QueryInterface(const char* pInterfaceId) override;
    const void* QueryConstInterface(const char* pInterfaceId) const override;
    IDynamicPropertyValue* Clone() const override;
    // True when the other is also an empty value.
    bool Equals(const IDynamicPropertyValue& other) const override;
    const char* GetTypeId() const override;
    // Nothing to write or read; both succeed.
    bool Serialize(Serialization::IWriteDataStream& stream) const override;
    bool DeSerialize(Serialization::IReadDataStream& stream) override;
};

} // namespace Vantry::DataModel::Objects

VANTRY_DECLARE_TYPE_IDENTITY(Vantry::DataModel::Objects::kTypeCEmptyDynamicPropertyValue,
                             Vantry::DataModel::Objects::CEmptyDynamicPropertyValue);
