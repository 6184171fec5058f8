#pragma once

#include "Vantry/Core/CCharString.h"

namespace Vantry::Audio::DSP {
class IPackageInfo;
}

namespace Vantry::Audio::Plugin {

// The plug-in's factory data, user data and settings paths. Every query answers the stored
// text ("" when empty); the object owns the texts.
class IAudioPluginDataPath
{
public:
    virtual const char* GetModelFilePath() const = 0;
    virtual const char* GetSharedModelFilePath() const = 0;
    virtual const char* GetGlobalModelFilePath() const = 0;
    virtual const char* GetManualFilePath() const = 0;
    virtual const char* GetAboutFilePath() const = 0;
    virtual const char* GetDefaultSkinFilePath() const = 0;
    virtual const char* GetFactoryDataPath() const = 0;
    virtual const char* GetFactoryPresetsPath() const = 0;
    virtual const char* GetFactorySkinsPath() const = 0;
    virtual const char* GetLegalPath() const = 0;
    virtual const char* GetGlobalSettingsFilePath() const = 0;
    virtual const char* GetUserPreferencesPath() const = 0;
    virtual const char* GetUserDataPath() const = 0;
    virtual const char* GetUserPresetsPath() const = 0;
    virtual const char* GetUserSkinsPath() const = 0;
    virtual const char* GetPackageId() const = 0;
    virtual ~IAudioPluginDataPath() = default;
};

// Holds the sixteen texts, all empty after construction.
class CAudioPluginFilePathsBase : public virtual IAudioPluginDataPath
{
public:
    enum EPath
    {
        eModelFile,
        eSharedModelFile,
        eGlobalModelFile,
        eManualFile,
        eAboutFile,
        eDefaultSkinFile,
        eFactoryData,
        eFactoryPresets,
        eFactorySkins,
        eLegal,
        eGlobalSettingsFile,
        eUserPreferences,
        eUserData,
        eUserPresets,
        eUserSkins,
        ePackageId,
        ePathCount
    };

    CAudioPluginFilePathsBase() = default;
    ~CAudioPluginFilePathsBase() override = default;

    const char* GetModelFilePath() const override { return Get(eModelFile); }
    const char* GetSharedModelFilePath() const override { return Get(eSharedModelFile); }
    const char* GetGlobalModelFilePath() const override { return Get(eGlobalModelFile); }
    const char* GetManualFilePath() const override { return Get(eManualFile); }
    const char* GetAboutFilePath() const override { return Get(eAboutFile); }
    const char* GetDefaultSkinFilePath() const override { return Get(eDefaultSkinFile); }
    const char* GetFactoryDataPath() const override { return Get(eFactoryData); }
    const char* GetFactoryPresetsPath() const override { return Get(eFactoryPresets); }
    const char* GetFactorySkinsPath() const override { return Get(eFactorySkins); }
    const char* GetLegalPath() const override { return Get(eLegal); }
    const char* GetGlobalSettingsFilePath() const override { return Get(eGlobalSettingsFile); }
    const char* GetUserPreferencesPath() const override { return Get(eUserPreferences); }
    const char* GetUserDataPath() const override { return Get(eUserData); }
    const char* GetUserPresetsPath() const override { return Get(eUserPresets); }
    const char* GetUserSkinsPath() const override { return Get(eUserSkins); }
    const char* GetPackageId() const override { return Get(ePackageId); }

protected:
    const char* Get(EPath which) const { return m_Paths[which].GetString(); }

    Core::CCharString m_Paths[ePathCount];
};

// The factory data folder of the module at the executable path: beside it, named after its
// file without extension with " data" appended; inside a bundle's Contents/MacOS folder, in
// the bundle's Contents/Resources folder instead. A new text the caller frees with delete[].
char* GetPluginDataPathFor(const char* executablePath);

// GetPluginDataPathFor this module's own file.
char* GetPluginDataPath();

// The folders where the user's data and settings go.
struct SUserFolders
{
    const char* preferences = nullptr; // the user's "Preferences" folder; null when unknown
    const char* documents = nullptr;   // the user's documents folder; null when unknown
};

// Computes every path once and creates the user folders (mode 0700; failures are ignored).
class CAudioPluginDllFilePaths : public CAudioPluginFilePathsBase
{
public:
    // Asks this module's location and the user's standard folders. The package may be null.
    explicit CAudioPluginDllFilePaths(const DSP::IPackageInfo* pPackage);
    // The given executable path and user folders.
    CAudioPluginDllFilePaths(const DSP::IPackageInfo* pPackage, const char* executablePath,
        const SUserFolders& userFolders);
    ~CAudioPluginDllFilePaths() override = default;

private:
    void Compute(const DSP::IPackageInfo* pPackage, const char* executablePath, const SUserFolders& userFolders);
};

} // namespace Vantry::Audio::Plugin
