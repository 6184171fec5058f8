#include "Vantry/Audio/Plugin/CAudioPluginInternals.h"

#include "Vantry/Audio/DSP/CIOConfiguration.h"
#include "Vantry/Audio/Plugin/AudioPluginFilePaths.h"
#include "Vantry/Audio/Plugin/BypassParamInfo.h"
#include "Vantry/Audio/Plugin/CDSPStateProperty.h"
#include "Vantry/Audio/Plugin/PluginStateSerializers.h"
#include "Vantry/Audio/Plugin/IPluginGUI.h"
#include "Vantry/Containers/CNamedAttributes.h"
#include "Vantry/Core/CAutoLock.h"
#include "Vantry/DataModel/CDataModelPersistencyPolicy.h"
#include "Vantry/Serialization/ApplicativeContext.h"
#include "Vantry/Serialization/CEmptyDataObject.h"
#include "Vantry/Serialization/CXmlBaseDataObject.h"
#include "Vantry/Serialization/CXmlDataObject.h"
#include "Vantry/Serialization/ContainerStoredForm.h"
#include "Vantry/Serialization/SaveXmlFileReplacing.h"
#include "Vantry/Serialization/StrictValueReading.h"
#include "Vantry/System/FileSystemUtilities.h"
#include "Vantry/System/RootPaths.h"
#include "Vantry/System/CSortedDirectoryWalker.h"
#include "Vantry/System/CThread.h"
#include "Vantry/System/PathUtilities.h"

#include <cassert>
#include <cmath>
#include <cstring>
#include <filesystem>
#include <memory>
#include <string>
#include <optional>
#include <utility>

#include <tinyxml2.h>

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


constexpr int32_t kStateVersion = 4;
constexpr const char* kStateRoot = "Preset";
constexpr const char* kPresetExtension = ".preset";
constexpr const char* kDefaultPresetName = "Default";
constexpr std::uintmax_t kMaxPresetFileSize = 64u * 1024u * 1024u;

// A new copy the caller frees with delete[].
char* CopyText(const char* pText)
{
    const size_t length = std::strlen(pText);
    char* pCopy = new char[length + 1];
    std::memcpy(pCopy, pText, length + 1);
    return pCopy;
}

bool SameFolders(const Containers::IFolder<int>& a, const Containers::IFolder<int>& b)
{
    if (std::strcmp(a.GetName(), b.GetName()) != 0 || a.GetItems().GetCount() != b.GetItems().GetCount() ||
        a.GetSubFolders().GetCount() != b.GetSubFolders().GetCount())
        return false;
    for (int i = 0; i < a.GetItems().GetCount(); ++i)
    {
        if (a.GetItems().GetAt(i) != b.GetItems().GetAt(i))
            return false;
    }
    for (int i = 0; i < a.GetSubFolders().GetCount(); ++i)
    {
        if (!SameFolders(a.GetSubFolders().GetAt(i), b.GetSubFolders().GetAt(i)))
            return false;
    }
    return true;
}

template <class CList>
bool SamePaths(const CList& a, const CList& b)
{
    if (a.GetCount() != b.GetCount())
        return false;
    for (int i = 0; i < a.GetCount(); ++i)
    {
        if (std::strcmp(a.GetVector()[i].GetPath(), b.GetVector()[i].GetPath()) != 0)
            return false;
    }
    return true;
}
constexpr const char* kSettingPrefix = "setting";

bool IsContext(const Containers::IConstNamedAttributes* pContext, const char* pName)
{
    const char* pValue = Serialization::GetApplicativeContext(pContext);
    return pValue != nullptr && std::strcmp(pValue, pName) == 0;
}

// A preset file's document, root "Preset" in mode 0, read or written under the context name
// ("Preset" when null).
class CPresetDocument
{
public:
    explicit CPresetDocument(const char* pContextName) : m_Document(kStateRoot, 0)
    {
        m_Context.SetValue(Serialization::kApplicativeContextKey,
            pContextName != nullptr ? pContextName : Serialization::kApplicativeContextPreset);
        m_Document.SetContext(&m_Context);
    }
    Serialization::CXmlDataObject& Get() { return m_Document; }
    bool IsInit() const { return IsContext(&m_Context, Serialization::kApplicativeContextInit); }

private:
    Containers::CNamedAttributes m_Context;
    Serialization::CXmlDataObject m_Document;
};

int32_t RoundCount(double value)
{
    return static_cast<int32_t>(std::trunc(value + 0.5));
}

template <class TFactories>
void CaptureAll(TFactories& factories, bool begin)
{
    for (int i = 0; i < factories.GetCount(); ++i)
    {
        if (begin)
            factories.GetFactory(i).BeginCapture();
        else
            factories.GetFactory(i).EndCapture();
    }
}

template <class TFactories>
void ResetAll(TFactories& factories)
{
    for (int i = 0; i < factories.GetCount(); ++i)
    {
        auto& factory = factories.GetFactory(i);
        factory.SetValue(TFactories::Kind::Default(factory.GetInfo()));
    }
}

// Reads the child; a complete stream without it (or with a plain value in its place) lets
// the reader reset itself from the empty data object.
void ReadChild(Serialization::IReadDataStream& stream, const char* pName, Serialization::IDeSerialize& reader,
    Serialization::IReadDataStream& empty)
{
    if (stream.ReadObject(pName, reader) || stream.IsIncremental())
        return;
    if (Serialization::ProbeStoredEntry(stream, pName) != Serialization::EStoredEntry::eObject)
        reader.DeSerialize(empty);
}

