#pragma once

#include "Vantry/DataModel/CNamedObjectsFactoryAggregate.h"
#include "Vantry/DataModel/Objects/MTCaptureObjects.h"
#include "Vantry/Runtime/CDynamicObjectsDictionary.h"
#include "Vantry/Runtime/IClonableNamedObjectsFactory.h"
#include "Vantry/System/CMutexThreadInvoker.h"

#include <memory>

namespace Vantry::DataModel {

// The metadata set of model objects: named thread-safe items that all share one recursive
// lock. Create hands out a cross-thread proxy of an item (its set-up, reads and tear-down run
// under the lock in the caller's thread), which goes back through Release; chained factories
// are asked first. Items and factories are added while the set is built, before any reader
// can reach it; afterwards it can be read and cloned from any thread.
class CMTSharedMetadata : public virtual Runtime::IClonableNamedObjectsFactory
{
public:
    CMTSharedMetadata();
    // A deep copy under the other's lock: new items of the same names, kinds, descriptions
    // and current values, clones of the chained factories, a lock of its own.
    CMTSharedMetadata(const CMTSharedMetadata& other);
    CMTSharedMetadata& operator=(const CMTSharedMetadata&) = delete;
    ~CMTSharedMetadata() override;

    // The chained factories' object first; else a proxy of the item for the id, with the
    // context as the consumer's IThreadInvoker* (or null). Null for an unknown name, an id
    // the item does not offer, or a null name or id.
    void* Create(const char* pName, const char* pInterfaceId, void* pContext) const override;
    // The chained factories first, then the proxy table; false for an unknown id.
    bool Release(void* pObject, const char* pInterfaceId) const override;
    // The items' names, then the chained factories' names.
    Containers::IConstValueIterator<const char*>* CreateNamesIterator() const override;
    IClonableNamedObjectsFactory* Clone() const override;

    // Each adder makes the item with a copy of the description and its default as value,
    // and returns it; null, keeping the existing item, when the name is taken.
    Objects::CMTCaptureParam* AddParamItem(const char* pName, const Objects::IConstParamInfo& info);
    Objects::CMTCaptureParam* AddParamItemFromInfo(const char* pName, const Objects::IConstParamInfo& info);
    Objects::CMTCaptureParam* AddWritableParamItem(const char* pName, const Objects::IConstParamInfo& info);
    Objects::CMTCaptureString* AddStringItem(const char* pName, const Objects::IConstStringInfo& info);
    Objects::CMTCaptureString* AddWritableStringItem(const char* pName, const Objects::IConstStringInfo& info);
    Objects::CMTCaptureCurve* AddCurveItem(const char* pName, const Objects::IConstCurveInfo& info);
    Objects::CMTCaptureCurve* AddWritableCurveItem(const char* pName, const Objects::IConstCurveInfo& info);
    Objects::CMTCaptureSurface* AddSurfaceItem(const char* pName, const Objects::IConstSurfaceInfo& info);
    Objects::CMTCaptureSurface* AddWritableSurfaceItem(const char* pName, const Objects::IConstSurfaceInfo& info);
    Objects::CMTCaptureCustomProperty* AddCustomPropertyItem(
        const char* pName, const Objects::IConstCustomPropertyInfo& info);
    Objects::CMTCaptureCustomProperty* AddWritableCustomPropertyItem(
        const char* pName, const Objects::IConstCustomPropertyInfo& info);

    // "locked": read-only, value 1.
    Objects::CMTCaptureParam* AddLockedItem();
    // "locked": writable, the value given as default and value.
    Objects::CMTCaptureParam* SetLockedItem(bool defaultValue);
    // "lock_context": writable text.
    Objects::CMTCaptureString* AddLockContextItem(const char* pText);
    // "persistence_context": read-only text.
    Objects::CMTCaptureString* AddPersistenceContextItem(const char* pText);

    // Chains a clone of the factory.
    void AddFactory(const Runtime::IClonableNamedObjectsFactory& factory);

    Core::ILock& GetLock() { return m_Invoker.GetLock(); }

private:
    template <class Item, class Info>
    Item* AddItem(const char* pName, const Info& info, bool writable);

    mutable System::CMutexThreadInvoker m_Invoker;
    Runtime::CDynamicObjectsDictionary m_Items;
    std::unique_ptr<CNamedObjectsFactoryAggregate> m_pAggregate;
};

} // namespace Vantry::DataModel
