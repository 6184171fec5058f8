// The skin model's persistent state: the persistent objects and the listeners that report
// their changes (and those of their descriptions' serialisable metadata), and the state
// captured, saved, loaded and serialised.

#include "Vantry/AppEngine/CSkinModel.h"

#include "Vantry/AppEngine/CModelState.h"
#include "Vantry/Containers/TakeIteratorTexts.h"
#include "Vantry/Core/IDestroy.h"
#include "Vantry/Core/IValueChangedEventProvider.h"
#include "Vantry/CoreUtilities/CCallbackHelper.h"
#include "Vantry/DataModel/IConstObjectInfo.h"
#include "Vantry/DataModel/Objects/ICollection.h"
#include "Vantry/Runtime/IClonableNamedObjectsFactory.h"
#include "Vantry/Runtime/IDynamicObject.h"
#include "Vantry/Serialization/IReadDataStream.h"
#include "Vantry/Serialization/IValueSerializable.h"
#include "Vantry/Serialization/IWriteDataStream.h"

#include <algorithm>
#include <memory>
#include <string>

namespace Vantry::AppEngine {

namespace {

// Serialize writes and Load reads under this one name; if they differed, a written state would not
// be found again.
constexpr const char* kStateName = "state";

} // namespace

// The model's listeners on one serialisable metadata value of a persistent object's
// description, and on those of the value's own description.
class MetadataHelperCallback : public Core::IDestroy
{
public:
    ~MetadataHelperCallback() override
    {
        // Both helpers were built on an event that m_pSource provides, so they go before it.
        m_pTracked.reset();
        m_pPersistent.reset();
        m_pSource.reset();
        // Runs this destructor again for the nested chain, so the recursion is as deep as the
        // descriptions nest, however many siblings there are.
        delete m_pNested;
        // Iteratively: a long chain does not recurse.
        MetadataHelperCallback* pNext = m_pNext;
        while (pNext)
        {
            MetadataHelperCallback* pAfter = pNext->m_pNext;
            // Cut off first, so that the destructor of pNext finds no successor; otherwise it
            // would delete the rest of the chain and leave pAfter dangling.
            pNext->m_pNext = nullptr;
            delete pNext;
            pNext = pAfter;
        }
    }

