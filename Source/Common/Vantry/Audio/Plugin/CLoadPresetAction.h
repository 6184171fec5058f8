#pragma once

#include "Vantry/AppEngine/CBaseCustomAction.h"
#include "Vantry/Core/CCharString.h"
#include "Vantry/DataModel/Objects/CaptureKinds.h"
#include "Vantry/System/RootPaths.h"

namespace Vantry::Audio::Plugin {
class CAudioPluginSkinGUI;
}
namespace Vantry::System {
class IThreadInvoker;
}

// The skin action "LoadPresetFile": loads a preset file into the plug-in as the editor's own
// preset load. The path is "file_path", or the current value of the string named by
// "file_path_string_id", resolved against the "root_path" folders (separated by ";") when
// given; "load_context" names the context ("Preset" when absent).
class CLoadPresetAction : public Vantry::AppEngine::CBaseCustomAction
{
public:
    CLoadPresetAction(Vantry::Audio::Plugin::CAudioPluginSkinGUI* pEditor, const char* pFilePath,
                      const char* pFilePathStringId, const char* pLoadContext, const char* pRootPaths);

    // Finds the string when an id is given: false, with the lookup error logged, when it is
    // missing or not a readable string. Keeps the model's thread invoker in every case.
    bool Link(Vantry::AppEngine::IAppModelConnect& model) override;
    void Unlink() override;
    // Posts the load to the model's thread, as a command of its own holding the path and the
    // context: the load may reload the skin that owns this action.
    void Execute() override;

    const char* GetFilePath() const { return m_FilePath.GetString(); }
    const char* GetLoadContext() const { return m_LoadContext.GetString(); }
    const Vantry::System::CRootPathList& GetRootPaths() const { return m_RootPaths; }

private:
    Vantry::Core::CCharString m_FilePath;
    Vantry::Core::CCharString m_LoadContext;
    Vantry::Core::CCharString m_FilePathStringId;
    Vantry::System::CRootPathList m_RootPaths;
    const Vantry::DataModel::Objects::IConstCaptureString* m_pFilePathString = nullptr;
    Vantry::Audio::Plugin::CAudioPluginSkinGUI* m_pEditor;
    Vantry::System::IThreadInvoker* m_pInvoker = nullptr;
};

class CLoadPresetActionFactory : public Vantry::AppEngine::CBaseCustomActionFactory
{
public:
    explicit CLoadPresetActionFactory(Vantry::Audio::Plugin::CAudioPluginSkinGUI* pEditor) : m_pEditor(pEditor) {}
    Vantry::AppEngine::ICustomAction* Create(const Vantry::Containers::IConstNamedAttributes& attributes) override;

private:
    Vantry::Audio::Plugin::CAudioPluginSkinGUI* m_pEditor;
};
