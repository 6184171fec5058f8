/*
 * Adds a default text to the object description kept by CObjectInfo, reporting changes through
 * NotifyInfoChanged.
 */
#include "Vantry/DataModel/Objects/CStringInfo.h"

namespace Vantry::DataModel::Objects {

CStringInfo::CStringInfo(const char* pName, const char* pComment, const char* pDefaultText)
    : CObjectInfo(pName, pComment), m_DefaultText(pDefaultText)
{
}

// The virtual interface bases are named because the most derived class initialises them; they
// carry nothing over from the other description.
CStringInfo::CStringInfo(const CStringInfo& other)
    : IConstObjectInfo(), IObjectInfo(), IConstStringInfo(), IStringInfo(), CObjectInfo(other),
      m_DefaultText(other.GetDefaultText())
{
}

CStringInfo::CStringInfo(const IConstStringInfo& other) : CObjectInfo(other), m_DefaultText(other.GetDefaultText()) {}

CStringInfo::~CStringInfo() = default;

const char* CStringInfo::GetDefaultText() const
{
    return m_DefaultText.GetString();
}

void CStringInfo::SetDefaultText(const char* pText)
{
    m_DefaultText = pText;
    NotifyInfoChanged();
}

void CStringInfo::CopyFrom(const IConstStringInfo& other)
{
    if (&other != this)
    {
        Assign(other);
        m_DefaultText = other.GetDefaultText();
    }
    // Runs after both parts are stored, and also for a self-copy, which changes nothing else.
    NotifyInfoChanged();
}

} // namespace Vantry::DataModel::Objects
