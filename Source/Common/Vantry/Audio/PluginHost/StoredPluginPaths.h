#pragma once

#include "Vantry/Core/CCharString.h"
#include "Vantry/System/RootPaths.h"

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

} // namespace Vantry::Audio::PluginHost
