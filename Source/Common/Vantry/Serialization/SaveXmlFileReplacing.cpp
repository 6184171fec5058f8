#include "Vantry/Serialization/SaveXmlFileReplacing.h"

#include "Vantry/Serialization/CXmlDataObject.h"

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>
#include <vector>

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

namespace Vantry::Serialization {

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

} // namespace

bool SaveXmlFileReplacing(const CXmlDataObject& document, const char* pPath)
{
    if (pPath == nullptr || *pPath == '\0')
        return false;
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
        unlink(temporary.data());
        return false;
    }
    // mkostemp makes the file private; it gets the permissions fopen would give it.
    bool saved = fchmod(descriptor, 0666 & ~CurrentUmask()) == 0 && document.SaveToStream(file);
    saved = saved && std::fflush(file) == 0 && fsync(descriptor) == 0;
    saved = std::fclose(file) == 0 && saved;
    if (!saved || std::rename(temporary.data(), pPath) != 0)
    {
        unlink(temporary.data());
        return false;
    }
    return true;
}

} // namespace Vantry::Serialization