Serialization::ISerializable& AsSerializable(IMIDICCSetting& setting)
{
    return dynamic_cast<Serialization::ISerializable&>(setting);
}

Serialization::ISerializable& AsSerializable(CMIDICCSetting& setting)
{
    return setting;
}

// A settings vector in the vector form under "setting": its size never changes on reading.
// Reading in check mode fails on the first present entry that does not read.
template <class TVector>
class TSettingsVectorStream : public virtual Serialization::ISerializable
{
public:
    explicit TSettingsVectorStream(TVector& settings, EStateReadMode mode = EStateReadMode::eApply)
        : m_Settings(settings), m_Mode(mode)
    {
    }
    bool Serialize(Serialization::IWriteDataStream& stream) const override
    {
        const int count = m_Settings.GetCount();
        bool result = stream.WriteInt32(Serialization::MakeContainerCountName(kSettingPrefix).GetString(), count);
        for (int i = 0; i < count; ++i)
            result = stream.WriteObject(Serialization::MakeContainerItemName(kSettingPrefix, i).GetString(),
                         AsSerializable(Element(i))) && result;
        return result;
    }
    bool DeSerialize(Serialization::IReadDataStream& stream) override
    {
        bool result = true;
        for (int i = 0; i < m_Settings.GetCount(); ++i)
        {
            const Core::CCharString name = Serialization::MakeContainerItemName(kSettingPrefix, i);
            if (m_Mode == EStateReadMode::eCheck &&
                Serialization::ProbeStoredEntry(stream, name.GetString()) == Serialization::EStoredEntry::eAbsent)
                continue;
            result = stream.ReadObject(name.GetString(), AsSerializable(Element(i))) && result;
        }
        return result || (m_Mode == EStateReadMode::eApply && stream.IsIncremental());
    }

private:
    auto& Element(int index) const
    {
        if constexpr (requires { m_Settings.GetAt(index); })
            return m_Settings.GetAt(index);
        else
            return m_Settings[index];
    }

    TVector& m_Settings;
    EStateReadMode m_Mode;
};

} // namespace

System::CRootPathList CAudioPluginInternalsBase::PresetRoots() const
{
    System::CRootPathList roots;
    const IAudioPluginDataPath& paths = m_StaticSettings.GetFilePaths();
    roots.SetSize(2, true);
    roots[0] = paths.GetFactoryPresetsPath();
    roots[1] = paths.GetUserPresetsPath();
    for (int i = 0; i < roots.GetCount(); ++i)
        System::NormalizePath(roots[i]);
    return roots;
}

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

    // 15: the custom-property initialisers.
    InstallCustomPropertyInits();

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
    ScanFactoryPresets();
    DecideDefaultPresetMode();
    UpdateUserPresets();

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
    auto& self = const_cast<CAudioPluginInternalsBase&>(*this);
    const bool preset = IsContext(stream.GetContext(), Serialization::kApplicativeContextPreset);
    bool result = stream.WriteInt32("version", kStateVersion);

    if (!preset)
    {
        Core::CAutoLock lock(self.m_PresetLock);
        result = stream.WriteString("progName", m_CurrentPresetName.GetString()) && result;
        Core::CCharString path(m_CurrentPresetPath.GetString());
        const int root = System::FindContainingRootPath(PresetRoots(), path);
        System::ReplaceBackslashes(path);
        result = stream.WriteString("currentPresetFilePath", path.GetString()) && result;
        result = stream.WriteInt32("currentPresetFileRoot", root) && result;
    }

    const bool inputDefault = m_InputCCFollowsGlobal.GetValue();
    result = stream.WriteBool("MIDIInputDefault", inputDefault) && result;
    if (!inputDefault)
        result = stream.WriteObject("MIDIInputSettings", TSettingsVectorStream(self.m_MIDIController.GetInputCCSettings()))
            && result;
    const bool outputDefault = m_OutputCCFollowsGlobal.GetValue();
    result = stream.WriteBool("MIDIOutputDefault", outputDefault) && result;
    if (!outputDefault)
        result = stream.WriteObject("MIDIOutputSettings",
                     TSettingsVectorStream(self.m_MIDIController.GetOutputCCSettings())) && result;
    if (!preset)
        result = stream.WriteInt32("MIDIProgramChangeChannel", m_ProgramChangeChannel.GetValue()) && result;

    IPluginParams* pParams = m_Connections.pInputParams;
    if (pParams != nullptr && m_DSPInputParamInfos.GetCount() > 0)
        result = stream.WriteObject("inputParams", CInputParamsSerializer(*pParams)) && result;
    if (self.m_InputStrings.GetCount() > 0)
        result = stream.WriteObject("inputStrings", CInputStringsSerializer(self.m_InputStrings)) && result;
    if (self.m_InputCurves.GetCount() > 0)
        result = stream.WriteObject("inputCurves", TInputObjectsSerializer(self.m_InputCurves)) && result;
    if (self.m_InputSurfaces.GetCount() > 0)
        result = stream.WriteObject("inputSurfaces", TInputObjectsSerializer(self.m_InputSurfaces)) && result;
    if (self.m_InputCustomProperties.GetCount() > 0)
        result = stream.WriteObject("inputCustomProperties", TInputObjectsSerializer(self.m_InputCustomProperties))
            && result;

    if (m_bUseDSPLock)
    {
        Core::CAutoLock lock(self.m_DSPLock);
        Serialization::ISerializable* pState = m_pDSP != nullptr ? m_pDSP->GetInternalState() : nullptr;
        if (pState != nullptr)
            result = stream.WriteObject("internalDSPState", *pState) && result;
    }

    result = stream.WriteObject("model", m_PluginModel) && result;
    if (const auto* pGUIState = dynamic_cast<const Serialization::ISerializable*>(m_pGUI))
        result = stream.WriteObject("GUI", *pGUIState) && result;
    return result;
}

