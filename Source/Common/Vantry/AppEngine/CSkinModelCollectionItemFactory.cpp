/*
 * Builds the items of a skin collection and keeps them in a vector of slots. The collection grows
 * the vector first, then has an item built per index; BuildItem replays the recorded body through
 * a parser made just for that item, while a temporary CSkinModelFactory turns the elements into
 * objects. The objects belong to the item's own model and are also registered in the parent model,
 * so Disconnect has to take them out of the parent again. Items leave by DetachItem, which hands
 * over ownership, or by shrinking, which deletes from the end.
 */
#include "Vantry/AppEngine/CSkinModelCollectionItemFactory.h"

#include "Vantry/AppEngine/CSkinModelFactory.h"
#include "Vantry/AppEngine/CSkinParser.h"
#include "Vantry/AppEngine/IParsedTemplate.h"
#include "Vantry/AppEngine/IParsedTemplateInstance.h"
#include "Vantry/AppEngine/SkinModelObjectsExport.h"
#include "Vantry/Containers/CNamedAttributes.h"
#include "Vantry/CoreUtilities/CMemMessageLog.h"
#include "Vantry/CoreUtilities/ThreadClassicLocale.h"

#include <string>
#include <utility>

namespace Vantry::AppEngine {

using Containers::IConstNamedAttributes;
using DataModel::Objects::ICollectionItem;

bool ReplayCollectionBody(IParsedTemplate& body, const IConstNamedAttributes& parameters, CSkinParser& parser)
{
    const locale_t previous = CoreUtilities::UseClassicLocaleOnThread();
    bool complete = false;
    // The instance is scoped to the if, so it is destroyed before the thread gets its former
    // locale back. A body that yields no instance counts as incomplete.
    if (const std::unique_ptr<IParsedTemplateInstance> instance(body.InstantiateTemplate(parameters, &parser));
        instance)
        complete = instance->ResumeReplay();
    CoreUtilities::RestoreThreadLocale(previous);
    return complete;
}

// CSkinModelCollectionItem

CSkinModelCollectionItem::CSkinModelCollectionItem(ISkinModel& parentModel, const char* pItemId)
    : m_pParentModel(&parentModel)
    , m_Model(parentModel.GetRefreshTimer(), parentModel.GetThreadInvoker(), parentModel.GetValueSerializerContext(),
              nullptr)
{
    // FindObject builds its ids from this name, so the objects of the item are found only if they
    // were registered with the same prefix.
    m_Model.SetName(pItemId);
}

CSkinModelCollectionItem::~CSkinModelCollectionItem()
{
    Disconnect();
}

void CSkinModelCollectionItem::Disconnect()
{
    // This runs while the own model still lists its objects, because those are what has to leave
    // the parent. The destructor calls Disconnect again, so a second run after an explicit one
    // must be harmless.
    RemoveSkinModelObjects(*m_pParentModel, m_Model);
    m_Model.DisconnectAll();
}

Runtime::IDynamicObject* CSkinModelCollectionItem::FindObject(const char* pName)
{
    // With the item id "row3", the name "gain" is looked up as "row3.gain"; a null name is looked
    // up as "row3.".
    const std::string id = std::string(m_Model.GetName()) + "." + (pName ? pName : "");
    return m_Model.GetObjects().Find(id.c_str());
}

// CSkinModelCollectionItemFactory

CSkinModelCollectionItemFactory::CSkinModelCollectionItemFactory(ISkinModel* pParentModel, IParsedTemplate* pBody,
                                                                 const Serialization::ISerialize& parserState)
    : m_pParentModel(pParentModel), m_pBody(pBody)
{
    parserState.Serialize(m_ParserState);
}

CSkinModelCollectionItemFactory::~CSkinModelCollectionItemFactory()
{
    // Newest first, as a shrinking collection would.
    while (!m_Items.empty())
        m_Items.pop_back();
}

void CSkinModelCollectionItemFactory::GrowItems(int difference)
{
    // New slots are null until BuildItem fills them, and GetItem returns null for them until then.
    // Zero or a negative difference changes nothing.
    if (difference > 0)
        m_Items.resize(m_Items.size() + static_cast<std::size_t>(difference));
}

bool CSkinModelCollectionItemFactory::CreateItem(int index, const char* pItemId,
                                                 const IConstNamedAttributes& parameters)
{
    return BuildItem(index, pItemId, parameters, false);
}

bool CSkinModelCollectionItemFactory::CreatePrototypeItem(int index, const char* pItemId,
                                                          const IConstNamedAttributes& parameters)
{
    return BuildItem(index, pItemId, parameters, true);
}

bool CSkinModelCollectionItemFactory::BuildItem(int index, const char* pItemId, const IConstNamedAttributes& parameters,
                                                bool prototype)
{
    // The slot must already exist: creating an item does not grow the vector.
    if (!m_pParentModel || index < 0 || index >= GetCount())
        return false;
    auto pItem = std::make_unique<CSkinModelCollectionItem>(*m_pParentModel, pItemId);

    CoreUtilities::CMemMessageLog log;
    CSkinParser parser(&log);
    parser.SetRootElementName("");
    const std::unique_ptr<CSkinParser::CPublicState> state(
        CSkinParser::CreatePublicState(&parser, CSkinParser::CPublicState::kPaths));
    // The stored state is read again for each item and has to be in the parser before the body is
    // replayed.
    state->DeSerialize(m_ParserState);

    bool result = false;
    {
        // The parent's registry and the item's own report the item's problems to its log.
        const CCollectionItemLogScope parentLog(m_pParentModel->GetObjects(), &log);
        const CCollectionItemLogScope ownLog(pItem->GetModel().GetObjects(), &log);
        // The constructor registers the element handlers on the parser, so the factory must exist
        // before the replay. It is destroyed before the two log scopes end.
        CSkinModelFactory factory(&log, &parser, &pItem->GetModel(), m_pParentModel);
        // This call and BuildModel below stand in for the MODEL element's start and end handlers,
        // which do the same around a whole document.
        const bool built = factory.CreateBuiltInObjects(Containers::CNamedAttributes(), prototype);
        if (m_pBody)
            ReplayCollectionBody(*m_pBody, parameters, parser);
        const bool modelBuilt = factory.BuildModel();
        result = built && modelBuilt;
    }
    // An item that failed still takes its place; its messages are dropped.
    m_Items[static_cast<std::size_t>(index)] = std::move(pItem);
    // A step can report success and still have logged an error, so the log is counted too.
    return result && log.GetCountOfType(Core::IMessageLog::kError) == 0;
}

ICollectionItem* CSkinModelCollectionItemFactory::DetachItem(int index)
{
    if (index < 0 || index >= GetCount())
        return nullptr;
    // The caller now owns the item. The slot stays behind as null and the count does not change
    // until ShrinkItems.
    return m_Items[static_cast<std::size_t>(index)].release();
}

ICollectionItem* CSkinModelCollectionItemFactory::GetItem(int index) const
{
    if (index < 0 || index >= GetCount())
        return nullptr;
    return m_Items[static_cast<std::size_t>(index)].get();
}

void CSkinModelCollectionItemFactory::ShrinkItems(int difference)
{
    // The difference is negative: with five items, -2 drops the last two and leaves three. A
    // positive value does nothing, and the loop stops when the vector is empty.
    for (int i = difference; i < 0 && !m_Items.empty(); ++i)
        m_Items.pop_back();
}

} // namespace Vantry::AppEngine
