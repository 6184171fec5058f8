// Calls common to every CF object: they send the object's own messages.

#include "CoreFoundation/CFInternal.h"

using namespace PlatformImpl;

// The public calls reject NULL through RequireObject, then forward to the runtime object itself,
// so a class's own methods decide the result. CFGetTypeID alone sends no message and reads the
// type from the object's class. HashBytes stands apart as a plain byte hash.
const CFAllocatorRef kCFAllocatorDefault = nullptr;

namespace {

void RequireObject(CFTypeRef cf, const char* function)
{
    if (!cf)
        _objc_fatal("%s() called with NULL", function);
}

} // namespace

extern "C" CFTypeRef CFRetain(CFTypeRef cf)
{
    RequireObject(cf, "CFRetain");
    Send<id>(cf, Sel("retain"));
    return cf;
}

extern "C" void CFRelease(CFTypeRef cf)
{
    RequireObject(cf, "CFRelease");
    Send(cf, Sel("release"));
}

extern "C" CFIndex CFGetRetainCount(CFTypeRef cf)
{
    RequireObject(cf, "CFGetRetainCount");
    NSUInteger count = Send<NSUInteger>(cf, Sel("retainCount"));
    // CFIndex is signed, so a huge count is capped; ULONG_MAX would otherwise come out as -1.
    return count > static_cast<NSUInteger>(LONG_MAX) ? LONG_MAX : static_cast<CFIndex>(count);
}

extern "C" CFTypeID CFGetTypeID(CFTypeRef cf)
{
    RequireObject(cf, "CFGetTypeID");
    return object_getClass(AsId(cf))->cfTypeID;
}

extern "C" Boolean CFEqual(CFTypeRef cf1, CFTypeRef cf2)
{
    RequireObject(cf1, "CFEqual");
    RequireObject(cf2, "CFEqual");
    return cf1 == cf2 || Send<BOOL>(cf1, Sel("isEqual:"), AsId(cf2));
}

extern "C" CFHashCode CFHash(CFTypeRef cf)
{
    RequireObject(cf, "CFHash");
    return Send<NSUInteger>(cf, Sel("hash"));
}

namespace PlatformImpl {

CFHashCode HashBytes(const void* bytes, size_t length)
{
    // 64-bit FNV-1a: each byte is mixed in before the multiply, so byte order matters. Empty input
    // returns this starting value.
    uint64_t hash = 14695981039346656037ull;
    const auto* p = static_cast<const unsigned char*>(bytes);
    for (size_t i = 0; i < length; ++i)
    {
        hash ^= p[i];
        hash *= 1099511628211ull;
    }
    return static_cast<CFHashCode>(hash);
}

} // namespace PlatformImpl
