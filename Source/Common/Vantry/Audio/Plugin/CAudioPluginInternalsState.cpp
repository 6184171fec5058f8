// The state of the plug-in internals: its writing, its checking and its reading, for the
// host, the preset files and the undo history.

#include "Vantry/Audio/Plugin/CAudioPluginInternals.h"

#include "Vantry/Audio/Plugin/AudioPluginFilePaths.h"
#include "Vantry/Audio/Plugin/CAudioPluginInternalsParts.h"
#include "Vantry/Audio/Plugin/IPluginGUI.h"
#include "Vantry/Audio/Plugin/IStateReadCapture.h"
#include "Vantry/Audio/Plugin/PluginStateSerializers.h"
#include "Vantry/Core/CAutoLock.h"
#include "Vantry/Serialization/ApplicativeContext.h"
#include "Vantry/Serialization/CEmptyDataObject.h"
#include "Vantry/Serialization/CXmlBaseDataObject.h"
#include "Vantry/Serialization/ContainerStoredForm.h"
#include "Vantry/Serialization/StrictValueReading.h"
#include "Vantry/System/FileSystemUtilities.h"
#include "Vantry/System/PathUtilities.h"
#include "Vantry/System/RootPaths.h"

#include <cstring>
#include <optional>
#include <utility>

#include <tinyxml2.h>

namespace Vantry::Audio::Plugin {

using InternalsParts::IsContext;
using InternalsParts::kSelfBuiltinFormat;
using InternalsParts::kStateRoot;

namespace {

// DeSerialize tests this number: a complete stream of version 2 or below gets its input objects
// reset, and only versions above 3 have their internal DSP state read. A change of the stored form
// needs a new number here and a matching test there.
constexpr int32_t kStateVersion = 4;
constexpr const char* kSettingPrefix = "setting";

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

// The state read's own begin or end of a param's gesture, where the param keeps it apart.
void CaptureParamForStateRead(DataModel::TICaptureObject<double, DataModel::Objects::IConstParamInfo>& param, bool begin)
{
    if (auto* pOwned = dynamic_cast<IStateReadCapture*>(&param))
    {
        if (begin)
            pOwned->BeginStateReadCapture();
        else
            pOwned->EndStateReadCapture();
    }
    else if (begin)
        param.BeginCapture();
    else
        param.EndCapture();
}

// Serves the curves and surfaces, whose default can be made from the info alone by the factory
// type's Kind. Strings and custom properties take other steps, see ResetInputObjects.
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
    // An incremental stream ends here even when the child is missing, so what it leaves out keeps
    // its current value.
    if (stream.ReadObject(pName, reader) || stream.IsIncremental())
        return;
    // A child that is stored as an object but whose read returned false is not reset: it keeps
    // whatever its reader took in. Only an absent entry or a plain value leads to the reset.
    if (Serialization::ProbeStoredEntry(stream, pName) != Serialization::EStoredEntry::eObject)
        reader.DeSerialize(empty);
}

// The two overloads let TSettingsVectorStream work on vectors of either setting type. This one
// casts a reference, so a setting that is not serializable throws std::bad_cast instead of giving
// null.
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
    // Keeps a reference, so the vector must outlive this object. The call sites use it as a local
    // or a temporary beside the vector.
    explicit TSettingsVectorStream(TVector& settings, EStateReadMode mode = EStateReadMode::eApply)
        : m_Settings(settings), m_Mode(mode)
    {
    }
    bool Serialize(Serialization::IWriteDataStream& stream) const override
    {
        const int count = m_Settings.GetCount();
        // The count is written for the stored form; DeSerialize below does not read it and goes by
        // the size of its own vector.
        bool result = stream.WriteInt32(Serialization::MakeContainerCountName(kSettingPrefix).GetString(), count);
        // The write stands before "&& result" so that a failed item does not keep the later ones
        // from being written. The failure still shows in the returned value.
        for (int i = 0; i < count; ++i)
            result = stream.WriteObject(Serialization::MakeContainerItemName(kSettingPrefix, i).GetString(),
                         AsSerializable(Element(i))) && result;
        return result;
    }
    bool DeSerialize(Serialization::IReadDataStream& stream) override
    {
        bool result = true;
        // The bound is the current size, not the stored count: with 3 settings here and 5 in the
        // stream, items 0 to 2 are read and the other two are ignored.
        for (int i = 0; i < m_Settings.GetCount(); ++i)
        {
            const Core::CCharString name = Serialization::MakeContainerItemName(kSettingPrefix, i);
            // An absent item is fine when checking. Without this skip its failed ReadObject would
            // turn the whole check false.
            if (m_Mode == EStateReadMode::eCheck &&
                Serialization::ProbeStoredEntry(stream, name.GetString()) == Serialization::EStoredEntry::eAbsent)
                continue;
            result = stream.ReadObject(name.GetString(), AsSerializable(Element(i))) && result;
        }
        // An incremental stream may hold just some of the items, so failed reads do not count when
        // applying. In check mode the plain result is returned, whatever the stream.
        return result || (m_Mode == EStateReadMode::eApply && stream.IsIncremental());
    }

private:
    auto& Element(int index) const
    {
        // Picks the access at compile time: GetAt where the vector has it, the index operator
        // otherwise. The method is const but hands out a changeable element, since m_Settings is a
        // reference.
        if constexpr (requires { m_Settings.GetAt(index); })
            return m_Settings.GetAt(index);
        else
            return m_Settings[index];
    }

