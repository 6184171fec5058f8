// CFURL and NSURL: a URL is its string; file URLs convert to and from POSIX paths.

#include "CoreFoundation/CFInternal.h"

#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cctype>
#include <cstring>
#include <optional>
#include <string>
#include <string_view>

namespace PlatformImpl {

// Implements URL objects whose state is one string, and converts between file URLs and POSIX
// paths. Paths are made absolute and percent-encoded in NewFileURL, while given URL text is only
// checked; both ways end in NewURL, which builds the object. No parse result is stored, so each
// query splits the string again. The path queries and the package check share FilePathOf, which
// answers only for local file URLs. RegisterURLClass attaches the methods that release, compare
// and hash the string.
OBJC_BUILTIN_CLASS(NSURL, "NSURL", NSObject, NSObject, sizeof(__CFURL), kURLTypeID);

namespace {

// Constant-initialised, so the key can be used from static initialisers elsewhere. Both 17s are
// the length of the literal and must change with it.
constinit objc_static_object<__CFString> s_isPackageKey{
    {kObjcImmortal, 0}, {&NSString_class, "NSURLIsPackageKey", 17, 17, false}};

// Casts without a type check and drops const; the public functions check the object before they
// get here.
__CFURL* AsURL(const void* object)
{
    return static_cast<__CFURL*>(const_cast<void*>(object));
}

// The view borrows the string's bytes, so it must not outlive the string. The length is in bytes,
// and missing bytes give an empty view that still has a valid pointer.
std::string_view TextOf(CFStringRef string)
{
    const auto* text = static_cast<const __CFString*>(string);
    return {text->bytes ? text->bytes : "", static_cast<size_t>(text->length)};
}

// Plain ASCII ranges, so the locale has no influence and bytes of multi-byte UTF-8 characters do
// not count.
bool IsAlnum(char c)
{
    return (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9');
}

// Characters a path keeps unescaped in a URL.
bool IsPathCharacter(char c)
{
    // strchr also finds the terminating NUL, hence the test of c first. '%', '?' and '#' are left
    // out on purpose: unescaped, they would be read back as an escape or as the end of the path.
    return IsAlnum(c) || (c && strchr("-._~!$&'()*+,;=:@/", c));
}

// Characters allowed anywhere in a URL string ('%' starts an escape).
bool IsURLCharacter(char c)
{
    return IsAlnum(c) || (c && strchr("-._~:/?#[]@!$&'()*+,;=%", c));
}

int HexValue(char c)
{
    if (c >= '0' && c <= '9')
        return c - '0';
    if (c >= 'a' && c <= 'f')
        return c - 'a' + 10;
    if (c >= 'A' && c <= 'F')
        return c - 'A' + 10;
    return -1;
}

// Works byte by byte, so a character outside ASCII becomes one escape per UTF-8 byte: C3 A9 gives
// "%C3%A9".
std::string EncodePath(std::string_view path)
{
    static const char hex[] = "0123456789ABCDEF";
    std::string encoded;
    for (char c : path)
    {
        if (IsPathCharacter(c))
            encoded += c;
        else
        {
            // Unsigned, because a negative char would give a negative index into hex.
            auto byte = static_cast<unsigned char>(c);
            encoded += '%';
            encoded += hex[byte >> 4];
            encoded += hex[byte & 15];
        }
    }
    return encoded;
}

// Replaces escapes except those that give a character of keep; nullopt for a malformed
// escape.
std::optional<std::string> Decode(std::string_view text, std::string_view keep)
{
    std::string decoded;
    for (size_t i = 0; i < text.size(); ++i)
    {
        if (text[i] != '%')
        {
            decoded += text[i];
            continue;
        }
        // Both digits must be inside the text: for "%4" the test is 0 + 2 >= 2, which fails the
        // whole decoding.
        if (i + 2 >= text.size())
            return std::nullopt;
        int high = HexValue(text[i + 1]);
        int low = HexValue(text[i + 2]);
        if (high < 0 || low < 0)
            return std::nullopt;
        auto c = static_cast<char>(high * 16 + low);
        // A kept escape is copied as it was written, with its letter case. With keep "/",
        // "a%2Fb%20c" becomes "a%2Fb c". A zero byte is decoded whatever keep holds.
        if (c && keep.find(c) != std::string_view::npos)
            decoded.append(text.substr(i, 3));
        else
            decoded += c;
        // Steps over the two digits, and the loop steps over the '%'. Decoded output is not
        // scanned again, so "%2541" gives "%41" and not "A".
        i += 2;
    }
    return decoded;
}

bool IsValidURLString(std::string_view text)
{
    if (text.empty())
        return false;
    for (size_t i = 0; i < text.size(); ++i)
    {
        if (!IsURLCharacter(text[i]))
            return false;
        // The digits themselves pass as ordinary characters in the next rounds.
        if (text[i] == '%' &&
            (i + 2 >= text.size() || HexValue(text[i + 1]) < 0 || HexValue(text[i + 2]) < 0))
            return false;
    }
    return true;
}

// The scheme before ':' (empty when the text has none).
std::string_view SchemeOf(std::string_view text)
{
    // The cast matters: isalpha is undefined for negative values other than EOF.
    if (text.empty() || !isalpha(static_cast<unsigned char>(text[0])))
        return {};
    for (size_t i = 1; i < text.size(); ++i)
    {
        char c = text[i];
        if (c == ':')
            return text.substr(0, i);
        // Any other character before the ':' means there is no scheme, so the colon in "a/b:c" is
        // not taken for one.
        if (!IsAlnum(c) && c != '+' && c != '-' && c != '.')
            return {};
    }
    return {};
}

struct URLParts
{
    std::string_view scheme;
    std::optional<std::string_view> authority;
    std::string_view path; // still escaped
};

URLParts Split(std::string_view text)
{
    URLParts parts;
    parts.scheme = SchemeOf(text);
    std::string_view rest = parts.scheme.empty() ? text : text.substr(parts.scheme.size() + 1);
    if (rest.substr(0, 2) == "//")
    {
        rest.remove_prefix(2);
        size_t end = rest.find_first_of("/?#");
        parts.authority = rest.substr(0, end);
        // With no path after the authority, end is npos, and substr(npos) would throw.
        rest = end == std::string_view::npos ? std::string_view() : rest.substr(end);
    }
    parts.path = rest.substr(0, rest.find_first_of("?#"));
    return parts;
}

bool EqualsIgnoringCase(std::string_view a, std::string_view b)
{
    // The sizes are compared first because this form of std::equal reads as many characters from b
    // as a has.
    return a.size() == b.size() && std::equal(a.begin(), a.end(), b.begin(), [](char x, char y) {
               return tolower(static_cast<unsigned char>(x)) == tolower(static_cast<unsigned char>(y));
           });
}

// The decoded POSIX path of a local file URL, without trailing '/' (except "/").
std::optional<std::string> FilePathOf(CFURLRef url)
{
    URLParts parts = Split(TextOf(AsURL(url)->string));
    if (!EqualsIgnoringCase(parts.scheme, "file"))
        return std::nullopt;
    // Any other host names a file on another machine, which has no local path.
    if (parts.authority && !parts.authority->empty() && !EqualsIgnoringCase(*parts.authority, "localhost"))
        return std::nullopt;
    std::optional<std::string> path = Decode(parts.path, {});
    // Checked after decoding, since "%00" would cut the path short in C calls and escapes can form
    // bytes that are not UTF-8.
    if (!path || path->empty() || (*path)[0] != '/' || path->find('\0') != std::string::npos ||
        !IsValidUtf8(path->data(), path->size(), nullptr))
        return std::nullopt;
    // Stops at one character, so "/a//" becomes "/a" and "/" stays.
    while (path->size() > 1 && path->back() == '/')
        path->pop_back();
    return path;
}

// Makes its own string from the text. The new URL owns that string's only reference, which Dealloc
// releases; NULL when either object cannot be made.
__CFURL* NewURL(std::string_view text)
{
    __CFString* string = NewString(text.data(), text.size());
    if (!string)
        return nullptr;
    id obj = class_createInstance(&NSURL_class, 0);
    if (!obj)
    {
        CFRelease(string);
        return nullptr;
    }
    AsURL(obj)->string = string;
    return AsURL(obj);
}

CFURLRef NewFileURL(std::string path, bool isDirectory)
{
    if (path.empty() || !IsValidUtf8(path.data(), path.size(), nullptr) || path.find('\0') != std::string::npos)
        return nullptr;
    if (path[0] != '/')
    {
        // With a null buffer getcwd allocates one of the needed size, which has to be freed here.
        char* cwd = getcwd(nullptr, 0);
        if (!cwd)
            return nullptr;
        std::string base = cwd;
        free(cwd);
        // The root folder already ends with '/', which must not be doubled.
        if (base.empty() || base.back() != '/')
            base += '/';
        path = base + path;
    }
    if (isDirectory && path.back() != '/')
        path += '/';
    return NewURL("file://" + EncodePath(path));
}

// The result tells whether the entry exists; isPackage is set only then. lstat looks at a symbolic
// link itself, so a link to a package folder is not a package.
bool IsPackagePath(const std::string& path, bool& isPackage)
{
    struct stat info{};
    if (lstat(path.c_str(), &info) != 0)
        return false;
    isPackage = false;
    if (!S_ISDIR(info.st_mode))
        return true;
    static const char* const extensions[] = {"app",       "appex",       "bundle", "component", "framework",
                                             "kext",      "mdimporter",  "plugin", "prefpane",  "qlgenerator",
                                             "saver",     "vst",         "vst3",   "xpc"};
    std::string_view name(path);
    // Without a '/' rfind gives npos, and npos + 1 wraps to 0, which keeps the whole name.
    name = name.substr(name.rfind('/') + 1);
    size_t dot = name.rfind('.');
    // A dot at the start marks a hidden name, not an extension: ".app" does not match, while
    // "My.App" has its dot at 2 and matches "app".
    if (dot != std::string_view::npos && dot > 0)
    {
        std::string_view extension = name.substr(dot + 1);
        for (const char* known : extensions)
            if (EqualsIgnoringCase(extension, known))
                isPackage = true;
    }
    struct stat plist{};
    // The disk is asked only when the name has not settled it.
    if (!isPackage && stat((path + "/Contents/Info.plist").c_str(), &plist) == 0 && S_ISREG(plist.st_mode))
        isPackage = true;
    return true;
}

// ---- NSURL -----------------------------------------------------------------------------

void Dealloc(id self, SEL sel)
{
    __CFURL* url = AsURL(self);
    if (url->string)
        CFRelease(url->string);
    url->string = nullptr;
    // Last, because the object must not be touched once the superclass has disposed of it.
    SendSuper(self, &NSURL_class, sel);
}

BOOL IsEqual(id self, SEL, id other)
{
    if (!other || !IsKindOf(other, &NSURL_class))
        return NO;
    const __CFURL* a = AsURL(self);
    const __CFURL* b = AsURL(other);
    return a->string && b->string && CFEqual(a->string, b->string) ? YES : NO;
}

// Uses the same string as IsEqual, so equal URLs have equal hashes.
NSUInteger Hash(id self, SEL)
{
    const __CFURL* url = AsURL(self);
    return url->string ? CFHash(url->string) : 0;
}

} // namespace

void RegisterURLClass()
{
    Class cls = &NSURL_class;
    _objc_registerBuiltinClass(cls);
    // The type strings must match the C signatures: result first, then self, selector and
    // arguments.
    AddMethod(cls, "dealloc", Dealloc, "v@:");
    AddMethod(cls, "isEqual:", IsEqual, "c@:@");
    AddMethod(cls, "hash", Hash, "Q@:");
}

} // namespace PlatformImpl

using namespace PlatformImpl;

const CFStringRef kCFURLIsPackageKey = &s_isPackageKey.object;

namespace {

const __CFURL* CheckedURL(CFURLRef url, const char* function)
{
    return Checked<__CFURL>(url, kURLTypeID, function);
}

CFStringRef NewCFString(std::string_view text)
{
    return NewString(text.data(), text.size());
}

} // namespace

extern "C" CFTypeID CFURLGetTypeID(void)
{
    return kURLTypeID;
}

extern "C" CFURLRef CFURLCreateWithFileSystemPath(CFAllocatorRef, CFStringRef filePath, CFURLPathStyle pathStyle,
                                                  Boolean isDirectory)
{
    if (!filePath || pathStyle != kCFURLPOSIXPathStyle)
        return nullptr;
    Checked<__CFString>(filePath, kStringTypeID, "CFURLCreateWithFileSystemPath");
    return NewFileURL(std::string(TextOf(filePath)), isDirectory);
}

// The length comes from bufLen, so the buffer needs no NUL; one inside it makes NewFileURL fail.
extern "C" CFURLRef CFURLCreateFromFileSystemRepresentation(CFAllocatorRef, const UInt8* buffer, CFIndex bufLen,
                                                            Boolean isDirectory)
{
    if (bufLen < 0 || (!buffer && bufLen > 0))
        return nullptr;
    return NewFileURL(std::string(reinterpret_cast<const char*>(buffer), static_cast<size_t>(bufLen)), isDirectory);
}

extern "C" CFURLRef CFURLCreateWithString(CFAllocatorRef, CFStringRef URLString, CFURLRef baseURL)
{
    if (!URLString || baseURL)
        return nullptr;
    Checked<__CFString>(URLString, kStringTypeID, "CFURLCreateWithString");
    std::string_view text = TextOf(URLString);
    return IsValidURLString(text) ? NewURL(text) : nullptr;
}

extern "C" CFURLRef CFURLCreateWithBytes(CFAllocatorRef allocator, const UInt8* URLBytes, CFIndex length,
                                         CFStringEncoding encoding, CFURLRef baseURL)
{
    CFStringRef text = CFStringCreateWithBytes(allocator, URLBytes, length, encoding, false);
    if (!text)
        return nullptr;
    CFURLRef url = CFURLCreateWithString(allocator, text, baseURL);
    // The URL holds its own copy of the text, so the temporary string is released whether or not a
    // URL was made.
    CFRelease(text);
    return url;
}

extern "C" CFStringRef CFURLGetString(CFURLRef anURL)
{
    return CheckedURL(anURL, "CFURLGetString")->string;
}

extern "C" CFStringRef CFURLCopyPath(CFURLRef anURL)
{
    CheckedURL(anURL, "CFURLCopyPath");
    return NewCFString(Split(TextOf(AsURL(anURL)->string)).path);
}

extern "C" CFStringRef CFURLCopyFileSystemPath(CFURLRef anURL, CFURLPathStyle pathStyle)
{
    CheckedURL(anURL, "CFURLCopyFileSystemPath");
    if (pathStyle != kCFURLPOSIXPathStyle)
        return nullptr;
    std::optional<std::string> path = FilePathOf(anURL);
    return path ? NewCFString(*path) : nullptr;
}

extern "C" Boolean CFURLGetFileSystemRepresentation(CFURLRef url, Boolean, UInt8* buffer, CFIndex maxBufLen)
{
    CheckedURL(url, "CFURLGetFileSystemRepresentation");
    std::optional<std::string> path = FilePathOf(url);
    // The NUL needs a byte too, so a path of 5 bytes takes a buffer of at least 6.
    if (!path || !buffer || maxBufLen <= static_cast<CFIndex>(path->size()))
        return false;
    memcpy(buffer, path->c_str(), path->size() + 1);
    return true;
}

extern "C" CFStringRef CFURLCreateStringByReplacingPercentEscapes(CFAllocatorRef, CFStringRef originString,
                                                                  CFStringRef charactersToLeaveEscaped)
{
    Checked<__CFString>(originString, kStringTypeID, "CFURLCreateStringByReplacingPercentEscapes");
    // The same object with one more reference, so the caller releases the result in either case.
    if (!charactersToLeaveEscaped)
        return static_cast<CFStringRef>(CFRetain(originString));
    Checked<__CFString>(charactersToLeaveEscaped, kStringTypeID, "CFURLCreateStringByReplacingPercentEscapes");
    std::optional<std::string> decoded = Decode(TextOf(originString), TextOf(charactersToLeaveEscaped));
    return decoded ? NewCFString(*decoded) : nullptr;
}

extern "C" Boolean CFURLCopyResourcePropertyForKey(CFURLRef url, CFStringRef key, void* propertyValueTypeRefPtr,
                                                   CFErrorRef* error)
{
    CheckedURL(url, "CFURLCopyResourcePropertyForKey");
    // The outputs are cleared before any check, so a false result never leaves an old value in
    // them.
    if (error)
        *error = nullptr;
    auto* value = static_cast<CFTypeRef*>(propertyValueTypeRefPtr);
    if (value)
        *value = nullptr;
    if (!key || !CFEqual(key, kCFURLIsPackageKey))
        return false;
    std::optional<std::string> path = FilePathOf(url);
    bool isPackage = false;
    if (!path || !IsPackagePath(*path, isPackage))
        return false;
    // The value may be left out to learn only whether the property exists. The Boolean objects are
    // shared constants, so they are handed out without a retain.
    if (value)
        *value = isPackage ? kCFBooleanTrue : kCFBooleanFalse;
    return true;
}
