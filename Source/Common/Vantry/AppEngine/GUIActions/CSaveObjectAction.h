#pragma once

// Skin actions that write one model object's value into an object file: "SaveObject" at a
// path from an attribute or a model string, and "DisplayObjectSaveDialog" at a path the user
// chooses.

#include "Vantry/AppEngine/CBaseCustomAction.h"
#include "Vantry/Core/CCharString.h"
#include "Vantry/DataModel/Objects/CaptureKinds.h"
#include "Vantry/System/CRepeatedRefusals.h"
#include "Vantry/System/RootPaths.h"

#include <functional>
#include <string>
#include <vector>

namespace Vantry::Runtime {
class IDynamicObject;
}

namespace Vantry::AppEngine::GUIActions {

// "SaveObject": writes "object_id" to "file_path" (or the value of "file_path_string_id"),
// a relative path joined to a root folder of "root_path" ("root_path_index_param_id" picks it).
class CSaveObjectAction : public CBaseCustomAction
{
public:
    CSaveObjectAction(const char* pObjectId, const char* pPathStringId);
    CSaveObjectAction(const CSaveObjectAction&) = delete;
    CSaveObjectAction& operator=(const CSaveObjectAction&) = delete;
    // Logs the count of refusals not yet logged (the action goes with its skin).
    ~CSaveObjectAction() override;

    void Execute() override;
    bool Link(IAppModelConnect& model) override;
    void Unlink() override;

    // Writes the object file; true when it was written, else the reason goes to the log.
    bool Save();
    void SetFilePath(const char* pPath);
    void SetApplicativeType(const char* pType) { m_ApplicativeType = pType; }
    void SetSaveContext(const char* pContext) { m_SaveContext = pContext; }
    // Confines the writes to the folders' trees (canonical paths) outside the refused folders'
    // trees: a path elsewhere, once its folder is resolved, is refused with a message, once per
    // path: repeats are counted. Unconfined at first.
    void ConfineTo(const std::vector<std::string>& folders, const std::vector<std::string>& refused = {});

    // The document "Export" with "applicative_type", "data_type" and the object's value under
    // "content", saved only when the three writes succeeded; true when the file was saved. The
    // file is replaced whole: a failed save leaves the previous one as it was.
    static bool WriteObjectFile(const Runtime::IDynamicObject& object, const char* pPath, const char* pApplicativeType,
                                const char* pSaveContext);

private:
    friend class CSaveObjectActionFactory;

    Core::CCharString m_ApplicativeType;
    Core::CCharString m_SaveContext;
    Core::CCharString m_FilePath;
    System::CRootPathList m_RootFolders;
    Core::CCharString m_RootPathIndexParamId;
    Runtime::IDynamicObject* m_pObject = nullptr;
    const DataModel::Objects::IConstCaptureString* m_pPathString = nullptr;
    const DataModel::Objects::IConstCaptureParam* m_pRootPathIndexParam = nullptr;
    Core::CCharString m_ObjectId;
    Core::CCharString m_PathStringId;
    bool m_bConfined = false;
    std::vector<std::string> m_WriteFolders;
    std::vector<std::string> m_RefusedFolders;
    System::CRepeatedRefusals m_Refusals;
};

class CSaveObjectActionFactory : public CBaseCustomActionFactory
{
public:
    // Asked for each action made: true when the document being built is of unknown origin,
    // with the folders its writes are confined to and those refused inside them.
    using ConfinementSource = std::function<bool(std::vector<std::string>& folders, std::vector<std::string>& refused)>;

    ICustomAction* Create(const Containers::IConstNamedAttributes& attributes) override;
    void SetConfinementSource(ConfinementSource source) { m_ConfinementSource = std::move(source); }

private:
    ConfinementSource m_ConfinementSource;
};

// "DisplayObjectSaveDialog": asks for a file and writes "object_id" into it; "result_param_id"
// receives 1 when the file was written, else 0 (a failed write is also logged). The first
// pattern of "file_types" gives the default extension ("*" or "*.*" give none).
class CLaunchObjectSaveDialogAction : public CBaseCustomAction
{
public:
    explicit CLaunchObjectSaveDialogAction(const char* pObjectId);
    CLaunchObjectSaveDialogAction(const CLaunchObjectSaveDialogAction&) = delete;
    CLaunchObjectSaveDialogAction& operator=(const CLaunchObjectSaveDialogAction&) = delete;

    void Execute() override;
    bool Link(IAppModelConnect& model) override;
    void Unlink() override;

private:
    friend class CLaunchObjectSaveDialogActionFactory;

    bool m_bOpenBundles = true;
    Core::CCharString m_Title;
    Core::CCharString m_DefaultFolder;
    Core::CCharString m_ResultParamId;
    CSaveObjectAction m_SaveObject;
    Core::CCharString m_DefaultExtension;
    Core::CCharString m_FileTypes;
    DataModel::Objects::ICaptureParam* m_pResultParam = nullptr;
};

class CLaunchObjectSaveDialogActionFactory : public CBaseCustomActionFactory
{
public:
    ICustomAction* Create(const Containers::IConstNamedAttributes& attributes) override;
};

} // namespace Vantry::AppEngine::GUIActions
