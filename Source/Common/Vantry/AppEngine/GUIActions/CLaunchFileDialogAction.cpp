/*
 * Carries a file path from linked model objects into a native open or save dialog and the user's
 * choice back again. A factory's Create fills the action from its attributes, Link turns the
 * stored ids into object pointers, and Execute builds the dialog and hands it to RunFileDialog,
 * which the open and save forms share. RunFileDialog picks the start location from the current
 * path, the default folder or the root folders, in that order. After a confirmed choice it updates
 * path, name and root index; the result param is written after a cancel too.
 */
#include "Vantry/AppEngine/GUIActions/CLaunchFileDialogAction.h"

#include "Vantry/AppEngine/AttributeReaders.h"
#include "Vantry/AppEngine/GUIActions/LinkedObjects.h"
#include "Vantry/Containers/IConstNamedAttributes.h"
#include "Vantry/GUI/Dialogs/CFileDialog.h"
#include "Vantry/System/FileSystemUtilities.h"
#include "Vantry/System/PathUtilities.h"

#include <cmath>
#include <memory>

namespace Vantry::AppEngine::GUIActions {

using Core::CCharString;

namespace {

constexpr const char* kWritableString = "writable string";
constexpr const char* kWritableParameter = "writable parameter";

CCharString ReadText(const Containers::IConstNamedAttributes& attributes, const char* pName)
{
    return CCharString(attributes.GetValue(pName));
}

// The folder part of the path exists.
bool FolderOfPathExists(const CCharString& path)
{
    // The array belongs to the unique_ptr, which frees it with delete[]. A bare name such as
    // "a.txt" has no folder part and so counts as not found. Only the folder is tested, so the
    // file itself may be missing.
    const std::unique_ptr<char[]> folder(System::GetFolderPath(path.GetString()));
    return folder[0] != '\0' && System::IsFolder(folder.get());
}

} // namespace

CLaunchFileDialogAction::CLaunchFileDialogAction(const char* pFilePathStringId, const char* pFileTypes)
    : m_FilePathStringId(pFilePathStringId), m_FileTypes(pFileTypes)
{
}

bool CLaunchFileDialogAction::Link(IAppModelConnect& model)
{
    Core::IMessageLog* pLog = GetMessageLog();
    bool linked = LinkOptionalObject(model, m_FilePathStringId, kWritableString, pLog, m_pFilePathString);
    // The link call stands to the left of && on purpose: with "linked" first, one failed object
    // would keep the later ones from being linked and reported.
    linked = LinkOptionalObject(model, m_FileNameStringId, kWritableString, pLog, m_pFileNameString) && linked;
    linked = LinkOptionalObject(model, m_ResultParamId, kWritableParameter, pLog, m_pResultParam) && linked;
    linked =
        LinkOptionalObject(model, m_RootPathIndexParamId, kWritableParameter, pLog, m_pRootPathIndexParam) && linked;
    return linked;
}

void CLaunchFileDialogAction::Unlink()
{
    // The objects belong to the model, so the pointers are only cleared. RunFileDialog tests each
    // of them before use and still works with none linked.
    m_pFilePathString = nullptr;
    m_pFileNameString = nullptr;
    m_pResultParam = nullptr;
    m_pRootPathIndexParam = nullptr;
}

int CLaunchFileDialogAction::GetPreferredRootIndex() const
{
    if (!m_pRootPathIndexParam)
        return -1;
    // The fraction is cut off before the range test: with three roots 1.9 gives 1, -0.5 gives 0
    // and 3.0 gives -1. A NaN fails the comparison and also gives -1. The cast comes after the
    // test because converting an out-of-range double to int is undefined.
    const double index = std::trunc(m_pRootPathIndexParam->GetValue());
    return index >= 0 && index < m_RootFolders.GetCount() ? static_cast<int>(index) : -1;
}

bool CLaunchFileDialogAction::FindCurrentFile(CCharString& path, int preferredRoot) const
{
    // An absolute path is never tried against the roots; it stands or falls with its own folder.
    if (System::IsAbsolutePath(path.GetString()))
        return FolderOfPathExists(path);
    auto tryRoot = [&](int index) {
        // Each try joins on a copy, so a root that does not fit leaves the path as it was for the
        // next one.
        CCharString joined = path;
        System::MakeAbsolutePath(joined, m_RootFolders[index].GetString());
        if (!FolderOfPathExists(joined))
            return false;
        path = std::move(joined);
        return true;
    };
    // The preferred root goes first, then the list in order. With three roots and a preferred
    // index of 2 the tries run 2, 0, 1, 2; the repeat only happens when the first try failed.
    if (preferredRoot >= 0 && tryRoot(preferredRoot))
        return true;
    for (int i = 0; i < m_RootFolders.GetCount(); ++i)
        if (tryRoot(i))
            return true;
    // The path is unchanged here, and RunFileDialog relies on that when it takes the last
    // component of it for a suggested name.
    return false;
}

void CLaunchFileDialogAction::WriteParam(DataModel::Objects::ICaptureParam& param, double value)
{
    // The capture calls bracket the value so that the write forms one complete gesture of the
    // param.
    param.BeginCapture();
    param.SetValue(value);
    param.EndCapture();
}

bool CLaunchFileDialogAction::RunFileDialog(GUI::Dialogs::CFileDialog& dialog)
{
    dialog.SetUnusedOption(m_bOpenMode);
    dialog.SetTreatPackagesAsDirectories(m_bOpenBundles);
    const int preferredRoot = GetPreferredRootIndex();
    // Used only as a fallback for the suggested name in the save form, and only when a path string
    // is linked.
    const CCharString name(m_pFileNameString ? m_pFileNameString->GetValue() : "");
    // Without the path string the dialog opens where the platform chooses.
    if (m_pFilePathString)
    {
        CCharString current(m_pFilePathString->GetValue());
        System::NormalizePath(current);
        if (!current.IsEmpty() && FindCurrentFile(current, preferredRoot))
            dialog.SetInitialFileName(current.GetString());
        else
        {
            // The current file gave no usable folder, so the configured default comes next and a
            // root folder last. If both are empty, no initial directory is set.
            CCharString folder = m_DefaultFolder;
            if (folder.IsEmpty() && !System::IsPathListEmpty(m_RootFolders))
                folder = System::GetRootPath(m_RootFolders, preferredRoot);
            if (!folder.IsEmpty())
            {
                // A folder that cannot be made is still shown; the panel decides.
                if (!System::PathExists(folder.GetString()))
                    System::CreateFolderRecursive(folder.GetString());
                dialog.SetInitialDirectory(folder.GetString());
            }
            // Only the save form suggests a name in that folder.
            if (!m_bOpenMode && (!current.IsEmpty() || !name.IsEmpty()))
            {
                // The old file name is kept even though its folder is gone: "Old/a.txt" with the
                // folder "Docs" suggests "a.txt" inside "Docs". An empty current path falls back
                // to the name string, so "Take" is suggested there instead.
                CCharString last(System::GetLastPathComponent(current.GetString()), true);
                if (last.IsEmpty())
                    last = name;
                CCharString suggested = folder;
                System::AppendPathComponent(suggested, last.GetString());
                System::NormalizePath(suggested);
                dialog.SetInitialFileName(suggested.GetString());
            }
        }
    }
    dialog.SetFileTypes(m_FileTypes.GetString(), m_FileTypes.GetString());
    dialog.SetTitle(m_Title.GetString());

    char* pChosen = nullptr;
    // A run that reports success but returns no path counts as a cancel.
    const bool confirmed = dialog.Run(nullptr, &pChosen) && pChosen;
    const CCharString chosen(pChosen, true);
    if (confirmed)
    {
        if (m_pFilePathString || m_pRootPathIndexParam)
        {
            // The root search may shorten its argument to a path relative to the root, so it works
            // on a copy; the file name below is still taken from the full choice.
            CCharString stored = chosen;
            const int root = System::FindContainingRootPath(m_RootFolders, stored);
            // GetPreferredRootIndex reads this index on the next run, so a relative path is first
            // tried against the root it was chosen under.
            if (m_pRootPathIndexParam)
                WriteParam(*m_pRootPathIndexParam, root);
            if (m_pFilePathString)
                m_pFilePathString->SetValue(stored.GetString());
        }
        if (m_pFileNameString)
        {
            // Folder and extension are dropped: "Docs/Take.wav" stores "Take". This does not
            // depend on a linked path string.
            const CCharString fileName(System::GetFileNameWithoutExtension(chosen.GetString()), true);
            m_pFileNameString->SetValue(fileName.GetString());
        }
    }
    // Written last, so the path, name and index already hold the new choice when the result
    // changes. After a cancel this 0 is the only write.
    if (m_pResultParam)
        WriteParam(*m_pResultParam, confirmed ? 1.0 : 0.0);
    return confirmed;
}

ICustomAction* CLaunchFileDialogActionFactory::Create(const Containers::IConstNamedAttributes& attributes)
{
    const char* pFileTypes = attributes.GetValue("file_types");
    // The subclass decides between the open and save action; the fields set below are common to
    // both.
    CLaunchFileDialogAction* pAction =
        CreateTypedAction(attributes.GetValue("file_path_string_id"), pFileTypes ? pFileTypes : "*");
    if (!pAction)
        return nullptr;
    pAction->SetMessageLog(GetMessageLog());
    // Bundles stay open to browsing unless the attribute is explicitly false.
    pAction->m_bOpenBundles = !IsAttributeFalse(attributes, "open_bundles");
    pAction->m_FileNameStringId = ReadText(attributes, "file_name_string_id");
    pAction->m_Title = ReadText(attributes, "title");
    pAction->m_ResultParamId = ReadText(attributes, "result_param_id");
    pAction->m_RootPathIndexParamId = ReadText(attributes, "root_path_index_param_id");
    pAction->m_DefaultFolder = ReadText(attributes, "default_path");
    System::NormalizePath(pAction->m_DefaultFolder);
    CCharString roots = ReadText(attributes, "root_path");
    System::NormalizePath(roots);
    // The position in this semicolon-separated list is the index the root param uses: "A;B" makes
    // A root 0 and B root 1. Reordering the attribute therefore changes what a stored index means.
    System::ParseRootPaths(pAction->m_RootFolders, roots.GetString(), ';');
    return pAction;
}

void CLaunchFileOpenDialogAction::Execute()
{
    GUI::Dialogs::CFileOpenDialog dialog;
    // Must come before RunFileDialog, which reads the flag to leave out the suggested name that
    // only a save needs.
    SetOpenMode(true);
    RunFileDialog(dialog);
}

CLaunchFileDialogAction* CLaunchFileOpenDialogActionFactory::CreateTypedAction(const char* pFilePathStringId,
                                                                              const char* pFileTypes)
{
    return new CLaunchFileOpenDialogAction(pFilePathStringId, pFileTypes);
}

// Cuts the list at the first semicolon and removes each "*." from what is left: "*.wav;*.aif"
// gives "*.wav" and then "wav". "*.*" shrinks to "*", which like a plain "*" means no extension.
Core::CCharString GetDefaultExtension(const char* pFileTypes)
{
    const CCharString types(pFileTypes);
    CCharString first;
    const int end = types.FindChar(';');
    first.AssignLeft(types, end < 0 ? types.GetLength() : end);
    first.ReplaceAll("*.", "");
    return first == "*" ? CCharString() : first;
}

CLaunchFileSaveDialogAction::CLaunchFileSaveDialogAction(const char* pFilePathStringId, const char* pFileTypes)
    : CLaunchFileDialogAction(pFilePathStringId, pFileTypes)
{
}

bool CLaunchFileSaveDialogAction::Link(IAppModelConnect& model)
{
    // Worked out before the base links, so it is set even when an object is missing. Execute
    // relies on Link having run; otherwise no default extension reaches the dialog.
    m_DefaultExtension = GetDefaultExtension(GetFileTypes().GetString());
    return CLaunchFileDialogAction::Link(model);
}

void CLaunchFileSaveDialogAction::Execute()
{
    // The open mode keeps its initial false here, which lets RunFileDialog suggest a file name.
    GUI::Dialogs::CFileSaveDialog dialog;
    if (!m_DefaultExtension.IsEmpty())
        dialog.SetDefaultExtension(m_DefaultExtension.GetString());
    RunFileDialog(dialog);
}

CLaunchFileDialogAction* CLaunchFileSaveDialogActionFactory::CreateTypedAction(const char* pFilePathStringId,
                                                                              const char* pFileTypes)
{
    return new CLaunchFileSaveDialogAction(pFilePathStringId, pFileTypes);
}

} // namespace Vantry::AppEngine::GUIActions
