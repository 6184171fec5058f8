#pragma once

#include "Vantry/Audio/Plugin/CMIDICCSetting.h"
#include "Vantry/Core/CCharString.h"
#include "Vantry/Core/CStepGrowthStrategy.h"
#include "Vantry/Core/TDynamicVector.h"
#include "Vantry/Core/TEqualOperatorCopier.h"
#include "Vantry/DataModel/Objects/CParamInfo.h"
#include "Vantry/Serialization/ISerializable.h"
#include "Vantry/System/CMTEventProvider.h"

#include <cstdint>
#include <mutex>
#include <vector>

namespace Vantry::Audio::Plugin {

class IAudioPluginDataPath;

using CMIDICCSettings = Core::TDynamicVector<CMIDICCSetting, Core::CStepGrowthStrategy, Core::TEqualOperatorCopier>;

// The settings shared by every instance of the plug-in in a process, kept in "global.pref".
class IAudioPluginDefaultSettings
{
public:
    // Resets every setting but the program-change channel, then reads the file; a missing or
    // unreadable file keeps the defaults.
    virtual void Load() = 0;
    // Writes the file through a temporary file renamed over it; true when written.
    virtual bool Save() = 0;
    virtual void SetSkinFile(const char* path) = 0;
    virtual void SetInputCCSettings(const CMIDICCSettings& settings) = 0;
    virtual void SetOutputCCSettings(const CMIDICCSettings& settings) = 0;
    // Refuses a rate that is not finite or outside [0, 1000]; 0 publishes every block.
    virtual bool SetOutputRefreshRate(double rate) = 0;
    // Refuses a channel outside -1..16.
    virtual bool SetProgramChangeChannel(int32_t channel) = 0;
    // A new text the caller frees with delete[].
    virtual char* GetSkinFile() const = 0;
    virtual void GetInputCCSettings(CMIDICCSettings& settings) const = 0;
    virtual void GetOutputCCSettings(CMIDICCSettings& settings) const = 0;
    virtual double GetOutputRefreshRate() const = 0;
    virtual int32_t GetProgramChangeChannel() const = 0;
    // A new text the caller frees with delete[].
    virtual char* GetDefaultSkinFile() const = 0;
    virtual void ResetInputCCSettings(CMIDICCSettings& settings) const = 0;
    virtual void ResetOutputCCSettings(CMIDICCSettings& settings) const = 0;
    virtual double GetDefaultOutputRefreshRate() const = 0;
    virtual Core::IEventProvider& GetInputCCSettingsChangedEvent() const = 0;
    virtual Core::IEventProvider& GetOutputCCSettingsChangedEvent() const = 0;
    virtual Core::IEventProvider& GetOtherChangedEvent() const = 0;
    virtual Core::IEventProvider& GetOutputRefreshRateChangedEvent() const = 0;
    virtual ~IAudioPluginDefaultSettings() = default;
};

class CAudioPluginDefaultSettings : public virtual IAudioPluginDefaultSettings,
                                    public virtual Serialization::ISerializable
{
public:
    static constexpr int32_t kVersion = 4;
    static constexpr double kDefaultOutputRefreshRate = 50.0;
    static constexpr double kMaxOutputRefreshRate = 1000.0;

    // Takes the default skin, factory data folder and settings file from the paths.
    explicit CAudioPluginDefaultSettings(const IAudioPluginDataPath& paths);
    CAudioPluginDefaultSettings(const CAudioPluginDefaultSettings&) = delete;
    CAudioPluginDefaultSettings& operator=(const CAudioPluginDefaultSettings&) = delete;
    ~CAudioPluginDefaultSettings() override;

    // Copies the param infos and sizes and resets both settings vectors.
    void SetupParams(const std::vector<DataModel::Objects::CParamInfo>& inputs,
        const std::vector<DataModel::Objects::CParamInfo>& outputs);
    void SetDefaultOutputRefreshRate(double rate);

    static bool IsOutputRefreshRateAccepted(double rate);
    static bool IsProgramChangeChannelAccepted(int32_t channel);

    void Load() override;
    bool Save() override;
    void SetSkinFile(const char* path) override;
    void SetInputCCSettings(const CMIDICCSettings& settings) override;
    void SetOutputCCSettings(const CMIDICCSettings& settings) override;
    bool SetOutputRefreshRate(double rate) override;
    bool SetProgramChangeChannel(int32_t channel) override;
    char* GetSkinFile() const override;
    void GetInputCCSettings(CMIDICCSettings& settings) const override;
    void GetOutputCCSettings(CMIDICCSettings& settings) const override;
    double GetOutputRefreshRate() const override;
    int32_t GetProgramChangeChannel() const override;
    char* GetDefaultSkinFile() const override;
    void ResetInputCCSettings(CMIDICCSettings& settings) const override;
    void ResetOutputCCSettings(CMIDICCSettings& settings) const override;
    double GetDefaultOutputRefreshRate() const override;
    Core::IEventProvider& GetInputCCSettingsChangedEvent() const override { return m_InputEvent; }
    Core::IEventProvider& GetOutputCCSettingsChangedEvent() const override { return m_OutputEvent; }
    Core::IEventProvider& GetOtherChangedEvent() const override { return m_OtherEvent; }
    Core::IEventProvider& GetOutputRefreshRateChangedEvent() const override { return m_RefreshRateEvent; }

    bool Serialize(Serialization::IWriteDataStream& stream) const override;
    bool DeSerialize(Serialization::IReadDataStream& stream) override;

private:
    struct SSide;
    void Reset(SSide& side) const;

    struct SSide
    {
        mutable std::mutex lock;
        std::vector<DataModel::Objects::CParamInfo> infos;
        CMIDICCSettings settings;
    };

    Core::CCharString m_DefaultSkinFile;
    Core::CCharString m_FactoryDataPath;
    Core::CCharString m_SettingsFilePath;

    mutable std::mutex m_SkinLock;
    Core::CCharString m_SkinFile;
    SSide m_Inputs;
    SSide m_Outputs;
    std::atomic<double> m_OutputRefreshRate{kDefaultOutputRefreshRate};
    std::atomic<double> m_DefaultOutputRefreshRate{kDefaultOutputRefreshRate};
    std::atomic<int32_t> m_ProgramChangeChannel{-1};

    mutable System::CMTEventProvider m_InputEvent;
    mutable System::CMTEventProvider m_OutputEvent;
    mutable System::CMTEventProvider m_OtherEvent;
    mutable System::CMTEventProvider m_RefreshRateEvent;
};

} // namespace Vantry::Audio::Plugin
