#pragma once

namespace Vantry::System {

class IFindFileCheck;

// File-system queries and changes on C-string paths. Folders are created with mode 0700.

// The entry exists.
bool PathExists(const char* path);
// The entry exists and is a folder (a symbolic link counts as what it points to).
bool IsFolder(const char* path);
// The system presents the entry as one item (a bundle folder); false for null, a missing
// entry or when the property cannot be read.
bool IsPackage(const char* path);
// Creates the folder; an existing entry counts as success.
bool CreateFolder(const char* path);
// Creates the folder and its missing parents; an existing entry counts as success.
bool CreateFolderRecursive(const char* path);
// Depth-first search of the folder's sub-folders, in the order the file system lists them,
// for a package accepted by the check, or without a check named wantedName exactly. Plain
// folders are always entered, packages only with descendIntoPackages. On success foundPath
// is the package's full path (a new text the caller frees with delete[]); otherwise null.
bool FindPackageInFolder(const char* folder, const char* wantedName, char*& foundPath, bool descendIntoPackages,
    IFindFileCheck* check);

} // namespace Vantry::System
