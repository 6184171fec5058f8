// Whole-file reads and writes through file URLs, with POSIX calls.

#include <CoreFoundation/CFURLAccess.h>

#include <atomic>
#include <cerrno>
#include <climits>
#include <string>
#include <vector>

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

namespace {

// Reads and writes the whole file behind a file URL. Both public calls clear their outputs, get
// the path from PathOf and end each failure through Fail, which stores the code and gives the
// false to return. A read collects chunks up to this limit. A write fills a temporary file,
// flushes and closes it, and only then renames it over the target; that order keeps the old file
// whole until the new one is complete.
constexpr off_t kMaxFileBytes = 64 * 1024 * 1024;

// On success the path is absolute and not empty. A path of more than PATH_MAX bytes does not fit
// the buffer and fails like a URL that is not a file URL.
bool PathOf(CFURLRef url, std::string& path)
{
    if (!url)
        return false;
    std::vector<UInt8> buffer(PATH_MAX + 1);
    if (!CFURLGetFileSystemRepresentation(url, true, buffer.data(), static_cast<CFIndex>(buffer.size())))
        return false;
    path = reinterpret_cast<const char*>(buffer.data());
    return !path.empty();
}

Boolean Fail(SInt32* errorCode, SInt32 code)
{
    if (errorCode)
        *errorCode = code;
    return false;
}

// Causes without a code of their own, such as a full disk, end as the unknown error.
SInt32 CodeForErrno(int error)
{
    switch (error)
    {
    case ENOENT:
    case ENOTDIR: return kCFURLResourceNotFoundError;
    case EACCES:
    case EPERM:
    case EROFS: return kCFURLResourceAccessViolationError;
    default: return kCFURLUnknownError;
    }
}

// write may take fewer bytes than asked: after 60 of 100, the loop goes on with the other 40. A
// result of 0 counts as failure, so the loop cannot spin, and a length of 0 succeeds at once.
bool WriteAll(int fd, const UInt8* bytes, size_t length)
{
    while (length > 0)
    {
        const ssize_t written = write(fd, bytes, length);
        if (written < 0 && errno == EINTR)
            continue;
        if (written <= 0)
            return false;
        bytes += written;
        length -= static_cast<size_t>(written);
    }
    return true;
}

} // namespace

extern "C" Boolean CFURLCreateDataAndPropertiesFromResource(CFAllocatorRef, CFURLRef url, CFDataRef* resourceData,
                                                            CFDictionaryRef* properties, CFArrayRef,
                                                            SInt32* errorCode)
{
    if (resourceData)
        *resourceData = nullptr;
    if (properties)
        *properties = nullptr;
    if (errorCode)
        *errorCode = 0;
    std::string path;
    if (!PathOf(url, path))
        return Fail(errorCode, kCFURLImproperArgumentsError);
    // Without a place for the data only the URL is checked; the file is not opened, so true does
    // not mean that it exists.
    if (!resourceData)
        return true;
    const int fd = open(path.c_str(), O_RDONLY | O_CLOEXEC);
    if (fd < 0)
        return Fail(errorCode, CodeForErrno(errno));
    struct stat info{};
    // Asks the open descriptor, so the answer is about the very file that is read. A folder can be
    // opened for reading too, hence the type check.
    if (fstat(fd, &info) != 0 || !S_ISREG(info.st_mode) || info.st_size > kMaxFileBytes)
    {
        close(fd);
        return Fail(errorCode, kCFURLImproperArgumentsError);
    }
    // Read to the end, whatever the size said, but never past the limit.
    std::vector<UInt8> bytes;
    // Only saves regrowth; the loop does not depend on this size.
    bytes.reserve(static_cast<size_t>(info.st_size));
    UInt8 chunk[65536];
    for (;;)
    {
        const ssize_t count = read(fd, chunk, sizeof(chunk));
        if (count < 0 && errno == EINTR)
            continue;
        if (count < 0)
        {
            // Saved first, since close may change errno.
            const int error = errno;
            close(fd);
            return Fail(errorCode, CodeForErrno(error));
        }
        if (count == 0)
            break;
        bytes.insert(bytes.end(), chunk, chunk + count);
        // Tested after each chunk, so at most one chunk beyond the limit is ever held.
        if (bytes.size() > static_cast<size_t>(kMaxFileBytes))
        {
            close(fd);
            return Fail(errorCode, kCFURLImproperArgumentsError);
        }
    }
    close(fd);
    *resourceData = CFDataCreate(nullptr, bytes.data(), static_cast<CFIndex>(bytes.size()));
    return *resourceData ? true : Fail(errorCode, kCFURLUnknownError);
}

extern "C" Boolean CFURLWriteDataAndPropertiesToResource(CFURLRef url, CFDataRef dataToWrite, CFDictionaryRef,
                                                         SInt32* errorCode)
{
    if (errorCode)
        *errorCode = 0;
    std::string path;
    // PathOf must come first: its success is what makes back() valid. Trailing slashes are already
    // removed, so only the root folder ends with one here.
    if (!PathOf(url, path) || !dataToWrite || path.back() == '/')
        return Fail(errorCode, kCFURLImproperArgumentsError);
    struct stat existing{};
    const bool exists = stat(path.c_str(), &existing) == 0;
    if (exists && !S_ISREG(existing.st_mode))
        return Fail(errorCode, kCFURLImproperArgumentsError);
    // A new file in the same folder, so that the rename replaces the old one in one step; its
    // short name leaves room for any name the file system takes.
    static std::atomic<unsigned> s_counter{0};
    const size_t slash = path.rfind('/');
    // Keeps the slash, so "/a/b.txt" gives "/a/". Staying in that folder also matters because
    // rename does not work across file systems.
    const std::string folder = slash == std::string::npos ? std::string() : path.substr(0, slash + 1);
    std::string temporary;
    int fd = -1;
    for (int attempt = 0; attempt < 100 && fd < 0; ++attempt)
    {
        temporary = folder + "." + std::to_string(getpid()) + "." + std::to_string(s_counter.fetch_add(1)) + ".tmp";
        // O_EXCL refuses a name already in use, perhaps left by an earlier process with the same
        // number; the next round then takes a new counter value. Any other error ends the
        // attempts.
        fd = open(temporary.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, 0666);
        if (fd < 0 && errno != EEXIST)
            break;
    }
    if (fd < 0)
        return Fail(errorCode, CodeForErrno(errno));
    // The new file keeps the permissions of the one it replaces.
    if (exists)
        fchmod(fd, existing.st_mode & 07777);
    // On the disk before the rename, so that a crash cannot leave an empty file in its place.
    const bool written = WriteAll(fd, CFDataGetBytePtr(dataToWrite), static_cast<size_t>(CFDataGetLength(dataToWrite))) &&
                         fsync(fd) == 0;
    // Closed even after a failed write, to free the descriptor; its result counts because some
    // file systems report write errors only here.
    const bool closed = close(fd) == 0;
    if (!written || !closed || rename(temporary.c_str(), path.c_str()) != 0)
    {
        // Saved before unlink, which may change errno.
        const int error = errno;
        unlink(temporary.c_str());
        return Fail(errorCode, CodeForErrno(error));
    }
    return true;
}
