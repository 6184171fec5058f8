// CFString and NSString: UTF-8 text, conversions, comparison and bridging.

#include <gtest/gtest.h>

#include <CoreFoundation/CoreFoundation.h>
#include <Foundation/Foundation.h>

#include <cstring>
#include <string>
#include <vector>

#include "Platform/ObjcTestSupport.h"

using namespace ObjcTest;

namespace {

// Owns one CF reference.
struct CFHolder
{
    // May be null, since the create functions answer null for input they refuse. The destructor
    // tests for that because CFRelease(nullptr) ends the process.
    CFTypeRef object;
    explicit CFHolder(CFTypeRef cf) : object(cf) {}
    ~CFHolder()
    {
        if (object)
            CFRelease(object);
    }
    // A copied holder would release the same reference a second time.
    CFHolder(const CFHolder&) = delete;
    CFHolder& operator=(const CFHolder&) = delete;
    CFStringRef str() const { return static_cast<CFStringRef>(object); }
};

// The caller owns the result, usually through a CFHolder. Null or malformed UTF-8 text gives null.
CFStringRef Make(const char* text)
{
    return CFStringCreateWithCString(nullptr, text, kCFStringEncodingUTF8);
}

// The conversion code above the layer does: room for the largest UTF-8 size of the length.
std::string ToText(CFStringRef string)
{
    // The maximum size leaves out the terminator, hence the + 1. For "caf\xC3\xA9" the length is
    // 4, the maximum 12 and the buffer 13 bytes, of which 6 are used.
    CFIndex size = CFStringGetMaximumSizeForEncoding(CFStringGetLength(string), kCFStringEncodingUTF8) + 1;
    std::vector<char> buffer(static_cast<size_t>(size));
    EXPECT_TRUE(CFStringGetCString(string, buffer.data(), size, kCFStringEncodingUTF8));
    return buffer.data();
}

} // namespace

TEST(CFStringTest, UTF8RoundTripWithUTF16Lengths)
{
    struct Case
    {
        const char* text;
        CFIndex utf16Length;
    };
    // The expected lengths are UTF-16 units. A character above U+FFFF needs a surrogate pair, so
    // the note sign counts 2 and the five ASCII characters after it bring the total to 7.
    const Case cases[] = {
        {"", 0},
        {"plain", 5},
        {"caf\xC3\xA9", 4},             // é: 2 bytes, 1 unit
        {"\xE2\x82\xAC 5", 3},          // €: 3 bytes, 1 unit
        {"\xF0\x9F\x8E\xB5 note", 7},   // U+1F3B5: 4 bytes, 2 units
        {"\xE6\x97\xA5\xE6\x9C\xAC", 2} // CJK
    };
    for (const Case& c : cases)
    {
        CFHolder string(Make(c.text));
        ASSERT_NE(string.object, nullptr) << c.text;
        EXPECT_EQ(CFGetTypeID(string.object), CFStringGetTypeID());
        EXPECT_EQ(CFStringGetLength(string.str()), c.utf16Length) << c.text;
        EXPECT_EQ(ToText(string.str()), c.text);
        EXPECT_STREQ(CFStringGetCStringPtr(string.str(), kCFStringEncodingUTF8), c.text);
    }
}

TEST(CFStringTest, InvalidInputGivesNull)
{
    // In order: a lead byte with no continuation, an overlong form of "/", the surrogate U+D800,
    // U+110000 just past the last code point, and a byte that UTF-8 does not use.
    const char* invalid[] = {"\xC3", "\xC0\xAF", "\xED\xA0\x80", "\xF4\x90\x80\x80", "\xFF"};
    for (const char* text : invalid)
        EXPECT_EQ(Make(text), nullptr) << "overlong, truncated, surrogate or out of range";
    EXPECT_EQ(Make(nullptr), nullptr);
    // The bytes of é lie above 0x7F, so the same text that is valid as UTF-8 is refused as ASCII.
    EXPECT_EQ(CFStringCreateWithCString(nullptr, "caf\xC3\xA9", kCFStringEncodingASCII), nullptr);
    EXPECT_EQ(CFStringCreateWithCString(nullptr, "text", kCFStringEncodingMacRoman), nullptr) << "not supported";
    // A null pointer with a nonzero length and a negative length both have to be refused before
    // any byte is read.
    EXPECT_EQ(CFStringCreateWithBytes(nullptr, nullptr, 3, kCFStringEncodingUTF8, false), nullptr);
    EXPECT_EQ(CFStringCreateWithBytes(nullptr, reinterpret_cast<const UInt8*>("x"), -1, kCFStringEncodingUTF8, false),
              nullptr);
}

