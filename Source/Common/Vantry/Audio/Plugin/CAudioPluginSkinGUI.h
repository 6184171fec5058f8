#pragma once

#include <functional>

#include "Vantry/AppEngine/ICustomAppModel.h"
#include "Vantry/AppEngine/SkinUI/CGUISkinWidget.h"
#include "Vantry/AppEngine/TActionWrapper.h"
#include "Vantry/Audio/Plugin/CConstMIDICCMessageTimerProxy.h"
#include "Vantry/Audio/Plugin/CGUIConnections.h"
#include "Vantry/Audio/Plugin/IMIDICCSetting.h"
#include "Vantry/Audio/Plugin/IPluginGUI.h"
#include "Vantry/Containers/IVector.h"
#include "Vantry/Core/C2DRectangle.h"
#include "Vantry/Core/CCharString.h"
#include "Vantry/Core/CEventProvider.h"
#include "Vantry/Core/TCommand.h"
#include "Vantry/DataModel/Objects/TConstAsyncActionWrapper.h"
#include "Vantry/Serialization/CMemDataObject.h"
#include "Vantry/System/CTimerCommandAdapter.h"
#include "Vantry/Serialization/ISerializable.h"
#include "Vantry/System/CCriticalSection.h"
#include "Vantry/System/CLivenessToken.h"

#include <atomic>
#include <cstdint>
#include <deque>
#include <memory>
#include <mutex>
#include <string>
#include <utility>
#include <vector>

namespace Vantry::AppEngine {
class ICustomWidgetFactory;
}
namespace Vantry::Serialization {
class IHistoryManager;
}
namespace Vantry::GUI {
class IMenu;
}
namespace Vantry::Containers {
template <class T>
class IFolder;
template <class I>
class IVector;
}

