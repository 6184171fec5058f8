/*
 * Keeps a collection as long as the shortest of several source collections. ConnectSource
 * registers two listeners on each source that exists: one reacts to an announced count by
 * disconnecting surplus items, the other recounts after the change and updates the items. The item
 * handling itself comes from the base class, which this class steers through StoreCount and
 * UpdateItems.
 */
#include "Vantry/AppEngine/CForEachSkinCollection.h"

#include "Vantry/AppEngine/ISkinCollectionItemFactory.h"
#include "Vantry/Containers/CNamedAttributes.h"
#include "Vantry/Core/IEventProvider.h"
#include "Vantry/Core/TIArgEventProvider.h"
#include "Vantry/DataModel/Objects/ICollectionItem.h"

#include <algorithm>

namespace Vantry::AppEngine {

using Core::CCharString;
using DataModel::Objects::ICollectionItem;
using DataModel::Objects::IConstCollection;

CForEachSkinCollection::CForEachSkinCollection(const char* pId)
    : CSkinCollectionBase(pId), m_countChangingListener(this, &CForEachSkinCollection::OnSourceCountChanging),
      m_changedListener(this, &CForEachSkinCollection::OnSourceChanged)
{
}

CForEachSkinCollection::~CForEachSkinCollection()
{
    // The sources must still exist here unless Disconnect has already run, because it takes this
    // object's listeners off their events.
    CForEachSkinCollection::Disconnect();
}

void CForEachSkinCollection::ConnectSource(const char* id, IConstCollection* pSource)
{
    // A null source is recorded as well: it has no say in the count, but its id still yields a
    // parameter in AddItemAttributes.
    m_sources.push_back({CCharString(id), pSource});
    if (pSource != nullptr)
    {
        pSource->GetChangedEvent().AddListener(&m_changedListener);
        pSource->GetCountChangingEvent().AddListener(&m_countChangingListener);
    }
    StoreCount(GetSourcesCount());
    UpdateItems();
}

void CForEachSkinCollection::Disconnect()
{
    CSkinCollectionBase::Disconnect();
    for (const SSource& source : m_sources)
    {
        if (source.pCollection == nullptr)
            continue;
        source.pCollection->GetChangedEvent().RemoveAllListeners(&m_changedListener);
        source.pCollection->GetCountChangingEvent().RemoveAllListeners(&m_countChangingListener);
    }
    // With the list empty, a second call, such as the destructor's, finds no source to leave.
    m_sources.clear();
}

void CForEachSkinCollection::AddItemAttributes(Containers::CNamedAttributes& parameters, int index) const
{
    for (const SSource& source : m_sources)
    {
        // For source id "pads" and item name "pad" the parameter is "pads_pad_id", and its value
        // is the item id made from "pads" and the index.
        CCharString name(source.id);
        name.Append("_");
        name.Append(GetItemName());
        name.Append("_id");
        parameters.SetValue(name.GetString(), MakeItemId(source.id.GetString(), index).GetString());
    }
}

bool CForEachSkinCollection::PreCompileSources()
{
    bool ok = true;
    for (const SSource& source : m_sources)
        if (source.pCollection != nullptr)
            ok = source.pCollection->PreCompile() && ok;
    return ok;
}

void CForEachSkinCollection::OnSourceCountChanging(int count)
{
    ISkinCollectionItemFactory* pFactory = GetItemFactory();
    if (pFactory == nullptr)
        return;
    const int own = GetCount();
    BeginItemsUpdate();
    // The count is the one the source is about to have, while GetCount still gives the old one.
    // With 5 items and an announced count of 3, items 3 and 4 are disconnected; a growing source
    // disconnects none.
    for (int i = count; i < own; ++i)
        if (ICollectionItem* pItem = GetItem(i))
            pItem->Disconnect();
    EndItemsUpdate(false);
}

void CForEachSkinCollection::OnSourceChanged()
{
    // All sources are counted again, since another one may still be the shortest.
    StoreCount(GetSourcesCount());
    UpdateItems();
}

int CForEachSkinCollection::GetSourcesCount() const
{
    // Separates "no source seen yet" from a real count of 0; starting the minimum at 0 would hold
    // it there. Sources of null, 5 and 3 give 3.
    bool known = false;
    int count = 0;
    for (const SSource& source : m_sources)
    {
        if (source.pCollection == nullptr)
            continue;
        count = known ? std::min(count, source.pCollection->GetCount()) : source.pCollection->GetCount();
        known = true;
    }
    return std::max(count, 0);
}

} // namespace Vantry::AppEngine
