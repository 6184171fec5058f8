/*
 * Keeps the plug-in's global settings and moves them to and from an XML file. SetupParams supplies
 * the param infos from which Assign derives the default controller assignments; it has to run
 * before Load, because it resets both vectors and would undo what the file gave. Load restores
 * defaults first and then overlays what the file holds. The skin path and the two controller
 * vectors each have their own mutex, taken one at a time, while the refresh rates and the
 * program-change channel are atomics.
 */
#include "Vantry/Audio/Plugin/CAudioPluginDefaultSettings.h"

#include "Vantry/Audio/Plugin/AudioPluginFilePaths.h"
#include "Vantry/DataModel/Objects/IParamPositionMapper.h"
#include "Vantry/Serialization/ContainerStoredForm.h"
#include "Vantry/Serialization/CXmlDataObject.h"
#include "Vantry/Serialization/SaveXmlFileReplacing.h"
#include "Vantry/Serialization/StrictValueReading.h"
#include "Vantry/Serialization/TVectorSerializer.h"
#include "Vantry/System/FileSystemUtilities.h"
#include "Vantry/System/PathUtilities.h"

#include <algorithm>
#include <cerrno>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <limits>
#include <type_traits>
#include <memory>

namespace Vantry::Audio::Plugin {

namespace {

constexpr const char* kItemPrefix = "item";
constexpr int kLastNumber = 127;
// Real channels run from 1 to 16; Assign also uses 0, for a setting that applies to all channels.
constexpr int kLastChannel = 16;

using DataModel::Objects::CParamInfo;

double ValueAt(const CParamInfo& info, double position)
{
    const DataModel::Objects::IParamPositionMapper* pMapper = info.GetPositionMapper();
    if (pMapper)
        return pMapper->PositionToValue(position);
    // Without a mapper only the two ends of the range are known, so each position above 0 yields
    // the maximum. Assign asks for positions 0.0 and 1.0 only, where this is exact.
    return position <= 0.0 ? info.GetMin() : info.GetMax();
}

// Channel and number run together: after the last number the next channel begins at 0,
// after the last channel the first one follows.
void Advance(int& channel, int& number)
{
    // From channel 3, number 127 the next pair is channel 4, number 0; from channel 16, number 127
    // it is channel 1, number 0.
    if (++number > kLastNumber)
    {
        number = 0;
        if (++channel > kLastChannel)
            channel = 1;
    }
}

// Writes default assignments in index order, for as many entries as both vectors have; settings
// beyond the infos keep their values. It takes no lock, so the caller must hold the one that
// guards the infos and, for a shared vector, the settings.
void Assign(CMIDICCSettings& settings, const std::vector<CParamInfo>& infos, bool inputs)
{
    const int count = std::min(settings.GetCount(), static_cast<int>(infos.size()));
    // Up to 127 inputs fit in one run of numbers 0 to 126 on channel 0. With 130 inputs the run
    // starts at channel 1 instead, so index 127 gets channel 1, number 127 and index 128 gets
    // channel 2, number 0.
    const bool allChannels = inputs && count <= kLastNumber;
    int channel = allChannels ? 0 : 1;
    // Outputs start at channel 1, number 1, so index 126 gets number 127 and index 127 moves on to
    // channel 2, number 0.
    int number = inputs ? 0 : 1;
    for (int index = 0; index < count; ++index)
    {
        CMIDICCSetting& setting = settings[index];
        setting.SetChannel(channel);
        setting.SetNumber(number);
        setting.SetMIDIEnabled(false);
        setting.SetAutomationEnabled(inputs);
        setting.SetMin(ValueAt(infos[static_cast<size_t>(index)], 0.0));
        setting.SetMax(ValueAt(infos[static_cast<size_t>(index)], 1.0));
        if (allChannels)
            ++number;
        else
            Advance(channel, number);
    }
}

// Reads item i into entry i for the entries that exist; the stored count is ignored.
class CSettingsReader : public virtual Serialization::IDeSerialize
{
public:
    explicit CSettingsReader(CMIDICCSettings& settings) : m_Settings(settings) {}
    bool DeSerialize(Serialization::IReadDataStream& stream) override
    {
        bool result = true;
        for (int index = 0; index < m_Settings.GetCount(); ++index)
        {
            const Core::CCharString name = Serialization::MakeContainerItemName(kItemPrefix, index);
            // The read stands left of the && so that a failed item does not keep the later ones
            // from being read.
            result = Serialization::TContainerItem<CMIDICCSetting>::Read(stream, name.GetString(), m_Settings[index])
                && result;
        }
        return result;
    }

private:
    CMIDICCSettings& m_Settings;
};

bool ReadStrictNumber(Serialization::IReadDataStream& stream, const char* name, double& value)
{
    return Serialization::ReadStrictFloat64(stream, name, value);
}

bool ReadStrictNumber(Serialization::IReadDataStream& stream, const char* name, int32_t& value)
{
    return Serialization::ReadStrictInt32(stream, name, value);
}

} // namespace

CAudioPluginDefaultSettings::CAudioPluginDefaultSettings(const IAudioPluginDataPath& paths)
    : m_DefaultSkinFile(paths.GetDefaultSkinFilePath())
    , m_FactoryDataPath(paths.GetFactoryDataPath())
    , m_SettingsFilePath(paths.GetGlobalSettingsFilePath())
    , m_SkinFile(paths.GetDefaultSkinFilePath())
{
}

CAudioPluginDefaultSettings::~CAudioPluginDefaultSettings() = default;

void CAudioPluginDefaultSettings::SetupParams(const std::vector<CParamInfo>& inputs,
    const std::vector<CParamInfo>& outputs)
{
    {
        // The infos and the settings change under one lock, so a concurrent reset sees a matching
        // pair.
        const std::lock_guard lock(m_Inputs.lock);
        m_Inputs.infos = inputs;
        m_Inputs.settings.SetSize(static_cast<int>(inputs.size()), true);
        Assign(m_Inputs.settings, m_Inputs.infos, true);
    }
    const std::lock_guard lock(m_Outputs.lock);
    m_Outputs.infos = outputs;
    m_Outputs.settings.SetSize(static_cast<int>(outputs.size()), true);
    Assign(m_Outputs.settings, m_Outputs.infos, false);
}

void CAudioPluginDefaultSettings::SetDefaultOutputRefreshRate(double rate)
{
    // A refused rate is dropped without notice and the previous default stays.
    if (IsOutputRefreshRateAccepted(rate))
        m_DefaultOutputRefreshRate = rate;
}

bool CAudioPluginDefaultSettings::IsOutputRefreshRateAccepted(double rate)
{
    return std::isfinite(rate) && rate >= 0.0 && rate <= kMaxOutputRefreshRate;
}

bool CAudioPluginDefaultSettings::IsProgramChangeChannelAccepted(int32_t channel)
{
    return channel >= -1 && channel <= kLastChannel;
}

void CAudioPluginDefaultSettings::Load()
{
    // With no settings file there is nothing to reload, so the current values are left alone, not
    // reset.
    if (m_SettingsFilePath.IsEmpty())
        return;
    {
        const std::lock_guard lock(m_SkinLock);
        m_SkinFile = m_DefaultSkinFile;
    }
    {
        const std::lock_guard lock(m_Inputs.lock);
        Assign(m_Inputs.settings, m_Inputs.infos, true);
    }
    {
        const std::lock_guard lock(m_Outputs.lock);
        Assign(m_Outputs.settings, m_Outputs.infos, false);
    }
    SetOutputRefreshRate(m_DefaultOutputRefreshRate);

    Serialization::CXmlDataObject document;
    // The result of DeSerialize is not used: entries that were read stay in force even if others
    // failed.
    if (document.LoadFile(m_SettingsFilePath.GetString()))
        DeSerialize(document);
}

bool CAudioPluginDefaultSettings::Save()
{
    if (m_SettingsFilePath.IsEmpty())
        return false;
    // The folder text is a new array that this method has to free, hence the array form of
    // unique_ptr.
    const std::unique_ptr<char[]> folder(System::GetFolderPath(m_SettingsFilePath.GetString()));
    if (!System::CreateFolderRecursive(folder.get()))
        return false;

    Serialization::CXmlDataObject document("GlobalSettings");
    if (!Serialize(document))
        return false;
    return Serialization::SaveXmlFileReplacing(document, m_SettingsFilePath.GetString());
}

void CAudioPluginDefaultSettings::SetSkinFile(const char* path)
{
    const std::lock_guard lock(m_SkinLock);
    m_SkinFile = path;
}

void CAudioPluginDefaultSettings::SetInputCCSettings(const CMIDICCSettings& settings)
{
    {
        const std::lock_guard lock(m_Inputs.lock);
        m_Inputs.settings = settings;
    }
    // The event fires after the lock is released, so a listener may call GetInputCCSettings, which
    // takes the same non-recursive mutex.
    m_InputEvent.Notify();
}

void CAudioPluginDefaultSettings::SetOutputCCSettings(const CMIDICCSettings& settings)
{
    {
        const std::lock_guard lock(m_Outputs.lock);
        m_Outputs.settings = settings;
    }
    m_OutputEvent.Notify();
}

bool CAudioPluginDefaultSettings::SetOutputRefreshRate(double rate)
{
    if (!IsOutputRefreshRateAccepted(rate))
        return false;
    // The exchange returns the old rate in the same atomic step, so setting 50 over 50 stays
    // silent while 25 over 50 notifies.
    if (m_OutputRefreshRate.exchange(rate) != rate)
        m_RefreshRateEvent.Notify();
    return true;
}

bool CAudioPluginDefaultSettings::SetProgramChangeChannel(int32_t channel)
{
    if (!IsProgramChangeChannelAccepted(channel))
        return false;
    m_ProgramChangeChannel = channel;
    return true;
}

char* CAudioPluginDefaultSettings::GetSkinFile() const
{
    const std::lock_guard lock(m_SkinLock);
    return m_SkinFile.Duplicate();
}

void CAudioPluginDefaultSettings::GetInputCCSettings(CMIDICCSettings& settings) const
{
    const std::lock_guard lock(m_Inputs.lock);
    settings = m_Inputs.settings;
}

void CAudioPluginDefaultSettings::GetOutputCCSettings(CMIDICCSettings& settings) const
{
    const std::lock_guard lock(m_Outputs.lock);
    settings = m_Outputs.settings;
}

double CAudioPluginDefaultSettings::GetOutputRefreshRate() const
{
    return m_OutputRefreshRate;
}

int32_t CAudioPluginDefaultSettings::GetProgramChangeChannel() const
{
    return m_ProgramChangeChannel;
}

char* CAudioPluginDefaultSettings::GetDefaultSkinFile() const
{
    return m_DefaultSkinFile.Duplicate();
}

void CAudioPluginDefaultSettings::ResetInputCCSettings(CMIDICCSettings& settings) const
{
    // The lock protects the infos only; the defaults go into the caller's vector and the shared
    // settings stay as they are.
    const std::lock_guard lock(m_Inputs.lock);
    Assign(settings, m_Inputs.infos, true);
}

void CAudioPluginDefaultSettings::ResetOutputCCSettings(CMIDICCSettings& settings) const
{
    const std::lock_guard lock(m_Outputs.lock);
    Assign(settings, m_Outputs.infos, false);
}

double CAudioPluginDefaultSettings::GetDefaultOutputRefreshRate() const
{
    return m_DefaultOutputRefreshRate;
}

bool CAudioPluginDefaultSettings::Serialize(Serialization::IWriteDataStream& stream) const
{
    bool result = stream.WriteInt32("version", kVersion);
    {
        const std::lock_guard lock(m_SkinLock);
        Core::CCharString skin(m_SkinFile);
        // A skin path that cannot be made relative to the factory folder is stored in full,
        // replacing whatever the failed call left in the copy.
        if (!skin.IsEmpty() && !System::MakeRelativePath(skin, m_FactoryDataPath.GetString()))
            skin = m_SkinFile;
        result = stream.WriteString("skinFile", skin.GetString()) && result;
    }
    {
        const std::lock_guard lock(m_Inputs.lock);
        result = stream.WriteObject("inputCCSettings", Serialization::TVectorSerializer<CMIDICCSettings>(&m_Inputs.settings, kItemPrefix)) && result;
    }
    {
        const std::lock_guard lock(m_Outputs.lock);
        result = stream.WriteObject("outputCCSettings", Serialization::TVectorSerializer<CMIDICCSettings>(&m_Outputs.settings, kItemPrefix)) && result;
    }
    result = stream.WriteFloat64("outputRefreshRate", m_OutputRefreshRate) && result;
    // Here and above, the write comes before the && result, so one failure does not stop the
    // remaining values from being written.
    return stream.WriteInt32("programChangeChannel", m_ProgramChangeChannel) && result;
}

// Reads a full stream by its version, or an incremental one that may hold only some of the values.
// A version that cannot be read stays 0, which makes a full stream count as the oldest form.
bool CAudioPluginDefaultSettings::DeSerialize(Serialization::IReadDataStream& stream)
{
    int32_t version = 0;
    bool result = stream.ReadInt32("version", version);

    char* pSkin = nullptr;
    if (stream.ReadString("skinFile", pSkin))
    {
        Core::CCharString skin(pSkin, true);
        if (!skin.IsEmpty())
            System::MakeAbsolutePath(skin, m_FactoryDataPath.GetString());
        // SetSkinFile takes m_SkinLock itself, so the lock must not be held here.
        SetSkinFile(skin.GetString());
    }
    else
    {
        result = false;
    }
    {
        const std::lock_guard lock(m_Inputs.lock);
        CSettingsReader reader(m_Inputs.settings);
        result = stream.ReadObject("inputCCSettings", reader) && result;
    }
    {
        const std::lock_guard lock(m_Outputs.lock);
        CSettingsReader reader(m_Outputs.settings);
        result = stream.ReadObject("outputCCSettings", reader) && result;
    }

    // The refresh rate is expected from version 3 on. A full version 2 stream gets the default
    // rate, while a version 3 stream with a missing or refused rate keeps the current one and
    // makes the result false.
    if (version > 2 || stream.IsIncremental())
    {
        double rate = 0.0;
        const bool read = ReadStrictNumber(stream, "outputRefreshRate", rate) && IsOutputRefreshRateAccepted(rate);
        if (read)
            SetOutputRefreshRate(rate);
        result = read && result;
    }
    else
    {
        SetOutputRefreshRate(m_DefaultOutputRefreshRate);
    }

    // Full streams before version 4 have no program-change channel, so it is set to -1 and the
    // read ends here.
    if (version < 4 && !stream.IsIncremental())
    {
        m_ProgramChangeChannel = -1;
        return result;
    }
    int32_t channel = 0;
    const bool read = ReadStrictNumber(stream, "programChangeChannel", channel) && SetProgramChangeChannel(channel);
    // An incremental stream reports success even when values were absent, since it need not carry
    // them all.
    return (read && result) || stream.IsIncremental();
}

} // namespace Vantry::Audio::Plugin
