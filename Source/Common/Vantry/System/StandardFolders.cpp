#include "Vantry/System/StandardFolders.h"

#include "Vantry/Core/CCharString.h"
#include "Vantry/System/PathUtilities.h"

#include <Foundation/Foundation.h>

#include <memory>

namespace Vantry::System {

namespace {

// An autorelease pool for the duration of one lookup.
class CAutoreleasePool
{
public:
    CAutoreleasePool()
    {
        id pool = Send(reinterpret_cast<id>(objc_getClass("NSAutoreleasePool")), "alloc");
        m_Pool = Send(pool, "init");
    }
    ~CAutoreleasePool() { Send(m_Pool, "drain"); }
    CAutoreleasePool(const CAutoreleasePool&) = delete;
    CAutoreleasePool& operator=(const CAutoreleasePool&) = delete;

private:
    static id Send(id receiver, const char* selector)
    {
        return reinterpret_cast<id (*)(id, SEL)>(objc_msgSend)(receiver, sel_registerName(selector));
    }

    id m_Pool;
};

// The first folder the search gives, with the component appended when there is one.
bool FindFolder(NSSearchPathDirectory directory, NSSearchPathDomainMask domain, const char* component,
    char*& folder)
{
    folder = nullptr;
    CAutoreleasePool pool;
    const auto paths = reinterpret_cast<CFArrayRef>(NSSearchPathForDirectoriesInDomains(directory, domain, YES));
    if (!paths || CFArrayGetCount(paths) < 1)
        return false;
    const auto text = static_cast<CFStringRef>(CFArrayGetValueAtIndex(paths, 0));
    const CFIndex size = CFStringGetMaximumSizeForEncoding(CFStringGetLength(text), kCFStringEncodingUTF8) + 1;
    const std::unique_ptr<char[]> buffer(new char[static_cast<std::size_t>(size)]);
    if (!CFStringGetCString(text, buffer.get(), size, kCFStringEncodingUTF8))
        return false;
    Core::CCharString path(buffer.get());
    if (component)
        AppendPathComponent(path, component);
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
