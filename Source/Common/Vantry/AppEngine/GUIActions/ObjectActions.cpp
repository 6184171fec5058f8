/*
 * Implements the actions that copy a model object to the clipboard, paste it back and load it from
 * a file, with their factories and the setup of an object file dialog. A factory reads the
 * attributes into a new action, then gives it the log. Link turns the stored ids into object
 * pointers, Execute works through them, and Unlink, which the destructors also run, clears them.
 * Between Link and Unlink the paste action can also run on the refresh timer, to keep its enabled
 * param current.
 */
#include "Vantry/AppEngine/GUIActions/ObjectActions.h"

#include "Vantry/AppEngine/IAppModelConnect.h"
#include "Vantry/Containers/IConstNamedAttributes.h"
#include "Vantry/Core/IMessageLog.h"
#include "Vantry/GUI/Dialogs/CFileDialog.h"
#include "Vantry/GUI/GUIServices.h"
#include "Vantry/System/FileSystemUtilities.h"
#include "Vantry/Runtime/IDynamicObject.h"
#include "Vantry/System/CClipboard.h"
#include "Vantry/System/ITimerProvider.h"
#include "Vantry/System/PathUtilities.h"

#include <cmath>
#include <limits>
#include <type_traits>

namespace Vantry::AppEngine::GUIActions {

namespace {

using DataModel::Objects::ICaptureParam;
using DataModel::Objects::IConstCaptureParam;
using DataModel::Objects::IConstCaptureString;

void LogError(Core::IMessageLog* pLog, const Core::CCharString& text)
{
    if (pLog)
        pLog->Log(Core::IMessageLog::kError, text.GetString(), 0);
}

void LogLookupFailure(Core::IMessageLog* pLog, const char* pId, const char* pWord)
{
    Core::CCharString text(pId ? pId : "");
    if (pWord)
    {
        text.Append(": Unknown ");
        text.Append(pWord);
        text.Append(" identifier (wrong object type).");
    }
    else
    {
        text.Append(": Unknown identifier (object does not exist).");
    }
    LogError(pLog, text);
}

// Any model object under the id.
Runtime::IDynamicObject* FindAnyObject(IAppModelConnect& model, const char* pId, Core::IMessageLog* pLog)
{
    Runtime::IDynamicObject* pObject = model.FindObject(pId);
    if (!pObject)
        LogLookupFailure(pLog, pId, nullptr);
    return pObject;
}

// The object under the id as I (a const I also among the interfaces offered for reading); a
// failure is logged with the word when one is given, else silent.
template <class I>
I* FindObjectAs(IAppModelConnect& model, const char* pId, Core::IMessageLog* pLog, const char* pWord)
{
    using Interface = std::remove_const_t<I>;
    Runtime::IDynamicObject* pObject = model.FindObject(pId);
    if (!pObject)
    {
        if (pWord)
            LogLookupFailure(pLog, pId, nullptr);
        return nullptr;
    }
    I* pInterface = Runtime::QueryInterfaceAs<Interface>(pObject);
    if constexpr (std::is_const_v<I>)
        if (!pInterface)
            pInterface = Runtime::QueryConstInterfaceAs<Interface>(pObject);
    if (!pInterface && pWord)
        LogLookupFailure(pLog, pId, pWord);
    return pInterface;
}

const char* Attribute(const Containers::IConstNamedAttributes& attributes, const char* pName)
{
    return attributes.GetValue(pName);
}

// The index a param value names; -1 for a value no int holds.
int TruncatedIndex(double value)
{
    // Casting a double outside the int range is undefined in C++, so NaN, infinities and such
    // values are caught first. The cast drops the fraction, which is why the bounds lie one beyond
    // the int limits: 2147483647.5 still gives 2147483647, while 2147483648.0 gives -1. Within
    // range, 2.9 gives 2 and -0.5 gives 0.
    if (!std::isfinite(value) || value <= static_cast<double>(std::numeric_limits<int>::min()) - 1.0 ||
        value >= static_cast<double>(std::numeric_limits<int>::max()) + 1.0)
        return -1;
    return static_cast<int>(value);
}

} // namespace

// Copy

CCopyObjectAction::CCopyObjectAction(const char* pObjectId, const char* pApplicativeType, const char* pCopyContext)
    : m_Provider(pCopyContext, pApplicativeType), m_ObjectId(pObjectId ? pObjectId : "")
{
}

CCopyObjectAction::~CCopyObjectAction()
{
    Unlink();
}

void CCopyObjectAction::Execute()
{
    // Emptying the clipboard for an object that cannot be written would lose the user's data.
    if (!m_Provider.CanProvide())
    {
        Core::CCharString text(m_ObjectId);
        text.Append(": cannot copy: no object, or an object of a kind the applicative type \"");
        text.Append(m_Provider.GetApplicativeType());
        text.Append("\" cannot hold.");
        LogError(GetMessageLog(), text);
        return;
    }
    System::IClipboard& clipboard = System::GetGeneralClipboard();
    clipboard.Clear();
    m_Provider.ProvideData(clipboard, nullptr);
}

bool CCopyObjectAction::Link(IAppModelConnect& model)
{
    Runtime::IDynamicObject* pObject = FindAnyObject(model, m_ObjectId.GetString(), GetMessageLog());
    // Set even when the lookup failed, so a relink that finds nothing replaces the earlier source
    // with null.
    m_Provider.SetSource(pObject);
    return pObject != nullptr;
}

void CCopyObjectAction::Unlink()
{
    m_Provider.ClearSource();
}

// Paste

CPasteObjectAction::CPasteObjectAction(const char* pObjectId, const char* pApplicativeType, const char* pPasteContext,
                                       const char* pId)
    : m_Receiver(pPasteContext, pApplicativeType), m_ObjectId(pObjectId ? pObjectId : ""),
      m_PollCommand(this, &CPasteObjectAction::PollClipboard)
{
    // An action with the id "paste1" drives the param "paste1.enabled". With a null id the name
    // stays empty, and Link then sets up no param and no polling.
    if (pId)
    {
        m_EnabledParamId = pId;
        m_EnabledParamId.Append(".enabled");
    }
}

CPasteObjectAction::~CPasteObjectAction()
{
    // The timer is given the address of m_PollCommand, a member of this action, so the command has
    // to be removed before the members are destroyed.
    Unlink();
}

void CPasteObjectAction::Execute()
{
    if (!m_Receiver.Receive(System::GetGeneralClipboard()))
        GUI::ShowErrorMessageBox(nullptr, "Could not paste data from clipboard.", "Paste Error");
}

bool CPasteObjectAction::Link(IAppModelConnect& model)
{
    // Without this, a second Link would add the poll command to the timer again. It also nulls
    // m_pEnabledParam, which is looked up below only when it has a name.
    Unlink();
    Runtime::IDynamicObject* pObject = FindAnyObject(model, m_ObjectId.GetString(), GetMessageLog());
    ICaptureParam* pAlive = FindObjectAs<ICaptureParam>(model, "alive", GetMessageLog(), "object");
    m_Receiver.SetTarget(pObject);
    m_Receiver.SetAliveParam(pAlive);
    m_pTimer = model.GetRefreshTimer();
    // Forgets the last count seen, so that the PollClipboard call below updates the param for the
    // new link even if the clipboard has not changed.
    m_LastChangeCount = -1;
    if (!m_EnabledParamId.IsEmpty())
        m_pEnabledParam = FindObjectAs<ICaptureParam>(model, m_EnabledParamId.GetString(), nullptr, nullptr);
    if (m_pEnabledParam)
    {
        if (m_pTimer)
            m_pTimer->AddTimer(kPollPeriodMs, &m_PollCommand);
        // Sets the param at once instead of waiting for a tick. Without a timer this is the only
        // update the link makes.
        PollClipboard();
    }
    return pObject != nullptr && pAlive != nullptr;
}

void CPasteObjectAction::Unlink()
{
    // Has to come before the pointers are cleared, since it needs both. A repeated Unlink finds
    // them null and skips the removal.
    if (m_pEnabledParam && m_pTimer)
        m_pTimer->RemoveTimer(&m_PollCommand, false);
    m_Receiver.ClearTarget();
    m_Receiver.SetAliveParam(nullptr);
    m_pEnabledParam = nullptr;
    m_pTimer = nullptr;
}

void CPasteObjectAction::PollClipboard()
{
    if (!m_pEnabledParam)
        return;
    System::IClipboard& clipboard = System::GetGeneralClipboard();
    const int changeCount = clipboard.GetChangeCount();
    // The content is tested only after a change: a tick that reads count 7 after 7 stops here,
    // while one that reads 8 stores it and updates the param.
    if (changeCount == m_LastChangeCount)
        return;
    m_LastChangeCount = changeCount;
    // A capture that was already under way is left open for whoever began it; EndCapture closes
    // only one begun here.
    const bool wasCapturing = m_pEnabledParam->IsCapturing();
    m_pEnabledParam->BeginCapture();
    m_pEnabledParam->SetValue(m_Receiver.CanReceive(clipboard) ? 1 : 0);
    if (!wasCapturing)
        m_pEnabledParam->EndCapture();
}

// Load

CLoadObjectAction::CLoadObjectAction(const char* pObjectId, const char* pFilePathStringId,
                                     const char* pApplicativeType, const char* pLoadContext,
                                     const char* pRootPathIndexParamId, const char* pRootPath,
                                     const char* pFilePath)
    : m_FilePath(pFilePath ? pFilePath : ""), m_RootPathIndexParamId(pRootPathIndexParamId ? pRootPathIndexParamId : ""),
      m_Loader(pApplicativeType, pLoadContext), m_ObjectId(pObjectId ? pObjectId : ""),
      m_FilePathStringId(pFilePathStringId ? pFilePathStringId : "")
{
    Core::CCharString rootPath(pRootPath ? pRootPath : "");
    System::NormalizePath(rootPath);
    System::ParseRootPaths(m_RootFolders, rootPath.GetString(), ';');
    System::NormalizePath(m_FilePath);
}

void CLoadObjectAction::SetFilePath(const char* pPath)
{
    m_FilePath = pPath ? pPath : "";
    System::NormalizePath(m_FilePath);
}

CLoadObjectAction::~CLoadObjectAction()
{
    Unlink();
}

void CLoadObjectAction::Execute()
{
    if (!Load())
        GUI::ShowErrorMessageBox(nullptr, "Could not load data from file.", "Load File Error");
}

bool CLoadObjectAction::Load()
{
    Core::CCharString path(m_FilePath);
    // A linked string replaces the action's own path completely, even when its value is null or
    // empty. It is read on each run, so a changed value counts without a new Link.
    if (m_pFilePathString)
    {
        const char* pValue = m_pFilePathString->GetValue();
        path = pValue ? pValue : "";
    }
    System::NormalizePath(path);
    // The preferred root is -1 when no param is linked and for values TruncatedIndex refuses; a
    // param value of 1.9 passes 1.
    const int preferred = m_pRootPathIndexParam ? TruncatedIndex(m_pRootPathIndexParam->GetValue()) : -1;
    // The returned index is dropped; what counts is the path, which LoadFile takes as this call
    // leaves it. With no root folders the normalised path is used directly.
    if (!System::IsPathListEmpty(m_RootFolders))
        System::FindRootPathIndex(m_RootFolders, path, true, preferred);
    return m_Loader.LoadFile(path.GetString());
}

bool CLoadObjectAction::Link(IAppModelConnect& model)
{
    // Drops the pointers of an earlier link, so that an optional id left empty leaves its pointer
    // null, which Load tests for.
    Unlink();
    Core::IMessageLog* pLog = GetMessageLog();
    Runtime::IDynamicObject* pObject = FindAnyObject(model, m_ObjectId.GetString(), pLog);
    m_Loader.SetTarget(pObject);
    m_Loader.SetAliveParam(FindObjectAs<ICaptureParam>(model, "alive", pLog, "object"));
    // Each lookup runs before its result is joined, so one Link logs every id that fails instead
    // of stopping at the first.
    bool linked = pObject != nullptr;
    if (!m_FilePathStringId.IsEmpty())
    {
        m_pFilePathString = FindObjectAs<const IConstCaptureString>(model, m_FilePathStringId.GetString(), pLog, "object");
        linked = linked && m_pFilePathString;
    }
    if (!m_RootPathIndexParamId.IsEmpty())
    {
        m_pRootPathIndexParam =
            FindObjectAs<const IConstCaptureParam>(model, m_RootPathIndexParamId.GetString(), pLog, "parameter");
        linked = linked && m_pRootPathIndexParam;
    }
    return linked;
}

void CLoadObjectAction::Unlink()
{
    m_Loader.Disconnect();
    m_pFilePathString = nullptr;
    m_pRootPathIndexParam = nullptr;
}

// Factories

ICustomAction* CCopyObjectActionFactory::Create(const Containers::IConstNamedAttributes& attributes)
{
    const char* pObjectId = Attribute(attributes, "object_id");
    const char* pApplicativeType = Attribute(attributes, "applicative_type");
    const char* pContext = Attribute(attributes, "copy_context");
    auto* pAction = new CCopyObjectAction(pObjectId, pApplicativeType, pContext);
    // The log arrives only after construction, so the constructor cannot report anything; Link and
    // Execute get it through GetMessageLog.
    pAction->SetMessageLog(GetMessageLog());
    return pAction;
}

ICustomAction* CPasteObjectActionFactory::Create(const Containers::IConstNamedAttributes& attributes)
{
    const char* pObjectId = Attribute(attributes, "object_id");
    const char* pApplicativeType = Attribute(attributes, "applicative_type");
    const char* pContext = Attribute(attributes, "paste_context");
    const char* pId = Attribute(attributes, "id");
    auto* pAction = new CPasteObjectAction(pObjectId, pApplicativeType, pContext, pId);
    pAction->SetMessageLog(GetMessageLog());
    return pAction;
}

// Returns the concrete type so that a caller can still reach SetFilePath and GetRootFolders, which
// ICustomAction does not offer; Create hands out the same object as the interface.
CLoadObjectAction* CLoadObjectActionFactory::CreateLoadObjectAction(const Containers::IConstNamedAttributes& attributes)
{
    const char* pObjectId = Attribute(attributes, "object_id");
    const char* pFilePathStringId = Attribute(attributes, "file_path_string_id");
    const char* pApplicativeType = Attribute(attributes, "applicative_type");
    const char* pContext = Attribute(attributes, "load_context");
    const char* pIndexParamId = Attribute(attributes, "root_path_index_param_id");
    const char* pRootPath = Attribute(attributes, "root_path");
    const char* pFilePath = Attribute(attributes, "file_path");
    auto* pAction = new CLoadObjectAction(pObjectId, pFilePathStringId, pApplicativeType, pContext, pIndexParamId,
                                          pRootPath, pFilePath);
    pAction->SetMessageLog(GetMessageLog());
    return pAction;
}

ICustomAction* CLoadObjectActionFactory::Create(const Containers::IConstNamedAttributes& attributes)
{
    return CreateLoadObjectAction(attributes);
}

// Nothing here keeps the pointer, so the caller has to delete the factory or pass on its
// ownership.
ICustomActionFactory* NewCopyObjectActionFactory()
{
    return new CCopyObjectActionFactory;
}

ICustomActionFactory* NewPasteObjectActionFactory()
{
    return new CPasteObjectActionFactory;
}

ICustomActionFactory* NewLoadObjectActionFactory()
{
    return new CLoadObjectActionFactory;
}

void PrepareObjectFileDialog(GUI::Dialogs::CFileDialog& dialog, bool openBundles, const Core::CCharString& defaultFolder,
                             const Core::CCharString& title, const Core::CCharString& fileTypes)
{
    dialog.SetTreatPackagesAsDirectories(openBundles);
    // An empty default folder leaves the dialog's starting folder unset here.
    if (!defaultFolder.IsEmpty())
    {
        // The folder is made during setup, before the user chooses anything, so it stays on disk
        // even if the dialog is cancelled.
        if (!System::PathExists(defaultFolder.GetString()))
            System::CreateFolderRecursive(defaultFolder.GetString());
        dialog.SetInitialDirectory(defaultFolder.GetString());
    }
    dialog.SetTitle(title.GetString());
    dialog.SetFileTypes(fileTypes.GetString(), fileTypes.GetString());
}

} // namespace Vantry::AppEngine::GUIActions
