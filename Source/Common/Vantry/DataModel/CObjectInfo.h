#pragma once

#include "Vantry/Core/CCharString.h"
#include "Vantry/Core/CEventProvider.h"
#include "Vantry/Core/TOwnership.h"
#include "Vantry/DataModel/IObjectInfo.h"

namespace Vantry::DataModel {

// A description: name, comment, optional metadata set and info-changed event. The base of
// every concrete description. The metadata is never shared with another description: copies
// hold clones; only AttachMetadata takes a given set itself.
class CObjectInfo : public virtual IObjectInfo
{
public:
    // Null texts become empty texts; a metadata set is cloned and the clone owned. Fires nothing.
    explicit CObjectInfo(const char* pName = nullptr, const char* pComment = nullptr,
        const Runtime::IClonableNamedObjectsFactory* pMetadata = nullptr);
    CObjectInfo(const CObjectInfo& other);
    explicit CObjectInfo(const IConstObjectInfo& other);
    ~CObjectInfo() override;

    const char* GetName() const override;
    const char* GetComment() const override;
    const Runtime::IClonableNamedObjectsFactory* GetMetadata() const override;
    Core::IEventProvider& GetInfoChangedEvent() const override;

    void SetName(const char* pName) override;
    void SetComment(const char* pComment) override;
    void SetMetadata(const Runtime::IClonableNamedObjectsFactory* pMetadata) override;
    void CopyFrom(const IConstObjectInfo& other) override;
    void CopyNameAndComment(const IConstObjectInfo& other) override;
    CObjectInfo& operator=(const IConstObjectInfo& other) override;
    bool Equals(const IConstObjectInfo& other) const override;

    CObjectInfo& operator=(const CObjectInfo& other);

    // The copies below fire nothing; derived descriptions use them inside their own copies.
    // Name, comment and a clone of the other's metadata.
    void Assign(const IConstObjectInfo& other);
    void AssignNameAndComment(const IConstObjectInfo& other);
    // Replaces the metadata by a clone (or none).
    void AssignMetadata(const Runtime::IClonableNamedObjectsFactory* pMetadata);

    // Takes the set itself, not a clone, owned or borrowed; then fires. The previous set is
    // deleted when it was owned and is another object.
    void AttachMetadata(Runtime::IClonableNamedObjectsFactory* pMetadata, bool owned);
    // True when the description deletes its metadata set.
    bool IsMetadataOwned() const;

protected:
    void NotifyInfoChanged();

private:
    // Observers subscribe through const paths; the list is not part of the value.
    mutable Core::CEventProvider m_InfoChangedEvent;
    Core::CCharString m_Name;
    Core::CCharString m_Comment;
    Core::TOwnership<const Runtime::IClonableNamedObjectsFactory> m_Metadata;
};

} // namespace Vantry::DataModel