TEST(CFStringTest, CreateFromBytesTakesTheGivenLength)
{
    const char bytes[] = "\xEF\xBB\xBFheader and more";
    // The 9 bytes are 3 for the byte order mark and 6 for "header". With the last argument true
    // the mark is taken as a prefix and left out of the text, and the bytes after the ninth are
    // ignored.
    CFHolder withMark(CFStringCreateWithBytes(nullptr, reinterpret_cast<const UInt8*>(bytes), 9,
                                              kCFStringEncodingUTF8, true));
    EXPECT_EQ(ToText(withMark.str()), "header");
    // Starting 3 bytes in skips the mark, so the remaining 6 bytes are plain ASCII.
    CFHolder asIs(CFStringCreateWithBytes(nullptr, reinterpret_cast<const UInt8*>(bytes + 3), 6,
                                          kCFStringEncodingASCII, false));
    EXPECT_EQ(ToText(asIs.str()), "header");
}

TEST(CFStringTest, GetCStringNeedsRoomForTheNul)
{
    CFHolder string(Make("caf\xC3\xA9"));
    char buffer[8];
    // The text is 5 bytes, so a size of 5 leaves no place for the NUL and the call must fail
    // rather than truncate. A size of 6 is the smallest that works.
    EXPECT_FALSE(CFStringGetCString(string.str(), buffer, 5, kCFStringEncodingUTF8));
    EXPECT_TRUE(CFStringGetCString(string.str(), buffer, 6, kCFStringEncodingUTF8));
    EXPECT_STREQ(buffer, "caf\xC3\xA9");
    // Size is not the obstacle here: é has no ASCII form, so the conversion fails, and the direct
    // pointer below is null for the same reason.
    EXPECT_FALSE(CFStringGetCString(string.str(), buffer, sizeof(buffer), kCFStringEncodingASCII));
    EXPECT_EQ(CFStringGetCStringPtr(string.str(), kCFStringEncodingASCII), nullptr);
    // One UTF-16 unit needs at most 3 UTF-8 bytes, so 4 units give 12. A surrogate pair takes 4
    // bytes for its 2 units and stays within that bound.
    EXPECT_EQ(CFStringGetMaximumSizeForEncoding(4, kCFStringEncodingUTF8), 12);
    EXPECT_EQ(CFStringGetMaximumSizeForEncoding(4, kCFStringEncodingMacRoman), kCFNotFound);
}

TEST(CFStringTest, ComparisonByUTF16Units)
{
    struct Case
    {
        const char* a;
        const char* b;
        CFStringCompareFlags flags;
        CFComparisonResult expected;
    };
    // Without flags the order follows unit values, so "A" (0x41) comes before "a" (0x61), and a
    // string sorts after its own prefix. The É and é row shows that ignoring case reaches beyond
    // ASCII.
    const Case cases[] = {
        {"abc", "abc", 0, kCFCompareEqualTo},
        {"abc", "abd", 0, kCFCompareLessThan},
        {"abc", "ab", 0, kCFCompareGreaterThan},
        {"Abc", "abc", 0, kCFCompareLessThan},
        {"Abc", "aBC", kCFCompareCaseInsensitive, kCFCompareEqualTo},
        {"\xC3\x89t\xC3\xA9", "\xC3\xA9T\xC3\x89", kCFCompareCaseInsensitive, kCFCompareEqualTo},
        // U+1F600 is a surrogate pair (D83D ...) and sorts below U+FF01 in UTF-16.
        {"\xF0\x9F\x98\x80", "\xEF\xBC\x81", 0, kCFCompareLessThan},
    };
    for (const Case& c : cases)
    {
        CFHolder a(Make(c.a));
        CFHolder b(Make(c.b));
        EXPECT_EQ(CFStringCompare(a.str(), b.str(), c.flags), c.expected) << c.a << " vs " << c.b;
    }
}

TEST(CFStringTest, ConstantStringsAreInternedAndImmortal)
{
    CFStringRef first = CFSTR("public.utf8-plain-text");
    // The std::string holds the characters at a different address from the literal, so getting the
    // same object back proves the lookup goes by content.
    std::string text = "public.utf8-plain-text";
    EXPECT_EQ(__CFStringMakeConstantString(text.c_str()), first);
    CFIndex count = CFGetRetainCount(first);
    // These releases match no retain. On an ordinary object they would drop references held
    // elsewhere; on a constant string the count has to stay as it was.
    CFRelease(first);
    CFRelease(first);
    EXPECT_EQ(CFGetRetainCount(first), count);
    EXPECT_EQ(ToText(first), text);
    CFHolder copy(CFStringCreateCopy(nullptr, first));
    EXPECT_TRUE(CFEqual(copy.object, first));
}

