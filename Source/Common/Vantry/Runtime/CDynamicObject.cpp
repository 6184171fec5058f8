/*
 * Keeps an object's interfaces in one vector, ordered by id key and then by id text, and answers
 * queries from it. Insert is the single way in: it refuses a duplicate through Find, gets the
 * position from LowerBound and records an arrival number. Queries go through Find and return the
 * pointer stored at insertion, so they never touch the holder. The destructor uses the arrival
 * numbers to release in reverse order, since the vector's own order says nothing about age.
 */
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

// The text's first eight bytes (zero after its end) as a big-endian integer: two keys compare
// as the texts' first eight bytes do, so only equal keys need the texts compared.
std::uint64_t KeyOf(const char* pText)
{
    std::uint64_t key = 0;
    int i = 0;
    for (; i < 8 && pText[i] != '\0'; ++i)
        key = (key << 8) | static_cast<unsigned char>(pText[i]);
    // For "AB" the loop leaves 0x4142, and the shift by 8 * (8 - 2) = 48 bits gives
    // 0x4142000000000000. An empty text is answered apart because shifting a 64-bit value by 64
    // bits is undefined.
    return i == 0 ? 0 : key << (8 * (8 - i));
}

} // namespace

CDynamicObject::CDynamicObject() : CDynamicObject(kMinimumInterfaces) {}

CDynamicObject::CDynamicObject(int expectedInterfaces)
{
    // A request for 1 reserves 4 and one for 1000 reserves 64; the vector still grows beyond that
    // as interfaces are added.
    m_interfaces.reserve(static_cast<std::size_t>(std::clamp(expectedInterfaces, kMinimumInterfaces, kMaximumReserved)));
}

CDynamicObject::~CDynamicObject()
{
    std::vector<SInterface> interfaces;
    // With the member emptied first, an implementation that queries this object from its own
    // destructor finds no interface instead of one already deleted.
    interfaces.swap(m_interfaces);
    std::sort(interfaces.begin(), interfaces.end(),
              [](const SInterface& a, const SInterface& b) { return a.added > b.added; });
    for (SInterface& item : interfaces)
    {
        delete item.pHolder;
        if (item.ownsId)
            delete[] item.pId;
    }
}

std::vector<CDynamicObject::SInterface>::const_iterator CDynamicObject::LowerBound(std::uint64_t key,
                                                                                  const char* pInterfaceId) const
{
    return std::lower_bound(m_interfaces.begin(), m_interfaces.end(), key,
                            [pInterfaceId](const SInterface& item, std::uint64_t wanted)
                            {
                                return item.key < wanted || (item.key == wanted && std::strcmp(item.pId, pInterfaceId) < 0);
                            });
}

const CDynamicObject::SInterface* CDynamicObject::Find(const char* pInterfaceId) const
{
    // A handful of keys: a plain scan beats a binary search, and only an equal key costs a text comparison.
    const std::uint64_t key = KeyOf(pInterfaceId);
    for (const SInterface& item : m_interfaces)
    {
        if (item.key == key && std::strcmp(item.pId, pInterfaceId) == 0)
            return &item;
    }
    return nullptr;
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

bool CDynamicObject::Insert(Core::IVoid* pHolder, void* pMutable, const void* pConst, const char* pInterfaceId,
                            bool copyId)
{
    if (!pInterfaceId || *pInterfaceId == '\0' || Find(pInterfaceId) != nullptr)
    {
        delete pHolder;
        return false;
    }
    const std::uint64_t key = KeyOf(pInterfaceId);
    const auto at = LowerBound(key, pInterfaceId);
    // Entries are never removed singly, so the size before insertion is a unique, rising number,
    // unaffected when later insertions shift positions.
    const int added = static_cast<int>(m_interfaces.size());
    m_interfaces.insert(at, SInterface{key, copyId ? CopyText(pInterfaceId) : pInterfaceId, pHolder, pMutable, pConst,
                                       added, copyId});
    return true;
}

int CDynamicObject::GetInterfacesCount() const
{
    return static_cast<int>(m_interfaces.size());
}

} // namespace Vantry::Runtime
