/*
 * Keeps one cursor for each name that was loaded and hands out clones, so that a caller can delete
 * its cursor without touching the cache. Lookups, Purge and Trim hold the same lock. A proxy
 * purges its own share of the graphics and then asks its target to purge as well.
 */
#include "Vantry/GUI/CResourcesManager.h"

#include "Vantry/Core/CAutoLock.h"
#include "Vantry/GUI/CCursor.h"
#include "Vantry/GUI/GUIServices.h"

namespace Vantry::GUI {

CResourcesManager::CResourcesManager() : m_Cursors(16)
{
    m_Cursors.max_load_factor(1.0f);
}

CResourcesManager::~CResourcesManager()
{
    CResourcesManager::Purge(true);
}

ICursor* CResourcesManager::GetCursor(const char* pName)
{
    Core::CAutoLock hold(m_Lock);
    if (!pName || !*pName)
        return nullptr;
    if (auto found = m_Cursors.find(pName); found != m_Cursors.end())
        return found->second->Clone();
    // A failed load is not recorded, so the same name is tried again on the next call.
    NSCursor* native = LoadCursorFromFile(pName);
    if (!native)
        return nullptr;
    auto* pCursor = new CCursor(native);
    // The map owns the clone and the caller owns the original.
    m_Cursors.emplace(pName, pCursor->Clone());
    return pCursor;
}

// The caller must hold m_Lock.
void CResourcesManager::ClearCursors()
{
    for (auto& [name, pCursor] : m_Cursors)
        delete pCursor;
    m_Cursors.clear();
}

void CResourcesManager::Purge(bool all)
{
    Core::CAutoLock hold(m_Lock);
    m_Graphics.Purge(all);
    ClearCursors();
}

void CResourcesManager::Trim()
{
    Core::CAutoLock hold(m_Lock);
    m_Graphics.Trim();
    ClearCursors();
}

IResourcesManager& GetResourcesManager()
{
    static CResourcesManager manager;
    return manager;
}

// The target is used here and again in the destructor, so it must not be null and must outlive the
// proxy.
CResourcesManagerProxy::CResourcesManagerProxy(IResourcesManager* pTarget)
    : m_pTarget(pTarget), m_Graphics(&pTarget->GetGraphicResources())
{
}

CResourcesManagerProxy::~CResourcesManagerProxy()
{
    m_Graphics.Purge(true);
    m_pTarget->Purge(false);
}

void CResourcesManagerProxy::Purge(bool all)
{
    m_Graphics.Purge(all);
    m_pTarget->Purge(false);
}

void CResourcesManagerProxy::Trim()
{
    m_Graphics.Trim();
    m_pTarget->Purge(false);
}

} // namespace Vantry::GUI
