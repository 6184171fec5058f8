/*
 * Implements a property value that holds a function in a shared, reference-counted holder. Copies
 * and clones add a reference instead of cloning the function, and equality means having the same
 * holder. Reading from a stream therefore builds a separate function and swaps in a new holder
 * through Replace, which leaves other wrappers with the old one. The templates are instantiated at
 * the end for one- and two-argument functions.
 */
#include "Vantry/DataModel/Objects/GenericPropertyValueWrapper.h"

#include "Vantry/Core/MTRefCountItem.h"
#include "Vantry/Core/OwnedPtr.h"
#include "Vantry/Runtime/TStaticFactory.h"
#include "Vantry/Serialization/CTypeDeSerializerTester.h"
#include "Vantry/Serialization/CTypeSerializer.h"
#include "Vantry/Serialization/IReadDataStream.h"
#include "Vantry/Serialization/IWriteDataStream.h"
#include "Vantry/Serialization/TRuntimeDeSerializer.h"

#include <cstring>

// The function wrapper first.
VANTRY_REGISTER_STATIC_FACTORY(Vantry::DataModel::Objects::GenericPropertyValueWrapper<Vantry::Math::IFunction>,
                               Vantry::DataModel::Objects::IDynamicPropertyValue);
VANTRY_REGISTER_STATIC_FACTORY(Vantry::DataModel::Objects::GenericPropertyValueWrapper<Vantry::Math::IBinaryFunction>,
                               Vantry::DataModel::Objects::IDynamicPropertyValue);

namespace Vantry::DataModel::Objects {

namespace {

constexpr const char* kObjectName = "object";

// Owns the function through OwnedPtr but shows it only as const, since several wrappers may be
// looking at it.
template <class F>
using TSharedFunction = Core::MTRefCountItem<const F&, Core::OwnedPtr<F>>;

// Compares the characters, so equal ids at different addresses match; a null id matches nothing.
bool SameId(const char* pId, const char* pExpected)
{
    return pId != nullptr && std::strcmp(pId, pExpected) == 0;
}

} // namespace

template <class F>
GenericPropertyValueWrapper<F>::GenericPropertyValueWrapper() : m_pItem(nullptr)
{
}

template <class F>
GenericPropertyValueWrapper<F>::GenericPropertyValueWrapper(const F& function)
    : m_pItem(new TSharedFunction<F>(function.Clone()))
{
}

template <class F>
GenericPropertyValueWrapper<F>::GenericPropertyValueWrapper(const GenericPropertyValueWrapper& other)
    : Runtime::IDynamicObject(), Serialization::ISerialize(), Serialization::IDeSerialize(),
      Serialization::ISerializable(), Serialization::ITypeSerializable(), IDynamicPropertyValue(),
      m_pItem(other.m_pItem)
{
    if (m_pItem != nullptr)
        m_pItem->AddRef();
}

template <class F>
GenericPropertyValueWrapper<F>::~GenericPropertyValueWrapper()
{
    if (m_pItem != nullptr)
        m_pItem->Release();
}

template <class F>
void* GenericPropertyValueWrapper<F>::QueryInterface(const char* pInterfaceId)
{
    // The held function also comes back without const here, yet it may be shared, so callers must
    // not change it.
    return const_cast<void*>(QueryConstInterface(pInterfaceId));
}

template <class F>
const void* GenericPropertyValueWrapper<F>::QueryConstInterface(const char* pInterfaceId) const
{
    // The pointer is that of this class, not of a base; the static_cast in Equals relies on this.
    if (SameId(pInterfaceId, GetTypeId()))
        return this;
    if (SameId(pInterfaceId, Runtime::TTypeInfo<F>::Id()))
        return GetFunction();
    return nullptr;
}

template <class F>
IDynamicPropertyValue* GenericPropertyValueWrapper<F>::Clone() const
{
    return new GenericPropertyValueWrapper(*this);
}

template <class F>
bool GenericPropertyValueWrapper<F>::Equals(const IDynamicPropertyValue& other) const
{
    const auto* pOther = static_cast<const GenericPropertyValueWrapper*>(other.QueryConstInterface(GetTypeId()));
    return pOther != nullptr && pOther->m_pItem == m_pItem;
}

template <class F>
const char* GenericPropertyValueWrapper<F>::GetTypeId() const
{
    return Runtime::TTypeInfo<GenericPropertyValueWrapper>::Id();
}

template <class F>
bool GenericPropertyValueWrapper<F>::Serialize(Serialization::IWriteDataStream& stream) const
{
    return stream.WriteObject(kObjectName, Serialization::CTypeSerializer(GetFunction()));
}

template <class F>
bool GenericPropertyValueWrapper<F>::DeSerialize(Serialization::IReadDataStream& stream)
{
    Serialization::CTypeDeSerializerTester tester;
    // A first pass only probes the child. It counts as found once the tester has seen it, even
    // when ReadObject reports false.
    const bool found = stream.ReadObject(kObjectName, tester) || tester.IsTested();
    const bool incremental = stream.IsIncremental();
    if (incremental && !found)
        return false;

    // An incremental change of the held function is read into a clone of it.
    F* pStart = nullptr;
    // Changes apply on top of the present function, and the clone keeps them from reaching
    // wrappers that share the holder.
    if (found && tester.CarriesChangesOnly() && m_pItem != nullptr)
        pStart = m_pItem->GetValue().Clone();

    F* pResult = pStart;
    Serialization::TRuntimeDeSerializer<F> reader(&pResult);
    const bool read = stream.ReadObject(kObjectName, reader);
    // The reader never deletes the object it replaces: the clone is ours. On a failure
    // it leaves the clone or null.
    if (read)
    {
        // The reader put a new object in place of the clone, so the clone is deleted here;
        // otherwise the clone itself is the result.
        if (pResult != pStart)
            delete pStart;
    }
    else
    {
        if (pResult != pStart)
            delete pResult;
        delete pStart;
        // A failed incremental read keeps the function held, untouched.
        if (incremental)
            return false;
        // A failed complete read leaves the wrapper holding no function.
        pResult = nullptr;
    }
    Replace(pResult);
    return read;
}

template <class F>
const F* GenericPropertyValueWrapper<F>::GetFunction() const
{
    return m_pItem != nullptr ? &m_pItem->GetValue() : nullptr;
}

template <class F>
int GenericPropertyValueWrapper<F>::GetShareCount() const
{
    return m_pItem != nullptr ? m_pItem->GetRefCount() : 0;
}

template <class F>
void GenericPropertyValueWrapper<F>::Replace(F* pFunction)
{
    Item* pOld = m_pItem;
    // The new holder is kept without AddRef, matched by the single Release in the destructor. If
    // two wrappers shared the old holder, the other one keeps it with a count of 1.
    m_pItem = pFunction != nullptr ? new TSharedFunction<F>(pFunction) : nullptr;
    if (pOld != nullptr)
        pOld->Release();
}

// The member bodies are visible only here, so another F needs a line here and an extern
// declaration in the header.
template class GenericPropertyValueWrapper<Math::IFunction>;
template class GenericPropertyValueWrapper<Math::IBinaryFunction>;

} // namespace Vantry::DataModel::Objects
