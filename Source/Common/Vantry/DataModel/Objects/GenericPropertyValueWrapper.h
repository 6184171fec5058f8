#pragma once

#include "Vantry/Core/IRefCountItem.h"
#include "Vantry/DataModel/Objects/IDynamicPropertyValue.h"
#include "Vantry/Math/IBinaryFunction.h"
#include "Vantry/Math/IFunction.h"
#include "Vantry/Runtime/TTypeInfo.h"

namespace Vantry::DataModel::Objects {

// A property value over a function F (IFunction or IBinaryFunction). The function sits in
// a thread-safe reference-counted holder that copies share; it is never changed through a
// wrapper once held (a read makes a new holder).
template <class F>
class GenericPropertyValueWrapper : public virtual IDynamicPropertyValue
{
public:
    // Holds no function.
    GenericPropertyValueWrapper();
    // Holds a clone of the function.
    explicit GenericPropertyValueWrapper(const F& function);
    // Shares the other's holder.
    GenericPropertyValueWrapper(const GenericPropertyValueWrapper& other);
    GenericPropertyValueWrapper& operator=(const GenericPropertyValueWrapper&) = delete;
    ~GenericPropertyValueWrapper() override;

    // This object for its class id; the held function (or null) for F's interface id.
    void* QueryInterface(const char* pInterfaceId) override;
    const void* QueryConstInterface(const char* pInterfaceId) const override;
    // A wrapper sharing this one's holder.
    IDynamicPropertyValue* Clone() const override;
    // True when the other is a wrapper of the same class sharing the very same holder (or
    // both hold none).
    bool Equals(const IDynamicPropertyValue& other) const override;
    const char* GetTypeId() const override;
    // One child "object": the function as a polymorphic object, or a null object.
    bool Serialize(Serialization::IWriteDataStream& stream) const override;
    // Reads the child "object"; true when it was read. An incremental stream without it
    // leaves the function unchanged and reports false.
    bool DeSerialize(Serialization::IReadDataStream& stream) override;

    // Null when none is held.
    const F* GetFunction() const;
    // The holder's count, 0 without a holder.
    int GetShareCount() const;

private:
    using Item = Core::IRefCountItem<const F&>;

    // Releases the current holder and holds the function (owned) in a new one, or none.
    void Replace(F* pFunction);

    Item* m_pItem;
};

using CFunctionPropertyValue = GenericPropertyValueWrapper<Math::IFunction>;
using CBinaryFunctionPropertyValue = GenericPropertyValueWrapper<Math::IBinaryFunction>;

inline constexpr Runtime::STypeIdentity kTypeCFunctionPropertyValue{"GenericPropertyValueWrapper<IFunction>",
                                                                    "{60E838D9-DCCA-411A-ACB4-8467D45379C0}"};
inline constexpr Runtime::STypeIdentity kTypeCBinaryFunctionPropertyValue{
    "GenericPropertyValueWrapper<IBinaryFunction>", "{07CCE9DC-E06A-43B9-B552-9D297CC5ED98}"};

extern template class GenericPropertyValueWrapper<Math::IFunction>;
extern template class GenericPropertyValueWrapper<Math::IBinaryFunction>;

} // namespace Vantry::DataModel::Objects

VANTRY_DECLARE_TYPE_IDENTITY(Vantry::DataModel::Objects::kTypeCFunctionPropertyValue,
                             Vantry::DataModel::Objects::GenericPropertyValueWrapper<Vantry::Math::IFunction>);
VANTRY_DECLARE_TYPE_IDENTITY(Vantry::DataModel::Objects::kTypeCBinaryFunctionPropertyValue,
                             Vantry::DataModel::Objects::GenericPropertyValueWrapper<Vantry::Math::IBinaryFunction>);