TEST(CFStringTest, BridgedWithNSString)
{
    // CF to NS.
    CFHolder cf(Make("bridge \xE2\x86\x94"));
    // The cast converts nothing: the same object must answer both CF calls and Objective-C
    // messages.
    auto* ns = (NSString*)cf.str();
    EXPECT_STREQ(Msg<const char*>(ns, "UTF8String"), "bridge \xE2\x86\x94");
    // "bridge " is 7 units and the arrow U+2194 is one more, which makes 8 and puts the arrow at
    // index 7.
    EXPECT_EQ(Msg<NSUInteger>(ns, "length"), 8u);
    EXPECT_EQ(Msg<unsigned short>(ns, "characterAtIndex:", NSUInteger(0)), u'b');
    EXPECT_EQ(Msg<unsigned short>(ns, "characterAtIndex:", NSUInteger(7)), 0x2194);
    EXPECT_EQ(Msg<BOOL>(ns, "isKindOfClass:", objc_getClass("NSString")), YES);
    // The message retain and the CF count work on one counter, which goes from 1 to 2. The
    // CFRelease below takes it back to 1, and the holder gives up that last reference.
    EXPECT_EQ(Msg<id>(ns, "retain"), ns);
    EXPECT_EQ(CFGetRetainCount(cf.object), 2);
    CFRelease(ns);

    // NS to CF.
    id made = Msg<id>(Msg<id>(ClassObject("NSString"), "alloc"), "initWithUTF8String:", "bridge \xE2\x86\x94");
    ASSERT_NE(made, nullptr);
    auto back = (CFStringRef)made;
    EXPECT_EQ(CFGetTypeID(back), CFStringGetTypeID());
    EXPECT_EQ(ToText(back), "bridge \xE2\x86\x94");
    EXPECT_TRUE(CFEqual(back, cf.object));
    // Strings that compare equal must hash equal, whichever side created them, or lookups in
    // hashed collections would miss.
    EXPECT_EQ(CFHash(back), CFHash(cf.object));
    EXPECT_EQ(Msg<BOOL>(made, "isEqualToString:", ns), YES);
    EXPECT_EQ(CFStringCompare(back, cf.str(), 0), kCFCompareEqualTo);
    CFRelease(back);

    id empty = Msg<id>(Msg<id>(ClassObject("NSString"), "alloc"), "init");
    EXPECT_STREQ(Msg<const char*>(empty, "UTF8String"), "");
    Msg(empty, "release");
}

TEST(CFStringTest, NSStringFactoriesRefuseBadText)
{
    // stringWithUTF8String: returns an autoreleased object, so a pool has to exist first. The test
    // does not release the text itself, and draining the pool ends its use.
    id pool = Msg<id>(Msg<id>(ClassObject("NSAutoreleasePool"), "alloc"), "init");
    id text = Msg<id>(ClassObject("NSString"), "stringWithUTF8String:", "pooled");
    EXPECT_STREQ(Msg<const char*>(text, "UTF8String"), "pooled");
    EXPECT_EQ(Msg<id>(ClassObject("NSString"), "stringWithUTF8String:", static_cast<const char*>(nullptr)), nullptr);
    // The lone lead byte is malformed UTF-8, so the initialiser answers nil instead of an object.
    EXPECT_EQ(Msg<id>(Msg<id>(ClassObject("NSString"), "alloc"), "initWithUTF8String:", "\xC3"), nullptr);
    Msg(pool, "drain");
}

using CFStringDeathTest = ::testing::Test;

// GoogleTest runs suites whose names end in DeathTest before the others. EXPECT_DEATH runs its
// statement in a child process, so the test carries on after the first abort.
TEST_F(CFStringDeathTest, MisusedCallsAreReported)
{
    EXPECT_DEATH(CFRelease(nullptr), "CFRelease\\(\\) called with NULL");
    // A data object passed as a string: the message has to name both the function called and the
    // class actually found.
    CFHolder data(CFDataCreate(nullptr, reinterpret_cast<const UInt8*>("x"), 1));
    EXPECT_DEATH(CFStringGetLength(static_cast<CFStringRef>(data.object)), "CFStringGetLength: argument .* NSData");
}
