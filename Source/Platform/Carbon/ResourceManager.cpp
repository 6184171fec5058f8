// The Resource Manager over bundle resource maps (the layout is in Resources.h). A map is
// read and checked whole when it is opened; handles point at copies of the bytes.

#include <Carbon/Resources.h>

#include <cstdio>
#include <cstring>
#include <map>
#include <mutex>
#include <set>
#include <string>
#include <vector>

#include <sys/stat.h>

namespace {

constexpr char kMagic[4] = {'V', 'R', 'M', 'P'};
// Checked before the buffer is sized, so a huge file costs no memory.
constexpr long kMaxMapBytes = 64L * 1024 * 1024;

// A handle is the address of the block's first member, its master pointer.
struct SHandleBlock
{
    char* data;
    Size size;
    // Raised by HLock, zeroed by HUnlock and read by HGetState. It pins nothing, since the bytes
    // stay where they were allocated whether locked or not.
    int locks;
};

struct SResource
{
    ResType type;
    ResID id;
    std::vector<char> bytes;
    // Null until Get1IndResource first hands the resource out; null again after ReleaseResource,
    // so the next request makes a fresh copy.
    SHandleBlock* handle = nullptr;
};

struct SResourceFiles
{
    // Guards every other member; the exported functions take it, the helpers that receive the
    // struct expect it held.
    std::mutex lock;
    std::map<ResFileRefNum, std::vector<SResource>> maps;
    // The blocks now handed out. Membership here is what makes a caller's handle valid.
    std::set<SHandleBlock*> handles;
    // The "none" value -1 can't be a key of maps, whose numbers run from 1 to 0x7FFF, so a lookup
    // without a current map simply finds nothing.
    ResFileRefNum current = kResFileNotOpened;
    ResFileRefNum next = 1;
    OSErr lastError = noErr;
};

SResourceFiles& Files()
{
    static SResourceFiles* files = new SResourceFiles; // outlives static destructors
    return *files;
}

// Takes at most 4 bytes without losing high ones; the bytes 00 00 01 02 give 258.
uint32_t BigEndian(const unsigned char* at, size_t bytes)
{
    uint32_t value = 0;
    for (size_t i = 0; i < bytes; ++i)
        value = (value << 8) | at[i];
    return value;
}

bool ReadFile(const std::string& path, std::vector<unsigned char>& bytes)
{
    FILE* file = std::fopen(path.c_str(), "rb");
    if (!file)
        return false;
    // Size and kind are taken from the open file rather than from the path, so they describe the
    // very file that is read. A directory, an oversized file or a short read gives false.
    struct stat info{};
    bool ok = fstat(fileno(file), &info) == 0 && S_ISREG(info.st_mode) && info.st_size <= kMaxMapBytes;
    if (ok)
    {
        bytes.resize(static_cast<size_t>(info.st_size));
        ok = std::fread(bytes.data(), 1, bytes.size(), file) == bytes.size();
    }
    std::fclose(file);
    return ok;
}

// The resources of a map file; false when it is not a valid map.
bool ParseMap(const std::vector<unsigned char>& bytes, std::vector<SResource>& resources)
{
    if (bytes.size() < 8 || std::memcmp(bytes.data(), kMagic, 4) != 0)
        return false;
    // The count is bounded before the loop: a 28-byte map has 20 bytes after its head, so it can
    // announce two entries at most. The 0x7FFF ceiling keeps counts and 1-based indexes within
    // their signed 16-bit types.
    const uint32_t count = BigEndian(bytes.data() + 4, 4);
    // Every entry takes at least its 10-byte header.
    if (count > (bytes.size() - 8) / 10 || count > 0x7FFF)
        return false;
    size_t at = 8;
    for (uint32_t i = 0; i < count; ++i)
    {
        // Earlier entries may have used up the room the count check assumed. Since at never passes
        // the end, this subtraction can't wrap, and sizes are compared with what remains instead
        // of being added first.
        if (bytes.size() - at < 10)
            return false;
        SResource resource;
        resource.type = BigEndian(bytes.data() + at, 4);
        // The cast restores the sign: the bytes FF FF give id -1.
        resource.id = static_cast<ResID>(BigEndian(bytes.data() + at + 4, 2));
        const uint32_t size = BigEndian(bytes.data() + at + 6, 4);
        at += 10;
        if (size > bytes.size() - at)
            return false;
        resource.bytes.assign(bytes.begin() + static_cast<long>(at), bytes.begin() + static_cast<long>(at + size));
        at += size;
        resources.push_back(std::move(resource));
    }
    // Bytes left over after the last entry are ignored.
    return true;
}

// Gives an empty string for a null bundle, a missing folder or a path that doesn't fit the buffer.
// The folder URL comes from a Copy function, so it is released here.
std::string MapPath(CFBundleRef bundle)
{
    CFURLRef folder = bundle ? CFBundleCopyResourcesDirectoryURL(bundle) : nullptr;
    if (!folder)
        return {};
    char path[4096];
    const bool ok = CFURLGetFileSystemRepresentation(folder, true, reinterpret_cast<UInt8*>(path), sizeof(path));
    CFRelease(folder);
    return ok ? std::string(path) + "/Resources.map" : std::string();
}

// The owning resource still points at the block afterwards: the caller must clear that pointer or
// drop the resource.
void FreeBlock(SResourceFiles& files, SHandleBlock* block)
{
    files.handles.erase(block);
    delete[] block->data;
    delete block;
}

// The handle is only looked up by address, never dereferenced, so a null or unknown one can be
// passed in and yields null.
SHandleBlock* LiveBlock(SResourceFiles& files, Handle h)
{
    auto* block = reinterpret_cast<SHandleBlock*>(h);
    return h && files.handles.count(block) ? block : nullptr;
}

} // namespace

