/*
 * An object's value is written as an XML document, and both actions end in Save to do it. Link
 * must have found the object first, or Save returns false. Save takes the path from the linked
 * string or the stored text, joins it to a root, tests it against the confinement if there is one,
 * and calls WriteObjectFile, which builds the document and replaces the file. The dialog action
 * owns a save action, sets the chosen path on it and lends it the message log around its calls.
 */
#include "Vantry/AppEngine/GUIActions/CSaveObjectAction.h"

#include "Vantry/AppEngine/AttributeReaders.h"
#include "Vantry/AppEngine/GUIActions/CLaunchFileDialogAction.h"
#include "Vantry/AppEngine/GUIActions/LinkedObjects.h"
#include "Vantry/AppEngine/GUIActions/ObjectActions.h"
#include "Vantry/Containers/CNamedAttributes.h"
#include "Vantry/Containers/IConstNamedAttributes.h"
#include "Vantry/Core/IMessageLog.h"
#include "Vantry/DataModel/CDataModelPersistencyPolicy.h"
#include "Vantry/DataModel/ModelObjectStreams.h"
#include "Vantry/GUI/Dialogs/CFileDialog.h"
#include "Vantry/Serialization/CXmlDataObject.h"
#include "Vantry/Serialization/SaveXmlFileReplacing.h"
#include "Vantry/System/CanonicalPaths.h"
#include "Vantry/System/FileSystemUtilities.h"
#include "Vantry/System/PathUtilities.h"

#include <cerrno>
#include <cmath>
#include <cstring>
#include <string>

