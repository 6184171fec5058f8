/*
 * Chains several factories behind one interface by trying the members one after another. Create
 * stops at the first object and Release at the first member that accepts, so the order of the Add
 * calls sets the priority. Copying clones each member through the same Add.
 */
#include "Vantry/DataModel/CNamedObjectsFactoryAggregate.h"

#include "Vantry/Containers/TConstValueIteratorStdMux.h"

namespace Vantry::DataModel {

CNamedObjectsFactoryAggregate::CNamedObjectsFactoryAggregate(const CNamedObjectsFactoryAggregate& other)
    : INamedObjectsFactory(), IClonableNamedObjectsFactory()
{
    m_Members.reserve(other.m_Members.size());
    for (const auto& pMember : other.m_Members)
        Add(pMember->Clone());
}

CNamedObjectsFactoryAggregate::~CNamedObjectsFactoryAggregate() = default;

void* CNamedObjectsFactoryAggregate::Create(const char* pName, const char* pInterfaceId, void* pContext) const
{
    if (pName == nullptr || pInterfaceId == nullptr)
        return nullptr;
    for (const auto& pMember : m_Members)
    {
        // An earlier member hides a later one of the same name only for the ids it can serve; if
        // it returns null for an id, the later member is asked. Names are not merged, so such a
        // name is listed twice.
        if (void* pObject = pMember->Create(pName, pInterfaceId, pContext))
            return pObject;
    }
    return nullptr;
}

bool CNamedObjectsFactoryAggregate::Release(void* pObject, const char* pInterfaceId) const
{
    if (pInterfaceId == nullptr)
        return false;
    for (const auto& pMember : m_Members)
    {
        if (pMember->Release(pObject, pInterfaceId))
            return true;
    }
    return false;
}

Containers::IConstValueIterator<const char*>* CNamedObjectsFactoryAggregate::CreateNamesIterator() const
{
    auto* pIterator = new Containers::TConstValueIteratorStdMux<const char*>;
    for (const auto& pMember : m_Members)
        pIterator->Add(pMember->CreateNamesIterator());
    return pIterator;
}

Runtime::IClonableNamedObjectsFactory* CNamedObjectsFactoryAggregate::Clone() const
{
    return new CNamedObjectsFactoryAggregate(*this);
}

void CNamedObjectsFactoryAggregate::Add(IClonableNamedObjectsFactory* pFactory)
{
    if (pFactory != nullptr)
        m_Members.emplace_back(pFactory);
}

} // namespace Vantry::DataModel
