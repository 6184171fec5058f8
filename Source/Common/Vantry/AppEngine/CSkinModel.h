#pragma once

#include "Vantry/AppEngine/CAppObjectsDictionary.h"
#include "Vantry/AppEngine/CSkinModelExposure.h"
#include "Vantry/AppEngine/ISkinModel.h"
#include "Vantry/Core/CEventProvider.h"
#include "Vantry/Core/TCommand.h"
#include "Vantry/DataModel/ModelValueSerializerFactory.h"

#include <cstddef>
#include <functional>
#include <memory>
#include <string>
#include <string_view>
#include <unordered_map>
#include <vector>

namespace Vantry::Core {
class IMessageLog;
}

namespace Vantry::DataModel {
class IProxyValueUpdate;
}

namespace Vantry::AppEngine {

class MetadataHelperCallback;

// The skin model: see ISkinModel. Created disabled and empty; used on one thread.
// The derived objects of a registration whose derived ids the filter admits, all and for
// good, are made on the first look-up of one of them (or of a listing of the registry),
// unless the registry's additions are watched.
class CSkinModel : public virtual ISkinModel, private IDeferredObjects
{
public:
    // The interface id under which a timer proxy's dynamic object answers its IRefreshTime.
    static constexpr const char* kRefreshTimeInterfaceId = "{27D125AE-F5BF-49a3-BFC1-50C5E94910B9}";

    // None is owned; each may be null.
    CSkinModel(System::ITimerProvider* pTimerProvider, System::IThreadInvoker* pThreadInvoker,
               DataModel::Objects::ICustomPropertyInitFactory* pContext, Core::IMessageLog* pLog);
    // Disconnects and clears.
    ~CSkinModel() override;

    CSkinModel(const CSkinModel&) = delete;
    CSkinModel& operator=(const CSkinModel&) = delete;

    // Writes the persistent state as the object "state".
    bool Serialize(Serialization::IWriteDataStream& stream) const override;

    const char* GetName() const override;
    void SetName(const char* pName) override;
    System::ITimerProvider* GetRefreshTimer() const override;
    System::IThreadInvoker* GetThreadInvoker() const override;
    DataModel::Objects::ICustomPropertyInitFactory* GetValueSerializerContext() const override;
    DataModel::Objects::ICustomPropertyInitFactory* SetValueSerializerContext(
        DataModel::Objects::ICustomPropertyInitFactory* pContext) override;
    IAppScriptEngineFactory* SetScriptEngineFactory(IAppScriptEngineFactory* pFactory) override;
    IAppScriptEngine* GetScriptEngine() override;
    IAppScriptEngine* GetScriptEngineIfMade() const override;
    bool SaveState(CModelState& state, const Containers::IConstNamedAttributes* pContext, bool incremental) override;
    bool LoadState(CModelState& state) override;

