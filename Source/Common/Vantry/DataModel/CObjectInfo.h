#pragma once

#include "Vantry/Core/CCharString.h"
#include "Vantry/Core/CEventProvider.h"
#include "Vantry/Core/TOwnership.h"
#include "Vantry/DataModel/IObjectInfo.h"

#include <memory>

namespace Vantry::DataModel {

// A description: name, comment, optional metadata set and info-changed event. The base of
// every concrete description. Copies hold clones of the metadata; AttachMetadata takes a
// given set itself; ShareMetadataOf takes a share of another description's set, which then
// lives until its last share goes (a replaced set stays valid for the copies sharing it).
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
    // Takes a share of the other description's metadata set (a clone when the other is not
    // a CObjectInfo); then fires.
    void ShareMetadataOf(const IConstObjectInfo& other);

protected:
    void NotifyInfoChanged();

private:
    // Observers subscribe through const paths; the list is not part of the value.
    mutable Core::CEventProvider m_InfoChangedEvent;
    Core::CCharString m_Name;
    Core::CCharString m_Comment;
    // A metadata set with its owned flag, shared by the descriptions that share the set.
    struct SMetadataHolder
    {
        SMetadataHolder(const Runtime::IClonableNamedObjectsFactory* pSet, bool owned) : pMetadata(pSet), bOwned(owned) {}
        ~SMetadataHolder();
        SMetadataHolder(const SMetadataHolder&) = delete;
        SMetadataHolder& operator=(const SMetadataHolder&) = delete;

        const Runtime::IClonableNamedObjectsFactory* pMetadata;
        bool bOwned;
    };

    void ResetMetadata(const Runtime::IClonableNamedObjectsFactory* pMetadata, bool owned);

    std::shared_ptr<SMetadataHolder> m_pMetadata;
};

} // namespace Vantry::DataModel