bool CAudioPluginInternalsBase::WriteState(Serialization::IWriteDataStream& stream) const
{
    if (!m_Options.saveState)
        return true;
    return Serialize(stream);
}

bool CAudioPluginInternalsBase::ReadState(Serialization::IReadDataStream& stream)
{
    if (auto* pXml = dynamic_cast<Serialization::CXmlBaseDataObject*>(&stream))
    {
        const tinyxml2::XMLElement* pRoot = pXml->GetElement();
        if (pRoot == nullptr || std::strcmp(pRoot->Name(), kStateRoot) != 0)
            return false;
    }
    if (!stream.IsIncremental() && !CheckState(stream))
        return false;
    return DeSerialize(stream);
}

bool CAudioPluginInternalsBase::CheckState(Serialization::IReadDataStream& stream)
{
    using Serialization::EStoredEntry;
    int32_t integer = 0;
    bool flag = false;
    for (const char* pName : {"version", "currentPresetFileRoot", "MIDIProgramChangeChannel"})
    {
        if (Serialization::ProbeStoredEntry(stream, pName) != EStoredEntry::eAbsent &&
            !Serialization::ReadStrictInt32(stream, pName, integer))
            return false;
    }
    for (const char* pName : {"MIDIInputDefault", "MIDIOutputDefault"})
    {
        if (Serialization::ProbeStoredEntry(stream, pName) != EStoredEntry::eAbsent &&
            !Serialization::ReadStrictBool(stream, pName, flag))
            return false;
    }
    for (const char* pName : {"progName", "currentPresetFilePath"})
    {
        if (Serialization::ProbeStoredEntry(stream, pName) == EStoredEntry::eObject)
            return false;
    }

    // The settings are read into copies of the current ones.
    CMIDICCSettings inputSettings;
    CMIDICCSettings outputSettings;
    inputSettings.SetSize(m_MIDIController.GetInputCCSettings().GetCount(), true);
    outputSettings.SetSize(m_MIDIController.GetOutputCCSettings().GetCount(), true);
    TSettingsVectorStream inputs(inputSettings, EStateReadMode::eCheck);
    TSettingsVectorStream outputs(outputSettings, EStateReadMode::eCheck);
    IPluginParams* pParams = m_Connections.pInputParams;
    std::optional<CInputParamsSerializer> params;
    if (pParams != nullptr)
        params.emplace(*pParams, EStateReadMode::eCheck);
    CInputStringsDeSerializer strings(m_InputStrings, EStateReadMode::eCheck);
    TInputObjectsDeSerializer curves(m_InputCurves, nullptr, EStateReadMode::eCheck);
    TInputObjectsDeSerializer surfaces(m_InputSurfaces, nullptr, EStateReadMode::eCheck);
    TInputObjectsDeSerializer properties(m_InputCustomProperties, nullptr, EStateReadMode::eCheck);
    const std::pair<const char*, Serialization::IDeSerialize*> children[] = {
        {"MIDIInputSettings", &inputs},
        {"MIDIOutputSettings", &outputs},
        {"inputParams", params ? &*params : nullptr},
        {"inputStrings", &strings},
        {"inputCurves", &curves},
        {"inputSurfaces", &surfaces},
        {"inputCustomProperties", &properties},
        {"internalDSPState", nullptr},
        {"model", nullptr},
        {"GUI", nullptr},
    };
    for (const auto& [pName, pReader] : children)
    {
        const EStoredEntry entry = Serialization::ProbeStoredEntry(stream, pName);
        if (entry == EStoredEntry::eValue)
            return false;
        if (entry == EStoredEntry::eObject && pReader != nullptr && !stream.ReadObject(pName, *pReader))
            return false;
    }
    return true;
}

