#include "Vantry/System/CModuleLocation.h"

#include "Vantry/Core/CCharString.h"

#include <mach-o/dyld.h>

#include <dlfcn.h>
#include <link.h>

#include <cstring>
#include <memory>

namespace Vantry::System {

namespace {

// New text with the main executable's path, or null.
char* CopyExecutablePath()
{
    uint32_t size = 0;
    _NSGetExecutablePath(nullptr, &size);
    if (size == 0)
        return nullptr;
    std::unique_ptr<char[]> path(new char[size]);
    if (_NSGetExecutablePath(path.get(), &size) != 0)
        return nullptr;
    return path.release();
}

// Where the main executable's image begins (its first loaded segment).
void* ExecutableBaseAddress()
{
    void* base = nullptr;
    dl_iterate_phdr(
        [](dl_phdr_info* info, size_t, void* data) {
            for (ElfW(Half) i = 0; i < info->dlpi_phnum; ++i)
            {
                if (info->dlpi_phdr[i].p_type == PT_LOAD)
                {
                    *static_cast<void**>(data) = reinterpret_cast<void*>(info->dlpi_addr + info->dlpi_phdr[i].p_vaddr);
                    break;
                }
            }
            return 1; // the main executable comes first
        },
        &base);
    return base;
}

} // namespace

CModuleLocation::CModuleLocation() : m_pBaseAddress(ExecutableBaseAddress()), m_pPath(CopyExecutablePath())
{
}

CModuleLocation::CModuleLocation(const void* address) : m_pBaseAddress(const_cast<void*>(address))
{
    Dl_info info{};
    if (!address || dladdr(address, &info) == 0)
    {
        m_pPath = CopyExecutablePath();
        return;
    }
    m_pBaseAddress = info.dli_fbase;
    // The loader names the main executable as it was started (or not at all): take its real path.
    if (!info.dli_fname || !*info.dli_fname || info.dli_fbase == ExecutableBaseAddress())
        m_pPath = CopyExecutablePath();
    else
        m_pPath = Core::CCharString(info.dli_fname).Duplicate();
}

CModuleLocation::~CModuleLocation()
{
    delete[] m_pPath;
}

const char* CModuleLocation::GetPath() const
{
    return m_pPath ? m_pPath : "";
}

const char* CModuleLocation::GetFileName() const
{
    if (!m_pPath)
        return "";
    const char* slash = std::strrchr(m_pPath, '/');
    return slash ? slash + 1 : m_pPath;
}

const void* CModuleLocation::OwnAddress()
{
    return reinterpret_cast<const void*>(&CModuleLocation::OwnAddress);
}

} // namespace Vantry::System
