#pragma once

#include "Vantry/Audio/DSP/CBaseCoreDSPFilter.h"
#include "Vantry/Audio/DSP/CFilterBypassManager.h"
#include "Vantry/Audio/DSP/COutputDataSync.h"
#include "Vantry/Audio/DSP/CParamsValues.h"
#include "Vantry/Audio/DSP/FilterProperties.h"
#include "Vantry/Audio/DSP/ProductInfo.h"
#include "Vantry/Audio/Plugin/CAudioPluginCustomPropertyInit.h"
#include "Vantry/Audio/Plugin/CAudioPluginModel.h"
#include "Vantry/Audio/Plugin/CAudioPluginSetup.h"
#include "Vantry/Audio/Plugin/CGUIConnections.h"
#include "Vantry/Audio/Plugin/CMIDIController.h"
#include "Vantry/Audio/Plugin/CPluginMIDIControl.h"
#include "Vantry/Audio/Plugin/CXMLPresetFile.h"
#include "Vantry/Audio/Plugin/IPresetFileLoader.h"
#include "Vantry/Audio/Plugin/IPresetsManager.h"
#include "Vantry/Audio/Plugin/TAudioPluginConfig.h"
#include "Vantry/Containers/Folder.h"
#include "Vantry/Containers/IVector.h"
#include "Vantry/Containers/TCollection.h"
#include "Vantry/Containers/TConstVectorMux.h"
#include "Vantry/Core/CCharString.h"
#include "Vantry/Core/TCommand.h"
#include "Vantry/Core/TValue.h"
#include "Vantry/DataModel/Objects/MTCaptureObjects.h"
#include "Vantry/DataModel/Plugin/TConstMTCaptureObjectFactories.h"
#include "Vantry/DataModel/Plugin/TMTRefCountCaptureObjectFactories.h"
#include "Vantry/Serialization/CIncrementalHistoryManager.h"
#include "Vantry/Serialization/ISerializable.h"
#include "Vantry/System/CCriticalSection.h"
#include "Vantry/System/CLockableBool.h"
#include "Vantry/System/CMTEventProvider.h"
#include "Vantry/System/CMessageLoop.h"
#include "Vantry/System/RootPaths.h"

#include <atomic>
#include <cstdint>
#include <memory>
#include <vector>

