#pragma once

#include "Vantry/Audio/PluginHost/CAudioPluginPropertyValue.h"
#include "Vantry/Audio/PluginHost/StoredPluginPaths.h"
#include "Vantry/Audio/VSTHost/CVSTStateData.h"
#include "Vantry/Core/CCharString.h"
#include "Vantry/Core/IRefCountItem.h"
#include "Vantry/DataModel/Objects/CaptureKinds.h"
#include "Vantry/DataModel/Objects/IDynamicPropertyValueLoader.h"
#include "Vantry/Runtime/TTypeInfo.h"
#include "Vantry/System/CCriticalSection.h"
#include "Vantry/System/IFindFileCheck.h"
#include "Vantry/System/RootPaths.h"

#include <cstdint>
#include <memory>

namespace Vantry::Audio::VSTHost {

class CVSTPluginAdapter;

inline constexpr Runtime::STypeIdentity kTypeCVSTPluginPropertyValue{"CVSTPluginPropertyValue",
                                                                     "{37B3E375-2258-4189-8507-350088B68F4C}"};
inline constexpr Runtime::STypeIdentity kTypeCVSTPluginPropertyLoader{"CVSTPluginPropertyLoader",
                                                                      "{E7787AC0-ACF0-4D05-835B-2B2873E09513}"};

// The plug-in folders used without a preference, as a root list (folders joined by ";"):
// the single folder VANTRY_VST_PLUGIN_PATH names when it is set; otherwise the folders of
// VST_PATH (joined by ":"), ~/.vst, ~/.lxvst, /usr/local/lib/vst, /usr/lib/vst, /usr/lib/lxvst
// and /Library/Audio/Plug-ins/VST, those that exist, in that order.
Core::CCharString GetDefaultVSTPluginsFolder();
// "vst", without the dot. A plug-in is a "<Name>.vst" bundle or a Linux "<name>.so" file.
const char* GetVSTPluginFileExtension();

// The process-wide map from a missing plug-in path to the path where it was found; made on
// first use.
class CVSTRelocationCache : public PluginHost::CPluginRelocationCache
{
public:
    static CVSTRelocationCache& GetInstance();

private:
    CVSTRelocationCache() = default;
};

// How many folder searches the relocation of missing plug-ins has run in this process.
int GetVSTRelocationSearchCount();

// Recognises a moved plug-in: a candidate whose name shares more than the threshold of
// leading characters with the missing one, that is a ".vst" package or a ".so" file, and
// that holds the wanted unique ID.
class CVSTPluginFileChecker : public virtual System::IFindFileCheck, public PluginHost::CMovedPluginNameCheck
{
public:
    CVSTPluginFileChecker(const char* pMissingPath, std::int32_t uniqueID);
    ~CVSTPluginFileChecker() override = default;

    bool Check(const char* pFolderPath, const char* pName);
    bool Accept(const char* pFolderPath, const char* pName) override { return Check(pFolderPath, pName); }

private:
    std::int32_t m_UniqueID;
};

// The persisted reference to a hosted VST 2 plug-in: its path and unique ID, the loaded
// adapter (shared by copies), its state while no plug-in holds it, and the search for a
// plug-in that has moved. A path read from stored data is loaded only when it lies inside
// a root folder or the user chose it in this process (CApprovedPluginPaths).
class CVSTPluginPropertyValue
    : public PluginHost::TAudioPluginPropertyValue<CVSTPluginPropertyValue, CVSTPluginAdapter, CVSTStateData,
          kTypeCVSTPluginPropertyValue>
{
public:
    CVSTPluginPropertyValue();
    CVSTPluginPropertyValue(const CVSTPluginPropertyValue& other);
    ~CVSTPluginPropertyValue() override;

    bool Equals(const DataModel::Objects::IDynamicPropertyValue& other) const override;
    Core::CCharString GetPluginName() const override;
    // Takes the first of "vst_plugins_paths", "vst_plugins_paths_x64", "vst_plugins_path",
    // "vst_plugins_path_x64" the factory gives; nothing when a preference is held already.
    void Connect(const Runtime::INamedObjectsFactory* pObjects) override;
    void Disconnect() override;
    // Always true.
    bool Serialize(Serialization::IWriteDataStream& stream) const override;
    bool DeSerialize(Serialization::IReadDataStream& stream) override;

    // Loads the plug-in the user chose (the path is approved for stored data); true when an
    // instance is now loaded.
    bool LoadPlugin(const char* pPath, std::int32_t uniqueID);
    // Takes the adapter (owned; null keeps the state of the plug-in in the saved state).
    void SetPlugin(CVSTPluginAdapter* pAdapter, const char* pPath, std::int32_t uniqueID);
    // True when the plug-in of the stored unique ID was loaded from the new path (approved
    // for stored data).
    bool RelocatePlugin(const char* pPath);

    const Core::CCharString& GetPath() const { return m_Path; }
    std::int32_t GetUniqueID() const { return m_UniqueID; }
    CVSTPluginAdapter* GetAdapter() const;
    // The root folders of the last save or load.
    const System::CRootPathList& GetRootFolders() const { return m_RootFolders; }
    // Rebuilds the root folders from the preference, else from the default folders.
    void RebuildRootFolders() const;
    // The path in its stored form.
    Core::CCharString MakeStoredPath() const;

private:
    using IPreferenceItem = Core::IRefCountItem<DataModel::Objects::IConstCaptureString&>;

    // LoadPlugin without the approval: the path may come from stored data.
    bool LoadFromPath(const char* pPath, std::int32_t uniqueID);
    void DropSavedStateIfOtherPlugin(std::int32_t uniqueID);
    Core::CCharString ResolveStoredPath(const char* pStoredText) const;
    Core::CCharString RelocateMissing(const Core::CCharString& missingPath, std::int32_t uniqueID) const;
    // "plugin" and the unique ID in decimal.
    Core::CCharString StateKey() const;

    Core::CCharString m_Path;
    std::int32_t m_UniqueID = 0;
    IPreferenceItem* m_pPreference = nullptr;
    mutable System::CRootPathList m_RootFolders;
    mutable System::CCriticalSection m_PreferenceLock;
};

// Makes a VST 2 plug-in property value from a plug-in path the user chose.
class CVSTPluginPropertyLoader : public virtual DataModel::Objects::IDynamicPropertyValueLoader
{
public:
    // A new value sharing the loaded plug-in, or null when the plug-in does not load; the
    // receiver runs on the new value before it is returned.
    DataModel::Objects::IDynamicPropertyValue* Load(const char* pPath,
        Core::TIArgCommand<DataModel::Objects::IDynamicPropertyValue*>* pReceiver) override;
    ~CVSTPluginPropertyLoader() override = default;
};

} // namespace Vantry::Audio::VSTHost

VANTRY_DECLARE_TYPE_IDENTITY(Vantry::Audio::VSTHost::kTypeCVSTPluginPropertyValue,
                             Vantry::Audio::VSTHost::CVSTPluginPropertyValue);
VANTRY_DECLARE_TYPE_IDENTITY(Vantry::Audio::VSTHost::kTypeCVSTPluginPropertyLoader,
                             Vantry::Audio::VSTHost::CVSTPluginPropertyLoader);
