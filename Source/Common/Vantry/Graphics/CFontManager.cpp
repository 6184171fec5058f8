/*
 * Shares native fonts between users whose descriptions match, by keeping a counted holder per
 * description in a map guarded by one lock. Acquire adds a user or makes the font; Release takes a
 * user away and drops the entry with the last one.
 */
#include "Vantry/Graphics/CFontManager.h"

#include "Vantry/Core/CAutoLock.h"
#include "Vantry/CoreUtilities/CCharStringHash.h"
#include "Vantry/Graphics/CFont.h"

namespace Vantry::Graphics {

std::size_t CFontManager::KeyHash::operator()(const IFontDescription* pKey) const
{
    // Hashes the face alone: FontsMatch can accept different size numbers in different modes as
    // equal, and equal keys must have equal hashes.
    return CoreUtilities::HashTextKey(pKey->GetFace());
}

CFontManager::~CFontManager()
{
    for (auto& [pKey, pHolder] : m_Map)
    {
        // Entries still held at exit: the users are gone with the process.
        pHolder->count.store(1);
        ReleaseHolderSharer(pHolder, nullptr);
        delete pKey;
    }
}

CTFontRef CFontManager::Acquire(const IFontDescription& description)
{
    Core::CAutoLock lock(m_Lock);
    auto* pKey = new CFontDescription;
    pKey->Assign(description);
    auto found = m_Map.find(pKey);
    if (found != m_Map.end())
    {
        delete pKey;
        AddHolderSharer(found->second);
        return static_cast<CTFontRef>(found->second->object);
    }
    // Detaching takes the font out of the temporary CFont, whose destructor would otherwise
    // release it.
    CTFontRef nativeFont = CFont(*pKey).DetachNativeFont();
    m_Map.emplace(pKey, NewSharedNativeHolder(nativeFont, true));
    return nativeFont;
}

void CFontManager::Release(const IFontDescription& description)
{
    Core::CAutoLock lock(m_Lock);
    auto found = m_Map.find(&description);
    if (found == m_Map.end())
        return;
    // Kept aside because erasing the entry invalidates the iterator before the holder is released.
    SharedNativeHolder* pHolder = found->second;
    if (pHolder->count.load() == 1)
    {
        delete found->first;
        m_Map.erase(found);
    }
    ReleaseHolderSharer(pHolder, nullptr);
}

int CFontManager::GetEntryCount() const
{
    Core::CAutoLock lock(m_Lock);
    return static_cast<int>(m_Map.size());
}

int CFontManager::GetUserCount(const IFontDescription& description) const
{
    Core::CAutoLock lock(m_Lock);
    auto found = m_Map.find(&description);
    return found == m_Map.end() ? 0 : found->second->count.load();
}

} // namespace Vantry::Graphics
