// The PROPERTY, COLLECTION, FOREACH, GROUP, PERSISTENT_* and EXPOSED_OBJECTS elements.

#include "Vantry/AppEngine/AttributeReaders.h"
#include "Vantry/AppEngine/CForEachSkinCollection.h"
#include "Vantry/AppEngine/CGroupModelListener.h"
#include "Vantry/AppEngine/CSkinCollection.h"
#include "Vantry/AppEngine/CSkinModelCollectionItemFactory.h"
#include "Vantry/AppEngine/CSkinModelFactory.h"
#include "Vantry/AppEngine/CSkinParser.h"
#include "Vantry/AppEngine/IParsedTemplate.h"
#include "Vantry/AppEngine/ISkinCollectionItemFactory.h"
#include "Vantry/AppEngine/ISkinModel.h"
#include "Vantry/AppEngine/SwitchParams.h"
#include "Vantry/AppEngine/TConstCaptureObjectSelector.h"
#include "Vantry/Containers/IConstNamedAttributes.h"
#include "Vantry/Core/IMessageLog.h"
#include "Vantry/Core/TArgCommand.h"
#include "Vantry/Core/TArgCommandWrapper.h"
#include "Vantry/Core/TReturnCommand.h"
#include "Vantry/DataModel/CMTSharedMetadata.h"
#include "Vantry/DataModel/Objects/CCaptureCustomProperty.h"
#include "Vantry/DataModel/Objects/CCustomPropertyInfo.h"
#include "Vantry/DataModel/Objects/CaptureKinds.h"
#include "Vantry/DataModel/Objects/CObjectsGroup.h"
#include "Vantry/DataModel/Objects/CParamInfo.h"
#include "Vantry/DataModel/Objects/CParamValueToText.h"
#include "Vantry/DataModel/TCaptureValueWrapper.h"

#include <algorithm>
#include <climits>
#include <memory>
#include <string>
#include <vector>

