// NSSearchPathForDirectoriesInDomains: a Mac-shaped tree under the user's home, and the
// local domain's folders at the root.

#include "CoreFoundation/CFInternal.h"

#include <pwd.h>
#include <unistd.h>

#include <cstdlib>
#include <optional>
#include <string>
#include <vector>

namespace {

// Without trailing '/', so "/" gives the empty text and "/" + "Library" stays "/Library".
std::string WithoutTrailingSlashes(std::string path)
{
    // "/home/a//" becomes "/home/a"; a path of slashes alone becomes empty.
    while (!path.empty() && path.back() == '/')
        path.pop_back();
    return path;
}

// Tries VANTRY_HOME, then HOME, then the password database. The first two treat an empty value
// differently: an empty VANTRY_HOME means there is no home and ends the search, while an empty
// HOME falls through to the database.
std::optional<std::string> HomeFolder()
{
    if (const char* moved = getenv("VANTRY_HOME"))
    {
        if (!*moved)
            return std::nullopt;
        return WithoutTrailingSlashes(moved);
    }
    if (const char* home = getenv("HOME"); home && *home)
        return WithoutTrailingSlashes(home);
    // getpwuid_r puts the entry's strings in this buffer, so pw_dir is copied into a string before
    // the buffer goes away.
    std::vector<char> buffer(16384);
    passwd entry{};
    passwd* found = nullptr;
    if (getpwuid_r(getuid(), &entry, buffer.data(), buffer.size(), &found) == 0 && found && found->pw_dir &&
        *found->pw_dir)
        return WithoutTrailingSlashes(found->pw_dir);
    return std::nullopt;
}

} // namespace

extern "C" NSArray* NSSearchPathForDirectoriesInDomains(NSSearchPathDirectory directory,
                                                        NSSearchPathDomainMask domainMask, BOOL expandTilde)
{
    const char* userFolder = nullptr;
    const char* localFolder = nullptr;
    switch (directory)
    {
    case NSApplicationDirectory:
        userFolder = "Applications";
        localFolder = "/Applications";
        break;
    case NSLibraryDirectory:
        userFolder = "Library";
        localFolder = "/Library";
        break;
    // There is no local counterpart, so the local domain adds nothing for documents.
    case NSDocumentDirectory:
        userFolder = "Documents";
        break;
    default:
        break;
    }

    std::vector<std::string> paths;
    // The user's folder precedes the local one. For the library in both domains with home
    // "/home/a" the result is "/home/a/Library", "/Library"; without expansion the first is
    // "~/Library". With no home it is left out in either form.
    if ((domainMask & NSUserDomainMask) && userFolder)
        if (std::optional<std::string> home = HomeFolder())
            paths.push_back((expandTilde ? *home : std::string("~")) + "/" + userFolder);
    if ((domainMask & NSLocalDomainMask) && localFolder)
        paths.push_back(localFolder);

    CFMutableArrayRef array = CFArrayCreateMutable(nullptr, static_cast<CFIndex>(paths.size()), &kCFTypeArrayCallBacks);
    for (const std::string& path : paths)
    {
        CFStringRef text = CFStringCreateWithBytes(nullptr, reinterpret_cast<const UInt8*>(path.data()),
                                                   static_cast<CFIndex>(path.size()), kCFStringEncodingUTF8, false);
        if (!text)
            continue; // a home that is not UTF-8
        CFArrayAppendValue(array, text);
        // The array retained the string when it was appended, so this drops only the creating
        // reference.
        CFRelease(text);
    }
    // The caller gets an autoreleased array, empty rather than nil when nothing matched.
    return static_cast<NSArray*>(objc_autorelease(reinterpret_cast<id>(array)));
}
