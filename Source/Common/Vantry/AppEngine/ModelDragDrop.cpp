/*
 * Connects model objects to drag and drop on widgets. The two connect classes resolve
 * semicolon-separated ids, wrap each usable object in providers or receivers that the model owns,
 * and attach the capture source or target to the widget. During a drag the capture classes put
 * captures around what their base classes do, registered with the skin data given to SetSkinData.
 * Dropped files take a second route through CObjectFileDataReceiver, whose loader fills the object
 * before the name and path strings are set. Entries of the parallel lists belong together by
 * position.
 */
#include "Vantry/AppEngine/ModelDragDrop.h"

#include "Vantry/AppEngine/CObjectDataProvider.h"
#include "Vantry/AppEngine/FindObjectById.h"
#include "Vantry/AppEngine/GUIActions/CObjectDataReceiver.h"
#include "Vantry/AppEngine/IAppObjectsDictionary.h"
#include "Vantry/AppEngine/ISkinModel.h"
#include "Vantry/AppEngine/ISkinUI.h"
#include "Vantry/AppEngine/ModelObjectData.h"
#include "Vantry/Core/IMessageLog.h"
#include "Vantry/Core/TDestroyAdapter.h"
#include "Vantry/DataModel/ModelObjectStreams.h"
#include "Vantry/GUI/IWidgetBase.h"
#include "Vantry/Serialization/IValueDeSerialize.h"
#include "Vantry/Serialization/IValueSerialize.h"
#include "Vantry/System/ClipboardText.h"
#include "Vantry/System/PathUtilities.h"

#include <cctype>
#include <memory>
#include <string>
#include <vector>

using Vantry::AppEngine::IAppObjectsDictionary;
using Vantry::AppEngine::ISkinModel;
using Vantry::Core::CCharString;
using Vantry::GUI::DragDropOperation;

namespace {

// The pieces of a text split at the separator; an empty text gives none.
std::vector<std::string> SplitList(const CCharString& text, char separator)
{
    // A trailing separator counts: "a;" gives "a" and "", and "a;;b" gives three pieces, so that
    // positions stay in step across parallel lists.
    std::vector<std::string> pieces;
    if (text.IsEmpty())
        return pieces;
    std::string current;
    for (const char* p = text.GetString(); *p; ++p)
    {
        if (*p == separator)
        {
            pieces.push_back(current);
            current.clear();
        }
        else
        {
            current.push_back(*p);
        }
    }
    pieces.push_back(current);
    return pieces;
}

// The entry at the index, or null past the end of the list.
const char* EntryAt(const std::vector<std::string>& list, std::size_t index)
{
    // The pointer belongs to the list and lasts only while the list is unchanged. Short lists are
    // allowed: with three ids and one type, the second and third id get null.
    return index < list.size() ? list[index].c_str() : nullptr;
}

void LogError(IAppObjectsDictionary& objects, const std::string& text)
{
    if (Vantry::Core::IMessageLog* pLog = objects.GetMessageLog())
        pLog->Log(Vantry::Core::IMessageLog::kError, text.c_str(), 0);
}

// Hands the object to the model, which deletes it when it is cleared.
template <class T>
T* GiveToModel(ISkinModel& model, T* pObject)
{
    // The adapter is what the model owns; callers go on using the plain pointer and must not
    // delete it.
    model.TakeOwnership(new Vantry::Core::TDestroyAdapter<T>(pObject));
    return pObject;
}

} // namespace

// Unknown words add nothing and spaces are not trimmed: "Copy;MOVE" sets the copy and move bits,
// while "copy; move" sets only copy. Null or empty text gives 0.
int ParseDragOperations(const char* pText)
{
    int operations = 0;
    for (std::string word : SplitList(CCharString(pText ? pText : ""), ';'))
    {
        for (char& c : word)
            c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
        if (word == "copy")
            operations |= Vantry::GUI::DragDropOperationCopy;
        else if (word == "move")
            operations |= Vantry::GUI::DragDropOperationMove;
        else if (word == "link")
            operations |= Vantry::GUI::DragDropOperationLink;
    }
    return operations;
}

// CModelDragSourceCapture

int CModelDragSourceCapture::BeginDrag(const Vantry::GUI::IMouseEvent& event)
{
    // The capture is opened before the base class acts. If that returns 0 the capture is closed at
    // once; otherwise it stays open until EndDrag.
    BeginCapture();
    const int operations = CDragDropSourceBase::BeginDrag(event);
    if (operations == 0)
        EndCapture();
    return operations;
}

