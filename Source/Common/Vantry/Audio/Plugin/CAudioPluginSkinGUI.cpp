/*
 * Drives a plug-in's skinned editor: picks and loads a skin file, binds plug-in objects to it,
 * runs preset and undo commands, and saves its state. Loads funnel through LoadChosenSkin and
 * LoadEditorSkin, which register just the ids the skin refers to and then create the view. Skin,
 * view and history work belongs to the GUI thread; calls from other threads update fields at once
 * and queue the rest through PostLocked, or write the last captured skin state. m_Lock guards the
 * editor and is re-entered by nested calls; where the history lock is needed too, it is taken
 * before m_Lock.
 */
#include "Vantry/Audio/Plugin/CAudioPluginSkinGUI.h"

#include "Vantry/AppEngine/CSkinModel.h"
#include "Vantry/AppEngine/CSkinParser.h"
#include "Vantry/AppEngine/SkinUI/CSkinUIElementsHandler.h"
#include "Vantry/AppEngine/CSkinModelFactory.h"
#include "Vantry/Audio/Plugin/AudioPluginFilePaths.h"
#include "Vantry/Audio/Plugin/CAudioPluginCustomPropertyInit.h"
#include "Vantry/Audio/Plugin/CAudioPluginDefaultSettings.h"
#include "Vantry/Audio/Plugin/EditorModelProxies.h"
#include "Vantry/Audio/Plugin/IAudioPluginModel.h"
#include "Vantry/Audio/Plugin/PluginModelLoading.h"
#include "Vantry/Audio/DSP/ProductInfo.h"
#include "Vantry/Audio/Plugin/CLoadPresetAction.h"
#include "Vantry/Audio/Plugin/IMIDICCMessage.h"
#include "Vantry/Audio/Plugin/IMIDIController.h"
#include "Vantry/Audio/Plugin/IPresetsManager.h"
#include "Vantry/Audio/Plugin/PluginObjectsExport.h"
#include "Vantry/Audio/Plugin/CHostedPluginEditor.h"
#include "Vantry/Audio/PluginHost/CLoadAudioPluginAction.h"
#include "Vantry/Containers/CNamedAttributes.h"
#include "Vantry/Core/CAutoLock.h"
#include "Vantry/Core/ICommand.h"
#include "Vantry/DataModel/Objects/CEnumToText.h"
#include "Vantry/DataModel/Objects/CParamInfo.h"
#include "Vantry/DataModel/Objects/CParamValueToText.h"
#include "Vantry/DataModel/Objects/CStringInfo.h"
#include "Vantry/DataModel/Objects/ParamType.h"
#include "Vantry/DataModel/TCaptureValueWrapper.h"
#include "Vantry/DataModel/TConstCaptureValueWrapper.h"
#include "Vantry/GUI/Dialogs/CFileDialog.h"
#include "Vantry/GUI/GUIServices.h"
#include "Vantry/Serialization/CIncrementalHistoryManager.h"
#include "Vantry/Serialization/CObjectClipboard.h"
#include "Vantry/Serialization/IDeSerialize.h"
#include "Vantry/System/CClipboard.h"
#include "Vantry/System/ITimerProvider.h"
#include "Vantry/System/PathUtilities.h"
#include "Vantry/System/RootPaths.h"

#include <CoreFoundation/CFRunLoop.h>

#include <algorithm>
#include <cmath>
#include <filesystem>
#include <functional>
#include <memory>
#include <system_error>
#include <string_view>
#include <tuple>

