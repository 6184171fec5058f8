#pragma once

// Skin actions that ask the user for a file through a native dialog: the initial folder and
// file come from model strings and root folders, and the choice is written back into model
// strings and params.

#include "Vantry/AppEngine/CBaseCustomAction.h"
#include "Vantry/Core/CCharString.h"
#include "Vantry/DataModel/Objects/CaptureKinds.h"
#include "Vantry/System/RootPaths.h"

namespace Vantry::GUI::Dialogs {
class CFileDialog;
}

namespace Vantry::AppEngine::GUIActions {

class CLaunchFileDialogActionFactory;

// Base of the file chooser actions. Link resolves "file_path_string_id" and
// "file_name_string_id" as writable strings, "result_param_id" and "root_path_index_param_id"
// as writable params.
class CLaunchFileDialogAction : public CBaseCustomAction
{
public:
    CLaunchFileDialogAction(const char* pFilePathStringId, const char* pFileTypes);
    CLaunchFileDialogAction(const CLaunchFileDialogAction&) = delete;
    CLaunchFileDialogAction& operator=(const CLaunchFileDialogAction&) = delete;
    ~CLaunchFileDialogAction() override = default;

    bool Link(IAppModelConnect& model) override;
    void Unlink() override;

protected:
    // Opens the dialog where the linked objects point, runs it and writes the choice back;
    // true when the user confirmed a path.
    bool RunFileDialog(GUI::Dialogs::CFileDialog& dialog);
    void SetOpenMode(bool openMode) { m_bOpenMode = openMode; }
    const Core::CCharString& GetFileTypes() const { return m_FileTypes; }

private:
    friend class CLaunchFileDialogActionFactory;

    // The root index the param names, or -1.
    int GetPreferredRootIndex() const;
    // Resolves a normalised current file; true when its folder exists (the path then absolute).
    bool FindCurrentFile(Core::CCharString& path, int preferredRoot) const;
    static void WriteParam(DataModel::Objects::ICaptureParam& param, double value);

    bool m_bOpenBundles = true;
    Core::CCharString m_Title;
    System::CRootPathList m_RootFolders;
    Core::CCharString m_DefaultFolder;
    Core::CCharString m_FileNameStringId;
    Core::CCharString m_ResultParamId;
    Core::CCharString m_RootPathIndexParamId;
    DataModel::Objects::ICaptureString* m_pFilePathString = nullptr;
    DataModel::Objects::ICaptureString* m_pFileNameString = nullptr;
    DataModel::Objects::ICaptureParam* m_pResultParam = nullptr;
    DataModel::Objects::ICaptureParam* m_pRootPathIndexParam = nullptr;
    Core::CCharString m_FilePathStringId;
    Core::CCharString m_FileTypes;
    bool m_bOpenMode = false;
};

// Reads the base attributes: "file_path_string_id", "file_types" ("*" when absent),
// "open_bundles", "file_name_string_id", "title", "result_param_id",
// "root_path_index_param_id", "default_path" and "root_path".
class CLaunchFileDialogActionFactory : public CBaseCustomActionFactory
{
public:
    ICustomAction* Create(const Containers::IConstNamedAttributes& attributes) override;

protected:
    // The concrete action with the two texts and the other base fields empty.
    virtual CLaunchFileDialogAction* CreateTypedAction(const char* pFilePathStringId, const char* pFileTypes) = 0;
};

// "DisplayFileOpenDialog": a file to open.
class CLaunchFileOpenDialogAction : public CLaunchFileDialogAction
{
public:
    using CLaunchFileDialogAction::CLaunchFileDialogAction;
    void Execute() override;
};

class CLaunchFileOpenDialogActionFactory : public CLaunchFileDialogActionFactory
{
protected:
    CLaunchFileDialogAction* CreateTypedAction(const char* pFilePathStringId, const char* pFileTypes) override;
};

// "DisplayFileSaveDialog": a file to save; the first pattern of "file_types" gives the default
// extension added to a typed name without a dot ("*" or "*.*" give none).
class CLaunchFileSaveDialogAction : public CLaunchFileDialogAction
{
public:
    CLaunchFileSaveDialogAction(const char* pFilePathStringId, const char* pFileTypes);
    bool Link(IAppModelConnect& model) override;
    void Execute() override;

private:
    Core::CCharString m_DefaultExtension;
};

class CLaunchFileSaveDialogActionFactory : public CLaunchFileDialogActionFactory
{
protected:
    CLaunchFileDialogAction* CreateTypedAction(const char* pFilePathStringId, const char* pFileTypes) override;
};

// The default extension of a file type list: its first pattern without "*."; empty when that
// leaves nothing or "*".
Core::CCharString GetDefaultExtension(const char* pFileTypes);

} // namespace Vantry::AppEngine::GUIActions