namespace {

// The skin data (not owned) a drag capture makes its gestures in, in place of the previous one.
void SetCaptureSkinData(Vantry::Core::ICapture* pCapture, Vantry::AppEngine::ISkinUI*& pCurrent,
                        Vantry::AppEngine::ISkinUI& skinData)
{
    // Leaving the old skin data first keeps the capture registered in one place at a time; setting
    // the same skin data again removes it and adds it once.
    if (pCurrent)
        pCurrent->RemoveCaptureSource(pCapture);
    pCurrent = &skinData;
    skinData.AddCaptureSource(pCapture);
}

void ReleaseCaptureSkinData(Vantry::Core::ICapture* pCapture, Vantry::AppEngine::ISkinUI*& pCurrent)
{
    if (Vantry::AppEngine::ISkinUI* pSkinData = pCurrent)
    {
        // Cleared before the call, so that another release during it or later finds null and does
        // nothing.
        pCurrent = nullptr;
        pSkinData->RemoveCaptureSource(pCapture);
    }
}

} // namespace

void CModelDragSourceCapture::EndDrag(DragDropOperation operation)
{
    // The capture ends last so that whatever the base class does to finish the drag still falls
    // inside it.
    CDragDropSourceBase::EndDrag(operation);
    EndCapture();
}

bool CModelDragSourceCapture::AttachTo(Vantry::GUI::IWidgetBase& widget)
{
    // An earlier widget is left first. If the new one refuses, m_pWidget stays null and Disconnect
    // has no widget to remove the source from.
    if (m_pWidget)
        m_pWidget->RemoveDragSource(this);
    m_pWidget = nullptr;
    if (!widget.AddDragSource(this))
        return false;
    m_pWidget = &widget;
    return true;
}

void CModelDragSourceCapture::SetSkinData(Vantry::AppEngine::ISkinUI& skinData)
{
    SetCaptureSkinData(this, m_pSkinData, skinData);
}

void CModelDragSourceCapture::Disconnect()
{
    if (Vantry::GUI::IWidgetBase* pWidget = m_pWidget)
    {
        // The pointer is cleared before the widget is told, so a repeated or nested Disconnect
        // finds nothing to remove.
        m_pWidget = nullptr;
        pWidget->RemoveDragSource(this);
    }
    ReleaseCaptureSkinData(this, m_pSkinData);
}

// CModelDropTargetCapture

DragDropOperation CModelDropTargetCapture::OnDragEnter(Vantry::System::IClipboard& clipboard,
                                                       const Vantry::GUI::IMouseEvent& event, int allowed)
{
    // Opened whatever operation the base class returns; OnDragLeave closes it.
    BeginCapture();
    return CDragDropTargetBase::OnDragEnter(clipboard, event, allowed);
}

void CModelDropTargetCapture::OnDragLeave()
{
    CDragDropTargetBase::OnDragLeave();
    EndCapture();
}

DragDropOperation CModelDropTargetCapture::OnPrepareDrop(Vantry::System::IClipboard& clipboard,
                                                         const Vantry::GUI::IMouseEvent& event, int allowed)
{
    BeginCapture();
    const DragDropOperation operation = CDragDropTargetBase::OnPrepareDrop(clipboard, event, allowed);
    if (operation == Vantry::GUI::DragDropOperationNone)
        EndCapture();
    return operation;
}

DragDropOperation CModelDropTargetCapture::OnDrop(Vantry::System::IClipboard& clipboard,
                                                  const Vantry::GUI::IMouseEvent& event, int allowed)
{
    BeginCapture();
    const DragDropOperation operation = CDragDropTargetBase::OnDrop(clipboard, event, allowed);
    EndCapture();
    return operation;
}

bool CModelDropTargetCapture::AttachTo(Vantry::GUI::IWidgetBase& widget)
{
    if (m_pWidget)
        m_pWidget->RemoveDropTarget(this);
    m_pWidget = nullptr;
    if (!widget.AddDropTarget(this))
        return false;
    m_pWidget = &widget;
    return true;
}

void CModelDropTargetCapture::SetSkinData(Vantry::AppEngine::ISkinUI& skinData)
{
    SetCaptureSkinData(this, m_pSkinData, skinData);
}

void CModelDropTargetCapture::Disconnect()
{
    if (Vantry::GUI::IWidgetBase* pWidget = m_pWidget)
    {
        m_pWidget = nullptr;
        pWidget->RemoveDropTarget(this);
    }
    ReleaseCaptureSkinData(this, m_pSkinData);
}

// CCleanupCb

void CCleanupCb::Execute()
{
    // The model is switched off while the object is reset and comes back on only if it was on
    // before, so a model the caller had disabled stays disabled.
    const bool wasEnabled = m_Model.IsEnabled();
    m_Model.SetEnabled(false);
    Vantry::DataModel::ResetModelObject(m_Object);
    if (wasEnabled)
        m_Model.SetEnabled(true);
}

