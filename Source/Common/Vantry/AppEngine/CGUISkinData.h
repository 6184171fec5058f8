#pragma once

#include "Vantry/AppEngine/CSkinModel.h"
#include "Vantry/AppEngine/CWidgetOpenList.h"
#include "Vantry/AppEngine/ISkinUI.h"
#include "Vantry/Core/CCharString.h"
#include "Vantry/Core/CEventProvider.h"
#include "Vantry/Core/TCommand.h"

#include <string>
#include <vector>

namespace Vantry::Core {
class IMessageLog;
}

namespace Vantry::DataModel::Objects {
class ICustomPropertyInitFactory;
}

namespace Vantry::AppEngine {

// The data of one hosted skin, whole or nested: its model, what its builders made, and the
// order in which all of it is closed and torn down. A nested skin's data follows its parent's
// open state and is closed with it. GUI thread only.
class CGUISkinData : public virtual ISkinUI
{
public:
    // None is owned; each may be null. With a parent, the data follows the parent's open state,
    // is closed with it and takes its thread invoker; the parent must outlive the data.
    CGUISkinData(System::ITimerProvider* pTimerProvider, System::IThreadInvoker* pThreadInvoker, ISkinUI* pParent,
                 DataModel::Objects::ICustomPropertyInitFactory* pValueLoader, Core::IMessageLog* pLog);
    // Lets go of the parent, then resets.
    ~CGUISkinData() override;

    CGUISkinData(const CGUISkinData&) = delete;
    CGUISkinData& operator=(const CGUISkinData&) = delete;

    // ICapture: a count of the gestures in progress; the begin event fires when the first one
    // begins, the end event when the last one ends.
    Core::IEventProvider& GetBeginCaptureEvent() const override { return m_BeginCaptureEvent; }
    Core::IEventProvider& GetEndCaptureEvent() const override { return m_EndCaptureEvent; }
    bool IsCapturing() const override { return m_nCaptureCount > 0; }
    void BeginCapture() override;
    // Nothing when no gesture is in progress.
    void EndCapture() override;

    // ISkinUI (null arguments are ignored)
    void AddFontFile(const char* pPath) override;
    void AddOnCloseCommand(Core::ICommand* pCommand) override;
    void AddNativeWidget(GUI::IWidget* pWidget) override;
    void AddLightWidget(GUI::ILightWidget* pWidget) override;
    void AddLayoutCell(Layout::ILayoutCell* pCell) override;
    void AddTableRow(Layout::ITableLayoutRow* pRow) override;
    void AddCloseCommand(Core::ICommand* pCommand) override;
    void AddCaptureSource(Core::ICapture* pSource) override;
    void RemoveCaptureSource(Core::ICapture* pSource) override;
    ISkinWidgetOpenList& GetWidgetOpenList() override { return m_WidgetOpenList; }
    // With a target: the list takes the target's open state and is added to it. A target set
    // before, or none, has this list removed first, so that no target keeps it once it is
    // replaced. With null: an open list runs its waiting entries.
    void SetOpenListTarget(ISkinWidgetOpenList* pTarget) override;
    void AddChildCloseRelay(Core::ICommand* pRelay) override;
    void RemoveChildCloseRelay(Core::ICommand* pRelay) override;
    int GetRefreshPriority() const override { return m_nRefreshPriority; }
    void SetRefreshPriority(int priority) override { m_nRefreshPriority = priority; }
    double GetPixelScale() const override { return m_Zoom; }
    ISkinModel& GetModel() override { return m_Model; }
    CSkinModel& GetSkinModel() override { return m_Model; }
    System::IThreadInvoker* GetThreadInvoker() const override { return m_pThreadInvoker; }
    // In this order: the capture sources are let go; the widget-open list leaves its target and
    // drops its entries; the model disconnects; the data closes (SetOpen false); the layout cells
    // are detached, last first, with the automatic layout of the first one's parent held and then
    // switched on again with one layout when it was on; the light widgets are detached; the
    // close commands are run and deleted one by one.
    void Close() override;
    bool IsOpen() const override;
    Core::IEventProvider& GetOpenChangedEvent() override { return m_OpenChangedEvent; }
    void SetThreadInvoker(System::IThreadInvoker* pInvoker) override { m_pThreadInvoker = pInvoker; }

