#pragma once

// The plug-in slot of a skin: the custom action of type "load_plugin_action" (also
// "PluginHost::ShowPluginMenu") that follows the plug-in a custom property holds, keeps the
// slot's name, state and editor params in step with it, shows its editor in a window of its
// own and turns the hosted plug-in's own gestures into changes the product's editor records.

#include "Vantry/AppEngine/CBaseCustomAction.h"
#include "Vantry/Audio/PluginHost/CCapturePluginAsImpulseAction.h"
#include "Vantry/Audio/PluginHost/CPluginParamsMapping.h"
#include "Vantry/Audio/PluginHost/IAudioPluginPropertyValue.h"
#include "Vantry/Core/C2DPoint.h"
#include "Vantry/Core/CCharString.h"
#include "Vantry/Core/ICapture.h"
#include "Vantry/Core/TCommand.h"
#include "Vantry/DataModel/Objects/CCaptureString.h"
#include "Vantry/DataModel/Objects/CaptureKinds.h"
#include "Vantry/System/CCriticalSection.h"

#include <atomic>
#include <cstdint>
#include <memory>
#include <mutex>
#include <string>
#include <vector>

namespace Vantry::AppEngine {
class CDirectoryMenuBuilder;
class ICustomAppModel;
} // namespace Vantry::AppEngine

namespace Vantry::GUI {
class CMenu;
class IMenu;
class IWidget;
class CWindowBase;
} // namespace Vantry::GUI

namespace Vantry::DataModel::Objects {
class IConstAction;
} // namespace Vantry::DataModel::Objects

namespace Vantry::Runtime {
class INamedObjectsFactory;
} // namespace Vantry::Runtime

namespace Vantry::System {
class IThreadInvoker;
} // namespace Vantry::System

namespace Vantry::Audio::PluginHost {

class CAudioPluginIOWindow;
class CParamsMappingTable;
class CPluginEditorWindow;

// The editor shown for a hosted plug-in that has none of its own: a product skin bound to the
// plug-in. Deleting it disconnects it from the plug-in.
class IHostedGenericEditor
{
public:
    virtual ~IHostedGenericEditor() = default;
    virtual Plugin::IPluginEditor* GetEditor() = 0;
};

// Makes the generic editor of a plug-in over a skin file; null when it cannot.
using HostedGenericEditorMaker = IHostedGenericEditor* (*)(Plugin::IAudioPlugin& plugin, const char* pSkinPath);
// The process-wide maker (none at first: plug-ins without an editor then show nothing).
void SetHostedGenericEditorMaker(HostedGenericEditorMaker maker);

// The factories of the object save and load entries of a slot ("load_save_" attributes), and
// how the load action is given the path it loads next. Process-wide; not owned.
struct SObjectFileActions
{
    AppEngine::ICustomActionFactory* pSaveFactory = nullptr;
    AppEngine::ICustomActionFactory* pLoadFactory = nullptr;
    void (*pSetLoadPath)(AppEngine::ICustomAction& loadAction, const char* pPath) = nullptr;
};
void SetObjectFileActions(const SObjectFileActions& actions);
// The skins' own: "SaveObject" and "LoadObject", the load action taking the chosen path as its
// file path.
SObjectFileActions GetSkinObjectFileActions();

class CLoadAudioPluginAction : public AppEngine::CBaseCustomAction
{
public:
    // The editor's position params hold this to ask for a centred window.
    static constexpr int kCenteredPosition = 9999999;
    static constexpr int kBypassPollMs = 100;
    // Lists longer than this are split into sub-menus.
    static constexpr int kMenuGroupSize = 20;

    // The attributes of one action element.
    struct SAttributes
    {
        Core::CCharString pluginPropertyId;
        Core::CCharString sampleRateParamId{"dsp.sample_rate"};
        Core::CCharString maxBlockSizeParamId{"dsp.max_block_size"};
        Core::CCharString pluginNameStringId;
        Core::CCharString customNameStringId;
        Core::CCharString errorParamId;
        Core::CCharString bypassParamId;
        Core::CCharString showEditorParamId;
        Core::CCharString editorHPositionParamId;
        Core::CCharString editorVPositionParamId;
        Core::CCharString loadedParamId;
        Core::CCharString trackUndoParamId;
        Core::CCharString alwaysOnTopParamId;
        Core::CCharString vstPathStringId;
        Core::CCharString messageStringId;
        Core::CCharString mappingPropertyId;
        Core::CCharString midiRoutingPropertyId;
        Core::CCharString displayPrefix;
        Core::CCharString genericEditorSkinPath;
        bool enableCopyPaste = true;
        Core::CCharString noPluginString{"No Plug-in"};
        std::vector<Core::CCharString> mappingParamIds;
        std::vector<Core::CCharString> mappingNameStringIds;
        std::vector<Core::CCharString> mappingEnabledParamIds;
        std::vector<Core::CCharString> midiInputPorts;
        std::vector<Core::CCharString> midiOutputPorts;
    };

