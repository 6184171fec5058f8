/*
 * Shares one immutable curve between proxies through a thread-safe reference count. Each proxy
 * holds one reference to an item, and the item owns the curve. Changing the curve means building a
 * new item and swapping it in, so clones that hold the earlier item are unaffected. The swaps
 * store the new pointer before releasing the old item.
 */
#include "Vantry/Math/CFunctionMTRefCountProxy.h"

#include "Vantry/Core/MTRefCountItem.h"
#include "Vantry/Core/OwnedPtr.h"
#include "Vantry/Runtime/TStaticFactory.h"
#include "Vantry/Serialization/CTypeDeSerializerTester.h"
#include "Vantry/Serialization/CTypeSerializer.h"
#include "Vantry/Serialization/IReadDataStream.h"
#include "Vantry/Serialization/IWriteDataStream.h"
#include "Vantry/Serialization/TRuntimeDeSerializer.h"

#include <utility>

VANTRY_REGISTER_STATIC_FACTORY(Vantry::Math::CFunctionMTRefCountProxy, Vantry::Math::IFunction);

namespace Vantry::Math {

namespace {

using CSharedFunction = Core::MTRefCountItem<const IFunction&, Core::OwnedPtr<IFunction>>;

} // namespace

CFunctionMTRefCountProxy::CFunctionMTRefCountProxy(IFunction* pFunction)
    : m_pItem(pFunction != nullptr ? new CSharedFunction(pFunction) : nullptr)
{
}

CFunctionMTRefCountProxy::CFunctionMTRefCountProxy(const CFunctionMTRefCountProxy& other)
    : m_pItem(other.m_pItem)
{
    // The copy needs its own reference, because its destructor will release one.
    if (m_pItem != nullptr)
        m_pItem->AddRef();
}

CFunctionMTRefCountProxy::~CFunctionMTRefCountProxy()
{
    if (m_pItem != nullptr)
        m_pItem->Release();
}

bool CFunctionMTRefCountProxy::Serialize(Serialization::IWriteDataStream& stream) const
{
    return stream.WriteObject("value", Serialization::CTypeSerializer(GetFunction()));
}

const char* CFunctionMTRefCountProxy::GetTypeId() const
{
    return Runtime::TTypeInfo<CFunctionMTRefCountProxy>::Id();
}

IFunction* CFunctionMTRefCountProxy::Clone() const
{
    return new CFunctionMTRefCountProxy(*this);
}

bool CFunctionMTRefCountProxy::DeSerialize(Serialization::IReadDataStream& stream)
{
    // The child is read twice: first by the tester to learn whether it carries only changes, then
    // by the real reader.
    Serialization::CTypeDeSerializerTester tester;
    const bool found = stream.ReadObject("value", tester);

    // Only a change of the current function starts from a copy of it.
    IFunction* pStart = nullptr;
    // Cloned because other proxies, perhaps on other threads, may be using the shared function.
    if (found && tester.CarriesChangesOnly() && m_pItem != nullptr)
        pStart = m_pItem->GetValue().Clone();

    IFunction* pResult = pStart;
    Serialization::TRuntimeDeSerializer<IFunction> reader(&pResult);
    const bool read = stream.ReadObject("value", reader);
    // The reader may have put another object in pResult; the starting copy is then unused and is
    // deleted here.
    if (pResult != pStart)
        delete pStart;

    if (!read)
    {
        // Drops the partly read result. An incremental read stops there with m_pItem untouched; a
        // complete one goes on with null, which makes Replace empty the proxy.
        delete pResult;
        if (stream.IsIncremental())
            return true;
        pResult = nullptr;
    }
    Replace(pResult);
    return read;
}

void CFunctionMTRefCountProxy::Share(Item* pItem)
{
    // Added before the release so that sharing the current item again is harmless: a count of 1
    // goes to 2 and back to 1, instead of reaching 0 and destroying the item.
    if (pItem != nullptr)
        pItem->AddRef();
    Item* pOld = m_pItem;
    m_pItem = pItem;
    if (pOld != nullptr)
        pOld->Release();
}

void CFunctionMTRefCountProxy::Reset()
{
    if (Item* pOld = std::exchange(m_pItem, nullptr))
        pOld->Release();
}

void CFunctionMTRefCountProxy::Replace(IFunction* pFunction)
{
    Item* pOld = m_pItem;
    m_pItem = pFunction != nullptr ? new CSharedFunction(pFunction) : nullptr;
    if (pOld != nullptr)
        pOld->Release();
}

} // namespace Vantry::Math
