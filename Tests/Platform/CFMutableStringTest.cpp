// Mutable strings, appending and Unicode normalisation.

#include <gtest/gtest.h>

#include <CoreFoundation/CoreFoundation.h>
#include <Foundation/Foundation.h>

#include <string>

namespace {

// Builds mutable CFStrings, changes them in place by appending or normalising, and compares the
// result as UTF-8 text and as a length. Both checks are needed because CFStringGetLength counts
// UTF-16 units, not bytes. Text reads the string's own UTF-8 storage, so its argument must be a
// live string that offers a direct pointer.
std::string Text(CFStringRef s)
{
    return CFStringGetCStringPtr(s, kCFStringEncodingUTF8);
}

TEST(CFMutableStringTest, AppendAndCopy)
{
    CFMutableStringRef s = CFStringCreateMutable(nullptr, 0);
    EXPECT_EQ(0, CFStringGetLength(s));
    CFStringAppendCString(s, "h\xC3\xA9", kCFStringEncodingUTF8);
    CFStringAppendCString(s, "llo", kCFStringEncodingASCII);
    CFStringAppendCString(s, "\xC3\xA9", kCFStringEncodingASCII); // not ASCII: ignored
    CFStringAppendCString(s, "\xFF", kCFStringEncodingUTF8);      // not UTF-8: ignored
    CFStringAppendCString(s, nullptr, kCFStringEncodingUTF8);
    EXPECT_EQ("h\xC3\xA9llo", Text(s));
    // Five units but six bytes, because é takes two bytes in UTF-8.
    EXPECT_EQ(5, CFStringGetLength(s));

    // Copying a mutable string has to give a separate object, otherwise the "!" appended below
    // would also appear in the copy.
    CFStringRef copy = CFStringCreateCopy(nullptr, s);
    EXPECT_NE(static_cast<CFStringRef>(s), copy);
    CFStringAppendCString(s, "!", kCFStringEncodingUTF8);
    EXPECT_EQ("h\xC3\xA9llo", Text(copy));
    EXPECT_TRUE(object_getClass(reinterpret_cast<id>(const_cast<__CFString*>(copy))) == objc_getClass("NSString"));

    CFMutableStringRef again = CFStringCreateMutableCopy(nullptr, 0, copy);
    EXPECT_TRUE(CFEqual(again, copy));
    EXPECT_EQ(CFStringGetTypeID(), CFGetTypeID(again));
    CFRelease(again);
    CFRelease(copy);
    CFRelease(s);
}

TEST(CFMutableStringTest, NormalizeForms)
{
    struct SCase
    {
        const char* input;
        CFStringNormalizationForm form;
        const char* expected;
        CFIndex length;
    };
    // The ligature U+FB01 has only a compatibility mapping, so form C leaves it as one unit while
    // form KC splits it into "f" and "i".
    const SCase cases[] = {
        {"e\xCC\x81", kCFStringNormalizationFormC, "\xC3\xA9", 1},
        {"\xC3\xA9", kCFStringNormalizationFormD, "e\xCC\x81", 2},
        {"\xE1\x84\x80\xE1\x85\xA1", kCFStringNormalizationFormC, "\xEA\xB0\x80", 1}, // jamo -> syllable
        {"\xEF\xAC\x81", kCFStringNormalizationFormKC, "fi", 2},                     // ligature
        {"\xEF\xAC\x81", kCFStringNormalizationFormC, "\xEF\xAC\x81", 1},
        {"", kCFStringNormalizationFormC, "", 0},
    };
    for (const SCase& c : cases)
    {
        CFStringRef source = CFStringCreateWithCString(nullptr, c.input, kCFStringEncodingUTF8);
        // CFStringNormalize edits in place, so the immutable source is first copied into a mutable
        // string.
        CFMutableStringRef s = CFStringCreateMutableCopy(nullptr, 0, source);
        CFStringNormalize(s, c.form);
        EXPECT_EQ(c.expected, Text(s)) << c.input;
        EXPECT_EQ(c.length, CFStringGetLength(s)) << c.input;
        CFRelease(s);
        CFRelease(source);
    }
}

} // namespace