    // Both may be null.
    CLoadAudioPluginAction(Core::ICapture* pHostCapture, Core::ICommand* pEditorChangeCommand);
    CLoadAudioPluginAction(const CLoadAudioPluginAction&) = delete;
    CLoadAudioPluginAction& operator=(const CLoadAudioPluginAction&) = delete;
    // Unlinks when still linked.
    ~CLoadAudioPluginAction() override;

    // Pops up the plug-in menu at the mouse over the GUI widget; the chosen entry runs inside
    // one host capture bracket. Nothing without the plug-in property or the sample rate.
    void Execute() override;
    Core::IMessageLog* SetMessageLog(Core::IMessageLog* pLog) override;
    // True with the plug-in property, the sample rate and "alive" linked and every sub-action
    // linked.
    bool Link(AppEngine::IAppModelConnect& model) override;
    void Unlink() override;

    // Set up by the factory.
    SAttributes& GetAttributes() { return m_Attributes; }
    const SAttributes& GetAttributes() const { return m_Attributes; }
    // Takes the object save and load actions (owned) and a reference to the shared "Select"
    // menu of the key.
    void SetObjectFileEntries(AppEngine::ICustomAction* pSaveAction, AppEngine::ICustomAction* pLoadAction,
                              const Containers::IConstNamedAttributes& settings);

    // The runtime.
    void OnPluginPropertyChanged();
    void ReleaseHostedInstance();
    void UpdatePluginNameStrings();
    void SetEditorVisible(bool show, bool updateParam);
    void ShowHideEditor(bool show, bool updateParam);
    void OpenEditorWindow();
    Plugin::IPluginEditor* GetEditorForWindow(Plugin::IAudioPlugin& plugin);
    // The generic editor over the plug-in's parameters (made once), or null without its skin.
    Plugin::IPluginEditor* GetGenericEditor(Plugin::IAudioPlugin& plugin);
    // Reports that the plug-in's own editor did not open.
    void LogEditorNotOpened(Plugin::IAudioPlugin& plugin, bool generic);
    void ApplyEditorPosition();
    void OnObjectFileChosen();
    bool MapHostedParameter(int32_t index);
    void StartLearning();
    void StopLearning();
    void RebuildMappedParameters();
    void ClearMappedParameters();

    // Commands of the menu.
    // The argument of the MIDI input commands; a port of -1 is every port, a channel of 0 every
    // channel.
    struct MIDIInSpec
    {
        int32_t port = -1;
        int32_t channel = 0;
    };
    void LoadVSTPlugin();
    void LoadVST3Plugin();
    void LoadAUPlugin();
    void RelocateVSTPlugin();
    void RelocateVST3Plugin();
    void RemovePlugin();
    void MapParameter(int index);
    void MapAllParams();
    void ToggleLearnMode();
    void CopyPlugin();
    void CutPlugin();
    void PastePlugin();
    void PastePluginWithMap();
    void AddMIDIInput(MIDIInSpec route);
    void RemoveMIDIInput(MIDIInSpec route);
    void AddMIDIOutput(int port);
    void RemoveMIDIOutput(int port);
    void ToggleEditor();
    void CenterEditor();
    void ToggleBypass();
    void LoadPresetFromFile();
    void SavePresetToFile();
    void RenamePlugin();
    void ToggleTrackUndo();
    void EditAudioIO();
    // Where the menu was opened (the rename window opens there).
    void SetPopupPoint(const Core::C2DPoint& point) { m_PopupPoint = point; }
    GUI::CWindowBase* GetRenameWindow() const { return m_pRenameWindow.get(); }
    // The audio I/O window while "Audio I/O..." runs it, else null.
    CAudioPluginIOWindow* GetAudioIOWindow() const { return m_pIOWindow; }

