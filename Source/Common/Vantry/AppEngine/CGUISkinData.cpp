/*
 * Keeps the objects a loaded skin is made of in lists and takes them down in a fixed order.
 * Builders fill the lists through the Add methods. Reset first runs the close commands, then Close
 * disconnects and detaches, and deleting starts after that, so items are not destroyed while still
 * wired together. A nested instance hooks relays into its parent, through which the parent's open
 * state and close reach it. The folder roots are kept as canonical paths.
 */
#include "Vantry/AppEngine/CGUISkinData.h"

#include "Vantry/GUI/ILightWidget.h"
#include "Vantry/GUI/IWidget.h"
#include "Vantry/Graphics/Fonts.h"
#include "Vantry/Layout/CTableLayoutCell.h"
#include "Vantry/Layout/ILayoutCell.h"
#include "Vantry/System/CanonicalPaths.h"

#include <algorithm>
#include <cstdlib>
#include <stdlib.h>

namespace Vantry::AppEngine {

namespace {

// Takes out all occurrences, so an item added twice leaves no second pointer behind. An item that
// is not listed changes nothing.
template <class T>
void RemoveEvery(std::vector<T*>& list, T* pItem)
{
    list.erase(std::remove(list.begin(), list.end(), pItem), list.end());
}

// Deletes the items, last first, and empties the list; items added meanwhile are deleted too.
template <class T>
void DeleteLastFirst(std::vector<T*>& list)
{
    while (!list.empty())
    {
        // The item leaves the list before it is deleted, so a destructor that reaches this list
        // again does not find the dying pointer.
        T* pItem = list.back();
        list.pop_back();
        delete pItem;
    }
}

} // namespace

CGUISkinData::CGUISkinData(System::ITimerProvider* pTimerProvider, System::IThreadInvoker* pThreadInvoker,
                           ISkinUI* pParent, DataModel::Objects::ICustomPropertyInitFactory* pValueLoader,
                           Core::IMessageLog* pLog)
    : m_Model(pTimerProvider, pThreadInvoker, pValueLoader, pLog)
    , m_ParentOpenRelay(this, &CGUISkinData::OnParentOpenChanged)
    , m_BeginCaptureRelay(this, &CGUISkinData::BeginCapture)
    , m_EndCaptureRelay(this, &CGUISkinData::EndCapture)
    , m_ChildCloseRelay(this, &CGUISkinData::RunCloseCommands)
    , m_pParent(pParent)
{
    // The roots are copied once, here: a root added to the parent later does not reach this data.
    if (const auto* pParentData = dynamic_cast<const CGUISkinData*>(pParent))
    {
        m_TrustedRoots = pParentData->m_TrustedRoots;
        m_WritableRoots = pParentData->m_WritableRoots;
        m_UnwritableRoots = pParentData->m_UnwritableRoots;
    }
    if (m_pParent)
    {
        m_pParent->GetOpenChangedEvent().AddListener(&m_ParentOpenRelay);
        m_pParent->AddChildCloseRelay(&m_ChildCloseRelay);
        m_pThreadInvoker = m_pParent->GetThreadInvoker();
    }
}

CGUISkinData::~CGUISkinData()
{
    // The parent holds pointers to relays that are members of this object, so they are taken back
    // before the members go. During Reset, IsOpen then rests on m_bOpen alone.
    LeaveParent();
    Reset();
}

void CGUISkinData::LeaveParent()
{
    if (!m_pParent)
        return;
    // Clearing m_pParent afterwards makes a second call do nothing, as when the destructor follows
    // an explicit call.
    m_pParent->GetOpenChangedEvent().RemoveAllListeners(&m_ParentOpenRelay);
    m_pParent->RemoveChildCloseRelay(&m_ChildCloseRelay);
    m_pParent = nullptr;
}

void CGUISkinData::BeginCapture()
{
    // The count is raised before the event, so a listener already sees IsCapturing as true. Two
    // overlapping gestures count 1, 2, 1, 0 and fire one begin and one end.
    if (m_nCaptureCount++ == 0)
        m_BeginCaptureEvent.Notify();
}

void CGUISkinData::EndCapture()
{
    // An end without a begin is dropped; a negative count would make the next begin miss its
    // event.
    if (m_nCaptureCount <= 0)
        return;
    if (--m_nCaptureCount == 0)
        m_EndCaptureEvent.Notify();
}

void CGUISkinData::AddFontFile(const char* pPath)
{
    if (pPath)
        m_FontFiles.emplace_back(pPath);
}

void CGUISkinData::AddOnCloseCommand(Core::ICommand* pCommand)
{
    if (pCommand)
        m_OnCloseCommands.push_back(pCommand);
}

void CGUISkinData::AddNativeWidget(GUI::IWidget* pWidget)
{
    if (pWidget)
        m_NativeWidgets.push_back(pWidget);
}

void CGUISkinData::AddLightWidget(GUI::ILightWidget* pWidget)
{
    if (pWidget)
        m_LightWidgets.push_back(pWidget);
}

void CGUISkinData::AddLayoutCell(Layout::ILayoutCell* pCell)
{
    if (pCell)
        m_LayoutCells.push_back(pCell);
}

void CGUISkinData::AddTableRow(Layout::ITableLayoutRow* pRow)
{
    if (pRow)
        m_TableRows.push_back(pRow);
}

void CGUISkinData::AddCloseCommand(Core::ICommand* pCommand)
{
    if (pCommand)
        m_CloseCommands.push_back(pCommand);
}

void CGUISkinData::AddCaptureSource(Core::ICapture* pSource)
{
    if (!pSource)
        return;
    m_CaptureSources.push_back(pSource);
    // The relays lead to BeginCapture and EndCapture, so the gestures of several sources share one
    // count.
    pSource->GetBeginCaptureEvent().AddListener(&m_BeginCaptureRelay);
    pSource->GetEndCaptureEvent().AddListener(&m_EndCaptureRelay);
}

void CGUISkinData::Unsubscribe(Core::ICapture* pSource)
{
    pSource->GetBeginCaptureEvent().RemoveAllListeners(&m_BeginCaptureRelay);
    pSource->GetEndCaptureEvent().RemoveAllListeners(&m_EndCaptureRelay);
}

void CGUISkinData::RemoveCaptureSource(Core::ICapture* pSource)
{
    if (!pSource || std::find(m_CaptureSources.begin(), m_CaptureSources.end(), pSource) == m_CaptureSources.end())
        return;
    RemoveEvery(m_CaptureSources, pSource);
    Unsubscribe(pSource);
}

void CGUISkinData::SetOpenListTarget(ISkinWidgetOpenList* pTarget)
{
    if (ISkinWidgetOpenList* pOld = m_pOpenListTarget)
    {
        // Cleared before the old target is called, so a call back into this data finds no target.
        m_pOpenListTarget = nullptr;
        pOld->RemoveList(&m_WidgetOpenList);
    }
    if (pTarget)
    {
        m_WidgetOpenList.SetOpen(pTarget->IsOpen());
        m_pOpenListTarget = pTarget;
        pTarget->AddList(&m_WidgetOpenList);
    }
    else
    {
        m_WidgetOpenList.Execute();
    }
}

void CGUISkinData::AddChildCloseRelay(Core::ICommand* pRelay)
{
    if (pRelay)
        m_ChildCloseRelays.push_back(pRelay);
}

void CGUISkinData::RemoveChildCloseRelay(Core::ICommand* pRelay)
{
    RemoveEvery(m_ChildCloseRelays, pRelay);
}

bool CGUISkinData::IsOpen() const
{
    // Computed on each call up the chain of parents, with nothing cached: one closed ancestor
    // makes all data below it closed.
    return m_bOpen && (!m_pParent || m_pParent->IsOpen());
}

void CGUISkinData::SetOpen(bool open)
{
    if (open == m_bOpen)
        return;
    // The flag can change without IsOpen changing: under a closed parent, going from false to true
    // leaves IsOpen false and fires nothing.
    const bool before = IsOpen();
    m_bOpen = open;
    if (IsOpen() != before)
        m_OpenChangedEvent.Notify();
}

void CGUISkinData::OnParentOpenChanged()
{
    // With the own flag off, IsOpen is false before and after the parent's change, so there is
    // nothing to report.
    if (m_bOpen)
        m_OpenChangedEvent.Notify();
}

void CGUISkinData::RunCloseCommands()
{
    // By index: a command may add entries while the lists are walked.
    for (std::size_t i = 0; i < m_OnCloseCommands.size(); ++i)
        m_OnCloseCommands[i]->Execute();
    for (std::size_t i = 0; i < m_NativeWidgets.size(); ++i)
        m_NativeWidgets[i]->Close();
    // The relay of nested data runs that data's own RunCloseCommands, so the close travels down
    // through all levels of nesting.
    for (std::size_t i = 0; i < m_ChildCloseRelays.size(); ++i)
        m_ChildCloseRelays[i]->Execute();
}

void CGUISkinData::DetachLayoutCells()
{
    if (m_LayoutCells.empty())
        return;
    // Layout is switched off on all cells before the first one is detached, so none is laid out
    // while its neighbours are leaving.
    for (auto it = m_LayoutCells.rbegin(); it != m_LayoutCells.rend(); ++it)
        (*it)->EnableLayout(false, false);
    // Read while the first cell is still attached; after Detach the parent could no longer be
    // asked for.
    Layout::ILayoutCell* pParent = m_LayoutCells.front()->GetParent();
    const bool parentLayout = pParent && pParent->IsLayoutEnabled();
    if (pParent)
        pParent->EnableLayout(false, false);
    for (auto it = m_LayoutCells.rbegin(); it != m_LayoutCells.rend(); ++it)
        (*it)->Detach();
    // A parent whose layout was already off stays off.
    if (parentLayout)
        pParent->EnableLayout(true, true);
}

void CGUISkinData::Close()
{
    std::vector<Core::ICapture*> sources;
    // Swapped out first, so a RemoveCaptureSource call during the loop finds an empty list and
    // cannot disturb the walk.
    sources.swap(m_CaptureSources);
    for (Core::ICapture* pSource : sources)
        Unsubscribe(pSource);

    // Not done through SetOpenListTarget(nullptr), which would execute the list; a close drops the
    // waiting entries instead.
    if (ISkinWidgetOpenList* pTarget = m_pOpenListTarget)
    {
        m_pOpenListTarget = nullptr;
        pTarget->RemoveList(&m_WidgetOpenList);
    }
    m_WidgetOpenList.Clear();

    m_Model.DisconnectAll();
    SetOpen(false);
    DetachLayoutCells();
    for (std::size_t i = 0; i < m_LightWidgets.size(); ++i)
        m_LightWidgets[i]->SetParent(nullptr, false, nullptr);

    std::vector<Core::ICommand*> commands;
    // Taken out of the member before running, so a repeated Close does not run them twice. A
    // command added by one of them lands in the emptied member and not in this loop.
    commands.swap(m_CloseCommands);
    for (Core::ICommand* pCommand : commands)
    {
        pCommand->Execute();
        delete pCommand;
    }
}

void CGUISkinData::Reset()
{
    // The commands run first, while the model, the cells and the widgets still exist.
    RunCloseCommands();
    Close();
    m_Model.Clear();
    DeleteLastFirst(m_LayoutCells);
    while (!m_TableRows.empty())
    {
        // Rows are given up through Remove and not deleted here, hence the separate loop.
        Layout::ITableLayoutRow* pRow = m_TableRows.back();
        m_TableRows.pop_back();
        pRow->Remove();
    }
    DeleteLastFirst(m_OnCloseCommands);
    DeleteLastFirst(m_NativeWidgets);
    DeleteLastFirst(m_LightWidgets);
    std::vector<Core::CCharString> fonts;
    // Unregistered after the widgets are deleted, so that no widget of the skin outlives its
    // fonts.
    fonts.swap(m_FontFiles);
    for (const Core::CCharString& path : fonts)
        Graphics::UnregisterFontFile(path.GetString());
    // Neither list owns its entries, so both are emptied without deleting.
    m_CaptureSources.clear();
    m_ChildCloseRelays.clear();
    // Close commands handed over while the model was cleared are not run any more.
    DeleteLastFirst(m_CloseCommands);
}

namespace {

void AddCanonicalRoot(std::vector<std::string>& roots, const char* pFolder)
{
    // Resolving before comparing keeps one entry for two spellings of a folder: "/a/b/../c" adds
    // nothing after "/a/c" when b is a plain folder.
    const std::string root = System::CanonicalPath(pFolder);
    if (!root.empty() && std::find(roots.begin(), roots.end(), root) == roots.end())
        roots.push_back(root);
}

} // namespace

void CGUISkinData::AddTrustedRoot(const char* pFolder)
{
    AddCanonicalRoot(m_TrustedRoots, pFolder);
}

bool CGUISkinData::IsTrustedFile(const char* pPath) const
{
    const std::string path = System::CanonicalPath(pPath);
    // A path without a canonical form is refused before the folders are looked at.
    return !path.empty() && System::IsInsideFolders(path, m_TrustedRoots);
}

void CGUISkinData::AddWritableRoot(const char* pFolder)
{
    AddCanonicalRoot(m_WritableRoots, pFolder);
}

void CGUISkinData::AddUnwritableRoot(const char* pFolder)
{
    AddCanonicalRoot(m_UnwritableRoots, pFolder);
}

} // namespace Vantry::AppEngine
