/*
 * Decides from an object's metadata and the applicative context whether the object, or a single
 * metadata item, is saved or loaded. The policy methods combine three tests: a persistent flag, a
 * persistence context list and a lock that applies in certain contexts. These read their settings
 * through ReadMetadataParam and ReadMetadataString, which borrow an item from the metadata for the
 * length of one call. Missing metadata or settings lean towards saving and loading.
 */
#include "Vantry/DataModel/CDataModelPersistencyPolicy.h"

#include "Vantry/Core/StringUtilities.h"
#include "Vantry/DataModel/IConstObjectInfo.h"
#include "Vantry/DataModel/Objects/CaptureKinds.h"
#include "Vantry/Runtime/INamedObjectsFactory.h"
#include "Vantry/Serialization/ApplicativeContext.h"

#include <cstring>

namespace Vantry::DataModel {

namespace {

// One item made by the metadata for the interface I, handed back when the scope ends.
template <class I>
class TMetadataItem
{
public:
    TMetadataItem(const Runtime::INamedObjectsFactory* pMetadata, const char* pName) : m_pMetadata(pMetadata)
    {
        // With null metadata or a null name the item stays null, which the readers below report as
        // not found.
        if (m_pMetadata != nullptr && pName != nullptr)
            m_pItem = m_pMetadata->Create(pName, Runtime::TTypeInfo<I>::Id(), nullptr);
    }
    ~TMetadataItem()
    {
        // A non-null item implies non-null metadata, so one check is enough. The type id must
        // match the one given to Create.
        if (m_pItem != nullptr)
            m_pMetadata->Release(m_pItem, Runtime::TTypeInfo<I>::Id());
    }
    // A copy would release the same item twice.
    TMetadataItem(const TMetadataItem&) = delete;
    TMetadataItem& operator=(const TMetadataItem&) = delete;

