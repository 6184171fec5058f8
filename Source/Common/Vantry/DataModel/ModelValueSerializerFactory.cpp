/*
 * Builds the dynamic objects through which a model object is reached by asking for an interface.
 * Most public operations choose the serializer type and pass on to shared helpers, which register
 * the read-only part first and then, for a writable object, the writable interfaces and the
 * deserializer. The model object is registered under several interfaces, but the caller's
 * ownership flag goes with one of them. The policy is handed to the group serializers and the
 * callback factory serves writable custom properties.
 */
#include "Vantry/DataModel/ModelValueSerializerFactory.h"

#include "Vantry/DataModel/CCustomPropertyFileLoader.h"
#include "Vantry/DataModel/CObjectsGroupContentValueSerializer.h"
#include "Vantry/DataModel/ModelValueSerializers.h"
#include "Vantry/DataModel/Objects/IAction.h"
#include "Vantry/DataModel/Objects/ICollection.h"
#include "Vantry/DataModel/Objects/IObjectsGroup.h"
#include "Vantry/Runtime/CDynamicObject.h"

namespace Vantry::DataModel {

namespace {

// The interfaces of a read-only object and of a writable one, beyond the caller's.
constexpr int kConstInterfaces = 5;
// Five from CreateConstObject, two from AddWritableInterfaces and two from AddValueDeSerializer;
// keep it in step with those helpers.
constexpr int kWritableInterfaces = 9;
// The nine of a writable object plus IFileLoader.
constexpr int kPropertyInterfaces = 10;

// The description interface offers const operations only; answer it to both queries.
void AddObjectInfo(Runtime::CDynamicObject& object, const IConstObjectInfo& info)
{
    object.AddInterfaceOf<IConstObjectInfo>(const_cast<IConstObjectInfo*>(&info), false);
}

// The read-only part: object, value-changed provider, capture state, description, serializer.
template <class IConst>
Runtime::CDynamicObject* CreateConstObject(IConst* pObject, bool owned, int expected, Serialization::IValueSerialize* pSerializer)
{
    // Calls GetInfo() on pObject below, so callers must have ruled out null.
    auto* pDynamic = new Runtime::CDynamicObject(expected);
    // The only registration here that carries the caller's flag. Those below expose the same
    // object again and pass false, since a second owner would delete it twice.
    pDynamic->AddInterfaceOf<IConst>(pObject, owned);
    pDynamic->AddInterfaceOf<Core::IValueChangedEventProvider>(pObject, false);
    pDynamic->AddInterfaceOf<Core::IConstCapture>(pObject, false);
    AddObjectInfo(*pDynamic, pObject->GetInfo());
    // Owned whatever the flag for the model object says, because callers allocate the serializer
    // just for this dynamic object.
    pDynamic->AddInterfaceOf<Serialization::IValueSerialize>(pSerializer, true);
    return pDynamic;
}

// Ownership of a writable object goes with its writable interface, which is why callers pass false
// to CreateConstObject for that object.
template <class I, class IConst>
void AddWritableInterfaces(Runtime::CDynamicObject& dynamic, I* pObject, bool owned)
{
    dynamic.AddInterfaceOf<I>(pObject, owned);
    dynamic.AddInterfaceOf<Core::ICapture>(pObject, false);
}

// One serializer under two interfaces, owned through the first alone. DeSerializeModelObjectValue
// looks for IValueDeSerialize, while the metadata writer looks for IValueSerializable.
void AddValueDeSerializer(Runtime::CDynamicObject& dynamic, Serialization::IValueSerializable* pSerializer)
{
    dynamic.AddInterfaceOf<Serialization::IValueSerializable>(pSerializer, true);
    dynamic.AddInterfaceOf<Serialization::IValueDeSerialize>(pSerializer, false);
}

template <class IConst, class I, template <class> class Serializer, template <class> class DeSerializer>
Runtime::IDynamicObject* CreateWritableObject(I* pObject, bool owned, int extraInterfaces)
{
    // Tested before anything is allocated, as both serializers are built from the dereferenced
    // object.
    if (pObject == nullptr)
        return nullptr;
    IConst* pConst = pObject;
    // With extraInterfaces at 2 the object is sized for 9 + 2 = 11 interfaces.
    Runtime::CDynamicObject* pDynamic = CreateConstObject<IConst>(
        pConst, false, kWritableInterfaces + extraInterfaces, new Serializer<IConst>(*pConst));
    AddWritableInterfaces<I, IConst>(*pDynamic, pObject, owned);
    AddValueDeSerializer(*pDynamic, new DeSerializer<I>(*pObject));
    return pDynamic;
}

// No writable interface follows that could carry the ownership flag, so it goes straight to
// CreateConstObject.
template <class IConst, template <class> class Serializer>
Runtime::IDynamicObject* CreateReadOnlyObject(IConst* pObject, bool owned, int extraInterfaces)
{
    if (pObject == nullptr)
        return nullptr;
    return CreateConstObject<IConst>(pObject, owned, kConstInterfaces + extraInterfaces, new Serializer<IConst>(*pObject));
}

// Registers no serializer, so SerializeModelObjectValue returns false for the result unless the
// caller adds one.
template <class I>
Runtime::IDynamicObject* CreateSingleInterfaceObject(I* pObject, bool owned, int extraInterfaces)
{
    if (pObject == nullptr)
        return nullptr;
    auto* pDynamic = new Runtime::CDynamicObject(1 + extraInterfaces);
    pDynamic->AddInterfaceOf<I>(pObject, owned);
    return pDynamic;
}

} // namespace

// Stores the raw pointers, so both objects must outlive the factory's use of them.
ModelValueSerializerFactory::ModelValueSerializerFactory(
    const IDataModelPersistencyPolicy* pPolicy, Objects::ICustomPropertyInitFactory* pCallBackFactory)
    : m_pPolicy(pPolicy), m_pCallBackFactory(pCallBackFactory)
{
}

// Params and strings use the ModelValueSerializer family; curves, surfaces and custom properties
// use the ModelTypedValueSerializer one. The read-only and writable operations of a kind name the
// same read-only serializer, so a query for IValueSerialize finds the same writer type in both.
Runtime::IDynamicObject* ModelValueSerializerFactory::CreateParamSerializer(
    Objects::IConstCaptureParam* pObject, bool owned, int extraInterfaces) const
{
    return CreateReadOnlyObject<Objects::IConstCaptureParam, ModelValueSerializer>(pObject, owned, extraInterfaces);
}

Runtime::IDynamicObject* ModelValueSerializerFactory::CreateParamDeSerializer(
    Objects::ICaptureParam* pObject, bool owned, int extraInterfaces) const
{
    return CreateWritableObject<Objects::IConstCaptureParam, Objects::ICaptureParam, ModelValueSerializer,
        ModelValueDeSerializer>(pObject, owned, extraInterfaces);
}

Runtime::IDynamicObject* ModelValueSerializerFactory::CreateCurveSerializer(
    Objects::IConstCaptureCurve* pObject, bool owned, int extraInterfaces) const
{
    return CreateReadOnlyObject<Objects::IConstCaptureCurve, ModelTypedValueSerializer>(pObject, owned, extraInterfaces);
}

Runtime::IDynamicObject* ModelValueSerializerFactory::CreateCurveDeSerializer(
    Objects::ICaptureCurve* pObject, bool owned, int extraInterfaces) const
{
    return CreateWritableObject<Objects::IConstCaptureCurve, Objects::ICaptureCurve, ModelTypedValueSerializer,
        ModelTypedValueDeSerializer>(pObject, owned, extraInterfaces);
}

Runtime::IDynamicObject* ModelValueSerializerFactory::CreateSurfaceSerializer(
    Objects::IConstCaptureSurface* pObject, bool owned, int extraInterfaces) const
{
    return CreateReadOnlyObject<Objects::IConstCaptureSurface, ModelTypedValueSerializer>(pObject, owned, extraInterfaces);
}

Runtime::IDynamicObject* ModelValueSerializerFactory::CreateSurfaceDeSerializer(
    Objects::ICaptureSurface* pObject, bool owned, int extraInterfaces) const
{
    return CreateWritableObject<Objects::IConstCaptureSurface, Objects::ICaptureSurface, ModelTypedValueSerializer,
        ModelTypedValueDeSerializer>(pObject, owned, extraInterfaces);
}

Runtime::IDynamicObject* ModelValueSerializerFactory::CreateStringSerializer(
    Objects::IConstCaptureString* pObject, bool owned, int extraInterfaces) const
{
    return CreateReadOnlyObject<Objects::IConstCaptureString, ModelValueSerializer>(pObject, owned, extraInterfaces);
}

Runtime::IDynamicObject* ModelValueSerializerFactory::CreateStringDeSerializer(
    Objects::ICaptureString* pObject, bool owned, int extraInterfaces) const
{
    return CreateWritableObject<Objects::IConstCaptureString, Objects::ICaptureString, ModelValueSerializer,
        ModelValueDeSerializer>(pObject, owned, extraInterfaces);
}

Runtime::IDynamicObject* ModelValueSerializerFactory::CreatePropertySerializer(
    Objects::IConstCaptureCustomProperty* pObject, bool owned, int extraInterfaces) const
{
    return CreateReadOnlyObject<Objects::IConstCaptureCustomProperty, ModelTypedValueSerializer>(
        pObject, owned, extraInterfaces);
}

// Assembled here and not through CreateWritableObject, because the deserializer takes a callback
// as well and a file loader is registered too.
Runtime::IDynamicObject* ModelValueSerializerFactory::CreatePropertyDeSerializer(
    Objects::ICaptureCustomProperty* pObject, bool owned, int extraInterfaces) const
{
    using IConst = Objects::IConstCaptureCustomProperty;
    if (pObject == nullptr)
        return nullptr;
    IConst* pConst = pObject;
    Runtime::CDynamicObject* pDynamic = CreateConstObject<IConst>(
        pConst, false, kPropertyInterfaces + extraInterfaces, new ModelTypedValueSerializer<IConst>(*pConst));
    AddWritableInterfaces<Objects::ICaptureCustomProperty, IConst>(*pDynamic, pObject, owned);
    // Without a callback factory both callbacks are null. With one, Create runs twice, for the
    // loader first and then for the deserializer.
    Objects::ICustomPropertyInit* pLoaderCallback = m_pCallBackFactory ? m_pCallBackFactory->Create() : nullptr;
    pDynamic->AddInterfaceOf<IFileLoader>(new CCustomPropertyFileLoader(*pObject, pLoaderCallback), true);
    Objects::ICustomPropertyInit* pReadCallback = m_pCallBackFactory ? m_pCallBackFactory->Create() : nullptr;
    AddValueDeSerializer(
        *pDynamic, new ModelTypedValueDeSerializer<Objects::ICaptureCustomProperty>(*pObject, pReadCallback));
    return pDynamic;
}

Runtime::IDynamicObject* ModelValueSerializerFactory::CreateActionObject(
    Objects::IConstAction* pAction, bool owned, int extraInterfaces) const
{
    return CreateSingleInterfaceObject(pAction, owned, extraInterfaces);
}

Runtime::IDynamicObject* ModelValueSerializerFactory::CreateCollectionObject(
    Objects::IConstCollection* pCollection, bool owned, int extraInterfaces) const
{
    return CreateSingleInterfaceObject(pCollection, owned, extraInterfaces);
}

Runtime::IDynamicObject* ModelValueSerializerFactory::CreateWritableCollectionObject(
    Objects::ICollection* pCollection, bool owned, int extraInterfaces) const
{
    if (pCollection == nullptr)
        return nullptr;
    // Sized for the two interfaces below. The read-only one is registered as well, so code asking
    // for IConstCollection also finds writable collections; ownership goes with the writable one.
    auto* pDynamic = new Runtime::CDynamicObject(2 + extraInterfaces);
    pDynamic->AddInterfaceOf<Objects::IConstCollection>(pCollection, false);
    pDynamic->AddInterfaceOf<Objects::ICollection>(pCollection, owned);
    return pDynamic;
}

Runtime::IDynamicObject* ModelValueSerializerFactory::CreateGroupContentSerializer(
    Objects::IConstObjectsGroup* pGroup, bool owned, int extraInterfaces) const
{
    if (pGroup == nullptr)
        return nullptr;
    // CreateReadOnlyObject builds a serializer from the object alone, while this one also needs
    // the policy, hence the direct call.
    return CreateConstObject<Objects::IConstObjectsGroup>(
        pGroup, owned, kConstInterfaces + extraInterfaces, new CObjectsGroupContentValueSerializer(*pGroup, m_pPolicy));
}

Runtime::IDynamicObject* ModelValueSerializerFactory::CreateGroupContentDeSerializer(
    Objects::IObjectsGroup* pGroup, bool owned, int extraInterfaces) const
{
    using IConst = Objects::IConstObjectsGroup;
    if (pGroup == nullptr)
        return nullptr;
    IConst* pConst = pGroup;
    Runtime::CDynamicObject* pDynamic = CreateConstObject<IConst>(
        pConst, false, kWritableInterfaces + extraInterfaces, new CObjectsGroupContentValueSerializer(*pConst, m_pPolicy));
    AddWritableInterfaces<Objects::IObjectsGroup, IConst>(*pDynamic, pGroup, owned);
    // Takes the group both as its read-only view and as its writable interface, with the same
    // policy as the serializer above.
    AddValueDeSerializer(*pDynamic, new CObjectsGroupContentValueDeSerializer(*pConst, m_pPolicy, *pGroup));
    return pDynamic;
}

} // namespace Vantry::DataModel
