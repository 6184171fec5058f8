#pragma once

#include "Vantry/AppEngine/CBaseCustomAction.h"
#include "Vantry/Core/CCharString.h"
#include "Vantry/DataModel/Objects/CaptureKinds.h"
#include "Vantry/System/RootPaths.h"

namespace Vantry::AppEngine::GUIActions {

// "DisplayFolderSelectDialog": a folder chooser that opens where the string
// "file_path_string_id" points (resolved against "root_path") and stores the chosen folder
// there, relative to the first root folder that holds it.
class CLaunchFolderSelectDialogAction : public CBaseCustomAction
{
public:
    explicit CLaunchFolderSelectDialogAction(const char* pPathStringId) : m_PathStringId(pPathStringId) {}
    CLaunchFolderSelectDialogAction(const CLaunchFolderSelectDialogAction&) = delete;
    CLaunchFolderSelectDialogAction& operator=(const CLaunchFolderSelectDialogAction&) = delete;

    void Execute() override;
    bool Link(IAppModelConnect& model) override;
    void Unlink() override { m_pPathString = nullptr; }

private:
    friend class CLaunchFolderSelectDialogActionFactory;

    System::CRootPathList m_RootFolders;
    DataModel::Objects::ICaptureString* m_pPathString = nullptr;
    Core::CCharString m_PathStringId;
};

class CLaunchFolderSelectDialogActionFactory : public CBaseCustomActionFactory
{
public:
    ICustomAction* Create(const Containers::IConstNamedAttributes& attributes) override;
};

} // namespace Vantry::AppEngine::GUIActions
