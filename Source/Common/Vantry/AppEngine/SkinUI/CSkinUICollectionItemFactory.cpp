/*
 * Turns a collection's recorded body into live skin items, keeping two parallel vectors: the
 * items, and the builder states they start in, which hold one entry more. A batch suspends the
 * container's layout, grows or shrinks both vectors, builds items by index and then restores the
 * layout. Building an item reads the state at its index and writes the next one, so new items must
 * be built in ascending order. Each item owns its skin data and withdraws from the parent's data
 * and model when it disconnects.
 */
#include "Vantry/AppEngine/SkinUI/CSkinUICollectionItemFactory.h"

#include "Vantry/AppEngine/CSkinModelCollectionItemFactory.h"
#include "Vantry/AppEngine/CSkinParser.h"
#include "Vantry/AppEngine/IParsedTemplate.h"
#include "Vantry/AppEngine/LoadReport.h"
#include "Vantry/AppEngine/SkinModelObjectsExport.h"
#include "Vantry/Containers/CNamedAttributes.h"
#include "Vantry/CoreUtilities/CMemMessageLog.h"
#include "Vantry/Layout/IGroupLayoutCell.h"

#include <string>
#include <utility>

namespace Vantry::AppEngine {

using Containers::IConstNamedAttributes;
using DataModel::Objects::ICollectionItem;

// CSkinUICollectionItem

CSkinUICollectionItem::CSkinUICollectionItem(ISkinUI& parentData, const char* pItemId)
    : m_pParentData(&parentData)
    , m_Data(parentData.GetModel().GetRefreshTimer(), parentData.GetModel().GetThreadInvoker(), &parentData,
             parentData.GetModel().GetValueSerializerContext(), nullptr)
{
    m_Data.GetModel().SetName(pItemId);
}

CSkinUICollectionItem::~CSkinUICollectionItem()
{
    // The members are still alive in the destructor body, so the data can leave the parent before
    // it is destroyed. After an explicit Disconnect the same steps run a second time here.
    Disconnect();
}

void CSkinUICollectionItem::Disconnect()
{
    m_Data.LeaveParent();
    // The item's own model tells which objects to take out of the parent's, so this comes before
    // Close.
    RemoveSkinModelObjects(m_pParentData->GetModel(), m_Data.GetModel());
    m_Data.Close();
}

Runtime::IDynamicObject* CSkinUICollectionItem::FindObject(const char* pName)
{
    ISkinModel& model = m_Data.GetModel();
    // Item "row3" and name "label" look up "row3.label"; a null name looks up "row3.".
    const std::string id = std::string(model.GetName()) + "." + (pName ? pName : "");
    return model.GetObjects().Find(id.c_str());
}

// CSkinUICollectionItemFactory

CSkinUICollectionItemFactory::CSkinUICollectionItemFactory(ISkinUI* pParentData, IParsedTemplate* pBody,
                                                           GUI::IResourcesManager* pResources,
                                                           const CHandlerState& state,
                                                           const Serialization::ISerialize& parserState)
    : m_pParentData(pParentData), m_pBody(pBody), m_pResources(pResources)
{
    parserState.Serialize(m_ParserState);
    // This seed makes the states one longer than the items, which GrowItems and ShrinkItems
    // preserve.
    m_HandlerStates.push_back(state);
}

CSkinUICollectionItemFactory::~CSkinUICollectionItemFactory()
{
    // Deletes from the last item back, the reverse of build order, which the vector's own
    // destructor does not promise.
    while (!m_Items.empty())
        m_Items.pop_back();
}

Layout::ILayoutCell* CSkinUICollectionItemFactory::GetContainer() const
{
    return m_HandlerStates.empty() ? nullptr : m_HandlerStates.front().pRootContainer;
}

void CSkinUICollectionItemFactory::BeginUpdate()
{
    if (Layout::ILayoutCell* pContainer = GetContainer())
    {
        // Batches must not nest: a second call would save the disabled state, and EndUpdate would
        // then leave the layout off.
        m_bSavedAutoUpdate = pContainer->IsLayoutEnabled();
        pContainer->EnableLayout(false, false);
    }
}

void CSkinUICollectionItemFactory::EndUpdate(bool relayout)
{
    if (Layout::ILayoutCell* pContainer = GetContainer())
        pContainer->EnableLayout(m_bSavedAutoUpdate, relayout);
}

void CSkinUICollectionItemFactory::GrowItems(int difference)
{
    if (difference <= 0)
        return;
    // With 2 items and 3 states, growing by 2 gives 4 items and 5 states. The new item slots stay
    // null until built.
    m_HandlerStates.resize(m_HandlerStates.size() + static_cast<std::size_t>(difference));
    m_Items.resize(m_Items.size() + static_cast<std::size_t>(difference));
}

void CSkinUICollectionItemFactory::ShrinkItems(int difference)
{
    // The difference is negative: -2 runs for -2 and -1, removing two places. Zero or a positive
    // value removes nothing.
    for (int i = difference; i < 0; ++i)
    {
        if (!m_Items.empty())
            m_Items.pop_back();
        // The state at the collection's element stays.
        if (m_HandlerStates.size() > 1)
            m_HandlerStates.pop_back();
    }
}

bool CSkinUICollectionItemFactory::CreateItem(int index, const char* pItemId, const IConstNamedAttributes& parameters)
{
    return BuildItem(index, pItemId, parameters, false);
}

bool CSkinUICollectionItemFactory::CreatePrototypeItem(int index, const char* pItemId,
                                                       const IConstNamedAttributes& parameters)
{
    return BuildItem(index, pItemId, parameters, true);
}

bool CSkinUICollectionItemFactory::BuildItem(int index, const char* pItemId, const IConstNamedAttributes& parameters,
                                             bool prototype)
{
    // The place must already exist, so GrowItems comes before any build.
    if (!m_pParentData || index < 0 || index >= GetCount())
        return false;
    const auto place = static_cast<std::size_t>(index);
    auto pItem = std::make_unique<CSkinUICollectionItem>(*m_pParentData, pItemId);

    CoreUtilities::CMemMessageLog log;
    CSkinParser parser(&log);
    parser.SetRootElementName("");
    const std::unique_ptr<CSkinParser::CPublicState> state(
        CSkinParser::CreatePublicState(&parser, CSkinParser::CPublicState::kPaths));
    state->DeSerialize(m_ParserState);

    // The inner scope ends the handler and both log redirections before the log is examined, and
    // before the local log itself goes away.
    bool result = false;
    {
        // The parent's registry and the item's own report the item's problems to its log.
        const CCollectionItemLogScope parentLog(m_pParentData->GetModel().GetObjects(), &log);
        const CCollectionItemLogScope ownLog(pItem->GetData().GetModel().GetObjects(), &log);
        CSkinUIElementsHandler handler(&log, &parser, &pItem->GetData(), m_pResources, m_pParentData);
        // For index 2 this is the state left by item 1; the end state is stored below for item 3,
        // even if this build fails.
        handler.SetState(m_HandlerStates[place]);
        handler.SetAutoLayoutFlag(false);
        const bool rootBegun = handler.BeginModelRoot(Containers::CNamedAttributes(), prototype);
        if (m_pBody)
            ReplayCollectionBody(*m_pBody, parameters, parser);
        const bool opened = handler.ExecutePostOpenCommands();
        pItem->GetData().SetOpen(true);
        // The next item starts where this one ended.
        if (place + 1 < m_HandlerStates.size())
            m_HandlerStates[place + 1] = handler.GetState();
        result = rootBegun && opened;
    }
    // A logged error fails the build even when every step returned true; a warning never changes
    // the result.
    const bool failed = log.GetCountOfType(Core::IMessageLog::kError) > 0;
    if (failed || (prototype && log.GetCountOfType(Core::IMessageLog::kWarning) > 0))
        ShowLoadReport(log, nullptr, true, false, "");
    // A failed item is stored too, so GetItem can return it although the build answers false. Any
    // item already in the place is deleted here.
    m_Items[place] = std::move(pItem);
    return result && !failed;
}

ICollectionItem* CSkinUICollectionItemFactory::DetachItem(int index)
{
    if (index < 0 || index >= GetCount())
        return nullptr;
    // Ownership passes to the caller. The slot stays, now null, so the count and the other indexes
    // hold until ShrinkItems removes it.
    return m_Items[static_cast<std::size_t>(index)].release();
}

ICollectionItem* CSkinUICollectionItemFactory::GetItem(int index) const
{
    if (index < 0 || index >= GetCount())
        return nullptr;
    // The factory keeps ownership; the result is null for a place not yet built or already
    // detached.
    return m_Items[static_cast<std::size_t>(index)].get();
}

ISkinModel* CSkinUICollectionItemFactory::GetParentModel() const
{
    return m_pParentData ? &m_pParentData->GetModel() : nullptr;
}

} // namespace Vantry::AppEngine
