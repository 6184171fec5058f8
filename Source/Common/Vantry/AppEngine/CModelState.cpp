/*
 * Takes a snapshot of the objects in a registry, stores it in a stream and puts it back into a
 * registry. Capture sorts each object's data into lists of named entries by the interfaces the
 * object offers, and nests a further state for each saved group and each set of metadata items.
 * Serialize and DeSerialize move these lists through a versioned stream, and Restore finds the
 * objects again by name and sets them. The persistency policy, asked with the context attributes
 * held by the state, decides which values are saved and loaded. Property entries also carry
 * initialisers from the factory, and m_bBound records whether these still have to be connected to
 * their properties.
 */
#include "Vantry/AppEngine/CModelState.h"

#include "Vantry/Containers/IIterator.h"
#include "Vantry/DataModel/CDataModelPersistencyPolicy.h"
#include "Vantry/DataModel/CMetadataItemPersistentProxy.h"
#include "Vantry/DataModel/Objects/CaptureKinds.h"
#include "Vantry/DataModel/Objects/ICollection.h"
#include "Vantry/DataModel/Objects/IObjectsGroup.h"
#include "Vantry/Runtime/CDynamicObjectsDictionary.h"
#include "Vantry/Runtime/IConstDynamicObjectsDictionary.h"
#include "Vantry/Serialization/CStoredFormDepthGuard.h"
#include "Vantry/Serialization/ContainerStoredForm.h"
#include "Vantry/Serialization/IReadDataStream.h"
#include "Vantry/Serialization/IWriteDataStream.h"
#include "Vantry/Serialization/TStdContainerDeSerializer.h"
#include "Vantry/Serialization/TStdContainerSerializer.h"

#include <algorithm>
#include <cstring>
#include <memory>
#include <string_view>
#include <unordered_set>
#include <utility>
#include <vector>

