#pragma once

#include "Vantry/AppEngine/CGUISkinData.h"
#include "Vantry/AppEngine/ISkinCollectionItemFactory.h"
#include "Vantry/AppEngine/SkinUI/CSkinUIElementsHandler.h"
#include "Vantry/DataModel/Objects/ICollectionItem.h"
#include "Vantry/Serialization/CMemDataObject.h"

#include <memory>
#include <vector>

namespace Vantry::Serialization {
class ISerialize;
}

namespace Vantry::AppEngine {

class IParsedTemplate;

// One item of a collection in a skin: a piece of skin with its own data (and model, named after
// the item id), a child of the parent skin data, whose widgets and cells continue the layout
// where the collection stands.
class CSkinUICollectionItem : public virtual DataModel::Objects::ICollectionItem
{
public:
    // The parent data (not owned) must outlive the item.
    CSkinUICollectionItem(ISkinUI& parentData, const char* pItemId);
    // Disconnect, then the data goes with what it built.
    ~CSkinUICollectionItem() override;

    CSkinUICollectionItem(const CSkinUICollectionItem&) = delete;
    CSkinUICollectionItem& operator=(const CSkinUICollectionItem&) = delete;

    // The parent drops the data from its children, the model's objects leave the parent's model
    // by id and the data closes.
    void Disconnect() override;
    // The object of the item's model registered as item id + "." + name, or null.
    Runtime::IDynamicObject* FindObject(const char* pName) override;

    CGUISkinData& GetData() { return m_Data; }

private:
    ISkinUI* m_pParentData;
    CGUISkinData m_Data;
};

// Builds the items of a collection in a skin: each one the recorded body replayed with the
// item's parameters through a fresh parser into a user-interface element handler, starting in
// the builder state where the previous item ended (the first in the state at the collection's
// element). The container cell holds its layout during a batch of item changes. A build that
// logged an error, or a warning while building the prototype, shows its log in a load report.
// GUI thread only.
class CSkinUICollectionItemFactory : public virtual ISkinCollectionItemFactory
{
public:
    using CHandlerState = CSkinUIElementsHandler::CHandlerState;

    // The parent data and resources are not owned; the body is. The state and the parser state
    // (the containing parser's paths) are copied at once.
    CSkinUICollectionItemFactory(ISkinUI* pParentData, IParsedTemplate* pBody, GUI::IResourcesManager* pResources,
                                 const CHandlerState& state, const Serialization::ISerialize& parserState);
    // The items must have been taken out (the collection does so); any left are deleted.
    ~CSkinUICollectionItemFactory() override;

    CSkinUICollectionItemFactory(const CSkinUICollectionItemFactory&) = delete;
    CSkinUICollectionItemFactory& operator=(const CSkinUICollectionItemFactory&) = delete;

    int GetCount() const override { return static_cast<int>(m_Items.size()); }
    void BeginUpdate() override;
    void GrowItems(int difference) override;
    bool CreateItem(int index, const char* pItemId, const Containers::IConstNamedAttributes& parameters) override;
    bool CreatePrototypeItem(int index, const char* pItemId,
                             const Containers::IConstNamedAttributes& parameters) override;
    DataModel::Objects::ICollectionItem* DetachItem(int index) override;
    DataModel::Objects::ICollectionItem* GetItem(int index) const override;
    void ShrinkItems(int difference) override;
    void EndUpdate(bool relayout) override;
    ISkinModel* GetParentModel() const override;

    // The state in which item i starts; one more than there are places.
    const std::vector<CHandlerState>& GetHandlerStates() const { return m_HandlerStates; }

private:
    bool BuildItem(int index, const char* pItemId, const Containers::IConstNamedAttributes& parameters,
                   bool prototype);
    // The container cell of the first state, or null.
    Layout::ILayoutCell* GetContainer() const;

    ISkinUI* m_pParentData;
    std::unique_ptr<IParsedTemplate> m_pBody;
    GUI::IResourcesManager* m_pResources;
    Serialization::CMemDataObject m_ParserState;
    bool m_bSavedAutoUpdate = false;
    std::vector<CHandlerState> m_HandlerStates;
    std::vector<std::unique_ptr<CSkinUICollectionItem>> m_Items;
};

} // namespace Vantry::AppEngine
