#pragma once

#include "Vantry/Core/CCharString.h"
#include "Vantry/DataModel/IDataModelPersistencyPolicy.h"

namespace Vantry::DataModel {

// Metadata keys read by the persistency rules and the model serializers.
inline constexpr char kMetadataPersistent[] = "persistent";
inline constexpr char kMetadataPersistenceContext[] = "persistence_context";
inline constexpr char kMetadataLocked[] = "locked";
inline constexpr char kMetadataLockContext[] = "lock_context";
inline constexpr char kMetadataPersistencePriority[] = "persistence_priority";
inline constexpr char kMetadataReadOnly[] = "read_only";
inline constexpr char kMetadataIsReference[] = "is_reference";

// The process-wide persistency rules. Context lists are names separated by ';': a list
// starting with '-' matches every context but the names, one starting with '+' or a plain
// one matches only the names; an empty list matches nothing. Stateless.
class CDataModelPersistencyPolicy : public virtual IDataModelPersistencyPolicy
{
public:
    CDataModelPersistencyPolicy() = default;
    ~CDataModelPersistencyPolicy() override = default;

    static CDataModelPersistencyPolicy& GetInstance();

    // "locked": true unless the lock list matches the context; any other item: true.
    bool ShouldSaveMetadataItem(const Containers::IConstNamedAttributes* pContext,
        const Runtime::INamedObjectsFactory* pMetadata, const char* pItemName) const override;
    bool ShouldLoadMetadataItem(const Containers::IConstNamedAttributes* pContext,
        const Runtime::INamedObjectsFactory* pMetadata, const char* pItemName) const override;
    bool ShouldSave(const Containers::IConstNamedAttributes* pContext, const IConstObjectInfo* pInfo) const override;
    bool ShouldLoad(const Containers::IConstNamedAttributes* pContext, const IConstObjectInfo* pInfo) const override;
};

// Whether a context list matches the context value (both non-null for a match).
bool ContextListMatches(const char* pList, const char* pContext);

// The value of a param item of the metadata; false, value untouched, when there is no
// metadata, no such item or an item of another kind. The item is handed back at once.
bool ReadMetadataParam(const Runtime::INamedObjectsFactory* pMetadata, const char* pName, double& value);
// The same for a string item.
bool ReadMetadataString(const Runtime::INamedObjectsFactory* pMetadata, const char* pName, Core::CCharString& text);
// True when the description's metadata holds the param item above 0 (a NaN is not above 0).
bool IsMetadataParamAboveZero(const IConstObjectInfo* pInfo, const char* pName);

// "read_only" above 0.
bool IsReadOnlyObject(const IConstObjectInfo* pInfo);
// "is_reference" above 0.
bool IsReferenceObject(const IConstObjectInfo* pInfo);

} // namespace Vantry::DataModel