    TVector& m_Settings;
    EStateReadMode m_Mode;
};

} // namespace

// Writes the parts one after the other and gathers the outcome in result; a failed write does not
// stop the later ones. Preset streams leave out the preset name, path and root and the program
// change channel, which belong to the instance and not to the sound. Parts with nothing to store
// are left out, and the reading side has to cope with their absence.
bool CAudioPluginInternalsBase::Serialize(Serialization::IWriteDataStream& stream) const
{
    // The locks and several of the accessors used below are not const, although writing is not
    // meant to change the state.
    auto& self = const_cast<CAudioPluginInternalsBase&>(*this);
    const bool preset = IsContext(stream.GetContext(), Serialization::kApplicativeContextPreset);
    bool result = stream.WriteInt32("version", kStateVersion);

    if (!preset)
    {
        // Name, path and root are taken under one lock so that they describe the same preset.
        Core::CAutoLock lock(self.m_PresetLock);
        result = stream.WriteString("progName", m_CurrentPresetName.GetString()) && result;
        Core::CCharString path(m_CurrentPresetPath.GetString());
        // The root is looked up on the path as it is held, before the backslashes are replaced for
        // storing. Path and root index belong together: reading needs both to find the file again.
        const int root = System::FindContainingRootPath(PresetRoots(), path);
        System::ReplaceBackslashes(path);
        result = stream.WriteString("currentPresetFilePath", path.GetString()) && result;
        result = stream.WriteInt32("currentPresetFileRoot", root) && result;
    }

    // The flag decides whether settings follow. While the instance follows the global settings
    // they are not stored, and ReadMIDISettings then takes the global ones instead.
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
        // The DSP lock is held from the test of m_pDSP until its state is written, so the pointer
        // and the state are used within one locked stretch.
        Core::CAutoLock lock(self.m_DSPLock);
        Serialization::ISerializable* pState = m_pDSP != nullptr ? m_pDSP->GetInternalState() : nullptr;
        if (pState != nullptr)
            result = stream.WriteObject("internalDSPState", *pState) && result;
    }

    result = stream.WriteObject("model", m_PluginModel) && result;
    // The GUI state is optional twice over: the cast gives null both when there is no GUI and when
    // the GUI is not serializable.
    if (const auto* pGUIState = dynamic_cast<const Serialization::ISerializable*>(m_pGUI))
        result = stream.WriteObject("GUI", *pGUIState) && result;
    return result;
}

