// CFBundle: folders on disk whose executables are loaded with dlopen, and single shared
// objects as flat bundles. Bundles are made once per path and kept while the process runs,
// as is code they load.

#include "CoreFoundation/CFBundleInternal.h"
#include "CoreFoundation/CFInternal.h"

#include <mach-o/dyld.h>

#include <dlfcn.h>
#include <elf.h>
#include <sys/stat.h>
#include <sys/utsname.h>

#include <algorithm>
#include <bit>
#include <cerrno>
#include <climits>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <map>
#include <memory>
#include <mutex>
#include <optional>
#include <string>
#include <vector>

// Turns folders and single shared objects into bundle objects, finds their executables, and loads
// them and looks up symbols through the dynamic loader. Creation resolves a path to its real form
// and then searches one table under one lock, so different links to a folder meet in the same
// object; the main bundle is built separately and stays out of that table. This state hangs off
// the object and is filled at creation, apart from the handle, which follows once there is loaded
// code. Symbol lookup goes through the load step first, so callers need not load beforehand.
struct CFBundleState
{
    std::string path;         // real path of the folder (or shared object), without trailing '/'
    std::string executable;   // the main program's path, or the flat bundle's shared object
    bool flat = false;        // a single shared object: no Info.plist, no resources
    CFDictionaryRef info = nullptr;
    void* handle = nullptr;   // set once loaded, never closed
};