namespace Vantry::Audio::Plugin {

namespace {

// Shown when LoadChosenSkin fails, where cancelling the dialog that follows leads to the global or
// factory skin. kChosenSkinError is shown inside the dialog loop of ChooseSkinFile, where
// cancelling just ends the choice.
constexpr const char* kSkinLoadError = "Could not load skin. Please choose a valid skin file or cancel to load default.";
constexpr const char* kChosenSkinError = "Could not load skin. Please choose a valid skin file or cancel.";
constexpr const char* kFactorySkinError = "Could not load factory default skin. Please reinstall the software.";
// Handed to the presets manager as the context of file loads and saves. IsPresetContext tests a
// stream's context for the same text, so the two spellings have to stay equal.
constexpr const char* kPresetContext = "Preset";
constexpr const char* kPresetFileTypes = "Presets Files (*.preset)";
constexpr const char* kLoadPresetErrorTitle = "Load Preset Error";
constexpr const char* kSavePresetError = "Could not save preset file.";
constexpr const char* kSavePresetErrorTitle = "Save Preset Error";
constexpr int kPeriodicCommandMs = 100;
// The root widget's state version.
constexpr std::int32_t kSkinStateVersion = 2;
// The custom action factories registered while connected.
constexpr const char* kConnectedFactoryNames[] = {"load_plugin_action", "PluginHost::ShowPluginMenu",
                                                  "PluginHost::LoadPluginPreset", "LoadPresetFile"};

// Null, empty, missing and unreadable paths all give false, and so does a folder. The error_code
// overload is used so that a file system error comes back as false rather than as an exception
// thrown into a GUI command.
bool FileExists(const char* pPath)
{
    if (pPath == nullptr || *pPath == '\0')
        return false;
    std::error_code error;
    return std::filesystem::is_regular_file(pPath, error);
}

// Takes a new[] text.
std::string TakeText(char* pText)
{
    // Ownership is taken before the copy is made, so the buffer is released even if building the
    // string throws. A null text becomes an empty string, which lets callers pass a getter's
    // result straight in.
    std::unique_ptr<char[]> pOwned(pText);
    return pOwned ? std::string(pOwned.get()) : std::string();
}

// Runs a member function of the editor; posted through a liveness guard.
class CReloadCommand : public Core::ICommand
{
public:
    // The function may capture the editor by raw pointer. When posted, the command therefore goes
    // inside a CGuardedOwnedCommand; Connect instead runs one from its own stack frame and waits
    // for it.
    explicit CReloadCommand(std::function<void()> function) : m_Function(std::move(function)) {}
    void Execute() override { m_Function(); }

private:
    std::function<void()> m_Function;
};

// Owns the inner command and runs it while the token lives.
class CGuardedOwnedCommand : public Core::ICommand
{
public:
    CGuardedOwnedCommand(System::CLivenessToken::CShare share, Core::ICommand* pCommand)
        : m_Share(std::move(share)), m_pCommand(pCommand)
    {
    }
    void Execute() override
    {
        // If the token has been killed the inner command is skipped, yet it is still deleted
        // together with this wrapper, so dropped posts do not leak.
        m_Share.RunIfAlive([this] { m_pCommand->Execute(); });
    }

private:
    System::CLivenessToken::CShare m_Share;
    std::unique_ptr<Core::ICommand> m_pCommand;
};

// "<name>.enabled": the action's enabled state as a read-only boolean param.
DataModel::Objects::IConstCaptureParam* CreateActionEnabledParam(const DataModel::Objects::IConstAction& action,
                                                                 const char* pName)
{
    using CEnabled = DataModel::TConstCaptureValueWrapper<Core::IConstEnable, DataModel::Objects::IConstParamInfo,
                                                          DataModel::Objects::CParamInfo, bool>;
    // Only read through the const getter.
    auto* pParam = new CEnabled(const_cast<DataModel::Objects::IConstAction*>(&action), &Core::IConstEnable::IsEnabled,
                                &action.GetEnableChangedEvent());
    // The state at creation becomes the default value, 1.0 for enabled and 0.0 for disabled. Later
    // changes reach the skin through the enable-changed event given to the wrapper above.
    pParam->GetDescription() = DataModel::Objects::CParamInfo(
        DataModel::Objects::eParamTypeBoolean, pName, "", "", new DataModel::Objects::CEnumToText("disabled;enabled", 0),
        0.0, 1.0, action.IsEnabled() ? 1.0 : 0.0);
    return pParam;
}

// The factory, then the user presets folder, normalised; empty ones left out.
System::CRootPathList PresetRoots(const IAudioPluginDataPath& paths, bool* pHasFactory = nullptr)
{
    // The position in the list tells the kind of folder only together with pHasFactory. With both
    // folders set, index 0 is the factory folder and 1 the user folder; with an empty factory path
    // the user folder moves to index 0. UpdateCurrentPresetInfo corrects for that shift.
    System::CRootPathList roots;
    for (const char* pRoot : {paths.GetFactoryPresetsPath(), paths.GetUserPresetsPath()})
    {
        Core::CCharString root(pRoot != nullptr ? pRoot : "");
        System::NormalizePath(root);
        if (root.IsEmpty())
            continue;
        // This compares pointers, not texts, so it relies on the getter returning the same pointer
        // on each call.
        if (pHasFactory != nullptr && pRoot == paths.GetFactoryPresetsPath())
            *pHasFactory = true;
        const int count = roots.GetCount();
        roots.SetSize(count + 1, false);
        roots[count] = std::move(root);
    }
    return roots;
}

// Posts the owned command to the target when run.
class CForwardCommand : public Core::ICommand
{
public:
    CForwardCommand(System::IThreadInvoker* pTarget, Core::ICommand* pCommand) : m_pTarget(pTarget), m_pCommand(pCommand)
    {
    }
    void Execute() override
    {
        // The release hands the command to the target, whose second argument true means that it
        // takes ownership. A second Execute finds the pointer null and does nothing, so the
        // command cannot be posted twice.
        if (m_pCommand != nullptr)
            m_pTarget->InvokeAsync(m_pCommand.release(), true);
    }

private:
    System::IThreadInvoker* m_pTarget;
    std::unique_ptr<Core::ICommand> m_pCommand;
};

// Reads the root widget's "skin" sub-object into a held model state without applying it.
class CSkinStateReader : public Serialization::IDeSerialize
{
public:
    CSkinStateReader(AppEngine::CGUISkinWidget& widget, AppEngine::CModelState& state)
        : m_Widget(widget), m_State(state)
    {
    }
    bool DeSerialize(Serialization::IReadDataStream& stream) override
    {
        m_Widget.ExchangeModelState(stream, m_State);
        return true;
    }

private:
    AppEngine::CGUISkinWidget& m_Widget;
    AppEngine::CModelState& m_State;
};

// Writes a held model state as the root widget writes its own.
class CCapturedSkinWriter : public Serialization::ISerialize
{
public:
    // Holds a reference, so the state must outlive the writer. WriteState keeps its private copy
    // alive in the same scope until the stream has been written.
    explicit CCapturedSkinWriter(const AppEngine::CModelState& state) : m_State(state) {}
    bool Serialize(Serialization::IWriteDataStream& stream) const override
    {
        stream.WriteInt32("version", kSkinStateVersion);
        stream.WriteObject("state", m_State);
        return true;
    }

private:
    const AppEngine::CModelState& m_State;
};

} // namespace

// Many of the actions take the invoker and the skin data out of m_SkinWidget while they are being
// constructed. Members are initialised in the order of their declaration in the class, not of this
// list, so m_SkinWidget has to be declared ahead of those actions.
CAudioPluginSkinGUI::CAudioPluginSkinGUI()
    : m_MarkChanged(this, &CAudioPluginSkinGUI::OnMarkChanged)
    , m_SizeChangedListener(this, &CAudioPluginSkinGUI::OnSizeChanged)
    , m_FirePendingSize(this, &CAudioPluginSkinGUI::FirePendingSize)
    , m_OnSkinChanged(this, &CAudioPluginSkinGUI::OnSkinChanged)
    , m_OnUndoPoint(this, &CAudioPluginSkinGUI::OnUndoPoint)
    , m_TimerNoop(this, &CAudioPluginSkinGUI::OnTimerNoop)
    , m_SkinWidget(nullptr)
    , m_OpenMenuAction(this, &CAudioPluginSkinGUI::BuildSkinMenu, &m_SkinWidget.GetThreadInvoker(),
                       &m_SkinWidget.GetSkinData())
    , m_PresetsMenuAction(this, &CAudioPluginSkinGUI::ShowPresetsMenu, &m_SkinWidget.GetThreadInvoker(),
                          &m_SkinWidget.GetSkinData())
    , m_LoadPresetAction(this, &CAudioPluginSkinGUI::LoadPresetFromDialog, &m_SkinWidget.GetThreadInvoker(),
                         &m_SkinWidget.GetSkinData())
    , m_NextPresetAction(this, &CAudioPluginSkinGUI::LoadNextPreset, &m_SkinWidget.GetThreadInvoker(),
                         &m_SkinWidget.GetSkinData())
    , m_PreviousPresetAction(this, &CAudioPluginSkinGUI::LoadPreviousPreset, &m_SkinWidget.GetThreadInvoker(),
                             &m_SkinWidget.GetSkinData())
    , m_AboutAction(this, &CAudioPluginSkinGUI::ShowAboutBox, &m_SkinWidget.GetThreadInvoker(),
                    &m_SkinWidget.GetSkinData())
    , m_RevertPresetAction(this, &CAudioPluginSkinGUI::RevertPreset, &m_SkinWidget.GetThreadInvoker(),
                           &m_SkinWidget.GetSkinData())
    , m_SavePresetAction(this, &CAudioPluginSkinGUI::SaveCurrentPreset)
    , m_SavePresetAsAction(this, &CAudioPluginSkinGUI::SavePresetAs)
    , m_SaveUserDefaultAction(this, &CAudioPluginSkinGUI::SaveAsUserDefault)
    , m_ClearUserDefaultAction(this, &CAudioPluginSkinGUI::ClearUserDefault)
    , m_ManualAction(this, &CAudioPluginSkinGUI::OpenManual)
    , m_ProductPageAction(this, &CAudioPluginSkinGUI::OpenProductWebPage)
    , m_ResetMIDISettingsAction(this, &CAudioPluginSkinGUI::ResetPresetMIDISettings)
    , m_LegalAction(this, &CAudioPluginSkinGUI::OpenLegalInformation)
    , m_CopyPresetAction(this, &CAudioPluginSkinGUI::CopyPreset)
    , m_PastePresetAction(this, &CAudioPluginSkinGUI::PastePreset, &CAudioPluginSkinGUI::CanPastePreset)
    , m_ShowInputSettings(this, &CAudioPluginSkinGUI::ShowInputSettings)
    , m_ShowOutputSettings(this, &CAudioPluginSkinGUI::ShowOutputSettings)
    , m_ClearInputDefault(this, &CAudioPluginSkinGUI::ClearInputDefault)
    , m_ClearOutputDefault(this, &CAudioPluginSkinGUI::ClearOutputDefault)
    , m_PresetWatcher(&m_ViewTimers,
                      new Core::TCommand<CAudioPluginSkinGUI>(this, &CAudioPluginSkinGUI::UpdateCurrentPresetInfo),
                      true)
    , m_OnGestureEnded(this, &CAudioPluginSkinGUI::OnGestureEnded)
    , m_OnViewClosing(this, &CAudioPluginSkinGUI::OnViewClosing)
{
    // Posts and timers reach the main thread also when a host thread builds the instance.
    m_SkinWidget.BindToMainThread();
    const std::pair<DataModel::Objects::CActionInfo*, const char*> labels[] = {
        {&m_PresetsMenuAction.GetDescription(), "Presets"},
        {&m_LoadPresetAction.GetDescription(), "Load..."},
        {&m_NextPresetAction.GetDescription(), "Next Preset"},
        {&m_PreviousPresetAction.GetDescription(), "Previous Preset"},
        {&m_AboutAction.GetDescription(), "About"},
        {&m_RevertPresetAction.GetDescription(), "Revert"},
        {&m_SavePresetAction.GetDescription(), "Save"},
        {&m_SavePresetAsAction.GetDescription(), "Save As..."},
        {&m_SaveUserDefaultAction.GetDescription(), "Save As User Default"},
        {&m_ClearUserDefaultAction.GetDescription(), "Clear User Default"},
        {&m_ManualAction.GetDescription(), "User Manual"},
        {&m_ProductPageAction.GetDescription(), "Check for Updates"},
        {&m_LegalAction.GetDescription(), "Legal Information"},
        {&m_CopyPresetAction.GetDescription(), "Copy"},
        {&m_PastePresetAction.GetDescription(), "Paste"},
    };
    for (const auto& [pInfo, pLabel] : labels)
        pInfo->SetName(pLabel);
    // The four listeners added here stay for the life of the editor and are removed one by one in
    // the destructor. The size listener is different: it is added when a view opens and removed
    // when it closes.
    m_SkinWidget.GetChangedEvent().AddListener(&m_OnSkinChanged);
    m_SkinWidget.GetUndoPointEvent().AddListener(&m_OnUndoPoint);
    m_SkinWidget.GetSkinData().GetEndCaptureEvent().AddListener(&m_OnGestureEnded);
    m_SkinWidget.GetCloseEvent().AddListener(&m_OnViewClosing);
    m_SkinWidget.SetDefaultRightClickCommand(&m_OpenMenuAction);
    // Fallback base folder: relative skin paths are resolved against it, and without a file path
    // record it also supplies the default skin location.
    m_DataFolder = TakeText(GetPluginDataPath()).c_str();
}

CAudioPluginSkinGUI::~CAudioPluginSkinGUI()
{
    // Posts still queued run nothing from here on.
    m_Liveness.Kill();
    // The listeners go before Connect(nullptr), because that call closes the view and unloads the
    // skin, and the resulting events must not call back into an object being destroyed. The detach
    // itself still works after the token is killed, since Connect runs its steps without a
    // liveness guard.
    m_SkinWidget.GetChangedEvent().RemoveAllListeners(&m_OnSkinChanged);
    m_SkinWidget.GetUndoPointEvent().RemoveAllListeners(&m_OnUndoPoint);
    m_SkinWidget.GetSkinData().GetEndCaptureEvent().RemoveAllListeners(&m_OnGestureEnded);
    m_SkinWidget.GetCloseEvent().RemoveAllListeners(&m_OnViewClosing);
    m_SkinWidget.GetSizeEvent().RemoveAllListeners(&m_SizeChangedListener);
    Connect(nullptr);
    m_SkinWidget.SetDefaultRightClickCommand(nullptr);
}

IPluginGUI* CreateAudioPluginSkinGUI()
{
    return new CAudioPluginSkinGUI();
}

// State

bool CAudioPluginSkinGUI::Serialize(Serialization::IWriteDataStream& stream) const
{
    Core::CAutoLock lock(m_Lock);
    WriteState(stream);
    return true;
}

bool CAudioPluginSkinGUI::IsGUIThread() const
{
    // Asking the invoker changes nothing.
    return const_cast<AppEngine::CGUISkinWidget&>(m_SkinWidget).GetThreadInvoker().IsInvokerThread();
}

// Merges bursts of changes into one capture. The first call sets the flag and posts; further calls
// return until CaptureSkinState clears it, so ten changes made before the GUI thread gets to the
// post cost one save. If posting fails the flag is taken back, or no later change could queue a
// capture again.
void CAudioPluginSkinGUI::QueueSkinStateCapture()
{
    if (m_bCaptureQueued.exchange(true))
        return;
    if (!PostGuarded(new CReloadCommand([this] { CaptureSkinState(); })))
        m_bCaptureQueued = false;
}

// GUI thread.
void CAudioPluginSkinGUI::CaptureSkinState()
{
    // Cleared before the model is read, so a change that arrives during the save queues another
    // capture instead of being lost.
    m_bCaptureQueued = false;
    if (!HasView())
        return;
    // The new state is filled before the mutex is taken and then just swapped in, so a thread in
    // WriteState waits for a pointer move and not for a whole model save.
    auto pCaptured = std::make_unique<AppEngine::CModelState>(m_Connections.GetCustomPropInitFactory());
    m_SkinWidget.GetSkinData().GetSkinModel().SaveState(*pCaptured, nullptr, false);
    std::lock_guard<std::mutex> lock(m_CaptureMutex);
    m_pCapturedModelState = std::move(pCaptured);
}

void CAudioPluginSkinGUI::OnGestureEnded()
{
    // Captures directly instead of queueing: the event arrives at the end of a gesture, and a save
    // from another thread right afterwards should already find the final values.
    CaptureSkinState();
}

bool CAudioPluginSkinGUI::DeSerialize(Serialization::IReadDataStream& stream)
{
    Core::CAutoLock lock(m_Lock);
    // With no view, or on the GUI thread, the state can be read and applied in one go. Otherwise
    // the stream must still be consumed before returning, so its content is parsed here and just
    // the widget work is deferred.
    if (!HasView() || m_SkinWidget.GetThreadInvoker().IsInvokerThread())
        return ReadStateNow(stream);
    // Another thread while a view exists: the reload and the skin's model state follow on the GUI
    // thread in one posted command.
    auto pHeld = std::make_shared<CTempState>(m_Connections.GetCustomPropInitFactory());
    // The skin choice, zoom and modified flag take effect on the calling thread, so a Serialize
    // right after this call writes the new values even though the skin has not been reloaded yet.
    pHeld->reload = ReadState(stream);
    CSkinStateReader reader(m_SkinWidget, pHeld->modelState);
    stream.ReadObject("skin", reader);
    PostLocked(
        [this, pHeld]
        {
            // The view is tested again because it may have closed between the post and this run.
            // The skin is loaded before the model state is applied, so that the values land in the
            // model of the new skin.
            if (HasView() && pHeld->reload)
                LoadChosenSkin();
            // Kept as well: a view that closed meanwhile saved the state it had.
            AppEngine::CModelState& kept = m_SkinWidget.GetModelState();
            kept = pHeld->modelState;
            m_SkinWidget.ApplyModelState(kept);
        });
    return true;
}

// The history belongs to the GUI thread while a view exists (the skin widget, undo and redo use
// it there): a push from another thread follows there, behind the state reads posted before it.
bool CAudioPluginSkinGUI::PushHistoryState()
{
    // The history lock comes first and stays held through PushState, while m_Lock covers just the
    // lookup and is released before the push. Code that needs both must keep this order, or two
    // threads could each wait for the lock the other holds.
    Core::CAutoLock history(m_HistoryLock);
    Serialization::IHistoryManager* pHistory = nullptr;
    {
        Core::CAutoLock lock(m_Lock);
        pHistory = m_Connections.GetHistoryManager();
        if (pHistory == nullptr)
            return false;
        if (HasView() && !IsGUIThread())
        {
            // True here means that the push is queued, not done. It shares the queue with the work
            // posted by DeSerialize, so the snapshot is taken after state loads that were posted
            // earlier.
            PostHistoryPush();
            return true;
        }
    }
    pHistory->PushState();
    return true;
}

bool CAudioPluginSkinGUI::ReadStateNow(Serialization::IReadDataStream& stream)
{
    Core::CAutoLock lock(m_Lock);
    // The reload comes before the "skin" object is read, so the stored values go into the new
    // skin's model. Without a view ReadState returns false and nothing is loaded here; Open loads
    // the chosen skin later.
    if (ReadState(stream))
        LoadChosenSkin();
    stream.ReadObject("skin", m_SkinWidget);
    return true;
}

namespace {

bool IsPresetContext(const Containers::IConstNamedAttributes* pContext)
{
    // A null context or one without this attribute counts as not being a preset, so the zoom is
    // then read and written.
    const char* pValue = pContext != nullptr ? pContext->GetValue("ApplicativeContext") : nullptr;
    return pValue != nullptr && std::string_view(pValue) == "Preset";
}

// The folder, normalised and ending with "/"; empty when none.
std::string FolderWithSlash(const char* pFolder)
{
    // The closing slash makes prefix tests stop at a folder boundary: "/A/Skins/" does not match
    // "/A/Skins2/x.xml", which "/A/Skins" would. An empty folder stays empty rather than becoming
    // "/", which would match any absolute path.
    Core::CCharString folder(pFolder != nullptr ? pFolder : "");
    System::NormalizePath(folder);
    std::string text = folder.GetString();
    if (!text.empty() && text.back() != '/')
        text += '/';
    return text;
}

// Both placeholders end with a slash, as the texts from FolderWithSlash do, so one can be
// exchanged for the other without touching the rest of the path.
constexpr std::string_view kFactorySkinsPlaceholder = "%FACTORY_SKINS_PATH%/";
constexpr std::string_view kUserSkinsPlaceholder = "%USER_SKINS_PATH%/";

} // namespace

// Only a leading folder is replaced: a path that holds a folder's text further in is another file.
std::string CAudioPluginSkinGUI::ToStoredSkinPath(const char* pPath) const
{
    // Makes stored states independent of where the folders lie on a machine. With the factory
    // skins in "/F/Skins", the path "/F/Skins/a/b.xml" becomes "%FACTORY_SKINS_PATH%/a/b.xml". A
    // path under neither folder keeps its full text, and the factory folder is tried first.
    Core::CCharString normalised(pPath != nullptr ? pPath : "");
    System::NormalizePath(normalised);
    std::string path = normalised.GetString();
    if (const IAudioPluginDataPath* pPaths = m_Connections.GetFilePaths())
    {
        const std::pair<std::string, std::string_view> folders[] = {
            {FolderWithSlash(pPaths->GetFactorySkinsPath()), kFactorySkinsPlaceholder},
            {FolderWithSlash(pPaths->GetUserSkinsPath()), kUserSkinsPlaceholder},
        };
        for (const auto& [folder, placeholder] : folders)
            if (!folder.empty() && path.compare(0, folder.size(), folder) == 0)
            {
                path = std::string(placeholder) + path.substr(folder.size());
                break;
            }
    }
    else
    {
        // Without a file path record there are no skin folders to compare with, so the path is
        // made relative to the data folder if that works and is otherwise kept.
        Core::CCharString relative(path.c_str());
        if (System::MakeRelativePath(relative, m_DataFolder.GetString()))
            path = relative.GetString();
    }
    std::replace(path.begin(), path.end(), '\\', '/');
    return path;
}

// Only a leading placeholder is replaced; anything else is taken literally.
std::string CAudioPluginSkinGUI::FromStoredSkinPath(const char* pStored) const
{
    // The reverse of ToStoredSkinPath: with the user skins in "/U/Skins",
    // "%USER_SKINS_PATH%/x.xml" becomes "/U/Skins/x.xml". Null is treated as an empty path.
    std::string path = pStored != nullptr ? pStored : "";
    bool replaced = false;
    if (const IAudioPluginDataPath* pPaths = m_Connections.GetFilePaths())
    {
        const std::pair<std::string_view, std::string> placeholders[] = {
            {kFactorySkinsPlaceholder, FolderWithSlash(pPaths->GetFactorySkinsPath())},
            {kUserSkinsPlaceholder, FolderWithSlash(pPaths->GetUserSkinsPath())},
        };
        // A placeholder whose folder is unknown is left in the text. The result then names no
        // existing file in the normal case, and LoadChosenSkin falls back to the default skin.
        for (const auto& [placeholder, folder] : placeholders)
            if (!folder.empty() && path.compare(0, placeholder.size(), placeholder) == 0)
            {
                path = folder + path.substr(placeholder.size());
                replaced = true;
                break;
            }
    }
    Core::CCharString normalised(path.c_str());
    System::NormalizePath(normalised);
    // A replaced placeholder already gave a full path. Other texts are resolved against the data
    // folder, so "Skins/x.xml" with the data folder "/D" becomes "/D/Skins/x.xml".
    if (!replaced)
        System::MakeAbsolutePath(normalised, m_DataFolder.GetString());
    return normalised.GetString();
}

void CAudioPluginSkinGUI::WriteState(Serialization::IWriteDataStream& stream) const
{
    // ReadState takes a missing version as 0 and then ignores the modified flag of a stream that
    // is not incremental, so the version has to be written for the flag to be restored.
    stream.WriteInt32("version", 1);
    stream.WriteBool("useDefault", m_bUseDefault);
    // With the default in use no file is stored: the reader resolves the global skin of its own
    // settings instead, which may differ from the one in use now.
    if (!m_bUseDefault)
        stream.WriteString("skinFile", ToStoredSkinPath(m_SkinFile.GetString()).c_str());
    // The zoom is left out of presets, so loading one does not resize the editor. Other contexts,
    // such as a saved session, carry it.
    if (!IsPresetContext(stream.GetContext()))
        stream.WriteFloat64("skinZoom", m_SkinZoom);
    const bool modified = m_bChangedSincePresetLoaded.load();
    stream.WriteBool("changedSincePresetLoaded", modified);
    // Saving the root widget reads the live model: off the GUI thread while a view exists, the
    // state the GUI thread captured last is written instead.
    if (!HasView() || IsGUIThread())
    {
        stream.WriteObject("skin", m_SkinWidget);
        return;
    }
    std::unique_ptr<AppEngine::CModelState> pCopy;
    {
        // The captured state is copied under the mutex and written after its release, so a slow
        // stream does not hold up the GUI thread's next capture.
        std::lock_guard<std::mutex> lock(m_CaptureMutex);
        if (m_pCapturedModelState != nullptr)
            pCopy = std::make_unique<AppEngine::CModelState>(*m_pCapturedModelState);
    }
    // Nothing has been captured yet, so an empty model state is written and the "skin" object is
    // still present in the stream.
    if (pCopy == nullptr)
        pCopy = std::make_unique<AppEngine::CModelState>(m_Connections.GetCustomPropInitFactory());
    const CCapturedSkinWriter writer(*pCopy);
    stream.WriteObject("skin", writer);
}

// Reads the editor's own fields and returns whether the skin has to be loaded again; it does not
// load anything itself, which allows calls from any thread. The "skin" object is left to the
// caller, since it must be applied after the reload.
bool CAudioPluginSkinGUI::ReadState(Serialization::IReadDataStream& stream)
{
    Core::CAutoLock lock(m_Lock);
    const std::string previousFile = m_SkinFile.GetString();
    const double previousZoom = m_SkinZoom;
    const bool previousUseDefault = m_bUseDefault;
    std::int32_t version = 0;
    if (!stream.ReadInt32("version", version))
        version = 0;
    const bool incremental = stream.IsIncremental();
    // An incremental stream may leave out values that did not change, so the skin file is looked
    // for even if useDefault was not read, going by the value held. In a full stream a missing
    // useDefault skips the file.
    if ((stream.ReadBool("useDefault", m_bUseDefault) || incremental) && !m_bUseDefault)
    {
        char* pStored = nullptr;
        if (stream.ReadString("skinFile", pStored) && pStored != nullptr)
            m_SkinFile = FromStoredSkinPath(TakeText(pStored).c_str()).c_str();
        else
            delete[] pStored;
    }
    if (!IsPresetContext(stream.GetContext()))
    {
        // Read into a local so that a rejected value leaves the zoom untouched. Infinite and NaN
        // values are ignored, and others are limited: 3.0 becomes 2.0 and 0.5 becomes 0.7, the
        // same range SetZoomPercent allows.
        double zoom = m_SkinZoom;
        if (stream.ReadFloat64("skinZoom", zoom) && std::isfinite(zoom))
            m_SkinZoom = std::clamp(zoom, 0.7, 2.0);
    }
    // The default is resolved anew on each read, so a global skin changed since the last one shows
    // up as a different file in the comparison below and causes a reload.
    if (m_bUseDefault && m_Connections.GetDefaultSettings() != nullptr)
        m_SkinFile = GlobalOrFactorySkin().c_str();
    if (version > 0 || incremental)
    {
        bool modified = m_bChangedSincePresetLoaded.load();
        if (stream.ReadBool("changedSincePresetLoaded", modified))
            SetModifiedFromState(modified);
    }
    // Without a view there is nothing to reload; the values just stored are used when Open loads
    // the skin.
    if (!HasView())
        return false;
    return m_bUseDefault != previousUseDefault || previousFile != m_SkinFile.GetString() || m_SkinZoom != previousZoom;
}

// "current_preset.modified" is bound to widgets: its event fires on the GUI thread only.
void CAudioPluginSkinGUI::SetModifiedFromState(bool modified)
{
    if (modified == m_bChangedSincePresetLoaded)
        return;
    // The flag changes at once on the calling thread and just the notification is deferred, so a
    // save made before the post runs already writes the new value.
    m_bChangedSincePresetLoaded = modified;
    System::IThreadInvoker& invoker = m_SkinWidget.GetThreadInvoker();
    if (!HasView() || invoker.IsInvokerThread())
        m_ModifiedChanged.Notify();
    else
        PostGuarded(new CReloadCommand([this] { m_ModifiedChanged.Notify(); }));
}

// Skin choice commands

void CAudioPluginSkinGUI::PushUndoPointNow()
{
    // While the history restores a snapshot, the changes it causes must not be recorded as new
    // steps, or an undo would add to the history it is walking through.
    Serialization::IHistoryManager* pHistory = m_Connections.GetHistoryManager();
    if (pHistory != nullptr && !pHistory->IsRestoring())
        pHistory->PushState();
}

void CAudioPluginSkinGUI::UseGlobalSkin()
{
    if (m_bUseDefault)
        return;
    m_bUseDefault = true;
    const std::string previous = m_SkinFile.GetString();
    if (m_Connections.GetDefaultSettings() != nullptr)
        m_SkinFile = GlobalOrFactorySkin().c_str();
    // If the preset's own skin already was the global one, the picture does not change: the flag
    // is switched, and there is no reload, modified mark or undo point.
    if (previous == m_SkinFile.GetString())
        return;
    LoadChosenSkin();
    MarkPresetModified();
    PushUndoPointNow();
}

void CAudioPluginSkinGUI::SaveAsGlobalSkin()
{
    IAudioPluginDefaultSettings* pSettings = m_Connections.GetDefaultSettings();
    if (pSettings == nullptr)
        return;
    // Makes the skin on show the global one. No reload is needed because the file stays the same;
    // the preset counts as modified since it now follows the default instead of naming a file. The
    // settings are written just when their file differs.
    MarkPresetModified();
    m_bUseDefault = true;
    if (TakeText(pSettings->GetSkinFile()) != m_SkinFile.GetString())
    {
        pSettings->SetSkinFile(m_SkinFile.GetString());
        pSettings->Save();
    }
}

void CAudioPluginSkinGUI::LoadSkinFromFile()
{
    const std::string previousFile = m_SkinFile.GetString();
    const bool previousUseDefault = m_bUseDefault;
    // Set before the dialog opens because ChooseSkinFile takes its title from this flag. The
    // earlier value is kept so that a cancelled choice can put it back.
    m_bUseDefault = false;
    if (ChooseSkinFile())
    {
        m_bUseDefault = false;
        MarkPresetModified();
        PushUndoPointNow();
        return;
    }
    // The file name tells two kinds of cancel apart. Unchanged, the user left without picking
    // anything and the loaded skin is intact, so restoring the flag is enough.
    if (previousFile == m_SkinFile.GetString())
    {
        m_bUseDefault = previousUseDefault;
        return;
    }
    // A file was picked and failed to load before the user gave up. The attempt had already
    // unloaded the former skin, so that one has to be loaded again and not merely named.
    m_SkinFile = previousFile.c_str();
    if (LoadChosenSkin())
    {
        m_bUseDefault = false;
        MarkPresetModified();
        PushUndoPointNow();
    }
    else
        m_bUseDefault = previousUseDefault;
}

void CAudioPluginSkinGUI::SelectPresetSkin(const char* pPath)
{
    // Switches to the given skin and loads it, unlike SetPresetSkinFile, which just records the
    // choice. If the path names no file, LoadChosenSkin goes back to the default and can still
    // succeed.
    m_SkinFile = pPath != nullptr ? pPath : "";
    m_bUseDefault = false;
    if (!LoadChosenSkin())
        return;
    MarkPresetModified();
    PushUndoPointNow();
}

// Connections

void CAudioPluginSkinGUI::Detach()
{
    // Expects m_Lock to be held, on the GUI thread where Connect could arrange it. The size
    // listener goes first so that closing the view sends no size change to the host.
    m_SkinWidget.GetSizeEvent().RemoveAllListeners(&m_SizeChangedListener);
    if (HasView())
    {
        m_SkinWidget.Close();
        m_SkinWidget.BindToMainThread();
    }
    SetViewTimersRunning(false);
    m_bViewLive = false;
    // The skin is unloaded while the connected objects still exist, because its model holds the
    // actions and proxies made for them. ConnectLocked destroys those objects and replaces the
    // connection afterwards.
    m_SkinWidget.UnloadSkin();
    if (m_pPeriodicCommand != nullptr)
    {
        // The command belongs to the connected plug-in, so its timer must be gone before the
        // connection record is replaced. The pointer is null whenever no timer was added, which
        // makes repeated calls harmless.
        m_SkinWidget.GetTimerProvider().RemoveTimer(m_pPeriodicCommand, false);
        m_pPeriodicCommand = nullptr;
    }
}

// Off the GUI thread, a view or a loaded skin is detached on the GUI thread while the caller waits
// (holding no lock), when the main loop can serve the call. When it cannot (no loop runs, or the
// main thread waits for the caller), the steps run here: the plug-in frees the objects the skin
// refers to as soon as this returns, so a later detach could not touch them.
void CAudioPluginSkinGUI::Connect(const IPluginGUIConnections* pConnections)
{
    System::IThreadInvoker& invoker = m_SkinWidget.GetThreadInvoker();
    const bool touchesGUI = HasView() || *m_SkinWidget.GetLoadedPath() != '\0';
    // The main run loop reports that it is waiting while it sleeps for events, and that is when it
    // can pick up the call. If the main thread is busy or blocked, perhaps on this very caller, a
    // synchronous call could hang.
    if (touchesGUI && !invoker.IsInvokerThread() && CFRunLoopIsWaiting(CFRunLoopGetMain()))
    {
        // The command lives on this stack frame, so Invoke is told not to take ownership. That
        // works because Invoke returns after the command has run; if it reports failure, the steps
        // are run directly below.
        CReloadCommand steps([this, pConnections] { ConnectNow(pConnections); });
        if (invoker.Invoke(&steps, false))
            return;
    }
    ConnectNow(pConnections);
}

void CAudioPluginSkinGUI::RemoveCustomFactories()
{
    AppEngine::CSkinModelFactory& factory = m_SkinWidget.GetFactory().GetElementsHandler().GetModelFactory();
    // Factories added for a connection hold pointers to this editor or its objects, so a name
    // registered while connecting has to appear in kConnectedFactoryNames to be removed here.
    for (const char* pName : kConnectedFactoryNames)
        factory.UnregisterCustomActionFactory(pName);
}

// The hosted-plug-in action factories of the connected editor.
void CAudioPluginSkinGUI::RegisterHostedPluginFactories()
{
    PluginHost::SetHostedGenericEditorMaker(&MakeHostedGenericEditor);
    PluginHost::RegisterHostedPluginActionFactories(*this, m_SkinWidget.GetSkinUI(), m_MarkChanged);
}

void CAudioPluginSkinGUI::ConnectNow(const IPluginGUIConnections* pConnections)
{
    // Connecting takes three stages: swap the connection under the lock, read the preset without
    // it, then enable actions under the lock again. The last stage uses the preset paths that the
    // second one filled in.
    IPresetsManager* pPresets = ConnectLocked(pConnections);
    // The preset is read without the lock: the plug-in holds its own lock while a state load
    // suspends the model under this one.
    if (pPresets != nullptr)
        UpdateCurrentPresetInfo();
    Core::CAutoLock lock(m_Lock);
    if (pConnections != nullptr)
    {
        // Without a presets manager there is nothing a preset command could load, so the factory
        // is left out. The argument true passes ownership of the new factory to the registry.
        if (pPresets != nullptr)
            RegisterCustomActionFactory("LoadPresetFile", new CLoadPresetActionFactory(this), true);
        const bool save = m_Connections.GetOptions().saveState;
        // With state saving switched off, writing a state succeeds without storing anything, so a
        // saved preset would be empty. Save also needs a target path, which a factory preset does
        // not have.
        m_SavePresetAsAction.SetEnabled(save);
        m_SaveUserDefaultAction.SetEnabled(save);
        m_SavePresetAction.SetEnabled(save && !m_PresetSavePath.IsEmpty());
        m_RevertPresetAction.SetEnabled(!m_PresetAbsolutePath.IsEmpty());
        RegisterHostedPluginFactories();
        if (Core::ICommand* pPeriodic = m_Connections.GetGUIIdleCommand())
        {
            // Remembered so that Detach can remove exactly this command; the connection record may
            // be replaced by then.
            m_pPeriodicCommand = pPeriodic;
            m_SkinWidget.GetTimerProvider().AddTimer(kPeriodicCommandMs, pPeriodic);
        }
        const IAudioPluginDataPath* pPaths = m_Connections.GetFilePaths();
        m_ManualAction.SetEnabled(pPaths != nullptr && FileExists(pPaths->GetManualFilePath()));
    }
    if (m_Connections.GetDefaultSettings() != nullptr)
        m_SkinFile = GlobalOrFactorySkin().c_str();
}

IPresetsManager* CAudioPluginSkinGUI::ConnectLocked(const IPluginGUIConnections* pConnections)
{
    Core::CAutoLock lock(m_Lock);
    // The manager listened to is kept in its own pointer, so the listener is removed from the
    // right object whatever the connection record holds now.
    if (m_pWatchedPresets != nullptr)
    {
        m_pWatchedPresets->GetPresetChangedEvent().RemoveAllListeners(&m_PresetWatcher);
        m_pWatchedPresets = nullptr;
    }
    Detach();
    RemoveCustomFactories();
    // Runs after Detach, because the unloaded skin referred to these objects, and before CopyFrom,
    // because the undo and redo actions hold the old history manager and listen to its events.
    // Moving either step could leave a pointer to something already deleted.
    m_pUndoAction.reset();
    m_pRedoAction.reset();
    m_SkinObjects.clear();
    m_pCCMessageProxy.reset();
    m_Connections.CopyFrom(pConnections);
    m_SkinWidget.SetHistoryManager(m_Connections.GetHistoryManager());
    m_SkinWidget.SetModelStateSource(m_Connections.GetCustomPropInitFactory());
    // Skins of the factory data and the user's installed skins run full scripts. Other skins'
    // scripts read files from their own folders and the plug-in's data folders, and those
    // skins save, unasked, only in their own folder and the user's data folder of the plug-in,
    // never among the user's presets and skins or the factory data (the user data folder
    // holds the first two).
    AppEngine::CSkinParser& parser = m_SkinWidget.GetFactory().GetElementsHandler().GetParser();
    // The parser outlives a connection, so folders readable under the previous one are dropped
    // before those of the new record are added.
    parser.ClearScriptReadableFolders();
    if (const IAudioPluginDataPath* pPaths = m_Connections.GetFilePaths())
    {
        AppEngine::CGUISkinData& skinData = m_SkinWidget.GetSkinData();
        skinData.AddTrustedRoot(pPaths->GetFactoryDataPath());
        skinData.AddTrustedRoot(pPaths->GetUserSkinsPath());
        skinData.AddWritableRoot(pPaths->GetUserDataPath());
        for (const char* pFolder :
             {pPaths->GetUserPresetsPath(), pPaths->GetUserSkinsPath(), pPaths->GetFactoryDataPath()})
            skinData.AddUnwritableRoot(pFolder);
        parser.AddScriptReadableFolder(pPaths->GetFactoryDataPath());
        parser.AddScriptReadableFolder(pPaths->GetUserDataPath());
    }
    if (pConnections != nullptr)
    {
        System::IThreadInvoker* pInvoker = &m_SkinWidget.GetThreadInvoker();
        if (Serialization::IHistoryManager* pHistory = m_Connections.GetHistoryManager())
        {
            using IHistory = Serialization::IHistoryManager;
            // The action takes its enabled state from CanUndo and refreshes it on the given event,
            // so skin buttons follow the history without further code. Redo is built the same way.
            m_pUndoAction = std::make_unique<CHistoryAction>(pHistory, &IHistory::Undo, pInvoker, nullptr,
                                                             &IHistory::CanUndo, &IHistory::GetUndoStateChangedEvent);
            m_pUndoAction->GetDescription().SetName("Undo");
            m_pRedoAction = std::make_unique<CHistoryAction>(pHistory, &IHistory::Redo, pInvoker, nullptr,
                                                             &IHistory::CanRedo, &IHistory::GetRedoStateChangedEvent);
            m_pRedoAction->GetDescription().SetName("Redo");
        }
        if (IMIDIController* pMIDI = m_Connections.GetMIDIController())
            m_pCCMessageProxy =
                std::make_unique<CConstMIDICCMessageTimerProxy>(&pMIDI->GetLastReceivedCCMessage(), &m_ViewTimers);
        if (IPresetsManager* pPresets = m_Connections.GetPresetsManager())
        {
            pPresets->GetPresetChangedEvent().AddListener(&m_PresetWatcher);
            m_pWatchedPresets = pPresets;
        }
    }
    // Returned so that ConnectNow can read the current preset after this function has released the
    // lock. Null means that there is no manager to read from.
    return m_pWatchedPresets;
}

void CAudioPluginSkinGUI::BeginStateLoad()
{
    Core::CAutoLock lock(m_Lock);
    // Called before a state load, with EndStateLoad after it. From another thread both go into the
    // same queue as the work of DeSerialize, so the GUI thread sees suspend, reload and resume in
    // the order of the calls.
    if (!HasView() || m_SkinWidget.GetThreadInvoker().IsInvokerThread())
        SuspendModel();
    else
        PostLocked([this] { SuspendModel(); });
}

void CAudioPluginSkinGUI::EndStateLoad()
{
    Core::CAutoLock lock(m_Lock);
    if (!HasView() || m_SkinWidget.GetThreadInvoker().IsInvokerThread())
        ResumeModel();
    else
        PostLocked([this] { ResumeModel(); });
}

void CAudioPluginSkinGUI::SuspendModel()
{
    Core::CAutoLock lock(m_Lock);
    AppEngine::CSkinModel& model = m_SkinWidget.GetSkinData().GetSkinModel();
    model.Enable(false);
    model.SetRefreshActive(true);
}

void CAudioPluginSkinGUI::ResumeModel()
{
    Core::CAutoLock lock(m_Lock);
    // The model is switched on again just when a view exists; without one a state load leaves it
    // disabled.
    m_SkinWidget.GetSkinData().GetSkinModel().Enable(HasView());
}

bool CAudioPluginSkinGUI::PostGuarded(Core::ICommand* pCommand)
{
    // Takes ownership of the command and wraps it so that it is skipped once the editor has gone.
    // The result tells whether it was queued, which callers with a pending flag use to decide
    // whether to keep that flag set.
    return m_SkinWidget.GetThreadInvoker().InvokeAsync(new CGuardedOwnedCommand(m_Liveness.GetShare(), pCommand),
                                                       true);
}

// Posted work runs inside the view's invoker, and closing the view (under the GUI lock) waits for the
// invoker's running work: work that needs the GUI lock never waits for it, it goes back to the queue.
// The work runs in the order posted.
bool CAudioPluginSkinGUI::PostLocked(std::function<void()> work)
{
    return QueueWork(std::move(work), true);
}

bool CAudioPluginSkinGUI::PostHistoryPush()
{
    // Marked as unlocked work: the push takes the history lock, which must come before m_Lock, so
    // RunLockedWork has to let go of m_Lock first. The manager is looked up when the work runs, as
    // the connection may have changed since the post.
    return QueueWork(
        [this]
        {
            Core::CAutoLock history(m_HistoryLock);
            if (Serialization::IHistoryManager* pHistory = m_Connections.GetHistoryManager())
                pHistory->PushState();
        },
        false);
}

bool CAudioPluginSkinGUI::QueueWork(std::function<void()> work, bool locked)
{
    {
        // The item enters the queue before its post is made, so the run triggered by the post can
        // find it. One run drains the whole queue; the posts of items already handled then find it
        // empty and return.
        std::lock_guard<std::mutex> guard(m_LockedWorkMutex);
        m_LockedWork.push_back(SQueuedWork{std::move(work), locked});
    }
    return PostGuarded(new CReloadCommand([this] { RunLockedWork(); }));
}

void CAudioPluginSkinGUI::RunLockedWork()
{
    // If another thread holds the lock, the run is posted again and the queue is left as it is, so
    // the order is kept and the invoker is not blocked. A blocking wait here could deadlock with a
    // close that holds the lock and waits for this very work.
    if (!m_Lock.TryLock())
    {
        PostGuarded(new CReloadCommand([this] { RunLockedWork(); }));
        return;
    }
    for (;;)
    {
        SQueuedWork item;
        {
            // The mutex covers just taking the front item. The work runs without it, so it may
            // queue further items itself, and this loop then picks those up too.
            std::lock_guard<std::mutex> guard(m_LockedWorkMutex);
            if (m_LockedWork.empty())
                break;
            item = std::move(m_LockedWork.front());
            m_LockedWork.pop_front();
        }
        if (item.locked)
        {
            item.work();
            continue;
        }
        // Unlocked work runs with m_Lock released. Afterwards the lock is tried again without
        // waiting; if that fails, the finished item is already out of the queue and the remaining
        // ones follow in a new run.
        m_Lock.Unlock();
        item.work();
        if (!m_Lock.TryLock())
        {
            PostGuarded(new CReloadCommand([this] { RunLockedWork(); }));
            return;
        }
    }
    m_Lock.Unlock();
}

void CAudioPluginSkinGUI::RunLockedOrRepost(std::function<void()> work)
{
    // With the lock free the work runs at once, even ahead of items still queued. With the lock
    // taken it joins the end of the queue and runs later, so callers cannot count on it being done
    // on return.
    if (!m_Lock.TryLock())
    {
        PostLocked(std::move(work));
        return;
    }
    work();
    m_Lock.Unlock();
}

// The view

bool CAudioPluginSkinGUI::Open(NSView* pParentView)
{
    {
        Core::CAutoLock lock(m_Lock);
        // Kept for later loads too: LoadEditorSkin creates the view inside this parent whenever a
        // load succeeds and no view exists.
        m_pParentView = pParentView;
        if (pParentView == nullptr)
            return false;
        if (HasView())
        {
            // An open editor is moved to the new parent as it is, without loading the skin again.
            GUI::SetNativeViewParent(m_SkinWidget.GetNativeHandle(), pParentView);
            return true;
        }
        m_SkinWidget.SetPosition(Core::C2DPoint(0, 0));
        // Added before the load because creating the view can change the size. Such a change is
        // marked as pending and passed on once the skin is attached.
        m_SkinWidget.GetSizeEvent().AddListener(&m_SizeChangedListener);
        m_SkinWidget.SetVisible(true);
        // The test after this call looks for a view instead of using the result, since a loaded
        // skin alone does not make an open editor.
        LoadChosenSkin();
        if (!HasView())
            return false;
        m_SkinWidget.BringToFront();
    }
    // Without the lock, as when connecting.
    UpdateCurrentPresetInfo();
    // The manager is fetched under m_Lock, and the lock is released before the history lock is
    // taken. Nesting them the other way round would oppose the order in PushHistoryState.
    Serialization::IHistoryManager* pHistory = nullptr;
    {
        Core::CAutoLock lock(m_Lock);
        pHistory = m_Connections.GetHistoryManager();
    }
    Core::CAutoLock history(m_HistoryLock);
    if (pHistory != nullptr)
        pHistory->UpdateState();
    return true;
}

void CAudioPluginSkinGUI::Close()
{
    // The skin stays loaded, unlike in Detach, so the next Open with the same file and scale just
    // has to create the view. The flags are reset so that a size event or reload left over from
    // this view does not hold back those of the next.
    Core::CAutoLock lock(m_Lock);
    m_SkinWidget.GetSizeEvent().RemoveAllListeners(&m_SizeChangedListener);
    if (HasView())
    {
        m_SkinWidget.Close();
        // Timers and posts keep reaching the main thread while no view exists.
        m_SkinWidget.BindToMainThread();
    }
    SetViewTimersRunning(false);
    m_bViewLive = false;
    m_pParentView = nullptr;
    m_bSizeEventPending = false;
    m_bSizeEventSuppressed = false;
    m_bReloadPosted = false;
}

// GUI thread, as the view starts closing (also when the host's last release deallocates it, without
// the lock): posts keep reaching the main thread, and other threads count the view as existing
// until the close is over.
void CAudioPluginSkinGUI::OnViewClosing()
{
    m_SkinWidget.BindToMainThread();
    SetViewTimersRunning(false);
    // The native view still exists while the close event fires, so the final step is posted and
    // runs when the close has ended.
    PostLocked([this] { FinishViewClose(); });
}

void CAudioPluginSkinGUI::FinishViewClose()
{
    // A native view is present, so either the close has not finished or another view was opened
    // since. Clearing the live flag now would make other threads treat that view as missing.
    if (m_SkinWidget.GetNativeHandle() != nullptr)
        return;
    // The close stopped the timers.
    m_SkinWidget.BindToMainThread();
    SetViewTimersRunning(false);
    m_bViewLive = false;
}

// GUI thread.
void CAudioPluginSkinGUI::SetViewTimersRunning(bool running)
{
    // The timers are tied to the run loop of the calling thread, which is why this must be called
    // on the GUI thread. A null loop stops them.
    m_ViewTimers.SetRunLoop(running ? CFRunLoopGetCurrent() : nullptr);
}

void CAudioPluginSkinGUI::SetVisible(bool visible)
{
    if (HasView() && m_SkinWidget.IsVisible() != visible)
        m_SkinWidget.SetVisible(visible);
}

NSView* CAudioPluginSkinGUI::GetNativeView() const
{
    return m_SkinWidget.GetNativeHandle();
}

void CAudioPluginSkinGUI::SetRect(const Core::C2DRectangle& rectangle)
{
    m_SkinWidget.SetPosition(rectangle.GetTopLeft());
    m_SkinWidget.SetSize(rectangle.GetSize());
}

void CAudioPluginSkinGUI::GetSize(int& width, int& height) const
{
    const Core::C2DSize size = m_SkinWidget.GetSize();
    width = size.GetWidth();
    height = size.GetHeight();
}

void CAudioPluginSkinGUI::SetScaleFactor(double scale)
{
    if (scale == m_HostScale)
        return;
    // The host's scale is multiplied by the user's zoom when the skin is loaded, so a host scale
    // of 2.0 with a zoom of 1.5 gives 3.0. The reload is posted, and the new size is not there yet
    // when this returns.
    m_HostScale = scale;
    ScheduleReload();
}

void CAudioPluginSkinGUI::ScheduleReload()
{
    // One posted reload serves several changes, since it reads the scale and zoom when it runs.
    // The flag takes the result of the post, so a failed one does not block later requests.
    if (m_bReloadPosted)
        return;
    m_bReloadPosted = PostLocked([this] { Reload(); });
}

void CAudioPluginSkinGUI::Reload()
{
    Core::CAutoLock lock(m_Lock);
    // Cleared before loading, so that a change made while the skin loads can schedule another
    // reload.
    m_bReloadPosted = false;
    LoadChosenSkin();
}

void CAudioPluginSkinGUI::OnSizeChanged()
{
    m_bSizeEventPending = true;
    FirePendingSize();
}

void CAudioPluginSkinGUI::FirePendingSize()
{
    // While a skin is being loaded or no view exists the change stays pending. LoadEditorSkin
    // calls this again at its end, so the host gets one notification for the finished skin instead
    // of several for the steps in between.
    if (!m_bSizeEventPending || !HasView() || !m_bSkinAttached || m_bSizeEventSuppressed)
        return;
    m_bSizeEventSuppressed = false;
    m_SizeChanged.Notify();
    m_bSizeEventPending = false;
}

// Skin choice

std::string CAudioPluginSkinGUI::FactoryDefaultSkin() const
{
    // Asks the settings first, then the file path record, then falls back to the data folder: with
    // "/D" the result is "/D/Skins/default.xml". The file is not checked for existence; a missing
    // one shows up as a failed load.
    if (const IAudioPluginDefaultSettings* pSettings = m_Connections.GetDefaultSettings())
        return TakeText(pSettings->GetDefaultSkinFile());
    if (const IAudioPluginDataPath* pPaths = m_Connections.GetFilePaths())
        return pPaths->GetDefaultSkinFilePath() ? pPaths->GetDefaultSkinFilePath() : "";
    std::string folder = m_DataFolder.GetString();
    if (!folder.empty() && folder.back() != '/')
        folder += '/';
    return folder + "Skins/default.xml";
}

std::string CAudioPluginSkinGUI::GlobalOrFactorySkin() const
{
    std::string global;
    if (const IAudioPluginDefaultSettings* pSettings = m_Connections.GetDefaultSettings())
        global = TakeText(pSettings->GetSkinFile());
    // A global skin that was deleted or never set is passed over in favour of the factory default.
    // Since this looks at the disk on each call, the answer can change between two calls.
    return FileExists(global.c_str()) ? global : FactoryDefaultSkin();
}

void CAudioPluginSkinGUI::SetPresetSkinFile(const char* pPath)
{
    Core::CAutoLock lock(m_Lock);
    // An empty path means that the default is to be followed. This switch neither marks the preset
    // as modified nor adds an undo point.
    if (pPath == nullptr || *pPath == '\0')
    {
        m_bUseDefault = true;
        m_SkinFile = GlobalOrFactorySkin().c_str();
        return;
    }
    Core::CCharString path(pPath);
    System::NormalizePath(path);
    if (std::string_view(path.GetString()) == m_SkinFile.GetString() && !m_bUseDefault)
        return;
    // The choice is recorded without loading the skin; the next LoadChosenSkin picks it up. The
    // comparison above is made with the normalised path, so another spelling of the same file does
    // not count as a change.
    m_SkinFile = path;
    m_bUseDefault = false;
    MarkPresetModified();
    PushUndoPointNow();
}

void CAudioPluginSkinGUI::ShowError(const char* pText, const char* pTitle)
{
    GUI::ShowErrorMessageBox(m_SkinWidget.GetNativeHandle(), pText, pTitle);
}

// Tries the chosen skin, then a file picked by the user, then the global skin and last the factory
// default. False means that even the factory default failed; m_SkinFile and m_bUseDefault
// otherwise describe the skin in use.
bool CAudioPluginSkinGUI::LoadChosenSkin()
{
    if (m_SkinFile.IsEmpty() || m_bUseDefault || !FileExists(m_SkinFile.GetString()))
    {
        m_SkinFile = GlobalOrFactorySkin().c_str();
        m_bUseDefault = true;
    }
    bool loaded = LoadEditorSkin(m_pParentView);
    if (!loaded)
    {
        ShowError(kSkinLoadError);
        loaded = ChooseSkinFile();
        // The global skin is tried just when a preset's own skin had failed. If the default was
        // already in use, the global file is the one that failed, and the factory skin is next.
        if (!loaded && !m_bUseDefault)
        {
            m_bUseDefault = true;
            m_SkinFile = GlobalOrFactorySkin().c_str();
            loaded = LoadEditorSkin(m_pParentView);
        }
        if (!loaded)
        {
            m_SkinFile = FactoryDefaultSkin().c_str();
            if (!LoadEditorSkin(m_pParentView))
            {
                ShowError(kFactorySkinError);
                return false;
            }
        }
    }
    // In default mode a skin other than the stored global one can end up loaded. If "/S/a.xml"
    // fails and the user picks "/S/b.xml", b is stored as the global skin, so the next start does
    // not fail on a again.
    if (m_bUseDefault && GlobalOrFactorySkin() != m_SkinFile.GetString())
    {
        if (IAudioPluginDefaultSettings* pSettings = m_Connections.GetDefaultSettings())
        {
            pSettings->SetSkinFile(m_SkinFile.GetString());
            pSettings->Save();
        }
    }
    return true;
}

bool CAudioPluginSkinGUI::ChooseSkinFile()
{
    // Repeats until a file loads or the user cancels. On cancel m_SkinFile keeps the last file
    // that failed, and LoadSkinFromFile relies on this to see that the former skin must be loaded
    // again.
    for (;;)
    {
        GUI::Dialogs::CFileOpenDialog dialog;
        dialog.SetTitle(m_bUseDefault ? "Choose global skin" : "Choose skin for current preset");
        dialog.SetFileTypes("Skin Files (*.xml)", "*.xml");
        if (FileExists(m_SkinFile.GetString()))
            dialog.SetInitialFileName(m_SkinFile.GetString());
        char* pChosen = nullptr;
        // The dialog returns a new[] text. It is freed here on cancel and by TakeText otherwise;
        // deleting null is allowed.
        if (!dialog.Run(&m_SkinWidget, &pChosen) || pChosen == nullptr)
        {
            delete[] pChosen;
            return false;
        }
        m_SkinFile = TakeText(pChosen).c_str();
        if (LoadEditorSkin(m_pParentView))
            return true;
        ShowError(kChosenSkinError);
    }
}

void CAudioPluginSkinGUI::ApplySkinDefines()
{
    AppEngine::CSkinModelFactory& factory = m_SkinWidget.GetFactory().GetElementsHandler().GetModelFactory();
    Containers::CNamedAttributes constants;
    // The constants of the plug-in are set first and those from SetDefine last, so for a name in
    // both lists the SetDefine value is the last one given to the factory. This has to happen
    // before the skin is parsed.
    DefinePluginSkinConstants(m_Connections, constants);
    std::unique_ptr<Containers::IConstValueIterator<const char*>> pNames(constants.CreateNamesIterator());
    std::vector<std::string> names;
    for (pNames->Begin(); !pNames->IsEnd(); pNames->Next())
        names.emplace_back(pNames->GetValue());
    for (const std::string& name : names)
        factory.SetDefine(name.c_str(), constants.GetValue(name.c_str()));
    for (const auto& [name, value] : m_Defines)
        factory.SetDefine(name.c_str(), value.c_str());
}

bool CAudioPluginSkinGUI::LoadEditorSkin(NSView* pParent)
{
    // Holds back size notifications until the load is over. Each way out of this function sets the
    // flag again, or the host would get no further size changes.
    m_bSkinAttached = false;
    const double scale = m_HostScale * m_SkinZoom;
    bool loaded = true;
    // The same file at the same scale is reused as it is, which makes reopening the editor cheap.
    // A change of either one rebuilds the whole skin.
    if (!m_SkinWidget.IsSkinLoaded(m_SkinFile.GetString(), scale))
    {
        // The skin is unloaded before m_SkinObjects is emptied because it refers to those objects.
        m_SkinWidget.UnloadSkin();
        m_SkinObjects.clear();
        ApplySkinDefines();
        // This first pass finds out which ids the skin refers to. The registrations below consult
        // that list, so objects the skin does not use are not created, and LoadSkin finds the
        // others already in the model.
        AppEngine::ISkinModelExposure* pReferenced = m_SkinWidget.PreParseSkin(m_SkinFile.GetString());
        if (pReferenced == nullptr)
        {
            m_bSkinAttached = true;
            return false;
        }
        std::vector<AppEngine::ISkinModel*> pluginModels;
        if (IAudioPluginModel* pPluginModel = m_Connections.GetPluginModel())
        {
            for (AppEngine::ISkinModel* pModel :
                 {pPluginModel->GetInstanceModel(), pPluginModel->GetSharedModel(), pPluginModel->GetGlobalModel()})
                if (pModel != nullptr)
                    pluginModels.push_back(pModel);
        }
        auto actions = CollectSkinActions(*pReferenced);
        // Has to stay alive until the registration loop is done: the action list holds raw
        // pointers into these name strings.
        const auto setupActions = CreateControlSetupActions(*pReferenced);
        for (const auto& [name, pAction] : setupActions)
            actions.emplace_back(name.c_str(), pAction);
        AppEngine::CSkinModel& model = m_SkinWidget.GetSkinData().GetSkinModel();
        RegisterSkinValues(model, pReferenced);
        ExportPluginObjectsToModel(m_Connections, model, pReferenced, &m_SkinWidget.GetPersistentChangeCommand(),
                                   &m_SkinWidget.GetChangeCountCommand(), &m_ClearInputDefault, &m_ClearOutputDefault,
                                   m_bProxiesActive);
        for (const auto& [pName, pAction] : actions)
        {
            // The last argument tells whether the model takes ownership. The actions are owned
            // elsewhere and get 0, while the enabled param is allocated for the model and gets 1.
            // For "Undo" the param is called "Undo.enabled".
            model.AddAction(pName, pAction, pReferenced, 0);
            const std::string enabledName = std::string(pName) + ".enabled";
            if (pReferenced->Contains(enabledName.c_str()))
                model.AddConstParam(enabledName.c_str(), CreateActionEnabledParam(*pAction, enabledName.c_str()),
                                    pReferenced, 1);
        }
        for (AppEngine::ISkinModel* pSource : pluginModels)
            CreateEditorModelProxies(model, *pSource, pReferenced);
        loaded = m_SkinWidget.LoadSkin(m_SkinFile.GetString(), scale);
    }
    // Without a parent the skin is loaded but no view is made, which is a valid result. An
    // existing view is kept across reloads.
    if (loaded && !HasView() && pParent != nullptr)
    {
        loaded = m_SkinWidget.CreateInView(pParent);
        m_bViewLive = HasView();
        SetViewTimersRunning(m_bViewLive);
    }
    m_bSkinAttached = true;
    // Takes a first capture of the new skin, so a save from another thread does not write the
    // values of the former one.
    if (loaded)
        CaptureSkinState();
    FirePendingSize();
    return loaded;
}

std::vector<std::pair<const char*, DataModel::Objects::IConstAction*>> CAudioPluginSkinGUI::CollectSkinActions(
    const AppEngine::ISkinModelExposure& referenced)
{
    const bool history = m_pUndoAction != nullptr;
    const bool presets = m_Connections.GetPresetsManager() != nullptr;
    // The ids differ from the member names in places: "SavePreset" runs Save As, and
    // "SaveCurrentPreset" saves to the current file. The third column must be false whenever the
    // pointer may be null or the command has nothing to work on.
    const std::tuple<const char*, DataModel::Objects::IConstAction*, bool> table[] = {
        {"OpenMenu", &m_OpenMenuAction, true},
        {"OpenPresetsMenu", &m_PresetsMenuAction, true},
        {"DisplayAbout", &m_AboutAction, true},
        {"OpenManual", &m_ManualAction, true},
        {"OpenWebsite", &m_ProductPageAction, true},
        {"Undo", m_pUndoAction.get(), history},
        {"Redo", m_pRedoAction.get(), history},
        {"LoadPreset", &m_LoadPresetAction, presets},
        {"SavePreset", &m_SavePresetAsAction, presets},
        {"SaveCurrentPreset", &m_SavePresetAction, presets},
        {"RevertCurrentPreset", &m_RevertPresetAction, presets},
        {"SaveAsDefaultPreset", &m_SaveUserDefaultAction, presets},
        {"NextPreset", &m_NextPresetAction, presets},
        {"PreviousPreset", &m_PreviousPresetAction, presets},
        {"ResetPresetMIDISettings", &m_ResetMIDISettingsAction, true},
    };
    std::vector<std::pair<const char*, DataModel::Objects::IConstAction*>> actions;
    for (const auto& [pName, pAction, condition] : table)
        if (condition && referenced.Contains(pName))
            actions.emplace_back(pName, pAction);
    return actions;
}

void CAudioPluginSkinGUI::RegisterSkinValues(AppEngine::ISkinModel& model, AppEngine::ISkinModelExposure* pReferenced)
{
    if (m_Connections.GetMIDIController() == nullptr || pReferenced == nullptr)
        return;
    using DataModel::Objects::CParamInfo;
    using DataModel::Objects::CStringInfo;
    using DataModel::Objects::IConstParamInfo;
    using DataModel::Objects::IConstStringInfo;
    using CConstText = DataModel::TConstCaptureValueWrapper<CAudioPluginSkinGUI, IConstStringInfo, CStringInfo, const char*>;
    using CText = DataModel::TCaptureValueWrapper<CAudioPluginSkinGUI, IConstStringInfo, CStringInfo, const char*,
                                                  const char*>;
    using CConstFlag = DataModel::TConstCaptureValueWrapper<CAudioPluginSkinGUI, IConstParamInfo, CParamInfo, bool>;
    using CZoom = DataModel::TCaptureValueWrapper<CAudioPluginSkinGUI, IConstParamInfo, CParamInfo, double, double>;

    if (pReferenced->Contains("current_preset.name"))
    {
        // The wrapper is allocated here and handed to the model with the ownership argument 1. It
        // calls the getter of this editor, and m_PresetNameChanged tells bound widgets to read it
        // again.
        auto* pName = new CConstText(this, &CAudioPluginSkinGUI::GetPresetName, &m_PresetNameChanged);
        pName->GetDescription().SetName("Preset Name");
        pName->GetDescription().SetDefaultText("No Name");
        model.AddConstString("current_preset.name", pName, pReferenced, 1);
    }
    const std::pair<const char*, void (CAudioPluginSkinGUI::*)(const char*)> paths[] = {
        {"current_preset.absolute_path", &CAudioPluginSkinGUI::SetPresetAbsolutePath},
        {"current_preset.path", &CAudioPluginSkinGUI::SetPresetRelativePath},
    };
    for (const auto& [pId, setter] : paths)
    {
        if (!pReferenced->Contains(pId))
            continue;
        // The getter is derived from the setter, so the two ids share this code. Both wrappers
        // listen to the same event, because a new preset changes the absolute and the relative
        // path together.
        const bool absolute = setter == &CAudioPluginSkinGUI::SetPresetAbsolutePath;
        auto* pPath = new CText(this,
                                absolute ? &CAudioPluginSkinGUI::GetPresetAbsolutePath
                                         : &CAudioPluginSkinGUI::GetPresetRelativePath,
                                setter, &m_PresetPathChanged);
        pPath->GetDescription().SetName("Preset Path");
        model.AddString(pId, pPath, pReferenced, 1);
    }
    if (pReferenced->Contains("current_preset.modified"))
    {
        auto* pModified = new CConstFlag(this, &CAudioPluginSkinGUI::IsPresetModified, &m_ModifiedChanged);
        pModified->GetDescription() =
            CParamInfo(DataModel::Objects::eParamTypeBoolean, "Preset Modified", "", "", nullptr, 0.0, 1.0, 0.0);
        model.AddConstParam("current_preset.modified", pModified, pReferenced, 1);
    }
    if (pReferenced->Contains("gui.zoom"))
    {
        // The skin works in percent and the editor in factors: 70 to 200 here corresponds to 0.7
        // to 2.0 in m_SkinZoom.
        auto* pZoom = new CZoom(this, &CAudioPluginSkinGUI::GetZoomPercent, &CAudioPluginSkinGUI::SetZoomPercent);
        pZoom->GetDescription() =
            CParamInfo(DataModel::Objects::eParamTypeReal, "Zoom", "%", "",
                       new DataModel::Objects::CParamValueToText("%.0f", false, "{value}"), 70.0, 200.0, 100.0);
        model.AddParam("gui.zoom", pZoom, pReferenced, 1);
    }
}

void CAudioPluginSkinGUI::SetPresetAbsolutePath(const char* pPath)
{
    Core::CCharString path(pPath != nullptr ? pPath : "");
    System::NormalizePath(path);
    // Changes which file the preset is tied to without loading it. The present state did not come
    // from that file, so it is marked as modified, and Revert becomes available to load it.
    m_PresetAbsolutePath = path;
    if (IPresetsManager* pPresets = m_Connections.GetPresetsManager())
        pPresets->SetCurrentPresetFilePath(path.GetString());
    MarkPresetModified();
    m_RevertPresetAction.SetEnabled(true);
    m_PresetPathChanged.Notify();
}

void CAudioPluginSkinGUI::SetPresetRelativePath(const char* pPath)
{
    const IAudioPluginDataPath* pPaths = m_Connections.GetFilePaths();
    if (pPaths == nullptr || pPath == nullptr || *pPath == '\0')
        return;
    Core::CCharString path(pPath);
    System::NormalizePath(path);
    const System::CRootPathList roots = PresetRoots(*pPaths);
    // The path is looked up in the factory folder first and then in the user folder. One found in
    // neither is ignored, and the current preset path stays as it was.
    if (System::FindRootPathIndex(roots, path, true, 0) < 0)
        return;
    SetPresetAbsolutePath(path.GetString());
}

void CAudioPluginSkinGUI::SetZoomPercent(double percent)
{
    Core::CAutoLock lock(m_Lock);
    if (!std::isfinite(percent))
        return;
    // Limits before converting: 150 gives 1.5, and 250 is cut to 200 and gives 2.0.
    const double zoom = std::clamp(percent, 70.0, 200.0) * 0.01;
    if (zoom == m_SkinZoom)
        return;
    m_SkinZoom = zoom;
    // The reload is posted because this setter can be called by a widget of the skin that the
    // reload replaces; loading at once would destroy the caller.
    ScheduleReload();
    RequestUndoPoint();
}

// Custom factories and defines

bool CAudioPluginSkinGUI::RegisterCustomActionFactory(const char* pName, AppEngine::ICustomActionFactory* pFactory,
                                                      bool owned)
{
    return m_SkinWidget.GetFactory().GetElementsHandler().GetModelFactory().RegisterCustomActionFactory(pName, pFactory,
                                                                                                        owned);
}

void CAudioPluginSkinGUI::SetDefine(const char* pName, const char* pValue)
{
    // Definitions are collected here and reach the skin factory when a skin is next parsed, so a
    // skin already loaded does not change. Setting a name again replaces its value, and a null
    // value is stored as an empty text.
    if (pName == nullptr || *pName == '\0')
        return;
    const std::string value = pValue != nullptr ? pValue : "";
    for (auto& define : m_Defines)
        if (define.first == pName)
        {
            define.second = value;
            return;
        }
    m_Defines.emplace_back(pName, value);
}

AppEngine::IAppScriptEngineFactory* CAudioPluginSkinGUI::SetScriptEngineFactory(
    AppEngine::IAppScriptEngineFactory* pFactory)
{
    return m_SkinWidget.GetFactory().GetElementsHandler().GetModelFactory().SetScriptEngineFactory(pFactory);
}

bool CAudioPluginSkinGUI::RegisterCustomWidgetFactory(const char* pTag, const AppEngine::ICustomWidgetFactory* pFactory,
                                                      bool owned)
{
    return m_SkinWidget.GetFactory().RegisterCustomWidgetFactory(pTag, pFactory, owned);
}

// Change tracking

void CAudioPluginSkinGUI::OnMarkChanged()
{
    m_SkinWidget.GetPersistentChangeCommand().Execute();
    m_SkinWidget.GetChangeCountCommand().Execute();
}

void CAudioPluginSkinGUI::OnSkinChanged()
{
    const Serialization::IHistoryManager* pHistory = m_Connections.GetHistoryManager();
    // Counts as an edit just while the user holds a control. Changes made by undo, redo or a
    // preset load pass through here too and must not mark the preset as modified.
    if (m_SkinWidget.GetSkinData().IsCapturing() && (pHistory == nullptr || !pHistory->IsRestoring()) &&
        !m_bLoadingPreset && !m_bChangedSincePresetLoaded)
    {
        m_bChangedSincePresetLoaded = true;
        m_ModifiedChanged.Notify();
    }
    QueueSkinStateCapture();
    m_ModelChanged.Notify();
}

void CAudioPluginSkinGUI::OnUndoPoint()
{
    // Catches edits made without a gesture: the preset is modified if the change counter has moved
    // past the stored value. With a stored 5 and a counter of 5 nothing is marked; after the reset
    // to 0 below, the next undo point with a counter of 5 does mark it.
    if (!m_bLoadingPreset && m_ChangeCountAtPresetLoad < m_SkinWidget.GetChangeCount() && !m_bChangedSincePresetLoaded)
    {
        m_bChangedSincePresetLoaded = true;
        m_ModifiedChanged.Notify();
    }
    m_ChangeCountAtPresetLoad = 0;
}

// Notifies on the change from clean to modified and not on repeated calls. Unlike
// SetModifiedFromState it notifies on the calling thread.
void CAudioPluginSkinGUI::MarkPresetModified()
{
    if (m_bChangedSincePresetLoaded)
        return;
    m_bChangedSincePresetLoaded = true;
    m_ModifiedChanged.Notify();
}

void CAudioPluginSkinGUI::ClearPresetModified()
{
    if (!m_bChangedSincePresetLoaded)
        return;
    m_bChangedSincePresetLoaded = false;
    m_ModifiedChanged.Notify();
}

void CAudioPluginSkinGUI::RequestUndoPoint()
{
    Core::CAutoLock lock(m_Lock);
    Serialization::IHistoryManager* pHistory = m_Connections.GetHistoryManager();
    // Without a view no undo point is made here. Otherwise the push is posted, so the snapshot is
    // taken after the current command has finished, whereas PushUndoPointNow records at once.
    if (!HasView() || pHistory == nullptr || pHistory->IsRestoring())
        return;
    PostGuarded(new CReloadCommand(
        [this]
        {
            // Checked again when the command runs, since the connection may have been replaced or
            // a restore begun after the post.
            Serialization::IHistoryManager* pCurrent = m_Connections.GetHistoryManager();
            if (pCurrent != nullptr && !pCurrent->IsRestoring())
                pCurrent->PushState();
        }));
}

// Preset commands

bool CAudioPluginSkinGUI::LoadPresetFileNow(const char* pPath, const char* pContext, bool markChanged)
{
    // The lambda refers to the arguments by reference, so it has to be run before this call
    // returns. A missing manager counts as a failed load.
    return RunPresetLoad(
        [&]
        {
            IPresetsManager* pPresets = m_Connections.GetPresetsManager();
            return pPresets != nullptr && pPresets->LoadPresetFile(pPath, pContext);
        },
        markChanged);
}

void CAudioPluginSkinGUI::LoadPresetFromDialog()
{
    if (m_Connections.GetPresetsManager() == nullptr)
        return;
    GUI::Dialogs::CFileOpenDialog dialog;
    dialog.SetTitle("Load Preset");
    // The concatenated path is a temporary that lives until the end of this statement. Its pointer
    // is valid for the call, but must not be stored in a variable first.
    if (const IAudioPluginDataPath* pPaths = m_Connections.GetFilePaths())
        dialog.SetInitialFileName(m_PresetSavePath.IsEmpty()
                                      ? (std::string(pPaths->GetUserPresetsPath()) + "/Preset File").c_str()
                                      : m_PresetSavePath.GetString());
    dialog.SetFileTypes(kPresetFileTypes, "*.preset");
    char* pChosen = nullptr;
    if (!dialog.Run(&m_SkinWidget, &pChosen) || pChosen == nullptr)
    {
        delete[] pChosen;
        return;
    }
    const std::string path = TakeText(pChosen);
    if (!LoadPresetFileNow(path.c_str(), kPresetContext, true))
        ShowError("Could not load preset file. Invalid preset file.", kLoadPresetErrorTitle);
}

void CAudioPluginSkinGUI::LoadNextPreset()
{
    if (m_Connections.GetPresetsManager() == nullptr)
        return;
    // Stepping gives no result to check, so the lambda reports success; no error box is shown when
    // there is no further preset.
    RunPresetLoad(
        [this]
        {
            if (IPresetsManager* pPresets = m_Connections.GetPresetsManager())
                pPresets->SelectNextPreset();
            return true;
        });
}

void CAudioPluginSkinGUI::LoadPreviousPreset()
{
    if (m_Connections.GetPresetsManager() == nullptr)
        return;
    RunPresetLoad(
        [this]
        {
            if (IPresetsManager* pPresets = m_Connections.GetPresetsManager())
                pPresets->SelectPreviousPreset();
            return true;
        });
}

void CAudioPluginSkinGUI::RevertPreset()
{
    if (m_Connections.GetPresetsManager() == nullptr || m_PresetAbsolutePath.IsEmpty())
        return;
    // Copied because loading can fire the preset-changed event, and UpdateCurrentPresetInfo then
    // overwrites the member while the path is still in use.
    const std::string path = m_PresetAbsolutePath.GetString();
    if (!LoadPresetFileNow(path.c_str(), kPresetContext, false))
        ShowError("Could not load preset file.", kLoadPresetErrorTitle);
}

// A failed save leaves the preset marked modified: its changes are not in any file.
void CAudioPluginSkinGUI::SaveCurrentPreset()
{
    IPresetsManager* pPresets = m_Connections.GetPresetsManager();
    if (pPresets == nullptr || m_PresetSavePath.IsEmpty())
        return;
    // Cleared before saving because WriteState stores this flag: a file written with it set would
    // appear as modified right after being loaded.
    ClearPresetModified();
    const std::string path = m_PresetSavePath.GetString();
    if (!pPresets->SavePresetFile(path.c_str(), kPresetContext))
    {
        ShowError(kSavePresetError, kSavePresetErrorTitle);
        MarkPresetModified();
    }
}

void CAudioPluginSkinGUI::SavePresetAs()
{
    if (m_Connections.GetPresetsManager() == nullptr)
        return;
    GUI::Dialogs::CFileSaveDialog dialog;
    dialog.SetTitle("Save Preset As");
    if (const IAudioPluginDataPath* pPaths = m_Connections.GetFilePaths())
        dialog.SetInitialFileName(m_PresetSavePath.IsEmpty()
                                      ? (std::string(pPaths->GetUserPresetsPath()) + "/" + m_PresetName.GetString()).c_str()
                                      : m_PresetSavePath.GetString());
    dialog.SetFileTypes(kPresetFileTypes, "*.preset");
    dialog.SetDefaultExtension("preset");
    char* pChosen = nullptr;
    if (!dialog.Run(&m_SkinWidget, &pChosen) || pChosen == nullptr)
    {
        delete[] pChosen;
        return;
    }
    const std::string path = TakeText(pChosen);
    // As in SaveCurrentPreset, the flag is cleared first so that the file stores an unmodified
    // state, and is set again if the save fails. The undo point is requested in both cases.
    ClearPresetModified();
    IPresetsManager* pPresets = m_Connections.GetPresetsManager();
    if (pPresets == nullptr || !pPresets->SavePresetFile(path.c_str(), kPresetContext))
    {
        ShowError(kSavePresetError, kSavePresetErrorTitle);
        MarkPresetModified();
    }
    RequestUndoPoint();
}

void CAudioPluginSkinGUI::SaveAsUserDefault()
{
    IPresetsManager* pPresets = m_Connections.GetPresetsManager();
    if (pPresets == nullptr)
        return;
    ClearPresetModified();
    pPresets->SaveDefaultPreset();
    RequestUndoPoint();
}

void CAudioPluginSkinGUI::ClearUserDefault()
{
    if (IPresetsManager* pPresets = m_Connections.GetPresetsManager())
        pPresets->DeleteDefaultPreset();
}

// Names the kind of clipboard data. Copy, paste and the paste check all use this text, so a preset
// of another product is not offered. Without file paths, the manufacturer "M" and the short name
// "S" give "Preset_M_S_"; with neither source it is plain "Preset_".
std::string CAudioPluginSkinGUI::GetPresetClipboardContext() const
{
    std::string context = "Preset_";
    if (const IAudioPluginDataPath* pPaths = m_Connections.GetFilePaths())
        return context + pPaths->GetPackageId();
    if (const DSP::IConstFilterProductInfo* pProduct = m_Connections.GetProductInfo())
    {
        const char* pManufacturer = pProduct->GetManufacturer();
        const char* pShortName = pProduct->GetShortName();
        context += std::string(pManufacturer != nullptr ? pManufacturer : "") + "_" +
                   (pShortName != nullptr ? pShortName : "") + "_";
    }
    return context;
}

void CAudioPluginSkinGUI::CopyPreset()
{
    Serialization::ISerializable* pState = m_Connections.GetSerializableInternals();
    if (pState == nullptr)
        return;
    Serialization::CObjectClipboard clipboard(System::GetGeneralClipboard());
    clipboard.Clear();
    if (!clipboard.CopyData(*pState, nullptr, GetPresetClipboardContext().c_str()))
        ShowError("Failed to copy preset to clipboard.", "Copy Preset Error");
}

void CAudioPluginSkinGUI::PastePreset()
{
    Serialization::ISerializable* pState = m_Connections.GetSerializableInternals();
    if (pState == nullptr)
        return;
    Serialization::CObjectClipboard clipboard(System::GetGeneralClipboard());
    if (!clipboard.Paste(*pState, nullptr, GetPresetClipboardContext().c_str()))
        ShowError("Could not paste preset from clipboard.", "Paste Preset Error");
    RequestUndoPoint();
}

bool CAudioPluginSkinGUI::CanPastePreset() const
{
    if (m_Connections.GetSerializableInternals() == nullptr)
        return false;
    // Decides whether the Paste action is enabled, by asking the clipboard for data under the same
    // context that CopyPreset wrote. The preset itself is left unchanged.
    Serialization::CObjectClipboard clipboard(System::GetGeneralClipboard());
    return clipboard.CanPaste(nullptr, GetPresetClipboardContext().c_str());
}

void CAudioPluginSkinGUI::UpdateCurrentPresetInfo()
{
    IPresetsManager* pPresets = m_Connections.GetPresetsManager();
    if (pPresets == nullptr)
        return;
    // Refreshes what the editor knows about the current preset. An empty save path is the sign for
    // a preset that cannot be overwritten, so it stays empty until the folder check below allows
    // it.
    m_PresetSavePath = "";
    m_PresetRelativePath = "";
    m_PresetAbsolutePath = TakeText(pPresets->GetCurrentPresetFilePath()).c_str();
    if (!m_PresetAbsolutePath.IsEmpty())
    {
        int rootIndex = -1;
        Core::CCharString relative = m_PresetAbsolutePath;
        if (const IAudioPluginDataPath* pPaths = m_Connections.GetFilePaths())
        {
            bool hasFactory = false;
            const System::CRootPathList roots = PresetRoots(*pPaths, &hasFactory);
            rootIndex = System::FindContainingRootPath(roots, relative);
            // Restores the rule that 0 means the factory folder. With no factory folder the list
            // holds just the user folder, so a user preset is found at 0 and becomes 1; with both
            // folders it is found at 1 already.
            if (!hasFactory && rootIndex >= 0)
                ++rootIndex;
        }
        m_PresetRelativePath = relative;
        // Factory presets get no save path, which disables Save for them. User presets, and files
        // outside both folders with index -1, can be saved in place.
        if (rootIndex != 0)
            m_PresetSavePath = m_PresetAbsolutePath;
    }
    m_SavePresetAction.SetEnabled(m_Connections.GetOptions().saveState && !m_PresetSavePath.IsEmpty());
    // Revert is offered when there are changes to discard and the file still exists on disk.
    m_RevertPresetAction.SetEnabled(!m_PresetAbsolutePath.IsEmpty() && m_bChangedSincePresetLoaded &&
                                    FileExists(m_PresetAbsolutePath.GetString()));
    const std::string name = TakeText(pPresets->GetCurrentPresetName());
    // The name event is sent just for a different name, while the path event below is sent on each
    // update.
    if (name != m_PresetName.GetString())
    {
        m_PresetName = name.c_str();
        m_PresetNameChanged.Notify();
    }
    m_PresetPathChanged.Notify();
}

// The load may replace the skin, whose model's serializer runs this command under its own lock:
// the command only hands the load on to the root widget's invoker, where it runs under the GUI
// lock. (A command still queued in the serializer goes with the skin widget, so the invoker
// outlives it.)
Core::ICommand* CAudioPluginSkinGUI::NewPresetFileLoadCommand(const char* pPath, const char* pContext)
{
    // Both texts are copied into the command because it runs long after the caller's pointers may
    // have gone. It passes through two stages, first the post to the GUI thread and then the
    // attempt to get the lock, which may queue it once more.
    auto* pLoad = new CReloadCommand(
        [this, path = std::string(pPath != nullptr ? pPath : ""), context = std::string(pContext != nullptr ? pContext : "")]
        { RunLockedOrRepost([this, path, context] { LoadPresetFileNow(path.c_str(), context.c_str(), true); }); });
    return new CForwardCommand(&m_SkinWidget.GetThreadInvoker(), new CGuardedOwnedCommand(m_Liveness.GetShare(), pLoad));
}

} // namespace Vantry::Audio::Plugin
