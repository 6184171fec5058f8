#include "Vantry/DataModel/CObjectInfo.h"

namespace Vantry::DataModel {

namespace {

const Runtime::IClonableNamedObjectsFactory* CloneOf(const Runtime::IClonableNamedObjectsFactory* pMetadata)
{
    return pMetadata ? pMetadata->Clone() : nullptr;
}

} // namespace

CObjectInfo::CObjectInfo(const char* pName, const char* pComment,
    const Runtime::IClonableNamedObjectsFactory* pMetadata)
    : m_Name(pName), m_Comment(pComment), m_Metadata(CloneOf(pMetadata), 1)
{
}

CObjectInfo::CObjectInfo(const CObjectInfo& other)
    : IConstObjectInfo(), IObjectInfo(), m_Name(other.m_Name), m_Comment(other.m_Comment),
      m_Metadata(CloneOf(other.GetMetadata()), 1)
{
}

CObjectInfo::CObjectInfo(const IConstObjectInfo& other)
    : m_Name(other.GetName()), m_Comment(other.GetComment()), m_Metadata(CloneOf(other.GetMetadata()), 1)
{
}

CObjectInfo::~CObjectInfo() = default;

const char* CObjectInfo::GetName() const
{
    return m_Name.GetString();
}

const char* CObjectInfo::GetComment() const
{
    return m_Comment.GetString();
}

const Runtime::IClonableNamedObjectsFactory* CObjectInfo::GetMetadata() const
{
    return m_Metadata.Get();
}

Core::IEventProvider& CObjectInfo::GetInfoChangedEvent() const
{
    return m_InfoChangedEvent;
}

void CObjectInfo::SetName(const char* pName)
{
    m_Name = pName;
    NotifyInfoChanged();
}

void CObjectInfo::SetComment(const char* pComment)
{
    m_Comment = pComment;
    NotifyInfoChanged();
}

void CObjectInfo::SetMetadata(const Runtime::IClonableNamedObjectsFactory* pMetadata)
{
    AssignMetadata(pMetadata);
    NotifyInfoChanged();
}

void CObjectInfo::CopyFrom(const IConstObjectInfo& other)
{
    Assign(other);
    NotifyInfoChanged();
}

void CObjectInfo::CopyNameAndComment(const IConstObjectInfo& other)
{
    AssignNameAndComment(other);
    NotifyInfoChanged();
}

CObjectInfo& CObjectInfo::operator=(const IConstObjectInfo& other)
{
    CopyFrom(other);
    return *this;
}

CObjectInfo& CObjectInfo::operator=(const CObjectInfo& other)
{
    CopyFrom(other);
    return *this;
}

bool CObjectInfo::Equals(const IConstObjectInfo& other) const
{
    return m_Name == other.GetName() && m_Comment == other.GetComment();
}

void CObjectInfo::Assign(const IConstObjectInfo& other)
{
    AssignNameAndComment(other);
    AssignMetadata(other.GetMetadata());
}

void CObjectInfo::AssignNameAndComment(const IConstObjectInfo& other)
{
    m_Name = other.GetName();
    m_Comment = other.GetComment();
}

void CObjectInfo::AssignMetadata(const Runtime::IClonableNamedObjectsFactory* pMetadata)
{
    m_Metadata.Reset(CloneOf(pMetadata), 1);
}

void CObjectInfo::AttachMetadata(Runtime::IClonableNamedObjectsFactory* pMetadata, bool owned)
{
    m_Metadata.Reset(pMetadata, owned ? 1 : 0);
    NotifyInfoChanged();
}

bool CObjectInfo::IsMetadataOwned() const
{
    return m_Metadata.GetOwned() == 1;
}

void CObjectInfo::NotifyInfoChanged()
{
    m_InfoChangedEvent.Notify();
}

} // namespace Vantry::DataModel
