#pragma once

// The shared holder of one Core Foundation object behind bitmaps and images, and the
// data-release callbacks of the platform images made over bitmap pixels.

#include "Vantry/Core/CEventProvider.h"

#include <CoreFoundation/CFBase.h>

#include <atomic>
#include <cstddef>
#include <cstdint>

namespace Vantry::Graphics {

struct SharedNativeHolder
{
    // Whether the holder releases the object and frees its pixel memory.
    bool owns = true;
    // Raised each time a sharer (a shared bitmap, a shared image, a platform image) is added.
    Core::CEventProvider event;
    CFTypeRef object = nullptr;
    // Sharers; 1 at creation.
    std::atomic<std::int32_t> count{1};
};

// A new holder over the object with one sharer.
SharedNativeHolder* NewSharedNativeHolder(CFTypeRef object, bool owns);
// One more sharer; the holder's event is raised. A null holder does nothing.
void AddHolderSharer(SharedNativeHolder* pHolder, bool notify = true);
// One sharer less. The last one releases the object and frees the pixels (delete[]), both only
// when the holder owns them, and deletes the holder. Safe on any thread. Pixels of a context that
// others still retain are freed once they let go of it (at the next holder made or released, or
// at exit), so that the context never writes into freed memory.
void ReleaseHolderSharer(SharedNativeHolder* pHolder, const void* pPixels);
// Frees the pixels held back for contexts that nobody else retains any more.
void FreeReleasedPixels();

// Data-release callback of platform images over a holder's bitmap context (info: the holder).
void ReleaseHolderImageData(void* pHolder, const void* pPixels, std::size_t size);
// Data-release callback of platform images that adopted their pixels: frees them (delete[]).
void FreeImagePixels(void* pHolder, const void* pPixels, std::size_t size);

} // namespace Vantry::Graphics
