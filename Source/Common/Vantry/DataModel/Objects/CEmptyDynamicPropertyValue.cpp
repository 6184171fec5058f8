/*
 * A property value without state, recognised by its class id alone. Both query methods accept just
 * that id, and Equals puts the same query to the other object instead of comparing contents.
 */
#include "Vantry/DataModel/Objects/CEmptyDynamicPropertyValue.h"

#include "Vantry/Runtime/TStaticFactory.h"

#include <cstring>

VANTRY_REGISTER_STATIC_FACTORY(Vantry::DataModel::Objects::CEmptyDynamicPropertyValue,
                               Vantry::DataModel::Objects::IDynamicPropertyValue);

namespace Vantry::DataModel::Objects {

namespace {

bool IsClassId(const char* pInterfaceId)
{
    // Compares the characters, not the addresses, so an equal id string stored elsewhere matches
    // too; a null id matches nothing.
    return pInterfaceId != nullptr && std::strcmp(pInterfaceId, kTypeCEmptyDynamicPropertyValue.pId) == 0;
}

} // namespace

void* CEmptyDynamicPropertyValue::QueryInterface(const char* pInterfaceId)
{
    // The void pointer holds the address of the class itself, so cast it back to this class and
    // not to the virtual base interface.
    return IsClassId(pInterfaceId) ? this : nullptr;
}

const void* CEmptyDynamicPropertyValue::QueryConstInterface(const char* pInterfaceId) const
{
    return IsClassId(pInterfaceId) ? this : nullptr;
}

IDynamicPropertyValue* CEmptyDynamicPropertyValue::Clone() const
{
    return new CEmptyDynamicPropertyValue();
}

bool CEmptyDynamicPropertyValue::Equals(const IDynamicPropertyValue& other) const
{
    return other.QueryConstInterface(kTypeCEmptyDynamicPropertyValue.pId) != nullptr;
}

const char* CEmptyDynamicPropertyValue::GetTypeId() const
{
    return kTypeCEmptyDynamicPropertyValue.pId;
}

bool CEmptyDynamicPropertyValue::Serialize(Serialization::IWriteDataStream& /*stream*/) const
{
    return true;
}

bool CEmptyDynamicPropertyValue::DeSerialize(Serialization::IReadDataStream& /*stream*/)
{
    return true;
}

} // namespace Vantry::DataModel::Objects
