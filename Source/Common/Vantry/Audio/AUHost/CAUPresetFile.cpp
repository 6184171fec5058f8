/*
 * Moves an Audio Unit's class info between the unit and a preset file. Load checks the file, reads
 * it whole, parses the property list and sets it on the unit; Save asks the unit for the list and
 * writes it as XML. Both release each Core Foundation object they obtain, whether or not the later
 * steps succeed.
 */
#include "Vantry/Audio/AUHost/CAUPresetFile.h"

#include <CoreFoundation/CoreFoundation.h>

#include <sys/stat.h>

namespace Vantry::Audio::AUHost {

namespace {

// A file URL of the POSIX path; null on failure.
CFURLRef CreateFileURL(const char* pPath)
{
    // An empty path is refused here too, so Save fails before it asks the unit for anything.
    if (pPath == nullptr || pPath[0] == '\0')
        return nullptr;
    CFStringRef path = CFStringCreateWithCString(nullptr, pPath, kCFStringEncodingUTF8);
    if (path == nullptr)
        return nullptr;
    CFURLRef url = CFURLCreateWithFileSystemPath(nullptr, path, kCFURLPOSIXPathStyle, false);
    CFRelease(path);
    return url;
}

} // namespace

CAUPresetFile::CAUPresetFile(AudioUnit unit) : CHostedPresetFile("*.aupreset"), m_Unit(unit) {}

CAUPresetFile::~CAUPresetFile() = default;

bool CAUPresetFile::Load(const char* pPath)
{
    if (m_Unit == nullptr)
        return false;
    // Whole files are read into memory: an oversized one is refused before that.
    struct stat info = {};
    // Directories, pipes and devices are refused as well. A file of exactly 67108864 bytes (64 *
    // 1024 * 1024) still passes; one byte more does not.
    if (pPath == nullptr || ::stat(pPath, &info) != 0 || !S_ISREG(info.st_mode) || info.st_size > kMaxFileSize)
        return false;
    CFURLRef url = CreateFileURL(pPath);
    if (url == nullptr)
        return false;
    CFDataRef data = nullptr;
    SInt32 error = 0;
    bool loaded = false;
    if (CFURLCreateDataAndPropertiesFromResource(nullptr, url, &data, nullptr, nullptr, &error) && data != nullptr)
    {
        CFErrorRef parseError = nullptr;
        CFPropertyListRef list =
            CFPropertyListCreateWithData(nullptr, data, kCFPropertyListImmutable, nullptr, &parseError);
        if (parseError != nullptr)
            CFRelease(parseError);
        if (list != nullptr)
        {
            // The property takes the address of the reference, not the list itself. Only the
            // unit's noErr makes the load a success; a list that parses but is refused gives
            // false.
            loaded = AudioUnitSetProperty(m_Unit, kAudioUnitProperty_ClassInfo, kAudioUnitScope_Global, 0, &list,
                         sizeof(list)) == noErr;
            CFRelease(list);
        }
    }
    // Outside the branch above, so data is released even if the read reports failure after setting
    // it.
    if (data != nullptr)
        CFRelease(data);
    CFRelease(url);
    return loaded;
}

bool CAUPresetFile::Save(const char* pPath)
{
    if (m_Unit == nullptr)
        return false;
    CFURLRef url = CreateFileURL(pPath);
    if (url == nullptr)
        return false;
    CFPropertyListRef list = nullptr;
    UInt32 size = sizeof(list);
    bool saved = false;
    // The list is owned here once the unit has given it, and is released below even when the
    // conversion to XML fails.
    if (AudioUnitGetProperty(m_Unit, kAudioUnitProperty_ClassInfo, kAudioUnitScope_Global, 0, &list, &size) ==
            noErr &&
        list != nullptr)
    {
        CFDataRef data = CFPropertyListCreateData(nullptr, list, kCFPropertyListXMLFormat_v1_0, 0, nullptr);
        if (data != nullptr)
        {
            SInt32 error = 0;
            saved = CFURLWriteDataAndPropertiesToResource(url, data, nullptr, &error);
            CFRelease(data);
        }
        CFRelease(list);
    }
    CFRelease(url);
    return saved;
}

} // namespace Vantry::Audio::AUHost
