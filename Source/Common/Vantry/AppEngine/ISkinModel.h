#pragma once

#include "Vantry/Core/IEnable.h"
#include "Vantry/DataModel/Objects/CaptureKinds.h"
#include "Vantry/DataModel/TICaptureObjectProxy.h"
#include "Vantry/DataModel/TICaptureObjectTimerProxy.h"
#include "Vantry/DataModel/TICaptureObjectWrapper.h"
#include "Vantry/Serialization/ISerializable.h"

namespace Vantry::Containers {
class IConstNamedAttributes;
}

namespace Vantry::Core {
class IDestroy;
class IDisconnect;
class IEventProvider;
}

namespace Vantry::DataModel {
class IDisconnectAndPause;
namespace Objects {
class CCaptureParam;
class ICustomPropertyInitFactory;
class IConstAction;
class IConstActionWrapper;
class IConstCollection;
class ICollection;
class IConstObjectsGroup;
class IObjectsGroup;
}
}

namespace Vantry::Runtime {
class IDynamicObject;
}

namespace Vantry::System {
class IThreadInvoker;
class ITimerProvider;
}

namespace Vantry::AppEngine {

class CModelState;
class IAppObjectsDictionary;
class IAppScriptEngine;
class IAppScriptEngineFactory;
class ISkinModelExposure;

// The registry of the named objects of one model: objects registered under ids, with their
// derived objects, the lists of objects the model refreshes, pauses, disconnects and
// destroys, its id sets, its persistent state and its script engine. A model belongs to the
// thread of its timer provider and thread invoker and takes no lock.
//
// Registrations take (id, object, filter, ownership): with a filter that lacks the id the
// object is not entered and the call goes on as if it had been; ownership 1 hands the object
// to the model, which destroys it when cleared, in every case (refused or filtered out).
// They answer false when the id is taken or a derived object could not be made.
class ISkinModel : public virtual Serialization::ISerializable, public virtual Core::IEnable
{
public:
    using IParamWrapper = DataModel::TICaptureObjectWrapper<double, DataModel::Objects::IConstParamInfo>;
    using IConstParamWrapper = DataModel::TIConstCaptureObjectWrapper<double, DataModel::Objects::IConstParamInfo>;
    using IParamProxy = DataModel::TICaptureObjectProxy<DataModel::Objects::IConstCaptureParam, DataModel::Objects::ICaptureParam>;
    using IConstParamProxy = DataModel::TIConstCaptureObjectProxy<DataModel::Objects::IConstCaptureParam>;
    using IParamTimerProxy = DataModel::TICaptureObjectTimerProxy<DataModel::Objects::IConstCaptureParam, DataModel::Objects::ICaptureParam>;
    using IConstParamTimerProxy = DataModel::TIConstCaptureObjectTimerProxy<DataModel::Objects::IConstCaptureParam>;
    using ICurveWrapper = DataModel::TICaptureObjectWrapper<const Math::IFunction&, DataModel::Objects::IConstCurveInfo>;
    using IConstCurveWrapper = DataModel::TIConstCaptureObjectWrapper<const Math::IFunction&, DataModel::Objects::IConstCurveInfo>;
    using ICurveProxy = DataModel::TICaptureObjectProxy<DataModel::Objects::IConstCaptureCurve, DataModel::Objects::ICaptureCurve>;
    using IConstCurveProxy = DataModel::TIConstCaptureObjectProxy<DataModel::Objects::IConstCaptureCurve>;
    using ICurveTimerProxy = DataModel::TICaptureObjectTimerProxy<DataModel::Objects::IConstCaptureCurve, DataModel::Objects::ICaptureCurve>;
    using IConstCurveTimerProxy = DataModel::TIConstCaptureObjectTimerProxy<DataModel::Objects::IConstCaptureCurve>;
    using IStringWrapper = DataModel::TICaptureObjectWrapper<const char*, DataModel::Objects::IConstStringInfo>;
    using IConstStringWrapper = DataModel::TIConstCaptureObjectWrapper<const char*, DataModel::Objects::IConstStringInfo>;
    using IStringProxy = DataModel::TICaptureObjectProxy<DataModel::Objects::IConstCaptureString, DataModel::Objects::ICaptureString>;
    using IConstStringProxy = DataModel::TIConstCaptureObjectProxy<DataModel::Objects::IConstCaptureString>;
    using IStringTimerProxy = DataModel::TICaptureObjectTimerProxy<DataModel::Objects::IConstCaptureString, DataModel::Objects::ICaptureString>;
    using IConstStringTimerProxy = DataModel::TIConstCaptureObjectTimerProxy<DataModel::Objects::IConstCaptureString>;
    using ISurfaceWrapper = DataModel::TICaptureObjectWrapper<const Math::IBinaryFunction&, DataModel::Objects::IConstSurfaceInfo>;
    using IConstSurfaceWrapper = DataModel::TIConstCaptureObjectWrapper<const Math::IBinaryFunction&, DataModel::Objects::IConstSurfaceInfo>;
    using ISurfaceProxy = DataModel::TICaptureObjectProxy<DataModel::Objects::IConstCaptureSurface, DataModel::Objects::ICaptureSurface>;
    using IConstSurfaceProxy = DataModel::TIConstCaptureObjectProxy<DataModel::Objects::IConstCaptureSurface>;
    using ISurfaceTimerProxy = DataModel::TICaptureObjectTimerProxy<DataModel::Objects::IConstCaptureSurface, DataModel::Objects::ICaptureSurface>;
    using IConstSurfaceTimerProxy = DataModel::TIConstCaptureObjectTimerProxy<DataModel::Objects::IConstCaptureSurface>;
    using ICustomPropertyWrapper = DataModel::TICaptureObjectWrapper<const DataModel::Objects::IDynamicPropertyValue&, DataModel::Objects::IConstCustomPropertyInfo>;
    using IConstCustomPropertyWrapper = DataModel::TIConstCaptureObjectWrapper<const DataModel::Objects::IDynamicPropertyValue&, DataModel::Objects::IConstCustomPropertyInfo>;
    using ICustomPropertyProxy = DataModel::TICaptureObjectProxy<DataModel::Objects::IConstCaptureCustomProperty, DataModel::Objects::ICaptureCustomProperty>;
    using IConstCustomPropertyProxy = DataModel::TIConstCaptureObjectProxy<DataModel::Objects::IConstCaptureCustomProperty>;
    using ICustomPropertyTimerProxy = DataModel::TICaptureObjectTimerProxy<DataModel::Objects::IConstCaptureCustomProperty, DataModel::Objects::ICaptureCustomProperty>;
    using IConstCustomPropertyTimerProxy = DataModel::TIConstCaptureObjectTimerProxy<DataModel::Objects::IConstCaptureCustomProperty>;

