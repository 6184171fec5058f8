// CFString and NSString: immutable UTF-8 text.

#include "CoreFoundation/CFInternal.h"

#include <clocale>
#include <cstdlib>
#include <cstring>
#include <cwctype>
#include <locale.h>
#include <mutex>
#include <string>
#include <string_view>
#include <unordered_map>

namespace PlatformImpl {

// Stores text as validated UTF-8 and answers in UTF-16 units where callers expect NSString lengths
// and indexes. New text passes through one validating copy step, which records both the byte count
// and the UTF-16 count; later readers rely on that and decode without checking again. The
// Objective-C methods and the C functions work on the same object layout, which mutable strings
// share. Equality and hashing use the stored bytes directly, while ordering and character access
// convert to UTF-16 first.
OBJC_BUILTIN_CLASS(NSString, "NSString", NSObject, NSObject, sizeof(__CFString), kStringTypeID);

namespace {

// Lies above U+10FFFF, so it cannot be confused with a decoded code point.
constexpr uint32_t kInvalidCodePoint = 0xFFFFFFFF;

// Decodes one code point at bytes[i], strictly (no overlong forms, no surrogates, nothing
// above U+10FFFF); kInvalidCodePoint for a malformed sequence.
uint32_t DecodeUtf8(const unsigned char* bytes, size_t length, size_t& i)
{
    // The caller guarantees i < length. The index moves past each byte examined, even on failure,
    // so a decoding loop always advances.
    unsigned char lead = bytes[i++];
    if (lead < 0x80)
        return lead;
    int extra;
    uint32_t cp;
    uint32_t minimum;
    if ((lead & 0xE0) == 0xC0)
    {
        extra = 1;
        cp = lead & 0x1F;
        // The smallest code point that needs this many bytes. C0 80 decodes to 0, which is below
        // 0x80, so the overlong form is refused at the end.
        minimum = 0x80;
    }
    else if ((lead & 0xF0) == 0xE0)
    {
        extra = 2;
        cp = lead & 0x0F;
        minimum = 0x800;
    }
    else if ((lead & 0xF8) == 0xF0)
    {
        extra = 3;
        cp = lead & 0x07;
        minimum = 0x10000;
    }
    else
        return kInvalidCodePoint;
    // i cannot exceed length here, so the unsigned subtraction does not wrap. A sequence cut off
    // by the end of the text is malformed.
    if (length - i < static_cast<size_t>(extra))
        return kInvalidCodePoint;
    for (int k = 0; k < extra; ++k)
    {
        unsigned char next = bytes[i++];
        if ((next & 0xC0) != 0x80)
            return kInvalidCodePoint;
        // Each continuation byte adds six bits: C3 A9 starts with 3 and becomes (3 << 6) | 0x29 =
        // 0xE9.
        cp = (cp << 6) | (next & 0x3F);
    }
    // ED A0 80 gives 0xD800, a surrogate, and F4 90 80 80 gives 0x110000; both are refused here
    // although their bytes have the right shape.
    if (cp < minimum || cp > 0x10FFFF || (cp >= 0xD800 && cp <= 0xDFFF))
        return kInvalidCodePoint;
    return cp;
}

// Unicode simple case folding where the C library has a UTF-8 locale, ASCII otherwise.
uint32_t FoldCase(uint32_t cp)
{
    // Made once, on first use, and kept; null when the C library has no such locale.
    static locale_t utf8 = newlocale(LC_CTYPE_MASK, "C.UTF-8", static_cast<locale_t>(nullptr));
    // Maps one code point to one lower-case code point, so a sharp s does not become "ss".
    if (utf8)
        return static_cast<uint32_t>(towlower_l(static_cast<wint_t>(cp), utf8));
    return (cp >= 'A' && cp <= 'Z') ? cp + ('a' - 'A') : cp;
}

// Expects text that has already passed validation, and does not test for kInvalidCodePoint.
// Folding happens per code point, before any split into surrogates, so letters above U+FFFF fold
// too.
std::u16string ToUtf16(const __CFString* text, bool foldCase)
{
    std::u16string units;
    units.reserve(static_cast<size_t>(text->utf16Length));
    const auto* bytes = reinterpret_cast<const unsigned char*>(text->bytes);
    size_t length = static_cast<size_t>(text->length);
    for (size_t i = 0; i < length;)
    {
        uint32_t cp = DecodeUtf8(bytes, length, i);
        if (foldCase)
            cp = FoldCase(cp);
        if (cp >= 0x10000)
        {
            // U+1F600 leaves 0xF600: the high part 0x3D gives D83D and the low part 0x200 gives
            // DE00.
            cp -= 0x10000;
            units.push_back(static_cast<char16_t>(0xD800 + (cp >> 10)));
            units.push_back(static_cast<char16_t>(0xDC00 + (cp & 0x3FF)));
        }
        else
            units.push_back(static_cast<char16_t>(cp));
    }
    return units;
}

bool IsAscii(const char* bytes, size_t length)
{
    for (size_t i = 0; i < length; ++i)
        if (static_cast<unsigned char>(bytes[i]) >= 0x80)
            return false;
    return true;
}

// Fills an allocated string object with a copy of valid UTF-8 bytes.
bool Fill(__CFString* text, const char* bytes, size_t length)
{
    CFIndex utf16Length = 0;
    // Checked before anything is allocated or stored, so a failure leaves the object as it was.
    if (!IsValidUtf8(bytes, length, &utf16Length))
        return false;
    // One extra byte for the terminator, which lets the bytes be handed out as a C string.
    auto* copy = static_cast<char*>(malloc(length + 1));
    if (!copy)
        return false;
    if (length)
        memcpy(copy, bytes, length);
    copy[length] = '\0';
    // Overwrites the old pointer without freeing it; ReplaceStringText therefore fills a temporary
    // first.
    text->bytes = copy;
    text->length = static_cast<CFIndex>(length);
    text->utf16Length = utf16Length;
    text->ownsBytes = true;
    return true;
}

__CFString* AsString(const void* object)
{
    return static_cast<__CFString*>(const_cast<void*>(object));
}

// Covers an object whose text was never set, so callers always have a readable pointer.
const char* BytesOf(const __CFString* text)
{
    return text->bytes ? text->bytes : "";
}

// Strict UTF-8 has one encoding per code point, so equal bytes mean equal code points. No
// normalisation is done: a precomposed accented letter differs from a letter plus combining
// accent.
bool SameText(const __CFString* a, const __CFString* b)
{
    return a->length == b->length && memcmp(BytesOf(a), BytesOf(b), static_cast<size_t>(a->length)) == 0;
}

// ---- NSString --------------------------------------------------------------------------

id StringWithUTF8String(id, SEL, const char* text)
{
    if (!text)
        return nullptr;
    __CFString* string = NewString(text, strlen(text));
    return string ? objc_autorelease(reinterpret_cast<id>(string)) : nullptr;
}

id Init(id self, SEL)
{
    __CFString* text = AsString(self);
    // Points at a literal instead of allocating; ownsBytes stays false so that Dealloc does not
    // free it.
    text->bytes = "";
    text->length = 0;
    text->utf16Length = 0;
    text->ownsBytes = false;
    return self;
}

id InitWithUTF8String(id self, SEL, const char* text)
{
    if (!text || !Fill(AsString(self), text, strlen(text)))
    {
        // A failing initialiser gives up the reference it was called with, since the caller
        // receives nil and cannot release the object.
        Send(self, Sel("release"));
        return nullptr;
    }
    return self;
}

void Dealloc(id self, SEL sel)
{
    __CFString* text = AsString(self);
    if (text->ownsBytes)
        free(const_cast<char*>(text->bytes));
    text->bytes = nullptr;
    SendSuper(self, &NSString_class, sel);
}

// The pointer belongs to the string: it dies with it, or when ReplaceStringText swaps the text.
const char* UTF8String(id self, SEL)
{
    return BytesOf(AsString(self));
}

// Counts UTF-16 units, not bytes or characters: U+1F600 counts as 2 although it takes 4 bytes.
NSUInteger Length(id self, SEL)
{
    return static_cast<NSUInteger>(AsString(self)->utf16Length);
}

// A code unit past the end is a programming error, as on the platform.
unsigned short CharacterAtIndex(id self, SEL, NSUInteger index)
{
    const __CFString* text = AsString(self);
    if (index >= static_cast<NSUInteger>(text->utf16Length))
        _objc_fatal("-[NSString characterAtIndex:]: index %lu beyond length %ld", static_cast<unsigned long>(index),
                    static_cast<long>(text->utf16Length));
    // UTF-8 has no fixed width, so the whole text is converted on each call. Walking a long string
    // this way takes quadratic time.
    return static_cast<unsigned short>(ToUtf16(text, false)[index]);
}

BOOL IsEqualToString(id self, SEL, id other)
{
    return other && IsKindOf(other, &NSString_class) && SameText(AsString(self), AsString(other)) ? YES : NO;
}

// Hashes the same bytes that SameText compares, so equal strings have equal hashes.
NSUInteger Hash(id self, SEL)
{
    const __CFString* text = AsString(self);
    return HashBytes(BytesOf(text), static_cast<size_t>(text->length));
}

} // namespace

bool IsValidUtf8(const char* bytes, size_t length, CFIndex* utf16Length)
{
    const auto* p = reinterpret_cast<const unsigned char*>(bytes);
    CFIndex units = 0;
    for (size_t i = 0; i < length;)
    {
        uint32_t cp = DecodeUtf8(p, length, i);
        if (cp == kInvalidCodePoint)
            return false;
        // Code points from U+10000 up need a surrogate pair. This must agree with ToUtf16, because
        // CharacterAtIndex checks its index against this count.
        units += cp >= 0x10000 ? 2 : 1;
    }
    // Written on success alone, and the pointer may be null.
    if (utf16Length)
        *utf16Length = units;
    return true;
}

bool ReplaceStringText(__CFString* text, const char* bytes, size_t length)
{
    // The copy is complete before the old text is freed, so bytes may point into the string's own
    // buffer, and a failure keeps the old text.
    __CFString replacement{};
    if (!Fill(&replacement, bytes, length))
        return false;
    if (text->ownsBytes)
        free(const_cast<char*>(text->bytes));
    // Ownership of the copied buffer passes to text here.
    text->bytes = replacement.bytes;
    text->length = replacement.length;
    text->utf16Length = replacement.utf16Length;
    text->ownsBytes = true;
    return true;
}

__CFString* NewString(const char* bytes, size_t length)
{
    id obj = class_createInstance(&NSString_class, 0);
    if (!obj)
        return nullptr;
    if (!Fill(AsString(obj), bytes, length))
    {
        // Disposed directly rather than released: Fill failed, so there are no bytes for Dealloc
        // to free.
        object_dispose(obj);
        return nullptr;
    }
    return AsString(obj);
}

void RegisterStringClass()
{
    Class cls = &NSString_class;
    _objc_registerBuiltinClass(cls);
    AddMethod(cls, "init", Init, "@@:");
    AddMethod(cls, "initWithUTF8String:", InitWithUTF8String, "@@:r*");
    AddMethod(cls, "dealloc", Dealloc, "v@:");
    AddMethod(cls, "UTF8String", UTF8String, "r*@:");
    AddMethod(cls, "length", Length, "Q@:");
    AddMethod(cls, "characterAtIndex:", CharacterAtIndex, "S@:Q");
    AddMethod(cls, "isEqualToString:", IsEqualToString, "c@:@");
    AddMethod(cls, "isEqual:", IsEqualToString, "c@:@");
    AddMethod(cls, "hash", Hash, "Q@:");
    // Added to the metaclass, which makes it a class method.
    AddMethod(&NSString_meta, "stringWithUTF8String:", StringWithUTF8String, "@@:r*");
}

} // namespace PlatformImpl