namespace Vantry::Audio::Plugin {

// The plug-in's editor object: hosts the product's skin in a skin root widget, answers the
// host's editor requests, chooses and loads the skin (the preset's own, the global one or the
// factory default) and tracks whether the current preset was modified since it was loaded. It
// reaches the plug-in only through its copy of the connections record. GUI thread, except
// Connect, Serialize, DeSerialize, BeginStateLoad and EndStateLoad.
class IPreset;

class CAudioPluginSkinGUI : public virtual IPluginGUI,
                            public virtual AppEngine::ICustomAppModel,
                            public virtual Serialization::ISerializable
{
public:
    class CMIDIAutomSetupCommand;

    CAudioPluginSkinGUI();
    ~CAudioPluginSkinGUI() override;

    CAudioPluginSkinGUI(const CAudioPluginSkinGUI&) = delete;
    CAudioPluginSkinGUI& operator=(const CAudioPluginSkinGUI&) = delete;

    // The editor state (written and read with the plug-in state).
    bool Serialize(Serialization::IWriteDataStream& stream) const override;
    bool DeSerialize(Serialization::IReadDataStream& stream) override;

    // IPluginGUI
    void Connect(const IPluginGUIConnections* pConnections) override;
    void BeginStateLoad() override;
    void EndStateLoad() override;
    bool PushHistoryState() override;

    // ICustomPluginGUI
    // True when a view is in the parent afterwards.
    bool Open(NSView* pParentView) override;
    void Close() override;
    void SetVisible(bool visible) override;
    NSView* GetNativeView() const override;
    // Stores the host's scale; a change posts one skin reload.
    void SetScaleFactor(double scale) override;
    void GetSize(int& width, int& height) const override;
    Core::IEventProvider& GetSizeChangedEvent() override { return m_SizeChanged; }

    // ICustomAppModel: for every skin the editor loads.
    bool RegisterCustomActionFactory(const char* pName, AppEngine::ICustomActionFactory* pFactory,
                                     bool owned) override;
    void SetDefine(const char* pName, const char* pValue) override;
    AppEngine::IAppScriptEngineFactory* SetScriptEngineFactory(AppEngine::IAppScriptEngineFactory* pFactory) override;

    bool RegisterCustomWidgetFactory(const char* pTag, const AppEngine::ICustomWidgetFactory* pFactory, bool owned);
    void SetRect(const Core::C2DRectangle& rectangle);
    void OnIdle() {}
    const char* GetInfoText() const { return ""; }
    Core::IEventProvider& GetModelChangedEvent() { return m_ModelChanged; }
    double GetDimLevel() const { return m_SkinWidget.GetDimLevel(); }
    Core::IEventProvider& GetDimLevelChangedEvent() { return m_SkinWidget.GetDimLevelChangedEvent(); }

    // The current preset shows its own skin (a path) or, with null, the global one. A new path
    // marks the preset modified and records an undo point; nothing is reloaded.
    void SetPresetSkinFile(const char* pPath);

    // The editor state: "version", "useDefault", "skinFile", "skinZoom",
    // "changedSincePresetLoaded" and the root widget as "skin".
    void WriteState(Serialization::IWriteDataStream& stream) const;
    // Whether the skin must be reloaded.
    bool ReadState(Serialization::IReadDataStream& stream);
    // On the GUI thread: reads the state, reloads the skin when needed and applies "skin".
    bool ReadStateNow(Serialization::IReadDataStream& stream);

    // Skin choice commands (GUI thread).
    void UseGlobalSkin();
    void SaveAsGlobalSkin();
    void LoadSkinFromFile();
    void SelectPresetSkin(const char* pPath);

    // Change tracking of the current preset.
    void MarkPresetModified();
    void ClearPresetModified();
    bool IsPresetModified() const { return m_bChangedSincePresetLoaded; }
    Core::IEventProvider& GetModifiedChangedEvent() { return m_ModifiedChanged; }
    // Posts one undo point when a view exists and the history is not restoring.
    void RequestUndoPoint();
    // Runs the load as the editor's own preset-load gesture: its changes never mark the preset
    // modified. The load's result.
    template <class F>
    bool RunPresetLoad(F&& load, bool markChanged = true);

    void SuspendModel();
    void ResumeModel();

    // Menus, pages and dialogs reached from the skin.
    void OpenSkinsWebPage();
    void OpenProductWebPage();
    void OpenManual();
    void BuildSkinMenu();
    void ShowPresetsMenu();
    void OpenLegalInformation();
    void ResetPresetMIDISettings();
    // Fills the menu with the presets, the "MIDI Program Change" sub-menu and the preset commands.
    void FillPresetsMenu(GUI::IMenu& menu);
    // Loads the chosen preset as the editor's own preset load; null does nothing.
    void LoadMenuPreset(IPreset* pPreset);

    // Preset commands.
    void LoadPresetFromDialog();
    void LoadNextPreset();
    void LoadPreviousPreset();
    void RevertPreset();
    void SaveCurrentPreset();
    void SavePresetAs();
    void SaveAsUserDefault();
    void ClearUserDefault();
    void CopyPreset();
    void PastePreset();
    bool CanPastePreset() const;
    // "Preset_" and the plug-in identifier, else "Preset_" + manufacturer + "_" + short name +
    // "_", else "Preset_".
    std::string GetPresetClipboardContext() const;
    // Publishes the current preset's name and paths and enables "Save" and "Revert".
    void UpdateCurrentPresetInfo();
    // A new command (owned by the receiver) that loads the preset file as the editor's own preset
    // load while the editor lives; it holds copies of both texts.
    Core::ICommand* NewPresetFileLoadCommand(const char* pPath, const char* pContext);

    // The current preset as the skin sees it.
    const char* GetPresetName() const { return m_PresetName.GetString(); }
    const char* GetPresetAbsolutePath() const { return m_PresetAbsolutePath.GetString(); }
    const char* GetPresetRelativePath() const { return m_PresetRelativePath.GetString(); }
    // Normalised; recorded by the presets manager as the current preset path; marks the preset
    // modified and enables "Revert".
    void SetPresetAbsolutePath(const char* pPath);
    // Resolved against the factory, then the user presets folder; a path naming no file does
    // nothing.
    void SetPresetRelativePath(const char* pPath);

    // The skin-visible actions.
    DataModel::Objects::IAction& GetOpenMenuAction() { return m_OpenMenuAction; }
    DataModel::Objects::IAction& GetRevertPresetAction() { return m_RevertPresetAction; }
    DataModel::Objects::IAction& GetSavePresetAction() { return m_SavePresetAction; }
    DataModel::Objects::IAction& GetSavePresetAsAction() { return m_SavePresetAsAction; }
    DataModel::Objects::IAction& GetSaveUserDefaultAction() { return m_SaveUserDefaultAction; }
    DataModel::Objects::IAction& GetManualAction() { return m_ManualAction; }
    DataModel::Objects::IAction& GetPastePresetAction() { return m_PastePresetAction; }
    // Null without a history.
    DataModel::Objects::IAction* GetUndoAction() const { return m_pUndoAction.get(); }
    DataModel::Objects::IAction* GetRedoAction() const { return m_pRedoAction.get(); }
    // Null without a MIDI controller.
    CConstMIDICCMessageTimerProxy* GetCCMessageProxy() const { return m_pCCMessageProxy.get(); }
    Core::ICommand& GetMarkChangedCommand() { return m_MarkChanged; }

    const char* GetSkinFile() const { return m_SkinFile.GetString(); }
    bool UsesDefaultSkin() const { return m_bUseDefault; }
    double GetSkinZoom() const { return m_SkinZoom; }
    // The "gui.zoom" value in percent; a change schedules a reload and requests an undo point.
    double GetZoomPercent() const { return m_SkinZoom * 100.0; }
    void SetZoomPercent(double percent);
    double GetHostScale() const { return m_HostScale; }
    // The initial activity of the timer proxies exported to the next skins.
    void SetProxiesActive(bool active) { m_bProxiesActive = active; }
    AppEngine::CGUISkinWidget& GetSkinWidget() { return m_SkinWidget; }
    // The About box: the product's About skin in a modal window, else an information box.
    void ShowAboutBox();
    // The settings dialogs over copies, applied after "Ok". Tab -1 keeps the last opening's
    // tab, 1 "Control Input", 2 "Control Output" (0 "General").
    void ShowPresetSettingsDialog(int tab);
    void ShowGlobalSettingsDialog();
    // Type, channel, MIDI and automation flags, number, curve, max then min of each element
    // below the smaller count.
    static void CopyMIDICCSettings(const Containers::IConstVector<IMIDICCSetting>& source,
                                   Containers::IVector<IMIDICCSetting>& destination);
    // The settings dialogs' own states, kept between openings.
    Serialization::CMemDataObject& GetPresetSettingsState() { return m_PresetSettingsState; }
    Serialization::CMemDataObject& GetGlobalSettingsState() { return m_GlobalSettingsState; }
    const CGUIConnections& GetConnections() const { return m_Connections; }

private:
    // A state read on another thread while a view exists, held until the GUI thread applies it.
    struct CTempState
    {
        explicit CTempState(DataModel::Objects::ICustomPropertyInitFactory* pSource) : modelState(pSource) {}
        bool reload = false;
        AppEngine::CModelState modelState;
    };

    // The skin choice with its fallbacks; true when a skin is loaded.
    bool LoadChosenSkin();
    bool ChooseSkinFile();
    bool LoadEditorSkin(NSView* pParent);
    void ApplySkinDefines();
    // The skin path as stored: a leading skins folder becomes its placeholder, else relative to
    // the data folder; and back.
    std::string ToStoredSkinPath(const char* pPath) const;
    std::string FromStoredSkinPath(const char* pStored) const;
    void PushUndoPointNow();
    // The skin's model state as the GUI thread last captured it, for writers on other threads.
    void QueueSkinStateCapture();
    bool IsGUIThread() const;
    void CaptureSkinState();
    void OnGestureEnded();
    // Sets the modified flag; off the GUI thread its event is posted there.
    void SetModifiedFromState(bool modified);
    // The (name, action) pairs of the names the skin refers to, in their table's order.
    std::vector<std::pair<const char*, DataModel::Objects::IConstAction*>> CollectSkinActions(
        const AppEngine::ISkinModelExposure& referenced);
    // The per-control setup actions the skin refers to, kept with the skin's objects.
    std::vector<std::pair<std::string, DataModel::Objects::IConstAction*>> CreateControlSetupActions(
        const AppEngine::ISkinModelExposure& referenced);
    void RegisterSkinValues(AppEngine::ISkinModel& model, AppEngine::ISkinModelExposure* pReferenced);
    // The connection's steps, on the thread that may touch the view.
    void ConnectNow(const IPluginGUIConnections* pConnections);
    // The connection steps taken under the lock; the presets manager watched, if any.
    IPresetsManager* ConnectLocked(const IPluginGUIConnections* pConnections);
    void RegisterHostedPluginFactories();
    void RemoveCustomFactories();
    void ScheduleReload();
    void Reload();
    // The global skin file, or the factory default when that file does not exist.
    std::string GlobalOrFactorySkin() const;
    std::string FactoryDefaultSkin() const;
    void ShowError(const char* pText, const char* pTitle = "Error");
    // The preset-load gesture over the presets manager's load of the file.
    bool LoadPresetFileNow(const char* pPath, const char* pContext, bool markChanged);
    void Detach();
    // Puts the view timers on the run loop of the attached view, or takes them off it.
    void SetViewTimersRunning(bool running);
    // On the GUI thread, whether the native view exists; on other threads (under the lock), whether
    // a view exists or is closing: the GUI thread forgets the view without the lock.
    bool HasView() const { return IsGUIThread() ? m_SkinWidget.GetNativeHandle() != nullptr : m_bViewLive.load(); }
    void OnViewClosing();
    void FinishViewClose();
    // Posts the command (owned) to the root widget's invoker, guarded by the liveness token.
    bool PostGuarded(Core::ICommand* pCommand);
    bool PostLocked(std::function<void()> work);
    // Queued behind the locked work, run without the GUI lock.
    bool PostHistoryPush();
    bool QueueWork(std::function<void()> work, bool locked);
    void RunLockedWork();
    void RunLockedOrRepost(std::function<void()> work);

    // Command targets.
    void OnMarkChanged();
    void ShowInputSettings() { ShowPresetSettingsDialog(1); }
    void ShowOutputSettings() { ShowPresetSettingsDialog(2); }
    void ClearInputDefault();
    void ClearOutputDefault();
    int AddPresetItems(GUI::IMenu& menu, const Containers::IFolder<int>& folder, Containers::IVector<IPreset>& list,
                       int bank, int program, int current, bool banks);
    int AddPresetFolderMenu(GUI::IMenu& menu, const Containers::IFolder<int>& folder,
                            Containers::IVector<IPreset>& list, int bank, int program, int current);
    void SetProgramChangeChannel(int channel);
    void OnSizeChanged();
    void FirePendingSize();
    void OnSkinChanged();
    void OnUndoPoint();
    void OnTimerNoop() {}
    Core::IEventProvider& GetPresetNameChangedEvent() { return m_PresetNameChanged; }
    Core::IEventProvider& GetPresetPathChangedEvent() { return m_PresetPathChanged; }

    using CAsyncAction = DataModel::Objects::TConstAsyncActionWrapper<CAudioPluginSkinGUI>;
    using CSyncAction = AppEngine::TActionWrapper<CAudioPluginSkinGUI>;
    using CHistoryAction = DataModel::Objects::TConstAsyncActionWrapper<Serialization::IHistoryManager>;

    Core::TCommand<CAudioPluginSkinGUI> m_MarkChanged;
    bool m_bUseDefault = true;
    Core::CCharString m_SkinFile;
    double m_SkinZoom = 1.0;
    double m_HostScale = 1.0;
    Core::CCharString m_DataFolder;
    Core::TCommand<CAudioPluginSkinGUI> m_SizeChangedListener;
    Core::TCommand<CAudioPluginSkinGUI> m_FirePendingSize;
    Core::CEventProvider m_SizeChanged;
    Core::CEventProvider m_ModelChanged;
    Core::TCommand<CAudioPluginSkinGUI> m_OnSkinChanged;
    Core::TCommand<CAudioPluginSkinGUI> m_OnUndoPoint;
    Core::TCommand<CAudioPluginSkinGUI> m_TimerNoop;
    bool m_bSizeEventPending = false;
    bool m_bSizeEventSuppressed = false;
    bool m_bSkinAttached = false;
    bool m_bReloadPosted = false;
    NSView* m_pParentView = nullptr;
    AppEngine::CGUISkinWidget m_SkinWidget;
    CGUIConnections m_Connections;
    CAsyncAction m_OpenMenuAction;
    CAsyncAction m_PresetsMenuAction;
    CAsyncAction m_LoadPresetAction;
    CAsyncAction m_NextPresetAction;
    CAsyncAction m_PreviousPresetAction;
    CAsyncAction m_AboutAction;
    CAsyncAction m_RevertPresetAction;
    CSyncAction m_SavePresetAction;
    CSyncAction m_SavePresetAsAction;
    CSyncAction m_SaveUserDefaultAction;
    CSyncAction m_ClearUserDefaultAction;
    CSyncAction m_ManualAction;
    CSyncAction m_ProductPageAction;
    CSyncAction m_ResetMIDISettingsAction;
    CSyncAction m_LegalAction;
    CSyncAction m_CopyPresetAction;
    CSyncAction m_PastePresetAction;
    Core::TCommand<CAudioPluginSkinGUI> m_ShowInputSettings;
    Core::TCommand<CAudioPluginSkinGUI> m_ShowOutputSettings;
    Core::TCommand<CAudioPluginSkinGUI> m_ClearInputDefault;
    Core::TCommand<CAudioPluginSkinGUI> m_ClearOutputDefault;
    std::unique_ptr<CHistoryAction> m_pUndoAction;
    std::unique_ptr<CHistoryAction> m_pRedoAction;
    mutable System::CCriticalSection m_Lock;
    Serialization::CMemDataObject m_PresetSettingsState;
    Serialization::CMemDataObject m_GlobalSettingsState;
    // Objects made for the loaded skin.
    std::vector<std::unique_ptr<DataModel::Objects::IConstAction>> m_SkinObjects;
    // The controller proxy's and the preset watcher's timers: on the run loop only while a view
    // exists (what they arm meanwhile is delivered at the first tick after a view is attached).
    GUI::COSXTimerProvider m_ViewTimers;
    std::unique_ptr<CConstMIDICCMessageTimerProxy> m_pCCMessageProxy;
    System::CTimerCommandAdapter m_PresetWatcher;
    IPresetsManager* m_pWatchedPresets = nullptr;
    Core::CEventProvider m_PresetNameChanged;
    Core::CEventProvider m_PresetPathChanged;
    Core::CCharString m_PresetName;
    Core::CCharString m_PresetSavePath;
    Core::CCharString m_PresetAbsolutePath;
    Core::CCharString m_PresetRelativePath;
    Core::ICommand* m_pPeriodicCommand = nullptr;
    // Written on the GUI thread, read by state writers on other threads.
    std::atomic<bool> m_bChangedSincePresetLoaded{false};
    std::int32_t m_ChangeCountAtPresetLoad = 0;
    Core::CEventProvider m_ModifiedChanged;
    // In the order set.
    std::vector<std::pair<std::string, std::string>> m_Defines;
    bool m_bProxiesActive = false;
    bool m_bLoadingPreset = false;
    Core::TCommand<CAudioPluginSkinGUI> m_OnGestureEnded;
    Core::TCommand<CAudioPluginSkinGUI> m_OnViewClosing;
    // Set under the lock when the view is made, cleared under it once a close has finished.
    std::atomic<bool> m_bViewLive{false};
    std::atomic<bool> m_bCaptureQueued{false};
    // Guards the captured state and the copy a writer takes of it.
    mutable std::mutex m_CaptureMutex;
    std::unique_ptr<AppEngine::CModelState> m_pCapturedModelState;
    // Work posted to run on the GUI thread in the order posted, each under the lock or not.
    struct SQueuedWork
    {
        std::function<void()> work;
        bool locked = true;
    };
    std::mutex m_LockedWorkMutex;
    std::deque<SQueuedWork> m_LockedWork;
    // Taken by each use of the history that may meet another thread's (before the GUI lock, never
    // under it: recording takes the plug-in's locks, and the plug-in takes the GUI lock under them).
    System::CCriticalSection m_HistoryLock;
    System::CLivenessToken m_Liveness;
};

template <class F>
bool CAudioPluginSkinGUI::RunPresetLoad(F&& load, bool markChanged)
{
    ClearPresetModified();
    m_bLoadingPreset = true;
    m_SkinWidget.GetSkinData().BeginCapture();
    const bool loaded = std::forward<F>(load)();
    if (markChanged)
        OnMarkChanged();
    m_ChangeCountAtPresetLoad = m_SkinWidget.GetChangeCount();
    m_SkinWidget.GetSkinData().EndCapture();
    m_bLoadingPreset = false;
    return loaded;
}

// A new editor object; the caller owns it.
IPluginGUI* CreateAudioPluginSkinGUI();

// The product hook: a new editor object for the calling instance, made by the factory above.
IPluginGUI* CreateProductGUI();

} // namespace Vantry::Audio::Plugin
