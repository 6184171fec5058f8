// The plug-in internals: construction, connection to the format adapter, the custom
// properties' host objects and the preparation for processing. The state, the presets, MIDI,
// the timers and the block steps are in the CAudioPluginInternals*.cpp files beside it.

#include "Vantry/Audio/Plugin/CAudioPluginInternals.h"

#include "Vantry/Audio/DSP/CIOConfiguration.h"
#include "Vantry/Audio/Plugin/AudioPluginFilePaths.h"
#include "Vantry/Audio/Plugin/BypassParamInfo.h"
#include "Vantry/Audio/Plugin/CAudioPluginInternalsParts.h"
#include "Vantry/Audio/Plugin/CDSPStateProperty.h"
#include "Vantry/Audio/Plugin/IPluginGUI.h"
#include "Vantry/Core/CAutoLock.h"
#include "Vantry/DataModel/CDataModelPersistencyPolicy.h"
#include "Vantry/System/CThread.h"

#include <cassert>
#include <cmath>
#include <cstring>
#include <memory>
#include <vector>

namespace Vantry::Audio::Plugin {

using InternalsParts::HasInputObjects;
using InternalsParts::kOutputPumpPeriodMs;
using InternalsParts::kSelfBuiltinFormat;

namespace {

constexpr int kGarbageTimerPeriodMs = 100;
constexpr int kProgramChangeTimerPeriodMs = 50;
// Ten milliseconds come to 480 samples at 48000 Hz.
constexpr double kBypassFadeMs = 10.0;
constexpr double kMaxSampleRate = 10e6;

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

// Lets the constructor read infos and counts without a null test at each use. Without a DSP, every
// instance gets the same static CNoFilter, which lives until the program ends. Calls that change a
// DSP should therefore go through m_pDSP after a null test and not through this reference.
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
    // Copies the pointers, not the texts, so the texts must stay alive while this object is read.
    // The copies give GetAt something lasting to return a reference to, as the source is a vector
    // of values.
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

// Works for any collection that offers GetCount and GetFactory, which lets the string, curve,
// surface and custom property factories share one loop for subscribing and unsubscribing.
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

// An explicit bus list wins; without one, the channels together count as a single bus. Two
// channels and no list give 1, no channels and no list give 0.
int BusCount(const Containers::IConstVector<DSP::IBusInfo>& buses, int channels)
{
    if (buses.GetCount() > 0)
        return buses.GetCount();
    return channels > 0 ? 1 : 0;
}

// Adding a half before cutting the fraction rounds values of zero or more to the nearest integer:
// 511.6 becomes 512 and 2.4 becomes 2. A plain cast would turn 1.9999 into 1.
int32_t RoundCount(double value)
{
    return static_cast<int32_t>(std::trunc(value + 0.5));
}

} // namespace

// Holds infos of its own instead of referring to the DSP's, because Disconnect deletes the DSP
// while this object still exists.
CAudioPluginInternalsBase::CParamInfoCopies::CParamInfoCopies(const DSP::IConstParamInfos& from)
{
    auto& vector = GetVector();
    vector.SetSize(from.GetCount(), true);
    for (int i = 0; i < from.GetCount(); ++i)
        vector[i].CopyFrom(from.GetAt(i));
}

// Takes ownership of the DSP and the GUI. Bypass comes first among the inputs, so DSP param i is
// input i + 1 and a DSP with three params gives the MIDI controller four inputs, while m_MaxSlopes
// counts the DSP's own params only. Input factories share m_ParameterLock and output factories
// m_HandOverLock. Members are initialised in the order of their declaration in the class, not of
// this list, so one that uses another must be declared after it.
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
    // The built-in format keeps this -1; with any other format name, or none, the end of the
    // constructor puts the global channel here.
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
    // Entry i here belongs to hand-over info i of the DSP, so the sizes must match before the loop
    // fills them.
    m_PrivateOutputParams.GetVector().SetSize(privateInfos.GetCount(), true);
    for (int i = 0; i < privateInfos.GetCount(); ++i)
    {
        DataModel::Objects::CMTCaptureParam& param = m_PrivateOutputParams.GetVector()[i];
        param.GetDescription().CopyFrom(privateInfos.GetAt(i));
        param.SetValueDirect(privateInfos.GetAt(i).GetDefault());
    }