    ~ISkinModel() override = default;

    // "" when empty.
    virtual const char* GetName() const = 0;
    virtual void SetName(const char* pName) = 0;
    virtual System::ITimerProvider* GetRefreshTimer() const = 0;
    virtual System::IThreadInvoker* GetThreadInvoker() const = 0;
    // The initialiser factory of custom-property values; objects registered before a change
    // keep the initialisers made for them.
    virtual DataModel::Objects::ICustomPropertyInitFactory* GetValueSerializerContext() const = 0;
    virtual DataModel::Objects::ICustomPropertyInitFactory* SetValueSerializerContext(
        DataModel::Objects::ICustomPropertyInitFactory* pContext) = 0;
    // Returns the previous factory (not owned).
    virtual IAppScriptEngineFactory* SetScriptEngineFactory(IAppScriptEngineFactory* pFactory) = 0;
    // Made by the factory on first request; null without a factory or when it makes none.
    virtual IAppScriptEngine* GetScriptEngine() = 0;
    virtual IAppScriptEngine* GetScriptEngineIfMade() const = 0;
    virtual bool SaveState(CModelState& state, const Containers::IConstNamedAttributes* pContext,
                           bool incremental) = 0;
    virtual bool LoadState(CModelState& state) = 0;

    // The model's own param, with a writable description.
    virtual bool AddConcreteParam(const char* pId, DataModel::Objects::CCaptureParam* pObject,
                                  ISkinModelExposure* pFilter, int ownership) = 0;
    virtual bool AddParam(const char* pId, DataModel::Objects::ICaptureParam* pObject, ISkinModelExposure* pFilter, int ownership) = 0;
    virtual bool AddDisconnectableParam(const char* pId, IParamWrapper* pObject, ISkinModelExposure* pFilter, int ownership) = 0;
    virtual bool AddParamProxy(const char* pId, IParamProxy* pObject, ISkinModelExposure* pFilter, int ownership) = 0;
    virtual bool AddParamWithTimerProxy(const char* pId, IParamTimerProxy* pObject, ISkinModelExposure* pFilter, int ownership) = 0;
    virtual bool AddConstParam(const char* pId, DataModel::Objects::IConstCaptureParam* pObject, ISkinModelExposure* pFilter, int ownership) = 0;
    virtual bool AddDisconnectableConstParam(const char* pId, IConstParamWrapper* pObject, ISkinModelExposure* pFilter, int ownership) = 0;
    virtual bool AddConstParamProxy(const char* pId, IConstParamProxy* pObject, ISkinModelExposure* pFilter, int ownership) = 0;
    virtual bool AddConstParamWithTimerProxy(const char* pId, IConstParamTimerProxy* pObject, ISkinModelExposure* pFilter, int ownership) = 0;
    virtual bool AddCurve(const char* pId, DataModel::Objects::ICaptureCurve* pObject, ISkinModelExposure* pFilter, int ownership) = 0;
    virtual bool AddCurveProxy(const char* pId, ICurveProxy* pObject, ISkinModelExposure* pFilter, int ownership) = 0;
    virtual bool AddCurveWithTimerProxy(const char* pId, ICurveTimerProxy* pObject, ISkinModelExposure* pFilter, int ownership) = 0;
    virtual bool AddConstCurve(const char* pId, DataModel::Objects::IConstCaptureCurve* pObject, ISkinModelExposure* pFilter, int ownership) = 0;
    virtual bool AddDisconnectableConstCurve(const char* pId, IConstCurveWrapper* pObject, ISkinModelExposure* pFilter, int ownership) = 0;
    virtual bool AddConstCurveProxy(const char* pId, IConstCurveProxy* pObject, ISkinModelExposure* pFilter, int ownership) = 0;
    virtual bool AddConstCurveWithTimerProxy(const char* pId, IConstCurveTimerProxy* pObject, ISkinModelExposure* pFilter, int ownership) = 0;
    virtual bool AddString(const char* pId, DataModel::Objects::ICaptureString* pObject, ISkinModelExposure* pFilter, int ownership) = 0;
    virtual bool AddDisconnectableString(const char* pId, IStringWrapper* pObject, ISkinModelExposure* pFilter, int ownership) = 0;
    virtual bool AddStringProxy(const char* pId, IStringProxy* pObject, ISkinModelExposure* pFilter, int ownership) = 0;
    virtual bool AddStringWithTimerProxy(const char* pId, IStringTimerProxy* pObject, ISkinModelExposure* pFilter, int ownership) = 0;
    virtual bool AddConstString(const char* pId, DataModel::Objects::IConstCaptureString* pObject, ISkinModelExposure* pFilter, int ownership) = 0;
    virtual bool AddDisconnectableConstString(const char* pId, IConstStringWrapper* pObject, ISkinModelExposure* pFilter, int ownership) = 0;
    virtual bool AddConstStringProxy(const char* pId, IConstStringProxy* pObject, ISkinModelExposure* pFilter, int ownership) = 0;
    virtual bool AddConstStringWithTimerProxy(const char* pId, IConstStringTimerProxy* pObject, ISkinModelExposure* pFilter, int ownership) = 0;
    virtual bool AddSurface(const char* pId, DataModel::Objects::ICaptureSurface* pObject, ISkinModelExposure* pFilter, int ownership) = 0;
    virtual bool AddSurfaceProxy(const char* pId, ISurfaceProxy* pObject, ISkinModelExposure* pFilter, int ownership) = 0;
    virtual bool AddSurfaceWithTimerProxy(const char* pId, ISurfaceTimerProxy* pObject, ISkinModelExposure* pFilter, int ownership) = 0;
    virtual bool AddConstSurface(const char* pId, DataModel::Objects::IConstCaptureSurface* pObject, ISkinModelExposure* pFilter, int ownership) = 0;
    virtual bool AddDisconnectableConstSurface(const char* pId, IConstSurfaceWrapper* pObject, ISkinModelExposure* pFilter, int ownership) = 0;
    virtual bool AddConstSurfaceProxy(const char* pId, IConstSurfaceProxy* pObject, ISkinModelExposure* pFilter, int ownership) = 0;
    virtual bool AddConstSurfaceWithTimerProxy(const char* pId, IConstSurfaceTimerProxy* pObject, ISkinModelExposure* pFilter, int ownership) = 0;
    virtual bool AddCustomProperty(const char* pId, DataModel::Objects::ICaptureCustomProperty* pObject, ISkinModelExposure* pFilter, int ownership) = 0;
    virtual bool AddCustomPropertyProxy(const char* pId, ICustomPropertyProxy* pObject, ISkinModelExposure* pFilter, int ownership) = 0;
    virtual bool AddCustomPropertyWithTimerProxy(const char* pId, ICustomPropertyTimerProxy* pObject, ISkinModelExposure* pFilter, int ownership) = 0;
    virtual bool AddConstCustomProperty(const char* pId, DataModel::Objects::IConstCaptureCustomProperty* pObject, ISkinModelExposure* pFilter, int ownership) = 0;
    virtual bool AddConstCustomPropertyProxy(const char* pId, IConstCustomPropertyProxy* pObject, ISkinModelExposure* pFilter, int ownership) = 0;
    virtual bool AddConstCustomPropertyWithTimerProxy(const char* pId, IConstCustomPropertyTimerProxy* pObject, ISkinModelExposure* pFilter, int ownership) = 0;
    virtual bool AddAction(const char* pId, DataModel::Objects::IConstAction* pObject, ISkinModelExposure* pFilter,
                           int ownership) = 0;
    virtual bool AddDisconnectableAction(const char* pId, DataModel::Objects::IConstActionWrapper* pObject,
                                         ISkinModelExposure* pFilter, int ownership) = 0;
    virtual bool AddConstCollection(const char* pId, DataModel::Objects::IConstCollection* pObject,
                                    ISkinModelExposure* pFilter, int ownership) = 0;
    virtual bool AddCollection(const char* pId, DataModel::Objects::ICollection* pObject, ISkinModelExposure* pFilter,
                               int ownership) = 0;
    // The filter is not consulted.
    virtual bool AddEventProvider(const char* pId, Core::IEventProvider* pObject, ISkinModelExposure* pFilter,
                                  int ownership) = 0;
    virtual bool AddGroup(const char* pId, DataModel::Objects::IObjectsGroup* pObject, ISkinModelExposure* pFilter,
                          int ownership) = 0;
    virtual bool AddConstGroup(const char* pId, DataModel::Objects::IConstObjectsGroup* pObject,
                               ISkinModelExposure* pFilter, int ownership) = 0;