namespace Vantry::AppEngine {

using Containers::IConstNamedAttributes;
using DataModel::Objects::CParamInfo;

namespace {

using CCollectionCountParam =
    DataModel::TCaptureValueWrapper<CSkinCollection, DataModel::Objects::IConstParamInfo, CParamInfo, int, int>;
using CForEachCountParam =
    DataModel::TConstCaptureValueWrapper<CForEachSkinCollection, DataModel::Objects::IConstParamInfo, CParamInfo, int>;
using CPropertySelector =
    TConstCaptureObjectSelector<DataModel::Objects::IConstCaptureCustomProperty, DataModel::Objects::CCustomPropertyInfo>;
using CSelectedIndexParam =
    DataModel::TCaptureValueWrapper<CPropertySelector, DataModel::Objects::IConstParamInfo, CParamInfo, int, int>;
using CCountSetUp = Core::TArgCommandWrapper<Core::TArgCommand<CSkinCollection, int>>;

// A group whose explicit members join by id at link time and leave when the registry removes
// them, so that it never holds a destroyed object.
class CSkinObjectsGroup : public DataModel::Objects::CObjectsGroup
{
public:
    // Takes the object by reference, with the name first, which is the shape the connect command
    // in OnGroupStart calls.
    void Join(const char* pName, Runtime::IDynamicObject& object) { Add(pName, &object); }
    // Removes the entry if the name still stands for this very object. If the same name has
    // meanwhile been given to another object, that member stays in the group.
    void Leave(const char* pName, const Runtime::IDynamicObject& object)
    {
        if (GetObjects().FindObject(pName) == &object)
            Remove(pName);
    }
};

// The pieces of a ';' list, empty ones included; an empty text has none.
std::vector<std::string> SplitList(const char* pList)
{
    std::vector<std::string> pieces;
    if (!pList || !*pList)
        return pieces;
    const std::string list(pList);
    size_t start = 0;
    for (;;)
    {
        const size_t end = list.find(';', start);
        // "a;;b" gives "a", then an empty piece because the next separator is found right at
        // start, then "b". Keeping the empty piece preserves positions, which OnGroupStart needs
        // to pair ids with aliases.
        pieces.push_back(list.substr(start, end == std::string::npos ? std::string::npos : end - start));
        if (end == std::string::npos)
            break;
        start = end + 1;
    }
    return pieces;
}

// Joins an element's id with the name of one of its parts: "list" and "count" give "list.count".
std::string SubId(const char* pId, const char* pWord)
{
    return std::string(pId) + "." + pWord;
}

} // namespace

// The returned result tells whether the description was read without errors. The property is
// registered either way, so other elements can still refer to it.
bool CSkinModelFactory::OnPropertyStart(const IConstNamedAttributes& attributes)
{
    const char* pId = ReadElementId(attributes, "Cannot create property, id field is empty.");
    if (!pId)
        return false;
    if (!m_pReferencedIds->Contains(pId))
        return true;
    auto* pProperty = new DataModel::Objects::CCaptureCustomProperty(m_pModel->GetValueSerializerContext());
    const bool result = ReadObjectInfoAttributes(pProperty->GetDescription(), attributes, nullptr);
    m_pModel->AddCustomProperty(pId, pProperty, m_pReferencedIds, 1);
    NoteIdSets(attributes, pId);
    return result;
}

// Builds a property that stands for one out of several listed sources, plus an optional parameter
// for choosing it. The sources are attached by connect commands, so they may be declared after the
// selector.
bool CSkinModelFactory::OnPropertySelectorStart(const IConstNamedAttributes& attributes)
{
    const char* pId = ReadElementId(attributes, "Cannot create property selector, id field is empty.");
    if (!pId)
        return false;
    if (!m_pReferencedIds->Contains(pId))
        return true;
    auto* pSelector = new CPropertySelector;
    // The selector is registered before the list is looked at, so an empty list reports an error
    // but leaves the selector in the model without sources.
    if (!m_pModel->AddConstCustomProperty(pId, pSelector, m_pReferencedIds, 1))
        return false;
    m_pModel->AddDisconnectable(pSelector, 0);
    const char* pList = attributes.GetValue("object_ids");
    if (!pList || !*pList)
    {
        LogMessage(Core::IMessageLog::kError, "Cannot create property selector, custom_prop_ids field is empty.");
        return false;
    }
    const std::vector<std::string> sources = SplitList(pList);
    // A source the registry removes later is dropped from the selector.
    for (const std::string& source : sources)
        AddConnectCommand<CPropertySelector, DataModel::Objects::IConstCaptureCustomProperty>(
            pSelector, &CPropertySelector::AddObject, source.c_str(), &CPropertySelector::RemoveObject);
    // The index parameter is built on demand; without a reference to it the selector is complete
    // at this point.
    const std::string indexId = SubId(pId, "selected_index");
    if (!m_pReferencedIds->Contains(indexId.c_str()))
        return true;
    auto* pParam =
        new CSelectedIndexParam(pSelector, &CPropertySelector::GetSelectedIndex, &CPropertySelector::SetSelectedIndex);
    CParamInfo& info = pParam->GetDescription();
    info.SetType(DataModel::Objects::eParamTypeInteger);
    // The range starts one below the first index. Three sources give -1 to 2, and empty pieces of
    // the list count as sources too.
    info.SetMin(-1.0);
    info.SetMax(static_cast<double>(sources.size()) - 1.0);
    info.SetDefault(0.0);
    info.SetName(indexId.c_str());
    // The attributes are read after the defaults above, so that values given in the skin replace
    // them.
    const bool result = ReadPrefixedObjectInfo(info, attributes, "selected_index");
    return m_pModel->AddParam(indexId.c_str(), pParam, m_pReferencedIds, 1) && result;
}

// The ids from param_ids take precedence; object_ids is used when param_ids is absent, not in
// addition to it.
bool CSkinModelFactory::OnPersistentObjectsStart(const IConstNamedAttributes& attributes)
{
    const char* pList = attributes.GetValue("param_ids");
    AddIdList(pList ? pList : attributes.GetValue("object_ids"), &m_PersistentIds);
    return true;
}

// Adds to the same set of ids that the "requires" and "exposed" attributes of other elements fill.
bool CSkinModelFactory::OnExposedObjectsStart(const IConstNamedAttributes& attributes)
{
    AddIdList(attributes.GetValue("object_ids"), m_pScriptExposedIds);
    return true;
}

// Opens a collection whose content is recorded, not built. MakeModelItemFactory later turns the
// recording into the item factory at the end element. The collection is added whether or not its
// id is referenced; the reference test applies to its count parameter.
bool CSkinModelFactory::OnCollectionStart(const IConstNamedAttributes& attributes)
{
    // Recording starts before the id is checked, so it is already running if this method returns
    // with an error.
    if (m_pParser)
        m_pParser->BeginRecording(nullptr);
    const char* pId = ReadElementId(attributes, "Cannot create collection, id field is empty.");
    if (!pId)
        return false;
    auto* pCollection = new CSkinCollection(pId);
    // The two open pointers exclude each other: starting a collection clears the foreach one, and
    // OnForEachStart does the reverse.
    m_pOpenCollection = pCollection;
    m_pOpenForEach = nullptr;
    if (const char* pItemName = attributes.GetValue("item_name"))
        pCollection->SetItemName(pItemName);
    m_pModel->AddCollection(pId, pCollection, nullptr, 1);
    NoteIdSets(attributes, pId);
    const std::string countId = SubId(pId, "count");
    if (IsAttributeTrue(attributes, "exposed"))
        m_pScriptExposedIds->AddId(countId.c_str());

    // Every count is capped as the collection caps it: a stored or written count can never
    // ask for more items than a collection may hold.
    const int minCount = std::min(GetIntAttribute(attributes, "min_count", 0), CSkinCollectionBase::kMaxCount);
    const int maxCount = std::min(GetIntAttribute(attributes, "max_count", INT_MAX), CSkinCollectionBase::kMaxCount);
    // The count is first raised to the minimum, then lowered to the maximum, so the maximum wins
    // if the two conflict. With limits 2 and 8, a count of 0 becomes 2 and a count of 20 becomes
    // 8.
    const int initialCount = std::min(std::max(GetIntAttribute(attributes, "count", 0), minCount), maxCount);

    bool result = true;
    if (m_pReferencedIds->Contains(countId.c_str()))
    {
        // The parameter reads and writes the collection's own count, and the collection's changed
        // event serves as its change event, so no second copy of the number has to be kept in
        // step.
        auto* pParam = new CCollectionCountParam(pCollection, &CSkinCollection::GetCount, &CSkinCollection::SetCount,
                                                 &pCollection->GetChangedEvent());
        CParamInfo& info = pParam->GetDescription();
        info.SetName(countId.c_str());
        info.SetType(DataModel::Objects::eParamTypeInteger);
        info.SetMin(minCount);
        info.SetMax(maxCount);
        info.SetDefault(initialCount);
        // The count attributes may replace the limits and the default set above, which is why all
        // three are brought back into range afterwards.
        result = ReadPrefixedParamInfo(info, attributes, "count");
        const double cap = CSkinCollectionBase::kMaxCount;
        // The order matters: maximum, then minimum, then default, because std::clamp requires a
        // lower bound that is not above the upper one. A minimum of 10 with a maximum of 5 ends as
        // 5 to 5, and the default becomes 5 as well.
        info.SetMax(std::min(info.GetMax(), cap));
        info.SetMin(std::min(info.GetMin(), info.GetMax()));
        info.SetDefault(std::clamp(info.GetDefault(), info.GetMin(), info.GetMax()));
        info.SetValueToText(new DataModel::Objects::CParamValueToText("%.0f", false, "{value}"), true);
        // Metadata that came with the attributes is added first, so that the set passed on below
        // holds it together with the persistence priority.
        DataModel::CMTSharedMetadata metadata;
        if (const Runtime::IClonableNamedObjectsFactory* pGiven = info.GetMetadata())
            metadata.AddFactory(*pGiven);
        CParamInfo priority;
        DescribeSwitch(priority, "Priority", "Off;On", 1.0);
        metadata.AddParamItem("persistence_priority", priority);
        info.SetMetadata(&metadata);
        result = m_pModel->AddParam(countId.c_str(), pParam, m_pReferencedIds, 1) && result;
    }
    AddCollection(pCollection);
    // The item factory does not exist until the end element, so the initial count is put into a
    // setup command instead of being set here. This happens outside the reference test, so a
    // collection whose count nobody refers to gets its items too.
    AddCollectionCountSetup(
        new CCountSetUp(Core::TArgCommand<CSkinCollection, int>(pCollection, &CSkinCollection::SetCount), initialCount,
                        false));
    return result;
}

// Ends the recording begun by OnCollectionStart or OnForEachStart and wraps the recorded template
// in a factory for items. The result is null when there is no parser or nothing was recorded, and
// both end handlers pass that null on.
ISkinCollectionItemFactory* CSkinModelFactory::MakeModelItemFactory()
{
    if (!m_pParser)
        return nullptr;
    const IConstNamedAttributes* pGiven = nullptr;
    IParsedTemplate* pRecorded = m_pParser->EndRecording(pGiven);
    if (!pRecorded)
        return nullptr;
    // This captured path state is destroyed when the method returns, so the item factory must take
    // what it needs from it during construction.
    const std::unique_ptr<CSkinParser::CPublicState> state(
        CSkinParser::CreatePublicState(m_pParser, CSkinParser::CPublicState::kPaths));
    return new CSkinModelCollectionItemFactory(&GetBuildModel(), pRecorded, *state);
}

bool CSkinModelFactory::OnModelCollectionEnd()
{
    return OnCollectionEnd(MakeModelItemFactory());
}

// A foreach draws on the collections listed in collection_id. Its own id is optional: without one
// it works the same way but cannot be referred to and gets no count parameter.
bool CSkinModelFactory::OnForEachStart(const IConstNamedAttributes& attributes)
{
    if (m_pParser)
        m_pParser->BeginRecording(nullptr);
    const char* pSources = attributes.GetValue("collection_id");
    if (!pSources)
    {
        LogMessage(Core::IMessageLog::kError, "Cannot create \"foreach\" collection, collection_id field is empty.");
        return false;
    }
    const char* pId = attributes.GetValue("id");
    const bool named = pId && *pId;
    auto* pForEach = new CForEachSkinCollection(named ? pId : "");
    m_pOpenForEach = pForEach;
    m_pOpenCollection = nullptr;
    if (const char* pItemName = attributes.GetValue("item_name"))
        pForEach->SetItemName(pItemName);
    // A named foreach is registered as a collection under its id. An unnamed one has no key to
    // register, so it is handed to the model as a plain disconnectable object.
    if (named)
        m_pModel->AddConstCollection(pId, pForEach, nullptr, 1);
    else
        m_pModel->AddDisconnectable(pForEach, 1);

    bool result = true;
    if (named)
    {
        const std::string countId = SubId(pId, "count");
        if (IsAttributeTrue(attributes, "exposed"))
            m_pScriptExposedIds->AddId(countId.c_str());
        if (m_pReferencedIds->Contains(countId.c_str()))
        {
            // The wrapper is given a getter and no setter: this count follows from the sources and
            // cannot be written, unlike that of an ordinary collection.
            auto* pParam = new CForEachCountParam(pForEach, &CForEachSkinCollection::GetCount,
                                                  &pForEach->GetChangedEvent());
            CParamInfo& info = pParam->GetDescription();
            info.SetName(countId.c_str());
            info.SetType(DataModel::Objects::eParamTypeInteger);
            info.SetMin(0.0);
            info.SetMax(INT_MAX);
            // The sources are connected by the commands queued below, so this is the count of a
            // foreach that has none yet.
            info.SetDefault(pForEach->GetCount());
            result = m_pModel->AddConstParam(countId.c_str(), pParam, m_pReferencedIds, 1);
        }
    }
    for (const std::string& source : SplitList(pSources))
    {
        // One command is queued for each listed id. These go to the pre-link commands, while the
        // members of a group use the link commands.
        auto* pCommand = new TConnectByRefWithIdCommand<CForEachSkinCollection, DataModel::Objects::IConstCollection>(
            &GetObjects(), pForEach, &CForEachSkinCollection::AddSource, source.c_str(), nullptr);
        AddPreLinkCommand(pCommand);
    }
    AddCollection(pForEach);
    return result;
}

bool CSkinModelFactory::OnModelForEachEnd()
{
    return OnForEachEnd(MakeModelItemFactory());
}

// Wildcard listeners share one dispatcher as long as the registry stays the same. When the factory
// works on another registry, a new dispatcher replaces the cached one, and shared ownership keeps
// the old one alive for whoever still holds it.
std::shared_ptr<CGroupModelDispatcher> CSkinModelFactory::GetGroupDispatcher()
{
    Runtime::IConstDynamicObjectsDictionary* pRegistry = &GetObjects();
    if (!m_pGroupDispatcher || m_pGroupDispatcher->GetRegistry() != pRegistry)
        m_pGroupDispatcher = std::make_shared<CGroupModelDispatcher>(pRegistry);
    return m_pGroupDispatcher;
}

// Members join in two ways: an id with a wildcard gets a listener that matches names, a plain id
// gets a connect command for that one object. Both act at link time, so the group is still empty
// when this method returns.
bool CSkinModelFactory::OnGroupStart(const IConstNamedAttributes& attributes)
{
    const char* pId = ReadElementId(attributes, "Cannot create group, id field is empty.");
    if (!pId)
        return false;
    if (!m_pReferencedIds->Contains(pId))
        return true;
    auto* pGroup = new CSkinObjectsGroup;
    bool result = ReadObjectInfoAttributes(pGroup->GetDescription(), attributes, nullptr);
    const std::vector<std::string> ids = SplitList(attributes.GetValue("object_ids"));
    const std::vector<std::string> aliases = SplitList(attributes.GetValue("object_aliases"));
    // Aliases belong to ids by position. The ids "a;b;c" with aliases "x;y" give a the alias x and
    // b the alias y, while c has none and passes null. An empty alias makes the element fail, but
    // the member is still added without an alias.
    for (size_t k = 0; k < ids.size(); ++k)
    {
        const char* pAlias = nullptr;
        if (k < aliases.size())
        {
            if (aliases[k].empty())
            {
                LogMessage(Core::IMessageLog::kError, "Cannot create group with empty alias.");
                result = false;
            }
            else
                pAlias = aliases[k].c_str();
        }
        // A star anywhere in the id makes it a pattern, not just one at the end.
        if (ids[k].find('*') != std::string::npos)
        {
            auto* pListener = new CGroupModelListener(GetGroupDispatcher(), pGroup, ids[k].c_str(), pAlias);
            m_pModel->AddDisconnectable(pListener, 1);
            AddLinkCommand(new Core::TReturnCommand<CGroupModelListener, bool>(pListener, &CGroupModelListener::Connect));
        }
        else
        {
            // Join and Leave are passed as a pair, so the command that adds the object can also
            // take it out of the group again.
            auto* pCommand = new TConnectByRefWithIdCommand<CSkinObjectsGroup, Runtime::IDynamicObject>(
                &GetObjects(), pGroup, &CSkinObjectsGroup::Join, ids[k].c_str(), pAlias, &CSkinObjectsGroup::Leave);
            pCommand->SetGuardOwner(m_pModel);
            AddLinkCommand(pCommand);
        }
    }
    // The group is registered even if an alias or an attribute was bad; the returned result
    // carries the failure.
    m_pModel->AddGroup(pId, pGroup, m_pReferencedIds, 1);
    NoteIdSets(attributes, pId);
    return result;
}

} // namespace Vantry::AppEngine
