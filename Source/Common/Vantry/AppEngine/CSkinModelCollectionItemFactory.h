#pragma once

#include "Vantry/AppEngine/CSkinModel.h"
#include "Vantry/AppEngine/IAppObjectsDictionary.h"
#include "Vantry/AppEngine/ISkinCollectionItemFactory.h"
#include "Vantry/DataModel/Objects/ICollectionItem.h"
#include "Vantry/Serialization/CMemDataObject.h"

#include <memory>
#include <vector>

namespace Vantry::Serialization {
class ISerialize;
}

namespace Vantry::AppEngine {

class CSkinParser;
class IParsedTemplate;

// While it lives, the registry reports to the log (the log of an item being built) instead of
// its own.
class CCollectionItemLogScope
{
public:
    CCollectionItemLogScope(IAppObjectsDictionary& registry, Core::IMessageLog* pLog)
        : m_Registry(registry), m_pPrevious(registry.SetMessageLog(pLog))
    {
    }
    ~CCollectionItemLogScope() { m_Registry.SetMessageLog(m_pPrevious); }

    CCollectionItemLogScope(const CCollectionItemLogScope&) = delete;
    CCollectionItemLogScope& operator=(const CCollectionItemLogScope&) = delete;

private:
    IAppObjectsDictionary& m_Registry;
    Core::IMessageLog* m_pPrevious;
};

// Replays the recorded body with the parameters into the parser as the elements of a document,
// numbers read in the classic locale; false when the replay stopped early.
bool ReplayCollectionBody(IParsedTemplate& body, const Containers::IConstNamedAttributes& parameters,
                          CSkinParser& parser);

// One item of a collection in a model document: its own skin model, named after the item id,
// whose objects are also registered in the parent model under their ids.
class CSkinModelCollectionItem : public virtual DataModel::Objects::ICollectionItem
{
public:
    // The parent model (not owned) must outlive the item.
    CSkinModelCollectionItem(ISkinModel& parentModel, const char* pItemId);
    // Disconnect, then the own model goes.
    ~CSkinModelCollectionItem() override;

    CSkinModelCollectionItem(const CSkinModelCollectionItem&) = delete;
    CSkinModelCollectionItem& operator=(const CSkinModelCollectionItem&) = delete;

    // The own model's objects leave the parent model by id; the own model disconnects.
    void Disconnect() override;
    // The object of the own model registered as item id + "." + name, or null.
    Runtime::IDynamicObject* FindObject(const char* pName) override;

    CSkinModel& GetModel() { return m_Model; }

private:
    ISkinModel* m_pParentModel;
    CSkinModel m_Model;
};

// Builds the items of a collection of a model document: each one the recorded body replayed
// with the item's parameters through a fresh parser into a model element factory whose target
// is the parent model. The messages of an item's build are dropped. Runs on the parent model's
// thread.
class CSkinModelCollectionItemFactory : public virtual ISkinCollectionItemFactory
{
public:
    // The parent model is not owned; the body is. The parser state (the containing parser's
    // paths) is written into the factory at once.
    CSkinModelCollectionItemFactory(ISkinModel* pParentModel, IParsedTemplate* pBody,
                                    const Serialization::ISerialize& parserState);
    // The items must have been taken out (the collection does so); any left are deleted.
    ~CSkinModelCollectionItemFactory() override;

    CSkinModelCollectionItemFactory(const CSkinModelCollectionItemFactory&) = delete;
    CSkinModelCollectionItemFactory& operator=(const CSkinModelCollectionItemFactory&) = delete;

    int GetCount() const override { return static_cast<int>(m_Items.size()); }
    void BeginUpdate() override {}
    void GrowItems(int difference) override;
    bool CreateItem(int index, const char* pItemId, const Containers::IConstNamedAttributes& parameters) override;
    bool CreatePrototypeItem(int index, const char* pItemId,
                             const Containers::IConstNamedAttributes& parameters) override;
    DataModel::Objects::ICollectionItem* DetachItem(int index) override;
    DataModel::Objects::ICollectionItem* GetItem(int index) const override;
    void ShrinkItems(int difference) override;
    void EndUpdate(bool) override {}
    ISkinModel* GetParentModel() const override { return m_pParentModel; }

private:
    bool BuildItem(int index, const char* pItemId, const Containers::IConstNamedAttributes& parameters,
                   bool prototype);

    std::vector<std::unique_ptr<CSkinModelCollectionItem>> m_Items;
    ISkinModel* m_pParentModel;
    std::unique_ptr<IParsedTemplate> m_pBody;
    Serialization::CMemDataObject m_ParserState;
};

} // namespace Vantry::AppEngine
