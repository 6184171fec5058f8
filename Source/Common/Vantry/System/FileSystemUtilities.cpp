/*
 * Answers file-system questions and creates folders with POSIX calls, and asks CoreFoundation
 * whether a folder is a package. Two functions recurse: folder creation climbs towards the root
 * until a parent exists or can be made, then creates the levels on the way back. The package
 * search goes down instead and stops at the first match.
 */
#include "Vantry/System/FileSystemUtilities.h"

#include "Vantry/Core/CCharString.h"
#include "Vantry/System/CDirectoryWalker.h"
#include "Vantry/System/IFindFileCheck.h"
#include "Vantry/System/PathUtilities.h"

#include <CoreFoundation/CoreFoundation.h>

#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>

namespace Vantry::System {

using Core::CCharString;

namespace {

bool MakeFolder(const char* path)
{
    // EEXIST also covers a folder that another process created in the meantime, and an entry that
    // is not a folder.
    return mkdir(path, S_IRWXU) == 0 || errno == EEXIST;
}

bool IsDotEntry(const char* name)
{
    return std::strcmp(name, ".") == 0 || std::strcmp(name, "..") == 0;
}

} // namespace

bool PathExists(const char* path)
{
    return path && access(path, F_OK) == 0;
}

bool IsFolder(const char* path)
{
    struct stat info{};
    return path && stat(path, &info) == 0 && S_ISDIR(info.st_mode);
}

bool IsPackage(const char* path)
{
    if (!path || !*path)
        return false;
    CFURLRef url = CFURLCreateFromFileSystemRepresentation(nullptr, reinterpret_cast<const UInt8*>(path),
        static_cast<CFIndex>(std::strlen(path)), false);
    if (!url)
        return false;
    // Starts as null so that the release below is skipped when the read yields no value; a value
    // that was copied out belongs to this function.
    CFBooleanRef value = nullptr;
    const bool read = CFURLCopyResourcePropertyForKey(url, kCFURLIsPackageKey, &value, nullptr);
    const bool isPackage = read && value && CFBooleanGetValue(value);
    if (value)
        CFRelease(value);
    CFRelease(url);
    return isPackage;
}

bool CreateFolder(const char* path)
{
    return path && MakeFolder(path);
}

bool CreateFolderRecursive(const char* path)
{
    if (PathExists(path))
        return true;
    CCharString folder(path);
    NormalizePath(folder);
    EnsureTrailingSlash(folder);
    // These forms end the climb, since no further parent could be created from them.
    if (folder.IsEmpty() || folder == "./" || folder == "../" || folder == "/")
        return false;
    // Tries the folder itself first. For "/a/b/c" with just "/a" present this fails, the recursion
    // makes "/a/b", and the second attempt below succeeds.
    if (MakeFolder(folder.GetString()))
        return true;
    CCharString parent(folder);
    GetParentFolder(parent);
    return CreateFolderRecursive(parent.GetString()) && MakeFolder(folder.GetString());
}

bool FindPackageInFolder(const char* folder, const char* wantedName, char*& foundPath, bool descendIntoPackages,
    IFindFileCheck* check)
{
    foundPath = nullptr;
    CDirectoryWalker walker(folder);
    for (walker.Begin(); !walker.IsEnd(); walker.Next())
    {
        const char* name = walker.GetValue();
        // Following "." or ".." would search the same folder again or climb out of it.
        if (!walker.IsFolder() || IsDotEntry(name))
            continue;
        CCharString entryPath(folder);
        AppendPathComponent(entryPath, name);
        if (IsPackage(entryPath.GetString()))
        {
            // A check replaces the name comparison entirely. With neither a check nor a name, the
            // comparison is against an empty text, which matches no entry.
            const bool wanted = check ? check->Accept(folder, name) : std::strcmp(name, wantedName ? wantedName : "") == 0;
            if (wanted)
            {
                foundPath = entryPath.Duplicate();
                return true;
            }
            if (!descendIntoPackages)
                continue;
        }
        // Reached by plain folders, and by rejected packages when descending is allowed. A failed
        // inner search leaves foundPath null, so the loop can go on.
        if (FindPackageInFolder(entryPath.GetString(), wantedName, foundPath, descendIntoPackages, check))
            return true;
    }
    return false;
}

} // namespace Vantry::System
