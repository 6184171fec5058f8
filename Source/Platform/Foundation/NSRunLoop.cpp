// NSRunLoop and the performs on other threads.

#include <Foundation/NSRunLoop.h>

#include "CoreFoundation/CFInternal.h"
#include "CoreFoundation/CFRunLoopInternal.h"

namespace PlatformImpl {

namespace {

struct RunLoopObjectLayout
{
    Class isa;
    CFRunLoopRef loop; // not retained: the loop owns this object
};

} // namespace

OBJC_BUILTIN_CLASS(NSRunLoop, "NSRunLoop", NSObject, NSObject, sizeof(RunLoopObjectLayout), 0);

namespace {

// Handed to RunLoopObject as a callback by both class methods below, so that function decides when
// a wrapper has to be made.
id MakeRunLoopObject(CFRunLoopRef rl)
{
    id obj = class_createInstance(&NSRunLoop_class, 0);
    if (obj)
        reinterpret_cast<RunLoopObjectLayout*>(obj)->loop = rl;
    return obj;
}

id CurrentRunLoop(id, SEL)
{
    return RunLoopObject(CFRunLoopGetCurrent(), MakeRunLoopObject);
}

id MainRunLoop(id, SEL)
{
    return RunLoopObject(CFRunLoopGetMain(), MakeRunLoopObject);
}

CFRunLoopRef GetCFRunLoop(id self, SEL)
{
    return reinterpret_cast<RunLoopObjectLayout*>(self)->loop;
}

// Mode names are copied into plain strings before queuing, so changing the array afterwards has no
// effect. A nil and an empty array both give an empty list.
void PerformInModes(id self, SEL, SEL sel, id thread, id arg, BOOL wait, id modes)
{
    std::vector<std::string> names;
    if (modes)
    {
        // The NSArray is read through the Core Foundation calls; both are views of the same
        // object.
        auto array = static_cast<CFArrayRef>(static_cast<const void*>(modes));
        for (CFIndex i = 0, count = CFArrayGetCount(array); i < count; ++i)
            names.push_back(RunLoopModeName(static_cast<CFStringRef>(CFArrayGetValueAtIndex(array, i))));
    }
    PerformOnThread(thread, self, sel, arg, wait != NO, names);
}

void Perform(id self, SEL, SEL sel, id thread, id arg, BOOL wait)
{
    PerformOnThread(thread, self, sel, arg, wait != NO, {RunLoopModeName(kCFRunLoopCommonModes)});
}

// Same as Perform, with the target thread looked up through NSThread by name, since its class is
// defined elsewhere.
void PerformOnMainThread(id self, SEL, SEL sel, id arg, BOOL wait)
{
    id mainThread = Send<id>(objc_getClass("NSThread"), Sel("mainThread"));
    PerformOnThread(mainThread, self, sel, arg, wait != NO, {RunLoopModeName(kCFRunLoopCommonModes)});
}

// NSRunLoop is not in the list of _FoundationRegisterClasses; it registers itself from here when
// the library loads.
void RegisterRunLoopObjectClass()
{
    objc_getClass("NSObject"); // the built-in classes first
    Class cls = &NSRunLoop_class;
    _objc_registerBuiltinClass(cls);
    AddMethod(cls, "getCFRunLoop", GetCFRunLoop, "^{__CFRunLoop=}@:");
    Class meta = &NSRunLoop_meta;
    AddMethod(meta, "currentRunLoop", CurrentRunLoop, "@@:");
    AddMethod(meta, "mainRunLoop", MainRunLoop, "@@:");

    // The performs are added to NSObject itself, so every object below it can send them, including
    // objects of classes registered earlier.
    Class object = &NSObject_class;
    AddMethod(object, "performSelector:onThread:withObject:waitUntilDone:", Perform, "v@::@@c");
    AddMethod(object, "performSelector:onThread:withObject:waitUntilDone:modes:", PerformInModes, "v@::@@c@");
    AddMethod(object, "performSelectorOnMainThread:withObject:waitUntilDone:", PerformOnMainThread, "v@::@c");
}

// At load: performs may be sent before any run loop is asked for.
[[maybe_unused]] const bool s_registered = (RegisterRunLoopObjectClass(), true);

} // namespace

} // namespace PlatformImpl

// These are the Core Foundation string objects themselves, not copies, so a mode named through
// either API is the same one.
NSString* const NSDefaultRunLoopMode = reinterpret_cast<NSString*>(const_cast<__CFString*>(kCFRunLoopDefaultMode));
NSString* const NSRunLoopCommonModes = reinterpret_cast<NSString*>(const_cast<__CFString*>(kCFRunLoopCommonModes));
