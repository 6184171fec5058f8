/*
 * Makes proxies through which a consumer thread can use objects of a dictionary that belongs to a
 * source thread. A process-wide table maps each interface id to a function that makes the proxy
 * and one that deletes it. Create runs the lookup and the maker in the source thread through the
 * source invoker, while Release needs just the id and deletes in the calling thread. Objects
 * travel as void*, so maker and destroyer of a row must agree on the exact interface type behind
 * the pointer.
 */
#include "Vantry/DataModel/CNamedObjectsMTProxyFactory.h"

#include "Vantry/Core/CCharString.h"
#include "Vantry/Core/TConstCommand.h"
#include "Vantry/CoreUtilities/CCharStringEquals.h"
#include "Vantry/CoreUtilities/CCharStringHash.h"
#include "Vantry/DataModel/MTProxyFactoryProxies.h"
#include "Vantry/DataModel/Objects/CaptureMTProxies.h"

#include <cstring>
#include <functional>
#include <mutex>
#include <unordered_map>

namespace Vantry::DataModel {

using Runtime::IDynamicObject;
using Runtime::TTypeInfo;

namespace {

// Makes a proxy of the object for the id (already known to be the row's), or null.
using Maker = void* (*)(IDynamicObject* pObject, const char* pInterfaceId, void* pContext,
    System::IThreadInvoker* pSourceInvoker);
// Deletes an object made under the row's id through that interface.
using Destroyer = void (*)(void* pObject);

// The two functions belong together: the pointer that pMaker returns as void* is cast back by
// pDestroyer to the same interface type.
struct SRow
{
    Maker pMaker;
    Destroyer pDestroyer;
};

// Used both for the query in MakeSerializable and for the table row, so the two have to stay the
// same string.
constexpr const char* kIValueSerializableId = "{4D6801CB-A793-4C49-ABD4-A1DC158287FA}";

// The context is cast back unchecked, so the caller must have converted a System::IThreadInvoker*
// to void*. A pointer to a derived class could have another address and has to be converted to the
// interface first. Null stays null.
System::IThreadInvoker* ConsumerOf(void* pContext)
{
    return static_cast<System::IThreadInvoker*>(pContext);
}

// The interface the first id of a pair names, and the proxy interface the second names.
template <class I, class ProxyI, class Proxy, class Source, bool kWritable>
struct TCapturePair
{
    using Interface = I;
    using ProxyInterface = ProxyI;

    // Serves both ids of the pair. The same proxy class is built either way; the id only decides
    // which of its interfaces is returned.
    static void* Make(IDynamicObject* pObject, const char* pInterfaceId, void* pContext,
        System::IThreadInvoker* pSourceInvoker)
    {
        const bool proxyInterface = std::strcmp(pInterfaceId, TTypeInfo<ProxyInterface>::Id()) == 0;
        Source* pSource = nullptr;
        // The read-only pairs have a const Source, so they query through the const interface and
        // the cast keeps the constness.
        if constexpr (kWritable)
            pSource = static_cast<Source*>(pObject->QueryInterface(TTypeInfo<Source>::Id()));
        else
            pSource = static_cast<Source*>(pObject->QueryConstInterface(TTypeInfo<Source>::Id()));
        // The object exists but does not offer this kind or access, for example a param asked for
        // as a string.
        if (!pSource)
            return nullptr;
        auto* pProxy = new Proxy(pSource, ConsumerOf(pContext), pSourceInvoker);
        // The cast to the interface has to happen before the pointer becomes void*. The two bases
        // may lie at different addresses inside the proxy, and the matching Destroy function casts
        // back to exactly the one chosen here.
        if (proxyInterface)
            return static_cast<ProxyInterface*>(pProxy);
        return static_cast<Interface*>(pProxy);
    }