    // Paused while the model is disabled (at once when it is), resumed when it is enabled,
    // disconnected with the model.
    virtual void AddPausable(DataModel::IDisconnectAndPause* pObject, int ownership) = 0;
    virtual void AddDisconnectable(Core::IDisconnect* pObject, int ownership) = 0;
    // Takes every entry of the object off the disconnect list; nothing is called on it.
    virtual void RemoveDisconnectable(Core::IDisconnect* pObject) = 0;
    // The holder is destroyed when the model is cleared, newest first.
    virtual void TakeOwnership(Core::IDestroy* pHolder) = 0;

    virtual ISkinModelExposure& GetReferencedIds() = 0;
    virtual ISkinModelExposure& GetScriptExposedIds() = 0;
    // Allows or holds back the delivery of the refresh proxies.
    virtual void SetRefreshActive(bool active) = 0;

    // The object (looked up in the object registry when null) is entered in the persistent,
    // respectively script-exposed, registry. A persistent object's changes, and those of the
    // serialisable metadata values of its description, then raise the persistent-change
    // event, and with tracking the tracked-change event too; a second entry of the same id fails.
    virtual bool AddPersistentObject(const char* pId, Runtime::IDynamicObject* pObject, bool tracking) = 0;
    virtual bool AddScriptExposedObject(const char* pId, Runtime::IDynamicObject* pObject) = 0;

    virtual const IAppObjectsDictionary& GetScriptExposedObjects() const = 0;
    virtual IAppObjectsDictionary& GetScriptExposedObjects() = 0;
    virtual const IAppObjectsDictionary& GetPersistentObjects() const = 0;
    virtual IAppObjectsDictionary& GetPersistentObjects() = 0;
    virtual const IAppObjectsDictionary& GetObjects() const = 0;
    virtual IAppObjectsDictionary& GetObjects() = 0;

    // Removes the id from the script-exposed, persistent and object registries and stops its
    // change events; derived objects and list entries stay.
    virtual void RemoveObject(const char* pId) = 0;

    // Fired for every change of a persistent object; the second only for tracked ones.
    virtual Core::IEventProvider& GetPersistentStateChangedEvent() = 0;
    virtual Core::IEventProvider& GetMetadataChangedEvent() = 0;
};

} // namespace Vantry::AppEngine
