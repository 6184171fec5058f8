// XML property lists: a round-trip table, stable text, and bad input answered with an
// error saying what and where.

#include <gtest/gtest.h>

#include "Platform/AUHostTestBundles.h"
#include "Platform/AUTestUnits.h"
#include "Platform/PropertyListTestSupport.h"

#include <cmath>
#include <cstdint>
#include <fstream>
#include <iterator>
#include <limits>
#include <string>
#include <vector>

using namespace AUHostTest;
using namespace PlistTest;

namespace {

// Runs the property-list writer and reader against each other and against hand-written XML. Values
// made with the Plist helpers are written by CFPropertyListCreateData, read back by
// CFPropertyListCreateWithData and compared, while XML text enters through Data to test what the
// reader accepts and refuses. TextOf and Describe turn the results and the errors into strings for
// comparison. CPlistRef releases what the Create calls return, but an error is released by hand,
// since the caller owns it.
CFDataRef Data(const std::string& text)
{
    return CFDataCreate(nullptr, reinterpret_cast<const UInt8*>(text.data()), static_cast<CFIndex>(text.size()));
}

// Copies by length, so zero bytes do not cut the text short. The data is only borrowed.
std::string TextOf(CFDataRef data)
{
    return std::string(reinterpret_cast<const char*>(CFDataGetBytePtr(data)), static_cast<size_t>(CFDataGetLength(data)));
}

// CFErrorCopyDescription hands over a new string, released once its text is copied. The error
// stays with the caller, which may describe it again.
std::string Describe(CFErrorRef error)
{
    CFStringRef description = CFErrorCopyDescription(error);
    std::string text = Text(description);
    CFRelease(description);
    return text;
}

// Bytes that XML text could not carry as they are: a zero, 0xFF and 0xFE, markup characters and
// line ends. Ten bytes are three Base64 groups and one byte over, so the written text also needs
// padding; so do the first four bytes, used alone in the nested case.
const UInt8 kBinary[] = {0, 1, 2, 0xFF, 0xFE, '<', '&', 0x80, 10, 13};

// Each value is written twice, read back, compared and written once more, so a loss in either
// direction or an unstable member order shows up.
TEST(PropertyListTest, ValuesRoundTripAndWriteStably)
{
    struct SCase
    {
        const char* what;
        // An owned reference, which the loop passes to a CPlistRef. The boolean constants are
        // therefore retained in the table, to balance that release.
        CFTypeRef value;
    };
    // The reals sit at the edges of double: 4.94e-324 is the smallest positive one, and -0.1 has
    // no exact binary form, so enough digits must be written to restore the same bits. The dates
    // are whole seconds counted from 2001-01-01, because the XML form has no fractions; -978307200
    // is 1970-01-01.
    const SCase cases[] = {
        {"plain string", PlistString("hello")},
        {"non-ASCII and special characters", PlistString("Grüße — 日本 <tag> & \"q\" 'a' ]]> \t\n end")},
        {"empty string", PlistString("")},
        {"binary data", CFDataCreate(nullptr, kBinary, sizeof(kBinary))},
        {"empty data", CFDataCreate(nullptr, nullptr, 0)},
        {"largest integer", PlistNumber(kCFNumberSInt64Type, std::numeric_limits<int64_t>::max())},
        {"smallest integer", PlistNumber(kCFNumberSInt64Type, std::numeric_limits<int64_t>::min())},
        {"zero", PlistNumber(kCFNumberSInt32Type, 0)},
        {"tiny real", PlistNumber(kCFNumberFloat64Type, 4.9406564584124654e-324)},
        {"smallest normal real", PlistNumber(kCFNumberFloat64Type, std::numeric_limits<double>::min())},
        {"huge real", PlistNumber(kCFNumberFloat64Type, std::numeric_limits<double>::max())},
        {"negative real", PlistNumber(kCFNumberFloat64Type, -0.1)},
        {"infinite real", PlistNumber(kCFNumberFloat64Type, -std::numeric_limits<double>::infinity())},
        {"true", CFRetain(kCFBooleanTrue)},
        {"false", CFRetain(kCFBooleanFalse)},
        {"date", CFDateCreate(nullptr, 123456789.0)},
        {"date before 2001", CFDateCreate(nullptr, -978307200.0)},
        {"empty array", PlistArray({})},
        {"empty dictionary", PlistDict({})},
        {"nested", PlistDict({{"list", PlistArray({PlistString("a"), PlistNumber(kCFNumberSInt32Type, 2), PlistDict({{"deep", PlistArray({})}}),
                                        CFRetain(kCFBooleanFalse)})},
                         {"name & <key>", PlistString("value")},
                         {"zeta", PlistDict({{"alpha", CFDateCreate(nullptr, 0.0)},
                                        {"data", CFDataCreate(nullptr, kBinary, 4)}})}})},
    };
    for (const SCase& c : cases)
    {
        // Takes the reference over first, so it is released even when an ASSERT below leaves the
        // test.
        CPlistRef value(c.value);
        ASSERT_NE(value.ref, nullptr) << c.what;
        EXPECT_TRUE(CFPropertyListIsValid(value.ref, kCFPropertyListXMLFormat_v1_0)) << c.what;
        // Shared by the write and the read. The check that it is still null after the write means
        // that a description printed further down belongs to the read.
        CFErrorRef error = nullptr;
        CPlistRef written(CFPropertyListCreateData(nullptr, value.ref, kCFPropertyListXMLFormat_v1_0, 0, &error));
        ASSERT_NE(written.ref, nullptr) << c.what;
        EXPECT_EQ(error, nullptr);
        // The same object has to give identical bytes a second time.
        CPlistRef again(CFPropertyListCreateData(nullptr, value.ref, kCFPropertyListXMLFormat_v1_0, 0, nullptr));
        EXPECT_EQ(TextOf(static_cast<CFDataRef>(written.ref)), TextOf(static_cast<CFDataRef>(again.ref))) << c.what;

        // 0 is none of the format constants, so the check below passes only if the reader has set
        // it.
        CFPropertyListFormat format = 0;
        CPlistRef read(CFPropertyListCreateWithData(nullptr, static_cast<CFDataRef>(written.ref), kCFPropertyListImmutable,
                                               &format, &error));
        ASSERT_NE(read.ref, nullptr) << c.what << ": " << (error ? Describe(error) : "")
                                     << TextOf(static_cast<CFDataRef>(written.ref));
        EXPECT_EQ(format, kCFPropertyListXMLFormat_v1_0);
        // CFEqual compares numbers by value, so the 32-bit 2 of the nested case may come back in a
        // wider type.
        EXPECT_TRUE(CFEqual(read.ref, value.ref)) << c.what << "\n" << TextOf(static_cast<CFDataRef>(written.ref));
        // The value read back writes the same text.
        CPlistRef rewritten(CFPropertyListCreateData(nullptr, read.ref, kCFPropertyListXMLFormat_v1_0, 0, nullptr));
        EXPECT_EQ(TextOf(static_cast<CFDataRef>(rewritten.ref)), TextOf(static_cast<CFDataRef>(written.ref)))
            << c.what;
    }
}

// 18446744073709551615 is 2^64 - 1. Held in a signed 64-bit integer it would turn into -1, so the
// digits must come out as they went in.
TEST(PropertyListTest, IntegersAboveTheSignedRangeStayUnsigned)
{
    // The input has no XML declaration, DOCTYPE or version attribute; the reader has to accept a
    // bare plist element.
    CPlistRef data(Data("<plist><integer>18446744073709551615</integer></plist>"));
    CPlistRef read(CFPropertyListCreateWithData(nullptr, static_cast<CFDataRef>(data.ref), 0, nullptr, nullptr));
    ASSERT_NE(read.ref, nullptr);
    CPlistRef written(CFPropertyListCreateData(nullptr, read.ref, kCFPropertyListXMLFormat_v1_0, 0, nullptr));
    EXPECT_NE(TextOf(static_cast<CFDataRef>(written.ref)).find("<integer>18446744073709551615</integer>"),
              std::string::npos);
}

// The members are given as b, then a, so a writer that kept the insertion order would fail. The
// whole text is compared, which also fixes the line ends and the indentation: the root dict has no
// tab, its members have one.
TEST(PropertyListTest, KeysAreWrittenSortedWithTheStandardHeader)
{
    CPlistRef value(PlistDict({{"b", PlistString("2")}, {"a", PlistString("1")}}));
    CPlistRef written(CFPropertyListCreateData(nullptr, value.ref, kCFPropertyListXMLFormat_v1_0, 0, nullptr));
    EXPECT_EQ(TextOf(static_cast<CFDataRef>(written.ref)),
              "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n"
              "<!DOCTYPE plist PUBLIC \"-//Apple//DTD PLIST 1.0//EN\" "
              "\"http://www.apple.com/DTDs/PropertyList-1.0.dtd\">\n"
              "<plist version=\"1.0\">\n<dict>\n\t<key>a</key>\n\t<string>1</string>\n"
              "\t<key>b</key>\n\t<string>2</string>\n</dict>\n</plist>\n");
}

TEST(PropertyListTest, MutableContainersCanBeChanged)
{
    CPlistRef data(Data("<plist><dict><key>list</key><array/></dict></plist>"));
    CPlistRef read(CFPropertyListCreateWithData(nullptr, static_cast<CFDataRef>(data.ref), kCFPropertyListMutableContainers,
                                           nullptr, nullptr));
    ASSERT_NE(read.ref, nullptr);
    // CPlistRef holds a pointer to const, so the const is cast away. That is valid because the
    // read asked for mutable containers. The dictionary then holds "list" and "more", hence the
    // count of 2.
    CFDictionarySetValue(static_cast<CFMutableDictionaryRef>(const_cast<void*>(read.ref)), CFSTR("more"),
                         kCFBooleanTrue);
    EXPECT_EQ(CFDictionaryGetCount(static_cast<CFDictionaryRef>(read.ref)), 2);
}

// Builds depth arrays, one inside the other, without counting the plist element: Nested(2) gives
// <plist><array><array></array></array></plist>.
std::string Nested(int depth)
{
    std::string text = "<plist>";
    for (int i = 0; i < depth; ++i)
        text += "<array>";
    for (int i = 0; i < depth; ++i)
        text += "</array>";
    return text + "</plist>";
}

// For each case the reader must return null and set an error with the read-corrupt code, whose
// description contains the expected words.
TEST(PropertyListTest, BadInputGivesNullAndAnErrorSayingWhatAndWhere)
{
    struct SCase
    {
        const char* what;
        // Held as a std::string because Nested builds its text at run time.
        std::string text;
        const char* says; // a part of the error's description
    };
    const SCase cases[] = {
        {"not XML", "this is not XML", "not an XML property list"},
        {"empty", "", "not an XML property list"},
        {"unclosed element", "<plist><dict><key>a</key></plist>", "not an XML property list"},
        {"other root", "<settings><string>x</string></settings>", "<settings>"},
        {"no value", "<plist></plist>", "exactly one value"},
        {"two values", "<plist><true/><false/></plist>", "exactly one value"},
        {"unknown element", "<plist>\n<dict>\n<key>a</key>\n<color>red</color>\n</dict>\n</plist>",
         "unknown element <color> at line 4"},
        {"too deep", Nested(98), "nesting deeper than 97 levels"},
        {"data not Base64", "<plist><data>@@@@</data></plist>", "not Base64"},
        {"data with bad padding", "<plist><data>QQ=A</data></plist>", "not Base64"},
        {"integer beyond 64 bits", "<plist><integer>18446744073709551616</integer></plist>", "beyond 64 bits"},
        {"negative integer beyond 64 bits", "<plist><integer>-9223372036854775809</integer></plist>",
         "beyond 64 bits"},
        {"integer with text", "<plist><integer>12abc</integer></plist>", "does not parse"},
        {"real with text", "<plist><real>1.5x</real></plist>", "does not parse"},
        {"date that does not parse", "<plist><date>yesterday</date></plist>", "date that does not parse"},
        {"date that does not exist", "<plist><date>2023-02-29T00:00:00Z</date></plist>", "date that does not parse"},
        {"key without value", "<plist><dict><key>a</key></dict></plist>", "without a value"},
        {"value without key", "<plist><dict><string>a</string></dict></plist>", "where a <key> was expected"},
        {"element inside a string", "<plist><string>a<b/></string></plist>", "inside <string>"},
        {"text inside an array", "<plist><array>loose</array></plist>", "text inside <array>"},
        {"content in a boolean", "<plist><true>yes</true></plist>", "with content"},
        {"bad late member", "<plist><array><string>ok</string><integer>x</integer></array></plist>",
         "does not parse"},
    };
    for (const SCase& c : cases)
    {
        CPlistRef data(Data(c.text));
        CFErrorRef error = nullptr;
        CFPropertyListRef value = CFPropertyListCreateWithData(nullptr, static_cast<CFDataRef>(data.ref), 0, nullptr,
                                                               &error);
        EXPECT_EQ(value, nullptr) << c.what;
        // Reached only when bad input was accepted; the case has failed by then, but its value
        // still needs releasing.
        if (value)
            CFRelease(value);
        // An ASSERT, because the lines below use the error.
        ASSERT_NE(error, nullptr) << c.what;
        EXPECT_EQ(CFErrorGetCode(error), kCFPropertyListReadCorruptError) << c.what;
        // Looks for a part of the description, so the words around it are free to change.
        EXPECT_NE(Describe(error).find(c.says), std::string::npos) << c.what << ": " << Describe(error);
        CFRelease(error);
    }
}

// 97 arrays are the deepest nesting accepted, one less than the case refused above. Wrapping the
// value read back in one more array makes 98, which the writer must refuse. PlistArray consumes a
// reference, so the value is retained first and read keeps its own.
TEST(PropertyListTest, DeepButAllowedNestingIsRead)
{
    CPlistRef data(Data(Nested(97)));
    CPlistRef read(CFPropertyListCreateWithData(nullptr, static_cast<CFDataRef>(data.ref), 0, nullptr, nullptr));
    ASSERT_NE(read.ref, nullptr);
    CPlistRef written(CFPropertyListCreateData(nullptr, read.ref, kCFPropertyListXMLFormat_v1_0, 0, nullptr));
    EXPECT_NE(written.ref, nullptr);
    // One level more is not written either, so whatever is written can be read.
    CPlistRef deeper(PlistArray({CFRetain(read.ref)}));
    CFErrorRef error = nullptr;
    EXPECT_EQ(CFPropertyListCreateData(nullptr, deeper.ref, kCFPropertyListXMLFormat_v1_0, 0, &error), nullptr);
    ASSERT_NE(error, nullptr);
    CFRelease(error);
}

// The buffer is 67108865 bytes, one above 64 * 1024 * 1024. Spaces alone are no property list
// either, so only the "64 MB" in the description shows that the size was the reason.
TEST(PropertyListTest, DataAbove64MegabytesIsRefused)
{
    std::vector<UInt8> bytes(64u * 1024 * 1024 + 1, ' ');
    CPlistRef data(CFDataCreate(nullptr, bytes.data(), static_cast<CFIndex>(bytes.size())));
    CFErrorRef error = nullptr;
    EXPECT_EQ(CFPropertyListCreateWithData(nullptr, static_cast<CFDataRef>(data.ref), 0, nullptr, &error), nullptr);
    ASSERT_NE(error, nullptr);
    EXPECT_NE(Describe(error).find("64 MB"), std::string::npos);
    CFRelease(error);
}

// Three values fail because of their content: a URL, an array holding that URL, and a dictionary
// whose key is a number. A plain string then fails because of the format asked for.
TEST(PropertyListTest, ValuesThatAreNoPropertyListsAreNotWritten)
{
    CPlistRef url(FolderURL("/tmp"));
    // The address of ref serves as a C array of one element. The array callbacks retain the URL,
    // so both owners can release it.
    CPlistRef inArray(CFArrayCreate(nullptr, &url.ref, 1, &kCFTypeArrayCallBacks));
    CPlistRef number(PlistNumber(kCFNumberSInt32Type, 1));
    // One number is both key and value. As a value it would be fine, so the key alone makes the
    // dictionary invalid.
    CPlistRef key(CFDictionaryCreate(nullptr, &number.ref, &number.ref, 1, &kCFTypeDictionaryKeyCallBacks,
                                &kCFTypeDictionaryValueCallBacks));
    // The loop borrows the references; the CPlistRef objects above still own them.
    for (CFTypeRef value : {url.ref, inArray.ref, key.ref})
    {
        EXPECT_FALSE(CFPropertyListIsValid(value, kCFPropertyListXMLFormat_v1_0));
        CFErrorRef error = nullptr;
        EXPECT_EQ(CFPropertyListCreateData(nullptr, value, kCFPropertyListXMLFormat_v1_0, 0, &error), nullptr);
        ASSERT_NE(error, nullptr);
        CFRelease(error);
    }
    CPlistRef text(PlistString("x"));
    EXPECT_FALSE(CFPropertyListIsValid(text.ref, kCFPropertyListOpenStepFormat));
    CFErrorRef error = nullptr;
    EXPECT_EQ(CFPropertyListCreateData(nullptr, text.ref, kCFPropertyListOpenStepFormat, 0, &error), nullptr);
    ASSERT_NE(error, nullptr);
    CFRelease(error);
}

TEST(PropertyListTest, ClassInfoWrittenToAFileReadsBackEqual)
{
    AUTest::CUnit unit(AUTest::GainComponent());
    ASSERT_EQ(unit.status, noErr);
    // Sets the gain explicitly, so the saved state holds a value this test has chosen.
    ASSERT_EQ(AudioUnitSetParameter(unit, AUTest::kGain, kAudioUnitScope_Global, 0, 0.25f, 0), noErr);
    CFPropertyListRef classInfo = nullptr;
    // Passes the room available in and receives the size written.
    UInt32 size = sizeof(classInfo);
    ASSERT_EQ(AudioUnitGetProperty(unit, kAudioUnitProperty_ClassInfo, kAudioUnitScope_Global, 0, &classInfo, &size),
              noErr);
    // The property hands over a reference that the caller must release.
    CPlistRef original(classInfo);

    CTempFolder folder;
    const std::string path = folder / "state.plist";
    {
        CPlistRef written(CFPropertyListCreateData(nullptr, original.ref, kCFPropertyListXMLFormat_v1_0, 0, nullptr));
        ASSERT_NE(written.ref, nullptr);
        // The stream is a temporary, closed at the end of this statement, so the file is complete
        // before it is opened below. Binary mode keeps the line ends as written.
        std::ofstream(path, std::ios::binary) << TextOf(static_cast<CFDataRef>(written.ref));
    }
    std::ifstream file(path, std::ios::binary);
    // The extra parentheses around the first iterator keep this from being parsed as a function
    // declaration.
    const std::string text((std::istreambuf_iterator<char>(file)), std::istreambuf_iterator<char>());
    CPlistRef data(Data(text));
    CPlistRef read(CFPropertyListCreateWithData(nullptr, static_cast<CFDataRef>(data.ref), 0, nullptr, nullptr));
    ASSERT_NE(read.ref, nullptr);
    EXPECT_TRUE(CFEqual(read.ref, original.ref));
}

} // namespace