    bool AddConcreteParam(const char* pId, DataModel::Objects::CCaptureParam* pObject, ISkinModelExposure* pFilter,
                          int ownership) override;
    bool AddParam(const char* pId, DataModel::Objects::ICaptureParam* pObject, ISkinModelExposure* pFilter, int ownership) override;
    bool AddDisconnectableParam(const char* pId, IParamWrapper* pObject, ISkinModelExposure* pFilter, int ownership) override;
    bool AddParamProxy(const char* pId, IParamProxy* pObject, ISkinModelExposure* pFilter, int ownership) override;
    bool AddParamWithTimerProxy(const char* pId, IParamTimerProxy* pObject, ISkinModelExposure* pFilter, int ownership) override;
    bool AddConstParam(const char* pId, DataModel::Objects::IConstCaptureParam* pObject, ISkinModelExposure* pFilter, int ownership) override;
    bool AddDisconnectableConstParam(const char* pId, IConstParamWrapper* pObject, ISkinModelExposure* pFilter, int ownership) override;
    bool AddConstParamProxy(const char* pId, IConstParamProxy* pObject, ISkinModelExposure* pFilter, int ownership) override;
    bool AddConstParamWithTimerProxy(const char* pId, IConstParamTimerProxy* pObject, ISkinModelExposure* pFilter, int ownership) override;
    bool AddCurve(const char* pId, DataModel::Objects::ICaptureCurve* pObject, ISkinModelExposure* pFilter, int ownership) override;
    bool AddCurveProxy(const char* pId, ICurveProxy* pObject, ISkinModelExposure* pFilter, int ownership) override;
    bool AddCurveWithTimerProxy(const char* pId, ICurveTimerProxy* pObject, ISkinModelExposure* pFilter, int ownership) override;
    bool AddConstCurve(const char* pId, DataModel::Objects::IConstCaptureCurve* pObject, ISkinModelExposure* pFilter, int ownership) override;
    bool AddDisconnectableConstCurve(const char* pId, IConstCurveWrapper* pObject, ISkinModelExposure* pFilter, int ownership) override;
    bool AddConstCurveProxy(const char* pId, IConstCurveProxy* pObject, ISkinModelExposure* pFilter, int ownership) override;
    bool AddConstCurveWithTimerProxy(const char* pId, IConstCurveTimerProxy* pObject, ISkinModelExposure* pFilter, int ownership) override;
    bool AddString(const char* pId, DataModel::Objects::ICaptureString* pObject, ISkinModelExposure* pFilter, int ownership) override;
    bool AddDisconnectableString(const char* pId, IStringWrapper* pObject, ISkinModelExposure* pFilter, int ownership) override;
    bool AddStringProxy(const char* pId, IStringProxy* pObject, ISkinModelExposure* pFilter, int ownership) override;
    bool AddStringWithTimerProxy(const char* pId, IStringTimerProxy* pObject, ISkinModelExposure* pFilter, int ownership) override;
    bool AddConstString(const char* pId, DataModel::Objects::IConstCaptureString* pObject, ISkinModelExposure* pFilter, int ownership) override;
    bool AddDisconnectableConstString(const char* pId, IConstStringWrapper* pObject, ISkinModelExposure* pFilter, int ownership) override;
    bool AddConstStringProxy(const char* pId, IConstStringProxy* pObject, ISkinModelExposure* pFilter, int ownership) override;
    bool AddConstStringWithTimerProxy(const char* pId, IConstStringTimerProxy* pObject, ISkinModelExposure* pFilter, int ownership) override;
    bool AddSurface(const char* pId, DataModel::Objects::ICaptureSurface* pObject, ISkinModelExposure* pFilter, int ownership) override;
    bool AddSurfaceProxy(const char* pId, ISurfaceProxy* pObject, ISkinModelExposure* pFilter, int ownership) override;
    bool AddSurfaceWithTimerProxy(const char* pId, ISurfaceTimerProxy* pObject, ISkinModelExposure* pFilter, int ownership) override;
    bool AddConstSurface(const char* pId, DataModel::Objects::IConstCaptureSurface* pObject, ISkinModelExposure* pFilter, int ownership) override;
    bool AddDisconnectableConstSurface(const char* pId, IConstSurfaceWrapper* pObject, ISkinModelExposure* pFilter, int ownership) override;
    bool AddConstSurfaceProxy(const char* pId, IConstSurfaceProxy* pObject, ISkinModelExposure* pFilter, int ownership) override;
    bool AddConstSurfaceWithTimerProxy(const char* pId, IConstSurfaceTimerProxy* pObject, ISkinModelExposure* pFilter, int ownership) override;
    bool AddCustomProperty(const char* pId, DataModel::Objects::ICaptureCustomProperty* pObject, ISkinModelExposure* pFilter, int ownership) override;
    bool AddCustomPropertyProxy(const char* pId, ICustomPropertyProxy* pObject, ISkinModelExposure* pFilter, int ownership) override;
    bool AddCustomPropertyWithTimerProxy(const char* pId, ICustomPropertyTimerProxy* pObject, ISkinModelExposure* pFilter, int ownership) override;
    bool AddConstCustomProperty(const char* pId, DataModel::Objects::IConstCaptureCustomProperty* pObject, ISkinModelExposure* pFilter, int ownership) override;
    bool AddConstCustomPropertyProxy(const char* pId, IConstCustomPropertyProxy* pObject, ISkinModelExposure* pFilter, int ownership) override;
    bool AddConstCustomPropertyWithTimerProxy(const char* pId, IConstCustomPropertyTimerProxy* pObject, ISkinModelExposure* pFilter, int ownership) override;
    bool AddAction(const char* pId, DataModel::Objects::IConstAction* pObject, ISkinModelExposure* pFilter,
                   int ownership) override;
    bool AddDisconnectableAction(const char* pId, DataModel::Objects::IConstActionWrapper* pObject,
                                 ISkinModelExposure* pFilter, int ownership) override;
    bool AddConstCollection(const char* pId, DataModel::Objects::IConstCollection* pObject,
                            ISkinModelExposure* pFilter, int ownership) override;
    bool AddCollection(const char* pId, DataModel::Objects::ICollection* pObject, ISkinModelExposure* pFilter,
                       int ownership) override;
    bool AddEventProvider(const char* pId, Core::IEventProvider* pObject, ISkinModelExposure* pFilter,
                          int ownership) override;
    bool AddGroup(const char* pId, DataModel::Objects::IObjectsGroup* pObject, ISkinModelExposure* pFilter,
                  int ownership) override;
    bool AddConstGroup(const char* pId, DataModel::Objects::IConstObjectsGroup* pObject, ISkinModelExposure* pFilter,
                       int ownership) override;