bool CAudioPluginInternalsBase::DeSerialize(Serialization::IReadDataStream& stream)
{
    // 1, 2
    m_bReadingState.store(true, std::memory_order_release);
    m_MIDIControl.ResetLastSentValues();
    if (m_pGUI != nullptr)
        m_pGUI->BeginStateLoad();
    m_PluginModel.SetEnabled(false);

    // 3, 4
    int32_t version = 0;
    if (!stream.ReadInt32("version", version))
        version = 0;
    SetCaptureOfInputs(true);

    // 5
    const Containers::IConstNamedAttributes* pContext = stream.GetContext();
    const bool preset = IsContext(pContext, Serialization::kApplicativeContextPreset);
    if (!preset && !IsContext(pContext, Serialization::kApplicativeContextInit))
        ReadPresetNameAndPath(stream);

    bool stateRead = false;
    {
        // 6-11
        Core::CAutoLock lock(m_ParameterLock);
        ReadMIDISettings(stream, true);
        ReadMIDISettings(stream, false);
        if (!preset)
        {
            int32_t channel = m_ProgramChangeChannel.GetValue();
            if (!stream.ReadInt32("MIDIProgramChangeChannel", channel) && !stream.IsIncremental() &&
                std::strcmp(m_Connections.GetFormatName(), kSelfBuiltinFormat) != 0)
                channel = m_StaticSettings.GetDefaultSettings().GetProgramChangeChannel();
            m_ProgramChangeChannel.SetValue(channel);
        }
        ReadInputObjects(stream, version);
        if (m_bUseDSPLock && (version > 3 || stream.IsIncremental()))
        {
            Core::CAutoLock dspLock(m_DSPLock);
            Serialization::ISerializable* pState = m_pDSP != nullptr ? m_pDSP->GetInternalState() : nullptr;
            if (pState != nullptr)
                stateRead = stream.ReadObject("internalDSPState", *pState);
        }
    }

    // 12
    Serialization::CEmptyDataObject empty(stream.IsIncremental(), pContext);
    ReadChild(stream, "model", m_PluginModel, empty);
    if (auto* pGUIState = dynamic_cast<Serialization::ISerializable*>(m_pGUI))
        ReadChild(stream, "GUI", *pGUIState, empty);

    // 13-15
    m_PluginModel.SetEnabled(true);
    if (m_pGUI != nullptr)
        m_pGUI->EndStateLoad();
    SetCaptureOfInputs(false);
    (void)stateRead;
    m_bReadingState.store(false, std::memory_order_release);
    return true;
}

void CAudioPluginInternalsBase::PushHistoryState()
{
    if (m_pGUI == nullptr || !m_pGUI->PushHistoryState())
        m_History.PushState();
}

void CAudioPluginInternalsBase::SetCaptureOfInputs(bool begin)
{
    IPluginParams* pParams = m_Connections.pInputParams;
    if (begin && pParams != nullptr)
    {
        for (int i = 0; i < pParams->GetCount(); ++i)
            pParams->GetAt(i).BeginCapture();
    }
    CaptureAll(m_InputStrings, begin);
    CaptureAll(m_InputCurves, begin);
    CaptureAll(m_InputSurfaces, begin);
    CaptureAll(m_InputCustomProperties, begin);
    if (!begin && pParams != nullptr)
    {
        for (int i = 0; i < pParams->GetCount(); ++i)
            pParams->GetAt(i).EndCapture();
    }
}

void CAudioPluginInternalsBase::ReadPresetNameAndPath(Serialization::IReadDataStream& stream)
{
    bool nameChanged = false;
    bool pathChanged = false;
    {
        Core::CAutoLock lock(m_PresetLock);
        char* pName = nullptr;
        if (stream.ReadString("progName", pName))
        {
            const Core::CCharString name(pName, true);
            nameChanged = std::strcmp(name.GetString(), m_CurrentPresetName.GetString()) != 0;
            m_CurrentPresetName = name.GetString();
        }

        Core::CCharString path;
        char* pStoredPath = nullptr;
        const bool pathRead = stream.ReadString("currentPresetFilePath", pStoredPath);
        const Core::CCharString storedPath(pStoredPath != nullptr ? pStoredPath : "");
        delete[] pStoredPath;
        if (pathRead || stream.IsIncremental())
        {
            const System::CRootPathList roots = PresetRoots();
            Core::CCharString relative(m_CurrentPresetPath.GetString());
            int32_t root = System::FindContainingRootPath(roots, relative);
            stream.ReadInt32("currentPresetFileRoot", root);
            path = pathRead ? storedPath : relative;
            System::NormalizePath(path);
            if (!path.IsEmpty())
            {
                const Core::CCharString stored(path);
                System::FindRootPathIndex(roots, path, false, root);
                if (m_Options.defaultPresetMode == 1 && !System::PathExists(path.GetString()))
                {
                    Core::CCharString moved(m_StaticSettings.GetFilePaths().GetFactoryPresetsPath());
                    System::AppendPathComponent(moved, "Factory Presets");
                    System::AppendPathComponent(moved, stored.GetString());
                    if (System::PathExists(moved.GetString()))
                        path = moved;
                }
            }
        }
        pathChanged = std::strcmp(path.GetString(), m_CurrentPresetPath.GetString()) != 0;
        m_CurrentPresetPath = path.GetString();
    }
    if (pathChanged)
        UpdateCurrentPresetIndex();
    else if (nameChanged)
        m_PresetChangedEvent.Notify();
}

void CAudioPluginInternalsBase::ReadMIDISettings(Serialization::IReadDataStream& stream, bool inputs)
{
    Core::TValue<bool, System::CMTEventProvider>& follows = inputs ? m_InputCCFollowsGlobal : m_OutputCCFollowsGlobal;
    bool value = follows.GetValue();
    stream.ReadBool(inputs ? "MIDIInputDefault" : "MIDIOutputDefault", value);
    follows.SetValue(value);
    if (value)
    {
        FollowGlobalCCSettings(inputs);
        return;
    }
    TSettingsVectorStream settings(inputs ? m_MIDIController.GetInputCCSettings() : m_MIDIController.GetOutputCCSettings());
    stream.ReadObject(inputs ? "MIDIInputSettings" : "MIDIOutputSettings", settings);
}

