// The system clipboard over in-process pasteboards: formats, text and file URLs.

#include <gtest/gtest.h>

#include "Vantry/System/CAutoreleasePool.h"
#include "Vantry/System/CClipboard.h"
#include "Vantry/System/ClipboardText.h"

#include <AppKit/AppKit.h>
#include <AppKit/AppKitTestHooks.h>
#include <CoreServices/CoreServices.h>

#include <cstring>

#include <memory>
#include <set>
#include <string>
#include <thread>
#include <vector>

using namespace Vantry::System;

namespace {

// Exercises a clipboard class, its text and file-URL helpers and the string conversions under
// them, against pasteboards that live in the test process. Fixture tests each work on a pasteboard
// of their own, write through the clipboard or put raw bytes straight on the pasteboard, then read
// back through the other side. The remaining tests cover the format-name mapping, a clipboard
// built over an object that is no pasteboard, and the one shared general clipboard. Small helpers
// send Objective-C messages from plain C++ and turn returned buffers, C strings and CFStrings into
// std::string, with "<null>" standing for a null result.
template <typename R = id, typename... A>
R Msg(const void* receiver, const char* selector, A... args)
{
    // objc_msgSend has to be called through a pointer of the method's exact type, or arguments and
    // result may travel in the wrong registers. The argument types are deduced from the call, so a
    // caller must pass the width the method expects, as with NSUInteger(1) for a length.
    return reinterpret_cast<R (*)(id, SEL, A...)>(objc_msgSend)(static_cast<id>(const_cast<void*>(receiver)),
        sel_registerName(selector), args...);
}

id Class(const char* name)
{
    return reinterpret_cast<id>(objc_getClass(name));
}

// Takes ownership of an array from new[] and frees it after copying. Null becomes "<null>", so a
// test can tell no text from empty text; the pointer must not be used or taken again afterwards.
std::string Take(char* text)
{
    const std::unique_ptr<char[]> owned(text);
    return text ? std::string(text) : std::string("<null>");
}

// Only reads the type: whoever created it still has to release it.
std::string TypeText(CFStringRef type)
{
    Vantry::Core::CCharString text;
    if (!CFStringToCharString(type, text))
        return "<null>";
    return text.GetString();
}

// Gives each test a clipboard over a fresh pasteboard. The pool is declared first, so it is
// destroyed last, after the other members.
class ClipboardTest : public ::testing::Test
{
protected:
    void SetUp() override
    {
        NSPasteboardTestResetAll();
        m_Pasteboard = Msg(Class("NSPasteboard"), "pasteboardWithUniqueName");
        // The message returns an object the test does not own; this retain keeps it until the
        // matching release in TearDown.
        CFRetain(m_Pasteboard);
        m_Clipboard = std::make_unique<CClipboard>(m_Pasteboard);
    }
    void TearDown() override
    {
        // The clipboard goes first, so that it never outlives the pasteboard it was built on.
        m_Clipboard.reset();
        CFRelease(m_Pasteboard);
    }

    // Copies by the buffer's size, not up to a zero byte, so final and embedded zeros show up in
    // comparisons. An entry of size 0 gives "", an absent one "<null>".
    std::string Data(const char* format)
    {
        const std::unique_ptr<Vantry::Core::IConstBuffer> buffer(m_Clipboard->GetData(format));
        if (!buffer)
            return "<null>";
        return std::string(static_cast<const char*>(buffer->GetBytes()), static_cast<std::size_t>(buffer->GetSize()));
    }
    NSPasteboard* Board() const { return reinterpret_cast<NSPasteboard*>(m_Pasteboard); }