using namespace PlatformImpl;

extern "C" CFTypeID CFStringGetTypeID(void)
{
    return kStringTypeID;
}

extern "C" CFStringRef CFStringCreateWithBytes(CFAllocatorRef, const UInt8* bytes, CFIndex numBytes,
                                               CFStringEncoding encoding, Boolean isExternalRepresentation)
{
    if (numBytes < 0 || (!bytes && numBytes > 0))
        return nullptr;
    const char* text = bytes ? reinterpret_cast<const char*>(bytes) : "";
    auto length = static_cast<size_t>(numBytes);
    if (encoding == kCFStringEncodingUTF8)
    {
        // Drops a leading byte order mark for external data; otherwise it stays in the text as
        // U+FEFF.
        if (isExternalRepresentation && length >= 3 && memcmp(text, "\xEF\xBB\xBF", 3) == 0)
        {
            text += 3;
            length -= 3;
        }
    }
    else if (encoding != kCFStringEncodingASCII || !IsAscii(text, length))
        return nullptr;
    // ASCII is already valid UTF-8 and needs no conversion. Malformed UTF-8 yields NULL from here.
    return NewString(text, length);
}

extern "C" CFStringRef CFStringCreateWithCString(CFAllocatorRef alloc, const char* cStr, CFStringEncoding encoding)
{
    if (!cStr)
        return nullptr;
    return CFStringCreateWithBytes(alloc, reinterpret_cast<const UInt8*>(cStr), static_cast<CFIndex>(strlen(cStr)),
                                   encoding, false);
}

