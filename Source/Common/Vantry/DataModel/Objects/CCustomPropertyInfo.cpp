/*
 * Keeps the default value of a property description as an owned clone, so the caller's value can
 * change or go away without affecting it.
 */
#include "Vantry/DataModel/Objects/CCustomPropertyInfo.h"

#include "Vantry/DataModel/Objects/CEmptyDynamicPropertyValue.h"

namespace Vantry::DataModel::Objects {

CCustomPropertyInfo::CCustomPropertyInfo(const char* pName, const char* pComment,
    const Runtime::IClonableNamedObjectsFactory* pMetadata)
    : CObjectInfo(pName, pComment, pMetadata), m_DefaultValue(new CEmptyDynamicPropertyValue(), 1)
{
}

CCustomPropertyInfo::CCustomPropertyInfo(const IConstCustomPropertyInfo& other)
    : CObjectInfo(other), m_DefaultValue(other.GetDefaultValue().Clone(), 1)
{
}

CCustomPropertyInfo::CCustomPropertyInfo(const CCustomPropertyInfo& other)
    : IConstObjectInfo(), IConstCustomPropertyInfo(), CObjectInfo(other),
      m_DefaultValue(other.GetDefaultValue().Clone(), 1)
{
}

CCustomPropertyInfo::~CCustomPropertyInfo() = default;

const IDynamicPropertyValue& CCustomPropertyInfo::GetDefaultValue() const
{
    return *m_DefaultValue.Get();
}

void CCustomPropertyInfo::CopyFrom(const IConstCustomPropertyInfo& other)
{
    if (&other != this)
    {
        // Cloned before anything is assigned, so a throwing Clone leaves the description as it
        // was. The notice waits until after Reset, when listeners can read the new default;
        // copying from itself changes nothing but still notifies.
        IDynamicPropertyValue* pClone = other.GetDefaultValue().Clone();
        Assign(other);
        m_DefaultValue.Reset(pClone, 1);
    }
    NotifyInfoChanged();
}

void CCustomPropertyInfo::SetDefaultValue(const IDynamicPropertyValue& value)
{
    // The clone exists before Reset runs, so passing this description's own default value works.
    m_DefaultValue.Reset(value.Clone(), 1);
    NotifyInfoChanged();
}

} // namespace Vantry::DataModel::Objects
