#pragma once

#include "Vantry/Audio/PluginHost/CAudioPluginPropertyValue.h"
#include "Vantry/Audio/PluginHost/StoredPluginPaths.h"
#include "Vantry/Audio/VST3Host/CVST3StateData.h"
#include "Vantry/Core/CCharString.h"
#include "Vantry/DataModel/Objects/IDynamicPropertyValueLoader.h"
#include "Vantry/Runtime/TTypeInfo.h"
#include "Vantry/System/IFindFileCheck.h"
#include "Vantry/System/RootPaths.h"

#include <VST3/VST3Base.h>

#include <memory>

namespace Vantry::Audio::VST3Host {

class CVST3PluginAdapter;

inline constexpr Runtime::STypeIdentity kTypeCVST3PluginPropertyValue{"CVST3PluginPropertyValue",
                                                                      "{F3E2022D-A285-4F68-9D9A-9BD01C3C1479}"};
inline constexpr Runtime::STypeIdentity kTypeCVST3PluginPropertyLoader{"CVST3PluginPropertyLoader",
                                                                       "{5B0B1FE2-600B-465C-8475-406D0F298701}"};

// The process-wide map from a missing module path to the path where it was found; made on
// first use.
class CVST3RelocationCache : public PluginHost::CPluginRelocationCache
{
public:
    static CVST3RelocationCache& GetInstance();

private:
    CVST3RelocationCache() = default;
};

// How many folder searches the relocation of missing modules has run in this process.
int GetVST3RelocationSearchCount();

// Recognises a moved module: a candidate whose name shares more than the threshold of leading
// characters with the missing one, with the same extension, whose factory lists the class id.
class CVST3PluginFileChecker : public virtual System::IFindFileCheck, public PluginHost::CMovedPluginNameCheck
{
public:
    CVST3PluginFileChecker(const char* pMissingPath, const Steinberg::FUID& classId);
    ~CVST3PluginFileChecker() override = default;

    bool Check(const char* pFolderPath, const char* pName);
    bool Accept(const char* pFolderPath, const char* pName) override { return Check(pFolderPath, pName); }

private:
    Steinberg::FUID m_ClassId;
};

// The persisted reference to a hosted VST3 plug-in: its module path and class id, the loaded
// adapter (shared by copies), its state while no plug-in holds it, and the search for a
// module that has moved. The VST3 folders (DefaultVST3Folder) are its root folders. A path
// read from stored data is loaded only when it lies inside one of them or the user chose it
// in this process (CApprovedPluginPaths).
class CVST3PluginPropertyValue
    : public PluginHost::TAudioPluginPropertyValue<CVST3PluginPropertyValue, CVST3PluginAdapter, CVST3StateData,
          kTypeCVST3PluginPropertyValue>
{
public:
    CVST3PluginPropertyValue();
    CVST3PluginPropertyValue(const CVST3PluginPropertyValue& other);
    ~CVST3PluginPropertyValue() override;

    bool Equals(const DataModel::Objects::IDynamicPropertyValue& other) const override;
    Core::CCharString GetPluginName() const override;
    // No preference: the VST3 folders are fixed.
    void Connect(const Runtime::INamedObjectsFactory*) override {}
    void Disconnect() override {}
    // Always true.
    bool Serialize(Serialization::IWriteDataStream& stream) const override;
    bool DeSerialize(Serialization::IReadDataStream& stream) override;

    // Loads the class of the module the user chose (the path is approved for stored data);
    // true when an instance is now loaded.
    bool LoadPlugin(const char* pPath, const Steinberg::FUID& classId);
    // Takes the adapter (owned; null keeps the state of the plug-in in the saved state).
    void SetPlugin(CVST3PluginAdapter* pAdapter, const char* pPath, const Steinberg::FUID& classId);
    // True when the stored class was loaded from the new path (approved for stored data).
    bool RelocatePlugin(const char* pPath);

    const Core::CCharString& GetPath() const { return m_Path; }
    const Steinberg::FUID& GetClassId() const { return m_ClassId; }
    CVST3PluginAdapter* GetAdapter() const;
    // The path in its stored form, relative to the VST3 folder holding it.
    Core::CCharString MakeStoredPath() const;

private:
    // LoadPlugin without the approval: the path may come from stored data.
    bool LoadFromPath(const char* pPath, const Steinberg::FUID& classId);
    Core::CCharString ResolveStoredPath(const char* pStoredText) const;
    Core::CCharString RelocateMissing(const Core::CCharString& missingPath, const Steinberg::FUID& classId) const;
    Core::CCharString StateKey() const;

    Core::CCharString m_Path;
    Steinberg::FUID m_ClassId;
    mutable System::CRootPathList m_RootFolders;
};

// Makes a VST3 plug-in property value from a module path the user chose: its first audio
// module class.
class CVST3PluginPropertyLoader : public virtual DataModel::Objects::IDynamicPropertyValueLoader
{
public:
    // A new value sharing the loaded plug-in, or null when no class loads; the receiver runs
    // on the new value before it is returned.
    DataModel::Objects::IDynamicPropertyValue* Load(const char* pPath,
        Core::TIArgCommand<DataModel::Objects::IDynamicPropertyValue*>* pReceiver) override;
    ~CVST3PluginPropertyLoader() override = default;
};

} // namespace Vantry::Audio::VST3Host

VANTRY_DECLARE_TYPE_IDENTITY(Vantry::Audio::VST3Host::kTypeCVST3PluginPropertyValue,
                             Vantry::Audio::VST3Host::CVST3PluginPropertyValue);
VANTRY_DECLARE_TYPE_IDENTITY(Vantry::Audio::VST3Host::kTypeCVST3PluginPropertyLoader,
                             Vantry::Audio::VST3Host::CVST3PluginPropertyLoader);
