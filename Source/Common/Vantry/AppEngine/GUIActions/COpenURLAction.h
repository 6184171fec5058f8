#pragma once

// Skin actions that open a web link, a file or a folder with the system's open tool.

#include "Vantry/AppEngine/CBaseCustomAction.h"
#include "Vantry/Core/CCharString.h"
#include "Vantry/DataModel/Objects/CaptureKinds.h"
#include "Vantry/System/RootPaths.h"

namespace Vantry::AppEngine::GUIActions {

// "OpenUrl": opens "url" (resolved against "root_path") with "application", the default
// handler or, for "Finder", reveals it. "url_string_id" and "application_string_id" replace
// the texts by the strings' values; such values come from the model (presets, scripts, other
// instances), so from them only web and mail links, folders that are not application bundles
// and files that are not executable are opened, and only the application "Finder" is used.
class COpenURLAction : public CBaseCustomAction
{
public:
    COpenURLAction() = default;
    COpenURLAction(const COpenURLAction&) = delete;
    COpenURLAction& operator=(const COpenURLAction&) = delete;

    void Execute() override;
    bool Link(IAppModelConnect& model) override;
    void Unlink() override;

private:
    friend class COpenURLActionFactory;

    Core::CCharString m_Url;
    Core::CCharString m_Application;
    Core::CCharString m_UrlStringId;
    Core::CCharString m_ApplicationStringId;
    Core::CCharString m_RootPathIndexParamId;
    System::CRootPathList m_RootFolders;
    const DataModel::Objects::IConstCaptureString* m_pUrlString = nullptr;
    const DataModel::Objects::IConstCaptureString* m_pApplicationString = nullptr;
    const DataModel::Objects::IConstCaptureParam* m_pRootPathIndexParam = nullptr;
    // The texts hold values taken from the linked strings.
    bool m_bUrlFromModel = false;
    bool m_bApplicationFromModel = false;
};

// Reads "url", "application", "url_string_id", "application_string_id",
// "root_path_index_param_id" and "root_path".
class COpenURLActionFactory : public CBaseCustomActionFactory
{
public:
    ICustomAction* Create(const Containers::IConstNamedAttributes& attributes) override;
};

// "OpenDirectory": shows a folder (the parent of anything else) in the file browser.
class COpenDirectoryAction : public CBaseCustomAction
{
public:
    COpenDirectoryAction() = default;
    COpenDirectoryAction(const COpenDirectoryAction&) = delete;
    COpenDirectoryAction& operator=(const COpenDirectoryAction&) = delete;

    void Execute() override;
    bool Link(IAppModelConnect& model) override;
    void Unlink() override;

private:
    friend class COpenDirectoryActionFactory;

    Core::CCharString m_Url;
    Core::CCharString m_UrlStringId;
    System::CRootPathList m_RootFolders;
    const DataModel::Objects::IConstCaptureString* m_pUrlString = nullptr;
};

// Reads "url", "url_string_id" and "root_path".
class COpenDirectoryActionFactory : public CBaseCustomActionFactory
{
public:
    ICustomAction* Create(const Containers::IConstNamedAttributes& attributes) override;
};

} // namespace Vantry::AppEngine::GUIActions