void CAudioPluginInternalsBase::ReadInputObjects(Serialization::IReadDataStream& stream, int version)
{
    Serialization::CEmptyDataObject empty(stream.IsIncremental(), stream.GetContext());
    IPluginParams* pParams = m_Connections.pInputParams;
    if (pParams != nullptr && m_DSPInputParamInfos.GetCount() > 0)
    {
        CInputParamsSerializer params(*pParams);
        ReadChild(stream, "inputParams", params, empty);
    }
    if (version <= 2 && !stream.IsIncremental())
    {
        ResetInputObjects();
        return;
    }
    if (m_InputStrings.GetCount() > 0)
    {
        CInputStringsDeSerializer strings(m_InputStrings);
        ReadChild(stream, "inputStrings", strings, empty);
    }
    if (m_InputCurves.GetCount() > 0)
    {
        TInputObjectsDeSerializer curves(m_InputCurves);
        ReadChild(stream, "inputCurves", curves, empty);
    }
    if (m_InputSurfaces.GetCount() > 0)
    {
        TInputObjectsDeSerializer surfaces(m_InputSurfaces);
        ReadChild(stream, "inputSurfaces", surfaces, empty);
    }
    if (m_InputCustomProperties.GetCount() > 0)
    {
        CCustomPropertyValuePostCreateCallback callback(*this);
        TInputObjectsDeSerializer properties(m_InputCustomProperties, &callback);
        ReadChild(stream, "inputCustomProperties", properties, empty);
    }
}

void CAudioPluginInternalsBase::ResetInputObjects()
{
    for (int i = 0; i < m_InputStrings.GetCount(); ++i)
    {
        auto& factory = m_InputStrings.GetFactory(i);
        factory.SetValue(factory.GetInfo().GetDefaultText());
    }
    ResetAll(m_InputCurves);
    ResetAll(m_InputSurfaces);
    for (int i = 0; i < m_InputCustomProperties.GetCount(); ++i)
    {
        auto& factory = m_InputCustomProperties.GetFactory(i);
        DataModel::Objects::IDynamicPropertyValue* pValue = factory.GetInfo().GetDefaultValue().Clone();
        CAudioPluginCustomPropertyInit init(*this);
        init.Connect(factory.GetInfo());
        init.Execute(pValue);
        factory.AdoptValue(pValue);
    }
}

void CAudioPluginInternalsBase::ResetToDefaults()
{
    if (IPluginParams* pParams = m_Connections.pInputParams)
    {
        for (int i = 0; i < pParams->GetCount(); ++i)
            pParams->GetAt(i).SetValue(pParams->GetAt(i).GetInfo().GetDefault());
    }
    Core::CAutoLock lock(m_ParameterLock);
    ResetInputObjects();
}

DataModel::Objects::ICaptureCustomProperty* CAudioPluginInternalsBase::CreateCustomProperty()
{
    return new CDSPStateProperty(m_pDSP, &m_DSPLock);
}

AppEngine::ISkinModel* CAudioPluginInternalsBase::GetHostObjectsModel()
{
    return m_PluginModel.GetGlobalModel();
}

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

void CAudioPluginInternalsBase::InstallCustomPropertyInits()
{
    for (int i = 0; i < m_InputCustomProperties.GetCount(); ++i)
    {
        auto& factory = m_InputCustomProperties.GetFactory(i);
        auto* pInit = new CAudioPluginCustomPropertyInit(*this);
        pInit->Connect(factory.GetInfo());
        factory.SetValueInitialiser(pInit);
        // Host objects only: there is no audio set-up yet.
        auto* pValue = &const_cast<DataModel::Objects::IDynamicPropertyValue&>(factory.GetValue());
        ExposeHostObjectsThroughMTProxy(*pValue, &factory.GetInfo(), GetHostObjectsModel(), nullptr);
        factory.AdoptValue(pValue);
    }
}