// With state saving switched off nothing is written and the call still reports success, so the
// caller does not take it for an error.
bool CAudioPluginInternalsBase::WriteState(Serialization::IWriteDataStream& stream) const
{
    if (!m_Options.saveState)
        return true;
    return Serialize(stream);
}

// Tests first and applies afterwards. DeSerialize returns true in every case, so a false result
// comes from the root test or from CheckState, before the applying read has begun.
bool CAudioPluginInternalsBase::ReadState(Serialization::IReadDataStream& stream)
{
    // Only XML streams have a root element to compare; streams of other types go straight on to
    // the check.
    if (auto* pXml = dynamic_cast<Serialization::CXmlBaseDataObject*>(&stream))
    {
        const tinyxml2::XMLElement* pRoot = pXml->GetElement();
        if (pRoot == nullptr || std::strcmp(pRoot->Name(), kStateRoot) != 0)
            return false;
    }
    // Incremental streams are not checked and go directly to DeSerialize.
    if (!stream.IsIncremental() && !CheckState(stream))
        return false;
    return DeSerialize(stream);
}

// Goes through the known entries and fails on the first one of the wrong kind or with content that
// does not read. Absent entries pass: a stream without "version" is accepted, while one with an
// object under "version" is refused. Entries with other names are not looked at.
bool CAudioPluginInternalsBase::CheckState(Serialization::IReadDataStream& stream)
{
    using Serialization::EStoredEntry;
    // Both variables only receive the values read; just the success of the strict reads matters
    // here.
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
    // These two are texts, so a plain value of whatever content will do and only an object in its
    // place is refused.
    for (const char* pName : {"progName", "currentPresetFilePath"})
    {
        if (Serialization::ProbeStoredEntry(stream, pName) == EStoredEntry::eObject)
            return false;
    }

    // The settings are read into copies of the current ones.
    CMIDICCSettings inputSettings;
    // Just the counts are taken from the controller, so that the check covers the same items as
    // the later read. The values read land in these temporary vectors and are dropped on return.
    CMIDICCSettings outputSettings;
    inputSettings.SetSize(m_MIDIController.GetInputCCSettings().GetCount(), true);
    outputSettings.SetSize(m_MIDIController.GetOutputCCSettings().GetCount(), true);
    TSettingsVectorStream inputs(inputSettings, EStateReadMode::eCheck);
    TSettingsVectorStream outputs(outputSettings, EStateReadMode::eCheck);
    IPluginParams* pParams = m_Connections.pInputParams;
    // Stays empty without input params, as the serializer needs a reference to them. The table
    // below then holds a null reader for "inputParams".
    std::optional<CInputParamsSerializer> params;
    if (pParams != nullptr)
        params.emplace(*pParams, EStateReadMode::eCheck);
    CInputStringsDeSerializer strings(m_InputStrings, EStateReadMode::eCheck);
    TInputObjectsDeSerializer curves(m_InputCurves, nullptr, EStateReadMode::eCheck);
    TInputObjectsDeSerializer surfaces(m_InputSurfaces, nullptr, EStateReadMode::eCheck);
    // Checked without the post-create callback that ReadInputObjects passes when the properties
    // are really read.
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
    // Each of these names must hold an object or be absent. A null reader means that only the kind
    // is tested, and the content of "internalDSPState", "model" and "GUI" is left to the applying
    // read. The MIDI settings are checked even when the stored default flag will make
    // ReadMIDISettings pass over them.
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

// Applies the stream between a set of begin and end steps: the reading flag, the GUI's state load,
// the disabled model and the capture of the inputs. There is no return in between, and a new one
// would leave these open. The result is true even if single parts did not read.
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
    // A missing version counts as 0, the oldest. On a complete stream that means reset input
    // objects and no DSP state; incremental streams are let past both version tests.
    if (!stream.ReadInt32("version", version))
        version = 0;
    SetCaptureOfInputs(true);

    // 5
    const Containers::IConstNamedAttributes* pContext = stream.GetContext();
    const bool preset = IsContext(pContext, Serialization::kApplicativeContextPreset);
    // Preset and init reads leave the current preset name and path as they are.
    if (!preset && !IsContext(pContext, Serialization::kApplicativeContextInit))
        ReadPresetNameAndPath(stream);

    bool stateRead = false;
    {
        // 6-11
        Core::CAutoLock lock(m_ParameterLock);
        // The parameter lock covers everything from the MIDI settings to the DSP state. The DSP
        // lock is taken inside it, and code that needs both must keep that order or risk a
        // deadlock.
        ReadMIDISettings(stream, true);
        ReadMIDISettings(stream, false);
        if (!preset)
        {
            int32_t channel = m_ProgramChangeChannel.GetValue();
            // A stored channel wins. If it is missing, an incremental stream and the self-builtin
            // format keep the current channel, and a complete stream in other formats takes the
            // channel of the default settings.
            if (!stream.ReadInt32("MIDIProgramChangeChannel", channel) && !stream.IsIncremental() &&
                std::strcmp(m_Connections.GetFormatName(), kSelfBuiltinFormat) != 0)
                channel = m_StaticSettings.GetDefaultSettings().GetProgramChangeChannel();
            m_ProgramChangeChannel.SetValue(channel);
        }
        ReadInputObjects(stream, version);
        // A complete stream of version 3 is passed over here and one of version 4 is read. An
        // incremental stream is read whatever its version.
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
    // Model and GUI are read after the parameter lock is released, so that what they run on other
    // threads can take it. The empty object carries the incremental flag and context of the real
    // stream.
    ReadChild(stream, "model", m_PluginModel, empty);
    if (auto* pGUIState = dynamic_cast<Serialization::ISerializable*>(m_pGUI))
        ReadChild(stream, "GUI", *pGUIState, empty);

    // 13-15
    m_PluginModel.SetEnabled(true);
    if (m_pGUI != nullptr)
        m_pGUI->EndStateLoad();
    // The gestures end only now, so that they span the model and GUI reads as well.
    SetCaptureOfInputs(false);
    (void)stateRead;
    // Cleared last, with release order: a thread that loads false with acquire order also sees
    // what this read has written.
    m_bReadingState.store(false, std::memory_order_release);
    return true;
}

// The GUI gets the first chance to store the undo step. The internals' own history takes it only
// without a GUI or when the GUI returns false.
void CAudioPluginInternalsBase::PushHistoryState()
{
    if (m_pGUI == nullptr || !m_pGUI->PushHistoryState())
        m_History.PushState();
}

// The params are the outermost gesture: they begin before the other inputs and end after them.
// Each call with true needs one with false afterwards.
void CAudioPluginInternalsBase::SetCaptureOfInputs(bool begin)
{
    IPluginParams* pParams = m_Connections.pInputParams;
    if (begin && pParams != nullptr)
    {
        for (int i = 0; i < pParams->GetCount(); ++i)
            CaptureParamForStateRead(pParams->GetAt(i), true);
    }
    CaptureAll(m_InputStrings, begin);
    CaptureAll(m_InputCurves, begin);
    CaptureAll(m_InputSurfaces, begin);
    CaptureAll(m_InputCustomProperties, begin);
    if (!begin && pParams != nullptr)
    {
        for (int i = 0; i < pParams->GetCount(); ++i)
            CaptureParamForStateRead(pParams->GetAt(i), false);
    }
}

// Takes over name, path and root under the preset lock and only notes what changed. The
// notifications follow at the end, outside the lock.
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

        // Starts empty, so a complete stream without a path clears the current one.
        Core::CCharString path;
        char* pStoredPath = nullptr;
        const bool pathRead = stream.ReadString("currentPresetFilePath", pStoredPath);
        const Core::CCharString storedPath(pStoredPath != nullptr ? pStoredPath : "");
        // The buffer has been copied into storedPath. Deleting null does nothing, so a failed read
        // needs no case of its own.
        delete[] pStoredPath;
        if (pathRead || stream.IsIncremental())
        {
            const System::CRootPathList roots = PresetRoots();
            // Path and root start from the current preset. An incremental stream that holds only a
            // root thus applies it to the path already in use.
            Core::CCharString relative(m_CurrentPresetPath.GetString());
            int32_t root = System::FindContainingRootPath(roots, relative);
            stream.ReadInt32("currentPresetFileRoot", root);
            path = pathRead ? storedPath : relative;
            System::NormalizePath(path);
            if (!path.IsEmpty())
            {
                // Kept before the root lookup works on path, because the fallback below needs the
                // path in its stored form.
                const Core::CCharString stored(path);
                System::FindRootPathIndex(roots, path, false, root);
                // Fallback for a preset that is not found under its root: a stored "Bass/Deep" is
                // tried as "Factory Presets/Bass/Deep" below the factory presets path. It is taken
                // only if it exists; otherwise path stays as the lookup left it.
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
    // Runs after the lock is released, so that the index update and the listeners can take it
    // themselves. A changed path goes before a changed name, and the event is raised directly only
    // for the name alone.
    if (pathChanged)
        UpdateCurrentPresetIndex();
    else if (nameChanged)
        m_PresetChangedEvent.Notify();
}

// Reads the flag and then either follows the global settings or reads the instance's own. The
// current flag is the starting value for a stream without one.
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
    // The result is not used: unlike with ReadChild, a missing settings object does not reset the
    // settings, even on a complete stream.
    TSettingsVectorStream settings(inputs ? m_MIDIController.GetInputCCSettings() : m_MIDIController.GetOutputCCSettings());
    stream.ReadObject(inputs ? "MIDIInputSettings" : "MIDIOutputSettings", settings);
}

// Needs the parameter lock, which DeSerialize holds. The count tests match those in Serialize, so
// kinds of input that the plug-in does not have are neither written nor read.
void CAudioPluginInternalsBase::ReadInputObjects(Serialization::IReadDataStream& stream, int version)
{
    Serialization::CEmptyDataObject empty(stream.IsIncremental(), stream.GetContext());
    IPluginParams* pParams = m_Connections.pInputParams;
    if (pParams != nullptr && m_DSPInputParamInfos.GetCount() > 0)
    {
        CInputParamsSerializer params(*pParams);
        ReadChild(stream, "inputParams", params, empty);
    }
    // Complete streams up to version 2 give only the input params; strings, curves, surfaces and
    // custom properties go back to their defaults. An incremental stream without a version has 0
    // here and must not cause that reset.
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
        // Declared before the reader that gets its address, so it lives until the reader is gone.
        CCustomPropertyValuePostCreateCallback callback(*this);
        TInputObjectsDeSerializer properties(m_InputCustomProperties, &callback);
        ReadChild(stream, "inputCustomProperties", properties, empty);
    }
}

// Takes no lock itself; ReadInputObjects and ResetToDefaults both reach it with the parameter lock
// held.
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
        // The default belongs to the info and serves later resets too, so a clone is set up. Its
        // initialisation runs before the factory gets it, so the factory does not hold a
        // half-prepared value.
        DataModel::Objects::IDynamicPropertyValue* pValue = factory.GetInfo().GetDefaultValue().Clone();
        CAudioPluginCustomPropertyInit init(*this);
        init.Connect(factory.GetInfo());
        init.Execute(pValue);
        factory.AdoptValue(pValue);
    }
}

// The params are set before the parameter lock is taken, and only the other inputs are reset under
// it. MIDI settings, preset name and model are not touched.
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

} // namespace Vantry::Audio::Plugin