// CObjectFileDataReceiver

CObjectFileDataReceiver::CObjectFileDataReceiver(const char* pApplicativeType, const char* pFileTypes)
    : m_Loader(pApplicativeType, nullptr), m_FileTypes(pFileTypes ? pFileTypes : "")
{
}

Vantry::Containers::IConstValueIterator<const char*>* CObjectFileDataReceiver::GetFormats() const
{
    return new Vantry::AppEngine::CSingleFormatIterator(Vantry::System::GetFileURLClipboardType());
}

bool CObjectFileDataReceiver::Accepts(Vantry::System::IClipboard& data)
{
    if (!Vantry::System::ClipboardHasFileURL(data))
        return false;
    // With no type list, or with "*.*", any file is taken and its path need not be read.
    if (m_FileTypes.IsEmpty() || m_FileTypes == "*.*")
        return true;
    char* pRead = nullptr;
    if (!Vantry::System::ReadFileURLFromClipboard(data, pRead) || !pRead)
    {
        delete[] pRead;
        return false;
    }
    const std::unique_ptr<char[]> path(pRead);
    const std::unique_ptr<char[]> extension(Vantry::System::GetFileExtension(path.get()));
    // An extension returned as ".xml" becomes "*.xml" and must equal one entry exactly, letter
    // case and spaces included. Entries are split at commas because semicolons already separate
    // the lists of the objects: "*.xml,*.txt;*.csv" gives the first object two types and the
    // second one.
    const std::string pattern = std::string("*") + extension.get();
    for (const std::string& type : SplitList(m_FileTypes, ','))
        if (type == pattern)
            return true;
    return false;
}

bool CObjectFileDataReceiver::Receive(Vantry::System::IClipboard& data)
{
    char* pRead = nullptr;
    if (!Vantry::System::ReadFileURLFromClipboard(data, pRead) || !pRead)
    {
        delete[] pRead;
        return false;
    }
    const std::unique_ptr<char[]> path(pRead);
    // The strings are written only after a successful load, so a file that fails to load leaves
    // the name and path as they were.
    if (!m_Loader.LoadFile(path.get()))
        return false;
    if (m_pPathString)
    {
        CCharString stored(path.get());
        Vantry::System::FindContainingRootPath(m_RootFolders, stored);
        m_pPathString->SetValue(stored.GetString());
    }
    if (m_pNameString)
    {
        const std::unique_ptr<char[]> name(Vantry::System::GetFileNameWithoutExtension(path.get()));
        m_pNameString->SetValue(name.get());
    }
    return true;
}

void CObjectFileDataReceiver::SetRootFolders(const char* pText)
{
    // Starts from an empty list, so a second call replaces the folders. The separator is a comma
    // because semicolons already separate the entries of the objects.
    m_RootFolders = Vantry::System::CRootPathList();
    Vantry::System::ParseRootPaths(m_RootFolders, pText, ',');
}

// CDragSourcesConnect

CDragSourcesConnect::CDragSourcesConnect(CModelDragSourceCapture& source, ISkinModel& model,
                                         IAppObjectsDictionary& objects, Vantry::GUI::IWidgetBase& widget,
                                         const char* pIds, const char* pApplicativeTypes, const char* pContext)
    : m_Source(source), m_Model(model), m_Objects(objects), m_Widget(widget), m_Ids(pIds ? pIds : ""),
      m_ApplicativeTypes(pApplicativeTypes ? pApplicativeTypes : ""), m_Context(pContext ? pContext : "")
{
}

// One bad id makes the result false but does not stop the others; the usable objects are still
// connected and the source is still attached.
bool CDragSourcesConnect::Execute()
{
    bool result = true;
    const std::vector<std::string> ids = SplitList(m_Ids, ';');
    const std::vector<std::string> types = SplitList(m_ApplicativeTypes, ';');
    for (std::size_t i = 0; i < ids.size(); ++i)
    {
        const std::string& objectId = ids[i];
        // An empty id is no error and only holds its place. With ids "a;;b" and types "x;y;z", b
        // is paired with z.
        if (objectId.empty())
            continue;
        Vantry::Runtime::IDynamicObject* pObject = Vantry::AppEngine::FindObjectById(m_Objects, objectId.c_str(), true);
        if (!pObject)
        {
            result = false;
            continue;
        }
        if (!Vantry::AppEngine::QueryReadableInterface<Vantry::Serialization::IValueSerialize>(pObject))
        {
            LogError(m_Objects, objectId + ": cannot use as drag source, object is not serializable.");
            result = false;
            continue;
        }
        auto* pProvider =
            GiveToModel(m_Model, new Vantry::AppEngine::CObjectDataProvider(m_Context.GetString(), EntryAt(types, i)));
        pProvider->SetSource(pObject);
        m_Model.AddDisconnectable(pProvider, 0);
        // The call stands left of && so that the provider is added even when an earlier object
        // failed.
        result = m_Source.AddDataProvider(pProvider) && result;
        // Registered as a move command: running it resets the source object, so that a move does
        // not leave its data behind.
        m_Source.AddMoveCommand(GiveToModel(m_Model, new CCleanupCb(*pObject, m_Model)));
    }
    return m_Source.AttachTo(m_Widget) && result;
}