    // Adds the item (owned) to the menu, or to the current group of groupSize items, opening a
    // new group titled with the item's name and " ..." when it is full; below 1 no grouping.
    static void AddGroupedMenuItem(GUI::IMenu& menu, DataModel::Objects::IConstAction* pItem, GUI::IMenu*& pGroup,
                                   int groupSize);

    // State.
    int GetSlotIndex() const { return m_SlotIndex; }
    IAudioPluginItem* GetHeldPlugin() const { return m_pHeld; }
    Plugin::IAudioPlugin* GetPlugin() const { return m_pHeld ? m_pHeld->GetValue() : nullptr; }
    CPluginEditorWindow* GetEditorWindow() const { return m_pEditorWindow; }
    bool HasGenericEditor() const { return m_pGenericEditor != nullptr; }
    bool IsLearning() const { return m_bLearn; }
    void SetLearning(bool learn) { m_bLearn = learn; }
    bool IsTrackingUndo() const { return m_bTrackUndo.load(); }
    bool HasBypassPoll() const { return m_pBypassPoll != nullptr; }
    const Core::CCharString& GetLastPresetPath() const { return m_LastPresetPath; }
    void SetLastPresetPath(const char* pPath) { m_LastPresetPath = pPath ? pPath : ""; }
    Core::C2DPoint GetPopupPoint() const { return m_PopupPoint; }
    DataModel::Objects::CCaptureString& GetChosenFile() { return m_ChosenFile; }
    GUI::CMenu* GetSharedDirectoryMenu() const;
    AppEngine::CDirectoryMenuBuilder* GetSharedDirectoryMenuBuilder() const;
    AppEngine::ICustomAction* GetObjectSaveAction() const { return m_pSaveAction; }
    AppEngine::ICustomAction* GetObjectLoadAction() const { return m_pLoadAction; }
    CCapturePluginAsImpulseAction& GetCaptureAction() { return m_CaptureAction; }
    CPluginParamsMapping& GetMapping() { return m_Mapping; }
    const std::vector<DataModel::Objects::ICaptureParam*>& GetMappingControls() const { return m_MappingControls; }
    const std::vector<DataModel::Objects::ICaptureString*>& GetMappingNames() const { return m_MappingNames; }
    const std::vector<DataModel::Objects::ICaptureParam*>& GetMappingEnabled() const { return m_MappingEnabled; }
    // Links the menu and the commands use.
    DataModel::Objects::ICaptureCustomProperty* GetWritablePluginProperty() const { return m_pWritableProperty; }
    const DataModel::Objects::IConstCaptureCustomProperty* GetPluginProperty() const { return m_pPluginProperty; }
    const DataModel::Objects::IConstCaptureParam* GetSampleRateParam() const { return m_pSampleRate; }
    GUI::IWidget* GetWidget() const { return m_pWidget; }
    const Runtime::INamedObjectsFactory* GetGlobalObjects() const { return m_pGlobal; }

    // The number of shared "Select" menus the process keeps.
    static size_t GetSharedDirectoryMenuCount();

    // Shared with the work queued on the model's thread; Unlink and the destructor disarm it,
    // so work that runs later does nothing.
    struct SForwarder
    {
        std::recursive_mutex mutex;
        CLoadAudioPluginAction* pAction = nullptr;
    };

    // A "Select" menu shared by the slots whose object files come from the same folders.
    struct SSharedMenu;

private:
    // The hosted plug-in's processor's parameters; null without a plug-in.
    Containers::IVector<DataModel::Objects::ICaptureParam>* GetHostedParams() const;
    const IAudioPluginPropertyValue* GetPluginValue() const;
    bool IsAlive() const;
    // Runs the member now on the model's thread, else queues it there.
    void RunOnModelThread(void (CLoadAudioPluginAction::*pMember)());
    void DisarmForwarder();
    void SetParamCaptured(DataModel::Objects::ICaptureParam* pParam, double value);
    // Sets the show-editor param to 0 as one host gesture, without acting on the change.
    void ResetShowEditorParam();
    void DestroyEditorWindow();
    void BringEditorToFront();
    void ListenToEditorPosition(bool listen);
    void ReportLoadError();
    void DeleteGenericEditor();
    void ReleaseSharedMenu();

