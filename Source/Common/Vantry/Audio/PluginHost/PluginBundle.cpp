#include "Vantry/Audio/PluginHost/PluginBundle.h"

#include <dlfcn.h>

#include <climits>
#include <mutex>
#include <set>
#include <string>

namespace Vantry::Audio::PluginHost {

namespace {

// The bundles this process has opened, by real path; first use is decided under the lock,
// which is held for a whole open.
struct SOpenedBundles
{
    std::mutex lock;
    std::set<std::string> paths;
};

SOpenedBundles& OpenedBundles()
{
    static SOpenedBundles* opened = new SOpenedBundles; // outlives static destructors
    return *opened;
}

// 4: no such file (the bundle's own loading errors use the same domain).
constexpr CFIndex kNoBundleErrorCode = 4;

CFErrorRef NewError(CFIndex code, const std::string& description)
{
    CFStringRef text = CFStringCreateWithCString(nullptr, description.c_str(), kCFStringEncodingUTF8);
    if (text == nullptr)
        text = CFStringCreateWithCString(nullptr, "The plug-in bundle could not be opened.", kCFStringEncodingUTF8);
    const void* keys[] = {kCFErrorDescriptionKey};
    const void* values[] = {text};
    CFDictionaryRef info =
        CFDictionaryCreate(nullptr, keys, values, 1, &kCFTypeDictionaryKeyCallBacks, &kCFTypeDictionaryValueCallBacks);
    CFRelease(text);
    CFErrorRef error = CFErrorCreate(nullptr, kCFErrorDomainCocoa, code, info);
    CFRelease(info);
    return error;
}

void Report(CFErrorRef* pError, CFIndex code, const std::string& description)
{
    if (pError != nullptr)
        *pError = NewError(code, description);
}

// The bundle's real path, the key of first use.
std::string BundlePathOf(CFBundleRef bundle)
{
    CFURLRef url = CFBundleCopyBundleURL(bundle);
    if (url == nullptr)
        return {};
    char path[PATH_MAX];
    const bool found = CFURLGetFileSystemRepresentation(url, true, reinterpret_cast<UInt8*>(path), sizeof(path));
    CFRelease(url);
    return found ? std::string(path) : std::string();
}

} // namespace

CFBundleRef LoadBundle(const char* pPath, bool* pFirstUse, CFErrorRef* pError)
{
    if (pFirstUse != nullptr)
        *pFirstUse = false;
    if (pError != nullptr)
        *pError = nullptr;
    if (pPath == nullptr || pPath[0] == '\0')
        return nullptr;

    CFStringRef path = CFStringCreateWithCString(nullptr, pPath, kCFStringEncodingUTF8);
    CFURLRef url = path != nullptr ? CFURLCreateWithFileSystemPath(nullptr, path, kCFURLPOSIXPathStyle, false) : nullptr;
    if (url == nullptr)
    {
        ReleaseCFObject(path);
        Report(pError, kNoBundleErrorCode, "The plug-in path is not a valid UTF-8 file path.");
        return nullptr;
    }

    SOpenedBundles& opened = OpenedBundles();
    std::lock_guard<std::mutex> guard(opened.lock);
    CFBundleRef bundle = CFBundleCreate(nullptr, url);
    CFRelease(url);
    CFRelease(path);
    if (bundle == nullptr)
    {
        Report(pError, kNoBundleErrorCode, std::string("There is no plug-in bundle at \"") + pPath + "\".");
        return nullptr;
    }
    // One retain for the caller, one kept: an opened module stays loaded.
    CFRetain(bundle);
    if (!CFBundleIsExecutableLoaded(bundle) && !CFBundleLoadExecutableAndReturnError(bundle, pError))
    {
        CFRelease(bundle);
        CFRelease(bundle);
        return nullptr;
    }
    const bool firstUse = opened.paths.insert(BundlePathOf(bundle)).second;
    if (pFirstUse != nullptr)
        *pFirstUse = firstUse;
    return bundle;
}

void* GetBundleFunction(CFBundleRef bundle, const char* pName)
{
    if (bundle == nullptr || pName == nullptr)
        return nullptr;
    CFStringRef name = CFStringCreateWithCString(nullptr, pName, kCFStringEncodingUTF8);
    if (name == nullptr)
        return nullptr;
    void* pFunction = CFBundleGetFunctionPointerForName(bundle, name);
    CFRelease(name);
    return pFunction;
}

void* GetBundleModuleHandle(CFBundleRef bundle)
{
    if (bundle == nullptr || !CFBundleIsExecutableLoaded(bundle))
        return nullptr;
    CFURLRef url = CFBundleCopyExecutableURL(bundle);
    if (url == nullptr)
        return nullptr;
    char path[PATH_MAX];
    const bool found = CFURLGetFileSystemRepresentation(url, true, reinterpret_cast<UInt8*>(path), sizeof(path));
    CFRelease(url);
    if (!found)
        return nullptr;
    // The module is resident: this only looks its handle up. The reference it adds is given
    // back at once; the bundle's own keeps the module, and so the handle, alive.
    void* handle = dlopen(path, RTLD_LAZY | RTLD_NOLOAD);
    if (handle != nullptr)
        dlclose(handle);
    return handle;
}

void ReleaseCFObject(CFTypeRef object)
{
    if (object != nullptr)
        CFRelease(object);
}

} // namespace Vantry::Audio::PluginHost
