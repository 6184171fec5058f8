#include "Vantry/Runtime/CDynamicObject.h"

#include <cstring>

namespace Vantry::Runtime {

namespace {

constexpr int kMinimumBuckets = 4;
constexpr int kMaximumBuckets = 1 << 20;

std::size_t BucketsFor(int expectedInterfaces)
{
    int buckets = kMinimumBuckets;
    while (buckets < expectedInterfaces && buckets < kMaximumBuckets)
        buckets *= 2;
    return static_cast<std::size_t>(buckets);
}

char* CopyText(const char* pText)
{
    const std::size_t size = std::strlen(pText) + 1;
    char* pCopy = new char[size];
    std::memcpy(pCopy, pText, size);
    return pCopy;
}

} // namespace

CDynamicObject::CDynamicObject() : CDynamicObject(kMinimumBuckets) {}

CDynamicObject::CDynamicObject(int expectedInterfaces) : m_interfaces(BucketsFor(expectedInterfaces))
{
    m_interfaces.max_load_factor(1.0f);
}

CDynamicObject::~CDynamicObject()
{
    for (auto& [pId, item] : m_interfaces)
    {
        delete item.pHolder;
        delete[] pId;
    }
}

void* CDynamicObject::QueryInterface(const char* pInterfaceId)
{
    if (!pInterfaceId)
        return nullptr;
    const auto it = m_interfaces.find(pInterfaceId);
    return it == m_interfaces.end() ? nullptr : it->second.pMutable;
}

const void* CDynamicObject::QueryConstInterface(const char* pInterfaceId) const
{
    if (!pInterfaceId)
        return nullptr;
    const auto it = m_interfaces.find(pInterfaceId);
    return it == m_interfaces.end() ? nullptr : it->second.pConst;
}

bool CDynamicObject::Insert(Core::IVoid* pHolder, void* pMutable, const void* pConst, const char* pInterfaceId)
{
    if (!pInterfaceId || *pInterfaceId == '\0' || m_interfaces.contains(pInterfaceId))
    {
        delete pHolder;
        return false;
    }
    m_interfaces.emplace(CopyText(pInterfaceId), SInterface{pHolder, pMutable, pConst});
    return true;
}

int CDynamicObject::GetInterfacesCount() const
{
    return static_cast<int>(m_interfaces.size());
}

} // namespace Vantry::Runtime