// CDropTargetsConnect

CDropTargetsConnect::CDropTargetsConnect(CModelDropTargetCapture& target, ISkinModel& model,
                                         IAppObjectsDictionary& objects, Vantry::GUI::IWidgetBase& widget,
                                         SDropTargetTexts texts)
    : m_Target(target), m_Model(model), m_Objects(objects), m_Widget(widget), m_Texts(std::move(texts))
{
}

bool CDropTargetsConnect::Execute()
{
    // The ids set the number of rounds; a shorter list leaves its later objects without that
    // setting, and surplus entries are ignored.
    bool result = true;
    const std::vector<std::string> ids = SplitList(m_Texts.ids, ';');
    const std::vector<std::string> types = SplitList(m_Texts.applicativeTypes, ';');
    const std::vector<std::string> fileTypes = SplitList(m_Texts.fileTypes, ';');
    const std::vector<std::string> nameIds = SplitList(m_Texts.nameStringIds, ';');
    const std::vector<std::string> pathIds = SplitList(m_Texts.pathStringIds, ';');
    const std::vector<std::string> rootPaths = SplitList(m_Texts.rootPaths, ';');
    for (std::size_t i = 0; i < ids.size(); ++i)
    {
        const std::string& objectId = ids[i];
        if (objectId.empty())
            continue;
        Vantry::Runtime::IDynamicObject* pObject = Vantry::AppEngine::FindObjectById(m_Objects, objectId.c_str(), true);
        if (!pObject)
        {
            result = false;
            continue;
        }
        if (!Vantry::Runtime::QueryInterfaceAs<Vantry::Serialization::IValueDeSerialize>(pObject))
        {
            LogError(m_Objects, objectId + ": cannot use as drop target, object is not deserializable.");
            result = false;
            continue;
        }
        const char* pType = EntryAt(types, i);
        auto* pReceiver = GiveToModel(
            m_Model, new Vantry::AppEngine::GUIActions::CObjectDataReceiver(m_Texts.context.GetString(), pType));
        pReceiver->SetTarget(pObject);
        m_Model.AddDisconnectable(pReceiver, 0);
        Vantry::DataModel::Objects::ICaptureParam* pAlive = Vantry::AppEngine::FindParamById(m_Objects, "alive", true);
        pReceiver->SetAliveParam(pAlive);
        result = m_Target.AddDataReceiver(pReceiver, Vantry::GUI::DragDropOperationCopy |
                                                         Vantry::GUI::DragDropOperationMove) &&
                 result;

        // Without file types the object takes only dragged object data, and the name, path and
        // root entries at this index go unused.
        const char* pFileTypes = EntryAt(fileTypes, i);
        if (!pFileTypes || !*pFileTypes)
            continue;
        auto* pFiles = GiveToModel(m_Model, new CObjectFileDataReceiver(pType, pFileTypes));
        pFiles->GetLoader().SetTarget(pObject);
        pFiles->GetLoader().SetAliveParam(pAlive);
        m_Model.AddDisconnectable(&pFiles->GetLoader(), 0);
        Vantry::DataModel::Objects::ICaptureString* pName = nullptr;
        Vantry::DataModel::Objects::ICaptureString* pPath = nullptr;
        // A missing entry and an empty one both leave the pointer null, and Receive then skips
        // that string.
        if (const char* pNameId = EntryAt(nameIds, i); pNameId && *pNameId)
            pName = Vantry::AppEngine::FindStringById(m_Objects, pNameId, true);
        if (const char* pPathId = EntryAt(pathIds, i); pPathId && *pPathId)
            pPath = Vantry::AppEngine::FindStringById(m_Objects, pPathId, true);
        pFiles->SetStrings(pPath, pName);
        if (const char* pRoots = EntryAt(rootPaths, i); pRoots && *pRoots)
            pFiles->SetRootFolders(pRoots);
        // Files are taken as copies only, whereas the object data above may be moved as well.
        result = m_Target.AddDataReceiver(pFiles, Vantry::GUI::DragDropOperationCopy) && result;
    }
    // The target is attached even if some object failed, and a refusal by the widget is enough to
    // make the result false.
    return m_Target.AttachTo(m_Widget) && result;
}
