#pragma once

// The GUI's resources: the graphic caches and named cursors, one process-wide manager and a
// proxy per editor that lets go of its share when the editor closes.

#include "Vantry/GUI/ICursor.h"
#include "Vantry/Graphics/GraphicResourcesManager.h"
#include "Vantry/System/CCriticalSection.h"

#include <boost/unordered_map.hpp>

#include <string>

namespace Vantry::GUI {

class IResourcesManager
{
public:
    virtual ~IResourcesManager() = default;
    virtual Graphics::IGraphicResourcesManager& GetGraphicResources() = 0;
    // A new cursor owned by the caller, or null.
    virtual ICursor* GetCursor(const char* pName) = 0;
    virtual void Purge(bool all) = 0;
    virtual void Trim() = 0;
};

class CResourcesManager : public virtual IResourcesManager
{
public:
    CResourcesManager();
    ~CResourcesManager() override;

    CResourcesManager(const CResourcesManager&) = delete;
    CResourcesManager& operator=(const CResourcesManager&) = delete;

    Graphics::IGraphicResourcesManager& GetGraphicResources() override { return m_Graphics; }
    ICursor* GetCursor(const char* pName) override;
    void Purge(bool all) override;
    void Trim() override;

private:
    void ClearCursors();

    boost::unordered_map<std::string, ICursor*> m_Cursors;
    Graphics::CGraphicResourcesManager m_Graphics;
    System::CCriticalSection m_Lock;
};

// The process-wide manager, made on first use.
IResourcesManager& GetResourcesManager();

class CResourcesManagerProxy : public virtual IResourcesManager
{
public:
    explicit CResourcesManagerProxy(IResourcesManager* pTarget);
    ~CResourcesManagerProxy() override;

    CResourcesManagerProxy(const CResourcesManagerProxy&) = delete;
    CResourcesManagerProxy& operator=(const CResourcesManagerProxy&) = delete;

    Graphics::IGraphicResourcesManager& GetGraphicResources() override { return m_Graphics; }
    ICursor* GetCursor(const char* pName) override { return m_pTarget->GetCursor(pName); }
    void Purge(bool all) override;
    void Trim() override;

private:
    IResourcesManager* m_pTarget;
    Graphics::CGraphicResourcesManagerProxy m_Graphics;
};

} // namespace Vantry::GUI