extern "C" CFStringRef CFStringCreateCopy(CFAllocatorRef, CFStringRef theString)
{
    const __CFString* text = Checked<__CFString>(theString, kStringTypeID, "CFStringCreateCopy");
    // A mutable string may change later, so it is duplicated; an immutable one is just retained.
    // Either way the caller owns one reference.
    if (IsKindOf(theString, &NSMutableString_class))
        return NewString(BytesOf(text), static_cast<size_t>(text->length));
    return static_cast<CFStringRef>(CFRetain(theString));
}

extern "C" CFIndex CFStringGetLength(CFStringRef theString)
{
    return Checked<__CFString>(theString, kStringTypeID, "CFStringGetLength")->utf16Length;
}

extern "C" CFIndex CFStringGetMaximumSizeForEncoding(CFIndex length, CFStringEncoding encoding)
{
    if (length < 0)
        return kCFNotFound;
    if (encoding == kCFStringEncodingUTF8)
        return length * 3;
    if (encoding == kCFStringEncodingASCII)
        return length;
    return kCFNotFound;
}

extern "C" Boolean CFStringGetCString(CFStringRef theString, char* buffer, CFIndex bufferSize,
                                      CFStringEncoding encoding)
{
    const __CFString* text = Checked<__CFString>(theString, kStringTypeID, "CFStringGetCString");
    // Strictly greater leaves room for the terminator: 5 bytes of text need a buffer of 6. The
    // buffer is untouched on failure.
    if (!buffer || bufferSize <= text->length)
        return false;
    const char* bytes = BytesOf(text);
    auto length = static_cast<size_t>(text->length);
    if (encoding != kCFStringEncodingUTF8 && (encoding != kCFStringEncodingASCII || !IsAscii(bytes, length)))
        return false;
    memcpy(buffer, bytes, length);
    buffer[length] = '\0';
    return true;
}

