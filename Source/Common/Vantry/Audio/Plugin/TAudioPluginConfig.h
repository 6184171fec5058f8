#pragma once

#include "Vantry/Audio/Plugin/CAudioPluginDefaultSettings.h"
#include "Vantry/Containers/IConstVector.h"
#include "Vantry/DataModel/Objects/CParamInfo.h"

#include <mutex>
#include <vector>


namespace Vantry::Audio::Plugin {

using IConstParamInfoList = Containers::IConstVector<DataModel::Objects::IConstParamInfo>;

// What every instance of a process shares: the data paths and the global default settings.
class IStaticSettings
{
public:
    // The first call sizes the settings' controller lists for these params and loads the
    // global settings; later calls do nothing.
    virtual void SetupParams(const IConstParamInfoList& inputs, const IConstParamInfoList& outputs) = 0;
    virtual CAudioPluginDefaultSettings& GetDefaultSettings() = 0;
    virtual const IAudioPluginDataPath& GetFilePaths() const = 0;
    virtual ~IStaticSettings() = default;
};

// The static settings over the file paths TFilePaths, built from a package description.
template <class TFilePaths>
class TAudioPluginConfig : public IStaticSettings
{
public:
    explicit TAudioPluginConfig(const DSP::IPackageInfo* pPackage) : m_FilePaths(pPackage), m_Settings(m_FilePaths) {}
    TAudioPluginConfig(const TAudioPluginConfig&) = delete;
    TAudioPluginConfig& operator=(const TAudioPluginConfig&) = delete;
    ~TAudioPluginConfig() override = default;

    // The one object of the process, made by the first call with that call's package;
    // destroyed at process exit.
    static TAudioPluginConfig& GetInstance(const DSP::IPackageInfo* pPackage)
    {
        static TAudioPluginConfig s_Instance(pPackage);
        return s_Instance;
    }

    void SetupParams(const IConstParamInfoList& inputs, const IConstParamInfoList& outputs) override
    {
        std::lock_guard<std::mutex> lock(m_SetupLock);
        if (m_bSetUp)
            return;
        m_bSetUp = true;
        m_Settings.SetupParams(Copy(inputs), Copy(outputs));
        m_Settings.Load();
    }
    CAudioPluginDefaultSettings& GetDefaultSettings() override { return m_Settings; }
    const IAudioPluginDataPath& GetFilePaths() const override { return m_FilePaths; }

private:
    static std::vector<DataModel::Objects::CParamInfo> Copy(const IConstParamInfoList& infos)
    {
        std::vector<DataModel::Objects::CParamInfo> copies;
        copies.reserve(static_cast<size_t>(infos.GetCount()));
        for (int i = 0; i < infos.GetCount(); ++i)
            copies.emplace_back(infos.GetAt(i));
        return copies;
    }

    TFilePaths m_FilePaths;
    CAudioPluginDefaultSettings m_Settings;
    std::mutex m_SetupLock;
    bool m_bSetUp = false;
};

} // namespace Vantry::Audio::Plugin