    // Deletes the whole proxy through one of its interfaces, which relies on that interface having
    // a virtual destructor.
    static void DestroyInterface(void* pObject) { delete static_cast<Interface*>(pObject); }
    static void DestroyProxyInterface(void* pObject) { delete static_cast<ProxyInterface*>(pObject); }
};

template <class Interface>
void DestroyAs(void* pObject)
{
    delete static_cast<Interface*>(pObject);
}

// The context is not used: the serialization proxies get no consumer invoker, just the source one.
void* MakeDeSerialize(IDynamicObject* pObject, const char*, void*, System::IThreadInvoker* pSourceInvoker)
{
    auto* pSource = Runtime::QueryInterfaceAs<Serialization::IValueDeSerialize>(pObject);
    return pSource ? static_cast<Serialization::IValueDeSerialize*>(new CValueDeSerializeProxy(pSource, pSourceInvoker))
                   : nullptr;
}

void* MakeSerialize(IDynamicObject* pObject, const char*, void*, System::IThreadInvoker* pSourceInvoker)
{
    auto* pSource = Runtime::QueryConstInterfaceAs<Serialization::IValueSerialize>(pObject);
    return pSource ? static_cast<Serialization::IValueSerialize*>(new CValueSerializeProxy(pSource, pSourceInvoker))
                   : nullptr;
}

void* MakeSerializable(IDynamicObject* pObject, const char*, void*, System::IThreadInvoker* pSourceInvoker)
{
    auto* pSource = static_cast<Serialization::IValueSerializable*>(pObject->QueryInterface(kIValueSerializableId));
    return pSource
        ? static_cast<Serialization::IValueSerializable*>(new CValueSerializableProxy(pSource, pSourceInvoker))
        : nullptr;
}

// Takes the consumer invoker from the context, unlike the serialization makers.
void* MakeObjectInfo(IDynamicObject* pObject, const char*, void* pContext, System::IThreadInvoker* pSourceInvoker)
{
    auto* pSource = Runtime::QueryConstInterfaceAs<IConstObjectInfo>(pObject);
    return pSource ? static_cast<IConstObjectInfo*>(new CConstObjectInfoProxy(pSource, ConsumerOf(pContext), pSourceInvoker))
                   : nullptr;
}

void* MakeValueChangedEvent(IDynamicObject* pObject, const char*, void* pContext,
    System::IThreadInvoker* pSourceInvoker)
{
    auto* pSource = static_cast<const Core::IValueChangedEventProvider*>(
        pObject->QueryConstInterface(Core::IValueChangedEventProvider::kInterfaceId));
    return pSource ? static_cast<Core::IValueChangedEventProvider*>(
                         new CValueChangedEventProviderMTProxy(pSource, ConsumerOf(pContext), pSourceInvoker))
                   : nullptr;
}

using ParamPair = TCapturePair<Objects::ICaptureParam, Objects::ICaptureParamProxy, Objects::CCaptureParamMTProxy,
    Objects::ICaptureParam, true>;
using ConstParamPair = TCapturePair<Objects::IConstCaptureParam, Objects::IConstCaptureParamProxy,
    Objects::CConstCaptureParamMTProxy, const Objects::IConstCaptureParam, false>;
using StringPair = TCapturePair<Objects::ICaptureString, Objects::ICaptureStringProxy, Objects::CCaptureStringMTProxy,
    Objects::ICaptureString, true>;
using ConstStringPair = TCapturePair<Objects::IConstCaptureString, Objects::IConstCaptureStringProxy,
    Objects::CConstCaptureStringMTProxy, const Objects::IConstCaptureString, false>;
using CurvePair = TCapturePair<Objects::ICaptureCurve, Objects::ICaptureCurveProxy, Objects::CCaptureCurveMTProxy,
    Objects::ICaptureCurve, true>;
using ConstCurvePair = TCapturePair<Objects::IConstCaptureCurve, Objects::IConstCaptureCurveProxy,
    Objects::CConstCaptureCurveMTProxy, const Objects::IConstCaptureCurve, false>;
using SurfacePair = TCapturePair<Objects::ICaptureSurface, Objects::ICaptureSurfaceProxy,
    Objects::CCaptureSurfaceMTProxy, Objects::ICaptureSurface, true>;
using ConstSurfacePair = TCapturePair<Objects::IConstCaptureSurface, Objects::IConstCaptureSurfaceProxy,
    Objects::CConstCaptureSurfaceMTProxy, const Objects::IConstCaptureSurface, false>;
using CustomPropertyPair = TCapturePair<Objects::ICaptureCustomProperty, Objects::ICaptureCustomPropertyProxy,
    Objects::CCaptureCustomPropertyMTProxy, Objects::ICaptureCustomProperty, true>;
using ConstCustomPropertyPair = TCapturePair<Objects::IConstCaptureCustomProperty,
    Objects::IConstCaptureCustomPropertyProxy, Objects::CConstCaptureCustomPropertyMTProxy,
    const Objects::IConstCaptureCustomProperty, false>;

// The rows by id, and the ids in table order.
struct STable
{
    // Keyed by a string object with its own hash and equality, so ids match by text and not by
    // address.
    std::unordered_map<Core::CCharString, SRow, CoreUtilities::CCharStringHash, CoreUtilities::CCharStringEquals> rows;
    // Ten pairs of two ids and five single ids: 10 * 2 + 5 = 25. GetInterfaceCount returns the
    // same number, so a new row means changing both.
    const char* ids[25] = {};
};

STable& GetTable()
{
    static STable* s_pTable = nullptr;
    static std::once_flag s_once;
    // The first caller builds the table while others wait. Nothing changes it afterwards, so later
    // reads need no lock and the row pointers from FindRow stay valid.
    std::call_once(s_once, [] {
        // Released when the process ends; a static object could be destroyed before a
        // late Release.
        s_pTable = new STable;
        s_pTable->rows.max_load_factor(1.0f);
        s_pTable->rows.rehash(16);
        int index = 0;
        auto add = [&](const char* pId, Maker pMaker, Destroyer pDestroyer) {
            // Each call takes a place in ids, even for a null or empty id that gets no row. If an
            // id came twice, emplace would keep the first row.
            s_pTable->ids[index++] = pId;
            if (pId && *pId)
                s_pTable->rows.emplace(Core::CCharString(pId), SRow{pMaker, pDestroyer});
        };
        // The capture-object interface, then the proxy interface of one kind.
        auto addPair = [&](auto pair) {
            using Pair = decltype(pair);
            // The argument serves only to carry the pair's type. Both rows share Make but have
            // different destroyers, one for each interface that Make can return.
            add(TTypeInfo<typename Pair::Interface>::Id(), &Pair::Make, &Pair::DestroyInterface);
            add(TTypeInfo<typename Pair::ProxyInterface>::Id(), &Pair::Make, &Pair::DestroyProxyInterface);
        };
        // The order of these calls fixes the indexes seen through GetInterfaceId: the param pair
        // takes 0 and 1, the const param pair 2 and 3, and the single ids added after the pairs 20
        // to 24.
        addPair(ParamPair());
        addPair(ConstParamPair());
        addPair(StringPair());
        addPair(ConstStringPair());
        addPair(CurvePair());
        addPair(ConstCurvePair());
        addPair(SurfacePair());
        addPair(ConstSurfacePair());
        addPair(CustomPropertyPair());
        addPair(ConstCustomPropertyPair());
        add(TTypeInfo<Serialization::IValueDeSerialize>::Id(), &MakeDeSerialize,
            &DestroyAs<Serialization::IValueDeSerialize>);
        add(TTypeInfo<Serialization::IValueSerialize>::Id(), &MakeSerialize, &DestroyAs<Serialization::IValueSerialize>);
        add(kIValueSerializableId, &MakeSerializable, &DestroyAs<Serialization::IValueSerializable>);
        add(TTypeInfo<IConstObjectInfo>::Id(), &MakeObjectInfo, &DestroyAs<IConstObjectInfo>);
        add(Core::IValueChangedEventProvider::kInterfaceId, &MakeValueChangedEvent,
            &DestroyAs<Core::IValueChangedEventProvider>);
    });
    return *s_pTable;
}

const SRow* FindRow(const char* pInterfaceId)
{
    // Null and empty ids are turned away before the map is searched, so Create returns null and
    // Release false for them.
    if (!pInterfaceId || !*pInterfaceId)
        return nullptr;
    const STable& table = GetTable();
    auto found = table.rows.find(pInterfaceId);
    return found == table.rows.end() ? nullptr : &found->second;
}

} // namespace

CNamedObjectsMTProxyFactory::CNamedObjectsMTProxyFactory(const Runtime::IConstDynamicObjectsDictionary* pDictionary,
    System::IThreadInvoker* pSourceInvoker)
    : m_pDictionary(pDictionary), m_pSourceInvoker(pSourceInvoker)
{
    // Builds the table ahead of the first Create, so that this work does not fall into the call
    // made through the source invoker.
    GetTable();
}

CNamedObjectsMTProxyFactory::~CNamedObjectsMTProxyFactory() = default;

void* CNamedObjectsMTProxyFactory::Create(const char* pName, const char* pInterfaceId, void* pContext) const
{
    if (!m_pDictionary || !m_pSourceInvoker)
        return nullptr;
    void* pResult = nullptr;
    // The dictionary changes in the source thread: look up and set up there, in one call.
    std::function<void()> make = [&] {
        IDynamicObject* pObject = m_pDictionary->FindObject(pName);
        if (!pObject)
            return;
        const SRow* pRow = FindRow(pInterfaceId);
        if (!pRow || !pRow->pMaker)
            return;
        pResult = pRow->pMaker(pObject, pInterfaceId, pContext, m_pSourceInvoker);
    };
    Core::TConstCommand<std::function<void()>> command(&make, &std::function<void()>::operator());
    // The command lives on the stack, so ownership is not passed on, and the function writes
    // pResult by reference. Both require the call to have finished when Invoke returns. pResult
    // stays null if the name, the row or the interface is missing.
    m_pSourceInvoker->Invoke(&command, false);
    return pResult;
}

bool CNamedObjectsMTProxyFactory::Release(void* pObject, const char* pInterfaceId) const
{
    const SRow* pRow = FindRow(pInterfaceId);
    if (!pRow)
        return false;
    // The id must be the one the object was created with, because it selects the type used for the
    // delete. An object made for ICaptureParamProxy but released as ICaptureParam would be cast
    // from the wrong base. A null object with a known id deletes nothing and still counts as
    // released.
    if (pObject)
        pRow->pDestroyer(pObject);
    return true;
}

Containers::IConstValueIterator<const char*>* CNamedObjectsMTProxyFactory::CreateNamesIterator() const
{
    return m_pDictionary ? m_pDictionary->CreateNameIterator() : nullptr;
}

int CNamedObjectsMTProxyFactory::GetInterfaceCount()
{
    return 25;
}

const char* CNamedObjectsMTProxyFactory::GetInterfaceId(int index)
{
    // Valid indexes run from 0 to 24; others give null and do not touch the array.
    if (index < 0 || index >= GetInterfaceCount())
        return nullptr;
    return GetTable().ids[index];
}

} // namespace Vantry::DataModel
