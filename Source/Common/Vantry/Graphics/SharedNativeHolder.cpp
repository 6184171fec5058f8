/*
 * Counts the sharers of one Core Foundation object and, when the last one leaves, releases an
 * owned object and frees its pixel memory. If something else still retains the object at that
 * point, object and pixels go onto a mutex-guarded list instead. That list is swept when a holder
 * is made or its last sharer leaves, and emptied at exit.
 */
#include "Vantry/Graphics/SharedNativeHolder.h"

#include <cstdlib>
#include <mutex>
#include <vector>

namespace Vantry::Graphics {

namespace {

// Pixels whose context someone else still retains (a cairo surface over it being torn down
// writes into them as it goes): freed once the context is ours alone.
struct SPendingPixels
{
    CFTypeRef context;
    const void* pPixels;
};

std::mutex& PendingMutex()
{
    static std::mutex s_mutex;
    return s_mutex;
}

std::vector<SPendingPixels>& Pending()
{
    static std::vector<SPendingPixels> s_pending;
    return s_pending;
}

void Free(CFTypeRef context, const void* pPixels)
{
    // The release must come before the delete, because tearing the context down may still touch
    // the pixels.
    if (context)
        CFRelease(context);
    delete[] static_cast<const unsigned char*>(pPixels);
}

void FreeAllPending()
{
    std::lock_guard lock(PendingMutex());
    for (const SPendingPixels& pending : Pending())
        Free(pending.context, pending.pPixels);
    Pending().clear();
}

void Defer(CFTypeRef context, const void* pPixels)
{
    // Exit handlers run in reverse order of registration, so the list must have been used before
    // this line to be still alive in the handler; NewSharedNativeHolder sees to that through
    // FreeReleasedPixels.
    static const bool s_atExit = (atexit(FreeAllPending), true);
    (void)s_atExit;
    std::lock_guard lock(PendingMutex());
    Pending().push_back(SPendingPixels{context, pPixels});
}

} // namespace

void FreeReleasedPixels()
{
    std::lock_guard lock(PendingMutex());
    std::erase_if(Pending(),
                  [](const SPendingPixels& pending)
                  {
                      // A count of 1 is the reference this list itself keeps.
                      if (CFGetRetainCount(pending.context) > 1)
                          return false;
                      Free(pending.context, pending.pPixels);
                      return true;
                  });
}

SharedNativeHolder* NewSharedNativeHolder(CFTypeRef object, bool owns)
{
    FreeReleasedPixels();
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
    // fetch_sub returns the count before the subtraction: with two sharers the calls see 2, then
    // 1, and only the second goes on.
    if (!pHolder || pHolder->count.fetch_sub(1, std::memory_order_acq_rel) != 1)
        return;
    if (pHolder->owns)
    {
        // The pixels outlive the context, which may write them back as it goes.
        if (pHolder->object && pPixels && CFGetRetainCount(pHolder->object) > 1)
            Defer(pHolder->object, pPixels);
        else
            Free(pHolder->object, pPixels);
    }
    delete pHolder;
    FreeReleasedPixels();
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