namespace PlatformImpl {

// Instances get the size of __CFBundle, which NewBundle relies on when it casts a fresh object to
// that type.
OBJC_BUILTIN_CLASS(NSBundle, "NSBundle", NSObject, NSObject, sizeof(__CFBundle), kBundleTypeID);

namespace {

// constinit builds the strings before any dynamic initializer runs, so the exported key constants
// can be used from other static initializers. sizeof counts the terminating NUL, hence the minus
// 1: "CFBundleName" gives 13 - 1 = 12.
#define PLATFORM_CONSTANT_STRING(var, text)                                                                      \
    constinit objc_static_object<__CFString> var{                                                                \
        {kObjcImmortal, 0}, {&NSString_class, text, sizeof(text) - 1, sizeof(text) - 1, false}}

PLATFORM_CONSTANT_STRING(s_infoVersionKey, "CFBundleInfoDictionaryVersion");
PLATFORM_CONSTANT_STRING(s_executableKey, "CFBundleExecutable");
PLATFORM_CONSTANT_STRING(s_identifierKey, "CFBundleIdentifier");
PLATFORM_CONSTANT_STRING(s_versionKey, "CFBundleVersion");
PLATFORM_CONSTANT_STRING(s_nameKey, "CFBundleName");

// 64 MiB (67108864 bytes). ReadInfo treats a larger property list like a missing one, which bounds
// the buffer it allocates.
constexpr long kMaxInfoBytes = 64L * 1024 * 1024;

struct SBundles
{
    std::mutex lock; // guards the table and every bundle's handle
    // Keys are real paths, of folders and of flat shared objects alike. An entry keeps the
    // reference its bundle was created with.
    std::map<std::string, __CFBundle*> byPath;
    __CFBundle* main = nullptr;
};

SBundles& Bundles()
{
    static SBundles* bundles = new SBundles; // bundles outlive static destructors
    return *bundles;
}

// Resolves links, "." and ".."; nullopt when the path does not exist or cannot be resolved. The
// results serve as table keys and are compared as plain strings, so both sides of a comparison
// must come from here.
std::optional<std::string> RealPath(const std::string& path)
{
    // With a null buffer realpath allocates the result itself, so it has to be freed here.
    char* resolved = realpath(path.c_str(), nullptr);
    if (!resolved)
        return std::nullopt;
    std::string result = resolved;
    free(resolved);
    return result;
}

// stat follows links, so a link to a folder counts as a folder; a failed stat counts as no folder.
bool IsFolder(const std::string& path)
{
    struct stat info{};
    return stat(path.c_str(), &info) == 0 && S_ISDIR(info.st_mode);
}

bool IsFile(const std::string& path)
{
    struct stat info{};
    return stat(path.c_str(), &info) == 0 && S_ISREG(info.st_mode);
}

// The ELF machine of this process's own executable.
unsigned OwnMachine()
{
    // Read once and then cached. The header starts zeroed and a short read resets the field, so
    // failure gives EM_NONE (0), and SharedObjectFault then refuses files that name any other
    // machine.
    static const unsigned machine = [] {
        Elf64_Ehdr header{};
        FILE* file = std::fopen("/proc/self/exe", "rb");
        if (file)
        {
            if (std::fread(&header, 1, sizeof(header), file) != sizeof(header))
                header.e_machine = EM_NONE;
            std::fclose(file);
        }
        return unsigned(header.e_machine);
    }();
    return machine;
}

// An ELF shared object (type ET_DYN) in either byte order.
bool IsSharedObject(const std::string& path)
{
    // 16 identification bytes plus the 2 bytes of e_type, which is all this test needs.
    unsigned char header[18] = {};
    FILE* file = std::fopen(path.c_str(), "rb");
    if (!file)
        return false;
    const size_t read = std::fread(header, 1, sizeof(header), file);
    std::fclose(file);
    if (read != sizeof(header) || std::memcmp(header, ELFMAG, SELFMAG) != 0)
        return false;
    // e_type is stored in the file's own byte order, so it is put together by hand. ET_DYN is 3:
    // bytes 03 00 in a little-endian file and 00 03 in a big-endian one both give 3. A file for
    // another machine can therefore still become a flat bundle, and Load later says why it cannot
    // be loaded.
    const unsigned type = header[EI_DATA] == ELFDATA2MSB ? (header[16] << 8) | header[17]
                                                         : header[16] | (header[17] << 8);
    return type == ET_DYN;
}

// Why the file cannot be mapped as a shared object of this process's kind; empty when it can.
// The loader maps every loadable segment from the file: one that reaches past its end (a
// truncated copy) would fault when touched, so it is refused here instead.
std::string SharedObjectFault(const std::string& path)
{
    FILE* file = std::fopen(path.c_str(), "rb");
    if (!file)
        return std::strerror(errno);
    std::vector<unsigned char> bytes;
    struct stat info{};
    // When fstat fails or the file is empty, the buffer stays empty and the ELF check below
    // answers.
    if (fstat(fileno(file), &info) == 0 && info.st_size > 0)
    {
        // The headers lie at the start of any shared object this process could load.
        bytes.resize(size_t(std::min<off_t>(info.st_size, 1 << 20)));
        // Shrinks the buffer to what was really read, so the later size checks hold after a short
        // read too.
        bytes.resize(std::fread(bytes.data(), 1, bytes.size(), file));
    }
    std::fclose(file);
    const auto fileSize = static_cast<std::uint64_t>(info.st_size);
    Elf64_Ehdr header{};
    if (bytes.size() < SELFMAG || std::memcmp(bytes.data(), ELFMAG, SELFMAG) != 0)
        return "it is not an ELF file";
    if (bytes.size() < sizeof(header))
        return "its ELF header is cut short";
    // Copied rather than cast, because the byte buffer promises no alignment for the header type.
    std::memcpy(&header, bytes.data(), sizeof(header));
    const unsigned char ownData = std::endian::native == std::endian::little ? ELFDATA2LSB : ELFDATA2MSB;
    if (header.e_ident[EI_CLASS] != ELFCLASS64 || header.e_ident[EI_DATA] != ownData)
        return "it is not a 64-bit ELF file of this machine's byte order";
    if (header.e_type != ET_DYN)
        return "it is not a shared object";
    if (header.e_machine != OwnMachine())
        return "it is made for another machine (ELF machine " + std::to_string(header.e_machine) + ")";
    // With e_phoff 64 and 10 headers of 56 bytes the table ends at 624. An e_phoff close to the
    // 64-bit limit could wrap this sum; the separate test of e_phoff against the file size catches
    // that. The end is compared with the bytes read, not the file size, since the loop copies from
    // the buffer.
    const std::uint64_t tableEnd = header.e_phoff + std::uint64_t(header.e_phnum) * sizeof(Elf64_Phdr);
    if (header.e_phentsize != sizeof(Elf64_Phdr) || header.e_phnum == 0 || header.e_phoff > fileSize ||
        tableEnd > bytes.size())
        return "its program headers are missing or cut short";
    for (unsigned k = 0; k < header.e_phnum; ++k)
    {
        Elf64_Phdr segment{};
        std::memcpy(&segment, bytes.data() + header.e_phoff + k * sizeof(Elf64_Phdr), sizeof(segment));
        // Subtracting instead of adding offset and size avoids overflow, and the first test keeps
        // the subtraction from going below zero. In a file of 5000 bytes a segment at 4096 has 904
        // bytes left, so a p_filesz of 1000 is refused.
        if (segment.p_type == PT_LOAD &&
            (segment.p_offset > fileSize || segment.p_filesz > fileSize - segment.p_offset))
            return "it is cut short: a loadable segment lies past the end of the file (" +
                   std::to_string(fileSize) + " bytes)";
    }
    return {};
}

// The machine name as uname answers it ("x86_64", "aarch64", ...).
const std::string& MachineName()
{
    static const std::string name = [] {
        struct utsname info{};
        return uname(&info) == 0 ? std::string(info.machine) : std::string();
    }();
    return name;
}

// The last path component without its extension: "Name" for ".../Name.vst3".
std::string BundleStem(const std::string& path)
{
    // Without a '/' rfind gives npos, and npos + 1 wraps to 0, so the whole string is kept.
    std::string name = path.substr(path.rfind('/') + 1);
    const size_t dot = name.rfind('.');
    // Only the last extension goes: "A.b.ext" gives "A.b". A leading dot is not an extension, so
    // ".ext" stays whole.
    if (dot != std::string::npos && dot > 0)
        name.resize(dot);
    return name;
}

// A real dictionary owned by the caller, so bundles without a property list can be queried like
// the others.
CFDictionaryRef EmptyDictionary()
{
    return CFDictionaryCreate(nullptr, nullptr, nullptr, 0, &kCFTypeDictionaryKeyCallBacks,
                              &kCFTypeDictionaryValueCallBacks);
}

// Contents/Info.plist as a dictionary; empty when missing, too large or not a dictionary.
CFDictionaryRef ReadInfo(const std::string& folder)
{
    const std::string path = folder + "/Contents/Info.plist";
    struct stat info{};
    // Checked before opening: fopen on a named pipe, for example, could block.
    if (stat(path.c_str(), &info) != 0 || !S_ISREG(info.st_mode) || info.st_size > kMaxInfoBytes)
        return EmptyDictionary();
    FILE* file = std::fopen(path.c_str(), "rb");
    if (!file)
        return EmptyDictionary();
    std::vector<UInt8> bytes(static_cast<size_t>(info.st_size));
    const size_t read = bytes.empty() ? 0 : std::fread(bytes.data(), 1, bytes.size(), file);
    std::fclose(file);
    // Only the bytes really read are passed on, in case the file shrank after stat. An empty file
    // gives a null pointer with length 0, which CFDataCreate accepts.
    CFDataRef data = CFDataCreate(nullptr, bytes.data(), static_cast<CFIndex>(read));
    CFPropertyListRef plist = CFPropertyListCreateWithData(nullptr, data, kCFPropertyListImmutable, nullptr, nullptr);
    CFRelease(data);
    // The reference from parsing passes to the caller; a property list of another type is released
    // below instead.
    if (plist && CFGetTypeID(plist) == kDictionaryTypeID)
        return static_cast<CFDictionaryRef>(plist);
    if (plist)
        CFRelease(plist);
    return EmptyDictionary();
}

// Takes the lock.
__CFBundle* NewBundle(const std::string& path, const std::string& executable, bool flat = false)
{
    // The runtime hands out plain memory and runs no C++ constructors, so the members that need
    // them live in a separately allocated state. Entering the bundle in the table is left to the
    // caller.
    id obj = class_createInstance(&NSBundle_class, 0);
    if (!obj)
        return nullptr;
    auto* bundle = reinterpret_cast<__CFBundle*>(obj);
    bundle->state = new CFBundleState;
    bundle->state->path = path;
    bundle->state->executable = executable;
    bundle->state->flat = flat;
    bundle->state->info = flat ? EmptyDictionary() : ReadInfo(path);
    return bundle;
}

// Contents/MacOS/<CFBundleExecutable>; without that file, the Linux module layout
// Contents/<machine>-linux/<folder name without extension>.so when that file exists.
std::string ExecutableOf(const __CFBundle* bundle)
{
    // Set at creation for the main bundle and flat bundles. For other folder bundles the path is
    // worked out anew on each call, so it follows changes on disk, while the property list stays
    // as first read.
    if (!bundle->state->executable.empty())
        return bundle->state->executable;
    std::string named;
    const void* name = CFDictionaryGetValue(bundle->state->info, &s_executableKey.object);
    if (name && CFGetTypeID(name) == kStringTypeID)
    {
        const std::string text = static_cast<const __CFString*>(name)->bytes;
        // Only a plain file name is accepted, so the result stays directly inside Contents/MacOS.
        if (!text.empty() && text.find('/') == std::string::npos && text != "." && text != "..")
            named = bundle->state->path + "/Contents/MacOS/" + text;
    }
    if (!named.empty() && IsFile(named))
        return named;
    const std::string& machine = MachineName();
    if (!machine.empty())
    {
        // For "/p/Foo.ext" on x86_64 this is "/p/Foo.ext/Contents/x86_64-linux/Foo.so".
        const std::string module =
            bundle->state->path + "/Contents/" + machine + "-linux/" + BundleStem(bundle->state->path) + ".so";
        if (IsFile(module))
            return module;
    }
    // May name a file that does not exist, or be empty when no usable name was given. Load tells
    // the two apart in its message, so callers must check for the file themselves.
    return named;
}

// The folder X of a file at X/Contents/MacOS/<name>; empty for another shape.
std::string BundleFolderOfExecutable(const std::string& file)
{
    const std::string marker = "/Contents/MacOS/";
    const size_t at = file.rfind(marker);
    // "/a/X/Contents/MacOS/run" gives "/a/X", while "/a/X/Contents/MacOS/sub/run" gives nothing
    // because of the further '/'. A match at 0 would leave an empty folder name.
    if (at == std::string::npos || at == 0 || file.find('/', at + marker.size()) != std::string::npos)
        return {};
    return file.substr(0, at);
}

CFURLRef FolderURL(const std::string& path)
{
    return CFURLCreateFromFileSystemRepresentation(nullptr, reinterpret_cast<const UInt8*>(path.data()),
                                                   static_cast<CFIndex>(path.size()), true);
}

CFURLRef FileURL(const std::string& path)
{
    return CFURLCreateFromFileSystemRepresentation(nullptr, reinterpret_cast<const UInt8*>(path.data()),
                                                   static_cast<CFIndex>(path.size()), false);
}

// The flat bundle of a shared object file (not retained for the caller); NULL for any
// other file.
CFBundleRef FlatBundleAtPath(const std::string& path)
{
    std::optional<std::string> real = RealPath(path);
    if (!real || !IsFile(*real) || !IsSharedObject(*real))
        return nullptr;
    SBundles& bundles = Bundles();
    // Held from the search to the insertion, so two threads asking for the same file cannot both
    // create a bundle.
    std::lock_guard<std::mutex> guard(bundles.lock);
    auto found = bundles.byPath.find(*real);
    if (found != bundles.byPath.end())
        return found->second;
    __CFBundle* bundle = NewBundle(*real, *real, true);
    if (bundle)
        bundles.byPath.emplace(*real, bundle);
    return bundle;
}

__CFBundle* CheckedBundle(CFBundleRef bundle, const char* function)
{
    return Checked<__CFBundle>(bundle, kBundleTypeID, function);
}

// The loader's result; the caller holds the lock.
bool Load(__CFBundle* bundle, std::string& reason, CFIndex& code)
{
    // Makes repeated loads cheap and keeps the handle unchanged once it is set.
    if (bundle->state->handle)
        return true;
    const std::string executable = ExecutableOf(bundle);
    if (executable.empty() || !IsFile(executable))
    {
        code = 4; // no such file
        reason = executable.empty() ? "The bundle \"" + bundle->state->path + "\" names no executable."
                                    : "The bundle's executable \"" + executable + "\" does not exist.";
        return false;
    }
    std::string fault = SharedObjectFault(executable);
    // RTLD_NOW makes unresolved symbols fail here with a message instead of at a first call later;
    // RTLD_LOCAL keeps one bundle's symbols from satisfying another's.
    void* handle = fault.empty() ? dlopen(executable.c_str(), RTLD_NOW | RTLD_LOCAL) : nullptr;
    if (!handle)
    {
        // An empty fault means dlopen itself ran and failed. Only then does dlerror describe this
        // file.
        if (fault.empty())
        {
            const char* message = dlerror();
            fault = message ? message : "unknown error";
        }
        code = 3587; // executable load error
        reason = "The bundle's executable \"" + executable + "\" could not be loaded: " + fault;
        return false;
    }
    bundle->state->handle = handle;
    return true;
}

} // namespace

// NewBundle reads the property list while the lock is held, so the first request for a folder
// makes other callers wait. A failed creation is not entered, and a later call tries again.
CFBundleRef BundleAtPath(const std::string& path)
{
    std::optional<std::string> real = RealPath(path);
    if (!real || !IsFolder(*real))
        return nullptr;
    SBundles& bundles = Bundles();
    std::lock_guard<std::mutex> guard(bundles.lock);
    auto found = bundles.byPath.find(*real);
    if (found != bundles.byPath.end())
        return found->second;
    __CFBundle* bundle = NewBundle(*real, {});
    if (bundle)
        bundles.byPath.emplace(*real, bundle);
    return bundle;
}

CFBundleRef BundleForAddress(const void* address)
{
    Dl_info info{};
    // dladdr names the loaded file that contains the address; the name may be a link or relative,
    // hence RealPath.
    if (address && dladdr(address, &info) && info.dli_fname)
        if (std::optional<std::string> file = RealPath(info.dli_fname))
        {
            CFBundleRef main = CFBundleGetMainBundle();
            // The main bundle is not in the table, so it is compared on its own.
            if (*file == main->state->executable)
                return main;
            {
                // This block ends the lock before BundleAtPath below, which takes the same
                // non-recursive mutex and would otherwise deadlock.
                SBundles& bundles = Bundles();
                std::lock_guard<std::mutex> guard(bundles.lock);
                // Only loaded bundles can hold running code. An executable that no longer resolves
                // gives nullopt, which equals no path.
                for (const auto& [path, bundle] : bundles.byPath)
                    if (bundle->state->handle && RealPath(ExecutableOf(bundle)) == *file)
                        return bundle;
            }
            const std::string folder = BundleFolderOfExecutable(*file);
            if (!folder.empty())
                if (CFBundleRef bundle = BundleAtPath(folder))
                    return bundle;
        }
    return CFBundleGetMainBundle();
}

// The reference points into the bundle's state and is valid only as long as the bundle is.
const std::string& BundlePath(CFBundleRef bundle)
{
    return CheckedBundle(bundle, "BundlePath")->state->path;
}

// Unlike ExecutableOf, answers empty for a path that is named but has no file.
std::string BundleExecutablePath(CFBundleRef bundle)
{
    const std::string path = ExecutableOf(CheckedBundle(bundle, "BundleExecutablePath"));
    return !path.empty() && IsFile(path) ? path : std::string();
}

} // namespace PlatformImpl