    void AddPausable(DataModel::IDisconnectAndPause* pObject, int ownership) override;
    void AddDisconnectable(Core::IDisconnect* pObject, int ownership) override;
    void RemoveDisconnectable(Core::IDisconnect* pObject) override;
    void TakeOwnership(Core::IDestroy* pHolder) override;

    ISkinModelExposure& GetReferencedIds() override;
    ISkinModelExposure& GetScriptExposedIds() override;
    void SetRefreshActive(bool active) override;

    bool AddPersistentObject(const char* pId, Runtime::IDynamicObject* pObject, bool tracking) override;
    bool AddScriptExposedObject(const char* pId, Runtime::IDynamicObject* pObject) override;

    const IAppObjectsDictionary& GetScriptExposedObjects() const override;
    IAppObjectsDictionary& GetScriptExposedObjects() override;
    const IAppObjectsDictionary& GetPersistentObjects() const override;
    IAppObjectsDictionary& GetPersistentObjects() override;
    const IAppObjectsDictionary& GetObjects() const override;
    IAppObjectsDictionary& GetObjects() override;

    void RemoveObject(const char* pId) override;

    Core::IEventProvider& GetPersistentStateChangedEvent() override;
    Core::IEventProvider& GetMetadataChangedEvent() override;

    // Disables the model, stops the change events of the persistent objects (the registries
    // keep them), disconnects every entry of the disconnect list and then of the pausable
    // list, and empties the lists.
    void DisconnectAll();
    // DisconnectAll, then drops the derived objects not made yet, empties the registries,
    // destroys the owned objects newest first, empties the id sets and destroys the script
    // engine.
    void Clear();
    // Reads the object "state" and applies it.
    bool Load(Serialization::IReadDataStream& stream);
    bool DeSerialize(Serialization::IReadDataStream& stream) override;
    bool IsEnabled() const override;
    // Enabling updates the refresh list and resumes the pausable list; disabling pauses it.
    // The enabled-changed event fires only on a change.
    void Enable(bool enable);
    void SetEnabled(bool enabled) override;
    Core::IEventProvider& GetEnabledChangedEvent();
    Core::IEventProvider& GetEnableChangedEvent() const override;