extern "C" CFBundleRefNum CFBundleOpenBundleResourceMap(CFBundleRef bundle)
{
    const std::string path = MapPath(bundle);
    std::vector<unsigned char> bytes;
    std::vector<SResource> resources;
    SResourceFiles& files = Files();
    std::lock_guard<std::mutex> guard(files.lock);
    // Reading and parsing fill locals, so a failed open leaves the open maps and the current one
    // as they were.
    if (path.empty() || !ReadFile(path, bytes) || !ParseMap(bytes, resources))
    {
        files.lastError = resFNotFound;
        return kResFileNotOpened;
    }
    // Numbers climb to 0x7FFF and wrap to 1, skipping those still open: after 32767 comes 1, or 2
    // if map 1 is open. A closed number is thus not reused at once.
    auto refNum = files.next;
    while (files.maps.count(refNum))
        refNum = refNum == 0x7FFF ? 1 : static_cast<ResFileRefNum>(refNum + 1);
    files.next = refNum == 0x7FFF ? 1 : static_cast<ResFileRefNum>(refNum + 1);
    files.maps[refNum] = std::move(resources);
    files.current = refNum;
    files.lastError = noErr;
    return refNum;
}

extern "C" void CFBundleCloseBundleResourceMap(CFBundleRef, CFBundleRefNum refNum)
{
    SResourceFiles& files = Files();
    std::lock_guard<std::mutex> guard(files.lock);
    // The range test comes before the cast to 16 bits, which would turn 65537 into 1 and close the
    // wrong map.
    auto found = refNum > 0 && refNum <= 0x7FFF ? files.maps.find(static_cast<ResFileRefNum>(refNum)) : files.maps.end();
    if (found == files.maps.end())
    {
        files.lastError = resFNotFound;
        return;
    }
    for (SResource& resource : found->second)
        if (resource.handle)
            FreeBlock(files, resource.handle);
    files.maps.erase(found);
    // Closing the current map leaves none current; an earlier one is not brought back.
    if (files.current == static_cast<ResFileRefNum>(refNum))
        files.current = kResFileNotOpened;
    files.lastError = noErr;
}

