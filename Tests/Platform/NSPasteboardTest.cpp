// In-process pasteboards and dynamic uniform type identifiers.

#include <gtest/gtest.h>

#include <AppKit/AppKit.h>
#include <AppKit/AppKitTestHooks.h>
#include <CoreServices/CoreServices.h>

#include "Platform/ObjcTestSupport.h"

#include <string>

using namespace ObjcTest;

namespace {

// Each test gets its own autorelease pool and freshly reset pasteboards. The objects that Str,
// Types and Data return are autoreleased, so they stay valid until TearDown drains the pool and
// must not be released by a test or kept beyond it.
class NSPasteboardTest : public ::testing::Test
{
protected:
    void SetUp() override
    {
        m_pool = Msg<id>(Msg<id>(ClassObject("NSAutoreleasePool"), "alloc"), "init");
        // A pasteboard is shared by name within the process, so without the reset the general one
        // could still hold what an earlier test declared.
        NSPasteboardTestResetAll();
    }
    void TearDown() override
    {
        Msg<void>(m_pool, "drain");
    }

    static id Str(const char* text)
    {
        return Msg<id>(ClassObject("NSString"), "stringWithUTF8String:", text);
    }
    static id Types(std::initializer_list<const char*> names)
    {
        // The capacity is only a hint; the array grows when more than four names are given, and an
        // empty list yields an empty array rather than nil.
        id array = Msg<id>(ClassObject("NSMutableArray"), "arrayWithCapacity:", NSUInteger(4));
        for (const char* name : names)
            Msg<void>(array, "addObject:", Str(name));
        return array;
    }
    static id Data(const std::string& bytes)
    {
        // dataWithBytes:length: copies the bytes, so the temporary string made by a call such as
        // Data("x") may go away as soon as the call returns.
        return Msg<id>(ClassObject("NSData"), "dataWithBytes:length:", static_cast<const void*>(bytes.data()),
                       NSUInteger(bytes.size()));
    }
    static std::string Bytes(id data)
    {
        // Missing data reads as "<nil>", which keeps it apart from data that is present but empty,
        // read as "".
        if (!data)
            return "<nil>";
        // The length is passed along, so bytes after an embedded zero are kept.
        return std::string(static_cast<const char*>(Msg<const void*>(data, "bytes")), Msg<NSUInteger>(data, "length"));
    }
    static std::string TypeList(id pasteboard)
    {
        std::string out;
        id types = Msg<id>(pasteboard, "types");
        // The comma goes before all but the first name, so two types give "a.b,c.d" and none give
        // "". Comparing this text checks order and duplicates as well as membership.
        for (NSUInteger i = 0, n = Msg<NSUInteger>(types, "count"); i < n; ++i)
            out += std::string(i ? "," : "") + Msg<const char*>(Msg<id>(types, "objectAtIndex:", i), "UTF8String");
        return out;
    }
    static id General()
    {
        return Msg<id>(ClassObject("NSPasteboard"), "generalPasteboard");
    }

