#pragma once

#include "Vantry/Audio/DSP/CBaseCoreDSPFilter.h"
#include "Vantry/Audio/DSP/CFilterBypassManager.h"
#include "Vantry/Audio/DSP/COutputDataSync.h"
#include "Vantry/Audio/DSP/CParamsValues.h"
#include "Vantry/Audio/DSP/FilterProperties.h"
#include "Vantry/Audio/DSP/ProductInfo.h"
#include "Vantry/Audio/Plugin/CAudioPluginModel.h"
#include "Vantry/Audio/Plugin/CAudioPluginSetup.h"
#include "Vantry/Audio/Plugin/CGUIConnections.h"
#include "Vantry/Audio/Plugin/CMIDIController.h"
#include "Vantry/Audio/Plugin/CPluginMIDIControl.h"
#include "Vantry/Audio/Plugin/CXMLPresetFile.h"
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

#include <cstdint>
#include <vector>

namespace Vantry::Audio::Plugin {

class IPluginGUI;

// The format-independent part of one plug-in instance: it owns the DSP and GUI objects, the
// plug-in model, the MIDI controller, the undo history, the thread-safe factories through
// which other threads see the DSP's inputs and outputs, the preset banks and the instance
// loop. A format adapter builds it, connects it once, drives it and destroys it.
class CAudioPluginInternalsBase : public virtual Serialization::ISerializable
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

    // Builds the internals from the setup (taking over its DSP and GUI objects) for the named
    // plug-in format, over the process's static settings.
    CAudioPluginInternalsBase(const CAudioPluginSetup& setup, const char* pFormatName, IStaticSettings& settings);
    CAudioPluginInternalsBase(const CAudioPluginInternalsBase&) = delete;
    CAudioPluginInternalsBase& operator=(const CAudioPluginInternalsBase&) = delete;

    // Writes nothing until the state document exists.
    bool Serialize(Serialization::IWriteDataStream& stream) const override;
    // Disconnects, then deletes the GUI object, the DSP object and the product info copy.
    ~CAudioPluginInternalsBase() override;
    // Reads nothing until the state document exists.
    bool DeSerialize(Serialization::IReadDataStream& stream) override;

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

    // Loads the preset that a program change selects (bank 0 the factory presets, bank n the
    // n-th user bank); nothing for a negative bank or program or an index beyond the bank.
    void LoadProgram(int bank, int program);
    // Applies the factory or user preset at the global index; false when there is none.
    bool LoadPresetAt(int index);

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
    CAudioPluginModel& GetPluginModel() { return m_PluginModel; }
    CMIDIController& GetMIDIController() { return m_MIDIController; }
    CPluginMIDIControl& GetMIDIControl() { return m_MIDIControl; }
    Core::TValue<bool, System::CMTEventProvider>& GetInputCCFollowsGlobal() { return m_InputCCFollowsGlobal; }
    Core::TValue<bool, System::CMTEventProvider>& GetOutputCCFollowsGlobal() { return m_OutputCCFollowsGlobal; }
    Core::TValue<int, System::CMTEventProvider>& GetProgramChangeChannel() { return m_ProgramChangeChannel; }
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
    DSP::COutputDataSync& GetOutputClock() { return m_OutputClock; }
    Serialization::CIncrementalHistoryManager& GetHistoryManager() { return m_History; }
    // The instance loop, whose timers run the garbage collection and the program changes.
    System::CMessageLoop& GetInstanceLoop() { return m_InstanceLoop; }
    bool HasGarbageTimer() const { return m_pGarbageTimer != nullptr; }
    bool HasProgramChangeTimer() const { return m_pProgramChangeTimer != nullptr; }
    bool IsDisconnected() const { return m_bDisconnected; }

protected:
    CPresetList& GetFactoryPresetList() { return m_FactoryPresets; }
    CPresetList& GetUserPresetList() { return m_UserPresets; }
    std::vector<int>& GetUserBankStarts() { return m_UserBankStarts; }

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
    void SetOutputRefreshRate(double rate);
    // Copies the global controller settings of one side while that side follows them.
    void FollowGlobalCCSettings(bool inputs);
    // One garbage collection over the input factories; custom properties only when asked.
    void CollectGarbage(bool customProperties);
    void RunProgramChange();
    void RescanUserPresets();

    // Timer commands and listeners.
    void OnGarbageTimer();
    void OnProgramChangeTimer();
    void OnGUIIdle();
    void OnInputCCSettingsChanged();
    void OnOutputCCSettingsChanged();
    void OnOutputRefreshRateChanged();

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
    Core::TValue<int, System::CMTEventProvider> m_ProgramChangeChannel;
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
    CPresetList m_FactoryPresets;
    CPresetFolder m_FactoryPresetsFolder{"Factory Presets"};
    CPresetList m_UserPresets;
    CPresetFolder m_UserPresetsFolder{"User Presets"};
    std::vector<int> m_UserBankStarts;
    IPreset* m_pInitialStateLoader = nullptr;
    bool m_bFullCollectionDone = false;
    CAudioPluginOptions m_Options;
    System::CMessageLoop m_InstanceLoop;
    TCommandPtr<CAudioPluginInternalsBase> m_pGarbageTimer = nullptr;
    TCommandPtr<CAudioPluginInternalsBase> m_pProgramChangeTimer = nullptr;
    Core::TCommand<CAudioPluginInternalsBase> m_GUIIdleCommand;
    bool m_bAudioProcessed = false;
    System::CLockableBool m_ProcessingLock{true};
    Core::ICommand* m_pOutputPump = nullptr;
    int32_t m_IdleTickCount = 0;
    Core::ICommand* m_pOutputsUpdatedCommand = nullptr;
    bool m_bDisconnected = false;
    bool m_bReadingState = false;
    bool m_bInitialised = false;
};

// The internals that a format adapter embeds, over the process's static settings.
class CAudioPluginInternals final : public CAudioPluginInternalsBase
{
public:
    CAudioPluginInternals(const CAudioPluginSetup& setup, const char* pFormatName);
    ~CAudioPluginInternals() override;
};

} // namespace Vantry::Audio::Plugin