extern "C" const char* CFStringGetCStringPtr(CFStringRef theString, CFStringEncoding encoding)
{
    const __CFString* text = Checked<__CFString>(theString, kStringTypeID, "CFStringGetCStringPtr");
    const char* bytes = BytesOf(text);
    if (encoding == kCFStringEncodingUTF8 ||
        (encoding == kCFStringEncodingASCII && IsAscii(bytes, static_cast<size_t>(text->length))))
        return bytes;
    return nullptr;
}

extern "C" CFComparisonResult CFStringCompare(CFStringRef theString1, CFStringRef theString2,
                                              CFStringCompareFlags compareOptions)
{
    const __CFString* a = Checked<__CFString>(theString1, kStringTypeID, "CFStringCompare");
    const __CFString* b = Checked<__CFString>(theString2, kStringTypeID, "CFStringCompare");
    bool fold = (compareOptions & kCFCompareCaseInsensitive) != 0;
    // Orders by UTF-16 unit, not code point: U+1F600 starts with D83D and so sorts before U+FF61.
    int order = ToUtf16(a, fold).compare(ToUtf16(b, fold));
    return order < 0 ? kCFCompareLessThan : order > 0 ? kCFCompareGreaterThan : kCFCompareEqualTo;
}

// One immortal string per distinct text, kept for the life of the process.
extern "C" CFStringRef __CFStringMakeConstantString(const char* cStr)
{
    if (!cStr)
        _objc_fatal("CFSTR: NULL text");
    // The mutex and the map are never destroyed, so constant strings still work while the process
    // is exiting.
    static std::mutex* lock = new std::mutex;
    static auto* strings = new std::unordered_map<std::string, CFStringRef>;
    // Held across lookup and insertion, so two threads asking for the same text get the same
    // object.
    std::lock_guard<std::mutex> guard(*lock);
    auto found = strings->find(cStr);
    if (found != strings->end())
        return found->second;
    __CFString* text = NewString(cStr, strlen(cStr));
    if (!text)
        _objc_fatal("CFSTR: \"%s\" is not valid UTF-8", cStr);
    // Made immortal before it enters the map, so a caller's release cannot destroy the shared
    // object.
    _objc_setImmortal(reinterpret_cast<id>(text));
    strings->emplace(cStr, text);
    return text;
}