using namespace PlatformImpl;

const CFStringRef kCFBundleInfoDictionaryVersionKey = &s_infoVersionKey.object;
const CFStringRef kCFBundleExecutableKey = &s_executableKey.object;
const CFStringRef kCFBundleIdentifierKey = &s_identifierKey.object;
const CFStringRef kCFBundleVersionKey = &s_versionKey.object;
const CFStringRef kCFBundleNameKey = &s_nameKey.object;

extern "C" CFTypeID CFBundleGetTypeID(void)
{
    return kBundleTypeID;
}

extern "C" CFBundleRef CFBundleCreate(CFAllocatorRef, CFURLRef bundleURL)
{
    if (!bundleURL)
        return nullptr;
    char path[PATH_MAX];
    if (!CFURLGetFileSystemRepresentation(bundleURL, true, reinterpret_cast<UInt8*>(path), sizeof(path)))
        return nullptr;
    // The same path is tried as a folder first and then as a shared object; a path is at most one
    // of the two.
    CFBundleRef bundle = BundleAtPath(path);
    if (!bundle)
        bundle = FlatBundleAtPath(path);
    // The retain gives the caller a reference of its own, so releasing it leaves the table's
    // reference intact.
    return bundle ? static_cast<CFBundleRef>(const_cast<void*>(CFRetain(bundle))) : nullptr;
}

