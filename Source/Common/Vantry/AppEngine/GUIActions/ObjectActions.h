#pragma once

// The built-in actions that move a model object's value between a skin and the outside:
// "CopyObject" (to the system clipboard), "PasteObject" (from it, keeping "<id>.enabled" in
// step with what the clipboard holds) and "LoadObject" (from an object file).

#include "Vantry/AppEngine/CBaseCustomAction.h"
#include "Vantry/AppEngine/CObjectDataProvider.h"
#include "Vantry/AppEngine/GUIActions/CObjectDataReceiver.h"
#include "Vantry/AppEngine/GUIActions/CObjectFileLoader.h"
#include "Vantry/Core/CCharString.h"
#include "Vantry/Core/TCommand.h"
#include "Vantry/System/RootPaths.h"

namespace Vantry::Containers {
class IConstNamedAttributes;
}

namespace Vantry::GUI::Dialogs {
class CFileDialog;
}

namespace Vantry::System {
class ITimerProvider;
}

namespace Vantry::AppEngine::GUIActions {

// Puts the object's value on the general clipboard.
class CCopyObjectAction : public CBaseCustomAction
{
public:
    CCopyObjectAction(const char* pObjectId, const char* pApplicativeType, const char* pCopyContext);
    CCopyObjectAction(const CCopyObjectAction&) = delete;
    CCopyObjectAction& operator=(const CCopyObjectAction&) = delete;

    // The clipboard is emptied and written only when the object can be provided; otherwise it
    // is left as it is and the failure is logged.
    void Execute() override;
    ~CCopyObjectAction() override;
    bool Link(IAppModelConnect& model) override;
    void Unlink() override;

    const CObjectDataProvider& GetProvider() const { return m_Provider; }

private:
    CObjectDataProvider m_Provider;
    Core::CCharString m_ObjectId;
};

// Reads the general clipboard into the object; a failure shows "Paste Error". With an "id",
// the action's "<id>.enabled" param follows the clipboard: polled every 500 ms on the model's
// refresh timer, it is 1 exactly while the clipboard holds data of the receiver's format.
class CPasteObjectAction : public CBaseCustomAction
{
public:
    // pId may be null (no enabled param, no poll).
    CPasteObjectAction(const char* pObjectId, const char* pApplicativeType, const char* pPasteContext,
                       const char* pId);
    CPasteObjectAction(const CPasteObjectAction&) = delete;
    CPasteObjectAction& operator=(const CPasteObjectAction&) = delete;

    void Execute() override;
    ~CPasteObjectAction() override;
    bool Link(IAppModelConnect& model) override;
    void Unlink() override;

    static constexpr int kPollPeriodMs = 500;

    const CObjectDataReceiver& GetReceiver() const { return m_Receiver; }
    const char* GetEnabledParamId() const { return m_EnabledParamId.GetString(); }

private:
    void PollClipboard();

    Core::CCharString m_EnabledParamId;
    CObjectDataReceiver m_Receiver;
    DataModel::Objects::ICaptureParam* m_pEnabledParam = nullptr;
    Core::CCharString m_ObjectId;
    System::ITimerProvider* m_pTimer = nullptr;
    int m_LastChangeCount = -1;
    Core::TCommand<CPasteObjectAction> m_PollCommand;
};

// Reads an object file into the object; a failure shows "Load File Error". The path is the
// file path string's value when one is linked, else the action's own, resolved against the
// root folders (the index param's root first).
class CLoadObjectAction : public CBaseCustomAction
{
public:
    // Null texts count as empty. The paths are normalised; the root path is split at ';'.
    CLoadObjectAction(const char* pObjectId, const char* pFilePathStringId, const char* pApplicativeType,
                      const char* pLoadContext, const char* pRootPathIndexParamId, const char* pRootPath,
                      const char* pFilePath);
    CLoadObjectAction(const CLoadObjectAction&) = delete;
    CLoadObjectAction& operator=(const CLoadObjectAction&) = delete;

    void Execute() override;
    ~CLoadObjectAction() override;
    bool Link(IAppModelConnect& model) override;
    void Unlink() override;

    const System::CRootPathList& GetRootFolders() const { return m_RootFolders; }
    const char* GetFilePath() const { return m_FilePath.GetString(); }
    // The path loaded when no file path string is linked (normalised; null empties it).
    void SetFilePath(const char* pPath);

private:
    // Resolves the path and loads it; false when the file could not be loaded.
    bool Load();

    Core::CCharString m_FilePath;
    Core::CCharString m_RootPathIndexParamId;
    System::CRootPathList m_RootFolders;
    CObjectFileLoader m_Loader;
    const DataModel::Objects::IConstCaptureString* m_pFilePathString = nullptr;
    const DataModel::Objects::IConstCaptureParam* m_pRootPathIndexParam = nullptr;
    Core::CCharString m_ObjectId;
    Core::CCharString m_FilePathStringId;
};

class CCopyObjectActionFactory : public CBaseCustomActionFactory
{
public:
    // "object_id", "applicative_type", "copy_context".
    ICustomAction* Create(const Containers::IConstNamedAttributes& attributes) override;
};

class CPasteObjectActionFactory : public CBaseCustomActionFactory
{
public:
    // "object_id", "applicative_type", "paste_context", "id".
    ICustomAction* Create(const Containers::IConstNamedAttributes& attributes) override;
};

class CLoadObjectActionFactory : public CBaseCustomActionFactory
{
public:
    // "object_id", "file_path_string_id", "applicative_type", "load_context",
    // "root_path_index_param_id", "root_path", "file_path".
    CLoadObjectAction* CreateLoadObjectAction(const Containers::IConstNamedAttributes& attributes);
    ICustomAction* Create(const Containers::IConstNamedAttributes& attributes) override;
};

// New factories, for the handler's registration table.
ICustomActionFactory* NewCopyObjectActionFactory();
ICustomActionFactory* NewPasteObjectActionFactory();
ICustomActionFactory* NewLoadObjectActionFactory();

// Sets up an object file dialog: bundles browsed as folders or not, the default folder (made
// when missing) to start in, the title and the file types.
void PrepareObjectFileDialog(GUI::Dialogs::CFileDialog& dialog, bool openBundles, const Core::CCharString& defaultFolder,
                             const Core::CCharString& title, const Core::CCharString& fileTypes);

} // namespace Vantry::AppEngine::GUIActions