namespace Vantry::AppEngine::GUIActions {

using Core::CCharString;

CSaveObjectAction::CSaveObjectAction(const char* pObjectId, const char* pPathStringId)
    : m_ObjectId(pObjectId), m_PathStringId(pPathStringId)
{
}

CSaveObjectAction::~CSaveObjectAction()
{
    // Done in the destructor's body, while the members and the base class still exist.
    m_Refusals.Flush(GetMessageLog());
}

namespace {

// A folder whose canonical form comes back empty is left out, so the result can be shorter than
// the input.
std::vector<std::string> CanonicalFolders(const std::vector<std::string>& folders)
{
    std::vector<std::string> canonical;
    for (const std::string& folder : folders)
    {
        std::string path = System::CanonicalPath(folder.c_str());
        if (!path.empty())
            canonical.push_back(std::move(path));
    }
    return canonical;
}

} // namespace

void CSaveObjectAction::ConfineTo(const std::vector<std::string>& folders, const std::vector<std::string>& refused)
{
    // The flag is kept apart from the lists, so confinement holds even when no write folder could
    // be resolved: an empty list does not mean free writing.
    m_bConfined = true;
    m_WriteFolders = CanonicalFolders(folders);
    m_RefusedFolders = CanonicalFolders(refused);
}

void CSaveObjectAction::SetFilePath(const char* pPath)
{
    m_FilePath = pPath;
    System::NormalizePath(m_FilePath);
}

bool CSaveObjectAction::Link(IAppModelConnect& model)
{
    Core::IMessageLog* pLog = GetMessageLog();
    m_pObject = model.FindObject(m_ObjectId.GetString());
    if (!m_pObject)
        LogLinkError(pLog, m_ObjectId.GetString(), nullptr);
    bool linked = m_pObject != nullptr;
    // The call stands left of the && so that it runs even after an earlier failure; the other way
    // round, one missing object would skip the later lookups.
    linked = LinkOptionalObject(model, m_PathStringId, "object", pLog, m_pPathString) && linked;
    linked = LinkOptionalObject(model, m_RootPathIndexParamId, "parameter", pLog, m_pRootPathIndexParam) && linked;
    return linked;
}

void CSaveObjectAction::Unlink()
{
    m_pObject = nullptr;
    m_pPathString = nullptr;
    m_pRootPathIndexParam = nullptr;
}

void CSaveObjectAction::Execute()
{
    Save();
}

bool CSaveObjectAction::Save()
{
    // The linked string wins over the stored path and is read anew at each save, so it has to be
    // normalized here; m_FilePath was normalized when it was set.
    CCharString path = m_pPathString ? CCharString(m_pPathString->GetValue()) : m_FilePath;
    System::NormalizePath(path);
    int preferredRoot = -1;
    if (m_pRootPathIndexParam)
    {
        // An index outside the list, or NaN, leaves -1: with 2 roots, 1.7 gives root 1 and 2.0
        // gives no preference.
        const double index = std::trunc(m_pRootPathIndexParam->GetValue());
        if (index >= 0 && index < m_RootFolders.GetCount())
            preferredRoot = static_cast<int>(index);
    }
    // The file to save may not exist yet, so false is passed here where the open actions pass
    // true.
    System::FindRootPathIndex(m_RootFolders, path, false, preferredRoot);
    if (!m_pObject)
        return false;
    const std::string canonical = m_bConfined ? System::CanonicalWritePath(path.GetString()) : std::string();
    // A refused folder wins over a write folder around it: with /a allowed and /a/b refused,
    // /a/x.xml is saved and /a/b/x.xml is not.
    if (m_bConfined &&
        (!System::IsInsideFolders(canonical, m_WriteFolders) || System::IsInsideFolders(canonical, m_RefusedFolders)))
    {
        m_Refusals.Report(GetMessageLog(), Core::IMessageLog::kError, "SaveObject", path.GetString(),
                          std::string("SaveObject: \"") + path.GetString() +
                              "\" is not written: a skin of unknown origin saves only inside its own folder and "
                              "the plug-in's user folders, not among the presets, the skins or the factory data.");
        return false;
    }
    // Successful calls do not reset errno, so without this an older error could be reported as the
    // cause.
    errno = 0;
    if (WriteObjectFile(*m_pObject, path.GetString(), m_ApplicativeType.GetString(), m_SaveContext.GetString()))
        return true;
    // Copied at once, since fetching the log and building the text may change errno.
    const int error = errno;
    if (Core::IMessageLog* pLog = GetMessageLog())
    {
        CCharString text("Could not save the object to \"");
        text.Append(path.GetString());
        // A failure can come without a system error, for example when the object has no type id;
        // the message then ends after the quoted path, with no reason given.
        text.Append(error != 0 ? "\": " : "\"");
        if (error != 0)
            text.Append(std::strerror(error));
        text.Append(".");
        pLog->Log(Core::IMessageLog::kError, text.GetString(), 0);
    }
    return false;
}

bool CSaveObjectAction::WriteObjectFile(const Runtime::IDynamicObject& object, const char* pPath,
                                        const char* pApplicativeType, const char* pSaveContext)
{
    Serialization::CXmlDataObject document("Export", Serialization::eXmlLayoutAttributes);
    Containers::CNamedAttributes context;
    // A null or empty text leaves the document without a context.
    if (pSaveContext && *pSaveContext)
    {
        context.SetValue("ApplicativeContext", pSaveContext);
        document.SetContext(&context);
    }
    const char* pDataType = DataModel::GetModelObjectTypeId(&object);
    // The chain stops at the first failure, and a null type id counts as one before it would be
    // written. CObjectFileLoader compares these two type texts when it reads a file.
    const bool written = document.WriteString("applicative_type", pApplicativeType ? pApplicativeType : "") &&
                         pDataType && document.WriteString("data_type", pDataType) &&
                         DataModel::SerializeModelObjectValue(document, "content", object,
                                                              &DataModel::CDataModelPersistencyPolicy::GetInstance());
    // The previous file stays whole until the new one is.
    return written && pPath && *pPath && Serialization::SaveXmlFileReplacing(document, pPath);
}

ICustomAction* CSaveObjectActionFactory::Create(const Containers::IConstNamedAttributes& attributes)
{
    auto* pAction =
        new CSaveObjectAction(attributes.GetValue("object_id"), attributes.GetValue("file_path_string_id"));
    pAction->SetMessageLog(GetMessageLog());
    pAction->m_ApplicativeType = attributes.GetValue("applicative_type");
    pAction->m_SaveContext = attributes.GetValue("save_context");
    pAction->m_RootPathIndexParamId = attributes.GetValue("root_path_index_param_id");
    CCharString roots(attributes.GetValue("root_path"));
    System::NormalizePath(roots);
    System::ParseRootPaths(pAction->m_RootFolders, roots.GetString(), ';');
    pAction->SetFilePath(attributes.GetValue("file_path"));
    std::vector<std::string> folders;
    std::vector<std::string> refused;
    // With no source set, or when it returns false, the action stays unconfined and the lists are
    // dropped.
    if (m_ConfinementSource && m_ConfinementSource(folders, refused))
        pAction->ConfineTo(folders, refused);
    return pAction;
}

// The inner action gets no path string, so Save uses the path that Execute sets from the dialog.
// ConfineTo is not called on it, so Save's folder test does not apply here.
CLaunchObjectSaveDialogAction::CLaunchObjectSaveDialogAction(const char* pObjectId)
    : m_SaveObject(pObjectId, nullptr)
{
}

bool CLaunchObjectSaveDialogAction::Link(IAppModelConnect& model)
{
    // Derived here rather than in the constructor, because the factory fills m_FileTypes only
    // afterwards.
    m_DefaultExtension = GetDefaultExtension(m_FileTypes.GetString());
    // Lends this action's log to the inner one for the call, then puts the previous one back.
    Core::IMessageLog* pPrevious = m_SaveObject.SetMessageLog(GetMessageLog());
    bool linked = m_SaveObject.Link(model);
    m_SaveObject.SetMessageLog(pPrevious);
    linked = LinkOptionalObject(model, m_ResultParamId, "writable parameter", GetMessageLog(), m_pResultParam) &&
             linked;
    return linked;
}

void CLaunchObjectSaveDialogAction::Unlink()
{
    m_SaveObject.Unlink();
    m_pResultParam = nullptr;
}

void CLaunchObjectSaveDialogAction::Execute()
{
    GUI::Dialogs::CFileSaveDialog dialog;
    PrepareObjectFileDialog(dialog, m_bOpenBundles, m_DefaultFolder, m_Title, m_FileTypes);
    if (!m_DefaultExtension.IsEmpty())
        dialog.SetDefaultExtension(m_DefaultExtension.GetString());
    char* pChosen = nullptr;
    // Confirmed only with a path in hand; a dialog that ends without one counts as cancelled.
    const bool confirmed = dialog.Run(nullptr, &pChosen) && pChosen;
    const CCharString chosen(pChosen, true);
    bool saved = false;
    if (confirmed)
    {
        m_SaveObject.SetFilePath(chosen.GetString());
        Core::IMessageLog* pPrevious = m_SaveObject.SetMessageLog(GetMessageLog());
        saved = m_SaveObject.Save();
        m_SaveObject.SetMessageLog(pPrevious);
    }
    // Written on each outcome: cancelling and a failed save both give 0.
    if (m_pResultParam)
        m_pResultParam->SetValue(saved ? 1.0 : 0.0);
}

ICustomAction* CLaunchObjectSaveDialogActionFactory::Create(const Containers::IConstNamedAttributes& attributes)
{
    auto* pAction = new CLaunchObjectSaveDialogAction(attributes.GetValue("object_id"));
    pAction->SetMessageLog(GetMessageLog());
    const char* pFileTypes = attributes.GetValue("file_types");
    pAction->m_FileTypes = pFileTypes ? pFileTypes : "*";
    pAction->m_bOpenBundles = !IsAttributeFalse(attributes, "open_bundles");
    pAction->m_SaveObject.SetApplicativeType(attributes.GetValue("applicative_type"));
    pAction->m_SaveObject.SetSaveContext(attributes.GetValue("save_context"));
    pAction->m_Title = attributes.GetValue("title");
    pAction->m_DefaultFolder = attributes.GetValue("default_path");
    System::NormalizePath(pAction->m_DefaultFolder);
    pAction->m_ResultParamId = attributes.GetValue("result_param_id");
    return pAction;
}

} // namespace Vantry::AppEngine::GUIActions
