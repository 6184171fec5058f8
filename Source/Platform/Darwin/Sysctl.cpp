/*
 * Answers sysctl reads by name, from overrides set by tests first and from the system second.
 * sysctlbyname checks its arguments, lets ReadInt32 find the value or set errno, and then copies
 * the value out under the caller's buffer length. The overrides live in one map that is shared by
 * all threads and guarded by its own lock.
 */
#include <sys/sysctl.h>

#include <errno.h>
#include <string.h>
#include <unistd.h>

#include <cstdint>
#include <map>
#include <mutex>
#include <string>

#include "DarwinTestHooks.h"

namespace {

struct SOverride
{
    int32_t value;
    int error; // 0: answer value
};

struct SOverrides
{
    std::mutex lock;
    std::map<std::string, SOverride> byName;
};

SOverrides& Overrides()
{
    static SOverrides overrides;
    return overrides;
}

// Looks the name up; false with errno set when it has no value.
bool ReadInt32(const char* name, int32_t& value)
{
    {
        SOverrides& overrides = Overrides();
        std::lock_guard<std::mutex> guard(overrides.lock);
        // Looked up before the built-in name, so an override can replace hw.logicalcpu as well as
        // add names that are otherwise unknown.
        auto found = overrides.byName.find(name);
        if (found != overrides.byName.end())
        {
            if (found->second.error != 0)
            {
                errno = found->second.error;
                return false;
            }
            value = found->second.value;
            return true;
        }
    }
    if (strcmp(name, "hw.logicalcpu") == 0)
    {
        long count = sysconf(_SC_NPROCESSORS_ONLN);
        // sysconf answers -1 on failure, which is reported as a name without a value.
        if (count < 1)
        {
            errno = ENOENT;
            return false;
        }
        value = count > INT32_MAX ? INT32_MAX : static_cast<int32_t>(count);
        return true;
    }
    errno = ENOENT;
    return false;
}

} // namespace

extern "C" int sysctlbyname(const char* name, void* oldp, size_t* oldlenp, void* newp, size_t newlen)
{
    if (!name || !oldlenp)
    {
        errno = EINVAL;
        return -1;
    }
    if (newp || newlen)
    {
        errno = EPERM;
        return -1;
    }
    // The name is resolved before the buffer is looked at, so an unknown name gives ENOENT even
    // for a size query.
    int32_t value = 0;
    if (!ReadInt32(name, value))
        return -1;
    if (!oldp)
    {
        *oldlenp = sizeof value;
        return 0;
    }
    // On failure *oldlenp keeps the caller's value. A larger buffer is fine: with 8 bytes given, 4
    // are written and *oldlenp becomes 4.
    if (*oldlenp < sizeof value)
    {
        errno = ENOMEM;
        return -1;
    }
    memcpy(oldp, &value, sizeof value);
    *oldlenp = sizeof value;
    return 0;
}

extern "C" void DarwinSysctlOverrideInt32(const char* name, int32_t value)
{
    if (!name)
        return;
    SOverrides& overrides = Overrides();
    std::lock_guard<std::mutex> guard(overrides.lock);
    overrides.byName[name] = SOverride{value, 0};
}

extern "C" void DarwinSysctlOverrideError(const char* name, int error)
{
    if (!name)
        return;
    SOverrides& overrides = Overrides();
    std::lock_guard<std::mutex> guard(overrides.lock);
    // Zero marks an entry that answers its value, so an error of 0 is stored as ENOENT to keep
    // this a failure.
    overrides.byName[name] = SOverride{0, error ? error : ENOENT};
}

extern "C" void DarwinSysctlClearOverrides(void)
{
    SOverrides& overrides = Overrides();
    std::lock_guard<std::mutex> guard(overrides.lock);
    overrides.byName.clear();
}
