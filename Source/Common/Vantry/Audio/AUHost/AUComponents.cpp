/*
 * Finds the Audio Units inside a plug-in bundle and opens one by its identity of type, subtype and
 * manufacturer. ListAUComponents reads the identities a bundle declares, first from its Info
 * dictionary and, if that yields no entry, from its resource map. Each identity passes through
 * AppendEntry, which drops types the host does not take and components the system registry cannot
 * find, so a listed entry is one that CreateAUPluginAdapter can look up again. Both paths share
 * the same registry lookup and the same splitting of the registered name. Core Foundation objects
 * obtained from Create or Copy calls are released here, while those from Get calls are only
 * borrowed.
 */
#include "Vantry/Audio/AUHost/AUComponents.h"

#include "Vantry/System/ClipboardText.h"

#include <AudioToolbox/AudioToolbox.h>
#include <Carbon/Resources.h>

#include <cctype>
#include <cstdlib>
#include <cstring>
#include <string>

namespace Vantry::Audio::AUHost {

namespace {

constexpr const char* kDefaultComponentsFolder = "/Library/Audio/Plug-ins/Components";

// Bytes a 'thng' resource needs for its type, subtype and manufacturer.
constexpr ::Size kThngIdentityBytes = 12;

bool IsAcceptedType(std::uint32_t type)
{
    switch (type)
    {
    case kAudioUnitType_Effect:
    case kAudioUnitType_MusicEffect:
    case kAudioUnitType_Generator:
    case kAudioUnitType_MIDIProcessor:
    case kAudioUnitType_MusicDevice:
    case kAudioUnitType_Panner:
        return true;
    default:
        return false;
    }
}

AudioComponent FindComponent(const AUComponentID& id)
{
    // The two zeros are the flags and their mask, so flags play no part in the match. The registry
    // also treats a zero type, subtype or manufacturer as a wildcard, and starting from null
    // returns the first match.
    AudioComponentDescription description = {id.type, id.subType, id.manufacturer, 0, 0};
    return AudioComponentFindNext(nullptr, &description);
}

// The component's registered name; false when it cannot be read.
bool ReadComponentName(AudioComponent component, std::string& name)
{
    AudioComponentDescription description = {};
    if (AudioComponentGetDescription(component, &description) != noErr)
        return false;
    CFStringRef text = nullptr;
    if (AudioComponentCopyName(component, &text) != noErr || text == nullptr)
        return false;
    Core::CCharString converted;
    const bool ok = System::CFStringToCharString(text, converted);
    // The Copy call handed over ownership, so the string is released before the result of the
    // conversion is looked at; otherwise the failure path would leak it.
    CFRelease(text);
    if (!ok)
        return false;
    name = converted.GetString();
    return true;
}

// "Vendor: Plug" gives the vendor and the plug-in name; a name without ":" after its first
// character is the plug-in name whole.
void SplitComponentName(const std::string& whole, std::string& vendor, std::string& plugin)
{
    // Only the first colon splits, so "Vendor : Plug: Two" gives the vendor "Vendor" and the
    // plug-in "Plug: Two". Spaces on both sides of that colon are dropped; other spaces stay.
    const std::size_t colon = whole.find(':');
    if (colon == std::string::npos || colon == 0)
    {
        vendor.clear();
        plugin = whole;
        return;
    }
    std::size_t start = colon + 1;
    // The cast matters for UTF-8 names: std::isspace is undefined for negative values, which bytes
    // from 0x80 up become where char is signed.
    while (start < whole.size() && std::isspace(static_cast<unsigned char>(whole[start])))
        ++start;
    plugin = whole.substr(start);
    std::size_t end = colon;
    while (end > 0 && std::isspace(static_cast<unsigned char>(whole[end - 1])))
        --end;
    vendor = whole.substr(0, end);
}

// Appends the identity when it is accepted and the registry knows it.
void AppendEntry(std::vector<AUComponentEntry>& entries, const AUComponentID& id)
{
    // The type is tested first, which also stops a missing type, read as 0, from acting as a
    // wildcard in the registry lookup.
    if (!IsAcceptedType(id.type))
        return;
    AudioComponent component = FindComponent(id);
    if (component == nullptr)
        return;
    std::string whole;
    std::string vendor;
    std::string plugin;
    // An unreadable name does not reject the component; the entry is still added, with an empty
    // name.
    if (ReadComponentName(component, whole))
        SplitComponentName(whole, vendor, plugin);
    AUComponentEntry entry;
    entry.type = id.type;
    entry.subType = id.subType;
    entry.manufacturer = id.manufacturer;
    entry.name = plugin.c_str();
    entries.push_back(entry);
}

// Reads a four-character code from an "AudioComponents" dictionary. A missing key or a value that
// is not a string gives 0.
std::uint32_t CodeOfKey(CFDictionaryRef dictionary, const char* pKey)
{
    CFStringRef key = CFStringCreateWithCString(nullptr, pKey, kCFStringEncodingUTF8);
    const void* value = CFDictionaryGetValue(dictionary, key);
    // Only the key was created here. The value still belongs to the dictionary and must not be
    // released.
    CFRelease(key);
    if (value == nullptr || CFGetTypeID(value) != CFStringGetTypeID())
        return 0;
    return CFStringToOSType(static_cast<CFStringRef>(value));
}

void ListInfoComponents(CFBundleRef bundle, std::vector<AUComponentEntry>& entries)
{
    // The array is borrowed from the bundle, so it stays valid only while the caller holds the
    // bundle. The type checks here and on each element matter because a property list may hold any
    // kind of value under this key.
    CFTypeRef list = CFBundleGetValueForInfoDictionaryKey(bundle, CFSTR("AudioComponents"));
    if (list == nullptr || CFGetTypeID(list) != CFArrayGetTypeID())
        return;
    auto array = static_cast<CFArrayRef>(list);
    for (CFIndex i = 0; i < CFArrayGetCount(array); ++i)
    {
        const void* element = CFArrayGetValueAtIndex(array, i);
        if (element == nullptr || CFGetTypeID(element) != CFDictionaryGetTypeID())
            continue;
        auto dictionary = static_cast<CFDictionaryRef>(element);
        AUComponentID id;
        id.manufacturer = CodeOfKey(dictionary, "manufacturer");
        id.type = CodeOfKey(dictionary, "type");
        id.subType = CodeOfKey(dictionary, "subtype");
        AppendEntry(entries, id);
    }
}

std::uint32_t BigEndianWord(const unsigned char* pBytes)
{
    // Each byte is widened before its shift; as a plain int, a first byte of 0x80 or more would be
    // shifted into the sign bit. The bytes 61 75 66 78 give 0x61756678, which is 'aufx'.
    return (static_cast<std::uint32_t>(pBytes[0]) << 24) | (static_cast<std::uint32_t>(pBytes[1]) << 16) |
           (static_cast<std::uint32_t>(pBytes[2]) << 8) | static_cast<std::uint32_t>(pBytes[3]);
}

void ListThngResources(CFBundleRef bundle, std::vector<AUComponentEntry>& entries)
{
    const CFBundleRefNum map = CFBundleOpenBundleResourceMap(bundle);
    if (map == -1)
        return;
    // Count1Resources and Get1IndResource search only the current resource file, so the bundle's
    // map has to be made current first.
    UseResFile(static_cast<ResFileRefNum>(map));
    const ResType thng = 0x74686E67; // 'thng'
    const ResourceCount count = Count1Resources(thng);
    // Resource indexes start at 1. The second test ends the loop should the index wrap to a
    // negative value after the highest one.
    for (ResourceIndex index = 1; index <= count && index > 0; ++index)
    {
        Handle resource = Get1IndResource(thng, index);
        if (resource == nullptr)
            continue;
        // A resource too short for the three words is skipped.
        if (GetHandleSize(resource) >= kThngIdentityBytes && *resource != nullptr)
        {
            // The handle is locked while pBytes points into its block, since an unlocked block may
            // be moved. The three words are copied out before the unlock, so AppendEntry no longer
            // needs the resource.
            HLock(resource);
            const auto* pBytes = reinterpret_cast<const unsigned char*>(*resource);
            AUComponentID id;
            id.type = BigEndianWord(pBytes);
            id.subType = BigEndianWord(pBytes + 4);
            id.manufacturer = BigEndianWord(pBytes + 8);
            HUnlock(resource);
            AppendEntry(entries, id);
        }
        ReleaseResource(resource);
    }
    CFBundleCloseBundleResourceMap(bundle, map);
}

} // namespace

Core::CCharString GetAUComponentsFolder()
{
    // With "/a:/b" the result is "/a". A list that starts with a colon has an empty first folder
    // and falls through to the default; later folders are not tried.
    if (const char* pList = std::getenv("VANTRY_AU_PLUGIN_PATH"); pList != nullptr && pList[0] != '\0')
    {
        const char* pEnd = std::strchr(pList, ':');
        const std::string first = pEnd != nullptr ? std::string(pList, pEnd) : std::string(pList);
        if (!first.empty())
            return Core::CCharString(first.c_str());
    }
    return Core::CCharString(kDefaultComponentsFolder);
}

std::uint32_t CFStringToOSType(CFStringRef text)
{
    if (text == nullptr)
        return 0;
    Core::CCharString utf8;
    if (!System::CFStringToCharString(text, utf8))
        return 0;
    const char* pBytes = utf8.GetString();
    std::uint32_t code = 0;
    // The shift runs through 24, 16, 8 and 0, so "ab" gives 0x61620000. Counting is by UTF-8
    // bytes, so a character outside ASCII takes up more than one of the four places.
    for (int i = 0; i < 4 && pBytes[i] != '\0'; ++i)
        code |= static_cast<std::uint32_t>(static_cast<unsigned char>(pBytes[i])) << (24 - 8 * i);
    return code;
}

std::vector<AUComponentEntry> ListAUComponents(const char* pPath)
{
    std::vector<AUComponentEntry> entries;
    if (pPath == nullptr || pPath[0] == '\0')
        return entries;
    // The last argument marks the path as a directory, which a bundle is.
    CFURLRef url = CFURLCreateFromFileSystemRepresentation(
        nullptr, reinterpret_cast<const UInt8*>(pPath), static_cast<CFIndex>(std::strlen(pPath)), true);
    if (url == nullptr)
        return entries;
    CFBundleRef bundle = CFBundleCreate(nullptr, url);
    CFRelease(url);
    if (bundle == nullptr)
        return entries;
    ListInfoComponents(bundle, entries);
    // The resources are only a fallback: a bundle that declares its components in both places is
    // not listed twice. Entries that were all rejected count as none, so the fallback runs then
    // too.
    if (entries.empty())
        ListThngResources(bundle, entries);
    CFRelease(bundle);
    return entries;
}

CAUPluginAdapter* CreateAUPluginAdapter(const AUComponentID& id)
{
    // An identity of zeros would match whatever component the registry lists first, so it is
    // refused before the lookup.
    if (id.IsZero())
        return nullptr;
    AudioComponent component = FindComponent(id);
    if (component == nullptr)
        return nullptr;
    // When the name cannot be read, both strings stay empty and the adapter is created all the
    // same.
    std::string whole;
    std::string vendor;
    std::string plugin;
    if (ReadComponentName(component, whole))
        SplitComponentName(whole, vendor, plugin);
    AudioComponentInstance instance = nullptr;
    if (AudioComponentInstanceNew(component, &instance) != noErr || instance == nullptr)
        return nullptr;
    return new CAUPluginAdapter(instance, plugin.c_str(), vendor.c_str(), id);
}

} // namespace Vantry::Audio::AUHost