    // Holds back the objects that make(id) enters under the id, and their derived objects,
    // until the id or an id under it is looked up, or the registry is listed; make is then
    // called once, with the id. False, and nothing held, when the id or an id under it was
    // entered or is held back already: the caller then registers at once.
    bool DeferObjects(const char* pId, std::function<void(const std::string&)> make);

    // Sets the log (not owned, may be null) of the object registry.
    void SetMessageLog(Core::IMessageLog* pLog);

private:
    // Registers a value object wrapped as C; the form (plain, disconnectable, proxy, timer
    // proxy) follows from the object's type O.
    template <class C, class O>
    bool AddValue(const char* pId, O* pObject, ISkinModelExposure* pFilter, int ownership);
    template <class O>
    bool AddCollectionObject(const char* pId, O* pObject, ISkinModelExposure* pFilter, int ownership,
                             Runtime::IDynamicObject* (DataModel::ModelValueSerializerFactory::*pWrap)(O*, bool, int)
                                 const);
    // The registration of an objects group; its metadata and capture objects come with the
    // derived objects.
    template <class O>
    bool AddGroupObject(const char* pId, O* pObject, ISkinModelExposure* pFilter, int ownership,
                        Runtime::IDynamicObject* (DataModel::ModelValueSerializerFactory::*pWrap)(O*, bool, int) const);
    // The derived objects of a registration that follow its description objects; true when
    // every one of them was made.
    template <class C, class O>
    bool AddDerivedObjects(const char* pId, C* pCapture, O* pObject, ISkinModelExposure* pFilter);
    // AddDerivedObjects, or the same made on demand when deferrable (CanDefer before the
    // registration entered anything); true when deferred.
    template <class C, class O>
    bool AddOrDeferDerivedObjects(const char* pId, C* pCapture, O* pObject, ISkinModelExposure* pFilter,
                                  bool deferrable);
    // True when the derived objects of the id may wait: the filter admits every id under it
    // and no entry under it exists, so making them later gives what making them now would.
    bool CanDefer(const char* pId, const ISkinModelExposure* pFilter);
    bool MakeObjectsAt(std::string_view id) override;
    void MakeAllObjects() override;
    void MakeObjectsUnder(const std::function<bool(std::string_view)>& wanted) override;
    // One derived value: when the filter admits id, the object that make() builds is entered
    // under it, owned by the model with the holder make() may hand back, and gets its
    // ".value_changed" entry; a refused id destroys both.
    template <class I, class Make>
    bool AddDerivedValue(const std::string& id, ISkinModelExposure* pFilter, Make make);
    // The ".value_changed" entry of a value registered under pId.
    template <class V>
    bool AddValueChangedEntry(const char* pId, V* pValue, ISkinModelExposure* pFilter);
    template <class C>
    bool AddCaptureState(const std::string& id, C* pObject, ISkinModelExposure* pFilter);
    bool AddCaptureActions(const std::string& id, Core::ICapture* pCapture, ISkinModelExposure* pFilter);
    bool AddDescriptionValues(const std::string& id, const DataModel::Objects::IConstParamInfo& info,
                              ISkinModelExposure* pFilter);
    bool AddDescriptionValues(const std::string& id, DataModel::Objects::CParamInfo& info, ISkinModelExposure* pFilter);
    bool AddTextValue(const std::string& id, DataModel::Objects::IConstCaptureParam* pParam,
                      ISkinModelExposure* pFilter);
    bool AddMetadataObjects(const std::string& id, const DataModel::IConstObjectInfo& info,
                            ISkinModelExposure* pFilter);
    bool AddMetadataObject(const char* pId, const Runtime::IClonableNamedObjectsFactory& metadata, const char* pName,
                           ISkinModelExposure* pFilter);
    bool AddDescription(const char* pId, const char* pSuffix, const DataModel::Objects::IConstParamInfo& info,
                        ISkinModelExposure* pFilter);
    bool AddDescriptions(const char* pId, const DataModel::Objects::IConstParamInfo& info, ISkinModelExposure* pFilter);
    bool AddDescriptions(const char* pId, const DataModel::Objects::IConstCurveInfo& info, ISkinModelExposure* pFilter);
    bool AddDescriptions(const char* pId, const DataModel::Objects::IConstSurfaceInfo& info,
                         ISkinModelExposure* pFilter);
    bool AddDescriptions(const char*, const DataModel::Objects::IConstStringInfo&, ISkinModelExposure*)
    {
        return true;
    }
    bool AddDescriptions(const char*, const DataModel::Objects::IConstCustomPropertyInfo&, ISkinModelExposure*)
    {
        return true;
    }
    static bool Admits(const ISkinModelExposure* pFilter, const char* pId);
    // Takes the object over as a T, without a holder of its own; a null one is skipped.
    template <class T>
    void Own(T* pObject)
    {
        if (pObject)
            m_owned.push_back(SOwned{pObject, [](void* p) { delete static_cast<T*>(p); }});
    }
    void CaptureState(CModelState& state, const Containers::IConstNamedAttributes* pContext, bool incremental) const;
    // Adds the change commands to a persistent object's change event and listens to the
    // serialisable metadata values of its description.
    void Hook(Runtime::IDynamicObject* pObject, bool tracking);
    void Unhook(Runtime::IDynamicObject* pObject);
    // The chain of listeners on the serialisable metadata values of a description; null when empty.
    MetadataHelperCallback* MakeMetadataListeners(const DataModel::IConstObjectInfo& info, bool tracking);
    void NotifyPersistentChange();
    void NotifyTrackedChange();