namespace Vantry::Audio::Plugin {

class IPluginGUI;

// What the format adapter passes at host initialisation; the DSP receives a copy, with its
// reset flag (applyDefaults) cleared, in Prepare.
using CProcessingSetup = DSP::ProcessingSetup;

// The format-independent part of one plug-in instance: it owns the DSP and GUI objects, the
// plug-in model, the MIDI controller, the undo history, the thread-safe factories through
// which other threads see the DSP's inputs and outputs, the preset banks and the instance
// loop. A format adapter builds it, connects it once, drives it and destroys it.
class CAudioPluginInternalsBase : public virtual Serialization::ISerializable,
                                  public virtual IPresetsManager,
                                  public virtual IPresetFileLoader,
                                  public virtual ICustomPropertyFactory,
                                  public virtual ICustomPropertyHost
{
public:
    using IStaticSettings = Plugin::IStaticSettings;

    template <class IConstXInfo, class CXInfo>
    using TInputFactories = TMTRefCountCaptureObjectFactories<IConstXInfo, CXInfo>;
    template <class IConstXInfo, class CXInfo>
    using TOutputFactories = TConstMTCaptureObjectFactories<IConstXInfo, CXInfo>;
    using CInputCurveFactories = TInputFactories<DataModel::Objects::IConstCurveInfo, DataModel::Objects::CCurveInfo>;
    using CInputStringFactories =
        TInputFactories<DataModel::Objects::IConstStringInfo, DataModel::Objects::CStringInfo>;
    using CInputSurfaceFactories =
        TInputFactories<DataModel::Objects::IConstSurfaceInfo, DataModel::Objects::CSurfaceInfo>;
    using CInputCustomPropertyFactories =
        TInputFactories<DataModel::Objects::IConstCustomPropertyInfo, DataModel::Objects::CCustomPropertyInfo>;
    using COutputCurveFactories =
        TOutputFactories<DataModel::Objects::IConstCurveInfo, DataModel::Objects::CCurveInfo>;
    using COutputStringFactories =
        TOutputFactories<DataModel::Objects::IConstStringInfo, DataModel::Objects::CStringInfo>;
    using COutputSurfaceFactories =
        TOutputFactories<DataModel::Objects::IConstSurfaceInfo, DataModel::Objects::CSurfaceInfo>;
    using COutputCustomPropertyFactories =
        TOutputFactories<DataModel::Objects::IConstCustomPropertyInfo, DataModel::Objects::CCustomPropertyInfo>;
    using CPrivateOutputParams = CoreUtilities::TDynamicCollection<DataModel::Objects::CMTCaptureParam,
        DataModel::TICaptureObject<double, DataModel::Objects::IConstParamInfo>,
        Containers::IConstVector<DataModel::TICaptureObject<double, DataModel::Objects::IConstParamInfo>>,
        Core::TNCDynamicVector<DataModel::Objects::CMTCaptureParam>>;
    using CPresetList = CoreUtilities::TDynamicCollection<CXMLPresetFile, IPreset, Containers::IVector<IPreset>>;
    using CPresetFolder = Containers::Folder<int, int>;
    using CParamInfos =
        DSP::TFilterInfoCollection<DataModel::Objects::CParamInfo, DataModel::Objects::IConstParamInfo>;
    // Read by the MIDI thread while the state reader and the editor write it.
    using CProgramChangeChannel = Core::TValue<int, System::CMTEventProvider, Core::DefaultEqualFunctor,
        Core::TAtomicValueStorage<int>>;

    // Builds the internals from the setup (taking over its DSP and GUI objects) for the named
    // plug-in format, over the process's static settings.
    CAudioPluginInternalsBase(const CAudioPluginSetup& setup, const char* pFormatName, IStaticSettings& settings);
    CAudioPluginInternalsBase(const CAudioPluginInternalsBase&) = delete;
    CAudioPluginInternalsBase& operator=(const CAudioPluginInternalsBase&) = delete;

    // Writes the state document ("Preset", version 4); the keys depend on the stream's
    // "ApplicativeContext". True when every write succeeded.
    bool Serialize(Serialization::IWriteDataStream& stream) const override;
    // Disconnects, then deletes the GUI object, the DSP object and the product info copy.
    ~CAudioPluginInternalsBase() override;
    // A new DSP state property over the DSP and the DSP lock; the caller owns it.
    DataModel::Objects::ICaptureCustomProperty* CreateCustomProperty() override;
    // Reads the state document; what cannot be read falls back to the defaults (complete
    // stream) or stays (incremental stream). Always true: the undo history restores through it.
    bool DeSerialize(Serialization::IReadDataStream& stream) override;

    // The state for the host and for preset files: nothing written, and true, when the options
    // do not save the state.
    bool WriteState(Serialization::IWriteDataStream& stream) const;
    // A state from outside: an XML document must have the root "Preset", and a complete
    // document is checked whole before anything is applied. False, nothing changed, when a
    // present entry has the wrong type, a param value is not a finite number or a stored
    // object does not read.
    bool ReadState(Serialization::IReadDataStream& stream);
    // Every input param ("Bypass" included), string, curve, surface and custom property
    // back to its default.
    void ResetToDefaults();

    AppEngine::ISkinModel* GetHostObjectsModel() override;
    SAudioInitRecord GetAudioInitRecord() const override;
    CAudioCustomPropInitFactory& GetCustomPropInitFactory() { return m_CustomPropInitFactory; }
    bool IsReadingState() const { return m_bReadingState; }

    // Once, after construction, on the constructing thread: fills the connections record,
    // connects the plug-in model and the GUI object, and keeps the two commands (either may be
    // null).
    void Connect(IPluginParams* pInputParams, IPluginParams* pOutputParams, Core::ICommand* pInputChangedCommand,
        Core::ICommand* pOutputsUpdatedCommand);
    // Undoes Connect and stops the instance loop; a second call does nothing.
    void Disconnect();

    // On the thread that delivers the host's MIDI: captures program changes and applies a
    // controller message to the input params. True for a controller message with input params
    // connected; out is then filled.
    bool ReceiveMIDIEvent(const MIDI::IConstMIDIEvent& event, SMIDICCMessage& out);
    // On the audio thread: a controller message for output param index when its value changed.
    bool MakeOutputCCMessage(int index, MIDI::IMIDIEvent& event);

    // The block protocol, on the audio thread, in this order: CountDownGestures, BeginBlock,
    // CollectBlockChanges, LockDSP, processing, UnlockDSP, EndBlock, ApplyChanges(true) on the
    // variations when the collection returned them, the due output update and hand-over,
    // ReleaseBlock.

    // Ends the edit gestures whose countdown runs out within the given frames.
    void CountDownGestures(int frames);
    // Takes the processing lock (blocking) and marks the audio running.
    void BeginBlock();
    // The changes to apply in this block, or null when there are none or the parameter lock
    // is busy (the changes then stay for a later block). hostValues, when given, holds one
    // pointer (or null) per plug-in input param; entry 0, the bypass, is ignored.
    DSP::CFilterPropertiesVariations* CollectBlockChanges(int frames, const double* const* hostValues);
    // The DSP lock, when the DSP has an internal state; nothing otherwise.
    void LockDSP();
    void UnlockDSP();
    // Advances the internals' output clock (unless the DSP has its own) and counts the
    // gestures down.
    void EndBlock(int frames);
    // Releases the processing lock.
    void ReleaseBlock();
    // On the host's thread: resets the DSP with the processing lock held, so that no block and
    // no pump tick overlaps it.
    void ResetDSP();

    // On the host's initialisation thread, with the processing lock held throughout: prepares
    // the DSP, the clock and the bypass manager, hands every input to the DSP and every output
    // over. The sample rate must be finite, positive and at most 10 MHz.
    void Initialize(const CProcessingSetup& setup, double sampleRate);
    // Publishes the DSP's outputs: private outputs without a lock, the output factories under
    // the hand-over lock (taken, or tried when not blocking), their listeners after it is
    // released, in this thread. False when the lock was busy.
    bool HandOverOutputs(bool blocking);
    // On the instance loop, with the processing lock held: updates and hands over the outputs
    // when the output clock is due, else retries a pending hand-over.
    void UpdateOutputsWhenDue();
    // Set while a hand-over found the hand-over lock busy; the adapter retries it at the end
    // of every block.
    bool IsHandOverPending() const { return m_bHandOverPending; }
    void SetHandOverPending(bool pending) { m_bHandOverPending = pending; }
    DSP::CFilterPropertiesVariations& GetVariations() { return m_Variations; }
    const DSP::CParamsValues& GetMaxSlopes() const { return m_MaxSlopes; }
    bool IsAudioRunning() const { return m_ProcessingLock.GetValue(); }
    bool IsInitialised() const { return m_bInitialised.load(std::memory_order_acquire); }

    // Loads the preset that a program change selects (bank 0 the factory presets, bank n the
    // n-th user bank); nothing for a negative bank or program or an index beyond the bank.
    void LoadProgram(int bank, int program);
    // Applies the factory or user preset at the global index, wrapped into the banks; with no
    // preset there only selects the index. The load's result, false when nothing was loaded.
    bool LoadPresetAt(int index);
    // Selects the global index: name and bank number follow it; fires the preset-changed event.
    void SetCurrentPresetIndex(int index);
    // Selects the index of the preset whose file is the current path (-1 when none).
    void UpdateCurrentPresetIndex();
    int GetCurrentPresetBank() const;

    // The presets manager.
    Containers::IVector<IPreset>& GetFactoryPresets() override { return m_FactoryPresets; }
    const Containers::IFolder<int>& GetFactoryPresetsFolder() const override { return m_FactoryPresetsFolder; }
    // The user bank of the last scan that changed it; banks it replaced stay valid until
    // Disconnect.
    Containers::IVector<IPreset>& GetUserPresets() override;
    const Containers::IFolder<int>& GetUserPresetsFolder() const override;
    void UpdateUserPresets() override;
    char* GetCurrentPresetName() const override;
    char* GetCurrentPresetFilePath() const override;
    int GetCurrentPresetIndex() const override;
    void SelectPreviousPreset() override;
    void SelectNextPreset() override;
    Core::IEventProvider& GetPresetChangedEvent() override { return m_PresetChangedEvent; }
    void SetCurrentPresetFilePath(const char* pPath) override;
    // The current name and path become the file's only once it is written.
    bool SavePresetFile(const char* pPath, const char* pContextName) override;
    bool LoadPresetFile(const char* pPath, const char* pContextName) override;
    bool SaveDefaultPreset() override;
    bool LoadDefaultPreset() override;
    bool DeleteDefaultPreset() override;
    // False, nothing changed, when the file is missing, unreadable, above 64 MB, not XML or
    // refused by the state reader.
    bool LoadPresetFile(const char* pPath, const char* pContextName, int index) override;

    // Adds the presets under the folder (sub-folders first, depth first, then the folder's own
    // ".preset" files, in stem order) to the list and the folder node; bank starts, when given,
    // get the first index of each top-level sub-folder and of the folder's own files. The
    // number of presets found.
    static int ScanPresetFolder(const char* pFolderPath, CPresetFolder& folder, CPresetList& list,
        IPresetFileLoader* pLoader, int indexBase, std::vector<int>* pBankStarts);

    const CGUIConnections& GetConnections() const { return m_Connections; }
    const Containers::IConstVector<DataModel::Objects::IConstParamInfo>& GetInputParamInfos() const
    {
        return m_InputParamInfos;
    }
    const Containers::IConstVector<DataModel::Objects::IConstParamInfo>& GetOutputParamInfos() const
    {
        return m_OutputParamInfos;
    }
    DSP::IFilter* GetDSP() const { return m_pDSP; }
    IPluginGUI* GetGUI() const { return m_pGUI; }
    // The format adapter processes each block through it, under the processing lock.
    DSP::CFilterBypassManager& GetBypassManager() { return m_BypassManager; }
    CAudioPluginModel& GetPluginModel() { return m_PluginModel; }
    CMIDIController& GetMIDIController() { return m_MIDIController; }
    CPluginMIDIControl& GetMIDIControl() { return m_MIDIControl; }
    Core::TValue<bool, System::CMTEventProvider>& GetInputCCFollowsGlobal() { return m_InputCCFollowsGlobal; }
    Core::TValue<bool, System::CMTEventProvider>& GetOutputCCFollowsGlobal() { return m_OutputCCFollowsGlobal; }
    CProgramChangeChannel& GetProgramChangeChannel() { return m_ProgramChangeChannel; }
    const CAudioPluginOptions& GetOptions() const { return m_Options; }
    int GetDefaultPresetMode() const { return m_Options.defaultPresetMode; }
    CInputCurveFactories& GetInputCurves() { return m_InputCurves; }
    CInputStringFactories& GetInputStrings() { return m_InputStrings; }
    CInputSurfaceFactories& GetInputSurfaces() { return m_InputSurfaces; }
    CInputCustomPropertyFactories& GetInputCustomProperties() { return m_InputCustomProperties; }
    COutputCurveFactories& GetOutputCurves() { return m_OutputCurves; }
    CPrivateOutputParams& GetPrivateOutputParams() { return m_PrivateOutputParams; }
    System::CCriticalSection& GetParameterLock() { return m_ParameterLock; }
    System::CCriticalSection& GetHandOverLock() { return m_HandOverLock; }
    bool UsesDSPLock() const { return m_bUseDSPLock; }
    // The DSP's output clock when it has one, else the internals'. For the clocks' owner (the
    // audio thread, or the pump, with the processing lock held): a refresh rate changed since
    // is applied to both clocks first.
    DSP::IOutputDataSync& GetOutputClock();
    Serialization::CIncrementalHistoryManager& GetHistoryManager() { return m_History; }
    // Records an undo snapshot of a state the host restored or a preset it chose, from any
    // thread: through the GUI object, which owns the history while it is connected.
    void PushHistoryState();
    // The instance loop, whose timers run the garbage collection and the program changes.
    System::CMessageLoop& GetInstanceLoop() { return m_InstanceLoop; }
    bool HasGarbageTimer() const { return m_pGarbageTimer != nullptr; }
    bool HasProgramChangeTimer() const { return m_pProgramChangeTimer != nullptr; }
    bool IsDisconnected() const { return m_bDisconnected; }

protected:
    CPresetList& GetFactoryPresetList() { return m_FactoryPresets; }
    CPresetList& GetUserPresetList() { return CurrentUserBank().list; }
    std::vector<int>& GetUserBankStarts() { return CurrentUserBank().starts; }
    // Every user bank built so far, the current one included.
    int GetUserBankCount() const;

private:
    template <class C>
    using TCommandPtr = Core::TCommand<C>*;

    // Copies of the given param descriptions.
    class CParamInfoCopies : public CParamInfos
    {
    public:
        explicit CParamInfoCopies(const DSP::IConstParamInfos& from);
    };

    void BuildBypassParam();
    void RemoveTimer(TCommandPtr<CAudioPluginInternalsBase>& pTimer);
    // Adds the input-changed command to (or removes it from) every input factory's event.
    void SubscribeInputChanged(bool add);
    void DecideDefaultPresetMode();
    // Applies the rate to the internals' output clock and the DSP's own.
    void SetOutputRefreshRate(double rate);
    // The rate last requested by the global settings' listener, once; by the clocks' owner.
    void ApplyRequestedRefreshRate();
    // Copies the global controller settings of one side while that side follows them.
    void FollowGlobalCCSettings(bool inputs);
    // One garbage collection over the input factories; custom properties only when asked.
    void CollectGarbage(bool customProperties);
    void RunProgramChange();
    // One scan of the user presets folder.
    struct SUserBank
    {
        CPresetList list;
        CPresetFolder folder{"User Presets"};
        std::vector<int> starts;
        // Position of the default preset in the list, -1 when none.
        int defaultPosition = -1;
    };
    SUserBank& CurrentUserBank() const { return *m_pUserBank.load(std::memory_order_acquire); }
    void ScanFactoryPresets();
    // The user's default preset file.
    Core::CCharString DefaultPresetPath() const;
    int FactoryDefaultPosition() const;
    // The factory and user presets folders, in root order.
    System::CRootPathList PresetRoots() const;
    // The state reader's parts.
    bool CheckState(Serialization::IReadDataStream& stream);
    void ReadPresetNameAndPath(Serialization::IReadDataStream& stream);
    void ReadMIDISettings(Serialization::IReadDataStream& stream, bool inputs);
    void ReadInputObjects(Serialization::IReadDataStream& stream, int version);
    void ResetInputObjects();
    void SetCaptureOfInputs(bool begin);
    // Gives the custom-property values their host objects and, from Initialize, the audio set-up.
    void InstallCustomPropertyInits();
    void HandAudioSetupToCustomProperties();
    // Lets every custom property value drop the host objects it was given.
    void ReleaseHostObjects();

    // Timer commands and listeners.
    void OnGarbageTimer();
    void OnProgramChangeTimer();
    void OnGUIIdle();
    void OnInputCCSettingsChanged();
    void OnOutputCCSettingsChanged();
    void OnOutputRefreshRateChanged();
    void OnOutputPump();

    // The countdown step of a block or a pump tick.
    void CountDown(int frames);
    // Gathers the changed inputs into the pending set; the variations, or null when nothing
    // changed (every entry counts as changed until the full collection is done).
    DSP::CFilterPropertiesVariations* CollectChanges(const double* const* hostValues);
    // Outside a block: collects, hands the changes to the DSP and applies them.
    void CollectAndApply();
    void ComputeOutputValues();
    bool HasOutputObjects() const;

    DSP::IFilter* m_pDSP;
    IPluginGUI* m_pGUI;
    DSP::CFilterBypassManager m_BypassManager;
    Containers::TCollection<DataModel::Objects::CParamInfo, DataModel::Objects::IConstParamInfo> m_BypassParamInfos;
    // The internals' own copies of the DSP's param descriptions: the DSP is deleted at
    // Disconnect, before the members that read them.
    CParamInfoCopies m_DSPInputParamInfos;
    Containers::TConstVectorMux<DataModel::Objects::IConstParamInfo> m_InputParamInfos;
    CParamInfoCopies m_OutputParamInfos;
    CGUIConnections m_Connections;
    CAudioPluginModel m_PluginModel;
    DSP::CFilterProductInfo* m_pProductInfo = nullptr;
    CMIDIController m_MIDIController;
    Core::TValue<bool, System::CMTEventProvider> m_InputCCFollowsGlobal;
    Core::TValue<bool, System::CMTEventProvider> m_OutputCCFollowsGlobal;
    CProgramChangeChannel m_ProgramChangeChannel;
    Core::TValue<int, System::CMTEventProvider> m_ConnectedInputsCount;
    Core::TValue<int, System::CMTEventProvider> m_ConnectedOutputsCount;
    Core::TValue<int, System::CMTEventProvider> m_InputBussesCount;
    Core::TValue<int, System::CMTEventProvider> m_OutputBussesCount;
    Core::TValue<double, System::CMTEventProvider> m_SampleRate;
    Core::TValue<double, System::CMTEventProvider> m_MaxBlockSize;
    // Gesture countdowns, their reload, the last sent output values and the program-change
    // state.
    CPluginMIDIControl m_MIDIControl;
    Serialization::CIncrementalHistoryManager m_History;
    IStaticSettings& m_StaticSettings;
    DSP::CFilterPropertiesVariations m_Variations;
    DSP::CParamsValues m_MaxSlopes;
    bool m_bHandOverPending = false;
    DSP::CPackageInfo m_PackageInfo;
    bool m_bHasPackageInfo = false;
    Core::CCharString m_CurrentPresetName;
    Core::CCharString m_CurrentPresetPath;
    int m_CurrentPresetIndex = -1;
    System::CCriticalSection m_ParameterLock;
    System::CCriticalSection m_DSPLock;
    bool m_bUseDSPLock = false;
    System::CCriticalSection m_HandOverLock;
    System::CCriticalSection m_PresetLock;
    System::CMTEventProvider m_PresetChangedEvent;
    CInputCurveFactories m_InputCurves;
    CInputStringFactories m_InputStrings;
    CInputSurfaceFactories m_InputSurfaces;
    CInputCustomPropertyFactories m_InputCustomProperties;
    CPrivateOutputParams m_PrivateOutputParams;
    COutputCurveFactories m_OutputCurves;
    COutputStringFactories m_OutputStrings;
    COutputSurfaceFactories m_OutputSurfaces;
    COutputCustomPropertyFactories m_OutputCustomProperties;
    TCommandPtr<CAudioPluginInternalsBase> m_pInputCCListener = nullptr;
    TCommandPtr<CAudioPluginInternalsBase> m_pOutputCCListener = nullptr;
    TCommandPtr<CAudioPluginInternalsBase> m_pRefreshRateListener = nullptr;
    Core::ICommand* m_pInputChangedCommand = nullptr;
    DSP::COutputDataSync m_OutputClock;
    // A refresh rate changed on another thread, for GetOutputClock to apply.
    std::atomic<double> m_RequestedRefreshRate{0.0};
    std::atomic<bool> m_bRefreshRateRequested{false};
    CPresetList m_FactoryPresets;
    CPresetFolder m_FactoryPresetsFolder{"Factory Presets"};
    // Every user bank built, kept until Disconnect; the current one is the last.
    std::vector<std::unique_ptr<SUserBank>> m_UserBanks;
    std::atomic<SUserBank*> m_pUserBank{nullptr};
    int m_CurrentPresetBank = 0;
    IPreset* m_pDefaultPreset = nullptr;
    bool m_bFullCollectionDone = false;
    CAudioPluginOptions m_Options;
    System::CMessageLoop m_InstanceLoop;
    TCommandPtr<CAudioPluginInternalsBase> m_pGarbageTimer = nullptr;
    TCommandPtr<CAudioPluginInternalsBase> m_pProgramChangeTimer = nullptr;
    Core::TCommand<CAudioPluginInternalsBase> m_GUIIdleCommand;
    // Written by the audio thread, read by the output pump.
    std::atomic<bool> m_bAudioProcessed{false};
    bool m_bBlockProcessed = false;
    System::CLockableBool m_ProcessingLock{true};
    TCommandPtr<CAudioPluginInternalsBase> m_pOutputPump = nullptr;
    int32_t m_IdleTickCount = 0;
    // Set at Connect while the pump may already tick.
    std::atomic<Core::ICommand*> m_pOutputsUpdatedCommand{nullptr};
    bool m_bDisconnected = false;
    std::atomic<bool> m_bReadingState{false};
    CAudioCustomPropInitFactory m_CustomPropInitFactory{*this};
    // Set by initialisation, read by the output pump.
    std::atomic<bool> m_bInitialised{false};
};

// The internals that a format adapter embeds, over the process's static settings.
class CAudioPluginInternals final : public CAudioPluginInternalsBase
{
public:
    CAudioPluginInternals(const CAudioPluginSetup& setup, const char* pFormatName);
    ~CAudioPluginInternals() override;
};

} // namespace Vantry::Audio::Plugin
