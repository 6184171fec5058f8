#pragma once

#include "Vantry/DataModel/Objects/CaptureKinds.h"
#include "Vantry/Runtime/IDynamicObject.h"

namespace Vantry::DataModel {

class IDataModelPersistencyPolicy;

namespace Objects {
class ICustomPropertyInitFactory;
class IConstAction;
class IConstCollection;
class ICollection;
class IConstObjectsGroup;
class IObjectsGroup;
}

// Wraps model objects into the dynamic objects of a registry: the object's own interfaces
// plus its value serializers. Each operation returns a new dynamic object the caller owns;
// the object itself is deleted with it only when `owned` is set. `extraInterfaces` is the
// number of interfaces the caller will add, a sizing hint. A read-only object answers
// IValueSerialize; a writable one also IValueSerializable and IValueDeSerialize (one
// writable serializer) besides its own separate read-only serializer.
class ModelValueSerializerFactory
{
public:
    // Neither is owned; both may be null.
    explicit ModelValueSerializerFactory(const IDataModelPersistencyPolicy* pPolicy = nullptr,
        Objects::ICustomPropertyInitFactory* pCallBackFactory = nullptr);

    Runtime::IDynamicObject* CreateParamSerializer(Objects::IConstCaptureParam* pObject, bool owned, int extraInterfaces = 0) const;
    Runtime::IDynamicObject* CreateParamDeSerializer(Objects::ICaptureParam* pObject, bool owned, int extraInterfaces = 0) const;
    Runtime::IDynamicObject* CreateCurveSerializer(Objects::IConstCaptureCurve* pObject, bool owned, int extraInterfaces = 0) const;
    Runtime::IDynamicObject* CreateCurveDeSerializer(Objects::ICaptureCurve* pObject, bool owned, int extraInterfaces = 0) const;
    Runtime::IDynamicObject* CreateSurfaceSerializer(Objects::IConstCaptureSurface* pObject, bool owned, int extraInterfaces = 0) const;
    Runtime::IDynamicObject* CreateSurfaceDeSerializer(Objects::ICaptureSurface* pObject, bool owned, int extraInterfaces = 0) const;
    Runtime::IDynamicObject* CreateStringSerializer(Objects::IConstCaptureString* pObject, bool owned, int extraInterfaces = 0) const;
    Runtime::IDynamicObject* CreateStringDeSerializer(Objects::ICaptureString* pObject, bool owned, int extraInterfaces = 0) const;
    Runtime::IDynamicObject* CreatePropertySerializer(
        Objects::IConstCaptureCustomProperty* pObject, bool owned, int extraInterfaces = 0) const;
    // Also IFileLoader; with a callback factory the deserializer and the loader each get
    // their own initialiser.
    Runtime::IDynamicObject* CreatePropertyDeSerializer(
        Objects::ICaptureCustomProperty* pObject, bool owned, int extraInterfaces = 0) const;
    Runtime::IDynamicObject* CreateActionObject(Objects::IConstAction* pAction, bool owned, int extraInterfaces = 0) const;
    Runtime::IDynamicObject* CreateCollectionObject(
        Objects::IConstCollection* pCollection, bool owned, int extraInterfaces = 0) const;
    Runtime::IDynamicObject* CreateWritableCollectionObject(
        Objects::ICollection* pCollection, bool owned, int extraInterfaces = 0) const;
    Runtime::IDynamicObject* CreateGroupContentSerializer(
        Objects::IConstObjectsGroup* pGroup, bool owned, int extraInterfaces = 0) const;
    Runtime::IDynamicObject* CreateGroupContentDeSerializer(
        Objects::IObjectsGroup* pGroup, bool owned, int extraInterfaces = 0) const;

    const IDataModelPersistencyPolicy* GetPolicy() const { return m_pPolicy; }
    Objects::ICustomPropertyInitFactory* GetCallBackFactory() const { return m_pCallBackFactory; }

private:
    const IDataModelPersistencyPolicy* m_pPolicy;
    Objects::ICustomPropertyInitFactory* m_pCallBackFactory;
};

} // namespace Vantry::DataModel