    // Declaration order follows the model's data model.
    std::vector<DataModel::IDisconnectAndPause*> m_pausable;
    std::vector<Core::IDisconnect*> m_disconnect;
    std::vector<DataModel::IProxyValueUpdate*> m_refresh;
    // An owned object and the deletion through its type as it was handed over.
    struct SOwned
    {
        void* pObject;
        void (*destroy)(void*);
    };
    // Oldest first; destroyed from the back.
    std::vector<SOwned> m_owned;
    System::ITimerProvider* m_pTimerProvider;
    System::IThreadInvoker* m_pThreadInvoker;
    CAppObjectsDictionary m_persistent;
    // Persistent objects, by identity, to their metadata listeners (owned).
    std::unordered_map<const Runtime::IDynamicObject*, MetadataHelperCallback*> m_metadataListeners;
    // The hooked persistent objects, in the order they were entered.
    std::vector<Runtime::IDynamicObject*> m_hooked;
    CAppObjectsDictionary m_scriptExposed;
    CAppObjectsDictionary m_objects;
    struct SHash
    {
        using is_transparent = void;
        std::size_t operator()(std::string_view text) const { return std::hash<std::string_view>()(text); }
    };
    // What is held back under an id: the derived objects of its registration, or (whole) a
    // registration under the id itself with its derived objects.
    struct SDeferred
    {
        std::function<void(const std::string&)> make;
        bool whole = false;
    };
    std::unordered_map<std::string, SDeferred, SHash, std::equal_to<>> m_deferred;
    std::string m_name;
    Core::CEventProvider m_trackedChangeEvent;
    Core::CEventProvider m_persistentChangeEvent;
    mutable Core::CEventProvider m_enabledChangedEvent;
    Core::TCommand<CSkinModel> m_persistentChangeCommand;
    Core::TCommand<CSkinModel> m_trackedChangeCommand;
    bool m_bEnabled = false;
    CSkinModelExposure m_referencedIds;
    CSkinModelExposure m_scriptExposedIds;
    IAppScriptEngineFactory* m_pScriptEngineFactory = nullptr;
    std::unique_ptr<IAppScriptEngine> m_pScriptEngine;
    DataModel::ModelValueSerializerFactory m_factory;
};

} // namespace Vantry::AppEngine