void CAudioPluginInternalsBase::ReleaseHostObjects()
{
    for (int i = 0; i < m_InputCustomProperties.GetCount(); ++i)
    {
        using CFactory = CInputCustomPropertyFactories::Factory;
        const CFactory::Item* pItem = m_InputCustomProperties.GetFactory(i).GetCurrentItem();
        if (pItem == nullptr)
            continue;
        auto& value = const_cast<DataModel::Objects::IDynamicPropertyValue&>(*CFactory::ItemKind::AddressOf(pItem));
        if (auto* pObjects = static_cast<IPreferencesConnect*>(value.QueryInterface(kPreferencesConnectId)))
            pObjects->Disconnect();
        if (auto* pMetadata = static_cast<IMetadataConnect*>(value.QueryInterface(kMetadataConnectId)))
            pMetadata->Disconnect();
    }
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
            if (current < record.sampleRate || current > record.sampleRate)
            {
                pRate->SetSampleRate(record.sampleRate);
                changed = true;
            }
        }
        if (auto* pInit = static_cast<IAudioInit*>(pValue->QueryInterface(kAudioInitId)))
        {
            pInit->SetAudioInit(record);
            changed = true;
        }
        if (changed)
            factory.AdoptValue(pValue.release());
    }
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
    // The presets manager comes with the preset banks.
    record.pPresetsManager = this;
    record.pFilePaths = &m_StaticSettings.GetFilePaths();
    record.pSampleRate = &m_SampleRate;
    record.pMaxBlockSize = &m_MaxBlockSize;
    record.options = m_Options;
    record.pGUIIdleCommand = m_Options.customPropertiesOnGUIThread || m_Options.programChangeOnGUIThread
        ? &m_GUIIdleCommand
        : nullptr;
    record.pCustomPropInitFactory = &m_CustomPropInitFactory;
    record.pCustomPropertyFactory = m_bUseDSPLock ? this : nullptr;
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

    ReleaseHostObjects();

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

    {
        // The user banks that scans replaced go; the current one stays for the internals' life.
        Core::CAutoLock lock(m_PresetLock);
        if (!m_UserBanks.empty())
            m_UserBanks.erase(m_UserBanks.begin(), m_UserBanks.end() - 1);
    }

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
    LockDSP();
    if (m_pDSP != nullptr)
        if (DSP::IOutputDataSync* pSync = m_pDSP->GetOutputDataSync())
            pSync->SetRefreshRate(rate);
    UnlockDSP();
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
            UpdateUserPresets();
            const SUserBank& user = CurrentUserBank();
            const int banks = static_cast<int>(user.starts.size());
            if (banks >= bank)
            {
                first = user.starts[static_cast<size_t>(bank - 1)];
                limit = bank < banks ? user.starts[static_cast<size_t>(bank)]
                                     : m_FactoryPresets.GetCount() + user.list.GetCount();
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
    {
        Core::CAutoLock lock(m_PresetLock);
        SUserBank& user = CurrentUserBank();
        const int factoryCount = m_FactoryPresets.GetCount();
        const int total = factoryCount + user.list.GetCount();
        if (index >= total)
            index = 0;
        else if (index < 0)
            index = total > 0 ? total - 1 : 0;
        if (index < factoryCount)
            return m_FactoryPresets.GetAt(index).Apply();
        if (index < total)
            return user.list.GetAt(index - factoryCount).Apply();
    }
    SetCurrentPresetIndex(index);
    return false;
}

void CAudioPluginInternalsBase::SetCurrentPresetIndex(int index)
{
    {
        Core::CAutoLock lock(m_PresetLock);
        const SUserBank& user = CurrentUserBank();
        const int factoryCount = m_FactoryPresets.GetCount();
        m_CurrentPresetIndex = index;
        m_CurrentPresetBank = 0;
        if (index < 0)
        {
            if (!m_CurrentPresetPath.IsEmpty())
            {
                CXMLPresetFile named;
                named.SetPath(-1, m_CurrentPresetPath.GetString());
                m_CurrentPresetName = named.GetName();
            }
        }
        else if (index < factoryCount)
            m_CurrentPresetName = m_FactoryPresets.GetVector()[index].GetName();
        else if (index - factoryCount < user.list.GetCount())
        {
            m_CurrentPresetName = user.list.GetVector()[index - factoryCount].GetName();
            for (int start : user.starts)
            {
                if (start > index)
                    break;
                ++m_CurrentPresetBank;
            }
        }
        m_MIDIControl.SetBank(m_CurrentPresetBank);
    }
    m_PresetChangedEvent.Notify();
}

void CAudioPluginInternalsBase::UpdateCurrentPresetIndex()
{
    int index = -1;
    {
        Core::CAutoLock lock(m_PresetLock);
        if (!m_CurrentPresetPath.IsEmpty())
        {
            Core::CCharString relative(m_CurrentPresetPath.GetString());
            const int root = System::FindContainingRootPath(PresetRoots(), relative);
            if (root == 0 || root == 1)
            {
                const CPresetList& list = root == 0 ? m_FactoryPresets : CurrentUserBank().list;
                const int base = root == 0 ? 0 : m_FactoryPresets.GetCount();
                for (int i = 0; i < list.GetCount() && index < 0; ++i)
                {
                    if (std::strcmp(list.GetVector()[i].GetPath(), m_CurrentPresetPath.GetString()) == 0)
                        index = base + i;
                }
            }
        }
        SetCurrentPresetIndex(index);
    }
}

int CAudioPluginInternalsBase::GetCurrentPresetBank() const
{
    Core::CAutoLock lock(const_cast<System::CCriticalSection&>(m_PresetLock));
    return m_CurrentPresetBank;
}