extern "C" void UseResFile(ResFileRefNum refNum)
{
    SResourceFiles& files = Files();
    std::lock_guard<std::mutex> guard(files.lock);
    // An unknown number leaves the current map selected.
    if (!files.maps.count(refNum))
    {
        files.lastError = resFNotFound;
        return;
    }
    files.current = refNum;
    files.lastError = noErr;
}

extern "C" ResFileRefNum CurResFile(void)
{
    SResourceFiles& files = Files();
    std::lock_guard<std::mutex> guard(files.lock);
    return files.current;
}

extern "C" OSErr ResError(void)
{
    SResourceFiles& files = Files();
    std::lock_guard<std::mutex> guard(files.lock);
    return files.lastError;
}

extern "C" ResourceCount Count1Resources(ResType theType)
{
    SResourceFiles& files = Files();
    std::lock_guard<std::mutex> guard(files.lock);
    auto found = files.maps.find(files.current);
    ResourceCount count = 0;
    if (found != files.maps.end())
        for (const SResource& resource : found->second)
            if (resource.type == theType)
                ++count;
    files.lastError = noErr;
    return count;
}

extern "C" Handle Get1IndResource(ResType theType, ResourceIndex index)
{
    SResourceFiles& files = Files();
    std::lock_guard<std::mutex> guard(files.lock);
    auto found = files.maps.find(files.current);
    if (found != files.maps.end() && index >= 1)
    {
        ResourceIndex seen = 0;
        for (SResource& resource : found->second)
        {
            // The counter moves only on a matching type, because the first test short-circuits.
            // With types A, B, A, index 2 of A is the third entry.
            if (resource.type != theType || ++seen != index)
                continue;
            if (!resource.handle)
            {
                // An empty resource still gets one byte, so its master pointer is real memory
                // while its size stays 0.
                auto* block = new SHandleBlock{new char[resource.bytes.empty() ? 1 : resource.bytes.size()],
                                               static_cast<Size>(resource.bytes.size()), 0};
                if (!resource.bytes.empty())
                    std::memcpy(block->data, resource.bytes.data(), resource.bytes.size());
                files.handles.insert(block);
                resource.handle = block;
            }
            files.lastError = noErr;
            // The address of the first member is also the block's address, which lets LiveBlock
            // cast the handle back.
            return &resource.handle->data;
        }
    }
    files.lastError = resNotFound;
    return nullptr;
}

extern "C" void ReleaseResource(Handle theResource)
{
    SResourceFiles& files = Files();
    std::lock_guard<std::mutex> guard(files.lock);
    SHandleBlock* block = LiveBlock(files, theResource);
    if (!block)
    {
        files.lastError = resNotFound;
        return;
    }
    // The handle may belong to a map that is not current, so all are searched. The pointer must be
    // cleared before the block is freed, or closing the map would free it a second time.
    for (auto& [refNum, resources] : files.maps)
        for (SResource& resource : resources)
            if (resource.handle == block)
                resource.handle = nullptr;
    FreeBlock(files, block);
    files.lastError = noErr;
}

extern "C" void HLock(Handle h)
{
    SResourceFiles& files = Files();
    std::lock_guard<std::mutex> guard(files.lock);
    if (SHandleBlock* block = LiveBlock(files, h))
        ++block->locks;
}

extern "C" void HUnlock(Handle h)
{
    SResourceFiles& files = Files();
    std::lock_guard<std::mutex> guard(files.lock);
    // One unlock undoes any number of HLock calls.
    if (SHandleBlock* block = LiveBlock(files, h))
        block->locks = 0;
}

extern "C" Size GetHandleSize(Handle h)
{
    SResourceFiles& files = Files();
    std::lock_guard<std::mutex> guard(files.lock);
    SHandleBlock* block = LiveBlock(files, h);
    return block ? block->size : 0;
}

extern "C" SInt8 HGetState(Handle h)
{
    SResourceFiles& files = Files();
    std::lock_guard<std::mutex> guard(files.lock);
    SHandleBlock* block = LiveBlock(files, h);
    // As a signed byte 0x80 reads as -128, so test the bit or compare with 0 rather than with
    // 0x80.
    return block && block->locks > 0 ? static_cast<SInt8>(0x80) : 0;
}