    // Commands.
    Plugin::SAudioInitRecord MakeAudioInitRecord() const;
    void ExposeHostObjectsTo(DataModel::Objects::IDynamicPropertyValue& value) const;
    Core::CCharString GetVSTInitialFolder() const;
    // The entry chosen in the selection dialog; 0 without one; -1 when cancelled.
    int ChoosePluginInBundle(const char* pTitle, const std::vector<Core::CCharString>& names);
    // The end of a load: the error report, or the new value in the property.
    void PutLoadedValue(IAudioPluginPropertyValue& value, bool loaded, const char* pLastWords,
                        const char* pRequestedName = nullptr);
    template <class TValue>
    void Relocate(const char* pTypeName, const char* pPatterns, const Core::CCharString& folder);
    const CParamsMappingTable* GetMappingTable() const;
    void EditMIDIRouting(bool add, bool input, int32_t port, int32_t channel);

    // Menu.
    int AddMenuEntry(GUI::IMenu& menu, const char* pName, void (CLoadAudioPluginAction::*pMember)());
    void AddPresetsMenu(GUI::IMenu& root, Plugin::IAudioPlugin& plugin);
    void AddParamsMapMenu(GUI::IMenu& root, Plugin::IAudioPlugin& plugin);
    void AddMIDIMenus(GUI::IMenu& root);
    // Runs a preset file dialog as the preset commands do; the chosen path or empty.
    std::string ChoosePresetFile(bool save, const char* pFilter, const char* pDefaultFolder);

    // Handlers.
    void OnTrackUndoParamChanged();
    void OnAliveChanged();
    void OnBypassParamChanged();
    void OnShowEditorParamChanged();
    void OnPluginBypassChanged();
    void SyncBypassParam();
    void PollPluginBypass();
    void OnHostedParamBeginCapture();
    void OnHostedParamValueChanged();
    void OnHostedParamEndCapture();
    void NotifyEditorOfChange();
    void RecordHostedChange();
    void OnWidgetWindowChanged();
    void OnWidgetOpened();
    void OnWidgetClosed();
    void OnEditorWindowClosing();
    void OnEditorWindowMoved();

    SAttributes m_Attributes;
    Core::ICapture* m_pHostCapture;
    Core::ICommand* m_pEditorChangeCommand;
    bool m_bLinked = false;

    // Links.
    System::IThreadInvoker* m_pInvoker = nullptr;
    DataModel::Objects::ICaptureCustomProperty* m_pWritableProperty = nullptr;
    const DataModel::Objects::IConstCaptureCustomProperty* m_pPluginProperty = nullptr;
    const DataModel::Objects::IConstCaptureParam* m_pSampleRate = nullptr;
    const DataModel::Objects::IConstCaptureParam* m_pMaxBlockSize = nullptr;
    const DataModel::Objects::IConstCaptureParam* m_pConnectedInputs = nullptr;
    const DataModel::Objects::IConstCaptureParam* m_pConnectedOutputs = nullptr;
    const DataModel::Objects::IConstCaptureParam* m_pInputBusses = nullptr;
    const DataModel::Objects::IConstCaptureParam* m_pOutputBusses = nullptr;
    const DataModel::Objects::IConstCaptureParam* m_pAlive = nullptr;
    GUI::IWidget* m_pWidget = nullptr;
    const Runtime::INamedObjectsFactory* m_pGlobal = nullptr;
    DataModel::Objects::ICaptureString* m_pNameString = nullptr;
    DataModel::Objects::ICaptureString* m_pCustomNameString = nullptr;
    DataModel::Objects::ICaptureParam* m_pErrorParam = nullptr;
    DataModel::Objects::ICaptureParam* m_pLoadedParam = nullptr;
    DataModel::Objects::ICaptureParam* m_pBypassParam = nullptr;
    DataModel::Objects::ICaptureParam* m_pShowEditorParam = nullptr;
    DataModel::Objects::ICaptureParam* m_pHPositionParam = nullptr;
    DataModel::Objects::ICaptureParam* m_pVPositionParam = nullptr;
    DataModel::Objects::ICaptureParam* m_pTrackUndoParam = nullptr;
    const DataModel::Objects::IConstCaptureParam* m_pAlwaysOnTopParam = nullptr;
    DataModel::Objects::ICaptureString* m_pVSTPathString = nullptr;
    DataModel::Objects::ICaptureCustomProperty* m_pMappingProperty = nullptr;
    DataModel::Objects::ICaptureCustomProperty* m_pMIDIRoutingProperty = nullptr;
    DataModel::Objects::ICaptureString* m_pMessageString = nullptr;
    std::vector<DataModel::Objects::ICaptureParam*> m_MappingControls;
    std::vector<DataModel::Objects::ICaptureString*> m_MappingNames;
    std::vector<DataModel::Objects::ICaptureParam*> m_MappingEnabled;

