// Binary property lists: a round-trip table, stable bytes, the two formats told apart,
// memory streams, bad input refused and mutated lists read without reading outside the data.

#include <gtest/gtest.h>

#include "Platform/AUHostTestBundles.h"
#include "Platform/AUTestUnits.h"
#include "Platform/PropertyListTestSupport.h"

#include <cstdint>
#include <limits>
#include <random>
#include <string>
#include <vector>

using namespace PlistTest;

namespace {

using BplBytes = std::vector<UInt8>;

// Returns a new object that the caller owns, typed so that it can go straight into the container
// helpers.
CFTypeRef BplData(const BplBytes& bytes)
{
    return CFDataCreate(nullptr, bytes.data(), static_cast<CFIndex>(bytes.size()));
}

// A value read from XML text (for an unsigned integer above the signed range).
CFTypeRef BplFromXML(const std::string& value)
{
    // Wraps the element in a minimal document, since the reader expects a whole property list and
    // not a bare value.
    const std::string text = "<?xml version=\"1.0\"?><plist version=\"1.0\">" + value + "</plist>";
    CPlistRef data(CFDataCreate(nullptr, reinterpret_cast<const UInt8*>(text.data()), static_cast<CFIndex>(text.size())));
    return CFPropertyListCreateWithData(nullptr, static_cast<CFDataRef>(data.ref), 0, nullptr, nullptr);
}

// Serialises the value and copies the result out. A failed write gives an empty vector, which the
// size check in the round-trip test turns into a failure.
BplBytes BplWrite(CFTypeRef value, CFPropertyListFormat format = kCFPropertyListBinaryFormat_v1_0)
{
    CPlistRef data(CFPropertyListCreateData(nullptr, value, format, 0, nullptr));
    if (!data.ref)
        return {};
    auto bytes = static_cast<CFDataRef>(data.ref);
    return BplBytes(CFDataGetBytePtr(bytes), CFDataGetBytePtr(bytes) + CFDataGetLength(bytes));
}

// Puts the bytes into a data object and reads them in whichever format they turn out to have. The
// caller owns the result, and also the error if it asked for one.
CFPropertyListRef BplRead(const BplBytes& bytes, CFPropertyListFormat* format = nullptr, CFErrorRef* error = nullptr,
                          CFOptionFlags options = kCFPropertyListImmutable)
{
    CPlistRef data(BplData(bytes));
    return CFPropertyListCreateWithData(nullptr, static_cast<CFDataRef>(data.ref), options, format, error);
}

// The values of the round-trip table, each as a fresh object.
std::vector<std::pair<const char*, CFTypeRef>> BplValues()
{
    // With the array itself this makes 301 objects, more than a one-byte reference can number. The
    // members all differ, so a writer that stores equal values once cannot bring the count down.
    std::vector<CFTypeRef> many;
    for (int i = 0; i < 300; ++i)
        many.push_back(PlistNumber(kCFNumberIntType, i * 1000));
    BplBytes binary = {0, 1, 2, 0xFF, 0xFE, '<', 0x80};
    // A length above 65535 does not fit a two-byte count, so the writer has to use a wider one.
    BplBytes longData(70000);
    for (size_t i = 0; i < longData.size(); ++i)
        longData[i] = static_cast<UInt8>(i * 7);
    // The integers sit on the edges of the storage widths: 255 is the last to fit one byte, 256
    // needs two, 65536 needs four and 2^40 needs eight. The largest unsigned value comes from XML
    // because it has no int64_t to start from.
    return {
        {"empty dictionary", PlistDict({})},
        {"empty array", PlistArray({})},
        {"ASCII string", PlistString("Gain & Mix <1>")},
        {"long ASCII string", PlistString("a string longer than fifteen characters, so its count follows")},
        {"non-ASCII string", PlistString("Grüße, 音量 and 🎛 (a surrogate pair)")},
        {"empty string", PlistString("")},
        {"binary data", BplData(binary)},
        {"long data", BplData(longData)},
        {"empty data", BplData({})},
        {"zero", PlistNumber(kCFNumberSInt64Type, int64_t(0))},
        {"one byte", PlistNumber(kCFNumberSInt64Type, int64_t(255))},
        {"two bytes", PlistNumber(kCFNumberSInt64Type, int64_t(256))},
        {"four bytes", PlistNumber(kCFNumberSInt64Type, int64_t(65536))},
        {"eight bytes", PlistNumber(kCFNumberSInt64Type, int64_t(1) << 40)},
        {"minus one", PlistNumber(kCFNumberSInt64Type, int64_t(-1))},
        {"64-bit minimum", PlistNumber(kCFNumberSInt64Type, std::numeric_limits<int64_t>::min())},
        {"64-bit maximum", PlistNumber(kCFNumberSInt64Type, std::numeric_limits<int64_t>::max())},
        {"unsigned 64-bit maximum", BplFromXML("<integer>18446744073709551615</integer>")},
        {"double", PlistNumber(kCFNumberFloat64Type, 0.1)},
        {"float", PlistNumber(kCFNumberFloat32Type, 1.5f)},
        {"negative infinity", PlistNumber(kCFNumberFloat64Type, -std::numeric_limits<double>::infinity())},
        {"true", CFRetain(kCFBooleanTrue)},
        {"false", CFRetain(kCFBooleanFalse)},
        {"date", CFDateCreate(nullptr, 789654321.0)},
        {"300 members (two-byte references)", PlistArray(many)},
        {"nested", PlistDict({{"name", PlistString("Preset")},
                            {"list", PlistArray({PlistNumber(kCFNumberIntType, 1),
                                               PlistDict({{"deep", PlistArray({PlistString("ü"), CFRetain(kCFBooleanTrue)})}}),
                                               BplData({1, 2, 3})})},
                            {"empty", PlistDict({})}})},
    };
}

// Takes each value through binary and back, then through XML and back, and compares objects as
// well as bytes. Equal bytes matter in their own right: the same value must always be written the
// same way.
TEST(BinaryPropertyListTest, ValuesRoundTripAndWriteTheSameBytesTwice)
{
    for (auto& [name, value] : BplValues())
    {
        CPlistRef owner(value);
        SCOPED_TRACE(name);
        const BplBytes bytes = BplWrite(value);
        // The header takes 8 bytes and the trailer 32, so a list with even one object is longer
        // than 40. An empty result from a failed write stops here, before the header is compared.
        ASSERT_GT(bytes.size(), 40u);
        EXPECT_EQ(std::string(bytes.begin(), bytes.begin() + 8), "bplist00");
        EXPECT_EQ(BplWrite(value), bytes);
        // Zero is neither of the two formats, so the check below proves that the reader filled it
        // in.
        CFPropertyListFormat format = 0;
        CPlistRef read(BplRead(bytes, &format));
        ASSERT_NE(read.ref, nullptr);
        EXPECT_EQ(format, kCFPropertyListBinaryFormat_v1_0);
        EXPECT_TRUE(CFEqual(read.ref, value));
        EXPECT_EQ(BplWrite(read.ref), bytes);
        // Through the XML format and back gives the same binary bytes.
        CPlistRef viaXML(BplRead(BplWrite(read.ref, kCFPropertyListXMLFormat_v1_0)));
        ASSERT_NE(viaXML.ref, nullptr);
        // Real numbers are left out because the text of an XML real does not say whether it came
        // from a 32-bit or a 64-bit float, so the binary width may change. The type is tested
        // first, which keeps the cast away from objects that are not numbers.
        if (CFGetTypeID(value) != CFNumberGetTypeID() || !CFNumberIsFloatType(static_cast<CFNumberRef>(value)))
        {
            EXPECT_EQ(BplWrite(viaXML.ref), bytes);
        }
    }
}

TEST(BinaryPropertyListTest, ContainersAreMutableWhenAskedFor)
{
    CPlistRef value(PlistDict({{"list", PlistArray({PlistNumber(kCFNumberIntType, 1)})}}));
    CPlistRef read(BplRead(BplWrite(value.ref), nullptr, nullptr, kCFPropertyListMutableContainers));
    ASSERT_NE(read.ref, nullptr);
    // The cast drops the const of the property list type. It is allowed only because the list was
    // read with mutable containers.
    auto dictionary = (CFMutableDictionaryRef)read.ref;
    CFDictionarySetValue(dictionary, CFSTR("added"), kCFBooleanTrue);
    EXPECT_EQ(CFDictionaryGetCount(dictionary), 2);
}

// The reader is not told which format it gets; it must recognise it from the bytes and report it.
// The value read must be the same either way.
TEST(BinaryPropertyListTest, CreateWithDataTellsTheFormatsApart)
{
    CPlistRef value(PlistDict({{"a", PlistNumber(kCFNumberIntType, 3)}}));
    for (CFPropertyListFormat written : {kCFPropertyListXMLFormat_v1_0, kCFPropertyListBinaryFormat_v1_0})
    {
        CFPropertyListFormat format = 0;
        CPlistRef read(BplRead(BplWrite(value.ref, written), &format));
        ASSERT_NE(read.ref, nullptr);
        EXPECT_EQ(format, written);
        EXPECT_TRUE(CFEqual(read.ref, value.ref));
    }
}

// Sends a real unit state through binary, then XML, then back into the unit, so all the kinds of
// value that a state uses are covered together.
TEST(BinaryPropertyListTest, ClassInfoOfTheTestUnitRoundTripsThroughBothFormatsIntoTheUnit)
{
    AUTest::CUnit unit(AUTest::GainComponent());
    ASSERT_EQ(unit.status, noErr);
    ASSERT_EQ(AudioUnitSetParameter(unit, AUTest::kGain, kAudioUnitScope_Global, 0, 1.25f, 0), noErr);
    CPlistRef state(AUTest::SaveClassInfo(unit));
    ASSERT_NE(state.ref, nullptr);
    CPlistRef binary(BplRead(BplWrite(state.ref)));
    ASSERT_NE(binary.ref, nullptr);
    CPlistRef xml(BplRead(BplWrite(binary.ref, kCFPropertyListXMLFormat_v1_0)));
    ASSERT_NE(xml.ref, nullptr);
    EXPECT_TRUE(CFEqual(xml.ref, state.ref));
    // Moves the gain away from the saved 1.25, so the last check can pass only if the restore
    // really set it.
    ASSERT_EQ(AudioUnitSetParameter(unit, AUTest::kGain, kAudioUnitScope_Global, 0, 0.5f, 0), noErr);
    ASSERT_EQ(AUTest::RestoreClassInfo(unit, xml.ref), noErr);
    AudioUnitParameterValue gain = 0;
    ASSERT_EQ(AudioUnitGetParameter(unit, AUTest::kGain, kAudioUnitScope_Global, 0, &gain), noErr);
    EXPECT_EQ(gain, 1.25f);
}

TEST(BinaryPropertyListTest, AListWrittenToAMemoryStreamComesBackFromAReadStream)
{
    CPlistRef value(PlistDict({{"name", PlistString("Grüße")}, {"data", BplData({9, 8, 7})}}));
    for (CFPropertyListFormat written : {kCFPropertyListXMLFormat_v1_0, kCFPropertyListBinaryFormat_v1_0})
    {
        // This stream collects what is written in memory of its own. The bytes are fetched
        // afterwards through the data-written property, before the stream is released.
        CFWriteStreamRef out = CFWriteStreamCreateWithAllocatedBuffers(nullptr, nullptr);
        ASSERT_TRUE(CFWriteStreamOpen(out));
        const CFIndex writtenBytes = CFPropertyListWriteToStream(value.ref, out, written, nullptr);
        CFWriteStreamClose(out);
        CPlistRef bytes(CFWriteStreamCopyProperty(out, kCFStreamPropertyDataWritten));
        CFRelease(out);
        ASSERT_NE(bytes.ref, nullptr);
        auto data = static_cast<CFDataRef>(bytes.ref);
        // The writer's return value is the number of bytes written, so it must match what the
        // stream collected.
        EXPECT_EQ(writtenBytes, CFDataGetLength(data));
        CFReadStreamRef in = CFReadStreamCreateWithBytesNoCopy(nullptr, CFDataGetBytePtr(data), CFDataGetLength(data),
                                                               nullptr);
        ASSERT_TRUE(CFReadStreamOpen(in));
        CFPropertyListFormat format = 0;
        CFStringRef error = nullptr;
        // A stream length of 0 means reading to the end of the stream.
        CPlistRef read(CFPropertyListCreateFromStream(nullptr, in, 0, kCFPropertyListImmutable, &format, &error));
        CFReadStreamClose(in);
        CFRelease(in);
        ASSERT_NE(read.ref, nullptr);
        EXPECT_EQ(error, nullptr);
        EXPECT_EQ(format, written);
        EXPECT_TRUE(CFEqual(read.ref, value.ref));
    }
}

TEST(BinaryPropertyListTest, StreamsRefuseUseBeforeOpenAndBadBytes)
{
    CFWriteStreamRef out = CFWriteStreamCreateWithAllocatedBuffers(nullptr, nullptr);
    CFStringRef error = nullptr;
    // The stream was never opened, so nothing can be written: the result is 0 bytes and an error
    // string that the caller releases.
    EXPECT_EQ(CFPropertyListWriteToStream(kCFBooleanTrue, out, kCFPropertyListBinaryFormat_v1_0, &error), 0);
    ASSERT_NE(error, nullptr);
    CFRelease(error);
    CFRelease(out);

    // Begins with the right header and, with its terminator, is 45 bytes long, enough for a header
    // and a trailer. The refusal must therefore come from what the bytes say.
    const UInt8 junk[] = "bplist00 and nothing else of a property list";
    CFReadStreamRef in = CFReadStreamCreateWithBytesNoCopy(nullptr, junk, sizeof(junk), nullptr);
    CFReadStreamOpen(in);
    error = nullptr;
    EXPECT_EQ(CFPropertyListCreateFromStream(nullptr, in, 0, 0, nullptr, &error), nullptr);
    ASSERT_NE(error, nullptr);
    CFRelease(error);
    CFRelease(in);
}

// ---- Bad input ---------------------------------------------------------------------------

// Builds a binary list from object bytes: the offset table and trailer follow them.
struct SBplLayout
{
    // Each entry holds the encoded bytes of one object, marker included, and its position is the
    // number by which other objects refer to it. The tests fill this struct by position, so the
    // order of the fields must stay as it is.
    std::vector<BplBytes> objects;
    // Goes into the trailer only. The references inside the objects are written by hand and must
    // already have this width.
    UInt8 refSize = 1;
    // Sets both the width of the table entries and the trailer's statement of it, so 0 leaves the
    // table empty.
    UInt8 offsetSize = 1;
    // Number of the object that is the root of the list.
    uint64_t top = 0;
    // Overrides of the trailer, when set.
    int64_t count = -1;
    // A negative value means that the real position of the table is used.
    int64_t tableOffset = -1;
};

// Appends the lowest bytes of the value in big-endian order: 0x0102 in two bytes gives 1, 2.
// Higher bits are dropped, and a width of 0 appends nothing.
void BplAppend(BplBytes& out, uint64_t value, size_t bytes)
{
    for (size_t i = bytes; i-- > 0;)
        out.push_back(static_cast<UInt8>(value >> (8 * i)));
}

// Writes header, objects, offset table and trailer in that order. It checks nothing, so it builds
// a broken list just as readily as a valid one.
BplBytes BplBuild(const SBplLayout& layout)
{
    BplBytes out = {'b', 'p', 'l', 'i', 's', 't', '0', '0'};
    std::vector<uint64_t> offsets;
    for (const BplBytes& object : layout.objects)
    {
        // Taken before the object is appended, so it is the position of its marker byte. The first
        // object is at offset 8, right after the header.
        offsets.push_back(out.size());
        out.insert(out.end(), object.begin(), object.end());
    }
    const uint64_t table = out.size();
    for (uint64_t offset : offsets)
        BplAppend(out, offset, layout.offsetSize);
    // The trailer is 32 bytes: six zero bytes, the two widths, then object count, root number and
    // table position in eight bytes each.
    out.insert(out.end(), 6, 0);
    out.push_back(layout.offsetSize);
    out.push_back(layout.refSize);
    // Only a negative count means "not set", so a test can still ask for a count of 0.
    BplAppend(out, layout.count >= 0 ? static_cast<uint64_t>(layout.count) : layout.objects.size(), 8);
    BplAppend(out, layout.top, 8);
    BplAppend(out, layout.tableOffset >= 0 ? static_cast<uint64_t>(layout.tableOffset) : table, 8);
    return out;
}

// n arrays, each holding the next; the last holds true.
BplBytes BplNested(int n)
{
    SBplLayout layout;
    layout.refSize = 2;
    // Two bytes are needed here: 100 arrays of three bytes each put the last object at offset 308,
    // beyond what one byte can hold.
    layout.offsetSize = 2;
    // 0xA1 marks an array with one member, followed by the two-byte number of the next object. For
    // n = 2 the objects are A1 00 01, A1 00 02 and 09.
    for (int i = 0; i < n; ++i)
        layout.objects.push_back({0xA1, static_cast<UInt8>((i + 1) >> 8), static_cast<UInt8>(i + 1)});
    layout.objects.push_back({0x09});
    return BplBuild(layout);
}

// Each case must be refused with the same error code when read from data, and with a message when
// read from a stream. Most are built by hand so that a single rule is broken.
TEST(BinaryPropertyListTest, BadInputGivesNullWithAnError)
{
    // An array of two references, the integer 5 and true. Reading it first proves that BplBuild
    // makes valid lists, so the refusals below are not the builder's doing.
    const BplBytes valid = BplBuild({{{0xA2, 1, 2}, {0x10, 5}, {0x09}}});
    ASSERT_NE(CPlistRef(BplRead(valid)).ref, nullptr);
    // One hundred nested arrays are still accepted; the table below has 101, just past the limit.
    ASSERT_NE(CPlistRef(BplRead(BplNested(100))).ref, nullptr);

    BplBytes wrongHeader = valid;
    wrongHeader[7] = '1';
    // The trailer is found by counting back from the end, so one missing byte shifts all of its
    // fields.
    BplBytes truncated(valid.begin(), valid.end() - 1);
    BplBytes shortData(valid.begin(), valid.begin() + 20);
    // Object 0 is an array whose only member is object 0. A reader that follows references without
    // watching for cycles would never finish; the next layout does the same by way of a second
    // array.
    SBplLayout selfCycle{{{0xA1, 0}}};
    SBplLayout mutualCycle{{{0xA1, 1}, {0xA1, 0}}};
    SBplLayout refOutOfRange{{{0xA2, 1, 7}, {0x09}}};
    // 0xD1 is a dictionary with one pair: the key reference comes first, and here it names object
    // 9 of a list of two.
    SBplLayout dictKeyRefOutOfRange{{{0xD1, 9, 1}, {0x09}}};
    SBplLayout topOutOfRange{{{0x09}}, 1, 1, 3};
    SBplLayout tableOutside{{{0x09}}};
    tableOutside.tableOffset = 1000;
    SBplLayout tableInHeader{{{0x09}}};
    tableInHeader.tableOffset = 2;
    SBplLayout countTooLarge{{{0x09}}};
    countTooLarge.count = 1000000;
    SBplLayout noObjects{{{0x09}}};
    noObjects.count = 0;
    // The two numbers are the reference size and then the offset size, by position.
    SBplLayout offsetSizeZero{{{0x09}}, 1, 0};
    SBplLayout refSizeNine{{{0x09}}, 9, 1};
    // The low half 0xF of the marker says that the count follows as an integer. 0x11 introduces
    // two bytes, 0x03E8, so the object claims 1000 bytes and has three.
    SBplLayout dataCountTooLarge{{{0x4F, 0x11, 0x03, 0xE8, 1, 2, 3}}};
    // A UTF-16 string with a count of 0x7F00000000000000. Doubling that to get bytes goes beyond
    // the signed 64-bit range, so the count has to be checked before it is multiplied.
    SBplLayout stringCountTooLarge{{{0x6F, 0x13, 0x7F, 0, 0, 0, 0, 0, 0, 0, 'a', 0}}};
    // Claims 0x00100000, or 1,048,576, members with a single byte behind it. The count has to be
    // checked against the data before anything is allocated for it.
    SBplLayout arrayCountTooLarge{{{0xAF, 0x12, 0x00, 0x10, 0x00, 0x00, 0}}};
    // The count is 1 and would fit the data; it is refused because it is stored as a 16-byte
    // integer.
    SBplLayout countOfBadSize{{{0x4F, 0x14, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 1, 5}}};
    SBplLayout integerOf32Bytes{{{0x15, 1, 2, 3, 4}}};
    // The upper eight bytes hold 1 and the lower eight hold 0, which is 2^64, one more than the
    // largest unsigned 64-bit value.
    SBplLayout integerOf16BytesBeyond64Bits{{{0x14, 0, 0, 0, 0, 0, 0, 0, 1, 0, 0, 0, 0, 0, 0, 0, 0}}};
    // The marker promises eight bytes, but only two come before the offset table.
    SBplLayout integerPastTheTable{{{0x13, 1, 2}}};
    SBplLayout realOfOneByte{{{0x21, 1}}};
    SBplLayout realOf16Bytes{{{0x24, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0}}};
    // Key and value both refer to the integer, and a dictionary key has to be a string.
    SBplLayout keyNotAString{{{0xD1, 1, 1}, {0x10, 1}}};
    SBplLayout setKind{{{0xC1, 0}}};
    SBplLayout uidKind{{{0x80, 1}}};
    SBplLayout nullKind{{{0x00}}};
    // One UTF-16 unit, 0xD800, the first half of a surrogate pair without its second half.
    SBplLayout loneSurrogate{{{0x61, 0xD8, 0x00}}};
    SBplLayout highByteInASCII{{{0x51, 0xE9}}};
    SBplLayout offsetOutsideObjects{{{0x09}}};
    BplBytes offsetOutside = BplBuild(offsetOutsideObjects);
    // Counting back, the trailer takes 32 bytes, so this is the last byte of the offset table and
    // the offset of the only object. 0xF0 is 240, in a list of 42 bytes.
    offsetOutside[offsetOutside.size() - 33] = 0xF0;
    BplBytes huge(64 * 1024 * 1024 + 1, 0);
    std::copy(valid.begin(), valid.end(), huge.begin());

    const std::vector<std::pair<const char*, BplBytes>> cases = {
        {"wrong header", wrongHeader},
        {"trailer cut short", truncated},
        {"shorter than a trailer", shortData},
        {"an array holding itself", BplBuild(selfCycle)},
        {"two arrays holding each other", BplBuild(mutualCycle)},
        {"reference out of range", BplBuild(refOutOfRange)},
        {"key reference out of range", BplBuild(dictKeyRefOutOfRange)},
        {"top object out of range", BplBuild(topOutOfRange)},
        {"offset table outside the data", BplBuild(tableOutside)},
        {"offset table inside the header", BplBuild(tableInHeader)},
        {"object count beyond the table", BplBuild(countTooLarge)},
        {"no objects", BplBuild(noObjects)},
        {"offset size 0", BplBuild(offsetSizeZero)},
        {"reference size 9", BplBuild(refSizeNine)},
        {"object offset outside the objects", offsetOutside},
        {"data count beyond the data", BplBuild(dataCountTooLarge)},
        {"string count beyond the data", BplBuild(stringCountTooLarge)},
        {"array count beyond the data", BplBuild(arrayCountTooLarge)},
        {"count of 16 bytes", BplBuild(countOfBadSize)},
        {"integer of 32 bytes", BplBuild(integerOf32Bytes)},
        {"integer beyond 64 bits", BplBuild(integerOf16BytesBeyond64Bits)},
        {"integer past the objects", BplBuild(integerPastTheTable)},
        {"real of one byte", BplBuild(realOfOneByte)},
        {"real of 16 bytes", BplBuild(realOf16Bytes)},
        {"dictionary key not a string", BplBuild(keyNotAString)},
        {"set", BplBuild(setKind)},
        {"uid", BplBuild(uidKind)},
        {"null", BplBuild(nullKind)},
        {"lone surrogate", BplBuild(loneSurrogate)},
        {"byte above 127 in an ASCII string", BplBuild(highByteInASCII)},
        {"nesting deeper than 100", BplNested(101)},
        {"above 64 MB", huge},
    };
    for (const auto& [name, bytes] : cases)
    {
        SCOPED_TRACE(name);
        CFErrorRef error = nullptr;
        CPlistRef read(BplRead(bytes, nullptr, &error));
        EXPECT_EQ(read.ref, nullptr);
        ASSERT_NE(error, nullptr);
        EXPECT_EQ(CFErrorGetCode(error), kCFPropertyListReadCorruptError);
        CFRelease(error);
        // Reads the same bytes again through the stream function, which reports its error as a
        // string and not as a CFError.
        CFReadStreamRef in = CFReadStreamCreateWithBytesNoCopy(nullptr, bytes.data(), static_cast<CFIndex>(bytes.size()),
                                                               nullptr);
        CFReadStreamOpen(in);
        CFStringRef message = nullptr;
        EXPECT_EQ(CFPropertyListCreateFromStream(nullptr, in, 0, 0, nullptr, &message), nullptr);
        EXPECT_NE(message, nullptr);
        if (message)
            CFRelease(message);
        CFRelease(in);
    }
}

TEST(BinaryPropertyListTest, SharedReferencesCannotMultiplyIntoAHugeList)
{
    // 60 levels, each an array holding the next level twice: 2^60 members once expanded.
    SBplLayout layout;
    // Both members of each array refer to the next object. All 60 arrays take 180 bytes, so every
    // offset and reference still fits in one byte.
    for (int i = 0; i < 60; ++i)
        layout.objects.push_back({0xA2, static_cast<UInt8>(i + 1), static_cast<UInt8>(i + 1)});
    layout.objects.push_back({0x09});
    const BplBytes bytes = BplBuild(layout);
    // Immutable: each level is made once and shared.
    CPlistRef shared(BplRead(bytes));
    EXPECT_NE(shared.ref, nullptr);
    // Mutable containers are made anew for each reference, up to a limit.
    CPlistRef expanded(BplRead(bytes, nullptr, nullptr, kCFPropertyListMutableContainers));
    EXPECT_EQ(expanded.ref, nullptr);
}

// Damages valid lists at random and reads them. Most results are not judged, because a mutation
// may be refused or may give another valid list; what counts is that no read leaves the data.
TEST(BinaryPropertyListTest, MutatedListsNeverReadOutsideTheData)
{
    std::vector<BplBytes> seeds;
    for (auto& [name, value] : BplValues())
    {
        CPlistRef owner(value);
        const BplBytes bytes = BplWrite(value);
        // Leaves out the list with 70,000 bytes of data, where nearly every change would hit the
        // payload and not the structure.
        if (bytes.size() < 4096)
            seeds.push_back(bytes);
    }
    // The fixed seed repeats the same mutations on each run, so a failure can be reproduced.
    std::mt19937 random(152);
    int read = 0;
    for (int i = 0; i < 10000; ++i)
    {
        BplBytes bytes = seeds[random() % seeds.size()];
        const int changes = 1 + static_cast<int>(random() % 4);
        for (int k = 0; k < changes; ++k)
        {
            // Uses the current size, because an earlier change in this round may have cut the list
            // short.
            const size_t at = random() % bytes.size();
            switch (random() % 4)
            {
            case 0: bytes[at] = static_cast<UInt8>(random()); break;
            case 1: bytes[at] ^= static_cast<UInt8>(1u << (random() % 8)); break;
            case 2: bytes[at] = random() % 2 ? 0xFF : 0x00; break;
            default:
                // Cuts the list at this position but keeps at least nine bytes. The header is thus
                // never cut into, and the size used in the modulo above cannot become zero.
                if (at > 8)
                    bytes.resize(at);
                break;
            }
        }
        // The data object holds an exact-size copy, so the sanitizer sees any read past it.
        CPlistRef value(BplRead(bytes, nullptr, nullptr,
                              i % 2 ? kCFPropertyListMutableContainers : kCFPropertyListImmutable));
        if (value.ref)
            ++read;
    }
    // Some mutations leave a valid list (a changed number or character).
    EXPECT_GT(read, 0);
}

} // namespace