int CAudioPluginInternalsBase::ScanPresetFolder(const char* pFolderPath, CPresetFolder& folder, CPresetList& list,
    IPresetFileLoader* pLoader, int indexBase, std::vector<int>* pBankStarts)
{
    std::vector<std::string> subFolders;
    std::vector<std::string> files;
    System::CSortedDirectoryWalker walker(pFolderPath, System::CSortedDirectoryWalker::kSortByStem);
    for (walker.Begin(); !walker.IsEnd(); walker.Next())
    {
        const char* pName = walker.GetValue();
        if (walker.IsFolder())
        {
            if (std::strcmp(pName, ".") != 0 && std::strcmp(pName, "..") != 0)
                subFolders.emplace_back(pName);
            continue;
        }
        const char* pDot = std::strrchr(pName, '.');
        if (pDot != nullptr && std::strcmp(pDot, kPresetExtension) == 0)
            files.emplace_back(pName);
    }
    walker.Close();

    int count = 0;
    folder.GetSubFolderVector().SetSize(static_cast<int>(subFolders.size()), true);
    for (size_t i = 0; i < subFolders.size(); ++i)
    {
        CPresetFolder& child = folder.GetSubFolderVector()[static_cast<int>(i)];
        child.SetName(subFolders[i].c_str());
        Core::CCharString path(pFolderPath);
        System::AppendPathComponent(path, subFolders[i].c_str());
        const int found = ScanPresetFolder(path.GetString(), child, list, pLoader, indexBase, nullptr);
        if (pBankStarts != nullptr)
            pBankStarts->push_back(indexBase + count);
        count += found;
    }
    if (files.empty())
        return count;
    if (pBankStarts != nullptr)
        pBankStarts->push_back(indexBase + count);
    // The vectors grow by one element at a time: size them once for the folder's files.
    const int firstPosition = list.GetCount();
    const int fileCount = static_cast<int>(files.size());
    list.GetVector().SetSize(firstPosition + fileCount, false);
    auto& items = folder.GetItemVector();
    const int firstItem = items.GetCount();
    items.SetSize(firstItem + fileCount, false);
    for (int i = 0; i < fileCount; ++i)
    {
        Core::CCharString path(pFolderPath);
        System::AppendPathComponent(path, files[static_cast<size_t>(i)].c_str());
        const int position = firstPosition + i;
        CXMLPresetFile& preset = list.GetVector()[position];
        preset.SetInternals(pLoader);
        preset.SetPath(indexBase + position, path.GetString());
        items[firstItem + i] = position;
    }
    return count + fileCount;
}

void CAudioPluginInternalsBase::ScanFactoryPresets()
{
    ScanPresetFolder(m_StaticSettings.GetFilePaths().GetFactoryPresetsPath(), m_FactoryPresetsFolder,
        m_FactoryPresets, this, 0, nullptr);
}

int CAudioPluginInternalsBase::FactoryDefaultPosition() const
{
    for (int i = m_FactoryPresets.GetCount() - 1; i >= 0; --i)
    {
        if (std::strcmp(m_FactoryPresets.GetVector()[i].GetName(), kDefaultPresetName) == 0)
            return i;
    }
    return -1;
}

Containers::IVector<IPreset>& CAudioPluginInternalsBase::GetUserPresets()
{
    return CurrentUserBank().list;
}

const Containers::IFolder<int>& CAudioPluginInternalsBase::GetUserPresetsFolder() const
{
    return CurrentUserBank().folder;
}

int CAudioPluginInternalsBase::GetUserBankCount() const
{
    Core::CAutoLock lock(const_cast<System::CCriticalSection&>(m_PresetLock));
    return static_cast<int>(m_UserBanks.size());
}

void CAudioPluginInternalsBase::UpdateUserPresets()
{
    // The new bank is built aside; holders of the current one keep it.
    auto pBank = std::make_unique<SUserBank>();
    ScanPresetFolder(m_StaticSettings.GetFilePaths().GetUserPresetsPath(), pBank->folder, pBank->list, this,
        m_FactoryPresets.GetCount(), &pBank->starts);
    for (int i = 0; i < pBank->folder.GetItems().GetCount() && pBank->defaultPosition < 0; ++i)
    {
        const int position = pBank->folder.GetItems().GetAt(i);
        if (std::strcmp(pBank->list.GetVector()[position].GetName(), kDefaultPresetName) == 0)
            pBank->defaultPosition = position;
    }
    {
        Core::CAutoLock lock(m_PresetLock);
        SUserBank* pCurrent = m_pUserBank.load(std::memory_order_relaxed);
        if (pCurrent == nullptr || pCurrent->starts != pBank->starts || !SamePaths(pCurrent->list, pBank->list) ||
            !SameFolders(pCurrent->folder, pBank->folder))
        {
            m_UserBanks.push_back(std::move(pBank));
            pCurrent = m_UserBanks.back().get();
            m_pUserBank.store(pCurrent, std::memory_order_release);
        }
        if (pCurrent->defaultPosition >= 0)
            m_pDefaultPreset = &pCurrent->list.GetVector()[pCurrent->defaultPosition];
        else
        {
            const int position = FactoryDefaultPosition();
            m_pDefaultPreset = position >= 0 ? &m_FactoryPresets.GetVector()[position] : nullptr;
        }
        UpdateCurrentPresetIndex();
    }
}

char* CAudioPluginInternalsBase::GetCurrentPresetName() const
{
    Core::CAutoLock lock(const_cast<System::CCriticalSection&>(m_PresetLock));
    return CopyText(m_CurrentPresetName.GetString());
}

char* CAudioPluginInternalsBase::GetCurrentPresetFilePath() const
{
    Core::CAutoLock lock(const_cast<System::CCriticalSection&>(m_PresetLock));
    return CopyText(m_CurrentPresetPath.GetString());
}

int CAudioPluginInternalsBase::GetCurrentPresetIndex() const
{
    Core::CAutoLock lock(const_cast<System::CCriticalSection&>(m_PresetLock));
    return m_CurrentPresetIndex;
}

