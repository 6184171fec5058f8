#include "Vantry/System/WriteFileReplacing.h"

#include <cerrno>
#include <cstdlib>
#include <cstring>
#include <string>

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

namespace Vantry::System {

namespace {

// The process's file-creation mask, read without changing it; 022 when it cannot be read.
mode_t CurrentUmask()
{
    mode_t mask = 022;
    std::FILE* status = std::fopen("/proc/self/status", "re");
    if (status == nullptr)
        return mask;
    char line[256];
    while (std::fgets(line, sizeof line, status) != nullptr)
    {
        if (std::strncmp(line, "Umask:", 6) == 0)
        {
            mask = static_cast<mode_t>(std::strtoul(line + 6, nullptr, 8));
            break;
        }
    }
    std::fclose(status);
    return mask;
}

// Removes the temporary file keeping the errno of the failure.
bool Discard(const char* pTemporary)
{
    const int error = errno;
    unlink(pTemporary);
    errno = error;
    return false;
}

// A new, empty file of its own in the path's folder, open for writing, with a short name
// whatever the length of the path's own; answers the descriptor and sets the name, or -1
// with errno.
int CreateTemporaryBeside(const char* pPath, std::string& temporary)
{
    const std::string path = pPath != nullptr ? pPath : "";
    const std::size_t slash = path.rfind('/');
    temporary = (slash == std::string::npos ? std::string() : path.substr(0, slash + 1)) + ".save-XXXXXX";
    return mkostemp(temporary.data(), O_CLOEXEC);
}

} // namespace

bool WriteFileReplacing(const char* pPath, const std::function<bool(std::FILE*)>& write)
{
    if (pPath == nullptr || *pPath == '\0')
    {
        errno = EINVAL;
        return false;
    }
    std::string temporary;
    const int descriptor = CreateTemporaryBeside(pPath, temporary);
    if (descriptor < 0)
        return false;
    std::FILE* file = fdopen(descriptor, "w");
    if (file == nullptr)
    {
        close(descriptor);
        return Discard(temporary.c_str());
    }
    // mkostemp makes the file private; it gets the permissions fopen would give it.
    errno = 0;
    bool saved = fchmod(descriptor, 0666 & ~CurrentUmask()) == 0 && write(file);
    saved = saved && std::fflush(file) == 0 && std::ferror(file) == 0 && fsync(descriptor) == 0;
    const int error = errno;
    saved = std::fclose(file) == 0 && saved;
    if (!saved)
    {
        // The first failure's reason.
        if (error != 0)
            errno = error;
        return Discard(temporary.c_str());
    }
    if (std::rename(temporary.c_str(), pPath) != 0)
        return Discard(temporary.c_str());
    return true;
}

} // namespace Vantry::System