    CAutoreleasePool m_Pool;
    id m_Pasteboard = nullptr;
    std::unique_ptr<CClipboard> m_Clipboard;
};

TEST(ClipboardTypesTest, FormatNamesToPasteboardTypesAndBack)
{
    CAutoreleasePool pool;
    const std::string longName = "_" + std::string(999, 'x');
    struct SCase
    {
        std::string name;
        bool kept;
    };
    // Kept names have a dot and only letters, digits, hyphens and dots. The others each break
    // this: no dot, a leading hyphen or dot, an underscore, brackets, a byte outside ASCII, or
    // 1000 characters with an underscore and no dot.
    const SCase cases[] = {
        {"public.file-url", true}, {"com.example.a-b1", true}, {"abc", false}, {"-a.b", false}, {".ab", false},
        {"a_b.c", false}, {"_QuillonAudio_-[ctx]-type", false}, {"h\xC3\xA9llo.wav", false}, {longName, false},
    };
    for (const SCase& c : cases)
    {
        CFStringRef type = ClipboardFormatToPasteboardType(c.name.c_str());
        ASSERT_NE(nullptr, type) << c.name;
        const std::string text = TypeText(type);
        if (c.kept)
        {
            EXPECT_EQ(c.name, text);
            // A name that is kept was never encoded, so there is no legacy name to get back from
            // it.
            EXPECT_EQ("<null>", Take(PasteboardTypeToLegacyName(reinterpret_cast<id>(const_cast<__CFString*>(type)))));
        }
        else
        {
            // Position 0 means the type starts with "dyn.". The encoded form must itself pass as
            // an identifier and decode to exactly the original bytes, even for the longest name.
            EXPECT_EQ(0u, text.find("dyn.")) << c.name;
            EXPECT_TRUE(IsUniformTypeIdentifierLike(text.c_str())) << text;
            EXPECT_EQ(c.name, Take(PasteboardTypeToLegacyName(reinterpret_cast<id>(const_cast<__CFString*>(type)))));
        }
        // The conversion hands over a reference, so each type is released once per case.
        CFRelease(type);
    }
    EXPECT_EQ(nullptr, ClipboardFormatToPasteboardType(nullptr));
    EXPECT_EQ("<null>", Take(PasteboardTypeToLegacyName(nullptr)));
    // An object that is not a string at all is answered with null.
    EXPECT_EQ("<null>", Take(PasteboardTypeToLegacyName(Msg(Class("NSData"), "dataWithBytes:length:",
                            static_cast<const void*>("a"), NSUInteger(1)))));
    // A dynamic type of another tag class.
    CFStringRef tag = CFStringCreateWithCString(nullptr, "abc", kCFStringEncodingUTF8);
    // "abc" would be a good legacy name, but here it is filed under another tag class, so it must
    // not be decoded as one.
    CFStringRef other = UTTypeCreatePreferredIdentifierForTag(kUTTypeData, tag, kUTTypeData);
    EXPECT_EQ("<null>", Take(PasteboardTypeToLegacyName(reinterpret_cast<id>(const_cast<__CFString*>(other)))));
    CFRelease(other);
    CFRelease(tag);
}

TEST_F(ClipboardTest, EntriesAccumulateUntilCleared)
{
    EXPECT_TRUE(m_Clipboard->Clear());
    // Taken after the first Clear, so that the later comparison covers the writes and the second
    // Clear.
    const int count = m_Clipboard->GetChangeCount();
    EXPECT_TRUE(m_Clipboard->SetData("one", 3, "first"));
    EXPECT_TRUE(m_Clipboard->SetData("two", 3, "public.second"));
    EXPECT_EQ("one", Data("first"));
    EXPECT_EQ("two", Data("public.second"));
    // Writing a format again replaces its bytes and leaves the other entries alone.
    EXPECT_TRUE(m_Clipboard->SetData("1", 1, "first"));
    EXPECT_EQ("1", Data("first"));
    EXPECT_TRUE(m_Clipboard->HasFormat("first"));
    EXPECT_FALSE(m_Clipboard->HasFormat("third"));
    EXPECT_FALSE(m_Clipboard->HasFormat(nullptr));
    EXPECT_EQ(nullptr, m_Clipboard->GetData(nullptr));

    // This buffer is held across the Clear below and must still give its one byte, so its bytes
    // may not depend on the entry staying on the pasteboard.
    const std::unique_ptr<Vantry::Core::IConstBuffer> kept(m_Clipboard->GetData("first"));
    EXPECT_TRUE(m_Clipboard->Clear());
    EXPECT_GT(m_Clipboard->GetChangeCount(), count);
    EXPECT_FALSE(m_Clipboard->HasFormat("first"));
    EXPECT_EQ("<null>", Data("first"));
    ASSERT_EQ(1, kept->GetSize());
    EXPECT_EQ('1', *static_cast<const char*>(kept->GetBytes()));
}

TEST_F(ClipboardTest, SetDataRefusesBadSizesAndNames)
{
    static const char bytes[] = "abc";
    struct SCase
    {
        const void* bytes;
        int size;
        const char* format;
    };
    // Negative sizes, null bytes with a size above zero, and null or empty names. The smallest int
    // is written as a subtraction because 2147483648 does not fit in an int literal.
    const SCase cases[] = {
        {bytes, -1, "a.b"}, {nullptr, 4, "a.b"}, {bytes, 3, nullptr}, {bytes, 3, ""}, {bytes, -2147483647 - 1, "x"},
    };
    for (const SCase& c : cases)
        EXPECT_FALSE(m_Clipboard->SetData(c.bytes, c.size, c.format)) << c.size;
    // A refused call must leave nothing behind, not even a type without data.
    EXPECT_EQ(0u, NSPasteboardTestTypeCount(Board()));
    // Null bytes are accepted when the size is 0, and they make an empty entry, not an absent one.
    EXPECT_TRUE(m_Clipboard->SetData(nullptr, 0, "a.b"));
    EXPECT_EQ("", Data("a.b"));
}

TEST_F(ClipboardTest, FormatsIteratorListsTheTypes)
{
    const std::vector<std::vector<const char*>> tables = {{"public.a", "b"}, {"public.a"}, {}};
    for (const auto& formats : tables)
    {
        // One clipboard serves all the tables, so the types of the previous one have to go first.
        m_Clipboard->Clear();
        std::vector<std::string> expected;
        for (const char* format : formats)
        {
            m_Clipboard->SetData("x", 1, format);
            CFStringRef type = ClipboardFormatToPasteboardType(format);
            // The iterator gives pasteboard types, not the names passed in: "public.a" comes back
            // as it is, "b" in its "dyn." form, in the order of writing.
            expected.push_back(TypeText(type));
            CFRelease(type);
        }
        const std::unique_ptr<Vantry::Containers::IConstValueIterator<const char*>> it(
            m_Clipboard->CreateFormatsIterator());
        ASSERT_NE(nullptr, it);
        std::vector<std::string> seen;
        for (it->Begin(); !it->IsEnd(); it->Next())
            seen.emplace_back(it->GetValue());
        EXPECT_EQ(expected, seen);
        // Past the last type the value is an empty string, never null, and a further Next stays at
        // the end. The empty table reaches this state straight from Begin.
        ASSERT_NE(nullptr, it->GetValue());
        EXPECT_STREQ("", it->GetValue());
        it->Next();
        EXPECT_TRUE(it->IsEnd());
        it->Begin();
        // Closing right after Begin ends the iteration, even with types left to visit.
        it->Close();
        EXPECT_TRUE(it->IsEnd());
        EXPECT_NE(nullptr, it->GetValue());
    }
}

TEST(ClipboardOverOtherObjectTest, EveryOperationFails)
{
    CAutoreleasePool pool;
    // A string does not answer pasteboard messages, so each operation has to report failure in its
    // own way: false, null, or -1 for the change count.
    const id text = Msg(Class("NSString"), "stringWithUTF8String:", "not a pasteboard");
    CClipboard clipboard(text);
    EXPECT_FALSE(clipboard.Clear());
    EXPECT_FALSE(clipboard.SetData("a", 1, "a.b"));
    EXPECT_FALSE(clipboard.HasFormat("a.b"));
    EXPECT_EQ(-1, clipboard.GetChangeCount());
    EXPECT_EQ(nullptr, clipboard.GetData("a.b"));
    EXPECT_EQ(nullptr, clipboard.CreateFormatsIterator());
}

TEST_F(ClipboardTest, TextRoundTripAndForeignText)
{
    char* text = nullptr;
    EXPECT_FALSE(ReadTextFromClipboard(*m_Clipboard, text));
    EXPECT_EQ(nullptr, text);
    EXPECT_TRUE(WriteTextToClipboard(*m_Clipboard, "h\xC3\xA9llo"));
    EXPECT_TRUE(ClipboardHasText(*m_Clipboard));
    // The text is stored with its final zero: "h\xC3\xA9llo" has 6 bytes, and 7 are expected.
    EXPECT_EQ(std::string("h\xC3\xA9llo", 7), Data(GetTextClipboardType()));
    ASSERT_TRUE(ReadTextFromClipboard(*m_Clipboard, text));
    EXPECT_EQ("h\xC3\xA9llo", Take(text));

    struct SCase
    {
        std::string stored;
        std::string read;
    };
    // Text from elsewhere may lack the final zero. Reading stops at the first zero, so the 5 bytes
    // "ab\0cd" give "ab"; an empty entry gives "" and not null, and bytes that are not UTF-8 come
    // through unchanged.
    const SCase cases[] = {
        {"abc", "abc"}, {std::string("ab\0cd", 5), "ab"}, {"", ""}, {"\xFF\xFE", "\xFF\xFE"},
    };
    for (const SCase& c : cases)
    {
        NSPasteboardTestPutForeign(Board(), "public.utf8-plain-text", c.stored.data(), c.stored.size());
        ASSERT_TRUE(ReadTextFromClipboard(*m_Clipboard, text)) << c.stored;
        ASSERT_NE(nullptr, text) << c.stored;
        EXPECT_EQ(c.read, Take(text));
    }
}

TEST_F(ClipboardTest, FileURLs)
{
    EXPECT_FALSE(WriteFileURLToClipboard(*m_Clipboard, nullptr));
    ASSERT_TRUE(WriteFileURLToClipboard(*m_Clipboard, "/Users/x/My File.wav"));
    EXPECT_TRUE(ClipboardHasFileURL(*m_Clipboard));
    // The URL has 29 characters with the space as %20; the 30th byte is the final zero.
    EXPECT_EQ(std::string("file:///Users/x/My%20File.wav", 30), Data(GetFileURLClipboardType()));
    char* path = nullptr;
    ASSERT_TRUE(ReadFileURLFromClipboard(*m_Clipboard, path));
    EXPECT_EQ("/Users/x/My File.wav", Take(path));

    ASSERT_TRUE(WriteFileURLToClipboard(*m_Clipboard, "/tmp/\xC3\xA9t\xC3\xA9.aif"));
    ASSERT_TRUE(ReadFileURLFromClipboard(*m_Clipboard, path));
    EXPECT_EQ("/tmp/\xC3\xA9t\xC3\xA9.aif", Take(path));

    // Another scheme, a percent escape cut short, plain words and an empty entry.
    const char* bad[] = {"http://example.com/a.wav", "file:///a%2", "not a url", ""};
    for (const char* text : bad)
    {
        NSPasteboardTestPutForeign(Board(), "public.file-url", text, strlen(text));
        EXPECT_FALSE(ReadFileURLFromClipboard(*m_Clipboard, path)) << text;
        // The pointer still held the text freed by the last Take, so a failed read must set it to
        // null.
        EXPECT_EQ(nullptr, path);
    }
}

TEST(ClipboardStringsTest, ConversionsAndPrecomposition)
{
    Vantry::Core::CCharString out("x");
    EXPECT_FALSE(CFStringToCharString(nullptr, out));
    CFStringRef text = CFStringCreateWithCString(nullptr, "\xC3\xA9t\xC3\xA9 \xE2\x82\xAC", kCFStringEncodingUTF8);
    EXPECT_TRUE(CFStringToCharString(text, out));
    EXPECT_STREQ("\xC3\xA9t\xC3\xA9 \xE2\x82\xAC", out.GetString());
    CFRelease(text);

    struct SCase
    {
        const char* input;
        bool ok;
        const char* output; // null: no output
    };
    // A letter with a combining accent and two Korean jamo each join into one character, and
    // composed text stays as it is. Null input succeeds with null output, while a byte that is not
    // UTF-8 fails.
    const SCase cases[] = {
        {"e\xCC\x81", true, "\xC3\xA9"},
        {"\xE1\x84\x80\xE1\x85\xA1", true, "\xEA\xB0\x80"},
        {"\xC3\xA9t\xC3\xA9", true, "\xC3\xA9t\xC3\xA9"},
        {"", true, ""},
        {nullptr, true, nullptr},
        {"a\xFF", false, nullptr},
    };
    for (const SCase& c : cases)
    {
        // Starts as a junk address, so the function must write the result even on failure;
        // otherwise Take would try to free address 1.
        char* result = reinterpret_cast<char*>(1);
        EXPECT_EQ(c.ok, ToPrecomposedUTF8(c.input, result)) << (c.input ? c.input : "null");
        EXPECT_EQ(c.output ? std::string(c.output) : std::string("<null>"), Take(result));
    }
}

TEST(GeneralClipboardTest, OneObjectOverTheGeneralPasteboard)
{
    std::vector<IClipboard*> seen(8, nullptr);
    std::vector<std::thread> threads;
    // Eight threads may race to the first call. Each writes only its own element and the vector
    // keeps its size, so no lock is needed; one distinct address means one object.
    for (std::size_t i = 0; i < seen.size(); ++i)
        threads.emplace_back([&seen, i] { seen[i] = &GetGeneralClipboard(); });
    for (std::thread& thread : threads)
        thread.join();
    EXPECT_EQ(1u, std::set<IClipboard*>(seen.begin(), seen.end()).size());

    CAutoreleasePool pool;
    NSPasteboardTestResetAll();
    auto* general = reinterpret_cast<NSPasteboard*>(Msg(Class("NSPasteboard"), "generalPasteboard"));
    NSPasteboardTestPutForeign(general, "public.utf8-plain-text", "abc", 3);
    char* text = nullptr;
    ASSERT_TRUE(ReadTextFromClipboard(GetGeneralClipboard(), text));
    EXPECT_EQ("abc", Take(text));
    // The general pasteboard is shared by the whole process, so it is emptied again for the tests
    // that follow.
    NSPasteboardTestResetAll();
}

} // namespace
