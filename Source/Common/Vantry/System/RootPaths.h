#pragma once

#include "Vantry/Core/CCharString.h"
#include "Vantry/Core/TDynamicVector.h"

namespace Vantry::System {

class IFindFileCheck;

// An ordered list of root folders, each normalised and not empty, against which relative
// paths are resolved.
using CRootPathList = Core::TDynamicVector<Core::CCharString>;

bool IsPathListEmpty(const CRootPathList& roots);
// Entry index; a negative or too large index gives the first entry; null for an empty list.
const char* GetRootPath(const CRootPathList& roots, int index);
// Splits the text at the separator, normalises each piece and appends those not empty.
void ParseRootPaths(CRootPathList& roots, const char* text, char separator);
// Joins a relative path to the preferred root (when the index is valid), then to every other
// root in order, and takes the first join that exists (or, without mustExist, the first join
// at all): the path becomes it and its root's index is answered. An absolute path, an empty
// list or no match answer -1 and leave the path unchanged.
int FindRootPathIndex(const CRootPathList& roots, Core::CCharString& path, bool mustExist, int preferredIndex);
// The index of the first root that contains the path (compared without letter case), the path
// then made relative to it; -1 and the path unchanged when none does.
int FindContainingRootPath(const CRootPathList& roots, Core::CCharString& path);
// Searches the preferred root (when the index is valid), then every other root in order, for
// the package named by the path's last component (FindPackageInFolder); on success the path
// becomes the package's full path and its root's index is answered, else -1.
int FindPackageInRootPaths(const CRootPathList& roots, Core::CCharString& path, int preferredIndex,
    bool descendIntoPackages, IFindFileCheck* check);

} // namespace Vantry::System
