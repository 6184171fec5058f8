#include "Vantry/Graphics/SharedNativeHolder.h"

namespace Vantry::Graphics {

SharedNativeHolder* NewSharedNativeHolder(CFTypeRef object, bool owns)
{
    auto* pHolder = new SharedNativeHolder;
    pHolder->object = object;
    pHolder->owns = owns;
    return pHolder;
}

void AddHolderSharer(SharedNativeHolder* pHolder, bool notify)
{
    if (!pHolder)
        return;
    pHolder->count.fetch_add(1, std::memory_order_acq_rel);
    if (notify)
        pHolder->event.Notify();
}

void ReleaseHolderSharer(SharedNativeHolder* pHolder, const void* pPixels)
{
    if (!pHolder || pHolder->count.fetch_sub(1, std::memory_order_acq_rel) != 1)
        return;
    if (pHolder->owns)
    {
        // The context first: it may still write its pixels back as it goes.
        if (pHolder->object)
            CFRelease(pHolder->object);
        delete[] static_cast<const unsigned char*>(pPixels);
    }
    delete pHolder;
}

void ReleaseHolderImageData(void* pHolder, const void* pPixels, std::size_t)
{
    ReleaseHolderSharer(static_cast<SharedNativeHolder*>(pHolder), pPixels);
}

void FreeImagePixels(void*, const void* pPixels, std::size_t)
{
    delete[] static_cast<const unsigned char*>(pPixels);
}

} // namespace Vantry::Graphics
