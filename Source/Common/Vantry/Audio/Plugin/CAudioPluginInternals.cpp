#include "Vantry/Audio/Plugin/CAudioPluginInternals.h"

#include "Vantry/Audio/DSP/CIOConfiguration.h"
#include "Vantry/Audio/Plugin/AudioPluginFilePaths.h"
#include "Vantry/Audio/Plugin/BypassParamInfo.h"
#include "Vantry/Audio/Plugin/IPluginGUI.h"
#include "Vantry/Core/CAutoLock.h"
#include "Vantry/DataModel/CDataModelPersistencyPolicy.h"
#include "Vantry/System/CThread.h"
#include "Vantry/System/PathUtilities.h"

#include <cassert>
#include <cmath>
#include <cstring>

namespace Vantry::Audio::Plugin {

namespace {

constexpr int kGarbageTimerPeriodMs = 100;
constexpr int kProgramChangeTimerPeriodMs = 50;
constexpr int kOutputPumpPeriodMs = 50;
// Ticks without a block before the pump takes over: 1.5 s.
constexpr int kIdleTicksBeforePump = 1500 / kOutputPumpPeriodMs;
constexpr double kBypassFadeMs = 10.0;
constexpr double kMaxSampleRate = 10e6;
constexpr const char* kSelfBuiltinFormat = "SelfBuiltin";

// Stands in for a missing DSP object: no objects of any kind, no channels.
class CNoFilter : public DSP::CBaseCoreDSPFilter
{
public:
    IFilter* Clone() const override { return nullptr; }
    const DSP::IConstFilterProductInfo& GetProductInfo() const override { return m_ProductInfo; }
    const DSP::IProcessInfo& GetProcessInfo() const override { return m_ProcessInfo; }

private:
    DSP::CFilterProductInfo m_ProductInfo;
    DSP::CProcessInfo m_ProcessInfo;
};

DSP::IFilter& DescriptionsOf(DSP::IFilter* pDSP)
{
    static CNoFilter s_NoFilter;
    return pDSP != nullptr ? *pDSP : s_NoFilter;
}

// The description of an instance whose DSP gives none and whose setup gave none.
const DSP::CFilterProductInfo& EmptyProductInfo()
{
    static const DSP::CFilterProductInfo s_Empty;
    return s_Empty;
}

// The DSP's current output texts, seen as the read-only vector the output factories refer to.
class CTextOutputs : public virtual Containers::IConstVector<const char*>
{
public:
    explicit CTextOutputs(const Containers::IConstValueVector<const char*>& texts)
    {
        m_Texts.reserve(static_cast<size_t>(texts.GetCount()));
        for (int i = 0; i < texts.GetCount(); ++i)
            m_Texts.push_back(texts.GetAt(i));
    }
    int GetCount() const override { return static_cast<int>(m_Texts.size()); }
    const char* const& GetAt(int index) const override { return m_Texts[static_cast<size_t>(index)]; }

private:
    std::vector<const char*> m_Texts;
};

bool HasInputObjects(DSP::IFilter& dsp)
{
    return dsp.GetInputStringInfos().GetCount() > 0 || dsp.GetInputCurveInfos().GetCount() > 0 ||
        dsp.GetInputSurfaceInfos().GetCount() > 0 || dsp.GetInputCustomPropertyInfos().GetCount() > 0;
}

template <class TFactories>
void SweepAll(TFactories& factories)
{
    for (int i = 0; i < factories.GetCount(); ++i)
        factories.GetFactory(i).ReleaseUnusedValues();
}

template <class TFactories>
void ForEachListener(TFactories& factories, Core::ICommand* pCommand, bool add)
{
    for (int i = 0; i < factories.GetCount(); ++i)
    {
        Core::IEventProvider& event = factories.GetFactory(i).GetValueChangedEvent();
        if (add)
            event.AddListener(pCommand);
        else
            event.RemoveAllListeners(pCommand);
    }
}

// The factories' changed holders go into the pending set; true when any did.
template <class TFactories, class TItems>
bool CollectItems(TFactories& factories, TItems& items, Containers::IVector<Core::IDirty>& flags)
{
    bool changed = false;
    const int count = std::min(factories.GetCount(), std::min(items.GetCount(), flags.GetCount()));
    for (int i = 0; i < count; ++i)
    {
        auto& factory = factories.GetFactory(i);
        if (!factory.IsChanged())
            continue;
        // Storing references the holder before the replaced one is released.
        items.SetAt(i, factory.GetCurrentItem());
        flags.GetAt(i).SetDirty();
        // The factory lock is the parameter lock, held by the caller.
        factory.ClearChanged();
        changed = true;
    }
    return changed;
}

void FlagAll(Containers::IVector<Core::IDirty>& flags)
{
    for (int i = 0; i < flags.GetCount(); ++i)
        flags.GetAt(i).SetDirty();
}

// With the hand-over lock held: refers each dirty output's factory to the DSP's object.
template <class TFactories, class TValues>
void ReferDirtyOutputs(TFactories& factories, const TValues& values, DSP::IDirtyFlags& dirty)
{
    const int count = std::min(factories.GetCount(), std::min(values.GetCount(), dirty.GetCount()));
    for (int i = 0; i < count; ++i)
    {
        Core::IDirty& flag = dirty.GetAt(i);
        if (!flag.IsDirty())
            continue;
        flag.ClearDirty();
        factories.GetFactory(i).Refer(values.GetAt(i));
    }
}

template <class TFactories>
void NotifyChangedOutputs(TFactories& factories)
{
    for (int i = 0; i < factories.GetCount(); ++i)
        factories.GetFactory(i).NotifyIfChanged();
}

int BusCount(const Containers::IConstVector<DSP::IBusInfo>& buses, int channels)
{
    if (buses.GetCount() > 0)
        return buses.GetCount();
    return channels > 0 ? 1 : 0;
}

} // namespace

CAudioPluginInternalsBase::CParamInfoCopies::CParamInfoCopies(const DSP::IConstParamInfos& from)
{
    auto& vector = GetVector();
    vector.SetSize(from.GetCount(), true);
    for (int i = 0; i < from.GetCount(); ++i)
        vector[i].CopyFrom(from.GetAt(i));
}

CAudioPluginInternalsBase::CAudioPluginInternalsBase(const CAudioPluginSetup& setup, const char* pFormatName,
    IStaticSettings& settings)
    : m_pDSP(setup.dsp), m_pGUI(setup.gui), m_BypassParamInfos(new DataModel::Objects::CParamInfo*[1]{
                                                                   new DataModel::Objects::CParamInfo()},
                                                   1),
      m_DSPInputParamInfos(DescriptionsOf(setup.dsp).GetInputParamInfos()),
      m_InputParamInfos(m_BypassParamInfos, m_DSPInputParamInfos),
      m_OutputParamInfos(DescriptionsOf(setup.dsp).GetOutputParamInfos()), m_PluginModel(setup.modelFactoryHook),
      m_MIDIController(1 + DescriptionsOf(setup.dsp).GetInputParamInfos().GetCount(),
          DescriptionsOf(setup.dsp).GetOutputParamInfos().GetCount()),
      m_MIDIControl(m_MIDIController, m_InputParamInfos, m_OutputParamInfos), m_History(this),
      m_StaticSettings(settings), m_MaxSlopes(DescriptionsOf(setup.dsp).GetInputParamInfos().GetCount()),
      m_CurrentPresetName("Default Settings"), m_CurrentPresetPath(""),
      m_InputCurves(DescriptionsOf(setup.dsp).GetInputCurveInfos(), &m_ParameterLock),
      m_InputStrings(DescriptionsOf(setup.dsp).GetInputStringInfos(), &m_ParameterLock),
      m_InputSurfaces(DescriptionsOf(setup.dsp).GetInputSurfaceInfos(), &m_ParameterLock),
      m_InputCustomProperties(DescriptionsOf(setup.dsp).GetInputCustomPropertyInfos(), &m_ParameterLock),
      m_OutputCurves(DescriptionsOf(setup.dsp).GetOutputCurveInfos(), DescriptionsOf(setup.dsp).GetOutputCurveValues(),
          &m_HandOverLock),
      m_OutputStrings(DescriptionsOf(setup.dsp).GetOutputStringInfos(),
          CTextOutputs(DescriptionsOf(setup.dsp).GetOutputStringValues()), &m_HandOverLock),
      m_OutputSurfaces(DescriptionsOf(setup.dsp).GetOutputSurfaceInfos(),
          DescriptionsOf(setup.dsp).GetOutputSurfaceValues(), &m_HandOverLock),
      m_OutputCustomProperties(DescriptionsOf(setup.dsp).GetOutputCustomPropertyInfos(),
          DescriptionsOf(setup.dsp).GetOutputCustomPropertyValues(), &m_HandOverLock),
      m_Options(setup.options), m_GUIIdleCommand(this, &CAudioPluginInternalsBase::OnGUIIdle)
{
    DSP::IFilter& dsp = DescriptionsOf(m_pDSP);

    // 1: the "Bypass" param, in front of the DSP's params.
    BuildBypassParam();

    // 5: the values.
    m_InputCCFollowsGlobal.SetValue(true);
    m_OutputCCFollowsGlobal.SetValue(true);
    m_ProgramChangeChannel.SetValue(-1);
    m_ConnectedInputsCount.SetValue(0);
    m_ConnectedOutputsCount.SetValue(0);
    m_InputBussesCount.SetValue(0);
    m_OutputBussesCount.SetValue(0);

    // 13: package info and format name.
    if (setup.packageInfo != nullptr)
    {
        m_PackageInfo.CopyFrom(*setup.packageInfo);
        m_bHasPackageInfo = true;
    }
    m_Connections.SetFormatName(pFormatName);

    // 14: the private outputs, each at its description's default.
    const DSP::IConstParamInfos& privateInfos = dsp.GetHandOverParamInfos();
    m_PrivateOutputParams.GetVector().SetSize(privateInfos.GetCount(), true);
    for (int i = 0; i < privateInfos.GetCount(); ++i)
    {
        DataModel::Objects::CMTCaptureParam& param = m_PrivateOutputParams.GetVector()[i];
        param.GetDescription().CopyFrom(privateInfos.GetAt(i));
        param.SetValueDirect(privateInfos.GetAt(i).GetDefault());
    }

    // 16: follow the global settings.
    CAudioPluginDefaultSettings& defaults = m_StaticSettings.GetDefaultSettings();
    m_pInputCCListener = new Core::TCommand<CAudioPluginInternalsBase>(
        this, &CAudioPluginInternalsBase::OnInputCCSettingsChanged);
    m_pOutputCCListener = new Core::TCommand<CAudioPluginInternalsBase>(
        this, &CAudioPluginInternalsBase::OnOutputCCSettingsChanged);
    m_pRefreshRateListener = new Core::TCommand<CAudioPluginInternalsBase>(
        this, &CAudioPluginInternalsBase::OnOutputRefreshRateChanged);
    defaults.GetInputCCSettingsChangedEvent().AddListener(m_pInputCCListener);
    defaults.GetOutputCCSettingsChangedEvent().AddListener(m_pOutputCCListener);
    defaults.GetOutputRefreshRateChangedEvent().AddListener(m_pRefreshRateListener);

    // 17: the product info copy.
    if (setup.productInfo != nullptr)
        m_pProductInfo = new DSP::CFilterProductInfo(*setup.productInfo);

    // 18, 19: property variations and undo history.
    if (m_pDSP != nullptr)
    {
        m_Variations.Setup(*m_pDSP, 1);
        m_Variations.SetupFromFilter(*m_pDSP, 1);
    }
    m_History.SetMaximumCount(m_Options.historyMaxCount);
    m_History.SetIncrementalRestore(true);

    // 20: the global settings, set up by the first instance of the process.
    defaults.SetDefaultOutputRefreshRate(setup.defaultOutputRefreshRate);
    m_StaticSettings.SetupParams(m_InputParamInfos, m_OutputParamInfos);
    OnInputCCSettingsChanged();
    OnOutputCCSettingsChanged();
    SetOutputRefreshRate(defaults.GetOutputRefreshRate());

    // 21-23: the preset banks.
    DecideDefaultPresetMode();

    // 24: the DSP lock guards a DSP with an internal state.
    m_bUseDSPLock = m_pDSP != nullptr && m_pDSP->GetInternalState() != nullptr;

    // 25, 26: the instance loop and its garbage timer.
    m_InstanceLoop.Start();
    if (HasInputObjects(dsp))
    {
        if (m_Options.customPropertiesOnGUIThread)
        {
            const System::CThread::Handle thread = System::CThread::GetCurrentThreadHandle();
            for (int i = 0; i < m_InputCustomProperties.GetCount(); ++i)
                m_InputCustomProperties.GetFactory(i).PinReleaseThread(thread);
        }
        m_pGarbageTimer =
            new Core::TCommand<CAudioPluginInternalsBase>(this, &CAudioPluginInternalsBase::OnGarbageTimer);
        m_InstanceLoop.AddTimer(kGarbageTimerPeriodMs, m_pGarbageTimer);
    }

    // 27: the connected channel counts.
    m_ConnectedInputsCount.SetValue(dsp.GetProcessInfo().GetInputInfos().GetCount());
    m_ConnectedOutputsCount.SetValue(dsp.GetProcessInfo().GetOutputInfos().GetCount());

    // 28: the program-change timer, unless the GUI idle command runs the program changes.
    if (!m_Options.programChangeOnGUIThread)
    {
        m_pProgramChangeTimer =
            new Core::TCommand<CAudioPluginInternalsBase>(this, &CAudioPluginInternalsBase::OnProgramChangeTimer);
        m_InstanceLoop.AddTimer(kProgramChangeTimerPeriodMs, m_pProgramChangeTimer);
    }

    // The output pump.
    m_pOutputPump = new Core::TCommand<CAudioPluginInternalsBase>(this, &CAudioPluginInternalsBase::OnOutputPump);
    m_InstanceLoop.AddTimer(kOutputPumpPeriodMs, m_pOutputPump);

    // 29: the program-change channel of the global settings.
    if (pFormatName == nullptr || std::strcmp(pFormatName, kSelfBuiltinFormat) != 0)
        m_ProgramChangeChannel.SetValue(defaults.GetProgramChangeChannel());
}

CAudioPluginInternalsBase::~CAudioPluginInternalsBase()
{
    Disconnect();
    delete m_pGUI;
    m_pGUI = nullptr;
    delete m_pDSP;
    m_pDSP = nullptr;
    delete m_pProductInfo;
    m_pProductInfo = nullptr;
    CAudioPluginDefaultSettings& defaults = m_StaticSettings.GetDefaultSettings();
    Core::ICommand* pListener = m_pInputCCListener;
    defaults.GetInputCCSettingsChangedEvent().RemoveListener(pListener, true);
    pListener = m_pOutputCCListener;
    defaults.GetOutputCCSettingsChangedEvent().RemoveListener(pListener, true);
    pListener = m_pRefreshRateListener;
    defaults.GetOutputRefreshRateChangedEvent().RemoveListener(pListener, true);
    m_pInputCCListener = m_pOutputCCListener = m_pRefreshRateListener = nullptr;
}

void CAudioPluginInternalsBase::BuildBypassParam()
{
    SetupBypassParamInfo(m_BypassParamInfos.GetItem(0));
}

void CAudioPluginInternalsBase::RemoveTimer(TCommandPtr<CAudioPluginInternalsBase>& pTimer)
{
    if (pTimer == nullptr)
        return;
    m_InstanceLoop.RemoveTimer(pTimer, true);
    pTimer = nullptr;
}

void CAudioPluginInternalsBase::DecideDefaultPresetMode()
{
    if (m_Options.defaultPresetMode != 2)
        return;
    m_Options.defaultPresetMode = 0;
    for (int i = m_FactoryPresets.GetCount() - 1; i >= 0; --i)
    {
        const CXMLPresetFile& preset = m_FactoryPresets.GetVector()[i];
        if (std::strcmp(preset.GetName(), "Default") != 0)
            continue;
        Core::CCharString path(preset.GetPath());
        if (System::MakeRelativePath(path, m_StaticSettings.GetFilePaths().GetFactoryPresetsPath()) &&
            std::strncmp(path.GetString(), "Factory", 7) == 0)
            m_Options.defaultPresetMode = 1;
        break;
    }
}

bool CAudioPluginInternalsBase::Serialize(Serialization::IWriteDataStream& stream) const
{
    (void)stream;
    return true;
}

bool CAudioPluginInternalsBase::DeSerialize(Serialization::IReadDataStream& stream)
{
    (void)stream;
    return true;
}

void CAudioPluginInternalsBase::Connect(IPluginParams* pInputParams, IPluginParams* pOutputParams,
    Core::ICommand* pInputChangedCommand, Core::ICommand* pOutputsUpdatedCommand)
{
    CGUIConnections& record = m_Connections;
    if (m_pProductInfo != nullptr)
        record.pProductInfo = m_pProductInfo;
    else if (m_pDSP != nullptr)
        record.pProductInfo = &m_pDSP->GetProductInfo();
    else
        record.pProductInfo = &EmptyProductInfo();
    record.pPackageInfo = m_bHasPackageInfo ? &m_PackageInfo : nullptr;
    record.pProcessInfo = m_pDSP != nullptr ? &m_pDSP->GetProcessInfo() : nullptr;
    record.pConnectedInputsCount = &m_ConnectedInputsCount;
    record.pConnectedOutputsCount = &m_ConnectedOutputsCount;
    record.pInputBussesCount = &m_InputBussesCount;
    record.pOutputBussesCount = &m_OutputBussesCount;
    record.pInputParams = pInputParams;
    record.pInputStrings = &m_InputStrings;
    record.pInputCurves = &m_InputCurves;
    record.pInputSurfaces = &m_InputSurfaces;
    record.pInputCustomProperties = &m_InputCustomProperties;
    record.pOutputParams = pOutputParams;
    record.pPrivateOutputParams = &m_PrivateOutputParams;
    record.pOutputStrings = &m_OutputStrings;
    record.pOutputCurves = &m_OutputCurves;
    record.pOutputSurfaces = &m_OutputSurfaces;
    record.pOutputCustomProperties = &m_OutputCustomProperties;
    record.pPluginModel = &m_PluginModel;
    record.pSerializableInternals = this;
    record.pHistoryManager = &m_History;
    record.pMIDIController = &m_MIDIController;
    record.pDefaultSettings = &m_StaticSettings.GetDefaultSettings();
    record.pInputCCFollowsGlobal = &m_InputCCFollowsGlobal;
    record.pOutputCCFollowsGlobal = &m_OutputCCFollowsGlobal;
    record.pProgramChangeChannel = &m_ProgramChangeChannel;
    // The presets manager and the custom-property factories come with the preset banks and
    // the state document.
    record.pPresetsManager = nullptr;
    record.pFilePaths = &m_StaticSettings.GetFilePaths();
    record.pSampleRate = &m_SampleRate;
    record.pMaxBlockSize = &m_MaxBlockSize;
    record.options = m_Options;
    record.pGUIIdleCommand = m_Options.customPropertiesOnGUIThread || m_Options.programChangeOnGUIThread
        ? &m_GUIIdleCommand
        : nullptr;
    record.pCustomPropInitFactory = nullptr;
    record.pCustomPropertyFactory = nullptr;
    m_MIDIControl.SetInputParams(pInputParams);

    m_PluginModel.Connect(&m_Connections);
    if (m_pGUI != nullptr)
        m_pGUI->Connect(&m_Connections);

    m_pInputChangedCommand = pInputChangedCommand;
    SubscribeInputChanged(true);
    m_pOutputsUpdatedCommand = pOutputsUpdatedCommand;
}

void CAudioPluginInternalsBase::SubscribeInputChanged(bool add)
{
    if (m_pInputChangedCommand == nullptr)
        return;
    ForEachListener(m_InputStrings, m_pInputChangedCommand, add);
    ForEachListener(m_InputCurves, m_pInputChangedCommand, add);
    ForEachListener(m_InputSurfaces, m_pInputChangedCommand, add);
    ForEachListener(m_InputCustomProperties, m_pInputChangedCommand, add);
}

void CAudioPluginInternalsBase::Disconnect()
{
    if (m_bDisconnected)
        return;

    // The instance loop's timers, then the loop itself.
    RemoveTimer(m_pGarbageTimer);
    RemoveTimer(m_pOutputPump);
    RemoveTimer(m_pProgramChangeTimer);
    m_InstanceLoop.Stop();

    SubscribeInputChanged(false);
    m_pInputChangedCommand = nullptr;

    m_pOutputsUpdatedCommand = nullptr;
    if (m_pGUI != nullptr)
        m_pGUI->Connect(nullptr);
    m_MIDIControl.SetInputParams(nullptr);

    // The plug-in model's models refer to the DSP's outputs: they go before the DSP does.
    m_PluginModel.Connect(nullptr);

    {
        // A global settings change on another thread may be setting the DSP's clock.
        Core::CAutoLock lock(m_DSPLock);
        delete m_pDSP;
        m_pDSP = nullptr;
    }
    m_Variations.ResetBoth();

    for (int i = 0; i < m_InputCustomProperties.GetCount(); ++i)
        m_InputCustomProperties.GetFactory(i).UnpinReleaseThread();
    CollectGarbage(true);

    m_bDisconnected = true;
}

bool CAudioPluginInternalsBase::ReceiveMIDIEvent(const MIDI::IConstMIDIEvent& event, SMIDICCMessage& out)
{
    return m_MIDIControl.ReceiveMIDIEvent(event, out, m_ProgramChangeChannel.GetValue());
}

bool CAudioPluginInternalsBase::MakeOutputCCMessage(int index, MIDI::IMIDIEvent& event)
{
    if (m_pDSP == nullptr)
        return false;
    const Containers::IValueVector<double>& values = m_pDSP->GetOutputParamValues();
    if (index < 0 || index >= values.GetCount())
        return false;
    return m_MIDIControl.MakeOutputCCMessage(index, values.GetAt(index), event);
}

void CAudioPluginInternalsBase::SetOutputRefreshRate(double rate)
{
    m_OutputClock.SetRefreshRate(rate);
    Core::CAutoLock lock(m_DSPLock);
    if (m_pDSP != nullptr && m_pDSP->GetOutputDataSync() != nullptr)
        m_pDSP->GetOutputDataSync()->SetRefreshRate(rate);
}

void CAudioPluginInternalsBase::CollectGarbage(bool customProperties)
{
    SweepAll(m_InputStrings);
    SweepAll(m_InputCurves);
    SweepAll(m_InputSurfaces);
    if (customProperties)
        SweepAll(m_InputCustomProperties);
}

void CAudioPluginInternalsBase::RunProgramChange()
{
    int bank = 0;
    int program = 0;
    if (m_MIDIControl.TakeProgramChange(bank, program))
        LoadProgram(bank, program);
}

void CAudioPluginInternalsBase::RescanUserPresets()
{
    // The user bank is scanned with the preset banks; until then it stays empty.
}

void CAudioPluginInternalsBase::LoadProgram(int bank, int program)
{
    if (bank < 0 || program < 0)
        return;
    int index = 0;
    {
        Core::CAutoLock lock(m_PresetLock);
        int first = 0;
        int limit = 0;
        if (bank == 0)
            limit = m_FactoryPresets.GetCount();
        else
        {
            RescanUserPresets();
            const int factoryCount = m_FactoryPresets.GetCount();
            const int banks = static_cast<int>(m_UserBankStarts.size());
            if (banks >= bank)
            {
                first = m_UserBankStarts[static_cast<size_t>(bank - 1)];
                limit = bank < banks ? m_UserBankStarts[static_cast<size_t>(bank)]
                                     : factoryCount + m_UserPresets.GetCount();
            }
        }
        // A program beyond the bank selects nothing; the sum cannot overflow a bank start.
        if (program >= limit - first)
            return;
        index = first + program;
    }
    LoadPresetAt(index);
}

bool CAudioPluginInternalsBase::LoadPresetAt(int index)
{
    Core::CAutoLock lock(m_PresetLock);
    const int factoryCount = m_FactoryPresets.GetCount();
    if (index >= 0 && index < factoryCount)
        return m_FactoryPresets.GetAt(index).Apply();
    if (index >= factoryCount && index - factoryCount < m_UserPresets.GetCount())
        return m_UserPresets.GetAt(index - factoryCount).Apply();
    return false;
}

void CAudioPluginInternalsBase::OnGarbageTimer()
{
    CollectGarbage(!m_Options.customPropertiesOnGUIThread);
}

void CAudioPluginInternalsBase::OnProgramChangeTimer()
{
    RunProgramChange();
}

void CAudioPluginInternalsBase::OnGUIIdle()
{
    if (m_Options.customPropertiesOnGUIThread)
    {
        const System::CThread::Handle thread = System::CThread::GetCurrentThreadHandle();
        for (int i = 0; i < m_InputCustomProperties.GetCount(); ++i)
        {
            auto& factory = m_InputCustomProperties.GetFactory(i);
            factory.PinReleaseThread(thread);
            factory.ReleaseUnusedValues();
        }
    }
    if (m_Options.programChangeOnGUIThread)
        RunProgramChange();
}

void CAudioPluginInternalsBase::FollowGlobalCCSettings(bool inputs)
{
    if (!(inputs ? m_InputCCFollowsGlobal : m_OutputCCFollowsGlobal).GetValue())
        return;
    CMIDICCSettings settings;
    const CAudioPluginDefaultSettings& defaults = m_StaticSettings.GetDefaultSettings();
    if (inputs)
    {
        defaults.GetInputCCSettings(settings);
        m_MIDIController.CopyInputCCSettings(settings);
    }
    else
    {
        defaults.GetOutputCCSettings(settings);
        m_MIDIController.CopyOutputCCSettings(settings);
    }
}

void CAudioPluginInternalsBase::OnInputCCSettingsChanged()
{
    FollowGlobalCCSettings(true);
}

void CAudioPluginInternalsBase::OnOutputCCSettingsChanged()
{
    FollowGlobalCCSettings(false);
}

void CAudioPluginInternalsBase::OnOutputRefreshRateChanged()
{
    SetOutputRefreshRate(m_StaticSettings.GetDefaultSettings().GetOutputRefreshRate());
}

DSP::IOutputDataSync& CAudioPluginInternalsBase::GetOutputClock()
{
    DSP::IOutputDataSync* pOwn = m_pDSP != nullptr ? m_pDSP->GetOutputDataSync() : nullptr;
    return pOwn != nullptr ? *pOwn : m_OutputClock;
}

void CAudioPluginInternalsBase::CountDown(int frames)
{
    IPluginParams* pParams = m_Connections.pInputParams;
    std::vector<int32_t>& countdowns = m_MIDIControl.GetGestureCountdowns();
    const int count = static_cast<int>(countdowns.size());
    for (int i = 0; i < count; ++i)
    {
        int32_t& countdown = countdowns[static_cast<size_t>(i)];
        if (countdown <= 0)
            continue;
        countdown -= frames;
        if (countdown <= 0 && pParams != nullptr && i < pParams->GetCount())
            pParams->GetAt(i).EndCapture();
    }
}

void CAudioPluginInternalsBase::CountDownGestures(int frames)
{
    CountDown(frames);
}

void CAudioPluginInternalsBase::BeginBlock()
{
    m_bAudioProcessed.store(true, std::memory_order_release);
    m_ProcessingLock.Lock();
    m_ProcessingLock.SetValue(true);
}

DSP::CFilterPropertiesVariations* CAudioPluginInternalsBase::CollectChanges(const double* const* hostValues)
{
    if (m_pDSP == nullptr)
        return nullptr;
    DSP::CFilterProperties& pending = m_Variations.GetPendingSet();
    bool changed = false;

    // Params: the host's value when given, else the param object's.
    IPluginParams* pParams = m_Connections.pInputParams;
    Containers::IValueVector<double>& values = pending.GetParams();
    Containers::IVector<Core::IDirty>& paramFlags = pending.GetChangeFlags(DSP::kFilterParams);
    const int params = std::min(m_pDSP->GetInputParamInfos().GetCount(), std::min(values.GetCount(), paramFlags.GetCount()));
    if (pParams != nullptr)
    {
        const int available = std::min(params, pParams->GetCount() - 1);
        for (int i = 0; i < available; ++i)
        {
            const double* pHost = hostValues != nullptr ? hostValues[i + 1] : nullptr;
            const double value = pHost != nullptr ? *pHost : pParams->GetAt(i + 1).GetValue();
            // An unordered comparison (NaN) is no difference.
            const double held = values.GetAt(i);
            if (value < held || value > held)
            {
                values.SetAt(i, value);
                paramFlags.GetAt(i).SetDirty();
                changed = true;
            }
        }
    }

    // Input objects: the changed factories' holders, under the (re-entrant) parameter lock.
    if (HasInputObjects(*m_pDSP))
    {
        Core::CAutoLock lock(m_ParameterLock);
        changed |= CollectItems(m_InputStrings, pending.GetStrings(), pending.GetChangeFlags(DSP::kFilterStrings));
        changed |= CollectItems(m_InputCurves, pending.GetCurves(), pending.GetChangeFlags(DSP::kFilterCurves));
        changed |= CollectItems(m_InputSurfaces, pending.GetSurfaces(), pending.GetChangeFlags(DSP::kFilterSurfaces));
        changed |= CollectItems(m_InputCustomProperties, pending.GetCustomProperties(),
            pending.GetChangeFlags(DSP::kFilterCustomProperties));
    }

    if (!m_bFullCollectionDone)
    {
        for (int kind = 0; kind < DSP::kFilterPropertyKindsCount; ++kind)
            FlagAll(pending.GetChangeFlags(kind));
        return &m_Variations;
    }
    return changed ? &m_Variations : nullptr;
}

DSP::CFilterPropertiesVariations* CAudioPluginInternalsBase::CollectBlockChanges(int frames,
    const double* const* hostValues)
{
    DSP::CFilterPropertiesVariations* pResult = nullptr;
    if (m_ParameterLock.TryLock())
    {
        pResult = CollectChanges(hostValues);
        if (pResult != nullptr)
        {
            if (m_bBlockProcessed)
            {
                pResult->GetCurrentSet().ClearChangeFlags();
                pResult->ComputeVariations(frames, &m_MaxSlopes);
            }
            else
            {
                pResult->ApplyChanges(false);
            }
        }
        m_ParameterLock.Unlock();
    }
    if (frames > 0)
        m_bBlockProcessed = true;
    return pResult;
}

void CAudioPluginInternalsBase::LockDSP()
{
    if (m_bUseDSPLock)
        m_DSPLock.Lock();
}

void CAudioPluginInternalsBase::UnlockDSP()
{
    if (m_bUseDSPLock)
        m_DSPLock.Unlock();
}

void CAudioPluginInternalsBase::EndBlock(int frames)
{
    if (m_pDSP == nullptr || m_pDSP->GetOutputDataSync() == nullptr)
        m_OutputClock.AddSamples(frames);
    CountDown(frames);
}

void CAudioPluginInternalsBase::ReleaseBlock()
{
    m_ProcessingLock.Unlock();
    m_bAudioProcessed.store(true, std::memory_order_release);
}

void CAudioPluginInternalsBase::CollectAndApply()
{
    DSP::CFilterPropertiesVariations* pChanges = CollectChanges(nullptr);
    if (pChanges != nullptr)
    {
        m_bFullCollectionDone = true;
        LockDSP();
        m_pDSP->OnParamsChanged(pChanges->GetPending());
        UnlockDSP();
    }
    m_Variations.ApplyChanges(true);
}

void CAudioPluginInternalsBase::ComputeOutputValues()
{
    if (m_pDSP == nullptr)
        return;
    LockDSP();
    m_pDSP->ComputeOutputs();
    UnlockDSP();
}

void CAudioPluginInternalsBase::Initialize(const CProcessingSetup& setup, double sampleRate)
{
    // The stream formats reaching here were checked: a finite rate in (0, 10 MHz].
    assert(std::isfinite(sampleRate) && sampleRate > 0.0 && sampleRate <= kMaxSampleRate);

    m_bAudioProcessed.store(true, std::memory_order_release);
    m_ProcessingLock.Lock();
    m_ProcessingLock.SetValue(true);

    const int maxBlockSize = std::max(0, setup.maxBlockSize);
    m_SampleRate.SetValue(sampleRate);
    m_MaxBlockSize.SetValue(maxBlockSize);
    m_MIDIControl.SetCountdownReload(static_cast<int32_t>(std::trunc(0.5 * sampleRate + maxBlockSize)));

    if (m_pDSP != nullptr)
        m_Variations.Setup(*m_pDSP, setup.variationsCount);
    m_OutputClock.SetSampleRate(sampleRate);

    // A reset to the initial state comes with the presets; nothing to return to before them.

    if (m_pDSP != nullptr)
    {
        CProcessingSetup prepared = setup;
        prepared.applyDefaults = false;
        LockDSP();
        m_pDSP->Prepare(prepared, sampleRate);
        UnlockDSP();

        const DSP::IIOConfiguration& configuration = m_pDSP->GetIOConfiguration();
        const int inputs = configuration.GetInputInfos().GetCount();
        const int outputs = configuration.GetOutputInfos().GetCount();
        m_ConnectedInputsCount.SetValue(setup.inputChannels == -1 ? inputs : setup.inputChannels);
        m_ConnectedOutputsCount.SetValue(setup.outputChannels == -1 ? outputs : setup.outputChannels);
        m_InputBussesCount.SetValue(BusCount(configuration.GetInputBuses(), inputs));
        m_OutputBussesCount.SetValue(BusCount(configuration.GetOutputBuses(), outputs));

        const DSP::IConstParamInfos& infos = m_pDSP->GetInputParamInfos();
        const int slopes = std::min(m_MaxSlopes.GetCount(), infos.GetCount());
        for (int i = 0; i < slopes; ++i)
        {
            double slope = 0.0;
            if (!DataModel::ReadMetadataParam(infos.GetAt(i).GetMetadata(), "max_slope", slope))
                slope = 0.0;
            m_MaxSlopes.SetValue(i, slope / sampleRate);
        }
    }

    m_BypassManager.AttachFilter(m_pDSP, sampleRate, setup.maxBlockSize);
    m_BypassManager.SetFadeTime(kBypassFadeMs);

    m_bFullCollectionDone = false;
    m_bBlockProcessed = false;

    if (m_pDSP != nullptr)
        CollectAndApply();
    ComputeOutputValues();
    HandOverOutputs(true);
    m_MIDIControl.ResetLastSentValues();

    m_bInitialised.store(true, std::memory_order_release);
    m_ProcessingLock.Unlock();
    m_bAudioProcessed.store(true, std::memory_order_release);
}

bool CAudioPluginInternalsBase::HasOutputObjects() const
{
    return m_OutputStrings.GetCount() > 0 || m_OutputCurves.GetCount() > 0 || m_OutputSurfaces.GetCount() > 0 ||
        m_OutputCustomProperties.GetCount() > 0;
}

bool CAudioPluginInternalsBase::HandOverOutputs(bool blocking)
{
    if (m_pDSP == nullptr)
        return true;
    const Containers::IValueVector<double>& privateValues = m_pDSP->GetHandOverParamValues();
    const int privateCount = std::min(m_PrivateOutputParams.GetCount(), privateValues.GetCount());
    for (int i = 0; i < privateCount; ++i)
        m_PrivateOutputParams.GetVector()[i].SetValue(privateValues.GetAt(i));

    if (!HasOutputObjects())
        return true;
    if (blocking)
        m_HandOverLock.Lock();
    else if (!m_HandOverLock.TryLock())
        return false;

    LockDSP();
    m_pDSP->UpdateOutputs();
    ReferDirtyOutputs(m_OutputStrings, m_pDSP->GetOutputStringValues(), m_pDSP->GetOutputStringDirtyFlags());
    ReferDirtyOutputs(m_OutputCurves, m_pDSP->GetOutputCurveValues(), m_pDSP->GetOutputCurveDirtyFlags());
    ReferDirtyOutputs(m_OutputSurfaces, m_pDSP->GetOutputSurfaceValues(), m_pDSP->GetOutputSurfaceDirtyFlags());
    ReferDirtyOutputs(m_OutputCustomProperties, m_pDSP->GetOutputCustomPropertyValues(),
        m_pDSP->GetOutputCustomPropertyDirtyFlags());
    UnlockDSP();
    m_HandOverLock.Unlock();

    NotifyChangedOutputs(m_OutputStrings);
    NotifyChangedOutputs(m_OutputCurves);
    NotifyChangedOutputs(m_OutputSurfaces);
    NotifyChangedOutputs(m_OutputCustomProperties);
    return true;
}

void CAudioPluginInternalsBase::UpdateOutputsWhenDue()
{
    DSP::IOutputDataSync& clock = GetOutputClock();
    if (!clock.IsDue())
    {
        if (m_bHandOverPending)
            m_bHandOverPending = !HandOverOutputs(false);
        return;
    }
    clock.Reset();
    CollectAndApply();
    ComputeOutputValues();
    if (Core::ICommand* pCommand = m_pOutputsUpdatedCommand.load())
        pCommand->Execute();
    m_bHandOverPending = !HandOverOutputs(false);
    if (m_bHandOverPending)
        m_bHandOverPending = !HandOverOutputs(false);
}

void CAudioPluginInternalsBase::OnOutputPump()
{
    if (m_pOutputsUpdatedCommand == nullptr || !m_bInitialised.load(std::memory_order_acquire) || m_bReadingState)
        return;
    if (m_bAudioProcessed.exchange(false, std::memory_order_acq_rel))
    {
        m_IdleTickCount = 0;
        if (m_ProcessingLock.GetValue())
            return;
    }
    else if (m_ProcessingLock.GetValue())
    {
        ++m_IdleTickCount;
        if (m_IdleTickCount >= kIdleTicksBeforePump && m_ProcessingLock.TryLock())
        {
            m_ProcessingLock.SetValue(false);
            m_IdleTickCount = 0;
            m_ProcessingLock.Unlock();
        }
        if (m_ProcessingLock.GetValue())
            return;
    }
    else
    {
        m_IdleTickCount = 0;
    }

    if (!m_ProcessingLock.TryLock())
        return;
    if (m_ProcessingLock.GetValue())
    {
        m_ProcessingLock.Unlock();
        return;
    }
    const int samples = static_cast<int>(std::trunc(m_SampleRate.GetValue() * 0.05));
    if (m_pDSP == nullptr || m_pDSP->GetOutputDataSync() == nullptr)
        m_OutputClock.AddSamples(samples);
    CountDown(samples);
    UpdateOutputsWhenDue();
    m_ProcessingLock.Unlock();
}

CAudioPluginInternals::CAudioPluginInternals(const CAudioPluginSetup& setup, const char* pFormatName)
    : CAudioPluginInternalsBase(setup, pFormatName,
          TAudioPluginConfig<CAudioPluginDllFilePaths>::GetInstance(setup.packageInfo))
{
}

CAudioPluginInternals::~CAudioPluginInternals() = default;

} // namespace Vantry::Audio::Plugin