    // IDisconnect
    void Disconnect() override { Close(); }

    // The data's own flag, without the parent's state.
    bool IsOwnOpen() const { return m_bOpen; }
    // Fires the open-changed event when IsOpen changes.
    void SetOpen(bool open);
    // Between loads: runs the close commands (on-close commands, native views destroyed, the
    // child close relays), closes, clears the model, deletes the layout cells, removes the table
    // rows, deletes the on-close commands, native widgets and light widgets (each list last
    // first), unregisters the font files (first to last) and empties every list.
    void Reset();
    // Written by the host before a load.
    void SetPixelScale(double scale) { m_Zoom = scale; }
    // The host's close, and a parent's close through the child close relay: the on-close
    // commands run, the native views are destroyed, the child close relays run; the entries stay.
    void RunCloseCommands();

    // The parent, or null.
    ISkinUI* GetParent() const { return m_pParent; }
    // The parent drops the data from its children: its open state and close no longer reach it.
    void LeaveParent();
    int GetChildCloseRelaysCount() const { return static_cast<int>(m_ChildCloseRelays.size()); }

    // Folders whose skin files run in full script engines (commands and files allowed); the
    // data starts with its parent's. A folder that does not resolve is not added.
    void AddTrustedRoot(const char* pFolder);
    const std::vector<std::string>& GetTrustedRoots() const { return m_TrustedRoots; }
    // True when the file's canonical path (links and ".." resolved) lies inside a trusted root.
    bool IsTrustedFile(const char* pPath) const;
    // Folders, besides the skin's own tree, where the actions of an untrusted skin may write
    // without the user choosing the file (the plug-in's user folders); the data starts with
    // its parent's. A folder that does not resolve is not added.
    void AddWritableRoot(const char* pFolder);
    const std::vector<std::string>& GetWritableRoots() const { return m_WritableRoots; }
    // Folders where those actions never write, whatever writable root (or the skin's own tree)
    // contains them; the data starts with its parent's. A folder that does not resolve is not
    // added.
    void AddUnwritableRoot(const char* pFolder);
    const std::vector<std::string>& GetUnwritableRoots() const { return m_UnwritableRoots; }
    int GetCaptureSourcesCount() const { return static_cast<int>(m_CaptureSources.size()); }
    // The font files the skin registered, in order.
    const std::vector<Core::CCharString>& GetFontFiles() const { return m_FontFiles; }

private:
    void OnParentOpenChanged();
    void DetachLayoutCells();
    void Unsubscribe(Core::ICapture* pSource);

    CSkinModel m_Model;
    int m_nRefreshPriority = 0;
    double m_Zoom = 1.0;
    Core::TCommand<CGUISkinData> m_ParentOpenRelay;
    std::vector<Core::ICommand*> m_OnCloseCommands;
    std::vector<GUI::IWidget*> m_NativeWidgets;
    std::vector<GUI::ILightWidget*> m_LightWidgets;
    std::vector<Layout::ILayoutCell*> m_LayoutCells;
    std::vector<Layout::ITableLayoutRow*> m_TableRows;
    std::vector<Core::CCharString> m_FontFiles;
    std::vector<Core::ICapture*> m_CaptureSources;
    std::vector<Core::ICommand*> m_ChildCloseRelays;
    std::vector<Core::ICommand*> m_CloseCommands;
    System::IThreadInvoker* m_pThreadInvoker = nullptr;
    CWidgetOpenList m_WidgetOpenList;
    ISkinWidgetOpenList* m_pOpenListTarget = nullptr;
    int m_nCaptureCount = 0;
    mutable Core::CEventProvider m_BeginCaptureEvent;
    mutable Core::CEventProvider m_EndCaptureEvent;
    Core::TCommand<CGUISkinData> m_BeginCaptureRelay;
    Core::TCommand<CGUISkinData> m_EndCaptureRelay;
    Core::TCommand<CGUISkinData> m_ChildCloseRelay;
    ISkinUI* m_pParent;
    std::vector<std::string> m_TrustedRoots;
    std::vector<std::string> m_WritableRoots;
    std::vector<std::string> m_UnwritableRoots;
    bool m_bOpen = false;
    Core::CEventProvider m_OpenChangedEvent;
};

} // namespace Vantry::AppEngine
