/*
 * Resolves paths through realpath and compares the results as plain text. The containment tests
 * read no disk, so both arguments must already be canonical. Failure is an empty string, and an
 * empty folder contains nothing.
 */
#include "Vantry/System/CanonicalPaths.h"

#include <cstdlib>

namespace Vantry::System {

std::string CanonicalPath(const char* pPath)
{
    if (pPath == nullptr || *pPath == '\0')
        return std::string();
    char* pResolved = realpath(pPath, nullptr);
    if (pResolved == nullptr)
        return std::string();
    std::string path(pResolved);
    std::free(pResolved);
    return path;
}

std::string CanonicalWritePath(const char* pPath)
{
    if (pPath == nullptr || *pPath == '\0')
        return std::string();
    std::string path(pPath);
    // "/a/b//" becomes "/a/b"; the size test keeps "/" itself, whose name is then empty and
    // refused.
    while (path.size() > 1 && path.back() == '/')
        path.pop_back();
    const size_t slash = path.rfind('/');
    const std::string name = slash == std::string::npos ? path : path.substr(slash + 1);
    if (name.empty() || name == "." || name == "..")
        return std::string();
    // "f" resolves against ".", "/f" against "/" and "/a/f" against "/a".
    const std::string folder = slash == std::string::npos ? "." : slash == 0 ? "/" : path.substr(0, slash);
    const std::string resolved = CanonicalPath(folder.c_str());
    if (resolved.empty())
        return std::string();
    return resolved.back() == '/' ? resolved + name : resolved + "/" + name;
}

bool IsInsideFolder(const std::string& path, const std::string& folder)
{
    if (folder.empty())
        return false;
    // The character after the prefix must be a slash, so "/a/bc" is not inside "/a/b"; the root
    // already ends in one.
    const bool slashEnded = folder.back() == '/';
    return path.size() > folder.size() && path.compare(0, folder.size(), folder) == 0 &&
           (slashEnded || path[folder.size()] == '/');
}

bool IsInsideFolders(const std::string& path, const std::vector<std::string>& folders)
{
    for (const std::string& folder : folders)
        if (IsInsideFolder(path, folder))
            return true;
    return false;
}

} // namespace Vantry::System