void CAudioPluginInternalsBase::SelectPreviousPreset()
{
    LoadPresetAt(GetCurrentPresetIndex() - 1);
}

void CAudioPluginInternalsBase::SelectNextPreset()
{
    LoadPresetAt(GetCurrentPresetIndex() + 1);
}

void CAudioPluginInternalsBase::SetCurrentPresetFilePath(const char* pPath)
{
    Core::CAutoLock lock(m_PresetLock);
    m_CurrentPresetPath = pPath != nullptr ? pPath : "";
    UpdateCurrentPresetIndex();
}

bool CAudioPluginInternalsBase::LoadPresetFile(const char* pPath, const char* pContextName)
{
    return LoadPresetFile(pPath, pContextName, -1);
}

bool CAudioPluginInternalsBase::LoadPresetFile(const char* pPath, const char* pContextName, int index)
{
    if (pPath == nullptr)
        return false;
    std::error_code error;
    const auto size = std::filesystem::file_size(pPath, error);
    if (error || size > kMaxPresetFileSize)
        return false;
    CPresetDocument document(pContextName);
    if (!document.Get().LoadFile(pPath))
        return false;

    // The path becomes current only once the reader has taken the document.
    if (!ReadState(document.Get()))
        return false;
    Core::CAutoLock lock(m_PresetLock);
    // An "Init" read leaves the current preset alone.
    if (!document.IsInit())
    {
        m_CurrentPresetPath = pPath;
        if (index == -1)
            UpdateCurrentPresetIndex();
        else
            SetCurrentPresetIndex(index);
    }
    m_PresetChangedEvent.Notify();
    return true;
}

bool CAudioPluginInternalsBase::SavePresetFile(const char* pPath, const char* pContextName)
{
    if (pPath == nullptr)
        return false;
    CPresetDocument document(pContextName);
    // A save that fails half-way leaves the previous preset whole.
    const bool saved = WriteState(document.Get()) && Serialization::SaveXmlFileReplacing(document.Get(), pPath);
    {
        Core::CAutoLock lock(m_PresetLock);
        if (saved)
        {
            CXMLPresetFile named;
            named.SetPath(-1, pPath);
            m_CurrentPresetName = named.GetName();
            m_CurrentPresetPath = pPath;
        }
        UpdateUserPresets();
    }
    m_PresetChangedEvent.Notify();
    return saved;
}

Core::CCharString CAudioPluginInternalsBase::DefaultPresetPath() const
{
    Core::CCharString path(m_StaticSettings.GetFilePaths().GetUserPresetsPath());
    System::AppendPathComponent(path, "Default.preset");
    return path;
}

bool CAudioPluginInternalsBase::SaveDefaultPreset()
{
    return SavePresetFile(DefaultPresetPath().GetString(), Serialization::kApplicativeContextInit);
}

bool CAudioPluginInternalsBase::DeleteDefaultPreset()
{
    std::error_code error;
    std::filesystem::remove(DefaultPresetPath().GetString(), error);
    UpdateUserPresets();
    return !error;
}

bool CAudioPluginInternalsBase::LoadDefaultPreset()
{
    Core::CAutoLock lock(m_PresetLock);
    if (m_pDefaultPreset == nullptr || !m_pDefaultPreset->Load(Serialization::kApplicativeContextInit))
        ResetToDefaults();
    return true;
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
    // Any thread, while blocks run: the clocks' owner applies the rate (GetOutputClock).
    m_RequestedRefreshRate.store(m_StaticSettings.GetDefaultSettings().GetOutputRefreshRate(),
        std::memory_order_relaxed);
    m_bRefreshRateRequested.store(true, std::memory_order_release);
}

void CAudioPluginInternalsBase::ApplyRequestedRefreshRate()
{
    if (m_bRefreshRateRequested.load(std::memory_order_relaxed) &&
        m_bRefreshRateRequested.exchange(false, std::memory_order_acquire))
        SetOutputRefreshRate(m_RequestedRefreshRate.load(std::memory_order_relaxed));
}

DSP::IOutputDataSync& CAudioPluginInternalsBase::GetOutputClock()
{
    ApplyRequestedRefreshRate();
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

void CAudioPluginInternalsBase::ResetDSP()
{
    if (m_pDSP == nullptr)
        return;
    m_ProcessingLock.Lock();
    LockDSP();
    m_pDSP->Reset();
    UnlockDSP();
    m_ProcessingLock.Unlock();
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
    // The clocks are this thread's now: a rate changed before applies to the new sample rate.
    ApplyRequestedRefreshRate();

    const int maxBlockSize = std::max(0, setup.maxBlockSize);
    m_SampleRate.SetValue(sampleRate);
    m_MaxBlockSize.SetValue(maxBlockSize);
    m_MIDIControl.SetCountdownReload(static_cast<int32_t>(std::trunc(0.5 * sampleRate + maxBlockSize)));

    if (m_pDSP != nullptr)
        m_Variations.Setup(*m_pDSP, setup.variationsCount);
    m_OutputClock.SetSampleRate(sampleRate);

    if (setup.applyDefaults)
        LoadDefaultPreset();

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

    HandAudioSetupToCustomProperties();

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
    if (Core::ICommand* pOutputsUpdated = m_pOutputsUpdatedCommand.load(std::memory_order_acquire))
        pOutputsUpdated->Execute();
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
