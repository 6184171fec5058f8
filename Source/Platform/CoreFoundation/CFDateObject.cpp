// CFDate and NSDate: an absolute time.

#include "CoreFoundation/CFInternal.h"

namespace PlatformImpl {

// Keeps one double in an NSDate object that the C functions and the Objective-C methods read
// through the same __CFDate layout; RegisterDateClass attaches the methods to the statically
// defined class.
OBJC_BUILTIN_CLASS(NSDate, "NSDate", NSObject, NSObject, sizeof(__CFDate), kDateTypeID);

namespace {

__CFDate* AsDate(const void* object)
{
    return static_cast<__CFDate*>(const_cast<void*>(object));
}

BOOL IsEqual(id self, SEL, id other)
{
    // The nil and class tests come first, because reading time from another kind of object would
    // read past or misread its layout.
    return other && IsKindOf(other, &NSDate_class) && AsDate(self)->time == AsDate(other)->time ? YES : NO;
}

NSUInteger Hash(id self, SEL)
{
    const double time = AsDate(self)->time;
    return HashBytes(&time, sizeof(time));
}

double TimeIntervalSinceReferenceDate(id self, SEL)
{
    return AsDate(self)->time;
}

} // namespace

void RegisterDateClass()
{
    Class cls = &NSDate_class;
    _objc_registerBuiltinClass(cls);
    AddMethod(cls, "isEqual:", IsEqual, "c@:@");
    AddMethod(cls, "hash", Hash, "Q@:");
    AddMethod(cls, "timeIntervalSinceReferenceDate", TimeIntervalSinceReferenceDate, "d@:");
}

} // namespace PlatformImpl

using namespace PlatformImpl;

extern "C" CFTypeID CFDateGetTypeID(void)
{
    return kDateTypeID;
}

extern "C" CFDateRef CFDateCreate(CFAllocatorRef, CFAbsoluteTime at)
{
    // The instance starts with a retain count of 1, owned by the caller. If allocation fails, the
    // cast passes the null pointer on and the caller gets NULL.
    id obj = class_createInstance(&NSDate_class, 0);
    if (obj)
        AsDate(obj)->time = at;
    return AsDate(obj);
}

extern "C" CFAbsoluteTime CFDateGetAbsoluteTime(CFDateRef theDate)
{
    return Checked<__CFDate>(theDate, kDateTypeID, "CFDateGetAbsoluteTime")->time;
}
