// The scan for components declared by plug-in bundles on disk: each dictionary of a
// bundle's "AudioComponents" info key becomes one component.

#include <AudioUnit/AudioUnit.h>
#include <Foundation/Foundation.h>

#include "AudioComponentInternal.h"
#include "objc/RuntimeInternal.h"

#include <dirent.h>
#include <sys/stat.h>

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <string>
#include <vector>

namespace AudioComponentImpl {

namespace {

bool IsAudioUnitType(OSType type)
{
    switch (type)
    {
    case kAudioUnitType_Output:
    case kAudioUnitType_MusicDevice:
    case kAudioUnitType_MusicEffect:
    case kAudioUnitType_FormatConverter:
    case kAudioUnitType_Effect:
    case kAudioUnitType_Mixer:
    case kAudioUnitType_Panner:
    case kAudioUnitType_Generator:
    case kAudioUnitType_OfflineEffect:
    case kAudioUnitType_MIDIProcessor: return true;
    default: return false;
    }
}

const void* ValueOfType(CFDictionaryRef dictionary, const char* key, CFTypeID type)
{
    CFStringRef name = CFStringCreateWithCString(nullptr, key, kCFStringEncodingUTF8);
    const void* value = CFDictionaryGetValue(dictionary, name);
    CFRelease(name);
    return value && CFGetTypeID(value) == type ? value : nullptr;
}

std::string Text(CFStringRef string)
{
    const char* bytes = CFStringGetCStringPtr(string, kCFStringEncodingUTF8);
    return bytes ? bytes : "";
}

void ScanBundle(const std::string& path, std::vector<std::unique_ptr<OpaqueAudioComponent>>& found)
{
    CFBundleRef bundle = BundleAt(path);
    if (!bundle)
        return;
    // Bundles are kept by the bundle table for the life of the process.
    CFRelease(bundle);
    const void* list = CFBundleGetValueForInfoDictionaryKey(bundle, CFSTR("AudioComponents"));
    if (!list || CFGetTypeID(list) != CFArrayGetTypeID())
        return;
    auto entries = static_cast<CFArrayRef>(list);
    for (CFIndex i = 0, n = CFArrayGetCount(entries); i < n; ++i)
    {
        const void* item = CFArrayGetValueAtIndex(entries, i);
        if (CFGetTypeID(item) != CFDictionaryGetTypeID())
            continue;
        auto entry = static_cast<CFDictionaryRef>(item);
        auto type = static_cast<CFStringRef>(ValueOfType(entry, "type", CFStringGetTypeID()));
        auto subtype = static_cast<CFStringRef>(ValueOfType(entry, "subtype", CFStringGetTypeID()));
        auto manufacturer = static_cast<CFStringRef>(ValueOfType(entry, "manufacturer", CFStringGetTypeID()));
        auto name = static_cast<CFStringRef>(ValueOfType(entry, "name", CFStringGetTypeID()));
        auto version = static_cast<CFNumberRef>(ValueOfType(entry, "version", CFNumberGetTypeID()));
        auto factoryName = static_cast<CFStringRef>(ValueOfType(entry, "factoryFunction", CFStringGetTypeID()));
        if (!type || !subtype || !manufacturer || !name || !version || !factoryName)
            continue;
        auto component = std::make_unique<OpaqueAudioComponent>();
        component->description = {FourCharCode(Text(type).c_str()), FourCharCode(Text(subtype).c_str()),
                                 FourCharCode(Text(manufacturer).c_str()), 0, 0};
        SInt64 number = 0;
        if (!IsAudioUnitType(component->description.componentType) ||
            !CFNumberGetValue(version, kCFNumberSInt64Type, &number) || number < 0 || number > UINT32_MAX)
            continue;
        component->version = static_cast<UInt32>(number);
        component->name = Text(name);
        // Loading runs the executable's initialisers; a bundle whose executable does not
        // load or lacks the factory is skipped.
        component->factory = reinterpret_cast<AudioComponentFactoryFunction>(
            CFBundleGetFunctionPointerForName(bundle, factoryName));
        if (!component->factory)
            continue;
        component->bundle = bundle;
        found.push_back(std::move(component));
    }
}

} // namespace

CFBundleRef BundleAt(const std::string& path)
{
    CFURLRef url = CFURLCreateFromFileSystemRepresentation(nullptr, reinterpret_cast<const UInt8*>(path.data()),
                                                           static_cast<CFIndex>(path.size()), true);
    CFBundleRef bundle = url ? CFBundleCreate(nullptr, url) : nullptr;
    if (url)
        CFRelease(url);
    return bundle;
}

std::vector<std::string> SearchFolders()
{
    std::vector<std::string> folders;
    if (const char* list = getenv("VANTRY_AU_PLUGIN_PATH"))
    {
        std::string paths = list;
        size_t start = 0;
        while (start <= paths.size())
        {
            const size_t end = std::min(paths.find(':', start), paths.size());
            if (end > start)
                folders.push_back(paths.substr(start, end - start));
            start = end + 1;
        }
    }
    void* pool = objc_autoreleasePoolPush();
    CFArrayRef libraries = reinterpret_cast<CFArrayRef>(
        NSSearchPathForDirectoriesInDomains(NSLibraryDirectory, NSUserDomainMask | NSLocalDomainMask, YES));
    for (CFIndex i = 0, n = CFArrayGetCount(libraries); i < n; ++i)
        folders.push_back(Text(static_cast<CFStringRef>(CFArrayGetValueAtIndex(libraries, i))) +
                          "/Audio/Plug-Ins/Components");
    objc_autoreleasePoolPop(pool);
    return folders;
}

std::vector<std::string> ComponentBundlesIn(const std::string& folder)
{
    std::vector<std::string> bundles;
    DIR* dir = opendir(folder.c_str());
    if (!dir)
        return bundles;
    while (dirent* entry = readdir(dir))
    {
        const std::string name = entry->d_name;
        const std::string suffix = ".component";
        if (name.size() <= suffix.size() || name.compare(name.size() - suffix.size(), suffix.size(), suffix) != 0)
            continue;
        const std::string path = folder + "/" + name;
        struct stat info{};
        if (stat(path.c_str(), &info) == 0 && S_ISDIR(info.st_mode))
            bundles.push_back(path);
    }
    closedir(dir);
    std::sort(bundles.begin(), bundles.end());
    return bundles;
}

OSType FourCharCode(const char* text)
{
    OSType code = 0;
    for (int i = 0; i < 4; ++i)
    {
        const auto byte = static_cast<unsigned char>(text[0]);
        code = (code << 8) | byte;
        if (byte)
            ++text;
    }
    return code;
}

std::vector<std::unique_ptr<OpaqueAudioComponent>> ScanComponentBundles()
{
    std::vector<std::unique_ptr<OpaqueAudioComponent>> found;
    for (const std::string& folder : SearchFolders())
        for (const std::string& bundle : ComponentBundlesIn(folder))
            ScanBundle(bundle, found);
    return found;
}

} // namespace AudioComponentImpl
