// auhost: an audio application for Audio Unit effects on the command line. It loads the
// plug-in bundle through the component registry and runs it on WAV files, one instance per
// track, as a host does: through the Audio Unit calls and Core Foundation only (--list
// also walks the registry's plug-in folders to say why bundles were skipped). See
// UsageText() in Options.cpp for the options.

#include "AudioFile.h"
#include "Interrupt.h"
#include "Options.h"
#include "Session.h"

#include <AudioUnit/AudioUnit.h>
#include <CoreFoundation/CoreFoundation.h>

#include "AudioUnit/AudioComponentInternal.h"

#include <mach-o/dyld.h>
#include <sys/stat.h>

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <string>
#include <vector>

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

// Why the bundle gives no component, or "" when at least one of its entries is usable.
std::string SkipReason(const std::string& path)
{
    struct stat info{};
    if (stat((path + "/Contents/Info.plist").c_str(), &info) != 0)
        return "no Contents/Info.plist";
    CFBundleRef bundle = AudioComponentImpl::BundleAt(path);
    if (!bundle)
        return "not a bundle";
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

// The folder Components beside this executable, or "" when there is none.
std::string OwnComponentsFolder()
{
    char buffer[4096];
    uint32_t size = sizeof(buffer);
    if (_NSGetExecutablePath(buffer, &size) != 0)
        return "";
    std::string folder = buffer;
    const std::size_t slash = folder.rfind('/');
    folder = (slash == std::string::npos ? "." : folder.substr(0, slash)) + "/Components";
    struct stat info{};
    return stat(folder.c_str(), &info) == 0 && S_ISDIR(info.st_mode) ? folder : "";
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
    // The registry's own walk over the plug-in folders, each bundle checked again here for
    // the reason it gave no component.
    for (const std::string& folder : AudioComponentImpl::SearchFolders())
        for (const std::string& bundle : AudioComponentImpl::ComponentBundlesIn(folder))
        {
            const std::string reason = SkipReason(bundle);
            if (!reason.empty())
                std::printf("skipped %s: %s\n", bundle.c_str(), reason.c_str());
        }
    return kExitSuccess;
}

} // namespace

namespace {

int RunHost(int argc, char** argv)
{
    try
    {
        const SOptions options = ParseOptions(std::vector<std::string>(argv + 1, argv + argc));
        if (options.help)
        {
            std::fputs(UsageText(), stdout);
            return kExitSuccess;
        }
        std::string path;
        for (const std::string& folder : options.pluginPaths)
            path += (path.empty() ? "" : ":") + folder;
        if (const char* old = getenv("VANTRY_AU_PLUGIN_PATH"); old && *old)
            path += (path.empty() ? "" : ":") + std::string(old);
        // Without --plugin-path the bundle the build put beside the tool comes before the
        // standard folders.
        if (options.pluginPaths.empty())
        {
            const std::string own = OwnComponentsFolder();
            if (!own.empty())
                path += (path.empty() ? "" : ":") + own;
        }
        if (!path.empty())
            setenv("VANTRY_AU_PLUGIN_PATH", path.c_str(), 1);
        if (options.list)
            return List();
        ThrowIfInterrupted();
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

} // namespace

int main(int argc, char** argv)
{
    StartSignalWatch();
    const int status = RunHost(argc, argv);
    // No temporary stays, nor a folder made for outputs that were not written; a run ended by
    // a signal ends by it.
    RemoveLeftovers();
    EndByTheSignal();
    return status;
}
