#pragma once

// "DisplayObjectLoadDialog": asks for an object file and reads it into a model object.

#include "Vantry/AppEngine/CBaseCustomAction.h"
#include "Vantry/AppEngine/GUIActions/ObjectActions.h"
#include "Vantry/Core/CCharString.h"
#include "Vantry/DataModel/Objects/CaptureKinds.h"

namespace Vantry::AppEngine::GUIActions {

// Shows a file chooser ("title", "file_types", "open_bundles", "default_path", created when
// missing) and loads the chosen file into "object_id" through an embedded load action, which
// shows its own error box when the file cannot be read. "result_param_id" receives 1 after a
// confirmed choice and 0 after a cancel.
class CLaunchObjectLoadDialogAction : public CBaseCustomAction
{
public:
    // The applicative type and the load context (null: empty) are the embedded load action's.
    CLaunchObjectLoadDialogAction(const char* pObjectId, const char* pApplicativeType, const char* pLoadContext);
    CLaunchObjectLoadDialogAction(const CLaunchObjectLoadDialogAction&) = delete;
    CLaunchObjectLoadDialogAction& operator=(const CLaunchObjectLoadDialogAction&) = delete;

    void Execute() override;
    bool Link(IAppModelConnect& model) override;
    void Unlink() override;

private:
    friend class CLaunchObjectLoadDialogActionFactory;

    bool m_bOpenBundles = true;
    Core::CCharString m_Title;
    Core::CCharString m_DefaultFolder;
    Core::CCharString m_ResultParamId;
    // Without a message log of its own: an unknown object is not reported.
    CLoadObjectAction m_LoadObject;
    Core::CCharString m_FileTypes;
    DataModel::Objects::ICaptureParam* m_pResultParam = nullptr;
};

class CLaunchObjectLoadDialogActionFactory : public CBaseCustomActionFactory
{
public:
    ICustomAction* Create(const Containers::IConstNamedAttributes& attributes) override;
};

} // namespace Vantry::AppEngine::GUIActions
