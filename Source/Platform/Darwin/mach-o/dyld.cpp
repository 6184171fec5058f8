// _NSGetExecutablePath over /proc/self/exe.

#include <mach-o/dyld.h>

#include <unistd.h>

#include <cstring>
#include <string>

extern "C" int _NSGetExecutablePath(char* buf, uint32_t* bufsize)
{
    if (!bufsize)
        return -1;
    std::string path(256, '\0');
    for (;;)
    {
        ssize_t length = readlink("/proc/self/exe", path.data(), path.size());
        if (length < 0)
            return -1;
        // readlink cuts a long path silently and adds no NUL, so only a result shorter than the
        // buffer is known to be whole. Otherwise the buffer doubles, 256 to 512 and so on.
        if (static_cast<size_t>(length) < path.size())
        {
            path.resize(static_cast<size_t>(length));
            break;
        }
        path.resize(path.size() * 2);
    }
    // Counts the NUL: a path of 20 characters needs 21 bytes.
    auto needed = static_cast<uint32_t>(path.size() + 1);
    if (!buf || *bufsize < needed)
    {
        *bufsize = needed;
        return -1;
    }
    memcpy(buf, path.c_str(), needed);
    return 0;
}
