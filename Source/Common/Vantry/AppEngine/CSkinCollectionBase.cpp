/*
 * Keeps the items held by a factory in step with a wanted count. StoreCount only records the
 * count; UpdateItems compares it with what the factory holds and builds or removes the difference
 * at the end of the list. AttachItemFactory makes the same comparison, so a count stored before
 * the factory came takes effect then. PreCompile builds a prototype item with index -1, which
 * RemovePrototypeItem takes out again.
 */
#include "Vantry/AppEngine/CSkinCollectionBase.h"

#include "Vantry/AppEngine/ISkinCollectionItemFactory.h"
#include "Vantry/Containers/CNamedAttributes.h"
#include "Vantry/DataModel/Objects/ICollectionItem.h"

#include <algorithm>
#include <string>

namespace Vantry::AppEngine {

using Containers::CNamedAttributes;
using Core::CCharString;
using DataModel::Objects::ICollectionItem;

namespace {

constexpr char kDefaultItemName[] = "item";
constexpr char kIdSuffix[] = "_id";
constexpr char kIndexSuffix[] = "_index";

} // namespace

CSkinCollectionBase::CSkinCollectionBase(const char* id) : m_id(id), m_itemName(kDefaultItemName)
{
}

CSkinCollectionBase::~CSkinCollectionBase()
{
    // Going to zero through UpdateItems disconnects and deletes the items while the factory still
    // exists; the factory is released last.
    m_nCount = 0;
    UpdateItems();
    m_pItemFactory.reset();
}

ICollectionItem* CSkinCollectionBase::GetItem(int index) const
{
    if (m_pItemFactory == nullptr || index < 0 || index >= m_pItemFactory->GetCount())
        return nullptr;
    return m_pItemFactory->GetItem(index);
}

bool CSkinCollectionBase::PreCompile()
{
    if (m_bPrototypeBuilt)
        return true;
    // Set before the work, so a further call returns at once until RemovePrototypeItem clears it.
    m_bPrototypeBuilt = true;
    const bool ok = PreCompileSources();
    // Without a factory (an element with no content) there is no item to build.
    if (m_pItemFactory == nullptr)
        return ok;
    CNamedAttributes parameters;
    const CCharString itemId = MakeItemId(m_id.GetString(), -1);
    SetItemParameters(parameters, itemId.GetString(), -1);
    AddItemAttributes(parameters, -1);
    m_pItemFactory->BeginUpdate();
    m_pItemFactory->GrowItems(1);
    const bool created = m_pItemFactory->CreatePrototypeItem(0, itemId.GetString(), parameters);
    m_pItemFactory->ShrinkItems(1);
    m_pItemFactory->EndUpdate(false);
    return ok && created;
}

void CSkinCollectionBase::Disconnect()
{
    if (m_pItemFactory == nullptr)
        return;
    BeginItemsUpdate();
    for (int i = 0; i < m_pItemFactory->GetCount(); ++i)
        if (ICollectionItem* pItem = m_pItemFactory->GetItem(i))
            pItem->Disconnect();
    EndItemsUpdate(true);
}

void CSkinCollectionBase::AddItemAttributes(CNamedAttributes&, int) const
{
}

bool CSkinCollectionBase::PreCompileSources()
{
    return true;
}

void CSkinCollectionBase::SetItemName(const char* name)
{
    m_itemName = name;
}

void CSkinCollectionBase::AttachItemFactory(ISkinCollectionItemFactory* pFactory)
{
    m_pItemFactory.reset(pFactory);
    UpdateItems();
}

void CSkinCollectionBase::DisconnectPrototypeItem()
{
    if (!m_bPrototypeBuilt || m_pItemFactory == nullptr || m_pItemFactory->GetCount() < 1)
        return;
    if (ICollectionItem* pItem = m_pItemFactory->GetItem(0))
        pItem->Disconnect();
}

void CSkinCollectionBase::RemovePrototypeItem()
{
    if (m_bPrototypeBuilt && m_pItemFactory != nullptr && m_pItemFactory->GetCount() >= 1)
    {
        m_pItemFactory->BeginUpdate();
        m_pItemFactory->GrowItems(-1);
        // Detaching leaves the item to the caller, so it is deleted here.
        delete m_pItemFactory->DetachItem(0);
        m_pItemFactory->ShrinkItems(-1);
        m_pItemFactory->EndUpdate(true);
    }
    m_bPrototypeBuilt = false;
}

void CSkinCollectionBase::UpdateItems()
{
    if (m_pItemFactory == nullptr)
        return;
    const int oldCount = m_pItemFactory->GetCount();
    const int newCount = m_nCount;
    if (oldCount == newCount)
        return;
    // Listeners hear the coming count before anything changes, and m_changedEvent follows once the
    // update is closed. An unchanged count raises neither.
    m_countChangingEvent.Notify(newCount);
    BeginItemsUpdate();
    // Grow and shrink both get the signed difference: going from 5 to 3 passes -2 to each, and
    // items 3 and 4 leave; going from 2 to 4 passes 2 and builds items 2 and 3.
    m_pItemFactory->GrowItems(newCount - oldCount);
    for (int i = oldCount; i < newCount; ++i)
    {
        CNamedAttributes parameters;
        const CCharString itemId = MakeItemId(m_id.GetString(), i);
        SetItemParameters(parameters, itemId.GetString(), i);
        AddItemAttributes(parameters, i);
        // An item whose build failed still takes its place.
        m_pItemFactory->CreateItem(i, itemId.GetString(), parameters);
    }
    // Every leaving item is disconnected before the first is deleted, so none is deleted while
    // another of them is still connected.
    for (int i = newCount; i < oldCount; ++i)
        if (ICollectionItem* pItem = m_pItemFactory->GetItem(i))
            pItem->Disconnect();
    for (int i = newCount; i < oldCount; ++i)
        delete m_pItemFactory->DetachItem(i);
    m_pItemFactory->ShrinkItems(newCount - oldCount);
    EndItemsUpdate(true);
    m_changedEvent.Notify();
}

void CSkinCollectionBase::StoreCount(int count)
{
    m_nCount = std::clamp(count, 0, kMaxCount);
}

void CSkinCollectionBase::BeginItemsUpdate()
{
    // Already inside an update: the factory is not told a second time.
    if (m_bUpdating)
        return;
    m_bUpdating = true;
    m_pItemFactory->BeginUpdate();
}

void CSkinCollectionBase::EndItemsUpdate(bool relayout)
{
    m_pItemFactory->EndUpdate(relayout);
    m_bUpdating = false;
}

void CSkinCollectionBase::SetItemParameters(CNamedAttributes& parameters, const char* itemId, int index) const
{
    // With the default item name, item 2 of a collection "list" gets item_id "list[2]" and
    // item_index "2"; the prototype gets "list[]" and "-1".
    CCharString name(m_itemName);
    name.Append(kIdSuffix);
    parameters.SetValue(name.GetString(), itemId);
    name = m_itemName;
    name.Append(kIndexSuffix);
    parameters.SetValue(name.GetString(), std::to_string(index).c_str());
}

CCharString CSkinCollectionBase::MakeItemId(const char* collectionId, int index)
{
    CCharString itemId(collectionId);
    itemId.Append("[");
    if (index >= 0)
        itemId.Append(std::to_string(index).c_str());
    itemId.Append("]");
    return itemId;
}

} // namespace Vantry::AppEngine
