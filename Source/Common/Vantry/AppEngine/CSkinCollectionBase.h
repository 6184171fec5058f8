#pragma once

#include "Vantry/Core/CCharString.h"
#include "Vantry/Core/CEventProvider.h"
#include "Vantry/Core/TArgEventProvider.h"
#include "Vantry/DataModel/Objects/ICollection.h"

#include <memory>

namespace Vantry::Containers {
class CNamedAttributes;
}

namespace Vantry::AppEngine {

class ISkinCollectionItemFactory;

// A skin collection (COLLECTION, FOREACH): a number of items, each the collection's recorded
// body built by the item factory with the item's parameters: item name + "_id" (the collection
// id + "[" + index + "]") and item name + "_index". While the model is built one prototype
// item ("[]", index -1) stands for the items. Used on the thread of its skin model.
class CSkinCollectionBase : public virtual DataModel::Objects::IConstCollection
{
public:
    // Counts are kept between 0 and this.
    static constexpr int kMaxCount = 4096;

    explicit CSkinCollectionBase(const char* id);
    CSkinCollectionBase(const CSkinCollectionBase&) = delete;
    CSkinCollectionBase& operator=(const CSkinCollectionBase&) = delete;
    // Destroys the items (with both events notified), then the factory.
    ~CSkinCollectionBase() override;

    int GetCount() const override { return m_nCount; }
    Core::TIArgEventProvider<int>& GetCountChangingEvent() override { return m_countChangingEvent; }
    Core::IEventProvider& GetChangedEvent() override { return m_changedEvent; }
    // Null without factory or outside the factory's places.
    DataModel::Objects::ICollectionItem* GetItem(int index) const override;
    // Builds the prototype item once, until RemovePrototypeItem; false when the prototype, or a
    // source's, was not built.
    bool PreCompile() override;
    // Disconnects every item.
    void Disconnect() override;
    // Adds the parameters of a kind of collection to the item's (index -1: the prototype).
    virtual void AddItemAttributes(Containers::CNamedAttributes& parameters, int index) const;
    // Pre-compiles what the items follow; true when there is nothing.
    virtual bool PreCompileSources();

    const char* GetId() const { return m_id.GetString(); }
    const char* GetItemName() const { return m_itemName.GetString(); }
    // "item" unless the element names another.
    void SetItemName(const char* name);
    // Takes the factory over and builds the items of the count.
    void AttachItemFactory(ISkinCollectionItemFactory* pFactory);
    void DisconnectPrototypeItem();
    void RemovePrototypeItem();

protected:
    // Builds or destroys items until the factory holds as many as the count.
    void UpdateItems();
    // Stores the count, kept between 0 and kMaxCount.
    void StoreCount(int count);
    ISkinCollectionItemFactory* GetItemFactory() const { return m_pItemFactory.get(); }
    // Opens a batch in the factory unless one is open.
    void BeginItemsUpdate();
    // Closes the batch.
    void EndItemsUpdate(bool relayout);
    // The id of a collection's item: id + "[" + index + "]", "[]" for a negative index.
    static Core::CCharString MakeItemId(const char* collectionId, int index);

private:
    // The two parameters every item has.
    void SetItemParameters(Containers::CNamedAttributes& parameters, const char* itemId, int index) const;

    int m_nCount = 0;
    Core::CCharString m_id;
    Core::CCharString m_itemName;
    std::unique_ptr<ISkinCollectionItemFactory> m_pItemFactory;
    bool m_bPrototypeBuilt = false;
    Core::TArgEventProvider<int> m_countChangingEvent;
    Core::CEventProvider m_changedEvent;
    bool m_bUpdating = false;
};

} // namespace Vantry::AppEngine
