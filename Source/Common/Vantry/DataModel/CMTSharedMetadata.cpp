/*
 * Builds a set of named items and serves them to consumers through cross-thread proxies. The
 * adders go through AddItem, which makes an item on the set's lock, gives it its description and
 * default value, and stores it in m_Items inside a wrapper. Create and Release ask the chained
 * factories, then a short-lived CNamedObjectsMTProxyFactory over m_Items and m_Invoker. Copying
 * runs the same adders on the new set, so the new items use the new set's lock. AddItem takes no
 * lock around m_Items, so the set has to be complete before it is shared.
 */
#include "Vantry/DataModel/CMTSharedMetadata.h"

#include "Vantry/Containers/TConstValueIteratorMux.h"
#include "Vantry/Core/CAutoLock.h"
#include "Vantry/DataModel/CDataModelPersistencyPolicy.h"
#include "Vantry/DataModel/CNamedObjectsMTProxyFactory.h"
#include "Vantry/DataModel/ModelValueSerializerFactory.h"
#include "Vantry/DataModel/Objects/CEnumToText.h"

#include <memory>

namespace Vantry::DataModel {

using namespace Objects;

namespace {

// The item wrappers hold no policy and no callback factory.
const ModelValueSerializerFactory& ItemWrapperFactory()
{
    static const ModelValueSerializerFactory s_factory;
    return s_factory;
}

// The overloads differ only in the item type, which lets AddItem call Wrap for any kind. The
// writable flag picks the de-serializer wrapper over the serializer one, and CopyItem later tells
// the two apart by the interfaces the wrapper offers.
Runtime::IDynamicObject* Wrap(CMTCaptureParam* pItem, bool writable)
{
    const ModelValueSerializerFactory& factory = ItemWrapperFactory();
    return writable ? factory.CreateParamDeSerializer(pItem, true) : factory.CreateParamSerializer(pItem, true);
}

Runtime::IDynamicObject* Wrap(CMTCaptureString* pItem, bool writable)
{
    const ModelValueSerializerFactory& factory = ItemWrapperFactory();
    return writable ? factory.CreateStringDeSerializer(pItem, true) : factory.CreateStringSerializer(pItem, true);
}

Runtime::IDynamicObject* Wrap(CMTCaptureCurve* pItem, bool writable)
{
    const ModelValueSerializerFactory& factory = ItemWrapperFactory();
    return writable ? factory.CreateCurveDeSerializer(pItem, true) : factory.CreateCurveSerializer(pItem, true);
}

Runtime::IDynamicObject* Wrap(CMTCaptureSurface* pItem, bool writable)
{
    const ModelValueSerializerFactory& factory = ItemWrapperFactory();
    return writable ? factory.CreateSurfaceDeSerializer(pItem, true) : factory.CreateSurfaceSerializer(pItem, true);
}

Runtime::IDynamicObject* Wrap(CMTCaptureCustomProperty* pItem, bool writable)
{
    const ModelValueSerializerFactory& factory = ItemWrapperFactory();
    return writable ? factory.CreatePropertyDeSerializer(pItem, true) : factory.CreatePropertySerializer(pItem, true);
}

// The description of the "locked" items.
CParamInfo MakeLockedInfo(const char* pComment, double defaultValue)
{
    // The range 0 to 1 covers the two texts: 0 shows "Off" and 1 shows "On".
    return CParamInfo(eParamTypeBoolean, "Locked", "", pComment, new CEnumToText("Off;On", 0), 0, 1, defaultValue);
}

// Re-creates the source item in the copy through the adder of the first kind it offers:
// writable before read-only. False when the item is not of this kind.
template <class WritableI, class ConstI, class Item, class Info>
bool CopyItem(Runtime::IDynamicObject& source, const char* pName,
    Item* (CMTSharedMetadata::*writableAdder)(const char*, const Info&),
    Item* (CMTSharedMetadata::*constAdder)(const char*, const Info&), CMTSharedMetadata& target)
{
    // The writable interface is tried first because a writable item may offer the read-only one as
    // well; in the other order it would be copied as read-only.
    if (const auto* pWritable = Runtime::QueryInterfaceAs<WritableI>(&source))
    {
        // The adder leaves the default as value, so the current value is set afterwards. When the
        // adder refuses the name the value is skipped, but the result is still true: the kind was
        // recognised and no other kind should be tried.
        if (Item* pItem = (target.*writableAdder)(pName, pWritable->GetInfo()))
            pItem->SetValue(pWritable->GetValue());
        return true;
    }
    if (const auto* pConst = Runtime::QueryConstInterfaceAs<ConstI>(&source))
    {
        if (Item* pItem = (target.*constAdder)(pName, pConst->GetInfo()))
            pItem->SetValue(pConst->GetValue());
        return true;
    }
    return false;
}

} // namespace

CMTSharedMetadata::CMTSharedMetadata() = default;

// The new set's m_Invoker is already constructed when the body runs, so the adders bind the new
// items to its lock and not to the other's. The other's items are read while their shared lock is
// held here, which relies on that lock being recursive.
CMTSharedMetadata::CMTSharedMetadata(const CMTSharedMetadata& other)
    : INamedObjectsFactory(), IClonableNamedObjectsFactory()
{
    Core::CAutoLock lock(other.m_Invoker.GetLock());
    if (other.m_pAggregate)
        m_pAggregate = std::make_unique<CNamedObjectsFactoryAggregate>(*other.m_pAggregate);

    const std::unique_ptr<Containers::IConstValueIterator<const char*>> names(other.m_Items.CreateNameIterator());
    for (names->Begin(); !names->IsEnd(); names->Next())
    {
        const char* pName = names->GetValue();
        Runtime::IDynamicObject* pSource = other.m_Items.FindObject(pName);
        if (pSource == nullptr)
            continue;
        // The chain stops at the first kind that recognises the item. For a read-only string, the
        // param call finds neither of its interfaces and returns false, the string call finds only
        // IConstCaptureString and uses AddStringItem, and the remaining three calls are not made.
        // An item of none of the five kinds is left out of the copy.
        CopyItem<ICaptureParam, IConstCaptureParam>(*pSource, pName, &CMTSharedMetadata::AddWritableParamItem,
            &CMTSharedMetadata::AddParamItem, *this)
            || CopyItem<ICaptureString, IConstCaptureString>(*pSource, pName,
                &CMTSharedMetadata::AddWritableStringItem, &CMTSharedMetadata::AddStringItem, *this)
            || CopyItem<ICaptureCurve, IConstCaptureCurve>(*pSource, pName, &CMTSharedMetadata::AddWritableCurveItem,
                &CMTSharedMetadata::AddCurveItem, *this)
            || CopyItem<ICaptureSurface, IConstCaptureSurface>(*pSource, pName,
                &CMTSharedMetadata::AddWritableSurfaceItem, &CMTSharedMetadata::AddSurfaceItem, *this)
            || CopyItem<ICaptureCustomProperty, IConstCaptureCustomProperty>(*pSource, pName,
                &CMTSharedMetadata::AddWritableCustomPropertyItem, &CMTSharedMetadata::AddCustomPropertyItem, *this);
    }
}

CMTSharedMetadata::~CMTSharedMetadata()
{
    // The items hold a pointer to the lock inside m_Invoker and have to be gone before it. The
    // member order keeps this rule too: m_Invoker is declared first and so destroyed last.
    m_pAggregate.reset();
    m_Items.Clear();
}

void* CMTSharedMetadata::Create(const char* pName, const char* pInterfaceId, void* pContext) const
{
    if (m_pAggregate)
    {
        // A chained object hides an item of the same name. When the chained factories return null
        // for this name and id, the set's own item is still tried.
        if (void* pObject = m_pAggregate->Create(pName, pInterfaceId, pContext))
            return pObject;
    }
    // The temporary holds just the two pointers, and its table of ids is process-wide, so a proxy
    // made through one temporary can be released through another. The proxy is given the address
    // of m_Invoker, so it must be released before this set is destroyed.
    const CNamedObjectsMTProxyFactory proxies(&m_Items, &m_Invoker);
    return proxies.Create(pName, pInterfaceId, pContext);
}

bool CMTSharedMetadata::Release(void* pObject, const char* pInterfaceId) const
{
    if (m_pAggregate && m_pAggregate->Release(pObject, pInterfaceId))
        return true;
    const CNamedObjectsMTProxyFactory proxies(&m_Items, &m_Invoker);
    return proxies.Release(pObject, pInterfaceId);
}

Containers::IConstValueIterator<const char*>* CMTSharedMetadata::CreateNamesIterator() const
{
    Containers::IConstValueIterator<const char*>* pItems = m_Items.CreateNameIterator();
    Containers::IConstValueIterator<const char*>* pChained = m_pAggregate ? m_pAggregate->CreateNamesIterator() : nullptr;
    // Either source may have no iterator; the other is then returned as it is, and the result is
    // null when both are missing. Only two real iterators are joined.
    if (pItems == nullptr)
        return pChained;
    if (pChained == nullptr)
        return pItems;
    return new Containers::TConstValueIteratorMux<const char*>(pItems, pChained);
}

Runtime::IClonableNamedObjectsFactory* CMTSharedMetadata::Clone() const
{
    return new CMTSharedMetadata(*this);
}

// Shared by the adders of every kind. The returned pointer is not owned by the caller; it lasts as
// long as the wrapper in m_Items.
template <class Item, class Info>
Item* CMTSharedMetadata::AddItem(const char* pName, const Info& info, bool writable)
{
    auto pItem = std::make_unique<Item>(&m_Invoker.GetLock());
    pItem->GetDescription().CopyFrom(info);
    // The default is worked out from the item's own description, so the description has to be
    // copied first.
    pItem->SetValue(Item::Kind::Default(pItem->GetInfo()));
    // Taken before release() empties the smart pointer in the call below.
    Item* pAdded = pItem.get();
    // The wrapper owns the item; a refused wrapper is deleted with it.
    if (!m_Items.Add(pName, Wrap(pItem.release(), writable), true))
        return nullptr;
    return pAdded;
}

// Read-only concerns the wrapper and so what consumers can ask for; the returned item still
// accepts SetValue, which CopyItem uses to carry a value over.
CMTCaptureParam* CMTSharedMetadata::AddParamItem(const char* pName, const IConstParamInfo& info)
{
    return AddItem<CMTCaptureParam>(pName, info, false);
}

CMTCaptureParam* CMTSharedMetadata::AddParamItemFromInfo(const char* pName, const IConstParamInfo& info)
{
    return AddParamItem(pName, info);
}

CMTCaptureParam* CMTSharedMetadata::AddWritableParamItem(const char* pName, const IConstParamInfo& info)
{
    return AddItem<CMTCaptureParam>(pName, info, true);
}

CMTCaptureString* CMTSharedMetadata::AddStringItem(const char* pName, const IConstStringInfo& info)
{
    return AddItem<CMTCaptureString>(pName, info, false);
}

CMTCaptureString* CMTSharedMetadata::AddWritableStringItem(const char* pName, const IConstStringInfo& info)
{
    return AddItem<CMTCaptureString>(pName, info, true);
}

CMTCaptureCurve* CMTSharedMetadata::AddCurveItem(const char* pName, const IConstCurveInfo& info)
{
    return AddItem<CMTCaptureCurve>(pName, info, false);
}

CMTCaptureCurve* CMTSharedMetadata::AddWritableCurveItem(const char* pName, const IConstCurveInfo& info)
{
    return AddItem<CMTCaptureCurve>(pName, info, true);
}

CMTCaptureSurface* CMTSharedMetadata::AddSurfaceItem(const char* pName, const IConstSurfaceInfo& info)
{
    return AddItem<CMTCaptureSurface>(pName, info, false);
}

CMTCaptureSurface* CMTSharedMetadata::AddWritableSurfaceItem(const char* pName, const IConstSurfaceInfo& info)
{
    return AddItem<CMTCaptureSurface>(pName, info, true);
}

CMTCaptureCustomProperty* CMTSharedMetadata::AddCustomPropertyItem(
    const char* pName, const IConstCustomPropertyInfo& info)
{
    return AddItem<CMTCaptureCustomProperty>(pName, info, false);
}

CMTCaptureCustomProperty* CMTSharedMetadata::AddWritableCustomPropertyItem(
    const char* pName, const IConstCustomPropertyInfo& info)
{
    return AddItem<CMTCaptureCustomProperty>(pName, info, true);
}

CMTCaptureParam* CMTSharedMetadata::AddLockedItem()
{
    return AddParamItem(kMetadataLocked, MakeLockedInfo("Item is Locked when loading presets", 1));
}

// Uses the same name as AddLockedItem, so whichever runs first on a set wins and the other returns
// null. SetLockedItem(false) gives default 0, and AddItem makes that the value as well.
CMTCaptureParam* CMTSharedMetadata::SetLockedItem(bool defaultValue)
{
    return AddWritableParamItem(kMetadataLocked,
        MakeLockedInfo("If true, item is Locked when loading presets", defaultValue ? 1 : 0));
}

// The text is passed as the description's default, which AddItem then turns into the item's value.
CMTCaptureString* CMTSharedMetadata::AddLockContextItem(const char* pText)
{
    return AddWritableStringItem(kMetadataLockContext, CStringInfo("Lock Context", "", pText));
}

CMTCaptureString* CMTSharedMetadata::AddPersistenceContextItem(const char* pText)
{
    return AddStringItem(kMetadataPersistenceContext, CStringInfo("Persistence Context", "", pText));
}

void CMTSharedMetadata::AddFactory(const Runtime::IClonableNamedObjectsFactory& factory)
{
    // Made on first use, so a set without chained factories keeps a null pointer, which Create,
    // Release and CreateNamesIterator test for.
    if (!m_pAggregate)
        m_pAggregate = std::make_unique<CNamedObjectsFactoryAggregate>();
    m_pAggregate->Add(factory.Clone());
}

} // namespace Vantry::DataModel
