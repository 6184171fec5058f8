/*
 * Maps a class id joined with an interface id to the factory that builds such objects. Register,
 * IsRegistered and Create all form the key through MakeKey, so a registration and a later lookup
 * agree on its format. The free functions at the end forward to the one instance held by
 * GetObjectsFactory.
 */
#include "Vantry/Runtime/CObjectsFactory.h"

#include <utility>

namespace Vantry::Runtime {

namespace {
constexpr std::size_t kFactoryInitialBuckets = 16;
}

CObjectsFactory::CObjectsFactory() : m_factories(kFactoryInitialBuckets)
{
    m_factories.max_load_factor(1.0f);
}

CObjectsFactory::~CObjectsFactory() = default;

Core::CCharString CObjectsFactory::MakeKey(const char* pClassId, const char* pInterfaceId)
{
    Core::CCharString key(pClassId);
    // Class id "Curve" and interface id "IShape" give "Curve-IShape", so one class can have a
    // separate entry for each interface.
    key.Append("-");
    key.Append(pInterfaceId);
    return key;
}

IObjectFactory* CObjectsFactory::Find(const char* pClassId, const char* pInterfaceId) const
{
    const auto it = m_factories.find(MakeKey(pClassId, pInterfaceId));
    return it == m_factories.end() ? nullptr : it->second;
}

void* CObjectsFactory::Create(const char* pClassId, const char* pInterfaceId)
{
    IObjectFactory* pFactory = Find(pClassId, pInterfaceId);
    // Both ids are passed on, so a factory registered under several keys can tell which object is
    // wanted.
    return pFactory ? pFactory->Create(pClassId, pInterfaceId) : nullptr;
}

bool CObjectsFactory::Register(const char* pClassId, const char* pInterfaceId, IObjectFactory* pFactory)
{
    Core::CCharString key = MakeKey(pClassId, pInterfaceId);
    if (key.IsEmpty() || !pFactory)
        return false;
    return m_factories.emplace(std::move(key), pFactory).second;
}

bool CObjectsFactory::IsRegistered(const char* pClassId, const char* pInterfaceId) const
{
    return Find(pClassId, pInterfaceId) != nullptr;
}

int CObjectsFactory::GetCount() const
{
    return static_cast<int>(m_factories.size());
}

CObjectsFactory& GetObjectsFactory()
{
    // Built on the first call, so static initialisers in different source files can register in
    // whatever order they run.
    static CObjectsFactory s_factory;
    return s_factory;
}

bool RegisterObjectFactory(const char* pClassId, const char* pInterfaceId, IObjectFactory* pFactory)
{
    return GetObjectsFactory().Register(pClassId, pInterfaceId, pFactory);
}

void* CreateObjectByClassId(const char* pClassId, const char* pInterfaceId)
{
    return GetObjectsFactory().Create(pClassId, pInterfaceId);
}

bool IsClassRegisteredForInterface(const char* pClassId, const char* pInterfaceId)
{
    return GetObjectsFactory().IsRegistered(pClassId, pInterfaceId);
}

} // namespace Vantry::Runtime
