/*
 * Queues the loading of a preset file in an editor. The path is fixed at construction or, when a
 * string id is given, read from a model string that Link looks up. Execute does nothing until Link
 * has supplied an invoker, and again after Unlink.
 */
#include "Vantry/Audio/Plugin/CLoadPresetAction.h"

#include "Vantry/AppEngine/IAppModelConnect.h"
#include "Vantry/Audio/Plugin/CAudioPluginSkinGUI.h"
#include "Vantry/Audio/PluginHost/ModelLookups.h"
#include "Vantry/Containers/IConstNamedAttributes.h"
#include "Vantry/DataModel/Objects/CaptureKinds.h"
#include "Vantry/System/IThreadInvoker.h"
#include "Vantry/System/PathUtilities.h"

using namespace Vantry;

CLoadPresetAction::CLoadPresetAction(Audio::Plugin::CAudioPluginSkinGUI* pEditor, const char* pFilePath,
                                     const char* pFilePathStringId, const char* pLoadContext, const char* pRootPaths)
    : m_FilePath(pFilePath != nullptr ? pFilePath : "")
    , m_LoadContext(pLoadContext != nullptr ? pLoadContext : "Preset")
    , m_FilePathStringId(pFilePathStringId != nullptr ? pFilePathStringId : "")
    , m_pEditor(pEditor)
{
    System::NormalizePath(m_FilePath);
    if (pRootPaths != nullptr)
        System::ParseRootPaths(m_RootPaths, pRootPaths, ';');
}

bool CLoadPresetAction::Link(AppEngine::IAppModelConnect& model)
{
    // Taken before the early return, since a fixed path needs the invoker too.
    m_pInvoker = model.GetThreadInvoker();
    m_pFilePathString = nullptr;
    if (m_FilePathStringId.IsEmpty())
        return true;
    m_pFilePathString = Audio::PluginHost::FindModelObject<const DataModel::Objects::IConstCaptureString>(
        model, m_FilePathStringId.GetString(), GetMessageLog());
    // An id that is not found fails the link; there is no fallback to the fixed path.
    return m_pFilePathString != nullptr;
}

void CLoadPresetAction::Unlink()
{
    m_pFilePathString = nullptr;
    m_pInvoker = nullptr;
}

void CLoadPresetAction::Execute()
{
    if (m_pInvoker == nullptr || m_pEditor == nullptr)
        return;
    // A copy, so resolving against the roots leaves the stored path unchanged for the next run.
    Core::CCharString path = m_FilePath;
    if (m_pFilePathString != nullptr)
    {
        const char* pValue = m_pFilePathString->GetValue();
        // A linked string wins even when null or empty; the fixed path is then not used.
        path = pValue != nullptr ? pValue : "";
    }
    // The constructor normalised only the fixed path, so a path from the model still needs it.
    System::NormalizePath(path);
    if (!System::IsPathListEmpty(m_RootPaths))
        System::FindRootPathIndex(m_RootPaths, path, true, -1);
    // The load is handed to the invoker, not run inside the action.
    m_pInvoker->InvokeAsync(m_pEditor->NewPresetFileLoadCommand(path.GetString(), m_LoadContext.GetString()), true);
}

AppEngine::ICustomAction* CLoadPresetActionFactory::Create(const Containers::IConstNamedAttributes& attributes)
{
    auto* pAction = new CLoadPresetAction(m_pEditor, attributes.GetValue("file_path"),
                                          attributes.GetValue("file_path_string_id"),
                                          attributes.GetValue("load_context"), attributes.GetValue("root_path"));
    // Link passes this log to the model lookup.
    pAction->SetMessageLog(GetMessageLog());
    return pAction;
}
