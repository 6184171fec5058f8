#pragma once

namespace Vantry::System {

// The user's standard folders, from the system's standard-directory search with "~" expanded.
// Each sets folder to a new text (the caller frees it with delete[]) and answers true, or sets
// it to null and answers false when the system gives no such folder.

// The user's Library folder + "Preferences".
bool GetUserPreferencesFolder(char*& folder);
bool GetUserLibraryFolder(char*& folder);
bool GetUserDocumentsFolder(char*& folder);
// All three: the local Applications folder.
bool GetProgramFilesFolder(char*& folder);
bool GetProgramFilesX86Folder(char*& folder);
bool GetProgramFilesX64Folder(char*& folder);

} // namespace Vantry::System
