// auhost: an audio application for Audio Unit effects on the command line. It loads the
// plug-in bundle through the component registry and runs it on WAV files, one instance per
// track, as a host does: through the Audio Unit calls and Core Foundation only. See
// UsageText() in Options.cpp for the options.

#include "Options.h"
#include "Session.h"

#include <AudioUnit/AudioUnit.h>
#include <CoreFoundation/CoreFoundation.h>
#include <Foundation/Foundation.h>
#include <objc/runtime.h>

#include <dirent.h>
#include <sys/stat.h>

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <string>
#include <vector>

// The runtime's autorelease pool entry points (exported, not in its public headers).
extern "C" void* objc_autoreleasePoolPush(void);
extern "C" void objc_autoreleasePoolPop(void* pool);

using namespace AUHost;

namespace {

std::string Text(CFStringRef string)
{
    if (!string)
        return "";
    char buffer[1024];
    return CFStringGetCString(string, buffer, sizeof(buffer), kCFStringEncodingUTF8) ? buffer : "";
}

std::string CodeText(OSType code)
{
    std::string text;
    for (int shift = 24; shift >= 0; shift -= 8)
    {
        const auto c = static_cast<char>((code >> shift) & 0xFF);
        text += c >= 32 && c < 127 ? c : '?';
    }
    return text;
}

// The folders the registry searches, in its order: $VANTRY_AU_PLUGIN_PATH, then the
// user's and the local Library/Audio/Plug-Ins/Components.
std::vector<std::string> SearchFolders()
{
    std::vector<std::string> folders;
    if (const char* list = getenv("VANTRY_AU_PLUGIN_PATH"))
    {
        const std::string paths = list;
        for (std::size_t start = 0; start <= paths.size();)
        {
            const std::size_t end = std::min(paths.find(':', start), paths.size());
            if (end > start)
                folders.push_back(paths.substr(start, end - start));
            start = end + 1;
        }
    }
    void* pool = objc_autoreleasePoolPush();
    auto libraries = reinterpret_cast<CFArrayRef>(
        NSSearchPathForDirectoriesInDomains(NSLibraryDirectory, NSUserDomainMask | NSLocalDomainMask, YES));
    for (CFIndex i = 0, n = CFArrayGetCount(libraries); i < n; ++i)
        folders.push_back(Text(static_cast<CFStringRef>(CFArrayGetValueAtIndex(libraries, i))) +
                          "/Audio/Plug-Ins/Components");
    objc_autoreleasePoolPop(pool);
    return folders;
}

std::vector<std::string> BundlesIn(const std::string& folder)
{
    std::vector<std::string> bundles;
    DIR* dir = opendir(folder.c_str());
    if (!dir)
        return bundles;
    while (dirent* entry = readdir(dir))
    {
        const std::string name = entry->d_name;
        const std::string suffix = ".component";
        if (name.size() > suffix.size() && name.compare(name.size() - suffix.size(), suffix.size(), suffix) == 0)
            bundles.push_back(folder + "/" + name);
    }
    closedir(dir);
    std::sort(bundles.begin(), bundles.end());
    return bundles;
}

// Why the bundle gives no component, or "" when at least one of its entries is usable.
std::string SkipReason(const std::string& path)
{
    struct stat info{};
    if (stat(path.c_str(), &info) != 0 || !S_ISDIR(info.st_mode))
        return "not a folder";
    CFURLRef url = CFURLCreateFromFileSystemRepresentation(nullptr, reinterpret_cast<const UInt8*>(path.data()),
                                                           static_cast<CFIndex>(path.size()), true);
    CFBundleRef bundle = url ? CFBundleCreate(nullptr, url) : nullptr;
    if (url)
        CFRelease(url);
    if (!bundle)
        return "not a bundle (no readable Contents/Info.plist)";
    struct SRelease
    {
        CFBundleRef bundle;
        ~SRelease() { CFRelease(bundle); }
    } release{bundle};
    CFTypeRef list = CFBundleGetValueForInfoDictionaryKey(bundle, CFSTR("AudioComponents"));
    if (!list || CFGetTypeID(list) != CFArrayGetTypeID())
        return "Info.plist has no \"AudioComponents\" array";
    auto entries = static_cast<CFArrayRef>(list);
    std::string reasons;
    for (CFIndex i = 0, n = CFArrayGetCount(entries); i < n; ++i)
    {
        const std::string entry = "entry " + std::to_string(i + 1) + ": ";
        CFTypeRef item = CFArrayGetValueAtIndex(entries, i);
        if (CFGetTypeID(item) != CFDictionaryGetTypeID())
        {
            reasons += (reasons.empty() ? "" : "; ") + entry + "not a dictionary";
            continue;
        }
        std::string missing;
        for (const char* key : {"type", "subtype", "manufacturer", "name", "version", "factoryFunction"})
        {
            CFStringRef name = CFStringCreateWithCString(nullptr, key, kCFStringEncodingUTF8);
            CFTypeRef value = CFDictionaryGetValue(static_cast<CFDictionaryRef>(item), name);
            CFRelease(name);
            const CFTypeID wanted = std::string(key) == "version" ? CFNumberGetTypeID() : CFStringGetTypeID();
            if (!value || CFGetTypeID(value) != wanted)
                missing += (missing.empty() ? "" : ", ") + std::string(key);
        }
        if (!missing.empty())
        {
            reasons += (reasons.empty() ? "" : "; ") + entry + "missing or mistyped " + missing;
            continue;
        }
        CFErrorRef error = nullptr;
        if (!CFBundleLoadExecutableAndReturnError(bundle, &error))
        {
            std::string why = "the executable does not load";
            if (error)
            {
                CFStringRef description = CFErrorCopyDescription(error);
                why += ": " + Text(description);
                if (description)
                    CFRelease(description);
                CFRelease(error);
            }
            return why;
        }
        auto factory = static_cast<CFStringRef>(
            CFDictionaryGetValue(static_cast<CFDictionaryRef>(item), CFSTR("factoryFunction")));
        if (!CFBundleGetFunctionPointerForName(bundle, factory))
        {
            reasons += (reasons.empty() ? "" : "; ") + entry + "no factory function \"" + Text(factory) + "\"";
            continue;
        }
        return "";
    }
    return reasons.empty() ? "\"AudioComponents\" is empty" : reasons;
}

int List()
{
    AudioComponentDescription any{};
    std::printf("components:\n");
    for (AudioComponent c = AudioComponentFindNext(nullptr, &any); c; c = AudioComponentFindNext(c, &any))
    {
        AudioComponentDescription description{};
        AudioComponentGetDescription(c, &description);
        CFStringRef name = nullptr;
        AudioComponentCopyName(c, &name);
        UInt32 version = 0;
        AudioComponentGetVersion(c, &version);
        std::printf("  %s:%s:%s\t%s\tversion %u.%u.%u\n", CodeText(description.componentType).c_str(),
                    CodeText(description.componentSubType).c_str(),
                    CodeText(description.componentManufacturer).c_str(), Text(name).c_str(), version >> 16,
                    (version >> 8) & 0xFF, version & 0xFF);
        if (name)
            CFRelease(name);
    }
    for (const std::string& folder : SearchFolders())
        for (const std::string& bundle : BundlesIn(folder))
        {
            const std::string reason = SkipReason(bundle);
            if (!reason.empty())
                std::printf("skipped %s: %s\n", bundle.c_str(), reason.c_str());
        }
    return kExitSuccess;
}

} // namespace

int main(int argc, char** argv)
{
    try
    {
        const SOptions options = ParseOptions(std::vector<std::string>(argv + 1, argv + argc));
        if (options.help)
        {
            std::fputs(UsageText(), stdout);
            return kExitSuccess;
        }
        if (!options.pluginPaths.empty())
        {
            std::string path;
            for (const std::string& folder : options.pluginPaths)
                path += (path.empty() ? "" : ":") + folder;
            if (const char* old = getenv("VANTRY_AU_PLUGIN_PATH"); old && *old)
                path += ":" + std::string(old);
            setenv("VANTRY_AU_PLUGIN_PATH", path.c_str(), 1);
        }
        if (options.list)
            return List();
        CSession session(options);
        return session.Run();
    }
    catch (const CFailure& failure)
    {
        std::fprintf(stderr, "auhost: %s\n", failure.what());
        return failure.Status();
    }
    catch (const std::exception& error)
    {
        std::fprintf(stderr, "auhost: %s\n", error.what());
        return kExitPlugInFailed;
    }
}
