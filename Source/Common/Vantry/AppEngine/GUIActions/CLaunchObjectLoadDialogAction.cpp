/*
 * Asks for a file and passes it to an embedded load action that reads it into a model object. Link
 * and Unlink forward to that action as well as handling the result param, so both parts share one
 * life cycle. Execute sets the file path on the embedded action only after a confirmed choice,
 * then runs it.
 */
#include "Vantry/AppEngine/GUIActions/CLaunchObjectLoadDialogAction.h"

#include "Vantry/AppEngine/AttributeReaders.h"
#include "Vantry/AppEngine/GUIActions/LinkedObjects.h"
#include "Vantry/AppEngine/GUIActions/ObjectActions.h"
#include "Vantry/Containers/IConstNamedAttributes.h"
#include "Vantry/GUI/Dialogs/CFileDialog.h"
#include "Vantry/System/FileSystemUtilities.h"
#include "Vantry/System/PathUtilities.h"

namespace Vantry::AppEngine::GUIActions {

CLaunchObjectLoadDialogAction::CLaunchObjectLoadDialogAction(const char* pObjectId, const char* pApplicativeType,
                                                             const char* pLoadContext)
    : m_LoadObject(pObjectId, nullptr, pApplicativeType, pLoadContext, nullptr, nullptr, nullptr)
{
}

bool CLaunchObjectLoadDialogAction::Link(IAppModelConnect& model)
{
    // Linked first and kept in a local, so the result param is still linked when the object is not
    // found.
    const bool linked = m_LoadObject.Link(model);
    return LinkOptionalObject(model, m_ResultParamId, "writable parameter", GetMessageLog(), m_pResultParam) &&
           linked;
}

void CLaunchObjectLoadDialogAction::Unlink()
{
    m_LoadObject.Unlink();
    m_pResultParam = nullptr;
}

void CLaunchObjectLoadDialogAction::Execute()
{
    GUI::Dialogs::CFileOpenDialog dialog;
    // Title, file types, bundle option and start folder must be in place before the dialog runs.
    PrepareObjectFileDialog(dialog, m_bOpenBundles, m_DefaultFolder, m_Title, m_FileTypes);
    char* pChosen = nullptr;
    const bool confirmed = dialog.Run(nullptr, &pChosen) && pChosen;
    const Core::CCharString chosen(pChosen, true);
    if (confirmed)
    {
        // The embedded action was built without a chosen file, so the path has to be set before
        // each run.
        m_LoadObject.SetFilePath(chosen.GetString());
        m_LoadObject.Execute();
    }
    // Reports the choice and not the load: a confirmed file that cannot be read still gives 1. It
    // is written after the load, so the object has been dealt with by the time the param changes.
    if (m_pResultParam)
        m_pResultParam->SetValue(confirmed ? 1.0 : 0.0);
}

ICustomAction* CLaunchObjectLoadDialogActionFactory::Create(const Containers::IConstNamedAttributes& attributes)
{
    auto* pAction = new CLaunchObjectLoadDialogAction(
        attributes.GetValue("object_id"), attributes.GetValue("applicative_type"), attributes.GetValue("load_context"));
    pAction->SetMessageLog(GetMessageLog());
    const char* pFileTypes = attributes.GetValue("file_types");
    // Without the attribute the pattern "*" is used.
    pAction->m_FileTypes = pFileTypes ? pFileTypes : "*";
    pAction->m_bOpenBundles = !IsAttributeFalse(attributes, "open_bundles");
    pAction->m_ResultParamId = attributes.GetValue("result_param_id");
    pAction->m_Title = attributes.GetValue("title");
    pAction->m_DefaultFolder = attributes.GetValue("default_path");
    // Normalised once here, so Execute can pass the folder on as it is.
    System::NormalizePath(pAction->m_DefaultFolder);
    return pAction;
}

} // namespace Vantry::AppEngine::GUIActions