extern "C" CFBundleRef CFBundleGetMainBundle(void)
{
    // Built on first use; the language makes concurrent first callers wait for the one
    // initialization.
    static __CFBundle* main = [] {
        uint32_t size = 0;
        // This call with size 0 only asks for the length needed; the second one fills the buffer.
        _NSGetExecutablePath(nullptr, &size);
        std::string executable(1, '/');
        if (size > 0)
        {
            std::vector<char> buffer(size + 1, '\0');
            if (_NSGetExecutablePath(buffer.data(), &size) == 0)
                executable.assign(buffer.data());
        }
        executable = RealPath(executable).value_or(executable);
        std::string folder = BundleFolderOfExecutable(executable);
        // "/opt/app/run" gives "/opt/app". For "/run" the last '/' is at 0, and the minimum of 1
        // keeps "/" instead of an empty path.
        if (folder.empty())
            folder = executable.substr(0, std::max<size_t>(executable.rfind('/'), 1));
        __CFBundle* bundle = NewBundle(folder, executable);
        // A null name gives a handle for the running program itself, so this bundle counts as
        // loaded from the start and Load returns at once for it.
        bundle->state->handle = dlopen(nullptr, RTLD_NOW);
        return bundle;
    }();
    return main;
}

extern "C" CFURLRef CFBundleCopyBundleURL(CFBundleRef bundle)
{
    const CFBundleState* state = CheckedBundle(bundle, "CFBundleCopyBundleURL")->state;
    return state->flat ? FileURL(state->path) : FolderURL(state->path);
}

