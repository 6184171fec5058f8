// NSBundle: the Foundation face of CFBundle (the same objects).

#include "CoreFoundation/CFBundleInternal.h"
#include "CoreFoundation/CFInternal.h"

#include <cstdlib>
#include <string>

namespace PlatformImpl {

namespace {

id AutoreleasedString(const std::string& text)
{
    __CFString* string = NewString(text.data(), text.size());
    return string ? objc_autorelease(reinterpret_cast<id>(string)) : nullptr;
}

// Null and objects that are not strings give an empty path, which the callers turn into nil. The
// bytes are copied, so the result does not depend on the string's lifetime.
std::string PathOf(id string)
{
    if (!string || !IsKindOf(string, &NSString_class))
        return {};
    return static_cast<const __CFString*>(static_cast<const void*>(string))->bytes;
}

CFBundleRef AsBundle(id self)
{
    return reinterpret_cast<CFBundleRef>(self);
}

id BundleWithPath(id, SEL, id path)
{
    const std::string text = PathOf(path);
    return text.empty() ? nullptr : reinterpret_cast<id>(BundleAtPath(text));
}

id MainBundle(id, SEL)
{
    return reinterpret_cast<id>(CFBundleGetMainBundle());
}

// The first implementation among the class's own methods, then its class methods.
IMP SomeImplementation(Class cls)
{
    // A class's own methods are listed on the class and its class methods on its metaclass, so a
    // class with only class methods is found too.
    for (Class owner : {cls, object_getClass(reinterpret_cast<id>(cls))})
    {
        unsigned int count = 0;
        // Lists only methods the class itself defines. Inherited ones are left out, as their code
        // may lie in a superclass's bundle. The array is allocated for the caller, hence the free
        // below.
        Method* methods = class_copyMethodList(owner, &count);
        IMP imp = count ? method_getImplementation(methods[0]) : nullptr;
        free(methods);
        if (imp)
            return imp;
    }
    return nullptr;
}

id BundleForClass(id, SEL, Class cls)
{
    // The bundle is found from the address of a method's code, so a class without methods of its
    // own falls back to the main bundle.
    IMP imp = cls ? SomeImplementation(cls) : nullptr;
    return reinterpret_cast<id>(imp ? BundleForAddress(reinterpret_cast<const void*>(imp)) : CFBundleGetMainBundle());
}

// A class whose code lives in this bundle's executable (loaded first when needed); nil
// for a class of another bundle or the main program, and for an unknown name.
Class ClassNamed(id self, SEL, id name)
{
    const std::string text = PathOf(name);
    if (text.empty())
        return nullptr;
    // Loading comes before the lookup, because the classes of an executable are known to the
    // runtime only once it is loaded.
    if (!CFBundleIsExecutableLoaded(AsBundle(self)) && !CFBundleLoadExecutable(AsBundle(self)))
        return nullptr;
    Class cls = objc_getClass(text.c_str());
    if (!cls)
        return nullptr;
    // objc_getClass searches the whole process, so the name may belong to a class from elsewhere.
    // Bundles are compared by pointer, which relies on one bundle being one object.
    return BundleForClass(nullptr, nullptr, cls) == self ? cls : nullptr;
}

id BundlePathOf(id self, SEL)
{
    return AutoreleasedString(BundlePath(AsBundle(self)));
}

id ExecutablePath(id self, SEL)
{
    const std::string path = BundleExecutablePath(AsBundle(self));
    return path.empty() ? nullptr : AutoreleasedString(path);
}

id ResourcePath(id self, SEL)
{
    CFURLRef url = CFBundleCopyResourcesDirectoryURL(AsBundle(self));
    // Both Copy calls hand over a reference: the URL is released as soon as the path is taken from
    // it, and the path is autoreleased for the caller.
    CFStringRef path = url ? CFURLCopyFileSystemPath(url, kCFURLPOSIXPathStyle) : nullptr;
    if (url)
        CFRelease(url);
    return path ? objc_autorelease(reinterpret_cast<id>(const_cast<__CFString*>(path))) : nullptr;
}

id InfoDictionary(id self, SEL)
{
    // A Get function hands over no reference, so the result is passed on without autorelease.
    return reinterpret_cast<id>(const_cast<__CFDictionary*>(CFBundleGetInfoDictionary(AsBundle(self))));
}

id ObjectForInfoDictionaryKey(id self, SEL, id key)
{
    return key ? static_cast<id>(const_cast<void*>(
                     CFBundleGetValueForInfoDictionaryKey(AsBundle(self), reinterpret_cast<CFStringRef>(key))))
               : nullptr;
}

id BundleIdentifier(id self, SEL)
{
    return reinterpret_cast<id>(const_cast<__CFString*>(CFBundleGetIdentifier(AsBundle(self))));
}

BOOL LoadBundle(id self, SEL)
{
    return CFBundleLoadExecutable(AsBundle(self)) ? YES : NO;
}

BOOL IsLoaded(id self, SEL)
{
    return CFBundleIsExecutableLoaded(AsBundle(self)) ? YES : NO;
}

} // namespace

void RegisterBundleClass()
{
    Class cls = &NSBundle_class;
    _objc_registerBuiltinClass(cls);
    AddMethod(cls, "bundlePath", BundlePathOf, "@@:");
    AddMethod(cls, "executablePath", ExecutablePath, "@@:");
    AddMethod(cls, "resourcePath", ResourcePath, "@@:");
    AddMethod(cls, "infoDictionary", InfoDictionary, "@@:");
    AddMethod(cls, "objectForInfoDictionaryKey:", ObjectForInfoDictionaryKey, "@@:@");
    AddMethod(cls, "bundleIdentifier", BundleIdentifier, "@@:");
    // The type string must match the C signature: c is the BOOL result as a signed char, @ the
    // object and : the selector.
    AddMethod(cls, "load", LoadBundle, "c@:");
    AddMethod(cls, "isLoaded", IsLoaded, "c@:");
    AddMethod(cls, "classNamed:", ClassNamed, "#@:@");
    // Class methods go on the metaclass, where the runtime looks when the message is sent to the
    // class itself.
    AddMethod(&NSBundle_meta, "bundleWithPath:", BundleWithPath, "@@:@");
    AddMethod(&NSBundle_meta, "mainBundle", MainBundle, "@@:");
    AddMethod(&NSBundle_meta, "bundleForClass:", BundleForClass, "@@:#");
}

} // namespace PlatformImpl