    // State.
    IAudioPluginItem* m_pHeld = nullptr;
    CPluginEditorWindow* m_pEditorWindow = nullptr;
    IHostedGenericEditor* m_pGenericEditor = nullptr;
    Plugin::IAudioPlugin* m_pGenericEditorPlugin = nullptr;
    Core::ICommand* m_pBypassPoll = nullptr;
    bool m_bLearn = false;
    System::CCriticalSection m_Lock;
    int m_GestureCount = 0;
    bool m_bChangePending = false;
    // A change whose record found another gesture open: the record at that gesture's end takes it.
    bool m_bRecordOwed = false;
    std::atomic<bool> m_bTrackUndo{true};
    bool m_bFollowShowParam = true;
    // Set while the action closes the editor's native window itself.
    int m_OwnCloses = 0;
    int m_SlotIndex = -1;
    Core::CCharString m_LastPresetPath;
    std::unique_ptr<GUI::CWindowBase> m_pRenameWindow;
    CAudioPluginIOWindow* m_pIOWindow = nullptr;
    Core::C2DPoint m_PopupPoint{0, 0};
    DataModel::Objects::CCaptureString m_ChosenFile;
    CPluginParamsMapping m_Mapping;
    CCapturePluginAsImpulseAction m_CaptureAction;
    std::shared_ptr<SForwarder> m_pForwarder;

    // Object file entries.
    AppEngine::ICustomAction* m_pSaveAction = nullptr;
    AppEngine::ICustomAction* m_pLoadAction = nullptr;
    SSharedMenu* m_pSharedMenu = nullptr;
    Core::CCharString m_SharedMenuKey;

    // Handler commands.
    Core::TCommand<CLoadAudioPluginAction> m_PropertyChangedCommand;
    Core::TCommand<CLoadAudioPluginAction> m_NameChangedCommand;
    Core::TCommand<CLoadAudioPluginAction> m_TrackUndoCommand;
    Core::TCommand<CLoadAudioPluginAction> m_AliveCommand;
    Core::TCommand<CLoadAudioPluginAction> m_BypassParamCommand;
    Core::TCommand<CLoadAudioPluginAction> m_ShowEditorCommand;
    Core::TCommand<CLoadAudioPluginAction> m_PositionParamCommand;
    Core::TCommand<CLoadAudioPluginAction> m_PluginBypassCommand;
    Core::TCommand<CLoadAudioPluginAction> m_HostedBeginCommand;
    Core::TCommand<CLoadAudioPluginAction> m_HostedValueCommand;
    Core::TCommand<CLoadAudioPluginAction> m_HostedEndCommand;
    Core::TCommand<CLoadAudioPluginAction> m_WidgetWindowCommand;
    Core::TCommand<CLoadAudioPluginAction> m_WidgetOpenCommand;
    Core::TCommand<CLoadAudioPluginAction> m_WidgetCloseCommand;
    Core::TCommand<CLoadAudioPluginAction> m_EditorClosingCommand;
    Core::TCommand<CLoadAudioPluginAction> m_EditorMovedCommand;
    Core::TCommand<CLoadAudioPluginAction> m_FileChosenCommand;
};

// Makes the slot actions from the attributes of their elements.
class CLoadAudioPluginActionFactory : public AppEngine::CBaseCustomActionFactory
{
public:
    // Both (not owned) may be null.
    CLoadAudioPluginActionFactory(Core::ICapture* pHostCapture, Core::ICommand* pEditorChangeCommand)
        : m_pHostCapture(pHostCapture), m_pEditorChangeCommand(pEditorChangeCommand)
    {
    }
    AppEngine::ICustomAction* Create(const Containers::IConstNamedAttributes& attributes) override;

private:
    Core::ICapture* m_pHostCapture;
    Core::ICommand* m_pEditorChangeCommand;
};

// Registers "load_plugin_action", "PluginHost::ShowPluginMenu" and
// "PluginHost::LoadPluginPreset" (unless that name is taken) with the editor, each factory
// owned by it, and gives the slots the skins' object file actions. The host capture and the
// change command must outlive the factories.
void RegisterHostedPluginActionFactories(AppEngine::ICustomAppModel& editor, Core::ICapture& hostCapture,
                                         Core::ICommand& editorChangeCommand);

} // namespace Vantry::Audio::PluginHost
