#include "Vantry/Runtime/CDynamicObject.h"

#include <algorithm>
#include <cstring>

namespace Vantry::Runtime {

namespace {

constexpr int kMinimumInterfaces = 4;
constexpr int kMaximumReserved = 64;

char* CopyText(const char* pText)
{
    const std::size_t size = std::strlen(pText) + 1;
    char* pCopy = new char[size];
    std::memcpy(pCopy, pText, size);
    return pCopy;
}

bool IdBefore(const char* pLeft, const char* pRight)
{
    return std::strcmp(pLeft, pRight) < 0;
}

} // namespace

CDynamicObject::CDynamicObject() : CDynamicObject(kMinimumInterfaces) {}

CDynamicObject::CDynamicObject(int expectedInterfaces)
{
    m_interfaces.reserve(static_cast<std::size_t>(std::clamp(expectedInterfaces, kMinimumInterfaces, kMaximumReserved)));
}

CDynamicObject::~CDynamicObject()
{
    std::vector<SInterface> interfaces;
    interfaces.swap(m_interfaces);
    std::sort(interfaces.begin(), interfaces.end(),
              [](const SInterface& a, const SInterface& b) { return a.added > b.added; });
    for (SInterface& item : interfaces)
    {
        delete item.pHolder;
        delete[] item.pId;
    }
}

const CDynamicObject::SInterface* CDynamicObject::Find(const char* pInterfaceId) const
{
    const auto it = std::lower_bound(m_interfaces.begin(), m_interfaces.end(), pInterfaceId,
                                     [](const SInterface& item, const char* pId) { return IdBefore(item.pId, pId); });
    return it != m_interfaces.end() && std::strcmp(it->pId, pInterfaceId) == 0 ? &*it : nullptr;
}

void* CDynamicObject::QueryInterface(const char* pInterfaceId)
{
    if (!pInterfaceId)
        return nullptr;
    const SInterface* pFound = Find(pInterfaceId);
    return pFound == nullptr ? nullptr : pFound->pMutable;
}

const void* CDynamicObject::QueryConstInterface(const char* pInterfaceId) const
{
    if (!pInterfaceId)
        return nullptr;
    const SInterface* pFound = Find(pInterfaceId);
    return pFound == nullptr ? nullptr : pFound->pConst;
}

bool CDynamicObject::Insert(Core::IVoid* pHolder, void* pMutable, const void* pConst, const char* pInterfaceId)
{
    if (!pInterfaceId || *pInterfaceId == '\0' || Find(pInterfaceId) != nullptr)
    {
        delete pHolder;
        return false;
    }
    const auto at = std::lower_bound(m_interfaces.begin(), m_interfaces.end(), pInterfaceId,
                                     [](const SInterface& item, const char* pId) { return IdBefore(item.pId, pId); });
    const int added = static_cast<int>(m_interfaces.size());
    m_interfaces.insert(at, SInterface{CopyText(pInterfaceId), pHolder, pMutable, pConst, added});
    return true;
}

int CDynamicObject::GetInterfacesCount() const
{
    return static_cast<int>(m_interfaces.size());
}

} // namespace Vantry::Runtime
