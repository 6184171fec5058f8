/*
 * Lets the user pick a folder and keeps the choice in one linked model string. Create parses the
 * root folders, Link finds the string, and Execute resolves the stored text against those roots,
 * runs the dialog and stores the answer. Without a linked string the dialog still runs, but its
 * choice goes nowhere.
 */
#include "Vantry/AppEngine/GUIActions/CLaunchFolderSelectDialogAction.h"

#include "Vantry/AppEngine/GUIActions/LinkedObjects.h"
#include "Vantry/Containers/IConstNamedAttributes.h"
#include "Vantry/GUI/Dialogs/CFolderSelectDialog.h"
#include "Vantry/System/PathUtilities.h"

namespace Vantry::AppEngine::GUIActions {

using Core::CCharString;

bool CLaunchFolderSelectDialogAction::Link(IAppModelConnect& model)
{
    return LinkOptionalObject(model, m_PathStringId, "writable string", GetMessageLog(), m_pPathString);
}

void CLaunchFolderSelectDialogAction::Execute()
{
    GUI::Dialogs::CFolderSelectDialog dialog;
    if (m_pPathString)
    {
        CCharString folder(m_pPathString->GetValue());
        System::NormalizePath(folder);
        // The returned index is ignored; the call is made for its effect on the folder, which is
        // resolved against the roots before the dialog gets it.
        System::FindRootPathIndex(m_RootFolders, folder, true, -1);
        dialog.SetInitialDirectory(folder.GetString());
    }
    char* pChosen = nullptr;
    const bool confirmed = dialog.Run(nullptr, &pChosen) && pChosen;
    CCharString chosen(pChosen, true);
    if (confirmed && m_pPathString)
    {
        // Makes the choice relative to its root in place, so it must run before the string is set.
        System::FindContainingRootPath(m_RootFolders, chosen);
        m_pPathString->SetValue(chosen.GetString());
    }
}

ICustomAction* CLaunchFolderSelectDialogActionFactory::Create(const Containers::IConstNamedAttributes& attributes)
{
    auto* pAction = new CLaunchFolderSelectDialogAction(attributes.GetValue("file_path_string_id"));
    pAction->SetMessageLog(GetMessageLog());
    CCharString roots(attributes.GetValue("root_path"));
    System::NormalizePath(roots);
    System::ParseRootPaths(pAction->m_RootFolders, roots.GetString(), ';');
    return pAction;
}

} // namespace Vantry::AppEngine::GUIActions
