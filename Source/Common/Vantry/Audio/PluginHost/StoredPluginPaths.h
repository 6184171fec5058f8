#pragma once

#include "Vantry/Core/CCharString.h"
#include "Vantry/Core/TLRUCache.h"
#include "Vantry/CoreUtilities/CCharStringHash.h"
#include "Vantry/System/RootPaths.h"

#include <cstddef>
#include <mutex>

namespace Vantry::Audio::PluginHost {

// The plug-in files the user chose in this process (the load and relocate commands, the
// loader): a path read from stored data that names one of them may be loaded wherever it lies.
// Paths are compared normalised. Thread-safe.
class CApprovedPluginPaths
{
public:
    static void Approve(const char* pPath);
    static bool IsApproved(const char* pPath);
};

// Whether a plug-in path that comes from stored data (a project, a preset, the clipboard) may
// be loaded: the user chose it in this process, or, normalised, it lies inside one of the root
// folders (the root followed by "/", exactly) and its last component ends in the bundle
// extension (with its dot) and is an existing package, or ends in the file extension (with its
// dot; null or empty for none) and is an existing regular file, a symbolic link to one
// included.
bool MayLoadStoredPluginPath(const System::CRootPathList& roots, const char* pPath, const char* pBundleExtension,
    const char* pFileExtension);

// The text a path utility made (null: empty), which is freed.
Core::CCharString TakePathText(char* pText);

// The path in its stored form: relative to the first root folder that holds it, its last
// component without its extension, with forward slashes.
Core::CCharString MakeStoredPluginPath(const Core::CCharString& path, const System::CRootPathList& roots);

// A map from a missing plug-in path to the path where it was found, with its own mutex; each
// format keeps one for the process.
class CPluginRelocationCache
{
public:
    static constexpr std::size_t kCapacity = 64;

    bool Lookup(const Core::CCharString& key, Core::CCharString& value);
    void Insert(const Core::CCharString& key, const Core::CCharString& value);
    // A path found for the missing one before that still exists.
    bool LookupExisting(const Core::CCharString& missingPath, Core::CCharString& found);
    // Remembers where the missing path was found, unless that is the missing path itself.
    void InsertFound(const Core::CCharString& missingPath, const Core::CCharString& found);

protected:
    CPluginRelocationCache() = default;

private:
    std::mutex m_Mutex;
    Core::TLRUCache<Core::CCharString, Core::CCharString, CoreUtilities::CCharStringHash> m_Cache{kCapacity, 0};
};

// The name test of the recognisers of a moved plug-in: a candidate whose name shares more
// than the threshold of leading characters with the missing one's last component (half its
// length without the extension, at least 2).
class CMovedPluginNameCheck
{
public:
    explicit CMovedPluginNameCheck(const char* pMissingPath);

    int GetThreshold() const { return m_Threshold; }

protected:
    // True when both are given and the name passes the test; the candidate's path and its
    // name's extension are then given.
    bool MatchesName(const char* pFolderPath, const char* pName, Core::CCharString& candidate,
        Core::CCharString& extension) const;
    // The extension of the missing plug-in's name.
    const Core::CCharString& GetMissingExtension() const { return m_Extension; }

private:
    Core::CCharString m_Name;
    Core::CCharString m_Extension;
    int m_Threshold = 2;
};

} // namespace Vantry::Audio::PluginHost
