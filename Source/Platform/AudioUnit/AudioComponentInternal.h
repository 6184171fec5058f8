#pragma once

// The component registry and the handle records, as the instance calls see them. Not for
// code above the layer.

#include <AudioUnit/AUComponent.h>
#include <CoreFoundation/CFBundle.h>
#include <CoreServices/Components.h>

#include <atomic>
#include <cstring>
#include <memory>
#include <string>
#include <vector>

struct OpaqueAudioComponent
{
    AudioComponentDescription description{};
    std::string name;
    UInt32 version = 0;
    AudioComponentFactoryFunction factory = nullptr;
    ComponentRoutineUPP entry = nullptr;
    // The bundle a scanned component was found in (its executable is loaded); NULL for one
    // registered in this process.
    CFBundleRef bundle = nullptr;
};

struct ComponentInstanceRecord
{
    // kOpenCheck while the instance is open; cleared by dispose. The record itself is kept.
    std::atomic<UInt64> check{0};
    AudioComponent component = nullptr;
    // The plug-in interface (audio component instances) or the storage (Component Manager).
    std::atomic<AudioComponentPlugInInterface*> plugIn{nullptr};
    std::atomic<void*> storage{nullptr};
    ComponentInstanceRecord* nextFree = nullptr;
};

namespace AudioComponentImpl {

// Scans, in order, the folders of $VANTRY_AU_PLUGIN_PATH (colon-separated), then the user's
// and the local Library/Audio/Plug-Ins/Components, for "*.component" bundles (each folder's
// entries sorted by name). Each component found has its bundle's executable loaded and
// its factory set; bundles or entries that are broken are skipped.
std::vector<std::unique_ptr<OpaqueAudioComponent>> ScanComponentBundles();
// The bundle at the path (a new reference), or NULL.
CFBundleRef BundleAt(const std::string& path);
// The folders the scan searches, in its order.
std::vector<std::string> SearchFolders();
// The "*.component" folders in the folder, sorted by name.
std::vector<std::string> ComponentBundlesIn(const std::string& folder);
// The four-character code of a text: its first four bytes, the first one highest; a
// shorter text leaves the low bytes zero.
OSType FourCharCode(const char* text);

constexpr UInt64 kOpenCheck = 0x4155496E7374416FULL;

inline bool IsOpen(const ComponentInstanceRecord* record)
{
    return record && record->check.load(std::memory_order_acquire) == kOpenCheck;
}

// Calls the instance's method for the selector: through the plug-in interface's Lookup,
// or through a Component Manager entry with the arguments packed one word each.
template <typename Proc, typename... A>
OSStatus Call(AudioComponentInstance unit, SInt16 selector, A... args)
{
    if (!IsOpen(unit))
        return paramErr;
    if (AudioComponentPlugInInterface* plugIn = unit->plugIn.load(std::memory_order_acquire))
    {
        AudioComponentMethod method = plugIn->Lookup(selector);
        if (!method)
            return unimpErr;
        return reinterpret_cast<Proc>(method)(plugIn, args...);
    }
    struct
    {
        ComponentParameters header;
        long more[sizeof...(A) + 1];
    } block{};
    long* words = block.header.params;
    std::size_t i = 0;
    auto pack = [&](auto arg) {
        long word = 0;
        static_assert(sizeof(arg) <= sizeof(long));
        std::memcpy(&word, &arg, sizeof(arg));
        words[i++] = word;
    };
    (pack(args), ...);
    (void)pack;
    block.header.what = selector;
    block.header.paramSize = static_cast<UInt8>(sizeof...(A) * sizeof(long));
    return CallComponentEntry(unit, &block.header);
}

} // namespace AudioComponentImpl