namespace Vantry::AppEngine {

using namespace DataModel::Objects;
using Runtime::IDynamicObject;
using Runtime::QueryConstInterfaceAs;
using Runtime::QueryInterfaceAs;

namespace {

// Appended to an object's name in Capture and stripped again in Restore, so both directions have
// to use the same text. An object "Trades" gives the count entry "Trades.count".
constexpr char kCountSuffix[] = ".count";
constexpr char kMetaSuffix[] = ".meta";

using PropertyCommand = Core::TIArgCommand<IDynamicPropertyValue*>;

const DataModel::IDataModelPersistencyPolicy& Policy()
{
    return DataModel::CDataModelPersistencyPolicy::GetInstance();
}

// The name without the suffix, when it ends with it (and is longer than it).
bool StripSuffix(const char* pName, const char* pSuffix, std::string& stripped)
{
    // A null name is treated as empty and so never matches.
    const std::string_view name(pName != nullptr ? pName : "");
    const std::string_view suffix(pSuffix);
    // The size test comes first because the subtraction is unsigned and would wrap for a shorter
    // name. With ".count" (6 characters), "Trades.count" (12) leaves the first 6, "Trades", while
    // ".count" alone is refused, as it would leave an empty name.
    if (name.size() <= suffix.size() || name.substr(name.size() - suffix.size()) != suffix)
        return false;
    stripped.assign(name.substr(0, name.size() - suffix.size()));
    return true;
}

template <class Entry>
void SortByName(std::list<Entry>& list)
{
    // Byte order, the same comparison Capture and SortIfUnsorted use. The list sort relinks its
    // nodes, so entries are neither copied nor moved, and entries of equal name keep their
    // relative order.
    list.sort([](const Entry& a, const Entry& b) { return std::strcmp(a.GetName(), b.GetName()) < 0; });
}

template <class Entry>
void SortIfUnsorted(std::list<Entry>& list)
{
    const auto before = [](const Entry& a, const Entry& b) { return std::strcmp(a.GetName(), b.GetName()) < 0; };
    // One pass over the list spares the sort in the usual case where the suffix did not disturb
    // the order.
    if (!std::is_sorted(list.begin(), list.end(), before))
        list.sort(before);
}

// Calls the function with (name, object) for every object of the registry, in its order:
// the object and name iterators walk the same entries side by side.
template <class Function>
void ForEachObject(const Runtime::IConstDynamicObjectsDictionary& registry, Function function)
{
    const std::unique_ptr<Containers::IConstValueIterator<const char*>> names(registry.CreateNameIterator());
    const std::unique_ptr<Containers::IIterator<IDynamicObject>> objects(registry.CreateIterator());
    if (!names || !objects)
        return;
    // Both iterators have to advance together, also past a null object; otherwise every later
    // object would be paired with the wrong name. The walk ends with the shorter of the two.
    names->Begin();
    for (objects->Begin(); !objects->IsEnd() && !names->IsEnd(); objects->Next(), names->Next())
    {
        if (IDynamicObject* pObject = objects->GetValue())
            function(names->GetValue(), *pObject);
    }
}

// Installs the initialiser as the entry's creation command unless the entry holds it already.
void InstallInitializer(CModelState::PropertyEntry& entry, ICustomPropertyInit* pInit)
{
    // Converted first so that the comparison is between pointers to the same base. A null
    // initialiser stays null here and removes the command the entry holds.
    PropertyCommand* pCommand = pInit;
    if (entry.GetCreationCommand() != pCommand)
        entry.SetCreationCommand(pCommand);
}

// Gives each property entry read from a stream an initialiser of the factory.
class CPropNameValueInit : public Core::TIArgCommand<CModelState::PropertyEntry&>
{
public:
    explicit CPropNameValueInit(ICustomPropertyInitFactory* pFactory) : m_pFactory(pFactory) {}
    void Execute(CModelState::PropertyEntry& entry) override
    {
        // Without a factory, or when it makes no initialiser, the entry is left as it was read.
        // The initialiser is not connected here, as the property it belongs to is only known in
        // Restore.
        if (m_pFactory == nullptr)
            return;
        if (ICustomPropertyInit* pInit = m_pFactory->Create())
            InstallInitializer(entry, pInit);
    }

private:
    ICustomPropertyInitFactory* m_pFactory;
};

// Gives each nested state read from a stream the factory.
class CModelStateNameValueInit : public Core::TIArgCommand<CModelState::StateEntry&>
{
public:
    explicit CModelStateNameValueInit(ICustomPropertyInitFactory* pFactory) : m_pFactory(pFactory) {}
    void Execute(CModelState::StateEntry& entry) override
    {
        // Works whether the nested state is still empty or already filled: the setter gives
        // present properties their initialisers, and the nested DeSerialize uses the factory for
        // those read later.
        if (m_pFactory != nullptr)
            entry.Value().SetPostCreateCallBackFactory(m_pFactory);
    }

private:
    ICustomPropertyInitFactory* m_pFactory;
};

template <class Entry>
bool WriteList(Serialization::IWriteDataStream& stream, const char* pChild, const std::list<Entry>& list,
    const char* pPrefix)
{
    // An empty list leaves no child in the stream. ReadList is the counterpart: it takes a missing
    // child of a complete stream as an empty list.
    if (list.empty())
        return true;
    const Serialization::TStdContainerSerializer<std::list<Entry>> writer(&list, pPrefix);
    return stream.WriteObject(pChild, writer);
}

// A list whose child is absent from a complete stream is emptied and counts as read.
template <class Entry>
bool ReadList(Serialization::IReadDataStream& stream, const char* pChild, std::list<Entry>& list, const char* pPrefix,
    Core::TIArgCommand<Entry&>* pInitializer = nullptr)
{
    Serialization::TStdContainerDeSerializer<Entry> reader(&list, pPrefix, pInitializer);
    const bool read = stream.ReadObject(pChild, reader);
    // In an incremental stream a missing child means "not changed", so the list keeps its entries
    // and the stream's own result is returned. In a complete stream, entries left from an earlier
    // read must not survive.
    if (!reader.IsRead() && !stream.IsIncremental())
    {
        list.clear();
        return true;
    }
    return read;
}

} // namespace

CModelState::CModelState(ICustomPropertyInitFactory* pFactory) : m_pFactory(pFactory) {}

// Memberwise, so the copy takes over the factory and the bound flag too. RebindProperties asks the
// factory anew for the copy's initialisers and marks it unbound.
CModelState::CModelState(const CModelState& other) = default;

CModelState& CModelState::operator=(const CModelState& other) = default;

CModelState::~CModelState() = default;

// Writes the version first, then the lists, each under its own child, which is why two lists can
// share an entry prefix such as "s". The context attributes and the incremental flag are not
// written; DeSerialize takes both from the stream it reads.
bool CModelState::Serialize(Serialization::IWriteDataStream& stream) const
{
    bool result = stream.WriteInt32("version", kVersion);
    // The call stands to the left of && so that it runs even after an earlier failure. With the
    // operands swapped, the first failed list would keep all the following ones from being
    // written.
    result = WriteList(stream, "params", m_Params, "p") && result;
    result = WriteList(stream, "curves", m_Curves, "c") && result;
    result = WriteList(stream, "surfaces", m_Surfaces, "s") && result;
    result = WriteList(stream, "strings", m_Strings, "s") && result;
    result = WriteList(stream, "collectionCounts", m_CollectionCounts, "c") && result;
    result = WriteList(stream, "properties", m_Properties, "p") && result;
    result = WriteList(stream, "groups", m_Groups, "g") && result;
    result = WriteList(stream, "meta", m_Meta, "m") && result;
    return result;
}

bool CModelState::DeSerialize(Serialization::IReadDataStream& stream)
{
    // Groups and meta entries nest states; a stored form nested without bound fails.
    const Serialization::CStoredFormDepthGuard depth;
    // Tested before anything is changed, so a state refused for its depth keeps its previous
    // content.
    if (!depth.IsWithinBound())
        return false;

    // Replaces the earlier context, also when the stream has none: the policy calls in a later
    // Restore must see the attributes belonging to this data.
    SetContext(stream.GetContext());
    m_bIncremental = stream.IsIncremental();

    int32_t version = 0;
    // Data without a version counts as the oldest form, of which only the first four lists are
    // read.
    if (!stream.ReadInt32("version", version))
        version = 0;

    bool result = ReadList(stream, "params", m_Params, "p");
    result = ReadList(stream, "curves", m_Curves, "c") && result;
    result = ReadList(stream, "surfaces", m_Surfaces, "s") && result;
    result = ReadList(stream, "strings", m_Strings, "s") && result;
    // Each later version added lists, so older complete data is not asked for them: version 3
    // reads the counts and properties but neither groups nor meta. An incremental stream is asked
    // for every list, whatever its version.
    if (version > 1 || m_bIncremental)
        result = ReadList(stream, "collectionCounts", m_CollectionCounts, "c") && result;
    if (version > 2 || m_bIncremental)
    {
        CPropNameValueInit init(m_pFactory);
        // The initialiser object lives only within this block, which covers the whole reading of
        // the list.
        result = ReadList<PropertyEntry>(stream, "properties", m_Properties, "p", &init) && result;
    }
    CModelStateNameValueInit stateInit(m_pFactory);
    if (version > 3 || m_bIncremental)
        result = ReadList<StateEntry>(stream, "groups", m_Groups, "g", &stateInit) && result;
    if (version > 4 || m_bIncremental)
        result = ReadList<StateEntry>(stream, "meta", m_Meta, "m", &stateInit) && result;

    // The entries arrive in the order of the stream, whereas Capture makes its lists in name
    // order; sorting gives both the same order.
    SortLists();
    // An incremental read succeeds even if lists are missing or fail, since it may carry only part
    // of the state.
    return result || stream.IsIncremental();
}

// Replaces the whole content of the state except its factory. The context must not be this state's
// own attributes, because Reset clears them before they are copied.
void CModelState::Capture(const Runtime::IConstDynamicObjectsDictionary& registry,
    const Containers::IConstNamedAttributes* pContext, bool incremental)
{
    Reset();
    if (pContext != nullptr)
        m_Attributes.CopyFrom(*pContext);
    // Set after Reset, which clears the flag. Restore reads it to decide whether objects without
    // an entry go back to their defaults.
    m_bIncremental = incremental;
    const DataModel::IDataModelPersistencyPolicy& policy = Policy();

    // The objects in name order, so every list is made sorted; only the suffixed names of the
    // counts and meta entries may need sorting afterwards.
    // A dictionary keeps its order between captures; it is copied, as objects asked below may
    // change the registry.
    std::vector<Runtime::IConstDynamicObjectsDictionary::Entry> objects;
    if (const auto* pDictionary = dynamic_cast<const Runtime::CDynamicObjectsDictionary*>(&registry))
    {
        objects = pDictionary->GetSortedEntries();
    }
    else
    {
        ForEachObject(registry, [&](const char* pName, IDynamicObject& object) { objects.push_back({pName, &object}); });
        // Needed only for other kinds of registry, whose walk promises no name order; the
        // dictionary above delivers its entries sorted.
        std::sort(objects.begin(), objects.end(),
                  [](const auto& a, const auto& b) { return std::strcmp(a.pName, b.pName) < 0; });
    }
    for (const auto& [pName, pObject] : objects)
    {
        if (pObject == nullptr)
            continue;
        IDynamicObject& object = *pObject;
        // The tests from here on are independent of each other, so one object can enter several
        // lists, for instance a collection with metadata both the counts and the meta entries. The
        // count is stored without asking the policy.
        if (const auto* pCollection = QueryInterfaceAs<ICollection>(&object))
            m_CollectionCounts.emplace_back((std::string(pName) + kCountSuffix).c_str(), pCollection->GetCount());
        const auto* pInfo = QueryConstInterfaceAs<DataModel::IConstObjectInfo>(&object);
        if (pInfo != nullptr && pInfo->GetMetadata() != nullptr)
        {
            Runtime::CDynamicObjectsDictionary items;
            // The dictionary holds proxies for the metadata items to be saved, so the nested
            // Capture can treat them like ordinary objects. If no proxies are added, no meta entry
            // is made.
            if (DataModel::AddMetadataProxiesForSaving(items, *pInfo, &policy, &m_Attributes))
            {
                // The entry is appended empty and filled in place, which avoids copying a filled
                // state. The nested state gets the same factory, context and incremental flag.
                m_Meta.emplace_back((std::string(pName) + kMetaSuffix).c_str(), CModelState(m_pFactory));
                m_Meta.back().Value().Capture(items, pContext, incremental);
            }
        }
        if (auto* pParam = QueryInterfaceAs<ICaptureParam>(&object);
            pParam != nullptr && policy.ShouldSave(&m_Attributes, &pParam->GetInfo()))
        {
            m_Params.emplace_back(pName, pParam->GetValue());
        }
        if (auto* pCurve = QueryInterfaceAs<ICaptureCurve>(&object);
            pCurve != nullptr && policy.ShouldSave(&m_Attributes, &pCurve->GetInfo()))
        {
            // A clone, so later changes to the live curve do not reach the captured state.
            m_Curves.emplace_back(pName, pCurve->GetValue().Clone());
        }
        if (auto* pSurface = QueryInterfaceAs<ICaptureSurface>(&object);
            pSurface != nullptr && policy.ShouldSave(&m_Attributes, &pSurface->GetInfo()))
        {
            m_Surfaces.emplace_back(pName, pSurface->GetValue().Clone());
        }
        if (auto* pProperty = QueryInterfaceAs<ICaptureCustomProperty>(&object);
            pProperty != nullptr && policy.ShouldSave(&m_Attributes, &pProperty->GetInfo()))
        {
            m_Properties.emplace_back(pName, pProperty->GetValue().Clone());
            if (m_pFactory != nullptr)
            {
                if (ICustomPropertyInit* pInit = m_pFactory->Create())
                {
                    // Connected to the property's info before it is installed. The initialiser is
                    // not run on the value here, unlike in Restore, as the value has just been
                    // cloned from the live property.
                    pInit->Connect(pProperty->GetInfo());
                    InstallInitializer(m_Properties.back(), pInit);
                }
            }
        }
        if (auto* pString = QueryInterfaceAs<ICaptureString>(&object);
            pString != nullptr && policy.ShouldSave(&m_Attributes, &pString->GetInfo()))
        {
            m_Strings.emplace_back(pName, pString->GetValue());
        }
        if (auto* pGroup = QueryInterfaceAs<IObjectsGroup>(&object);
            pGroup != nullptr && policy.ShouldSave(&m_Attributes, &pGroup->GetInfo()))
        {
            m_Groups.emplace_back(pName, CModelState(m_pFactory));
            // Recurses into the group's own objects, so groups within groups become states within
            // states.
            m_Groups.back().Value().Capture(pGroup->GetObjects(), pContext, incremental);
        }
    }

    // Appending a suffix can change the order. "A" sorts before "A-B", but "A.count" sorts after
    // "A-B.count", because '-' precedes '.' in ASCII.
    SortIfUnsorted(m_CollectionCounts);
    SortIfUnsorted(m_Meta);
    // The initialisers were connected above, so Restore need not do it again. Without a factory
    // the flag stays false, and a factory set later is still put to use by the next Restore.
    m_bBound = m_pFactory != nullptr;
}

// Runs in a fixed order: collection sizes first, so that the later lookups see the registry as it
// is after resizing, then metadata and groups, then defaults, and the saved values last. Entries
// whose name finds no object with the right interface are skipped.
void CModelState::Restore(const Runtime::IConstDynamicObjectsDictionary& registry)
{
    const DataModel::IDataModelPersistencyPolicy& policy = Policy();
    std::string objectName;

    // Only names ending in ".count" stand for a collection, and only counts a container
    // reader would accept resize it.
    for (const CountEntry& entry : m_CollectionCounts)
    {
        if (!StripSuffix(entry.GetName(), kCountSuffix, objectName))
            continue;
        auto* pCollection = QueryInterfaceAs<ICollection>(registry.FindObject(objectName.c_str()));
        const int count = entry.GetValue();
        // A collection that already has the stored size is left alone, so its SetCount is not
        // called needlessly.
        if (pCollection != nullptr && Serialization::IsStoredItemCountAccepted(count) && pCollection->GetCount() != count)
            pCollection->SetCount(count);
    }

    for (StateEntry& entry : m_Meta)
    {
        if (!StripSuffix(entry.GetName(), kMetaSuffix, objectName))
            continue;
        const auto* pInfo = QueryConstInterfaceAs<DataModel::IConstObjectInfo>(registry.FindObject(objectName.c_str()));
        if (pInfo == nullptr || pInfo->GetMetadata() == nullptr)
            continue;
        Runtime::CDynamicObjectsDictionary items;
        // Loading goes through proxies made for this call; the nested Restore sets them by name
        // while the dictionary is still alive.
        if (DataModel::AddMetadataProxiesForLoading(items, *pInfo, &policy, &m_Attributes))
            entry.Value().Restore(items);
    }

    for (StateEntry& entry : m_Groups)
    {
        auto* pGroup = QueryInterfaceAs<IObjectsGroup>(registry.FindObject(entry.GetName()));
        // The policy is asked once for the group as a whole; if it refuses, nothing inside is
        // restored. Otherwise the nested state applies its own attributes and incremental flag to
        // the group's objects.
        if (pGroup != nullptr && policy.ShouldLoad(&m_Attributes, &pGroup->GetInfo()))
            entry.Value().Restore(pGroup->GetObjects());
    }

    // A complete state describes every object, so those it does not name return to their defaults.
    // An incremental one leaves them as they are. This comes before the value lists, so that where
    // one setting influences another, the saved values have the last word.
    if (!m_bIncremental)
        ResetUnnamedObjects(registry);

    for (const ParamEntry& entry : m_Params)
    {
        auto* pParam = QueryInterfaceAs<ICaptureParam>(registry.FindObject(entry.GetName()));
        if (pParam != nullptr && policy.ShouldLoad(&m_Attributes, &pParam->GetInfo()))
            pParam->SetValue(entry.GetValue());
    }
    for (const CurveEntry& entry : m_Curves)
    {
        auto* pCurve = QueryInterfaceAs<ICaptureCurve>(registry.FindObject(entry.GetName()));
        // An entry without a curve leaves the object's present curve in place, as there is nothing
        // to dereference.
        if (pCurve != nullptr && entry.GetValue() != nullptr && policy.ShouldLoad(&m_Attributes, &pCurve->GetInfo()))
            pCurve->SetValue(*entry.GetValue());
    }
    for (const SurfaceEntry& entry : m_Surfaces)
    {
        auto* pSurface = QueryInterfaceAs<ICaptureSurface>(registry.FindObject(entry.GetName()));
        if (pSurface != nullptr && entry.GetValue() != nullptr
            && policy.ShouldLoad(&m_Attributes, &pSurface->GetInfo()))
        {
            pSurface->SetValue(*entry.GetValue());
        }
    }
    for (const StringEntry& entry : m_Strings)
    {
        auto* pString = QueryInterfaceAs<ICaptureString>(registry.FindObject(entry.GetName()));
        if (pString != nullptr && policy.ShouldLoad(&m_Attributes, &pString->GetInfo()))
            pString->SetValue(entry.GetValue());
    }
    for (PropertyEntry& entry : m_Properties)
    {
        auto* pProperty = QueryInterfaceAs<ICaptureCustomProperty>(registry.FindObject(entry.GetName()));
        if (pProperty == nullptr)
            continue;
        // True after reading into a fresh state or after RebindProperties. The initialiser is
        // connected to the live property's info and then run on the value held, before that value
        // is handed over below. This precedes the policy check because the flag set after the loop
        // stands for the whole state: a property the policy skips is connected as well.
        if (!m_bBound && m_pFactory != nullptr)
        {
            if (ICustomPropertyInit* pInit = m_pFactory->Create())
            {
                pInit->Connect(pProperty->GetInfo());
                InstallInitializer(entry, pInit);
                pInit->Execute(entry.GetValue());
            }
        }
        if (!policy.ShouldLoad(&m_Attributes, &pProperty->GetInfo()))
            continue;
        // A value that could not be read or made leaves nothing of the previous one.
        if (entry.GetValue() != nullptr)
            pProperty->SetValue(*entry.GetValue());
        else
            pProperty->SetValue(pProperty->GetInfo().GetDefaultValue());
    }

    // Repeated restores of the same state then skip the connecting and go straight to setting the
    // values.
    m_bBound = m_pFactory != nullptr;
}

// Gives objects that no value list mentions their default value, as far as the policy allows
// loading them. It does not descend into groups; their nested states do this for their own
// objects.
void CModelState::ResetUnnamedObjects(const Runtime::IConstDynamicObjectsDictionary& registry) const
{
    // The views point into the names held by the entries, so the lists must not change while the
    // set is in use. Lookup compares the characters, not the pointers.
    std::unordered_set<std::string_view> named;
    named.reserve(m_Params.size() + m_Curves.size() + m_Surfaces.size() + m_Strings.size() + m_Properties.size()
        + m_CollectionCounts.size());
    const auto addNames = [&named](const auto& list)
    {
        for (const auto& entry : list)
            named.insert(entry.GetName());
    };
    addNames(m_Params);
    addNames(m_Curves);
    addNames(m_Surfaces);
    addNames(m_Strings);
    addNames(m_Properties);
    addNames(m_CollectionCounts);

    const DataModel::IDataModelPersistencyPolicy& policy = Policy();
    ForEachObject(registry, [&](const char* pName, IDynamicObject& object)
    {
        if (named.count(pName) != 0)
            return;
        // Here the first interface found decides, in the order of this chain, and the object gets
        // that one default. An object the policy refuses keeps its value and is not tried under
        // the later interfaces.
        if (auto* pParam = QueryInterfaceAs<ICaptureParam>(&object))
        {
            if (policy.ShouldLoad(&m_Attributes, &pParam->GetInfo()))
                pParam->SetValue(pParam->GetInfo().GetDefault());
        }
        else if (auto* pCurve = QueryInterfaceAs<ICaptureCurve>(&object))
        {
            if (policy.ShouldLoad(&m_Attributes, &pCurve->GetInfo()))
                pCurve->SetValue(pCurve->GetInfo().GetDefaultFunction());
        }
        else if (auto* pSurface = QueryInterfaceAs<ICaptureSurface>(&object))
        {
            if (policy.ShouldLoad(&m_Attributes, &pSurface->GetInfo()))
                pSurface->SetValue(pSurface->GetInfo().GetDefaultFunction());
        }
        else if (auto* pString = QueryInterfaceAs<ICaptureString>(&object))
        {
            if (policy.ShouldLoad(&m_Attributes, &pString->GetInfo()))
                pString->SetValue(pString->GetInfo().GetDefaultText());
        }
        else if (auto* pProperty = QueryInterfaceAs<ICaptureCustomProperty>(&object))
        {
            if (policy.ShouldLoad(&m_Attributes, &pProperty->GetInfo()))
                pProperty->SetValue(pProperty->GetInfo().GetDefaultValue());
        }
    });
}

void CModelState::SetContext(const Containers::IConstNamedAttributes* pContext)
{
    if (pContext != nullptr)
        m_Attributes.CopyFrom(*pContext);
    else
        m_Attributes.Clear();
}

// The factory is kept, so a state can be captured into again without being given one anew.
void CModelState::Reset()
{
    m_Params.clear();
    m_Curves.clear();
    m_Surfaces.clear();
    m_Strings.clear();
    m_Properties.clear();
    m_CollectionCounts.clear();
    m_Groups.clear();
    m_Meta.clear();
    m_Attributes.Clear();
    m_bBound = false;
    m_bIncremental = false;
}

// Passes the factory down to all nested states and returns the one held before. Setting the
// factory already held changes nothing, so the initialisers in place remain.
ICustomPropertyInitFactory* CModelState::SetPostCreateCallBackFactory(ICustomPropertyInitFactory* pFactory)
{
    if (pFactory == m_pFactory)
        return pFactory;
    ICustomPropertyInitFactory* pPrevious = m_pFactory;
    m_pFactory = pFactory;
    // The new initialisers are installed unconnected. A null factory removes the commands, so no
    // entry goes on using an initialiser of the previous factory.
    for (PropertyEntry& entry : m_Properties)
        entry.SetCreationCommand(m_pFactory != nullptr ? m_pFactory->Create() : nullptr);
    for (StateList* pList : {&m_Groups, &m_Meta})
    {
        for (StateEntry& entry : *pList)
            entry.Value().SetPostCreateCallBackFactory(m_pFactory);
    }
    return pPrevious;
}

// Asks the factory again for the initialisers of all properties, nested states included, and
// clears the bound flag so that the next Restore connects them to the properties it finds. Without
// a factory the entries lose their commands.
void CModelState::RebindProperties()
{
    for (PropertyEntry& entry : m_Properties)
        InstallInitializer(entry, m_pFactory != nullptr ? m_pFactory->Create() : nullptr);
    for (StateList* pList : {&m_Groups, &m_Meta})
    {
        for (StateEntry& entry : *pList)
            entry.Value().RebindProperties();
    }
    m_bBound = false;
}

// Sorts only this state's own lists; a nested state that is read sorts its lists at the end of its
// own DeSerialize.
void CModelState::SortLists()
{
    SortByName(m_Params);
    SortByName(m_Curves);
    SortByName(m_Surfaces);
    SortByName(m_Strings);
    SortByName(m_Properties);
    SortByName(m_CollectionCounts);
    SortByName(m_Groups);
    SortByName(m_Meta);
}

} // namespace Vantry::AppEngine
