/*
 * Holds the texts and the optional metadata set of a description and tells observers when they
 * change. The notifying setters and copies change the state first and call NotifyInfoChanged once
 * at the end, while the Assign methods and the constructors stay silent. The set sits in a
 * reference-counted holder; ResetMetadata replaces it, and ShareMetadataOf makes two descriptions
 * point at one holder.
 */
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
    : m_Name(pName), m_Comment(pComment)
{
    ResetMetadata(CloneOf(pMetadata), true);
}

// The event is not in the initializer list, so the copy starts without the other's listeners. A
// shared set is cloned too, not joined.
CObjectInfo::CObjectInfo(const CObjectInfo& other)
    : IConstObjectInfo(), IObjectInfo(), m_Name(other.m_Name), m_Comment(other.m_Comment)
{
    ResetMetadata(CloneOf(other.GetMetadata()), true);
}

CObjectInfo::CObjectInfo(const IConstObjectInfo& other)
    : m_Name(other.GetName()), m_Comment(other.GetComment())
{
    ResetMetadata(CloneOf(other.GetMetadata()), true);
}

CObjectInfo::~CObjectInfo() = default;

CObjectInfo::SMetadataHolder::~SMetadataHolder()
{
    // Runs when the last share goes, so a borrowed set is left to its owner.
    if (bOwned)
        delete pMetadata;
}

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
    return m_pMetadata ? m_pMetadata->pMetadata : nullptr;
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
    // Goes through the silent Assign, so three changed fields give one event.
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
    // Metadata takes no part: equal texts with different sets still compare equal.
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
    // The clone is made before the old set is released, so the description's own current set may
    // be passed in.
    ResetMetadata(CloneOf(pMetadata), true);
}

void CObjectInfo::AttachMetadata(Runtime::IClonableNamedObjectsFactory* pMetadata, bool owned)
{
    ResetMetadata(pMetadata, owned);
    NotifyInfoChanged();
}

bool CObjectInfo::IsMetadataOwned() const
{
    return !m_pMetadata || m_pMetadata->bOwned;
}

void CObjectInfo::ShareMetadataOf(const IConstObjectInfo& other)
{
    const auto* pOther = dynamic_cast<const CObjectInfo*>(&other);
    if (pOther == this)
        return NotifyInfoChanged();
    // Takes the holder with its owned flag, not just the set. A null holder is taken as well,
    // which leaves this description without metadata.
    if (pOther)
        m_pMetadata = pOther->m_pMetadata;
    else
        ResetMetadata(CloneOf(other.GetMetadata()), true);
    NotifyInfoChanged();
}

void CObjectInfo::ResetMetadata(const Runtime::IClonableNamedObjectsFactory* pMetadata, bool owned)
{
    // The same set again only changes its owned flag, as the shares hold one set.
    if (pMetadata && m_pMetadata && m_pMetadata->pMetadata == pMetadata)
    {
        // The flag lies in the common holder, so it changes for every share: after A attaches a
        // set as owned and B shares it, attaching it to A again as borrowed means neither deletes
        // it. A second holder for the same set would let the first one delete it while still in
        // use.
        m_pMetadata->bOwned = owned;
        return;
    }
    m_pMetadata = pMetadata ? std::make_shared<SMetadataHolder>(pMetadata, owned) : nullptr;
}

void CObjectInfo::NotifyInfoChanged()
{
    m_InfoChangedEvent.Notify();
}

} // namespace Vantry::DataModel