    // The cast from void* is valid because the item was requested under the type id of I.
    const I* Get() const { return static_cast<const I*>(m_pItem); }

private:
    const Runtime::INamedObjectsFactory* m_pMetadata;
    void* m_pItem = nullptr;
};

const Runtime::INamedObjectsFactory* MetadataOf(const IConstObjectInfo* pInfo)
{
    return pInfo != nullptr ? pInfo->GetMetadata() : nullptr;
}

// The object's lock list matches the context's "ApplicativeContext".
bool IsLockedInContext(const Containers::IConstNamedAttributes* pContext, const Runtime::INamedObjectsFactory* pMetadata)
{
    const char* pApplicativeContext = Serialization::GetApplicativeContext(pContext);
    // Without an applicative context nothing counts as locked.
    if (pApplicativeContext == nullptr)
        return false;
    // The preset is the default lock list; the read below leaves it in place when the metadata has
    // no list of its own.
    Core::CCharString lockList(Serialization::kApplicativeContextPreset);
    ReadMetadataString(pMetadata, kMetadataLockContext, lockList);
    return ContextListMatches(lockList.GetString(), pApplicativeContext);
}

bool IsPersistent(const Runtime::INamedObjectsFactory* pMetadata)
{
    // Objects are persistent by default: a missing flag or a value other than 0 keeps them, and 0
    // excludes them.
    double persistent = 1.0;
    return !ReadMetadataParam(pMetadata, kMetadataPersistent, persistent) || persistent != 0.0;
}

// False when the object has a persistence list that the context's value does not match.
bool IsInPersistenceContext(const Containers::IConstNamedAttributes* pContext, const Runtime::INamedObjectsFactory* pMetadata)
{
    const char* pApplicativeContext = Serialization::GetApplicativeContext(pContext);
    if (pApplicativeContext == nullptr)
        return true;
    Core::CCharString list;
    // No list means no restriction, but a list that is present and empty matches nothing and so
    // excludes the object.
    if (!ReadMetadataString(pMetadata, kMetadataPersistenceContext, list))
        return true;
    return ContextListMatches(list.GetString(), pApplicativeContext);
}

} // namespace

CDataModelPersistencyPolicy& CDataModelPersistencyPolicy::GetInstance()
{
    static CDataModelPersistencyPolicy s_instance;
    return s_instance;
}

bool CDataModelPersistencyPolicy::ShouldSaveMetadataItem(const Containers::IConstNamedAttributes* pContext,
    const Runtime::INamedObjectsFactory* pMetadata, const char* pItemName) const
{
    // The lock flag is the one item treated specially: it is left out while the object's lock
    // applies in this context. Other names, and a null name, pass.
    if (pItemName != nullptr && std::strcmp(pItemName, kMetadataLocked) == 0)
        return !IsLockedInContext(pContext, pMetadata);
    return true;
}

bool CDataModelPersistencyPolicy::ShouldLoadMetadataItem(const Containers::IConstNamedAttributes* pContext,
    const Runtime::INamedObjectsFactory* pMetadata, const char* pItemName) const
{
    // Loading follows the saving rule, so a lock flag found in the data cannot replace the one in
    // force in a locking context.
    return ShouldSaveMetadataItem(pContext, pMetadata, pItemName);
}

bool CDataModelPersistencyPolicy::ShouldSave(const Containers::IConstNamedAttributes* pContext, const IConstObjectInfo* pInfo) const
{
    const Runtime::INamedObjectsFactory* pMetadata = MetadataOf(pInfo);
    if (pMetadata == nullptr)
        return true;
    // The lock is not consulted here: a locked object is still saved, and ShouldLoad is where the
    // lock takes effect.
    return IsPersistent(pMetadata) && IsInPersistenceContext(pContext, pMetadata);
}

bool CDataModelPersistencyPolicy::ShouldLoad(const Containers::IConstNamedAttributes* pContext, const IConstObjectInfo* pInfo) const
{
    const Runtime::INamedObjectsFactory* pMetadata = MetadataOf(pInfo);
    if (pMetadata == nullptr)
        return true;
    if (!IsPersistent(pMetadata) || !IsInPersistenceContext(pContext, pMetadata))
        return false;
    double locked = 0.0;
    // The lock needs exactly 1, unlike the above-zero test used for read-only and reference
    // objects. Even then loading is refused just in contexts that the lock list matches.
    if (ReadMetadataParam(pMetadata, kMetadataLocked, locked) && locked == 1.0)
        return !IsLockedInContext(pContext, pMetadata);
    return true;
}

// Matches a context against a list whose first character may be a sign. '-' inverts the word test
// and '+' gives the same result as no sign: for context "A", the lists "A" and "+A" match while
// "-A" does not. A null argument or an empty list never matches.
bool ContextListMatches(const char* pList, const char* pContext)
{
    if (pList == nullptr || pContext == nullptr || *pList == '\0')
        return false;
    if (*pList == '-')
        return !Core::ContainsWord(pContext, pList + 1, ';');
    if (*pList == '+')
        return Core::ContainsWord(pContext, pList + 1, ';');
    return Core::ContainsWord(pContext, pList, ';');
}

// Returns false and leaves value untouched when the item is missing, so callers can preload a
// default, as IsPersistent does with 1.0.
bool ReadMetadataParam(const Runtime::INamedObjectsFactory* pMetadata, const char* pName, double& value)
{
    const TMetadataItem<Objects::IConstCaptureParam> item(pMetadata, pName);
    if (item.Get() == nullptr)
        return false;
    // Read now, because the item goes back to the metadata when this function returns.
    value = item.Get()->GetValue();
    return true;
}

// Works like ReadMetadataParam for strings; an untouched text on failure is what lets
// IsLockedInContext keep its preset list.
bool ReadMetadataString(const Runtime::INamedObjectsFactory* pMetadata, const char* pName, Core::CCharString& text)
{
    const TMetadataItem<Objects::IConstCaptureString> item(pMetadata, pName);
    if (item.Get() == nullptr)
        return false;
    text = item.Get()->GetValue();
    return true;
}

bool IsMetadataParamAboveZero(const IConstObjectInfo* pInfo, const char* pName)
{
    double value = 0.0;
    // A missing object, metadata or item gives false, as do zero and negative values.
    return ReadMetadataParam(MetadataOf(pInfo), pName, value) && value > 0.0;
}

bool IsReadOnlyObject(const IConstObjectInfo* pInfo)
{
    return IsMetadataParamAboveZero(pInfo, kMetadataReadOnly);
}

bool IsReferenceObject(const IConstObjectInfo* pInfo)
{
    return IsMetadataParamAboveZero(pInfo, kMetadataIsReference);
}

} // namespace Vantry::DataModel