    // 15: the custom-property initialisers.
    InstallCustomPropertyInits();

    // 16: follow the global settings.
    CAudioPluginDefaultSettings& defaults = m_StaticSettings.GetDefaultSettings();
    // The three commands are kept in members because the destructor has to take these same objects
    // off the global settings, which other instances may go on using.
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
        // One variation is enough until Initialize sets up the number that the processing setup
        // asks for.
        m_Variations.Setup(*m_pDSP, 1);
        m_Variations.SetupFromFilter(*m_pDSP, 1);
    }
    m_History.SetMaximumCount(m_Options.historyMaxCount);
    m_History.SetIncrementalRestore(true);

    // 20: the global settings, set up by the first instance of the process.
    defaults.SetDefaultOutputRefreshRate(setup.defaultOutputRefreshRate);
    // The default refresh rate is set before this call because a Load resets the live rate to that
    // default. In the other order it would fall back to the earlier one, which starts at 50.
    m_StaticSettings.SetupParams(m_InputParamInfos, m_OutputParamInfos);
    // The handlers are called by hand once, so this instance takes up the current global settings
    // without waiting for a change event.
    OnInputCCSettingsChanged();
    OnOutputCCSettingsChanged();
    SetOutputRefreshRate(defaults.GetOutputRefreshRate());

    // 21-23: the preset banks.
    ScanFactoryPresets();
    DecideDefaultPresetMode();
    UpdateUserPresets();

    // 24: the DSP lock guards a DSP with an internal state.
    m_bUseDSPLock = m_pDSP != nullptr && m_pDSP->GetInternalState() != nullptr;

    // 25, 26: the instance loop and its garbage timer.
    m_InstanceLoop.SetThreadName("instance loop");
    m_InstanceLoop.Start();
    if (HasInputObjects(dsp))
    {
        // With this option the release of custom property values is tied to the thread that runs
        // this constructor, so the object has to be created on the GUI thread.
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
    // These counts come from the DSP's process info, or are 0 without a DSP, and stand until
    // Initialize stores those of the actual setup.
    m_ConnectedOutputsCount.SetValue(dsp.GetProcessInfo().GetOutputInfos().GetCount());

    // 28: the program-change timer, unless the GUI idle command runs the program changes.
    if (!m_Options.programChangeOnGUIThread)
    {
        // Either this timer or the idle command published by Connect carries out program changes;
        // the same option decides both, so they do not compete.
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
    // Must come first: it stops the loop's timers and cuts the models and the GUI off from the
    // members deleted below. If Disconnect was already called, it returns at once.
    Disconnect();
    delete m_pGUI;
    m_pGUI = nullptr;
    // Disconnect has already deleted the DSP and cleared the pointer, so this normally deletes
    // null, which does nothing.
    delete m_pDSP;
    m_pDSP = nullptr;
    // Goes after the GUI, which was given this pointer through the connections record.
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

// Fills the empty info that the initialiser list allocated. It has to run before SetupParams
// receives the joined input infos.
void CAudioPluginInternalsBase::BuildBypassParam()
{
    SetupBypassParamInfo(m_BypassParamInfos.GetItem(0));
}

// Reached through the connections record, and only when the DSP has an internal state. The
// property works on the DSP itself and so gets the address of the lock that guards it; the caller
// owns the result.
DataModel::Objects::ICaptureCustomProperty* CAudioPluginInternalsBase::CreateCustomProperty()
{
    return new CDSPStateProperty(m_pDSP, &m_DSPLock);
}

AppEngine::ISkinModel* CAudioPluginInternalsBase::GetHostObjectsModel()
{
    return m_PluginModel.GetGlobalModel();
}

// Takes a snapshot of the published values, so it is only as recent as the last Initialize. Counts
// are rounded back to integers because they pass through doubles.
SAudioInitRecord CAudioPluginInternalsBase::GetAudioInitRecord() const
{
    SAudioInitRecord record;
    record.sampleRate = m_SampleRate.GetValue();
    record.maxBlockSize = RoundCount(m_MaxBlockSize.GetValue());
    record.connectedInputsCount = RoundCount(m_ConnectedInputsCount.GetValue());
    record.connectedOutputsCount = RoundCount(m_ConnectedOutputsCount.GetValue());
    record.inputBussesCount = RoundCount(m_InputBussesCount.GetValue());
    record.outputBussesCount = RoundCount(m_OutputBussesCount.GetValue());
    return record;
}

// Covers two cases: the initialiser serves values made later, while the value each factory already
// holds is replaced here by a copy that has the host objects.
void CAudioPluginInternalsBase::InstallCustomPropertyInits()
{
    for (int i = 0; i < m_InputCustomProperties.GetCount(); ++i)
    {
        auto& factory = m_InputCustomProperties.GetFactory(i);
        auto* pInit = new CAudioPluginCustomPropertyInit(*this);
        // The info is connected before the factory gets the initialiser, so that a value created
        // at once finds it set.
        pInit->Connect(factory.GetInfo());
        factory.SetValueInitialiser(pInit);
        // Host objects only: there is no audio set-up yet.
        auto* pValue = &const_cast<DataModel::Objects::IDynamicPropertyValue&>(factory.GetValue());
        ExposeHostObjectsThroughMTProxy(*pValue, &factory.GetInfo(), GetHostObjectsModel(), nullptr);
        factory.AdoptValue(pValue);
    }
}

// Makes the custom property values let go of the host objects they got from the global model.
// Disconnect calls it while that model is still connected and the DSP, which holds the output
// values, still exists.
void CAudioPluginInternalsBase::ReleaseHostObjects()
{
    for (int i = 0; i < m_InputCustomProperties.GetCount(); ++i)
    {
        using CFactory = CInputCustomPropertyFactories::Factory;
        // Works on the current item itself and not on a copy, because the references to be dropped
        // are held by the live value.
        const CFactory::Item* pItem = m_InputCustomProperties.GetFactory(i).GetCurrentItem();
        if (pItem == nullptr)
            continue;
        auto& value = const_cast<DataModel::Objects::IDynamicPropertyValue&>(*CFactory::ItemKind::AddressOf(pItem));
        if (auto* pObjects = static_cast<IPreferencesConnect*>(value.QueryInterface(kPreferencesConnectId)))
            pObjects->Disconnect();
        if (auto* pMetadata = static_cast<IMetadataConnect*>(value.QueryInterface(kMetadataConnectId)))
            pMetadata->Disconnect();
    }
    // Without a DSP there are no output values; the inputs above belong to this object and are
    // handled either way.
    if (m_pDSP == nullptr)
        return;
    const auto& outputs = m_pDSP->GetOutputCustomPropertyValues();
    for (int i = 0; i < outputs.GetCount(); ++i)
    {
        auto& value = const_cast<DataModel::Objects::IDynamicPropertyValue&>(outputs.GetAt(i));
        if (auto* pObjects = static_cast<IPreferencesConnect*>(value.QueryInterface(kPreferencesConnectId)))
            pObjects->Disconnect();
    }
}

// Brings existing custom property values up to date after the sample rate, block size or channel
// counts changed. The record is read after Initialize has stored these, so the order there
// matters.
void CAudioPluginInternalsBase::HandAudioSetupToCustomProperties()
{
    Core::CAutoLock lock(m_ParameterLock);
    const SAudioInitRecord record = GetAudioInitRecord();
    for (int i = 0; i < m_InputCustomProperties.GetCount(); ++i)
    {
        auto& factory = m_InputCustomProperties.GetFactory(i);
        // A copy is changed and installed: the audio thread may hold the current value.
        std::unique_ptr<DataModel::Objects::IDynamicPropertyValue> pValue(
            &const_cast<DataModel::Objects::IDynamicPropertyValue&>(factory.GetValue()));
        bool changed = false;
        if (auto* pRate = static_cast<ISampleRate*>(pValue->QueryInterface(kSampleRateId)))
        {
            const double current = pRate->GetSampleRate();
            // A value that already has this rate is not touched, so going from 48000 to 48000
            // causes no needless replacement, while 44100 to 48000 does.
            if (current < record.sampleRate || current > record.sampleRate)
            {
                pRate->SetSampleRate(record.sampleRate);
                changed = true;
            }
        }
        if (auto* pInit = static_cast<IAudioInit*>(pValue->QueryInterface(kAudioInitId)))
        {
            // This interface takes the whole record, in which a count or the block size may differ
            // even at the same rate, so it counts as a change each time.
            pInit->SetAudioInit(record);
            changed = true;
        }
        // Ownership passes to the factory only for a changed copy; an unchanged one is deleted by
        // the unique_ptr.
        if (changed)
            factory.AdoptValue(pValue.release());
    }
}

// Fills the connections record with addresses, mostly of this object's members, and then hands it
// to the models and the GUI. They see live objects and not copies, so the params passed in must
// stay valid until Disconnect.
void CAudioPluginInternalsBase::Connect(IPluginParams* pInputParams, IPluginParams* pOutputParams,
    Core::ICommand* pInputChangedCommand, Core::ICommand* pOutputsUpdatedCommand)
{
    CGUIConnections& record = m_Connections;
    // The setup's own description wins over the DSP's, and an empty one serves when neither
    // exists, so this pointer is never null. The package and process info pointers can be.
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
    // The presets manager comes with the preset banks.
    record.pPresetsManager = this;
    record.pFilePaths = &m_StaticSettings.GetFilePaths();
    record.pSampleRate = &m_SampleRate;
    record.pMaxBlockSize = &m_MaxBlockSize;
    record.options = m_Options;
    // Published only when an option moves work to the GUI thread; otherwise the instance loop does
    // that work and the pointer is null.
    record.pGUIIdleCommand = m_Options.customPropertiesOnGUIThread || m_Options.programChangeOnGUIThread
        ? &m_GUIIdleCommand
        : nullptr;
    record.pCustomPropInitFactory = &m_CustomPropInitFactory;
    // Offered only for a DSP with an internal state, because the property that
    // CreateCustomProperty makes stands for that state.
    record.pCustomPropertyFactory = m_bUseDSPLock ? this : nullptr;
    m_MIDIControl.SetInputParams(pInputParams);

    // The record has to be complete by now, since the models and then the GUI receive its address.
    m_PluginModel.Connect(&m_Connections);
    if (m_pGUI != nullptr)
        m_pGUI->Connect(&m_Connections);

    m_pInputChangedCommand = pInputChangedCommand;
    // Needs the command stored just above. Subscribing after both Connect calls keeps changes made
    // during them from reaching the command.
    SubscribeInputChanged(true);
    m_pOutputsUpdatedCommand = pOutputsUpdatedCommand;
}

void CAudioPluginInternalsBase::SubscribeInputChanged(bool add)
{
    // With no command there was no subscription, so both adding and removing do nothing.
    if (m_pInputChangedCommand == nullptr)
        return;
    ForEachListener(m_InputStrings, m_pInputChangedCommand, add);
    ForEachListener(m_InputCurves, m_pInputChangedCommand, add);
    ForEachListener(m_InputSurfaces, m_pInputChangedCommand, add);
    ForEachListener(m_InputCustomProperties, m_pInputChangedCommand, add);
}

// Takes down what the constructor and Connect built, in an order that keeps each object alive
// until its users are gone: timers, subscriptions, host objects, GUI, models, then the DSP. The
// flag set at the end makes a second call, such as the one from the destructor, return at once.
void CAudioPluginInternalsBase::Disconnect()
{
    if (m_bDisconnected)
        return;

    // The instance loop's timers, then the loop itself.
    RemoveTimer(m_pGarbageTimer);
    RemoveTimer(m_pOutputPump);
    RemoveTimer(m_pProgramChangeTimer);
    // Stopped before anything is released, because the timer handlers use the factories, models
    // and DSP taken down below.
    m_InstanceLoop.Stop();

    // Has to run before the pointer is cleared, as SubscribeInputChanged does nothing for a null
    // command.
    SubscribeInputChanged(false);
    m_pInputChangedCommand = nullptr;

    ReleaseHostObjects();

    m_pOutputsUpdatedCommand = nullptr;
    // The GUI is disconnected before the models, the reverse of Connect, so it lets go of the
    // record while the models are still in place.
    if (m_pGUI != nullptr)
        m_pGUI->Connect(nullptr);
    m_MIDIControl.SetInputParams(nullptr);

    // The plug-in model's models refer to the DSP's outputs: they go before the DSP does.
    m_PluginModel.Connect(nullptr);

    {
        // A global settings change on another thread may be setting the DSP's clock.
        Core::CAutoLock lock(m_DSPLock);
        delete m_pDSP;
        // Cleared under the same lock as the delete, so another thread holding the lock finds
        // either a live DSP or null.
        m_pDSP = nullptr;
    }
    m_Variations.ResetBoth();

    for (int i = 0; i < m_InputCustomProperties.GetCount(); ++i)
        m_InputCustomProperties.GetFactory(i).UnpinReleaseThread();
    // The factories are unpinned first because this last collection runs on whichever thread
    // disconnects, not necessarily the one recorded in the constructor.
    CollectGarbage(true);

    {
        // The user banks that scans replaced go; the current one stays for the internals' life.
        Core::CAutoLock lock(m_PresetLock);
        // With three banks the first two are erased and the last stays. The test for an empty
        // vector is needed because end() - 1 is not valid there.
        if (!m_UserBanks.empty())
            m_UserBanks.erase(m_UserBanks.begin(), m_UserBanks.end() - 1);
    }

    m_bDisconnected = true;
}

// Prepares for processing at a given rate and may be called again for a new one. It holds the
// processing lock throughout, publishes the rate and sizes, prepares the DSP, and then runs one
// pass from input values to output values so that the outputs fit the new setup before the first
// block.
void CAudioPluginInternalsBase::Initialize(const CProcessingSetup& setup, double sampleRate)
{
    // The stream formats reaching here were checked: a finite rate in (0, 10 MHz].
    assert(std::isfinite(sampleRate) && sampleRate > 0.0 && sampleRate <= kMaxSampleRate);

    m_bAudioProcessed.store(true, std::memory_order_release);
    m_ProcessingLock.Lock();
    m_ProcessingLock.SetValue(true);
    // The clocks are this thread's now: a rate changed before applies to the new sample rate.
    ApplyRequestedRefreshRate();

    // A negative block size is published as 0 and adds nothing to the countdown below.
    const int maxBlockSize = std::max(0, setup.maxBlockSize);
    m_SampleRate.SetValue(sampleRate);
    m_MaxBlockSize.SetValue(maxBlockSize);
    // The countdown is half a second plus one block, in samples: 48000 Hz and 512 samples give
    // 24512.
    m_MIDIControl.SetCountdownReload(static_cast<int32_t>(std::trunc(0.5 * sampleRate + maxBlockSize)));

    if (m_pDSP != nullptr)
        m_Variations.Setup(*m_pDSP, setup.variationsCount);
    m_OutputClock.SetSampleRate(sampleRate);

    if (setup.applyDefaults)
        LoadDefaultPreset();

    if (m_pDSP != nullptr)
    {
        CProcessingSetup prepared = setup;
        // The defaults were already loaded above when asked for, so the DSP gets a copy of the
        // setup with the flag off and does not apply them again.
        prepared.applyDefaults = false;
        LockDSP();
        m_pDSP->Prepare(prepared, sampleRate);
        UnlockDSP();

        // Read after Prepare, so that the counts describe the configuration the DSP uses for this
        // setup.
        const DSP::IIOConfiguration& configuration = m_pDSP->GetIOConfiguration();
        const int inputs = configuration.GetInputInfos().GetCount();
        const int outputs = configuration.GetOutputInfos().GetCount();
        // A channel count of -1 means the setup leaves it open, and the DSP's own count is used;
        // any other number, 0 included, is taken as it is.
        m_ConnectedInputsCount.SetValue(setup.inputChannels == -1 ? inputs : setup.inputChannels);
        m_ConnectedOutputsCount.SetValue(setup.outputChannels == -1 ? outputs : setup.outputChannels);
        m_InputBussesCount.SetValue(BusCount(configuration.GetInputBuses(), inputs));
        m_OutputBussesCount.SetValue(BusCount(configuration.GetOutputBuses(), outputs));

        const DSP::IConstParamInfos& infos = m_pDSP->GetInputParamInfos();
        // The smaller count bounds the loop. Index i is a DSP param here, without the offset of
        // one that Bypass causes in the joined inputs.
        const int slopes = std::min(m_MaxSlopes.GetCount(), infos.GetCount());
        for (int i = 0; i < slopes; ++i)
        {
            double slope = 0.0;
            // A param without this metadata item gets 0, whatever the failed read may have left in
            // the variable.
            if (!DataModel::ReadMetadataParam(infos.GetAt(i).GetMetadata(), "max_slope", slope))
                slope = 0.0;
            // Dividing by the sample rate turns the metadata figure into a step per sample: 96 at
            // 48000 Hz becomes 0.002.
            m_MaxSlopes.SetValue(i, slope / sampleRate);
        }
    }

    m_BypassManager.AttachFilter(m_pDSP, sampleRate, setup.maxBlockSize);
    m_BypassManager.SetFadeTime(kBypassFadeMs);

    m_bFullCollectionDone = false;
    m_bBlockProcessed = false;

    // Comes after the rate, block size and counts are stored, because the record handed out is
    // built from them.
    HandAudioSetupToCustomProperties();

    // Inputs are collected and applied before the outputs are computed and handed over; the other
    // order would publish outputs that belong to the old input values.
    if (m_pDSP != nullptr)
        CollectAndApply();
    ComputeOutputValues();
    HandOverOutputs(true);
    m_MIDIControl.ResetLastSentValues();

    // The release store comes after the whole setup, so a thread that reads true with an acquire
    // load also sees the prepared state.
    m_bInitialised.store(true, std::memory_order_release);
    m_ProcessingLock.Unlock();
    m_bAudioProcessed.store(true, std::memory_order_release);
}

void CAudioPluginInternalsBase::ResetDSP()
{
    if (m_pDSP == nullptr)
        return;
    // Takes the processing lock and then the DSP lock, the same order as in Initialize; code that
    // needs both must keep to it, or two threads could block each other.
    m_ProcessingLock.Lock();
    LockDSP();
    m_pDSP->Reset();
    UnlockDSP();
    m_ProcessingLock.Unlock();
}

// Supplies the base with the settings object that GetInstance returns for this package. The base
// keeps a reference to it and uses it as late as its destructor, so the settings must outlive the
// instance.
CAudioPluginInternals::CAudioPluginInternals(const CAudioPluginSetup& setup, const char* pFormatName)
    : CAudioPluginInternalsBase(setup, pFormatName,
          TAudioPluginConfig<CAudioPluginDllFilePaths>::GetInstance(setup.packageInfo))
{
}

CAudioPluginInternals::~CAudioPluginInternals() = default;

} // namespace Vantry::Audio::Plugin
