#pragma once

#include <string>
#include <vector>

namespace Vantry::System {

// The canonical form of an existing path (links and ".." resolved), or "".
std::string CanonicalPath(const char* pPath);

// The canonical form of the path a file would be written at: its folder resolved, its name as
// given (a link there is replaced by a write, not followed). "" when the folder does not exist
// or the name is empty, "." or "..".
std::string CanonicalWritePath(const char* pPath);

// Whether the canonical path lies strictly inside one of the canonical folders.
bool IsInsideFolder(const std::string& path, const std::string& folder);
bool IsInsideFolders(const std::string& path, const std::vector<std::string>& folders);

} // namespace Vantry::System