extern "C" CFDictionaryRef CFBundleGetInfoDictionary(CFBundleRef bundle)
{
    return CheckedBundle(bundle, "CFBundleGetInfoDictionary")->state->info;
}

extern "C" CFTypeRef CFBundleGetValueForInfoDictionaryKey(CFBundleRef bundle, CFStringRef key)
{
    const __CFBundle* checked = CheckedBundle(bundle, "CFBundleGetValueForInfoDictionaryKey");
    return key ? CFDictionaryGetValue(checked->state->info, key) : nullptr;
}

extern "C" CFStringRef CFBundleGetIdentifier(CFBundleRef bundle)
{
    const void* value = CFBundleGetValueForInfoDictionaryKey(bundle, kCFBundleIdentifierKey);
    // A property list may hold any type under this key, so other types are answered as no
    // identifier.
    return value && CFGetTypeID(value) == kStringTypeID ? static_cast<CFStringRef>(value) : nullptr;
}

extern "C" CFURLRef CFBundleCopyExecutableURL(CFBundleRef bundle)
{
    const std::string path = BundleExecutablePath(bundle);
    return path.empty() ? nullptr : FileURL(path);
}

extern "C" CFURLRef CFBundleCopyResourcesDirectoryURL(CFBundleRef bundle)
{
    const CFBundleState* state = CheckedBundle(bundle, "CFBundleCopyResourcesDirectoryURL")->state;
    if (state->flat)
        return nullptr;
    const std::string& path = state->path;
    // Only Contents is tested; the Resources folder itself need not exist.
    return FolderURL(IsFolder(path + "/Contents") ? path + "/Contents/Resources" : path);
}

