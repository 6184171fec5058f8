// CFMutableString and NSMutableString: strings changed in place; normalisation by ICU.

#include "CoreFoundation/CFInternal.h"

#include <unicode/normalizer2.h>
#include <unicode/unistr.h>

#include <cstring>
#include <string>

namespace PlatformImpl {

// Creates and edits strings whose class, NSMutableString, differs from NSString in identity and
// not in layout or type ID. The editing functions first check the class, then build the complete
// new text in a temporary and hand it to ReplaceStringText. A text that is not valid UTF-8, or a
// failure in ICU, therefore leaves the string as it was.
OBJC_BUILTIN_CLASS(NSMutableString, "NSMutableString", NSString, NSObject, sizeof(__CFString), kStringTypeID);

void RegisterMutableStringClass()
{
    _objc_registerBuiltinClass(&NSMutableString_class);
}

namespace {

__CFString* NewMutable(const char* bytes, size_t length)
{
    id obj = class_createInstance(&NSMutableString_class, 0);
    if (!obj)
        return nullptr;
    auto* text = reinterpret_cast<__CFString*>(obj);
    // Invalid UTF-8 is refused; the new object holds no text yet, so it is disposed of directly.
    if (!ReplaceStringText(text, bytes, length))
    {
        object_dispose(obj);
        return nullptr;
    }
    return text;
}

__CFString* CheckedMutable(CFMutableStringRef theString, const char* function)
{
    __CFString* text = Checked<__CFString>(theString, kStringTypeID, function);
    // An immutable string passes the type check above, since the type ID is shared, so the class
    // must be tested as well.
    if (!IsKindOf(theString, &NSMutableString_class))
        _objc_fatal("%s: argument %p is not a mutable string", function, static_cast<void*>(theString));
    return text;
}

const char* BytesOrEmpty(const __CFString* text)
{
    return text->bytes ? text->bytes : "";
}

} // namespace

} // namespace PlatformImpl

using namespace PlatformImpl;

extern "C" CFMutableStringRef CFStringCreateMutable(CFAllocatorRef, CFIndex)
{
    // Starts from an empty text, not a null one. The maximum length argument is ignored.
    return NewMutable("", 0);
}

extern "C" CFMutableStringRef CFStringCreateMutableCopy(CFAllocatorRef, CFIndex, CFStringRef theString)
{
    const __CFString* text = Checked<__CFString>(theString, kStringTypeID, "CFStringCreateMutableCopy");
    return NewMutable(BytesOrEmpty(text), static_cast<size_t>(text->length));
}

extern "C" void CFStringAppendCString(CFMutableStringRef theString, const char* cStr, CFStringEncoding encoding)
{
    __CFString* text = CheckedMutable(theString, "CFStringAppendCString");
    if (!cStr)
        return;
    size_t added = strlen(cStr);
    if (encoding == kCFStringEncodingASCII)
    {
        // ASCII ends at 0x7F, so one higher byte rejects the whole addition. The cast matters
        // where char is signed: byte 0xC3 would there read as -61 and pass the test.
        for (size_t i = 0; i < added; ++i)
            if (static_cast<unsigned char>(cStr[i]) >= 0x80)
                return;
    }
    else if (encoding != kCFStringEncodingUTF8)
        return;
    // Both parts are copied before the text is replaced, so cStr may point into the string's own
    // bytes.
    std::string joined(BytesOrEmpty(text), static_cast<size_t>(text->length));
    joined.append(cStr, added);
    ReplaceStringText(text, joined.data(), joined.size());
}

extern "C" void CFStringNormalize(CFMutableStringRef theString, CFStringNormalizationForm theForm)
{
    __CFString* text = CheckedMutable(theString, "CFStringNormalize");
    UErrorCode status = U_ZERO_ERROR;
    const icu::Normalizer2* normalizer = nullptr;
    // The normalizers are shared instances owned by ICU and must not be deleted. An unknown form
    // leaves the string unchanged.
    switch (theForm)
    {
    case kCFStringNormalizationFormD:
        normalizer = icu::Normalizer2::getNFDInstance(status);
        break;
    case kCFStringNormalizationFormKD:
        normalizer = icu::Normalizer2::getNFKDInstance(status);
        break;
    case kCFStringNormalizationFormC:
        normalizer = icu::Normalizer2::getNFCInstance(status);
        break;
    case kCFStringNormalizationFormKC:
        normalizer = icu::Normalizer2::getNFKCInstance(status);
        break;
    default:
        return;
    }
    if (!normalizer || U_FAILURE(status))
        return;
    // ICU works on UTF-16, so the text is converted there and back. The byte length can change:
    // form D turns the two bytes C3 A9 (é) into the three bytes 65 CC 81, an e and a combining
    // accent.
    icu::UnicodeString source = icu::UnicodeString::fromUTF8(
        icu::StringPiece(BytesOrEmpty(text), static_cast<int32_t>(text->length)));
    icu::UnicodeString result = normalizer->normalize(source, status);
    if (U_FAILURE(status))
        return;
    std::string utf8;
    result.toUTF8String(utf8);
    ReplaceStringText(text, utf8.data(), utf8.size());
}
