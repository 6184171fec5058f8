#include "Vantry/System/WriteFileReplacing.h"

#include <cerrno>
#include <cstdlib>
#include <cstring>
#include <string>
#include <vector>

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

} // namespace

bool WriteFileReplacing(const char* pPath, const std::function<bool(std::FILE*)>& write)
{
    if (pPath == nullptr || *pPath == '\0')
    {
        errno = EINVAL;
        return false;
    }
    const std::string pattern = std::string(pPath) + ".XXXXXX";
    std::vector<char> temporary(pattern.begin(), pattern.end());
    temporary.push_back('\0');
    const int descriptor = mkostemp(temporary.data(), O_CLOEXEC);
    if (descriptor < 0)
        return false;
    std::FILE* file = fdopen(descriptor, "w");
    if (file == nullptr)
    {
        close(descriptor);
        return Discard(temporary.data());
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
        return Discard(temporary.data());
    }
    if (std::rename(temporary.data(), pPath) != 0)
        return Discard(temporary.data());
    return true;
}

} // namespace Vantry::System