    id m_pool = nullptr;
};

TEST_F(NSPasteboardTest, GeneralAndNamedPasteboardsAreOnePerName)
{
    EXPECT_EQ(General(), General());
    EXPECT_STREQ("Apple CFPasteboard general", Msg<const char*>(Msg<id>(General(), "name"), "UTF8String"));
    id a = Msg<id>(ClassObject("NSPasteboard"), "pasteboardWithName:", Str("Drag"));
    EXPECT_EQ(a, Msg<id>(ClassObject("NSPasteboard"), "pasteboardWithName:", Str("Drag")));
    EXPECT_NE(a, General());
    id u1 = Msg<id>(ClassObject("NSPasteboard"), "pasteboardWithUniqueName");
    id u2 = Msg<id>(ClassObject("NSPasteboard"), "pasteboardWithUniqueName");
    EXPECT_NE(u1, u2);
    // Wrapping one side in std::string makes this compare the characters; two bare char pointers
    // would only compare addresses.
    EXPECT_NE(std::string(Msg<const char*>(Msg<id>(u1, "name"), "UTF8String")),
              Msg<const char*>(Msg<id>(u2, "name"), "UTF8String"));
}

TEST_F(NSPasteboardTest, DeclareReplacesTypesAndDropsData)
{
    id pb = Msg<id>(ClassObject("NSPasteboard"), "pasteboardWithUniqueName");
    NSInteger start = Msg<NSInteger>(pb, "changeCount");
    // The extra parentheses keep the commas of the template arguments from splitting the macro's
    // arguments. Declaring returns the new change count, one above the old.
    EXPECT_EQ(start + 1, (Msg<NSInteger, id, id>(pb, "declareTypes:owner:", Types({"a.b", "c.d"}), nullptr)));
    EXPECT_TRUE((Msg<BOOL, id, id>(pb, "setData:forType:", Data("x"), Str("a.b"))));
    EXPECT_EQ("a.b,c.d", TypeList(pb));
    EXPECT_EQ("x", Bytes(Msg<id>(pb, "dataForType:", Str("a.b"))));
    // A declared type for which no data was set reads as nil, although it is in the type list.
    EXPECT_EQ("<nil>", Bytes(Msg<id>(pb, "dataForType:", Str("c.d"))));

    // The second declaration replaces the list instead of extending it: a.b goes along with its
    // "x", and the count rises by one again.
    EXPECT_EQ(start + 2, (Msg<NSInteger, id, id>(pb, "declareTypes:owner:", Types({"c.d"}), nullptr)));
    EXPECT_EQ("c.d", TypeList(pb));
    EXPECT_EQ("<nil>", Bytes(Msg<id>(pb, "dataForType:", Str("a.b"))));
    // Declaring nothing still counts as a change and leaves the pasteboard without types.
    EXPECT_EQ(start + 3, (Msg<NSInteger, id, id>(pb, "declareTypes:owner:", Types({}), nullptr)));
    EXPECT_EQ("", TypeList(pb));
}

TEST_F(NSPasteboardTest, AddTypesKeepsDataAndSetDataNeedsADeclaredType)
{
    id pb = Msg<id>(ClassObject("NSPasteboard"), "pasteboardWithUniqueName");
    NSInteger count = Msg<NSInteger, id, id>(pb, "declareTypes:owner:", Types({"a.b"}), nullptr);
    EXPECT_TRUE((Msg<BOOL, id, id>(pb, "setData:forType:", Data("1"), Str("a.b"))));
    // An undeclared type is turned down here, and so is nil data for a declared one on the next
    // line. The same data for e.f is accepted below, once addTypes has declared it.
    EXPECT_FALSE((Msg<BOOL, id, id>(pb, "setData:forType:", Data("2"), Str("e.f"))));
    EXPECT_FALSE((Msg<BOOL, id, id>(pb, "setData:forType:", nullptr, Str("a.b"))));
    // Adding returns the count unchanged, unlike declaring. The a.b that is already there is not
    // listed twice, so the list becomes a.b,e.f.
    EXPECT_EQ(count, (Msg<NSInteger, id, id>(pb, "addTypes:owner:", Types({"a.b", "e.f"}), nullptr)));
    EXPECT_EQ("a.b,e.f", TypeList(pb));
    EXPECT_TRUE((Msg<BOOL, id, id>(pb, "setData:forType:", Data("2"), Str("e.f"))));
    // Setting data again for the same type replaces it: "1" becomes "3".
    EXPECT_TRUE((Msg<BOOL, id, id>(pb, "setData:forType:", Data("3"), Str("a.b"))));
    EXPECT_EQ("3", Bytes(Msg<id>(pb, "dataForType:", Str("a.b"))));
    EXPECT_EQ("2", Bytes(Msg<id>(pb, "dataForType:", Str("e.f"))));
    // The count follows declarations, not data: after the added type and the setData calls it is
    // still the value that declareTypes returned.
    EXPECT_EQ(count, Msg<NSInteger>(pb, "changeCount"));
}

TEST_F(NSPasteboardTest, HooksPutAndReadAsAnotherApplication)
{
    // The hooks take an NSPasteboard pointer where messages take an id; the cast changes only the
    // static type, not the object.
    auto* pb = reinterpret_cast<NSPasteboard*>(General());
    Msg<NSInteger, id, id>(General(), "declareTypes:owner:", Types({"a.b", "c.d"}), nullptr);
    NSInteger count = Msg<NSInteger>(General(), "changeCount");
    // A put by another application counts as one change and replaces both declared types, which is
    // why one type is left and a.b has no bytes below.
    EXPECT_EQ(count + 1, NSPasteboardTestPutForeign(pb, "public.utf8-plain-text", "abc", 3));
    ASSERT_EQ(1u, NSPasteboardTestTypeCount(pb));
    EXPECT_STREQ("public.utf8-plain-text", NSPasteboardTestTypeAt(pb, 0));
    std::string bytes;
    EXPECT_TRUE(NSPasteboardTestBytesForType(pb, "public.utf8-plain-text", &bytes));
    EXPECT_EQ("abc", bytes);
    EXPECT_FALSE(NSPasteboardTestBytesForType(pb, "a.b", &bytes));
    NSPasteboardTestResetAll();
    // The pointer taken before the reset is used again, so a reset has to empty the general
    // pasteboard while that pointer stays usable.
    EXPECT_EQ(0u, NSPasteboardTestTypeCount(pb));
}

// A CFStringRef can be messaged like an NSString because the two are toll-free bridged. Null
// becomes "<null>", so a missing tag fails a comparison instead of being dereferenced.
std::string Utf8(CFStringRef s)
{
    return s ? std::string(Msg<const char*>(s, "UTF8String")) : "<null>";
}

TEST(UTTypeTest, DynamicTypesEncodeTheTagReversibly)
{
    // The tags hold capitals, punctuation, non-ASCII UTF-8 and a space, none of which may appear
    // in the identifier, so they have to be encoded to come back unchanged.
    const char* tags[] = {"abc", "_QuillonAudio_-[ctx]-type", "h\xC3\xA9llo", "a b/c", "x"};
    for (const char* tag : tags)
    {
        CFStringRef tagString = CFStringCreateWithCString(nullptr, tag, kCFStringEncodingUTF8);
        CFStringRef type = UTTypeCreatePreferredIdentifierForTag(kUTTagClassNSPboardType, tagString, kUTTypeData);
        ASSERT_NE(nullptr, type) << tag;
        std::string text = Utf8(type);
        EXPECT_EQ(0u, text.find("dyn.")) << text;
        // The first four characters are the "dyn." prefix; what follows may use only lower-case
        // letters and digits.
        for (char c : text.substr(4))
            EXPECT_TRUE((c >= 'a' && c <= 'z') || (c >= '0' && c <= '9')) << text;
        CFStringRef again = UTTypeCreatePreferredIdentifierForTag(kUTTagClassNSPboardType, tagString, kUTTypeData);
        // The same tag has to give the same identifier each time. CFEqual compares contents, as
        // the two calls may return different objects.
        EXPECT_TRUE(CFEqual(type, again));
        CFStringRef back = UTTypeCopyPreferredTagWithClass(type, kUTTagClassNSPboardType);
        EXPECT_EQ(tag, Utf8(back));
        // Asking with a tag class other than the one the type was made with gives null, so there
        // is nothing to release for it.
        CFStringRef otherClass = UTTypeCopyPreferredTagWithClass(type, kUTTypeData);
        EXPECT_EQ(nullptr, otherClass);
        // Results of Create and Copy functions belong to the caller, so each pass of the loop
        // releases its own.
        CFRelease(back);
        CFRelease(again);
        CFRelease(type);
        CFRelease(tagString);
    }
}

TEST(UTTypeTest, NoTypeForEmptyTagsAndNoTagForOtherTypes)
{
    CFStringRef empty = CFStringCreateWithCString(nullptr, "", kCFStringEncodingUTF8);
    EXPECT_EQ(nullptr, UTTypeCreatePreferredIdentifierForTag(kUTTagClassNSPboardType, empty, kUTTypeData));
    EXPECT_EQ(nullptr, UTTypeCreatePreferredIdentifierForTag(kUTTagClassNSPboardType, nullptr, kUTTypeData));
    // These are a type without the prefix, the prefix with nothing after it, one with a character
    // outside the allowed set, and two that use only allowed characters but still give no tag.
    const char* types[] = {"public.utf8-plain-text", "dyn.", "dyn.ab!c", "dyn.aaaa", "dyn.1"};
    for (const char* type : types)
    {
        CFStringRef typeString = CFStringCreateWithCString(nullptr, type, kCFStringEncodingUTF8);
        EXPECT_EQ(nullptr, UTTypeCopyPreferredTagWithClass(typeString, kUTTagClassNSPboardType)) << type;
        CFRelease(typeString);
    }
    EXPECT_EQ(nullptr, UTTypeCopyPreferredTagWithClass(nullptr, kUTTagClassNSPboardType));
    CFRelease(empty);
}

} // namespace
