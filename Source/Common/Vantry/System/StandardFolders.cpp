/*
 * Asks Foundation for the standard folders and returns each as a text the caller owns. The public
 * functions only choose a directory, a domain and an optional subfolder; FindFolder does the
 * search, the conversion and the copy. The search yields locations without checking the disk, so a
 * true answer does not prove that the folder exists.
 */
#include "Vantry/System/StandardFolders.h"

#include "Vantry/Core/CCharString.h"
#include "Vantry/System/CAutoreleasePool.h"
#include "Vantry/System/ClipboardText.h"
#include "Vantry/System/PathUtilities.h"

#include <Foundation/Foundation.h>

#include <memory>

namespace Vantry::System {

namespace {

// The first folder the search gives, with the component appended when there is one.
bool FindFolder(NSSearchPathDirectory directory, NSSearchPathDomainMask domain, const char* component,
    char*& folder)
{
    // Set before the first early return, so that each failure leaves null.
    folder = nullptr;
    CAutoreleasePool pool;
    const auto paths = reinterpret_cast<CFArrayRef>(NSSearchPathForDirectoriesInDomains(directory, domain, YES));
    if (!paths || CFArrayGetCount(paths) < 1)
        return false;
    Core::CCharString path;
    if (!CFStringToCharString(static_cast<CFStringRef>(CFArrayGetValueAtIndex(paths, 0)), path))
        return false;
    if (component)
        AppendPathComponent(path, component);
    // The copy outlives both the local string and the pool that holds the search result.
    folder = path.Duplicate();
    return true;
}

} // namespace

bool GetUserPreferencesFolder(char*& folder)
{
    return FindFolder(NSLibraryDirectory, NSUserDomainMask, "Preferences", folder);
}

bool GetUserLibraryFolder(char*& folder)
{
    return FindFolder(NSLibraryDirectory, NSUserDomainMask, nullptr, folder);
}

bool GetUserDocumentsFolder(char*& folder)
{
    return FindFolder(NSDocumentDirectory, NSUserDomainMask, nullptr, folder);
}

bool GetProgramFilesFolder(char*& folder)
{
    return FindFolder(NSApplicationDirectory, NSLocalDomainMask, nullptr, folder);
}

bool GetProgramFilesX86Folder(char*& folder)
{
    return GetProgramFilesFolder(folder);
}

bool GetProgramFilesX64Folder(char*& folder)
{
    return GetProgramFilesFolder(folder);
}

} // namespace Vantry::System
