// CFError and NSError: a domain, a code and a user-info dictionary.

#include "CoreFoundation/CFInternal.h"

#include <string>

namespace PlatformImpl {

// Builds error objects that own a copied domain string and a user-info dictionary of their own.
// CFErrorCreate sets up the fields, NewError wraps a plain C description into such a dictionary
// first, and Dealloc drops both references. The readers rely on CFErrorCreate having filled in a
// dictionary, even an empty one. The domain and key constants are statically built string objects
// that are never freed.
OBJC_BUILTIN_CLASS(NSError, "NSError", NSObject, NSObject, sizeof(__CFError), kErrorTypeID);

namespace {

// The two numbers are the length in bytes and in UTF-16 units, which agree because the text is
// ASCII: NSPOSIXErrorDomain has 18 characters. They must be changed along with the text. The last
// field is false because the bytes are a literal, not heap memory.
constinit objc_static_object<__CFString> s_posixDomain{
    {kObjcImmortal, 0}, {&NSString_class, "NSPOSIXErrorDomain", 18, 18, false}};
constinit objc_static_object<__CFString> s_cocoaDomain{
    {kObjcImmortal, 0}, {&NSString_class, "NSCocoaErrorDomain", 18, 18, false}};
constinit objc_static_object<__CFString> s_descriptionKey{
    {kObjcImmortal, 0}, {&NSString_class, "NSLocalizedDescription", 22, 22, false}};

__CFError* AsError(const void* object)
{
    return static_cast<__CFError*>(const_cast<void*>(object));
}

void Dealloc(id self, SEL sel)
{
    __CFError* error = AsError(self);
    // Both fields can be null in an object that was allocated without going through CFErrorCreate.
    if (error->domain)
        CFRelease(error->domain);
    if (error->userInfo)
        CFRelease(error->userInfo);
    error->domain = nullptr;
    error->userInfo = nullptr;
    SendSuper(self, &NSError_class, sel);
}

} // namespace

void RegisterErrorClass()
{
    Class cls = &NSError_class;
    _objc_registerBuiltinClass(cls);
    AddMethod(cls, "dealloc", Dealloc, "v@:");
}

CFErrorRef NewError(CFStringRef domain, CFIndex code, const char* description)
{
    CFStringRef text = CFStringCreateWithCString(nullptr, description, kCFStringEncodingUTF8);
    // The replacement text keeps a NULL out of the values array, whose entries are retained as CF
    // objects.
    if (!text)
        text = CFStringCreateWithCString(nullptr, "(description not valid UTF-8)", kCFStringEncodingUTF8);
    const void* keys[] = {&s_descriptionKey.object};
    const void* values[] = {text};
    CFDictionaryRef info =
        CFDictionaryCreate(nullptr, keys, values, 1, &kCFTypeDictionaryKeyCallBacks, &kCFTypeDictionaryValueCallBacks);
    // The dictionary holds its own reference to the text, and CFErrorCreate makes its own
    // dictionary from info, so the local references are given up here and below. The caller owns
    // the error returned.
    CFRelease(text);
    CFErrorRef error = CFErrorCreate(nullptr, domain, code, info);
    CFRelease(info);
    return error;
}

} // namespace PlatformImpl

using namespace PlatformImpl;

const CFStringRef kCFErrorDomainPOSIX = &s_posixDomain.object;
const CFStringRef kCFErrorDomainCocoa = &s_cocoaDomain.object;
const CFStringRef kCFErrorDescriptionKey = &s_descriptionKey.object;

namespace {

const __CFError* CheckedError(CFErrorRef err, const char* function)
{
    return Checked<__CFError>(err, kErrorTypeID, function);
}

} // namespace

extern "C" CFTypeID CFErrorGetTypeID(void)
{
    return kErrorTypeID;
}

extern "C" CFErrorRef CFErrorCreate(CFAllocatorRef, CFStringRef domain, CFIndex code, CFDictionaryRef userInfo)
{
    if (!domain)
        return nullptr;
    id obj = class_createInstance(&NSError_class, 0);
    if (!obj)
        return nullptr;
    __CFError* error = AsError(obj);
    error->domain = CFStringCreateCopy(nullptr, domain);
    error->code = code;
    // The entries are put into a new dictionary with CF-type callbacks, whatever callbacks the
    // given one had, so its keys and values must be CF objects. Later changes to the caller's
    // dictionary don't show in the error. Without user info an empty dictionary is stored.
    if (userInfo)
    {
        const CFIndex count = CFDictionaryGetCount(userInfo);
        std::vector<const void*> keys(static_cast<size_t>(count)), values(static_cast<size_t>(count));
        CFDictionaryGetKeysAndValues(userInfo, keys.data(), values.data());
        error->userInfo = CFDictionaryCreate(nullptr, keys.data(), values.data(), count,
                                             &kCFTypeDictionaryKeyCallBacks, &kCFTypeDictionaryValueCallBacks);
    }
    else
        error->userInfo = CFDictionaryCreate(nullptr, nullptr, nullptr, 0, &kCFTypeDictionaryKeyCallBacks,
                                             &kCFTypeDictionaryValueCallBacks);
    return error;
}

// The string is borrowed from the error and lasts no longer than it, unless the caller retains it.
extern "C" CFStringRef CFErrorGetDomain(CFErrorRef err)
{
    return CheckedError(err, "CFErrorGetDomain")->domain;
}

extern "C" CFIndex CFErrorGetCode(CFErrorRef err)
{
    return CheckedError(err, "CFErrorGetCode")->code;
}

extern "C" CFStringRef CFErrorCopyDescription(CFErrorRef err)
{
    const __CFError* error = CheckedError(err, "CFErrorCopyDescription");
    const void* text = CFDictionaryGetValue(error->userInfo, kCFErrorDescriptionKey);
    // User info may hold any object under this key, so the type is checked. The stored string is
    // returned with an extra reference, which the caller must release.
    if (text && CFGetTypeID(text) == kStringTypeID)
        return static_cast<CFStringRef>(CFRetain(text));
    const auto* domain = static_cast<const __CFString*>(error->domain);
    // For the POSIX domain and code 2 this ends in "(NSPOSIXErrorDomain error 2.)".
    const std::string fallback = "The operation couldn't be completed. (" + std::string(domain->bytes) + " error " +
                                 std::to_string(error->code) + ".)";
    return CFStringCreateWithCString(nullptr, fallback.c_str(), kCFStringEncodingUTF8);
}

extern "C" CFDictionaryRef CFErrorCopyUserInfo(CFErrorRef err)
{
    // Hands out the error's own dictionary with an added reference, not a copy; the caller must
    // release it.
    return static_cast<CFDictionaryRef>(CFRetain(CheckedError(err, "CFErrorCopyUserInfo")->userInfo));
}