    std::unique_ptr<Core::IValueChangedEventProvider> m_pSource;
    std::unique_ptr<CoreUtilities::CCallbackHelper> m_pTracked;
    std::unique_ptr<CoreUtilities::CCallbackHelper> m_pPersistent;
    // Both links own what they point to: m_pNested heads the chain for the value's own
    // description, m_pNext is the next value of the same description.
    MetadataHelperCallback* m_pNested = nullptr;
    MetadataHelperCallback* m_pNext = nullptr;
};

// Without an object, the id is looked up in m_objects. Returns false, with no listener added, when
// nothing is found or m_persistent refuses the entry.
bool CSkinModel::AddPersistentObject(const char* pId, Runtime::IDynamicObject* pObject, bool tracking)
{
    if (!pObject)
        pObject = m_objects.FindObject(pId);
    if (!pObject || !m_persistent.Add(pId, pObject, false))
        return false;
    Hook(pObject, tracking);
    return true;
}

namespace {

// The event that reports a persistent object's changes: its value-changed event, else a
// writable collection's change event; null when it has neither.
Core::IEventProvider* PersistentChangeEvent(Runtime::IDynamicObject* pObject)
{
    if (auto* pValue = Runtime::QueryInterfaceAs<Core::IValueChangedEventProvider>(pObject))
        return &pValue->GetValueChangedEvent();
    if (auto* pCollection = Runtime::QueryInterfaceAs<DataModel::Objects::ICollection>(pObject))
        return &pCollection->GetChangedEvent();
    return nullptr;
}

} // namespace

void CSkinModel::Hook(Runtime::IDynamicObject* pObject, bool tracking)
{
    if (Core::IEventProvider* pEvent = PersistentChangeEvent(pObject))
    {
        pEvent->AddListener(&m_persistentChangeCommand);
        if (tracking)
            pEvent->AddListener(&m_trackedChangeCommand);
    }
    // Entered even when the object has no change event: Unhook acts only on objects listed here,
    // and the metadata may still get listeners.
    m_hooked.push_back(pObject);
    const auto* pInfo = Runtime::QueryConstInterfaceAs<DataModel::IConstObjectInfo>(pObject);
    // An object keeps the chain it already has. A second one would not enter the map, since
    // emplace leaves an existing entry as it is, and nothing would own it.
    if (!pInfo || m_metadataListeners.count(pObject) != 0)
        return;
    if (MetadataHelperCallback* pChain = MakeMetadataListeners(*pInfo, tracking))
        m_metadataListeners.emplace(pObject, pChain);
}

void CSkinModel::Unhook(Runtime::IDynamicObject* pObject)
{
    const auto hooked = std::find(m_hooked.begin(), m_hooked.end(), pObject);
    if (hooked == m_hooked.end())
        return;
    m_hooked.erase(hooked);
    if (Core::IEventProvider* pEvent = PersistentChangeEvent(pObject))
    {
        pEvent->RemoveAllListeners(&m_persistentChangeCommand);
        pEvent->RemoveAllListeners(&m_trackedChangeCommand);
    }
    const auto found = m_metadataListeners.find(pObject);
    if (found == m_metadataListeners.end())
        return;
    MetadataHelperCallback* pChain = found->second;
    // The entry leaves the map before the chain is destroyed, so the map holds no pointer to a
    // chain that is going away.
    m_metadataListeners.erase(found);
    delete pChain;
}

// Builds a linked chain with a record for each serialisable metadata value that offers something
// to listen to, and calls itself for the value's own description. The caller owns the head; null
// means there was nothing to listen to.
MetadataHelperCallback* CSkinModel::MakeMetadataListeners(const DataModel::IConstObjectInfo& info, bool tracking)
{
    const Runtime::IClonableNamedObjectsFactory* pMetadata = info.GetMetadata();
    void* pContext = m_pThreadInvoker;
    MetadataHelperCallback* pHead = nullptr;
    MetadataHelperCallback* pLast = nullptr;
    if (!pMetadata)
        return nullptr;
    // The names copied: what is done with an entry may not disturb the iteration.
    for (const std::string& name : Containers::TakeIteratorTexts(pMetadata->CreateNamesIterator()))
    {
        const char* pName = name.c_str();
        const char* pSerializableId = Runtime::TTypeInfo<Serialization::IValueSerializable>::Id();
        auto* pSerializable =
            static_cast<Serialization::IValueSerializable*>(pMetadata->Create(pName, pSerializableId, pContext));
        // The object was created only to test whether the entry is serialisable; entries that are
        // not get no listeners.
        if (!pSerializable)
            continue;
        // When Release returns false, the object is still the caller's to delete. The nested
        // description below follows the same rule.
        if (!pMetadata->Release(pSerializable, pSerializableId))
            delete pSerializable;
        auto pRecord = std::make_unique<MetadataHelperCallback>();
        pRecord->m_pSource.reset(static_cast<Core::IValueChangedEventProvider*>(
            pMetadata->Create(pName, Runtime::TTypeInfo<Core::IValueChangedEventProvider>::Id(), pContext)));
        if (pRecord->m_pSource)
        {
            Core::IEventProvider& event = pRecord->m_pSource->GetValueChangedEvent();
            if (tracking)
                pRecord->m_pTracked = std::make_unique<CoreUtilities::CCallbackHelper>(event, &m_trackedChangeCommand);
            pRecord->m_pPersistent =
                std::make_unique<CoreUtilities::CCallbackHelper>(event, &m_persistentChangeCommand);
        }
        const char* pInfoId = Runtime::TTypeInfo<DataModel::IConstObjectInfo>::Id();
        if (auto* pNestedInfo = static_cast<DataModel::IConstObjectInfo*>(pMetadata->Create(pName, pInfoId, pContext)))
        {
            // The nested description is read during this call, so it is released only afterwards.
            pRecord->m_pNested = MakeMetadataListeners(*pNestedInfo, tracking);
            if (!pMetadata->Release(pNestedInfo, pInfoId))
                delete pNestedInfo;
        }
        // With neither an event nor a nested chain the record has no use, and its unique_ptr
        // destroys it here.
        if (!pRecord->m_pSource && !pRecord->m_pNested)
            continue;
        MetadataHelperCallback* pAdded = pRecord.release();
        (pLast ? pLast->m_pNext : pHead) = pAdded;
        // Appending at the tail keeps the chain in the order of the names; the first record also
        // becomes the head.
        pLast = pAdded;
    }
    return pHead;
}

const IAppObjectsDictionary& CSkinModel::GetPersistentObjects() const
{
    return m_persistent;
}

IAppObjectsDictionary& CSkinModel::GetPersistentObjects()
{
    return m_persistent;
}

Core::IEventProvider& CSkinModel::GetPersistentStateChangedEvent()
{
    return m_persistentChangeEvent;
}

// Hook attaches the tracked command to an object's own change event as well, so tracking is not
// limited to metadata.
Core::IEventProvider& CSkinModel::GetMetadataChangedEvent()
{
    return m_trackedChangeEvent;
}

void CSkinModel::NotifyPersistentChange()
{
    m_persistentChangeEvent.Notify();
}

void CSkinModel::NotifyTrackedChange()
{
    m_trackedChangeEvent.Notify();
}

void CSkinModel::CaptureState(CModelState& state, const Containers::IConstNamedAttributes* pContext,
                              bool incremental) const
{
    state.Capture(m_persistent, pContext, incremental);
}

bool CSkinModel::SaveState(CModelState& state, const Containers::IConstNamedAttributes* pContext, bool incremental)
{
    CaptureState(state, pContext, incremental);
    return true;
}

bool CSkinModel::LoadState(CModelState& state)
{
    if (!m_bEnabled)
    {
        state.Restore(m_persistent);
        return true;
    }
    // An enabled model is disabled while its objects are restored and enabled again afterwards; a
    // disabled one is restored as it is and stays disabled.
    Enable(false);
    state.Restore(m_persistent);
    Enable(true);
    return true;
}

bool CSkinModel::Serialize(Serialization::IWriteDataStream& stream) const
{
    CModelState state(m_factory.GetCallBackFactory());
    // A full capture, limited by the context that the stream carries.
    CaptureState(state, stream.GetContext(), false);
    return stream.WriteObject(kStateName, state);
}

// Returns whether the stream held a readable state, but the objects are restored either way, so a
// false result does not mean that nothing changed.
bool CSkinModel::Load(Serialization::IReadDataStream& stream)
{
    CModelState state(m_factory.GetCallBackFactory());
    const bool incremental = stream.IsIncremental();
    // An incremental read starts from the current objects' captured state, so the stream is read
    // over those values instead of into a fresh state.
    if (incremental)
        CaptureState(state, stream.GetContext(), true);
    const bool result = stream.ReadObject(kStateName, state);
    if (!result && !incremental)
    {
        // The emptied state resets only the objects that the stream's context admits.
        state.Reset();
        state.SetContext(stream.GetContext());
    }
    LoadState(state);
    return result;
}

bool CSkinModel::DeSerialize(Serialization::IReadDataStream& stream)
{
    return Load(stream);
}

} // namespace Vantry::AppEngine
