#pragma once

#include "Vantry/Core/CCharString.h"

namespace Vantry::System {

// Path texts, with '/' as the only separator. Operations either change a CCharString in
// place or return a new text made with array new that the caller frees with delete[]. A null
// C string counts as the empty text.

// Backslashes become '/', trailing '/' are removed, "." and empty components dropped and
// each ".." cancels the nearest name before it ("/" gives the empty text, "a/../../b" gives
// "../b", "/.." stays).
void NormalizePath(Core::CCharString& path);
// Normalises, then cuts the last component: "a/b/c" gives "a/b", "/x" gives "/"; the parent
// of "x" is "x/..", of ".." is "../..", of the empty text "..".
void GetParentFolder(Core::CCharString& path);
// Not empty and beginning with '/'.
bool IsAbsolutePath(const char* path);
// The text up to and including its last '/'; empty when there is none.
char* GetFolderPath(const char* path);
// From the last '.' of the whole text on, the dot included; empty when there is no '.'.
char* GetFileExtension(const char* path);
// The last non-empty component (trailing '/' skipped); empty for "/" and the empty text.
char* GetLastPathComponent(const char* path);
// The last component without the text from its last '.' on.
char* GetFileNameWithoutExtension(const char* path);
// Inserts the text before the last '.'; nothing when there is no '.'.
void InsertBeforeExtension(Core::CCharString& path, const char* text);
// Appends '/' unless the path is empty or already ends with '/'.
void EnsureTrailingSlash(Core::CCharString& path);
// EnsureTrailingSlash, then the name.
void AppendPathComponent(Core::CCharString& path, const char* name);
// Every '\' becomes '/'; returns how many were replaced.
int ReplaceBackslashes(Core::CCharString& path);
// Normalises the path; an absolute one stays so and answers false. Otherwise the path becomes
// the normalised base folder + '/' + path (not normalised again) and the answer is true.
bool MakeAbsolutePath(Core::CCharString& path, const char* baseFolder);
// Normalises the path; when it begins (compared without letter case) with the normalised base
// folder followed by '/', keeps the rest (in its own case) and answers true. False for an
// empty base.
bool MakeRelativePath(Core::CCharString& path, const char* baseFolder);

} // namespace Vantry::System