extern "C" Boolean CFBundleLoadExecutableAndReturnError(CFBundleRef bundle, CFErrorRef* error)
{
    __CFBundle* checked = CheckedBundle(bundle, "CFBundleLoadExecutableAndReturnError");
    if (error)
        *error = nullptr;
    std::string reason;
    CFIndex code = 0;
    bool loaded = false;
    {
        // The lock covers just the load; the error object is made after it is released.
        std::lock_guard<std::mutex> guard(Bundles().lock);
        loaded = Load(checked, reason, code);
    }
    if (!loaded && error)
        *error = NewError(kCFErrorDomainCocoa, code, reason.c_str());
    return loaded;
}

extern "C" Boolean CFBundleLoadExecutable(CFBundleRef bundle)
{
    return CFBundleLoadExecutableAndReturnError(bundle, nullptr);
}

extern "C" Boolean CFBundleIsExecutableLoaded(CFBundleRef bundle)
{
    __CFBundle* checked = CheckedBundle(bundle, "CFBundleIsExecutableLoaded");
    std::lock_guard<std::mutex> guard(Bundles().lock);
    return checked->state->handle != nullptr;
}

extern "C" void* CFBundleGetFunctionPointerForName(CFBundleRef bundle, CFStringRef functionName)
{
    // The load step also checks the bundle's type, so the direct use of its state below relies on
    // this call coming first.
    if (!functionName || !CFBundleLoadExecutableAndReturnError(bundle, nullptr))
        return nullptr;
    const char* name = static_cast<const __CFString*>(functionName)->bytes;
    // The lock was released in between, but a handle is never cleared once set, so it is still
    // valid here.
    std::lock_guard<std::mutex> guard(Bundles().lock);
    return dlsym(bundle->state->handle, name);
}
